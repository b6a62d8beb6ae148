/*
 * Checks the schedule row functions on in-memory rows: how EcritShedule fills DATE_SCHE and
 * SH_D_COMP in each editor mode, that a written row loads back through VarForNewReq, which changes
 * SiSchModifier lets keep the last date, and what fillGeneratedRequest copies from a template.
 * Dates come from at(), and dateText shows day 0 as "empty".
 */
#include "planning/Schedule.h"

#include <gtest/gtest.h>

#include "testing/days.h"

namespace vp = velm::planning;
namespace vs = velm::schema;
using velm::platform::DayCount;

namespace {

using velm::testing::at;

QString dateText(const vs::RequestRow& row, const char* field) {
  // Day count 0 is the empty date and is shown as "empty" so the cases read plainly.
  const DayCount v = vp::dayCountOf(row.moment(field));
  return v == 0 ? QStringLiteral("empty") : velm::platform::dateOf(v).toString(Qt::ISODate);
}

// An every-Monday schedule from start; all other fields keep their defaults.
vp::PeriodicityWorkingSet weeklyMonday(DayCount start) {
  vp::PeriodicityWorkingSet ws;
  ws.p.kind = vp::Weekly;
  ws.p.start = start;
  ws.p.weekdayMask = vp::kMondayBit;
  return ws;
}

TEST(EcritShedule, LastAndDueDateByMode) {
  // Now: Monday 2025-03-10 at 15:30; the schedule is every Monday.
  const DayCount now = at(2025, 3, 10, 15, 30);
  // New and from-request write no last date and count from the start: a start on Wednesday 12
  // March gives Monday 17 March. Modify keeping the date writes the loaded 3 March and the next
  // Monday, 10 March; a restart writes yesterday, 9 March, unless the start comes after it.
  struct Case {
    const char* name;
    vp::ScheduleMode mode;
    bool keepLastDate;
    DayCount start;
    DayCount loadedLast;
    const char* dateSche;
    const char* due;
  } const cases[] = {
      {"new: from the start", vp::ScheduleMode::New, false, at(2025, 3, 1), at(2025, 3, 3), "empty",
       "2025-03-10"},
      {"from a request: from the start", vp::ScheduleMode::FromRequest, true, at(2025, 3, 12), 0, "empty",
       "2025-03-17"},
      {"modified keeping the last date", vp::ScheduleMode::Modify, true, at(2025, 1, 1), at(2025, 3, 3),
       "2025-03-03", "2025-03-10"},
      // Restarted from yesterday at midnight: today's Monday is still ahead.
      {"restarted", vp::ScheduleMode::Modify, false, at(2025, 1, 1), at(2025, 3, 10), "2025-03-09",
       "2025-03-10"},
      // A start moved to next week has nothing before it.
      {"restarted, the start after yesterday", vp::ScheduleMode::Modify, false, at(2025, 3, 17),
       at(2025, 3, 10), "empty", "2025-03-17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ws = weeklyMonday(c.start);
    ws.keepLastDate = c.keepLastDate;
    ws.last = c.loadedLast;
    vs::MemoryRow row;
    // EcritShedule also takes the snapshot, but only the row is checked here.
    vp::EcritShedule(ws, row, c.mode, now);
    EXPECT_EQ(dateText(row, "DATE_SCHE"), c.dateSche);
    EXPECT_EQ(dateText(row, "SH_D_COMP"), c.due);
  }
}

TEST(EcritShedule, WrittenRowLoadsBackAndFinishedRowsKeepTheSentinel) {
  auto ws = weeklyMonday(at(2025, 3, 1));
  ws.p.kind = vp::AnnuallyByDate;
  ws.p.day = 28;
  ws.p.month = 1;
  ws.p.frequency = 2;
  ws.p.hasEnd = true;
  ws.p.end = at(2025, 12, 31);
  ws.daysAhead = 4;
  ws.p.weekendsIncluded = false;
  vs::MemoryRow row;
  // Every two years on 28 February, with month 1 counted from 0; the next occurrence, 28 February
  // 2026, falls after the end, 31 December 2025, so the due date is the finished sentinel.
  vp::EcritShedule(ws, row, vp::ScheduleMode::New, at(2025, 3, 10));
  // 28 February 2026 is after the end: finished.
  EXPECT_EQ(dateText(row, "SH_D_COMP"), "3000-01-01");
  // The month is stored as text.
  EXPECT_EQ(row.text("SH_MONTH"), "1");

  vp::PeriodicityWorkingSet loaded;
  // Every written field loads back; last is 0 because New mode wrote no DATE_SCHE.
  vp::VarForNewReq(loaded, row, at(2025, 3, 11));
  EXPECT_EQ(loaded.p.kind, ws.p.kind);
  EXPECT_EQ(loaded.p.day, 28);
  EXPECT_EQ(loaded.p.month, 1);
  EXPECT_EQ(loaded.p.frequency, 2);
  EXPECT_TRUE(loaded.p.hasEnd);
  EXPECT_FALSE(loaded.p.weekendsIncluded);
  EXPECT_EQ(loaded.p.end, at(2025, 12, 31));
  EXPECT_EQ(loaded.p.start, at(2025, 3, 1));
  EXPECT_EQ(loaded.daysAhead, 4);
  EXPECT_EQ(loaded.last, 0);

  // A month text outside 0 to 11 loads as -1, which rowFault then reports.
  row.setText("SH_MONTH", "13");
  vp::VarForNewReq(loaded, row, at(2025, 3, 11));
  EXPECT_EQ(loaded.p.month, -1);
  EXPECT_TRUE(vp::rowFault(loaded.p).has_value());
}

TEST(SiSchModifier, WhatKeepsTheLastDate) {
  struct Case {
    const char* name;
    void (*change)(vp::PeriodicityWorkingSet&);
    vp::ScheduleMode mode;
    bool modified;
    bool keepLastDate;
  } const cases[] = {
      {"nothing", [](vp::PeriodicityWorkingSet&) {}, vp::ScheduleMode::Modify, false, true},
      {"nothing, but new", [](vp::PeriodicityWorkingSet&) {}, vp::ScheduleMode::New, true, true},
      {"frequency raised", [](vp::PeriodicityWorkingSet& w) { w.p.frequency = 3; }, vp::ScheduleMode::Modify,
       true, true},
      {"frequency lowered", [](vp::PeriodicityWorkingSet& w) { w.p.frequency = 1; }, vp::ScheduleMode::Modify,
       true, false},
      {"weekends ticked", [](vp::PeriodicityWorkingSet& w) { w.p.weekendsIncluded = true; },
       vp::ScheduleMode::Modify, true, true},
      {"days ahead", [](vp::PeriodicityWorkingSet& w) { w.daysAhead = 9; }, vp::ScheduleMode::Modify, true,
       true},
      {"end moved", [](vp::PeriodicityWorkingSet& w) { w.p.end = at(2030, 1, 1); }, vp::ScheduleMode::Modify,
       true, true},
      {"kind", [](vp::PeriodicityWorkingSet& w) { w.p.kind = vp::Daily; }, vp::ScheduleMode::Modify, true,
       false},
      {"start", [](vp::PeriodicityWorkingSet& w) { w.p.start += 1; }, vp::ScheduleMode::Modify, true, false},
      {"a day added to the mask", [](vp::PeriodicityWorkingSet& w) { w.p.weekdayMask |= vp::kFridayBit; },
       vp::ScheduleMode::Modify, true, true},
      {"a day taken from the mask", [](vp::PeriodicityWorkingSet& w) { w.p.weekdayMask = vp::kMondayBit; },
       vp::ScheduleMode::Modify, true, false},
      {"month lowered", [](vp::PeriodicityWorkingSet& w) { w.p.month = 2; }, vp::ScheduleMode::Modify, true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a snapshot equal to the set: every other week on Monday and Wednesday,
    // month 5, weekends excluded. A higher frequency, an added day, ticked weekends, more days
    // ahead or a moved end keep the last date; a lower frequency or month, a removed day, a new
    // kind or a new start do not. In New mode the set counts as modified even with no change.
    vp::PeriodicityWorkingSet ws;
    ws.p.kind = vp::Weekly;
    ws.p.frequency = 2;
    ws.p.weekdayMask = vp::kMondayBit | vp::kWednesdayBit;
    ws.p.month = 5;
    ws.p.weekendsIncluded = false;
    // The snapshot is set by hand here rather than by EcritShedule.
    ws.snapshot = {ws.p, ws.daysAhead};
    c.change(ws);
    vp::SiSchModifier(ws, c.mode);
    EXPECT_EQ(ws.modified, c.modified);
    EXPECT_EQ(ws.keepLastDate, c.keepLastDate);
  }
}

TEST(GeneratedRequest, CopiesTheTemplateForItsOccurrence) {
  vs::MemoryRow schedule;
  schedule.setText("NO1", "000042");
  schedule.setText("CODE_SERV", "A01");
  schedule.setText("OBJET", "Filters");
  schedule.setText("DESCRIPTIO", "Change the filters");
  schedule.setNumber("CHARGE", 12.7);
  schedule.setNumber("PRIORITY", 2);
  schedule.set("DATEREQ", vp::dateValue(at(2019, 5, 1)));
  struct Case {
    const char* name;
    const char* supplier;
    const char* employee;
    double state;
  } const cases[] = {{"nobody: new", "", "", 1},
                     {"a supplier: assigned", "S1", "", 5},
                     {"an employee: assigned", "", "E1", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    schedule.setText("SUPPLI_NUM", c.supplier);
    schedule.setText("ASS_LF_NUM", c.employee);
    vs::MemoryRow request;
    // The occurrence is 12 March, generated on 10 March at 15:30.
    vp::fillGeneratedRequest(schedule, request, at(2025, 3, 12), at(2025, 3, 10, 15, 30));
    // SEE_REQ is 1 with nobody assigned and 5 with a supplier or an employee.
    EXPECT_EQ(request.number("SEE_REQ"), c.state);
    EXPECT_EQ(request.text("OBJET"), "Filters");
    // The template's DESCRIPTIO fills both COMMENT and DESCRIPTIO.
    EXPECT_EQ(request.text("COMMENT"), "Change the filters");
    EXPECT_EQ(request.text("DESCRIPTIO"), "Change the filters");
    // The template's charge of 12.7 reads back as 12.
    EXPECT_EQ(request.number("CHARGE"), 12);
    EXPECT_EQ(request.number("PRIORITY"), 2);
    // SCHEDULE is 1 and SCHEDU_NO holds the template's NO1.
    EXPECT_EQ(request.number("SCHEDULE"), 1);
    EXPECT_EQ(request.text("SCHEDU_NO"), "000042");
    EXPECT_EQ(dateText(request, "DATEREQ"), "2025-03-12");  // the occurrence's, not the template's
    EXPECT_EQ(vp::dayCountOf(request.moment("DATEREQTIM")), at(2025, 3, 12));
    // DATE_ASSIG is the generation day, not the occurrence.
    EXPECT_EQ(vp::dayCountOf(request.moment("DATE_ASSIG")), at(2025, 3, 10));
    // NO1 stays empty for the key allocator to fill.
    EXPECT_TRUE(request.text("NO1").empty());
  }
}

}  // namespace
