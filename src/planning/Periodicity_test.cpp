/*
 * Checks the planning periodicity rules through tables of cases: ProchaineDate for the next
 * occurrence after a given last one, the working-day arithmetic against a day-by-day walk,
 * VerifiePeriodicite's refusals and the dialog each shows, dueDate's days ahead, and the row fault
 * and month parsing checks. Each case builds a Periodicity with make, which sets kind, start and
 * frequency. Small wrappers then set the few fields that each kind reads. ProchaineDate results
 * are compared as text, so a failure prints dates and a finished sequence prints "end".
 */
#include "planning/Periodicity.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/dialogs.h"
#include "testing/days.h"

namespace vp = velm::planning;
using velm::platform::DayCount;

namespace {

using velm::testing::at;

// Turns the no-more-occurrence sentinel into "end" and any other day count into its ISO date, so
// that expected sequences can be written as plain strings.
QString text(DayCount value) {
  if (value == vp::kNoMoreOccurrence) return QStringLiteral("end");
  return velm::platform::dateOf(value).toString(Qt::ISODate);
}

// Each call takes the previous result as its last occurrence.
QStringList sequence(const vp::Periodicity& p, int count, DayCount last = 0) {
  QStringList out;
  for (int i = 0; i < count; ++i) {
    // Each result is fed back as the next last, which walks the schedule. For OnlyOnce, the calls
    // after the sentinel keep giving "end", as its case expects.
    last = vp::ProchaineDate(p, last);
    out << text(last);
  }
  return out;
}

// Frequency defaults to 1. Every other field keeps the Periodicity default until a wrapper below
// sets the fields its kind uses.
vp::Periodicity make(int kind, DayCount start, int frequency = 1) {
  vp::Periodicity p;
  p.kind = kind;
  p.start = start;
  p.frequency = frequency;
  return p;
}

struct SequenceCase {
  const char* name;
  vp::Periodicity p;
  QStringList expected;
  // The last occurrence given to the first call. It is 0 unless a case sets it, and with 0 the
  // start itself can be the first occurrence, as 1 March is for every third calendar day.
  DayCount last = 0;
};

vp::Periodicity workingDays(int frequency) {
  // The start is Saturday 1 March 2025, so every workingDays case begins on a weekend unless it
  // moves the start.
  auto p = make(vp::Daily, at(2025, 3, 1), frequency);
  p.weekendsIncluded = false;
  return p;
}
vp::Periodicity weekly(int mask, DayCount start, int frequency) {
  auto p = make(vp::Weekly, start, frequency);
  p.weekdayMask = mask;
  return p;
}
vp::Periodicity byRank(int kind, DayCount start, int rank, int weekday, int month = 0) {
  auto p = make(kind, start);
  p.rank = rank;
  p.weekday = weekday;
  p.month = month;
  return p;
}
vp::Periodicity byDate(int kind, DayCount start, int day, int frequency = 1, int month = 0) {
  auto p = make(kind, start, frequency);
  p.day = day;
  p.month = month;
  return p;
}
vp::Periodicity ending(vp::Periodicity p, DayCount end) {
  p.hasEnd = true;
  p.end = end;
  return p;
}
constexpr int kMonWedFri = vp::kMondayBit | vp::kWednesdayBit | vp::kFridayBit;

TEST(ProchaineDate, SuccessiveOccurrences) {
  // In the two-week case, Wednesday 5 March yields the Wednesday and Friday of that week, skips
  // the week of 10 March and resumes on Monday 17. With day 31, February falls to 28 but March
  // returns to 31, so the lowering is not carried into the next month.
  const SequenceCase cases[] = {
      {"working days from a Saturday",
       workingDays(1),
       {"2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07", "2025-03-10"}},
      {"every second working day, the grid counted from the Saturday",
       workingDays(2),
       {"2025-03-03", "2025-03-04", "2025-03-06", "2025-03-10", "2025-03-12", "2025-03-14"}},
      {"every third calendar day",
       make(vp::Daily, at(2025, 3, 1), 3),
       {"2025-03-01", "2025-03-04", "2025-03-07", "2025-03-10", "2025-03-13"}},
      {"Monday, Wednesday, Friday every two weeks",
       weekly(kMonWedFri, at(2025, 3, 5), 2),
       {"2025-03-05", "2025-03-07", "2025-03-17", "2025-03-19", "2025-03-21", "2025-03-31"}},
      {"second Tuesday, January's before start",
       byRank(vp::MonthlyByRank, at(2025, 1, 20), 1, 2),
       {"2025-02-11", "2025-03-11", "2025-04-08", "2025-05-13"}},
      {"last Friday",
       byRank(vp::MonthlyByRank, at(2025, 1, 1), 4, 5),
       {"2025-01-31", "2025-02-28", "2025-03-28", "2025-04-25"}},
      {"day 31 lowered and restored",
       byDate(vp::MonthlyByDate, at(2025, 1, 15), 31),
       {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31"}},
      {"fourth Thursday of November",
       byRank(vp::AnnuallyByRank, at(2025, 1, 1), 3, 4, 10),
       {"2025-11-27", "2026-11-26", "2027-11-25"}},
      {"28 February every two years",
       byDate(vp::AnnuallyByDate, at(2025, 3, 1), 28, 2, 1),
       {"2026-02-28", "2028-02-28", "2030-02-28"}},
      {"day 15 with an end",
       ending(byDate(vp::MonthlyByDate, at(2025, 1, 1), 15), at(2025, 3, 31)),
       {"2025-01-15", "2025-02-15", "2025-03-15", "end"}},
      {"only once", make(vp::OnlyOnce, at(2025, 3, 1)), {"2025-03-01", "end", "end"}},
      {"an undetermined date", make(vp::Undetermined, at(2025, 3, 1)), {"3001-01-01"}},
      {"working days, a start on Sunday moves to Monday, then counts from Sunday",
       [] {
         auto p = workingDays(1);
         // Sunday 2 March: the first occurrence still lands on Monday 3 March.
         p.start = at(2025, 3, 2);
         return p;
       }(),
       {"2025-03-03", "2025-03-04"}},
      // As with calendar days, a last before the start gives the next working day after it.
      {"working days, a last before the start", workingDays(1), {"2025-02-21"}, at(2025, 2, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // expected.size() sets how many calls are made, so each list also fixes the number of
    // occurrences checked.
    EXPECT_EQ(sequence(c.p, c.expected.size(), c.last), c.expected);
  }
}

// With last at 14:24 on Tuesday 11 March, Wednesday 12 at midnight is before last plus one day, so
// Friday 14 follows. With last at midnight on 11 March, Wednesday 12 qualifies.
TEST(ProchaineDate, FromAGivenLast) {
  // The start is Saturday 1 March, so in the cases below 11 March is a Tuesday, 12 a Wednesday, 13
  // a Thursday and 14 a Friday.
  const auto monWedFri = weekly(kMonWedFri, at(2025, 3, 1), 1);
  struct Case {
    const char* name;
    vp::Periodicity p;
    DayCount last;
    DayCount expected;
  } const cases[] = {
      {"Wednesday at midnight is before last + 1 day", monWedFri, at(2025, 3, 11, 14, 24), at(2025, 3, 14)},
      {"last as a date alone", monWedFri, at(2025, 3, 11), at(2025, 3, 12)},
      {"no candidate qualifies: the week's last selected day", monWedFri, at(2025, 3, 13, 14, 24),
       at(2025, 3, 14)},
      {"last before start, every day", make(vp::Daily, at(2025, 3, 17), 1), at(2025, 3, 11, 14, 24),
       at(2025, 3, 12)},
      {"last before start, every seven days", make(vp::Daily, at(2025, 3, 17), 7), at(2025, 3, 11, 14, 24),
       at(2025, 3, 24)},
      {"only once, last on start", make(vp::OnlyOnce, at(2025, 3, 1)), at(2025, 3, 1), vp::kNoMoreOccurrence},
      {"only once ignores the end", ending(make(vp::OnlyOnce, at(2025, 3, 1)), at(2025, 1, 1)), 0,
       at(2025, 3, 1)},
      {"a frequency of 0 counts as 1", make(vp::Daily, at(2025, 3, 1), 0), at(2025, 3, 1), at(2025, 3, 2)},
      // A restart from yesterday keeps this period's occurrence still ahead.
      {"day 15 restarted on 5 March", byDate(vp::MonthlyByDate, at(2025, 1, 1), 15), at(2025, 3, 4, 9, 30),
       at(2025, 3, 15)},
      {"day 15 restarted after it", byDate(vp::MonthlyByDate, at(2025, 1, 1), 15), at(2025, 3, 16),
       at(2025, 4, 15)},
      {"second Tuesday restarted before it", byRank(vp::MonthlyByRank, at(2025, 1, 1), 1, 2), at(2025, 3, 4),
       at(2025, 3, 11)},
      {"yearly rank restarted in its year", byRank(vp::AnnuallyByRank, at(2020, 1, 1), 3, 4, 10),
       at(2025, 3, 4), at(2025, 11, 27)},
      {"yearly date restarted in its year", byDate(vp::AnnuallyByDate, at(2020, 1, 1), 28, 2, 1),
       at(2025, 1, 4), at(2025, 2, 28)},
      {"a kind outside 0-7", make(9, at(2025, 3, 1)), 0, 0},
      {"a negative kind", make(-1, at(2025, 3, 1)), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For the out-of-range kinds, ProchaineDate gives 0 and both sides then go through text the
    // same way.
    EXPECT_EQ(text(vp::ProchaineDate(c.p, c.last)), text(c.expected));
  }
}

TEST(ProchaineDate, WorkingDayArithmeticMatchesAWalk) {
  // The arithmetic against a day-by-day walk over a few weeks either way.
  auto isWorking = [](qint64 day) {
    // Day counts are offsets from 30 December 1899, and Qt numbers Monday as 1, so dayOfWeek
    // values 1 to 5 are the working days.
    const int dow = QDate(1899, 12, 30).addDays(day).dayOfWeek();
    return dow <= 5;
  };
  const qint64 base = static_cast<qint64>(at(2025, 3, 1));
  // Seven starting days cover every weekday. Each is checked against targets up to 20 days on
  // either side and against steps of up to 12 working days.
  for (qint64 from = base; from < base + 7; ++from) {
    for (qint64 to = from - 20; to <= from + 20; ++to) {
      qint64 walked = 0;
      if (to >= from) {
        // Forward, the count takes the days after from up to and including to. Backward, it is
        // negated and takes the days from to up to but excluding from. So workingDaysBetween(from,
        // from) is 0.
        for (qint64 d = from + 1; d <= to; ++d) walked += isWorking(d);
      } else {
        for (qint64 d = to; d < from; ++d) walked -= isWorking(d);
      }
      ASSERT_EQ(vp::workingDaysBetween(from, to), walked) << from << " " << to;
    }
    for (qint64 n = -12; n <= 12; ++n) {
      qint64 d = from;
      for (qint64 i = 0; i < std::abs(n); ++i) {
        // Each step moves at least one day and then past any weekend. So from Saturday 1 March,
        // one step forward lands on Monday 3 March, and an n of 0 returns from unchanged.
        do d += n > 0 ? 1 : -1;
        while (!isWorking(d));
      }
      ASSERT_EQ(vp::addWorkingDays(from, n), d) << from << " " << n;
    }
  }
}

// With a message, exactly one dialog must be shown and carry that text.
struct VerifyCase {
  const char* name;
  vp::Periodicity p;
  int language;
  bool valid;
  QString message;  // empty: nothing shown
};

TEST(VerifiePeriodicite, RefusesWhatWouldGiveAWrongPeriodicity) {
  const QString endMessage =
      "The ending date is earlier that the date of the first periodicity!\r\n\r\nPlease modify the ending "
      "date\r\n"
      "or one of the other parameters.\r\n";
  // language picks the wording: 0 gives French, and 6 and 7 give English in the cases below.
  const VerifyCase cases[] = {
      {"weekends excluded from a Saturday", workingDays(1), 6, false,
       "You have chosen not to include weekends!\r\n\r\nPlease choose another starting date\r\n"
       "which is not a Saturday nor a Sunday.\r\n"},
      {"working days from a Monday",
       [] {
         auto p = workingDays(1);
         p.start = at(2025, 3, 3);
         return p;
       }(),
       6,
       true,
       {}},
      {"no weekday", weekly(0, at(2025, 3, 1), 1), 6, false, "You must select at least a day.\r\n"},
      {"29 February", byDate(vp::AnnuallyByDate, at(2025, 1, 1), 29, 1, 1), 6, false,
       "Sorry, the February 29 date is not valid!\r\n"},
      {"31 April", byDate(vp::AnnuallyByDate, at(2025, 1, 1), 31, 1, 3), 7, false,
       "Sorry, the April 31 date is not valid!\r\n"},
      {"31 April in French: the day first", byDate(vp::AnnuallyByDate, at(2025, 1, 1), 31, 1, 3), 0, false,
       "D\u00e9sol\u00e9, la date du 31 avril n'est pas valide !\r\n"},
      {"30 April", byDate(vp::AnnuallyByDate, at(2025, 1, 1), 30, 1, 3), 6, true, {}},
      {"31 January", byDate(vp::AnnuallyByDate, at(2025, 1, 1), 31, 1, 0), 6, true, {}},
      {"monthly day 31: told, and valid", byDate(vp::MonthlyByDate, at(2025, 1, 1), 31), 6, true,
       "If there are months having less than 31 days,\r\nthe last day of the month will be kept.\r\n"},
      {"end before the first occurrence",
       ending(byDate(vp::MonthlyByDate, at(2025, 1, 20), 15), at(2025, 2, 1)), 6, false, endMessage},
      {"the end is checked even without has-end",
       [] {
         auto p = byDate(vp::MonthlyByDate, at(2025, 1, 20), 15);
         // The end is set without hasEnd. The check still refuses it, because 1 February is before
         // the first occurrence, 15 February from a 20 January start.
         p.end = at(2025, 2, 1);
         return p;
       }(),
       6, false, endMessage},
      {"only once passes the end check",
       ending(make(vp::OnlyOnce, at(2025, 3, 1)), at(2025, 1, 1)),
       6,
       true,
       {}},
      {"an emptied start date", make(vp::Daily, 0), 6, false, "Please choose a starting date.\r\n"},
      {"an emptied start date in French", weekly(kMonWedFri, 0, 1), 0, false,
       "Veuillez choisir une date de d\u00e9but.\r\n"},
      {"an emptied end date", ending(make(vp::OnlyOnce, at(2025, 3, 1)), 0), 6, false,
       "Please choose an ending date.\r\n"},
      {"undetermined: nothing checked",
       ending(weekly(0, at(2025, 3, 1), 1), 0) /* kind set below */,
       6,
       true,
       {}},
  };
  // Each case is taken by copy so the loop can change the undetermined case's kind. That case's
  // zero mask and emptied end would be refused under any other kind.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    if (QString(c.name).startsWith("undetermined")) c.p.kind = vp::Undetermined;
    // A fresh recorder for each case, so shown() lists only this case's dialogs.
    velm::platform::ScriptedDialogs dialogs;
    velm::platform::ScopedDialogs scope(dialogs);
    EXPECT_EQ(vp::VerifiePeriodicite(c.p, c.language), c.valid);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(dialogs.shown().isEmpty());
    } else {
      ASSERT_EQ(dialogs.shown().size(), 1);
      EXPECT_EQ(dialogs.shown()[0].text, c.message);
      // Refusals and the day-31 notice alike are shown as confirmations.
      EXPECT_EQ(dialogs.shown()[0].kind, velm::platform::DialogKind::Confirmation);
    }
  }
}

TEST(DueDate, SentinelsKeptOtherwiseDaysAheadNotBeforeToday) {
  // With now at 15:30 on 10 March and 5 days ahead, an occurrence at 08:00 on 20 March is due on
  // 15 March at midnight. One on 12 March would be due on 7 March and is raised to 10 March. The
  // two sentinels pass through unchanged.
  const DayCount now = at(2025, 3, 10, 15, 30);
  EXPECT_EQ(vp::dueDate(vp::kNoMoreOccurrence, now, 5), vp::kNoMoreOccurrence);
  EXPECT_EQ(vp::dueDate(vp::kUndeterminedDate, now, 5), vp::kUndeterminedDate);
  EXPECT_EQ(vp::dueDate(at(2025, 3, 20, 8), now, 5), at(2025, 3, 15));
  EXPECT_EQ(vp::dueDate(at(2025, 3, 12), now, 5), at(2025, 3, 10));  // the date of now, not its time
  EXPECT_EQ(vp::dueDate(at(2025, 3, 1), now, 0), at(2025, 3, 10));
  EXPECT_EQ(vp::dueDate(at(2999, 10, 24), now, 0), at(2999, 10, 24));  // the threshold itself is a date
}

// Only the fields a kind reads are checked: day 0 and 32 are refused for the date kinds, weekday 7
// and rank -1 are refused while rank 9 is accepted, month 12 is refused, and a weekly mask of 0 or
// 128 is refused. A missing start is refused except for Undetermined.
TEST(RowFault, EachKindChecksTheFieldsItUses) {
  struct Case {
    const char* name;
    vp::Periodicity p;
    bool faulty;
  } const cases[] = {
      {"kind 9", make(9, at(2025, 3, 1)), true},
      {"kind -1", make(-1, at(2025, 3, 1)), true},
      {"no start", make(vp::Daily, 0), true},
      {"undetermined needs no start", make(vp::Undetermined, 0), false},
      {"day 0", byDate(vp::MonthlyByDate, at(2025, 3, 1), 0), true},
      {"day 32", byDate(vp::AnnuallyByDate, at(2025, 3, 1), 32), true},
      {"day 31", byDate(vp::MonthlyByDate, at(2025, 3, 1), 31), false},
      {"day unused by the weekly kind",
       [] {
         auto p = weekly(1, at(2025, 3, 1), 1);
         p.day = 0;
         return p;
       }(),
       false},
      {"weekday 7", byRank(vp::MonthlyByRank, at(2025, 3, 1), 0, 7), true},
      {"rank -1", byRank(vp::MonthlyByRank, at(2025, 3, 1), -1, 2), true},
      {"rank 9 means last", byRank(vp::MonthlyByRank, at(2025, 3, 1), 9, 2), false},
      {"month 12", byDate(vp::AnnuallyByDate, at(2025, 3, 1), 1, 1, 12), true},
      {"month unused monthly", byDate(vp::MonthlyByDate, at(2025, 3, 1), 1, 1, -1), false},
      {"mask 0", weekly(0, at(2025, 3, 1), 1), true},
      {"mask 128", weekly(128, at(2025, 3, 1), 1), true},
      {"mask 127", weekly(127, at(2025, 3, 1), 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vp::rowFault(c.p).has_value(), c.faulty);
  }
}

TEST(RowFault, MonthIsAWholeNumberFrom0To11) {
  // Only a whole number from 0 to 11 is a month. Surrounding spaces are trimmed, and empty,
  // fractional, negative or non-numeric text gives nullopt.
  EXPECT_EQ(vp::monthOfText("0"), 0);
  EXPECT_EQ(vp::monthOfText(" 11 "), 11);
  EXPECT_EQ(vp::monthOfText("13"), std::nullopt);
  EXPECT_EQ(vp::monthOfText("1.5"), std::nullopt);
  EXPECT_EQ(vp::monthOfText("-1"), std::nullopt);
  EXPECT_EQ(vp::monthOfText(""), std::nullopt);
  EXPECT_EQ(vp::monthOfText("x"), std::nullopt);
}

}  // namespace
