/*
 * Computes the next occurrence of a recurrence from integer day counts, and checks periodicities
 * both for the user and for stored rows. Private helpers convert day counts to and from
 * year/month/day, number months in one running count, and count Monday-to-Friday days. daily,
 * weekly and periodic each build one kind's next date from those helpers; ProchaineDate picks one
 * by kind and then applies the end date. VerifiePeriodicite reports problems through the dialogs
 * service, and calls ProchaineDate last to compare the first occurrence with the end.
 */
#include "planning/Periodicity.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "platform/dialogs.h"

namespace velm::planning {

namespace {

// Day counts are days since 1899-12-30, a Saturday; 1900-01-01 (day 2) is
// a Monday. The calendar is computed from the counts so that one next
// occurrence costs a few integer operations.
constexpr qint64 kFirstMonday = 2;
constexpr qint64 kUnixEpoch = 25569;  // 1970-01-01

// Division that rounds toward minus infinity, so that negative counts land in the right week,
// month or era: floorDiv(-7, 2) truncates to -3, the remainder is nonzero and the signs differ, so
// the result is -4.
qint64 floorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Keeps only the whole-day part of a DayCount, as an integer.
qint64 dateOnly(DayCount value) { return static_cast<qint64>(value); }

// 0 Sunday .. 6 Saturday.
int weekdayOf(qint64 day) { return static_cast<int>(((day + 6) % 7 + 7) % 7); }

// Counts years from March, so that a leap day is the last day of its year. Days are then summed
// over 400-year eras of equal length and shifted onto this file's day count.
qint64 fromCivil(qint64 y, int m, int d) {
  y -= m <= 2;
  const qint64 era = floorDiv(y, 400);
  const qint64 yoe = y - era * 400;
  const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kUnixEpoch;
}

struct Civil {
  qint64 year;
  int month;  // 1-12
  int day;
};

// Inverse of fromCivil: it finds the era, the year of the era and the March-based day of the year,
// then turns that day back into a month and a day.
Civil civilOf(qint64 dayCount) {
  const qint64 z = dayCount - kUnixEpoch + 719468;
  const qint64 era = floorDiv(z, 146097);
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

bool leapYear(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m is 1-12, as Civil::month.
int daysInMonth(qint64 y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Months counted from year 0: one number per month, so "n months later" is
// an addition.
qint64 monthIndexOf(qint64 dayCount) {
  const Civil c = civilOf(dayCount);
  return c.year * 12 + (c.month - 1);
}

// The day `day` of the month, lowered to the month's last day.
qint64 dateInMonth(qint64 monthIndex, int day) {
  // floorDiv keeps months before year 0 right: monthIndex -1 gives y = -1 and m = 12.
  const qint64 y = floorDiv(monthIndex, 12);
  const int m = static_cast<int>(monthIndex - y * 12) + 1;
  return fromCivil(y, m, std::min(day, daysInMonth(y, m)));
}

// The (rank + 1)-th `weekday` of the month, or its last one from rank 4 on.
qint64 weekdayInMonth(qint64 monthIndex, int rank, int weekday) {
  const qint64 y = floorDiv(monthIndex, 12);
  const int m = static_cast<int>(monthIndex - y * 12) + 1;
  if (rank >= 4) {
    const qint64 last = fromCivil(y, m, daysInMonth(y, m));
    // Steps back from the last day to the wanted weekday. For example, if the last day is a
    // Tuesday (2) and a Friday (5) is wanted, (2 - 5 + 7) % 7 = 4 days earlier.
    return last - ((weekdayOf(last) - weekday + 7) % 7);
  }
  const qint64 first = fromCivil(y, m, 1);
  // If the 1st is a Thursday (4) and a Monday (1) is wanted, (1 - 4 + 7) % 7 = 4 gives the 5th;
  // rank 1 adds 7, giving the 12th.
  return first + (weekday - weekdayOf(first) + 7) % 7 + 7 * std::max(rank, 0);
}

// Working days on or before `day`, counted from 1900-01-01.
qint64 workingDaysUpTo(qint64 day) {
  const qint64 t = day - kFirstMonday;
  const qint64 weeks = floorDiv(t, 7);
  // Day 2 (a Monday) gives 1; the Sunday at day 8 gives min(7, 5) = 5; the next Monday, day 9,
  // gives 5 + 1 = 6. Weekend days therefore repeat Friday's count.
  return 5 * weeks + std::min<qint64>(t - 7 * weeks + 1, 5);
}

// The working day whose count (as above) is `count`.
qint64 workingDayNumbered(qint64 count) {
  const qint64 weeks = floorDiv(count - 1, 5);
  // Count 6: weeks = 1, so 2 + 7 + 0 = 9, the second Monday; count 5 gives day 6, the first
  // Friday.
  return kFirstMonday + 7 * weeks + (count - 1 - 5 * weeks);
}

DayCount daily(const Periodicity& p, DayCount last, int frequency) {
  // With no occurrence yet, the first one is the start itself; the loop runs at most twice,
  // because Saturday is 6 and Sunday is 0, and both are 0 modulo 6.
  if (platform::isEmptyDate(last)) {
    DayCount first = p.start;
    if (!p.weekendsIncluded) {
      // Saturday and Sunday both give the Monday.
      for (int i = 0; i < 2 && weekdayOf(dateOnly(first)) % 6 == 0; ++i) first += 1;
    }
    return first;
  }
  const qint64 start = dateOnly(p.start);
  if (p.weekendsIncluded) {
    // Occurrences fall on start + k*frequency. For example, with start 100, frequency 3 and last
    // 104, q = 1 and the next one is 106.
    const qint64 q = (dateOnly(last) - start) / frequency;
    return p.start + static_cast<DayCount>((q + 1) * frequency);
  }
  // The same step, counted in working days from start.
  const qint64 q = workingDaysBetween(start, dateOnly(last)) / frequency;
  return static_cast<DayCount>(addWorkingDays(start, (q + 1) * frequency));
}

DayCount weekly(const Periodicity& p, DayCount last, int frequency) {
  // week is the Sunday that begins the week of the later of last and start. Bit kSundayBit >>
  // offset selects the day offset days after that Sunday.
  const qint64 reference = dateOnly(std::max(last, p.start));
  qint64 week = reference - weekdayOf(reference);
  int lastOffset = 0;
  for (int offset = 0; offset < 7; ++offset) {
    if (p.weekdayMask & (kSundayBit >> offset)) lastOffset = offset;
  }
  // When even the week's last selected day is not after both last and the day before start, that
  // week is used up, so the search jumps frequency weeks ahead.
  if (!(week + lastOffset > std::max(p.start - 1, last))) week += 7 * static_cast<qint64>(frequency);
  const DayCount from = std::max(p.start, last + 1);
  DayCount candidate = static_cast<DayCount>(week);
  for (int offset = 0; offset < 7; ++offset) {
    if (!(p.weekdayMask & (kSundayBit >> offset))) continue;
    candidate = static_cast<DayCount>(week + offset);
    // The first selected day on or after `from` is taken. For example, with Monday and Thursday
    // selected, last on a Thursday and frequency 2, the jump goes two weeks on and the loop stops
    // at the Monday, 11 days after last.
    if (candidate >= from) break;
  }
  return candidate;
}

// Kinds 3 to 6 share one shape: the occurrence of the period of start (or
// the next period when it is before start); when that is not after last,
// the occurrence of last's own period if it is after last (so a restart
// from yesterday keeps this period's occurrence still ahead), else the one
// `step` periods after last's.
template <class OccurrenceOf>
DayCount periodic(DayCount start, DayCount last, qint64 startPeriod, qint64 lastPeriod, qint64 step,
                  OccurrenceOf occurrenceOf) {
  DayCount result = static_cast<DayCount>(occurrenceOf(startPeriod));
  if (result < start) result = static_cast<DayCount>(occurrenceOf(startPeriod + 1));
  if (result > last) return result;
  const DayCount own = static_cast<DayCount>(occurrenceOf(lastPeriod));
  if (own > last) return own;
  return static_cast<DayCount>(occurrenceOf(lastPeriod + step));
}

}  // namespace

qint64 workingDaysBetween(qint64 from, qint64 to) {
  if (to >= from) return workingDaysUpTo(to) - workingDaysUpTo(from);
  return -(workingDaysUpTo(from - 1) - workingDaysUpTo(to - 1));
}

qint64 addWorkingDays(qint64 from, qint64 n) {
  if (n == 0) return from;
  if (n > 0) return workingDayNumbered(workingDaysUpTo(from) + n);
  return workingDayNumbered(workingDaysUpTo(from - 1) + n + 1);
}

DayCount ProchaineDate(const Periodicity& p, DayCount last) {
  // A frequency of 0 or below counts as 1, which also keeps daily's divisions from dividing by
  // zero.
  const int frequency = std::max(p.frequency, 1);
  DayCount result = 0;
  switch (p.kind) {
    case OnlyOnce:
      // One-time and undetermined kinds return before the end check below.
      return last < p.start ? p.start : kNoMoreOccurrence;
    case Daily:
      result = daily(p, last, frequency);
      break;
    case Weekly:
      result = weekly(p, last, frequency);
      break;
    case MonthlyByRank:
      result = periodic(p.start, last, monthIndexOf(dateOnly(p.start)), monthIndexOf(dateOnly(last)),
                        frequency, [&](qint64 month) { return weekdayInMonth(month, p.rank, p.weekday); });
      break;
    case MonthlyByDate: {
      // A start after its month's day moves that date one month on: the day
      // stays the one lowered to start's month.
      const qint64 startMonth = monthIndexOf(dateOnly(p.start));
      // dateInMonth lowers the day to the month's length, so day 31 gives the last day of shorter
      // months.
      result = static_cast<DayCount>(dateInMonth(startMonth, p.day));
      if (result < p.start) {
        result = static_cast<DayCount>(dateInMonth(startMonth + 1, civilOf(dateOnly(result)).day));
      }
      if (!(result > last)) {
        const qint64 lastMonth = monthIndexOf(dateOnly(last));
        const DayCount own = static_cast<DayCount>(dateInMonth(lastMonth, p.day));
        // For example, with day 15, last on 15 March and frequency 2, own equals last, so 15 May
        // follows. The original day is used here, not the lowered one.
        result = own > last ? own : static_cast<DayCount>(dateInMonth(lastMonth + frequency, p.day));
      }
      break;
    }
    case AnnuallyByRank:
      result =
          periodic(p.start, last, civilOf(dateOnly(p.start)).year, civilOf(dateOnly(last)).year, frequency,
                   [&](qint64 year) { return weekdayInMonth(year * 12 + p.month, p.rank, p.weekday); });
      break;
    case AnnuallyByDate:
      result = periodic(p.start, last, civilOf(dateOnly(p.start)).year, civilOf(dateOnly(last)).year,
                        frequency, [&](qint64 year) { return dateInMonth(year * 12 + p.month, p.day); });
      break;
    case Undetermined:
      return kUndeterminedDate;
    default:
      return 0;
  }
  // The end check uses the date being returned, so any kind except the two above that passes the
  // end gives the sentinel.
  if (p.hasEnd && result > p.end) return kNoMoreOccurrence;
  return result;
}

bool VerifiePeriodicite(const Periodicity& p, int language) {
  // Undetermined and larger kinds need no fields and pass unchecked.
  if (p.kind >= Undetermined) return true;
  auto tell = [](const QString& text) {
    platform::dialogs().message(platform::DialogKind::Confirmation, text, {});
  };
  const bool english = language >= 6;
  // An emptied picker: no occurrence can be reckoned from it.
  if (platform::isEmptyDate(p.start)) {
    tell(english ? QStringLiteral("Please choose a starting date.\r\n")
                 : QStringLiteral("Veuillez choisir une date de d\u00e9but.\r\n"));
    return false;
  }
  if (p.hasEnd && platform::isEmptyDate(p.end)) {
    tell(english ? QStringLiteral("Please choose an ending date.\r\n")
                 : QStringLiteral("Veuillez choisir une date de fin.\r\n"));
    return false;
  }
  if (p.kind == Daily && !p.weekendsIncluded && weekdayOf(dateOnly(p.start)) % 6 == 0) {
    tell(QStringLiteral(
        "You have chosen not to include weekends!\r\n\r\nPlease choose another starting date\r\n"
        "which is not a Saturday nor a Sunday.\r\n"));
    return false;
  }
  // Only an empty mask is refused here; rowFault also bounds it above.
  if (p.kind == Weekly && p.weekdayMask < 1) {
    tell(QStringLiteral("You must select at least a day.\r\n"));
    return false;
  }
  // Days of 30 and 31 only warn; they do not stop the save.
  if (p.kind == MonthlyByDate && p.day >= 30) {
    tell(QStringLiteral(
             "If there are months having less than %1 days,\r\nthe last day of the month will be kept.\r\n")
             .arg(p.day));
  }
  // 1993 has no 29 February: a yearly date must exist every year.
  if (p.kind == AnnuallyByDate && p.day >= 29 && !QDate(1993, p.month + 1, p.day).isValid()) {
    const auto formats = english ? platform::DateFormats::english() : platform::DateFormats::french();
    const QString monthName = p.month >= 0 && p.month < 12 ? formats.longMonthNames[p.month] : QString();
    tell(english ? QStringLiteral("Sorry, the %1 %2 date is not valid!\r\n").arg(monthName).arg(p.day)
                 : QStringLiteral("D\u00e9sol\u00e9, la date du %1 %2 n'est pas valide !\r\n")
                       .arg(p.day)
                       .arg(monthName));
    return false;
  }
  // hasEnd is cleared so that ProchaineDate returns the real first occurrence rather than the
  // sentinel. last 0 asks for the first one. This runs after the empty-date checks, because it
  // needs a start.
  Periodicity open = p;
  open.hasEnd = false;
  if (p.kind != OnlyOnce && ProchaineDate(open, 0) > p.end) {
    tell(
        QStringLiteral("The ending date is earlier that the date of the first periodicity!\r\n\r\n"
                       "Please modify the ending date\r\nor one of the other parameters.\r\n"));
    return false;
  }
  return true;
}

DayCount dueDate(DayCount next, DayCount now, int daysAhead) {
  if (next > kSentinelThreshold) return next;
  // Sentinels pass through unchanged. Otherwise, for example, next 1000, daysAhead 7 and now 995.6
  // give max(995.6, 993), floored to 995.
  return std::floor(std::max(now, next - daysAhead));
}

std::optional<int> monthOfText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 2) return std::nullopt;
  for (QChar c : t) {
    // isDigit also accepts digits outside ASCII; the upper bound of '9' keeps only 0-9. So "07"
    // gives 7, while "-1" and "12" give nothing.
    if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
  }
  const int month = t.toInt();
  if (month > 11) return std::nullopt;
  return month;
}

std::optional<QString> rowFault(const Periodicity& p) {
  // Checks run in order and only the first fault is reported. OnlyOnce, Daily and Weekly go no
  // further than the start date and, for Weekly, the mask.
  if (p.kind < OnlyOnce || p.kind > Undetermined) {
    return QStringLiteral("the kind of periodicity %1 is not one of 0 to 7").arg(p.kind);
  }
  if (p.kind == Undetermined) return std::nullopt;
  if (platform::isEmptyDate(p.start)) return QStringLiteral("it has no start date");
  const bool byDate = p.kind == MonthlyByDate || p.kind == AnnuallyByDate;
  const bool byRank = p.kind == MonthlyByRank || p.kind == AnnuallyByRank;
  if (byDate && (p.day < 1 || p.day > 31))
    return QStringLiteral("the day of the month %1 is not one of 1 to 31").arg(p.day);
  if (byRank && (p.weekday < 0 || p.weekday > 6)) {
    return QStringLiteral("the weekday %1 is not one of 0 to 6").arg(p.weekday);
  }
  // A rank above 3 is accepted, because weekdayInMonth reads rank 4 and over as the last such
  // weekday.
  if (byRank && p.rank < 0) return QStringLiteral("the rank %1 is below 0").arg(p.rank);
  if ((p.kind == AnnuallyByRank || p.kind == AnnuallyByDate) && (p.month < 0 || p.month > 11)) {
    return QStringLiteral("the month is not a whole number from 0 to 11");
  }
  if (p.kind == Weekly && (p.weekdayMask < 1 || p.weekdayMask > 127)) {
    return QStringLiteral("the weekday mask %1 is not one of 1 to 127").arg(p.weekdayMask);
  }
  return std::nullopt;
}

}  // namespace velm::planning
