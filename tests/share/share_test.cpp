// On a network share every call on the data folder is a round trip. A day's
// steps through the real windows, each counted at two sizes of the tables
// (the second ten times the first): no step may pass its goal (or, for one
// not brought to it yet, the calls it makes today), nor cost
// more than a few calls more at ten times the rows (an index a level deeper
// is a page more per seek; a table that outgrows its open's first block
// asks for its size).
#include <gtest/gtest.h>

#include "ShareWindows.h"

namespace velm::share {
namespace {

TEST(ShareCalls, EachStepOfTheDayStaysUnderItsGoalAndFlatInTheTablesSize) {
  Day small({.people = 40, .requests = 300, .workplaces = 200, .otherWorkplaces = 100});
  Day large({.people = 400, .requests = 3000, .workplaces = 2000, .otherWorkplaces = 1000});
  Calls calls[2];
  Times times;
  QString why;
  // Each day counted is the second: the first login on a practice folder
  // moves the passwords into their own table, once.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(small.run(std::chrono::microseconds(0), calls[0], times, why)) << why.toStdString();
    ASSERT_TRUE(large.run(std::chrono::microseconds(0), calls[1], times, why)) << why.toStdString();
  }
  for (int i = 0; i < kSteps; ++i) {
    const StepInfo& step = infoOf(static_cast<Step>(i));
    SCOPED_TRACE(step.name);
    RecordProperty(step.name, std::to_string(calls[0][i]) + " / " + std::to_string(calls[1][i]));
    EXPECT_LE(calls[0][i], step.limit());
    EXPECT_LE(calls[1][i], step.limit());
    EXPECT_LE(calls[1][i], calls[0][i] + 8) << calls[0][i] << " calls, then " << calls[1][i] << " at ten times the rows";
  }
}

}  // namespace
}  // namespace velm::share
