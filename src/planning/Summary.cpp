/*
 * Builds the texts the planned-request detail shows for a schedule row. summaryOf loads the row
 * through VarForNewReq, then picks a heading and a frequency line by kind, naming the weekday and
 * month of the first occurrence where the kind needs them. generationDatesOf formats the due date,
 * or a message for either sentinel, and the day the request will be generated. rankWord and
 * dayListOf supply the words the lines are built from.
 */
#include "planning/Summary.h"

#include <algorithm>

#include "planning/Schedule.h"
#include "platform/dates.h"

namespace velm::planning {

QString rankWord(int rank) {
  static const QString words[] = {QStringLiteral("premier"), QStringLiteral("deuxi\u00e8me"),
                                  QStringLiteral("troisi\u00e8me"), QStringLiteral("quatri\u00e8me"),
                                  QStringLiteral("dernier")};
  // Ranks outside 0 to 4 are clamped: below 0 gives the first word, above 4 the last.
  return words[std::clamp(rank, 0, 4)];
}

// Walks the mask from Sunday's bit down, one bit per day. The first four days set go into the
// returned list; a fifth adds a trailing comma and starts *rest. With all seven bits the list is
// dimanche to mercredi plus a comma, and rest is jeudi, vendredi, samedi.
QString dayListOf(int mask, QString* rest) {
  static const QString days[] = {QStringLiteral("dimanche"), QStringLiteral("lundi"),
                                 QStringLiteral("mardi"),    QStringLiteral("mercredi"),
                                 QStringLiteral("jeudi"),    QStringLiteral("vendredi"),
                                 QStringLiteral("samedi")};
  QString list, more;
  int count = 0;
  for (int i = 0; i < 7; ++i) {
    if ((mask & (kSundayBit >> i)) == 0) continue;
    ++count;
    if (count == 1) {
      list = days[i];
    } else if (count <= 4) {
      list += QStringLiteral(", ") + days[i];
    } else if (count == 5) {
      list += u',';
      more = days[i];
    } else {
      more += QStringLiteral(", ") + days[i];
    }
  }
  if (rest) *rest = more;
  return list;
}

Summary summaryOf(const schema::RequestRow& schedule) {
  Summary s;
  PeriodicityWorkingSet ws;
  // now is 0 because only the row's fields are needed.
  VarForNewReq(ws, schedule, 0);
  const Periodicity& p = ws.p;
  const int frequency = static_cast<int>(schedule.number("SH_DATE"));
  // A due date at or past kNoMoreOccurrence means the periodicity ended, so no lead time is shown.
  s.generation = ws.due >= kNoMoreOccurrence
                     ? QStringLiteral("Periodicity ended")
                     : QStringLiteral("Generate the request %1 day(s) before its date.").arg(ws.daysAhead);
  s.starts = platform::dateToStr(p.start);
  s.finishes = p.hasEnd ? platform::dateToStr(p.end) : QStringLiteral("No end ");
  // The names of kinds 3, 5 and 6 come from their first occurrence.
  Periodicity open = p;
  open.hasEnd = false;
  const DayCount reference = ProchaineDate(open, p.start);
  const QString weekday = platform::formatDateTime(u"dddd", reference);
  const QString month = platform::formatDateTime(u"mmmm", reference);
  switch (p.kind) {
    case OnlyOnce:
      s.heading = QStringLiteral("Work order planned only once for : %1").arg(platform::dateToStr(p.start));
      s.datesShown = false;
      break;
    case Daily:
      s.heading = QStringLiteral("Daily periodicity :");
      s.frequency =
          (p.weekendsIncluded ? QStringLiteral("Every %1 days, week-ends included in the count.")
                              : QStringLiteral("Every %1 days, week-ends NOT included in the count."))
              .arg(frequency);
      break;
    case Weekly: {
      s.heading = QStringLiteral("Weekly periodicity :");
      QString rest;
      const QString list = dayListOf(p.weekdayMask, &rest);
      if (rest.isEmpty()) {
        // Up to four days fit one line with the frequency; from five days, the remaining days go
        // on second and the frequency on third.
        s.frequency = QStringLiteral("Every %1 on each %2 week(s)").arg(list).arg(frequency);
      } else {
        s.frequency = QStringLiteral("Every %1").arg(list);
        s.second = rest;
        s.third = QStringLiteral(" every %1 week(s)").arg(frequency);
      }
      break;
    }
    case MonthlyByRank:
      s.heading = QStringLiteral("Monthly periodicity (variable) :");
      s.frequency = QStringLiteral("On the %1 %2 of the month on each %3 month")
                        .arg(rankWord(p.rank), weekday)
                        .arg(frequency);
      break;
    case MonthlyByDate:
      s.heading = QStringLiteral("Monthly periodicity (date) :");
      s.frequency = (p.day == 1 ? QStringLiteral("On the %1st day of the month each %2 month")
                                : QStringLiteral("On the %1th day of the month each %2 month"))
                        .arg(p.day)
                        .arg(frequency);
      break;
    case AnnuallyByRank:
      s.heading = QStringLiteral("Annual periodicity (variable) :");
      s.frequency = QStringLiteral("The %1 %2 of %3 on each %4 year(s)")
                        .arg(rankWord(p.rank), weekday, month)
                        .arg(frequency);
      break;
    case AnnuallyByDate:
      s.heading = QStringLiteral("Annual periodicity (date) :");
      s.frequency = (p.day == 1 ? QStringLiteral("on the %1st day of %2 each %3 year(s)")
                                : QStringLiteral("On the %1th day of %2 each %3 year(s)"))
                        .arg(p.day)
                        .arg(month)
                        .arg(frequency);
      break;
    // Any kind not listed hides the dates, clears the generation line and shows the delay text.
    default:
      s.datesShown = false;
      s.generation.clear();
      s.delayed = QStringLiteral("Delay at an undetermined date.");
      break;
  }
  return s;
}

GenerationDates generationDatesOf(const schema::RequestRow& schedule, DayCount now) {
  const DayCount due = dayCountOf(schedule.moment("SH_D_COMP"));
  const int daysAhead = static_cast<int>(schedule.number("NB_AV_GENE"));
  GenerationDates g;
  g.generateShown = false;
  // The undetermined sentinel is tested before the ended one; only a real due date is formatted
  // and shows the generate line.
  if (due == kUndeterminedDate) {
    g.planIt = QStringLiteral(" Delay at an undetermined date!");
  } else if (due == kNoMoreOccurrence) {
    g.planIt = QStringLiteral("Periodicity ended!");
  } else {
    g.planIt = platform::formatDateTime(u"d mmmm yyyy", due);
    g.generateShown = true;
  }
  // Generation day is the due date minus the days ahead but never before now: due 20 March with 4
  // days ahead gives 16 March, or now if that is later. It is computed for the sentinels too,
  // though generateShown is false then.
  g.generateIt = platform::formatDateTime(u"d mmmm yyyy", std::max(due - daysAhead, now));
  return g;
}

}  // namespace velm::planning
