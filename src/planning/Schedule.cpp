#include "planning/Schedule.h"

#include <cmath>

namespace velm::planning {

namespace {

DayCount dateField(const schema::RequestRow& row, std::string_view field) {
  return dayCountOf(row.moment(field));
}

int intField(const schema::RequestRow& row, std::string_view field) {
  return static_cast<int>(row.number(field));
}

}  // namespace

PeriodicityWorkingSet& periodicityWorkingSet() {
  static PeriodicityWorkingSet set;
  return set;
}

void VarForNewReq(PeriodicityWorkingSet& ws, const schema::RequestRow& schedule, DayCount now) {
  ws.now = now;
  ws.p.kind = intField(schedule, "DIF_SCHED");
  ws.daysAhead = intField(schedule, "NB_AV_GENE");
  ws.last = dateField(schedule, "DATE_SCHE");
  ws.due = dateField(schedule, "SH_D_COMP");
  ws.p.start = dateField(schedule, "DATEREQDEB");
  ws.p.end = dateField(schedule, "DATEREQFIN");
  ws.p.hasEnd = schedule.get("FIN").type == xbase::Type::Logical && schedule.get("FIN").logical;
  ws.p.weekendsIncluded =
      schedule.get("SEM_5_7").type == xbase::Type::Logical && schedule.get("SEM_5_7").logical;
  ws.p.frequency = intField(schedule, "SH_DATE");
  ws.p.day = intField(schedule, "SCH_JOUR");
  ws.p.weekdayMask = intField(schedule, "RANG_HEBD");
  ws.p.weekday = intField(schedule, "SH_DAYWEEK");
  ws.p.rank = intField(schedule, "SH_WEEK");
  ws.p.month = monthOfText(QString::fromStdString(schedule.text("SH_MONTH"))).value_or(-1);
}

void EcritShedule(PeriodicityWorkingSet& ws, schema::RequestRow& schedule, ScheduleMode mode, DayCount now) {
  ws.now = now;
  schedule.setNumber("DIF_SCHED", ws.p.kind);
  schedule.setNumber("NB_AV_GENE", ws.daysAhead);
  DayCount last = 0;
  if (mode == ScheduleMode::Modify) {
    if (ws.keepLastDate) {
      last = ws.last;
    } else {
      // A restart goes on from yesterday at midnight: with the time kept, a
      // weekly day that is today would be skipped. A start after yesterday
      // has nothing before it, so no last date (else a start moved to next
      // week would generate today).
      last = std::floor(now) - 1;
      if (last < std::floor(ws.p.start)) last = 0;
    }
  }
  schedule.set("DATE_SCHE", dateValue(last));
  const DayCount next = ProchaineDate(ws.p, last);
  ws.last = next;
  ws.due = dueDate(next, now, ws.daysAhead);
  schedule.set("SH_D_COMP", dateValue(ws.due));
  schedule.set("DATEREQDEB", dateValue(ws.p.start));
  schedule.set("DATEREQFIN", dateValue(ws.p.end));
  schedule.setLogical("FIN", ws.p.hasEnd);
  schedule.setLogical("SEM_5_7", ws.p.weekendsIncluded);
  schedule.setNumber("SH_DATE", ws.p.frequency);
  schedule.setNumber("SCH_JOUR", ws.p.day);
  schedule.setNumber("RANG_HEBD", ws.p.weekdayMask);
  schedule.setNumber("SH_DAYWEEK", ws.p.weekday);
  schedule.setNumber("SH_WEEK", ws.p.rank);
  schedule.setText("SH_MONTH", std::to_string(ws.p.month));
  ws.snapshot = {ws.p, ws.daysAhead};
}

void SiSchModifier(PeriodicityWorkingSet& ws, ScheduleMode mode) {
  ws.modified = false;
  ws.keepLastDate = true;
  const Periodicity& now = ws.p;
  const Periodicity& was = ws.snapshot.p;
  // Changes that do not move the grid of occurrences.
  if (ws.daysAhead != ws.snapshot.daysAhead || now.end != was.end || now.hasEnd != was.hasEnd ||
      now.weekendsIncluded != was.weekendsIncluded) {
    ws.modified = true;
  }
  // A new kind or start is a new grid: it starts again.
  if (now.kind != was.kind || now.start != was.start) {
    ws.modified = true;
    ws.keepLastDate = false;
  }
  // A smaller parameter could put an occurrence before the last one.
  const std::pair<int, int> parameters[] = {
      {now.frequency, was.frequency}, {now.day, was.day},   {now.weekdayMask, was.weekdayMask},
      {now.weekday, was.weekday},     {now.rank, was.rank}, {now.month, was.month}};
  for (const auto& [value, before] : parameters) {
    if (value == before) continue;
    ws.modified = true;
    if (value < before) ws.keepLastDate = false;
  }
  if (mode != ScheduleMode::Modify && !ws.written) ws.modified = true;
}

void fillGeneratedRequest(const schema::RequestRow& schedule, schema::RequestRow& request,
                          DayCount occurrence, DayCount today) {
  static constexpr std::string_view kCopied[] = {
      "CLIENT_NUM", "L_NAME",     "F_NAME",     "SERVICE_NU", "SERVICE",   "CODE_SERV",  "DEPART_NUM",
      "DEPART_NAM", "DEP_AUTO",   "SUPPLI_NUM", "SUPLI_NAME", "OBJET",     "OTHE_LNAME", "OTHE_FNAME",
      "LOCATION",   "LOCAT_NUMB", "LOC_AUTO",   "PRIORITY",   "WORK_TYPE", "ASS_LF_NUM", "ASSIGN_L_N",
      "ASSIGN_F_N", "DESCRIPTIO", "COMPAGNY",   "NO_COMPAGN", "COMP_SERV", "COMP_NOSE",  "LOC_COMPNO",
      "LOC_COMP",   "DEP_COMP",   "DEP_CONO"};
  for (std::string_view field : kCopied) request.set(field, schedule.get(field));
  request.set("COMMENT", schedule.get("DESCRIPTIO"));
  request.setNumber("CHARGE", std::trunc(schedule.number("CHARGE")));
  const bool assigned = !schedule.text("SUPPLI_NUM").empty() || !schedule.text("ASS_LF_NUM").empty();
  schema::setState(request, schema::initialState(assigned));
  // The occurrence's own date: the staff list shows requests by DATEREQ
  // within a year, so the template's date would hide an older schedule's.
  request.set("DATEREQ", dateValue(occurrence));
  const std::int32_t julian = xbase::julianOf(occurrence);
  request.setMoment("DATEREQTIM", {julian, 0});
  request.setMoment("DATE_ASSIG", {xbase::julianOf(today), 0});
  schema::markPlanned(request, schedule.text("NO1"));
  request.setLogical("RESOLUTION", false);
}

}  // namespace velm::planning
