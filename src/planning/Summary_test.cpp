/*
 * Tests summaryOf and generationDatesOf on in-memory schedule rows. Each case starts from the same
 * default row built by row() and changes only the fields it needs before reading the result. The
 * first test checks the heading and frequency lines for each periodicity kind. The second checks
 * the start and end dates, the once-only and undetermined kinds, and the ended sentinel. The third
 * checks the Plan-it and Generate-it dates against a fixed now.
 */
#include "planning/Summary.h"

#include <gtest/gtest.h>

#include <functional>

#include "planning/Schedule.h"
#include "testing/days.h"

namespace velm::planning {
namespace {

using velm::testing::at;

// The default is a daily schedule, every 1 day and generated 1 day ahead, running from 1 January
// to 31 December 2025 with an end date, next due on 20 March 2025. The edit runs last, so it
// overrides any of these defaults.
schema::MemoryRow row(const std::function<void(schema::MemoryRow&)>& edit) {
  schema::MemoryRow r;
  r.setNumber("DIF_SCHED", Daily);
  r.setNumber("NB_AV_GENE", 1);
  r.setNumber("SH_DATE", 1);
  r.setNumber("SCH_JOUR", 1);
  // SH_MONTH is text holding a zero-based month: "2" reads as March and "10" as November in the
  // cases below.
  r.setText("SH_MONTH", "0");
  r.set("DATEREQDEB", dateValue(at(2025, 1, 1)));
  r.set("DATEREQFIN", dateValue(at(2025, 12, 31)));
  // With FIN true, finishes shows DATEREQFIN; with FIN false, it reads "No end ".
  r.setLogical("FIN", true);
  r.set("SH_D_COMP", dateValue(at(2025, 3, 20)));
  edit(r);
  return r;
}

TEST(Summary, PeriodicityLinesByKind) {
  struct Case {
    const char* name;
    std::function<void(schema::MemoryRow&)> edit;
    const char* heading;
    const char* frequency;
    const char* second;
    const char* third;
  };
  const Case cases[] = {
      {"daily without weekends",
       [](schema::MemoryRow& r) {
         r.setNumber("SH_DATE", 3);
         r.setLogical("SEM_5_7", false);
       },
       "Daily periodicity :", "Every 3 days, week-ends NOT included in the count.", "", ""},
      {"daily with weekends", [](schema::MemoryRow& r) { r.setLogical("SEM_5_7", true); },
       "Daily periodicity :", "Every 1 days, week-ends included in the count.", "", ""},
      {"weekly, mask 42",
       [](schema::MemoryRow& r) {
         r.setNumber("DIF_SCHED", Weekly);
         // 42 is 2 + 8 + 32, bits 1, 3 and 5. Bit 0 is Sunday, so the days are lundi, mercredi and
         // vendredi.
         r.setNumber("RANG_HEBD", 42);
         r.setNumber("SH_DATE", 2);
       },
       "Weekly periodicity :", "Every lundi, mercredi, vendredi on each 2 week(s)", "", ""},
      {"weekly, every day",
       [](schema::MemoryRow& r) {
         r.setNumber("DIF_SCHED", Weekly);
         // 127 sets all seven bits. The first four days stay on the frequency line, the other
         // three go to second, and the week count moves on to third.
         r.setNumber("RANG_HEBD", 127);
       },
       "Weekly periodicity :", "Every dimanche, lundi, mardi, mercredi,", "jeudi, vendredi, samedi",
       " every 1 week(s)"},
      {"monthly, 1st", [](schema::MemoryRow& r) { r.setNumber("DIF_SCHED", MonthlyByDate); },
       "Monthly periodicity (date) :", "On the 1st day of the month each 1 month", "", ""},
      {"monthly, 2nd",
       [](schema::MemoryRow& r) {
         r.setNumber("DIF_SCHED", MonthlyByDate);
         r.setNumber("SCH_JOUR", 2);
       },
       "Monthly periodicity (date) :", "On the 2th day of the month each 1 month", "", ""},
      {"monthly, second Tuesday",
       [](schema::MemoryRow& r) {
         r.setNumber("DIF_SCHED", MonthlyByRank);
         // SH_WEEK is a zero-based rank: 1 reads "deuxième" and 4 reads "dernier".
         r.setNumber("SH_WEEK", 1);
         // SH_DAYWEEK 2 is Tuesday and 5 is Friday. These weekday names come from the date
         // formats, not the fixed French list.
         r.setNumber("SH_DAYWEEK", 2);
       },
       "Monthly periodicity (variable) :", "On the deuxi\u00e8me Tuesday of the month on each 1 month", "",
       ""},
      {"annually, last Friday of November",
       [](schema::MemoryRow& r) {
         r.setNumber("DIF_SCHED", AnnuallyByRank);
         r.setNumber("SH_WEEK", 4);
         r.setNumber("SH_DAYWEEK", 5);
         r.setText("SH_MONTH", "10");
       },
       "Annual periodicity (variable) :", "The dernier Friday of November on each 1 year(s)", "", ""},
      {"annually, 1 March",
       [](schema::MemoryRow& r) {
         r.setNumber("DIF_SCHED", AnnuallyByDate);
         r.setText("SH_MONTH", "2");
       },
       "Annual periodicity (date) :", "on the 1st day of March each 1 year(s)", "", ""},
      {"annually, 15 March",
       [](schema::MemoryRow& r) {
         r.setNumber("DIF_SCHED", AnnuallyByDate);
         r.setNumber("SCH_JOUR", 15);
         r.setText("SH_MONTH", "2");
       },
       "Annual periodicity (date) :", "On the 15th day of March each 1 year(s)", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Summary s = summaryOf(row(c.edit));
    EXPECT_EQ(s.heading, c.heading);
    EXPECT_EQ(s.frequency, QString::fromUtf8(c.frequency));
    EXPECT_EQ(s.second, c.second);
    EXPECT_EQ(s.third, c.third);
    EXPECT_TRUE(s.datesShown);
    // Every case keeps NB_AV_GENE at 1 from row(), so all of them expect the same generation line.
    EXPECT_EQ(s.generation, "Generate the request 1 day(s) before its date.");
  }
}

TEST(Summary, DatesOnceUndeterminedAndEnded) {
  // As the new-request window sets them at start-up.
  platform::ScopedDateFormats formats;
  // With this short format, DATEREQDEB of 1 January 2025 reads "01/01/2025".
  platform::currentDateFormats().shortDateFormat = QStringLiteral("mm/dd/yyyy");
  Summary s = summaryOf(row([](schema::MemoryRow& r) { r.setLogical("FIN", false); }));
  EXPECT_EQ(s.starts, "01/01/2025");
  EXPECT_EQ(s.finishes, "No end ");
  EXPECT_EQ(summaryOf(row([](schema::MemoryRow&) {})).finishes, "12/31/2025");

  // A once-only schedule puts its start date in the heading and hides the date labels.
  s = summaryOf(row([](schema::MemoryRow& r) { r.setNumber("DIF_SCHED", OnlyOnce); }));
  EXPECT_EQ(s.heading, "Work order planned only once for : 01/01/2025");
  EXPECT_FALSE(s.datesShown);
  EXPECT_TRUE(s.frequency.isEmpty());

  s = summaryOf(row([](schema::MemoryRow& r) {
    r.setNumber("DIF_SCHED", Undetermined);
    // The undetermined kind replaces the heading and generation lines with the delayed line.
    r.set("SH_D_COMP", dateValue(kUndeterminedDate));
  }));
  EXPECT_TRUE(s.heading.isEmpty());
  EXPECT_TRUE(s.generation.isEmpty());
  EXPECT_FALSE(s.datesShown);
  EXPECT_EQ(s.delayed, "Delay at an undetermined date.");

  // An ended sentinel as the next due date overrides the daily kind's generation line.
  s = summaryOf(row([](schema::MemoryRow& r) { r.set("SH_D_COMP", dateValue(kNoMoreOccurrence)); }));
  EXPECT_EQ(s.generation, "Periodicity ended");
}

TEST(GenerationDates, SentinelsAndDueDates) {
  // Now is 12 March 2025 at 15:30.
  const DayCount now = at(2025, 3, 12, 15, 30);
  struct Case {
    DayCount due;
    int daysAhead;
    const char* planIt;
    bool generateShown;
    const char* generateIt;
  };
  // Even for the sentinels, generateIt is computed, though it stays hidden. Due 20 March with 3
  // days ahead gives 17 March. Due 14 March would give 11 March, which is before now, so it is
  // moved to today, 12 March.
  const Case cases[] = {
      {kUndeterminedDate, 1, " Delay at an undetermined date!", false, "31 December 3000"},
      {kNoMoreOccurrence, 1, "Periodicity ended!", false, "31 December 2999"},
      {at(2025, 3, 20), 3, "20 March 2025", true, "17 March 2025"},
      // Due within its days ahead, or in the past: generated today.
      {at(2025, 3, 14), 3, "14 March 2025", true, "12 March 2025"},
      {at(2025, 2, 1), 0, "1 February 2025", true, "12 March 2025"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planIt);
    // The lambda captures c by reference. This is sound because row() runs the edit before it
    // returns.
    const GenerationDates g = generationDatesOf(row([&](schema::MemoryRow& r) {
                                                  r.set("SH_D_COMP", dateValue(c.due));
                                                  r.setNumber("NB_AV_GENE", c.daysAhead);
                                                }),
                                                now);
    EXPECT_EQ(g.planIt, c.planIt);
    EXPECT_EQ(g.generateShown, c.generateShown);
    EXPECT_EQ(g.generateIt, c.generateIt);
  }
}

}  // namespace
}  // namespace velm::planning
