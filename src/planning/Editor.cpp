/*
 * Holds the periodicity editor's logic without widgets: per-kind layout flags and captions, the
 * fixed name lists for its pickers, weekday bitmask conversion, set-up of a working set for a new
 * or stored schedule, copying of request fields into a schedule row, and the decisions behind Save
 * and Close. Both buttons check the periodicity through VerifiePeriodicite and then use
 * saveSchedule. It asks the caller's Ask only when the working set is marked modified after
 * SiSchModifier, and returns flags for the caller to act on rather than acting itself. calendarOf
 * lists the coming dates through ProchaineDate, resuming from the last generated date when
 * modifying.
 */
#include "planning/Editor.h"

#include <algorithm>
#include <cmath>

#include "platform/dates.h"

namespace velm::planning {

namespace {

const QString kStartsOn = QStringLiteral("Starts on :");

}  // namespace

// Starts from KindLayout's defaults and turns on the controls each kind needs. Any kind value not
// listed hides the start, end box and days-ahead controls, clears the start caption and shows the
// delay caption.
KindLayout kindLayout(int kind) {
  KindLayout l;
  l.startText = kStartsOn;
  switch (kind) {
    case OnlyOnce:
      l.typeText = QStringLiteral("Plan a request\r\nat a predetermined date :");
      l.startText = QStringLiteral("      Only once on :");
      l.endBox = false;
      break;
    case Daily:
      l.typeText = QStringLiteral("Periodicity in number of days :");
      l.frequencyText = QStringLiteral("Periodicity in days");
      l.frequency = l.weekends = true;
      break;
    case Weekly:
      l.typeText = QStringLiteral("Weekly periodicity on\r\na weekday :");
      l.frequencyText = QStringLiteral("Periodicity in weeks");
      l.frequency = l.weekdays = true;
      break;
    case MonthlyByRank:
      l.typeText = QStringLiteral("Monthly periodicity on\r\na day of the month :");
      l.frequencyText = QStringLiteral("Periodicity in months");
      l.frequency = l.rank = l.weekday = true;
      break;
    case MonthlyByDate:
      l.typeText = QStringLiteral("Monthly periodicity\r\nat a fixed date :");
      l.frequencyText = QStringLiteral("Periodicity in months");
      l.frequency = l.dayOfMonth = true;
      break;
    case AnnuallyByRank:
      l.typeText = QStringLiteral("Annual periodicity\r\nat a day in the month :");
      l.frequencyText = QStringLiteral("Periodicity in years");
      l.frequency = l.rank = l.weekday = l.month = true;
      break;
    case AnnuallyByDate:
      l.typeText = QStringLiteral("Annual Periodicity\r\nat a fixed date :");
      l.frequencyText = QStringLiteral("Periodicity in years");
      l.frequency = l.dayOfMonth = l.month = true;
      break;
    default:
      l.typeText = QStringLiteral(" ");
      l.delayText = QStringLiteral("Delay at an\r\nundetermined date");
      l.endBox = l.start = l.daysAhead = false;
      l.startText.clear();
      break;
  }
  return l;
}

// Function-local statics are built once, on the first call, and returned by reference, so a caller
// may keep the reference. The same holds for the other name lists below.
const QStringList& kindNames() {
  static const QStringList names = {QStringLiteral("Only once"),       QStringLiteral("Daily"),
                                    QStringLiteral("Weekly"),          QStringLiteral("Monthly (variable)"),
                                    QStringLiteral("Monthly (date)"),  QStringLiteral("Annually (variable)"),
                                    QStringLiteral("Annually (date)"), QStringLiteral("Undetermined date")};
  return names;
}

const QStringList& rankNames() {
  static const QStringList names = {QStringLiteral(" First"), QStringLiteral(" Second"),
                                    QStringLiteral(" Third"), QStringLiteral(" Fourth"),
                                    QStringLiteral(" Last")};
  return names;
}

const QStringList& weekdayNames() {
  static const QStringList names = {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                                    QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                                    QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                    QStringLiteral("Saturday")};
  return names;
}

const QStringList& monthNames() {
  // " Jannary" is how the list has always read.
  static const QStringList names = {
      QStringLiteral(" Jannary"), QStringLiteral(" February"), QStringLiteral(" March"),
      QStringLiteral(" April"),   QStringLiteral(" May"),      QStringLiteral(" June"),
      QStringLiteral(" July"),    QStringLiteral(" August"),   QStringLiteral(" September"),
      QStringLiteral(" October"), QStringLiteral(" November"), QStringLiteral(" December")};
  return names;
}

// Day i tests kSundayBit >> i, so Sunday is the highest of the seven bits and Saturday six bits
// lower. maskOfDays is the exact inverse over those seven bits, and bits outside them are ignored.
std::array<bool, 7> daysOfMask(int mask) {
  std::array<bool, 7> days{};
  for (int i = 0; i < 7; ++i) days[static_cast<std::size_t>(i)] = (mask & (kSundayBit >> i)) != 0;
  return days;
}

int maskOfDays(const std::array<bool, 7>& days) {
  int mask = 0;
  for (int i = 0; i < 7; ++i)
    if (days[static_cast<std::size_t>(i)]) mask |= kSundayBit >> i;
  return mask;
}

void loadNewPeriodicity(PeriodicityWorkingSet& ws, DayCount now) {
  ws.now = now;
  ws.p = Periodicity{};
  ws.p.kind = Daily;
  // std::floor drops the time of day, so a new schedule starts at the beginning of today, daily,
  // every day, with no end.
  ws.p.start = std::floor(now);
  ws.p.end = kNoMoreOccurrence;
  ws.p.hasEnd = false;
  ws.p.weekendsIncluded = false;
  ws.p.frequency = 1;
  ws.p.day = 1;
  ws.p.weekday = 1;
  ws.p.weekdayMask = 0;
  ws.p.rank = 0;
  ws.p.month = 0;
  ws.daysAhead = 1;
  ws.last = 0;
  ws.due = 0;
  // The snapshot is taken after every field is set, so it matches exactly what was loaded.
  ws.snapshot = {ws.p, ws.daysAhead};
  ws.modified = ws.saved = ws.written = false;
  ws.keepLastDate = true;
}

void loadStoredPeriodicity(PeriodicityWorkingSet& ws, const schema::RequestRow& schedule, DayCount now) {
  VarForNewReq(ws, schedule, now);
  // Without an end, the stored end is replaced by kNoMoreOccurrence before the snapshot, so p and
  // the snapshot agree on it.
  if (!ws.p.hasEnd) ws.p.end = kNoMoreOccurrence;
  ws.snapshot = {ws.p, ws.daysAhead};
  ws.modified = ws.saved = ws.written = false;
  ws.keepLastDate = true;
}

void seedFromRequest(schema::RequestRow& schedule, const schema::RequestRow& request,
                     const schema::RequestRow& requester, int priorityIndex, bool billable, DayCount today) {
  schedule.setNumber("SH_WEEK", 1);
  schedule.setNumber("SH_DAYWEEK", 1);
  schedule.setLogical("FIN", false);
  schedule.setNumber("DIF_SCHED", Daily);
  schedule.setLogical("SEM_5_7", false);
  schedule.setNumber("NB_AV_GENE", 1);
  schedule.setNumber("SCH_JOUR", 1);
  schedule.setNumber("SH_DATE", 1);
  schedule.setText("SH_MONTH", "1");
  const DayCount day = std::floor(today);
  schedule.set("DATEREQDEB", dateValue(day));
  // The end is one calendar month after the start through QDate::addMonths, which clamps to the
  // month's last day, so January 31 gives the end of February.
  schedule.set("DATEREQFIN", dateValue(platform::toDayCount(platform::dateOf(day).addMonths(1))));
  schedule.set("DATE_SCHE", dateValue(day));
  // The requester as his card holds him; his request's copy when the card
  // is gone.
  const bool card = !requester.text("CLIENT_NUM").empty();
  const schema::RequestRow& who = card ? requester : request;
  for (const char* f : {"L_NAME", "F_NAME", "CLIENT_NUM", "DEPART_NUM", "DEP_AUTO"})
    schedule.set(f, who.get(f));
  // The card and the request name the company and department fields differently, hence the switch
  // of source field.
  schedule.set("DEP_COMP", who.get(card ? "COMPAGNY" : "DEP_COMP"));
  schedule.set("DEPART_NAM", who.get(card ? "DEPARTEMEN" : "DEPART_NAM"));
  schedule.set("DEP_CONO", request.get("NO_COMPAGN"));
  schedule.set("SERVICE_NU", request.get("CODE_SERV"));
  for (const char* f : {"NO_COMPAGN", "COMPAGNY", "CODE_SERV", "SERVICE", "COMP_SERV", "COMP_NOSE",
                        "LOC_COMPNO", "LOC_COMP", "LOCATION", "LOCAT_NUMB", "LOC_AUTO", "OBJET", "OTHE_LNAME",
                        "OTHE_FNAME", "DATEREQ", "WORK_TYPE", "DESCRIPTIO"})
    schedule.set(f, request.get(f));
  // A negative priorityIndex stores 2 instead.
  schedule.setNumber("PRIORITY", priorityIndex < 0 ? 2 : priorityIndex);
  schedule.setNumber("CHARGE", billable ? 1 : 0);
}

void takeAssignment(schema::RequestRow& schedule, const schema::RequestRow& request) {
  for (const char* f : {"SUPLI_NAME", "SUPPLI_NUM", "ASSIGN_L_N", "ASSIGN_F_N", "ASS_LF_NUM", "LOC_COMPNO",
                        "LOCAT_NUMB", "LOC_AUTO"})
    schedule.set(f, request.get(f));
  const bool assigned = !request.text("SUPPLI_NUM").empty() || !request.text("ASS_LF_NUM").empty();
  // SEE_REQ is 5 when the request names a supplier or an assignee, otherwise 1.
  schedule.setNumber("SEE_REQ", assigned ? 5 : 1);
}

SaveQuestion saveQuestion(ScheduleMode mode) {
  switch (mode) {
    case ScheduleMode::New:
      return {QStringLiteral("Would you like to save this periodicity?"), false};
    case ScheduleMode::Modify:
      return {QStringLiteral("Would you like to save the new\r\nparameters of the periodicity? "), false};
    case ScheduleMode::FromRequest:
      break;
  }
  // FromRequest is the only mode whose question carries true.
  return {QStringLiteral("Would you like to save the new periodicity?"), true};
}

SaveSteps saveSchedule(PeriodicityWorkingSet& ws, ScheduleMode mode, const Ask& ask) {
  SaveSteps s;
  SiSchModifier(ws, mode);
  // With no change reported there is no question, and s is returned as constructed.
  if (!ws.modified) return s;
  s.asked = true;
  s.saved = ask(saveQuestion(mode));
  ws.saved = s.saved;
  s.writeRow = s.saved;
  // A declined save cancels the row in every mode except Modify.
  s.cancelRow = !s.saved && mode != ScheduleMode::Modify;
  s.resetNewRequest = s.saved && mode == ScheduleMode::New;
  s.markRequest = s.saved && mode == ScheduleMode::FromRequest;
  // In FromRequest mode the detail is laid out again whatever the answer.
  s.relayoutDetail = mode == ScheduleMode::FromRequest;
  s.redrawSummary = s.saved && mode == ScheduleMode::Modify;
  return s;
}

SaveSteps saveButton(PeriodicityWorkingSet& ws, ScheduleMode mode, int language, const Ask& ask) {
  // An invalid periodicity returns default steps without asking anything.
  if (!VerifiePeriodicite(ws.p, language)) return {};
  return saveSchedule(ws, mode, ask);
}

CloseSteps closeEditor(PeriodicityWorkingSet& ws, ScheduleMode mode, int language, bool refreshList,
                       const Ask& ask) {
  CloseSteps c;
  // An invalid periodicity sets only refused and saves nothing.
  if (!VerifiePeriodicite(ws.p, language)) {
    c.refused = true;
    return c;
  }
  c.save = saveSchedule(ws, mode, ask);
  c.closeTable = mode == ScheduleMode::New;
  // A row stored by Save is generated even when a later change is declined.
  c.generate = ws.saved || ws.written;
  c.refreshList = refreshList;
  return c;
}

Calendar calendarOf(const PeriodicityWorkingSet& ws, ScheduleMode mode) {
  Calendar cal;
  cal.explanation =
      QStringLiteral(
          "Next requests generated starting\r\n at the beginning of the periodicity\r\n or of the "
          "last generated request.\r\n\r\n They will be generated %1 day(s) before\r\nthe asked "
          "date.")
          .arg(ws.daysAhead);
  DayCount d = 0;
  if (mode == ScheduleMode::Modify) {
    // When modifying, the listing resumes from the earlier of yesterday and the last generated
    // date: now 100.4 and last 95 give 95. A resume date before the start falls back to 0.
    d = std::min(std::floor(ws.now) - 1, ws.last);
    if (d < std::floor(ws.p.start)) d = 0;
  }
  const auto fill = [&](CalendarLine& line, DayCount date) {
    // A date at or past kNoMoreOccurrence means the schedule has ended.
    if (date >= kNoMoreOccurrence) {
      line.date = QStringLiteral("Finished");
      return;
    }
    line.weekday = platform::formatDateTime(u"dddd", date);
    line.date = platform::formatDateTime(u"mmmm d, yyyy ", date);
    // Dates after the last generated date are flagged blue.
    line.blue = date > ws.last;
  };
  d = ProchaineDate(ws.p, d);
  fill(cal.lines[0], d);
  // Only kinds from Daily to AnnuallyByDate, in enum order, fill the further lines. Any other kind
  // shows only the first.
  if (ws.p.kind >= Daily && ws.p.kind <= AnnuallyByDate) {
    for (int i = 1; i < kCalendarLines; ++i) {
      d = ProchaineDate(ws.p, d);
      fill(cal.lines[static_cast<std::size_t>(i)], d);
    }
  }
  // OnlyOnce shows no "(...)" marker.
  cal.more = ws.p.kind == OnlyOnce ? QString() : QStringLiteral("(...)");
  // Only the first "Finished" stays.
  for (int i = kCalendarLines - 1; i >= 0; --i) {
    if (cal.lines[static_cast<std::size_t>(i)].date != QLatin1String("Finished")) continue;
    if (i == kCalendarLines - 1)
      cal.more.clear();
    else
      cal.lines[static_cast<std::size_t>(i + 1)] = {};
  }
  return cal;
}

}  // namespace velm::planning
