/*
 * Exercises the periodicity editor's rules through its public functions alone: the layout and list
 * helpers, the day boxes and weekday mask, a new periodicity's defaults, the save and close flow,
 * the calendar preview, and the seeding of a schedule row from a staff request. The flow tests
 * share a fixture whose working set is loaded as a new periodicity from a fixed Wednesday
 * afternoon. Questions reach a scripted answer queue through the Ask callback, while check
 * messages go to a scripted dialogs service installed for the fixture's life. Several tests change
 * `ws` step by step, so later assertions rely on the state the earlier steps left.
 */
#include "planning/Editor.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/dialogs.h"
#include "testing/days.h"

namespace velm::planning {
namespace {

using velm::testing::at;

// The table holds the frequency label but no frequency flag, because the flag is checked against
// the label: it must be set exactly when the label is not empty.
TEST(KindLayout, EachKindShowsItsOwnControls) {
  struct Case {
    int kind;
    const char* frequencyText;
    bool weekends, weekdays, rank, weekday, month, dayOfMonth, endBox, start, daysAhead;
  };
  // Columns follow the struct's order. OnlyOnce shows no end box but keeps its start. Undetermined
  // hides every control, including the start and the days-ahead count. The two monthly and two
  // annual kinds differ only in the rank, weekday, month and day-of-month controls.
  const Case cases[] = {
      {OnlyOnce, "", false, false, false, false, false, false, false, true, true},
      {Daily, "Periodicity in days", true, false, false, false, false, false, true, true, true},
      {Weekly, "Periodicity in weeks", false, true, false, false, false, false, true, true, true},
      {MonthlyByRank, "Periodicity in months", false, false, true, true, false, false, true, true, true},
      {MonthlyByDate, "Periodicity in months", false, false, false, false, false, true, true, true, true},
      {AnnuallyByRank, "Periodicity in years", false, false, true, true, true, false, true, true, true},
      {AnnuallyByDate, "Periodicity in years", false, false, false, false, true, true, true, true, true},
      {Undetermined, "", false, false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const KindLayout l = kindLayout(c.kind);
    EXPECT_EQ(l.frequencyText, QString::fromLatin1(c.frequencyText));
    // A kind given a frequency label without the flag, or the other way round, fails here.
    EXPECT_EQ(l.frequency, !l.frequencyText.isEmpty());
    EXPECT_EQ(l.weekends, c.weekends);
    EXPECT_EQ(l.weekdays, c.weekdays);
    EXPECT_EQ(l.rank, c.rank);
    EXPECT_EQ(l.weekday, c.weekday);
    EXPECT_EQ(l.month, c.month);
    EXPECT_EQ(l.dayOfMonth, c.dayOfMonth);
    EXPECT_EQ(l.endBox, c.endBox);
    EXPECT_EQ(l.start, c.start);
    EXPECT_EQ(l.daysAhead, c.daysAhead);
    // Only Undetermined has a delay label; every other kind leaves it empty and so hidden.
    EXPECT_EQ(l.delayText.isEmpty(), c.kind != Undetermined);
  }
  EXPECT_EQ(kindLayout(OnlyOnce).startText, "      Only once on :");
  EXPECT_EQ(kindLayout(Weekly).startText, "Starts on :");
  EXPECT_EQ(kindLayout(Undetermined).typeText, " ");
  EXPECT_EQ(kindLayout(Undetermined).delayText, "Delay at an\r\nundetermined date");
  // Compared exactly as the list stores it, leading blank included; index 0 is the value stored
  // for the first month.
  EXPECT_EQ(monthNames().front(), " Jannary");
}

TEST(KindLayout, DayBoxesAndMaskAgree) {
  // 42 is 2 + 8 + 32, so bits 1, 3 and 5 are set. With index 0 as Sunday these are boxes 1, 3 and
  // 5, and mapping them back gives 42 again.
  EXPECT_EQ(maskOfDays(daysOfMask(42)), 42);
  const auto days = daysOfMask(42);  // Monday, Wednesday, Friday
  EXPECT_EQ(days, (std::array<bool, 7>{false, true, false, true, false, true, false}));
  // The first and last boxes are Sunday and Saturday, so together they make the two named bits.
  EXPECT_EQ(maskOfDays({true, false, false, false, false, false, true}), kSundayBit | kSaturdayBit);
}

// Checks that the start is truncated to midnight and that ProchaineDate then returns today's
// occurrence rather than the next period's.
TEST(NewPeriodicity, StartsTodayAtMidnightSoTodaysOccurrenceIsTheFirst) {
  PeriodicityWorkingSet ws;
  // 15:30 on the 12th becomes the 12th at 00:00 as the start.
  const DayCount now = at(2025, 3, 12, 15, 30);  // a Wednesday afternoon
  loadNewPeriodicity(ws, now);
  EXPECT_EQ(ws.p.kind, Daily);
  EXPECT_EQ(ws.p.start, at(2025, 3, 12));
  EXPECT_EQ(ws.daysAhead, 1);
  EXPECT_FALSE(ws.p.hasEnd);
  // A periodicity without an end still stores kNoMoreOccurrence as its end date.
  EXPECT_EQ(ws.p.end, kNoMoreOccurrence);
  // Weekly on Wednesday and Friday, monthly on the 12th: today first.
  ws.p.kind = Weekly;
  ws.p.weekdayMask = kWednesdayBit | kFridayBit;
  // Starting from the working set's last date as loaded, the first Wednesday-or-Friday occurrence
  // is the 12th itself.
  EXPECT_EQ(ProchaineDate(ws.p, ws.last), at(2025, 3, 12));
  ws.p.kind = MonthlyByDate;
  ws.p.day = 12;
  EXPECT_EQ(ProchaineDate(ws.p, ws.last), at(2025, 3, 12));
}

// The editor's save and close, answered from a queue; every question put is
// recorded.
class EditorFlow : public ::testing::Test {
 protected:
  // Each TEST_F builds a fresh fixture, so every flow test starts from a new daily periodicity.
  void SetUp() override { loadNewPeriodicity(ws, now); }
  // The queue is captured by value into a mutable lambda, and each question pops the next answer.
  // A question beyond the queue fails the test and is answered no. Answers left unused are not
  // checked.
  Ask answers(std::deque<bool> queue) {
    return [this, queue](const SaveQuestion& q) mutable {
      asked.push_back(q.text);
      EXPECT_FALSE(queue.empty()) << "unexpected question " << q.text.toStdString();
      if (queue.empty()) return false;
      const bool a = queue.front();
      queue.pop_front();
      return a;
    };
  }
  // Collects the messages the checks show, in order.
  platform::ScriptedDialogs dialogs;
  // Declared after `dialogs`, so it is built after it and destroyed before it, and the scripted
  // service stays installed for the whole test.
  platform::ScopedDialogs scope{dialogs};
  PeriodicityWorkingSet ws;
  // Wednesday 2025-03-12 at 15:30, the same moment the NewPeriodicity test uses.
  DayCount now = at(2025, 3, 12, 15, 30);
  // Question texts in the order they were put, across every call made in one test.
  QStringList asked;
};

// Six cases, one per mode and answer: how the save flags and the close's table and generation
// steps follow from both.
TEST_F(EditorFlow, SaveAndCloseByModeAndAnswer) {
  struct Case {
    ScheduleMode mode;
    bool yes;
    bool warning;
    bool cancelRow, resetNewRequest, markRequest, relayoutDetail, redrawSummary, closeTable;
  };
  // New declined drops the unsaved row and closes the table. FromRequest declined also drops it
  // but still relays out the detail. Modify declined does nothing beyond leaving the row unsaved.
  const Case cases[] = {
      {ScheduleMode::New, true, false, false, true, false, false, false, true},
      {ScheduleMode::New, false, false, true, false, false, false, false, true},
      {ScheduleMode::Modify, true, false, false, false, false, false, true, false},
      {ScheduleMode::Modify, false, false, false, false, false, false, false, false},
      {ScheduleMode::FromRequest, true, true, false, false, true, true, false, false},
      {ScheduleMode::FromRequest, false, true, true, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.mode) << (c.yes ? " yes" : " no"));
    // Reloaded for each case so that `ws.saved` and any change from the previous case cannot carry
    // over.
    loadNewPeriodicity(ws, now);
    // New and FromRequest ask even when nothing was changed after loading; Modify asks only after
    // a change, so a frequency of 2 supplies one.
    if (c.mode == ScheduleMode::Modify) ws.p.frequency = 2;  // something changed
    // Language 6 with no list refresh; the single queued answer is this case's yes or no.
    const CloseSteps close = closeEditor(ws, c.mode, 6, false, answers({c.yes}));
    EXPECT_FALSE(close.refused);
    EXPECT_TRUE(close.save.asked);
    EXPECT_EQ(saveQuestion(c.mode).warning, c.warning);
    EXPECT_EQ(close.save.saved, c.yes);
    EXPECT_EQ(close.save.writeRow, c.yes);
    EXPECT_EQ(close.save.cancelRow, c.cancelRow);
    EXPECT_EQ(close.save.resetNewRequest, c.resetNewRequest);
    EXPECT_EQ(close.save.markRequest, c.markRequest);
    EXPECT_EQ(close.save.relayoutDetail, c.relayoutDetail);
    EXPECT_EQ(close.save.redrawSummary, c.redrawSummary);
    EXPECT_EQ(close.closeTable, c.closeTable);
    // In every case the daily key and generation follow the answer alone.
    EXPECT_EQ(close.generate, c.yes);
  }
  // `asked` holds six questions in case order: index 0 is New's question, index 2 the first Modify
  // question, and the last is FromRequest's.
  EXPECT_EQ(asked.front(), "Would you like to save this periodicity?");
  EXPECT_EQ(asked[2], "Would you like to save the new\r\nparameters of the periodicity? ");
  EXPECT_EQ(asked.back(), "Would you like to save the new periodicity?");
}

// Even with nothing saved and nothing generated, the refresh asked for by the caller still comes
// back, so the list refresh does not depend on a save.
TEST_F(EditorFlow, ModifyAsksOnlyWhenSomethingChanged) {
  // The empty queue makes any question a failure.
  const CloseSteps close = closeEditor(ws, ScheduleMode::Modify, 6, true, answers({}));
  EXPECT_FALSE(close.save.asked);
  EXPECT_FALSE(close.generate);
  EXPECT_TRUE(close.refreshList);
  EXPECT_TRUE(asked.isEmpty());
}

TEST_F(EditorFlow, AConfirmedSaveThenADeclinedCloseGeneratesNothing) {
  ws.p.frequency = 2;
  // A change made before the save button means exactly one question, and a yes sets the saved
  // flag.
  const SaveSteps save = saveButton(ws, ScheduleMode::Modify, 6, answers({true}));
  ASSERT_TRUE(save.saved);
  // The window writes the row, which takes the snapshot.
  schema::MemoryRow row;
  // Writing the row takes the snapshot, so the next close compares against the saved values and
  // sees no change.
  EcritShedule(ws, row, ScheduleMode::Modify, now);
  // Closing without a further change: no question, the save generates.
  PeriodicityWorkingSet again = ws;
  // Saved earlier and unchanged since: the close asks nothing and still generates.
  EXPECT_TRUE(closeEditor(again, ScheduleMode::Modify, 6, false, answers({})).generate);
  // A further change declined at the close clears the saved flag.
  ws.p.frequency = 3;
  // Frequency 3 differs from the snapshot's 2, so the close asks again, and the no clears the
  // earlier save.
  const CloseSteps close = closeEditor(ws, ScheduleMode::Modify, 6, false, answers({false}));
  EXPECT_TRUE(close.save.asked);
  EXPECT_FALSE(close.generate);
  EXPECT_FALSE(ws.saved);
}

TEST_F(EditorFlow, AnInvalidPeriodicityRefusesSaveAndClose) {
  ws.p.kind = Weekly;  // no day ticked
  // The failed check stops the save before any question, and its message goes to the dialogs
  // service.
  EXPECT_FALSE(saveButton(ws, ScheduleMode::New, 6, answers({})).asked);
  const CloseSteps close = closeEditor(ws, ScheduleMode::New, 6, true, answers({}));
  EXPECT_TRUE(close.refused);
  EXPECT_FALSE(close.closeTable || close.generate || close.refreshList);
  // The same message twice, once from the save button and once from the refused close.
  EXPECT_EQ(dialogs.texts(),
            QStringList({"You must select at least a day.\r\n", "You must select at least a day.\r\n"}));
  EXPECT_TRUE(asked.isEmpty());
  // An end before the first occurrence is refused the same way.
  dialogs.clear();
  ws.p.kind = MonthlyByDate;
  ws.p.day = 20;
  ws.p.hasEnd = true;
  // Monthly on the 20th from the 12th puts the first occurrence on March 20, after this March 15
  // end.
  ws.p.end = at(2025, 3, 15);
  EXPECT_TRUE(closeEditor(ws, ScheduleMode::New, 6, false, answers({})).refused);
  EXPECT_TRUE(
      dialogs.lastText().startsWith("The ending date is earlier that the date of the first periodicity!"));
}

// Wednesdays and Fridays from Wednesday March 12 give the 12th, 14th, 19th, 21st and 26th. In New
// mode nothing has been generated, so every line is blue.
TEST_F(EditorFlow, TheCalendarOfANewWeeklyPeriodicity) {
  ws.p.kind = Weekly;
  ws.p.weekdayMask = kWednesdayBit | kFridayBit;
  const Calendar cal = calendarOf(ws, ScheduleMode::New);
  // Each formatted date ends with a blank.
  const char* dates[] = {"March 12, 2025 ", "March 14, 2025 ", "March 19, 2025 ", "March 21, 2025 ",
                         "March 26, 2025 "};
  for (int i = 0; i < kCalendarLines; ++i) {
    EXPECT_EQ(cal.lines[i].date, dates[i]);
    EXPECT_TRUE(cal.lines[i].blue);
  }
  EXPECT_EQ(cal.lines[0].weekday, "Wednesday");
  // The periodicity has no end, so more occurrences follow the fifth line and the continuation
  // mark shows.
  EXPECT_EQ(cal.more, "(...)");
  // The days-ahead count of 1 set by loadNewPeriodicity appears in the explanation.
  EXPECT_TRUE(cal.explanation.contains("They will be generated 1 day(s) before"));
}

TEST_F(EditorFlow, CalendarLinesEndWhereThePeriodicityEnds) {
  // Only once: one line, no continuation mark.
  ws.p.kind = OnlyOnce;
  ws.p.start = at(2025, 3, 20);
  Calendar cal = calendarOf(ws, ScheduleMode::New);
  EXPECT_EQ(cal.lines[0].date, "March 20, 2025 ");
  // Lines past the last occurrence stay empty when there is no end date.
  for (int i = 1; i < kCalendarLines; ++i) EXPECT_TRUE(cal.lines[i].date.isEmpty());
  EXPECT_TRUE(cal.more.isEmpty());

  // Monthly on the 15th ending after its third occurrence.
  ws.p.kind = MonthlyByDate;
  ws.p.day = 15;
  ws.p.start = at(2025, 1, 1);
  ws.p.hasEnd = true;
  ws.p.end = at(2025, 3, 31);
  // Occurrences on January 15, February 15 and March 15; the next one, April 15, falls after the
  // March 31 end.
  cal = calendarOf(ws, ScheduleMode::New);
  EXPECT_EQ(cal.lines[2].date, "March 15, 2025 ");
  // The line after the last occurrence reads Finished, its weekday is blank, and the lines after
  // it stay empty.
  EXPECT_EQ(cal.lines[3].date, "Finished");
  EXPECT_TRUE(cal.lines[3].weekday.isEmpty());
  EXPECT_TRUE(cal.lines[4].date.isEmpty());
  EXPECT_TRUE(cal.more.isEmpty());
}

TEST_F(EditorFlow, ModifyPreviewsFromYesterdayBlueAfterTheLastGeneratedDate) {
  // Daily, generated ahead up to the 14th.
  ws.p.kind = Daily;
  ws.p.weekendsIncluded = true;
  ws.p.start = at(2025, 1, 1);
  ws.last = at(2025, 3, 14);
  // In Modify mode the preview runs from yesterday, March 11 at midnight, because the last
  // generated date, the 14th, is later. Daily with weekends gives the 12th to the 16th. The 12th
  // to the 14th are already generated and show maroon; the 15th and 16th show blue.
  const Calendar cal = calendarOf(ws, ScheduleMode::Modify);
  const char* dates[] = {"March 12, 2025 ", "March 13, 2025 ", "March 14, 2025 ", "March 15, 2025 ",
                         "March 16, 2025 "};
  const bool blue[] = {false, false, false, true, true};
  for (int i = 0; i < kCalendarLines; ++i) {
    EXPECT_EQ(cal.lines[i].date, dates[i]);
    EXPECT_EQ(cal.lines[i].blue, blue[i]);
  }
  // A last date before the start counts as none: the preview starts at the start.
  ws.p.start = at(2025, 3, 17);
  // March 11 at 14:24 is before the March 17 start, so it counts as no last date and the preview
  // begins at the start.
  ws.last = at(2025, 3, 11, 14, 24);
  EXPECT_EQ(calendarOf(ws, ScheduleMode::Modify).lines[0].date, "March 17, 2025 ");
}

TEST(SeedFromRequest, ThePlannedRequestOfAStaffRequest) {
  schema::MemoryRow request, requester, schedule;
  // The requester's card carries the same client number as the request.
  request.setText("CLIENT_NUM", "00000007");
  request.setText("L_NAME", "Old");
  request.setText("CODE_SERV", "A01");
  request.setText("OBJET", "Clean the windows");
  request.setText("NO_COMPAGN", "00000001");
  request.setText("ASS_LF_NUM", "00000002");
  requester.setText("CLIENT_NUM", "00000007");
  requester.setText("L_NAME", "Tremblay");
  requester.setText("COMPAGNY", "Organisation");
  requester.setText("DEPARTEMEN", "Works");
  // A priority index of -1 stores priority 2, billable stores CHARGE 1, and today, January 31 at
  // 10:00, gives a start of January 31 at midnight and an end of February 28.
  seedFromRequest(schedule, request, requester, -1, true, at(2025, 1, 31, 10));
  // The name comes from the requester's card, not from the request, whose own name is Old.
  EXPECT_EQ(schedule.text("L_NAME"), "Tremblay");
  // The card's COMPAGNY and DEPARTEMEN fill DEP_COMP and DEPART_NAM.
  EXPECT_EQ(schedule.text("DEP_COMP"), "Organisation");
  EXPECT_EQ(schedule.text("DEPART_NAM"), "Works");
  EXPECT_EQ(schedule.text("SERVICE_NU"), "A01");
  // The request's NO_COMPAGN is copied into DEP_CONO.
  EXPECT_EQ(schedule.text("DEP_CONO"), "00000001");
  EXPECT_EQ(schedule.text("OBJET"), "Clean the windows");
  EXPECT_EQ(schedule.number("PRIORITY"), 2);
  EXPECT_EQ(schedule.number("CHARGE"), 1);
  EXPECT_EQ(dayCountOf(schedule.moment("DATEREQDEB")), at(2025, 1, 31));
  EXPECT_EQ(dayCountOf(schedule.moment("DATEREQFIN")), at(2025, 2, 28));
  EXPECT_EQ(schedule.text("ASS_LF_NUM"), "");  // taken only at the save
  takeAssignment(schedule, request);
  EXPECT_EQ(schedule.text("ASS_LF_NUM"), "00000002");
  // Taking the assignee also sets the state to 5.
  EXPECT_EQ(schedule.number("SEE_REQ"), 5);
  // Without the requester's card, the request's own names.
  schema::MemoryRow gone, again;
  seedFromRequest(again, request, gone, 0, false, at(2025, 1, 31));
  // With no card, the request's own name is used.
  EXPECT_EQ(again.text("L_NAME"), "Old");
  // Index 0 is stored as 0, and not billable stores CHARGE 0.
  EXPECT_EQ(again.number("PRIORITY"), 0);
  EXPECT_EQ(again.number("CHARGE"), 0);
}

}  // namespace
}  // namespace velm::planning
