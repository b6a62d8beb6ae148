#pragma once
// The recurrence of a planned request: the next occurrence after a last one,
// the checks a periodicity passes before it is saved or previewed, the date
// from which a schedule row is due, and the sanity checks a stored row
// passes before the generation trusts it. Pure functions of their arguments:
// no table is read and nothing is kept between calls.
#include <QString>
#include <optional>

#include "platform/dates.h"

namespace velm::planning {

using platform::DayCount;

// No further occurrence: the end is passed or the one-time request was
// generated (also the end date stored for a periodicity without end).
inline constexpr DayCount kNoMoreOccurrence = 401769;  // 3000-01-01
// The occurrence of the kind "Undetermined date".
inline constexpr DayCount kUndeterminedDate = 402134;  // 3001-01-01
// A next occurrence above this is one of the two sentinels above.
inline constexpr DayCount kSentinelThreshold = 401700;  // 2999-10-24

enum Kind : int {
  OnlyOnce = 0,
  Daily = 1,
  Weekly = 2,
  MonthlyByRank = 3,
  MonthlyByDate = 4,
  AnnuallyByRank = 5,
  AnnuallyByDate = 6,
  Undetermined = 7,
};

// Weekday mask bits (weekly kind): Sunday is the highest.
inline constexpr int kSaturdayBit = 1, kFridayBit = 2, kThursdayBit = 4, kWednesdayBit = 8, kTuesdayBit = 16,
                     kMondayBit = 32, kSundayBit = 64;

// A periodicity as the schedule row holds it (field in brackets).
struct Periodicity {
  int kind = OnlyOnce;               // DIF_SCHED
  bool hasEnd = false;               // FIN
  bool weekendsIncluded = true;      // SEM_5_7
  DayCount start = 0;                // DATEREQDEB
  DayCount end = kNoMoreOccurrence;  // DATEREQFIN
  int frequency = 1;                 // SH_DATE
  int day = 1;                       // SCH_JOUR, 1-31
  int weekdayMask = 0;               // RANG_HEBD
  int weekday = 0;                   // SH_DAYWEEK, 0 Sunday .. 6 Saturday
  int rank = 0;                      // SH_WEEK, 0 first .. 3 fourth, 4 or more last
  int month = 0;                     // SH_MONTH, 0 January .. 11 December
};

// The next occurrence after `last` (a value below 10: none yet). A kind
// outside 0-7 gives 0.
DayCount ProchaineDate(const Periodicity& p, DayCount last);

// Whether the periodicity may be saved or previewed; tells the user why not
// (and, for a day the shorter months lack, what will happen) through the
// dialogs service. `language` is the working language index (6 and 7
// English, 0-5 French).
bool VerifiePeriodicite(const Periodicity& p, int language);

// The due date (SH_D_COMP) of a row whose next occurrence is `next`: the
// sentinel itself, or the later of today and `daysAhead` days before the
// occurrence, as a date without time.
DayCount dueDate(DayCount next, DayCount now, int daysAhead);

// What is wrong with a stored row's periodicity for the generation, or
// nothing. Only the fields its kind uses are checked.
std::optional<QString> rowFault(const Periodicity& p);

// SH_MONTH is text in the table: the month it names, or nothing when it is
// not a whole number from 0 to 11.
std::optional<int> monthOfText(const QString& text);

// Working days (Monday to Friday) after `from` up to and including `to`,
// negative (those from `to` up to, not including, `from`) when `to` is
// earlier. Dates only.
qint64 workingDaysBetween(qint64 from, qint64 to);
// The date `n` working days after (before, when negative) the date `from`.
qint64 addWorkingDays(qint64 from, qint64 n);

}  // namespace velm::planning
