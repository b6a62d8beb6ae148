// Bulk work lets the other stations through: on a share 1 ms and 1.5 ms a
// call away, while one station transfers newcomers sharing a telephone,
// generates planned requests and imports companies, the saves, edits and
// staff lists of the others all go through and every row is there once.
// How long they waited and how long the bulk work held a table are what
// the machine's load makes them: printed here, measured at the full sizes
// by bench/stations_bench, never a bound of a test.
#include "Stations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <iostream>

namespace velm::stations {
namespace {

// The station side: does nothing in a normal run.
TEST(StationChild, Run) {
  runStationIfAsked();
  GTEST_SKIP() << "started by the day's test only";
}

// A day of `sizes` at `delay` a call: every bulk row written once, each
// other station's steps all gone through.
void expectADayHeldBackAMomentAtMost(const Sizes& sizes, std::chrono::microseconds delay) {
  SCOPED_TRACE(std::to_string(delay.count()) + " us a call");
  QTemporaryDir dir;
  const DayResult r = runDay(dir.path() + "/", sizes, delay, {"--gtest_filter=StationChild.Run"});
  ASSERT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
  EXPECT_EQ(r.transferred, sizes.transferRows);
  EXPECT_EQ(r.generated, sizes.dueRequests);
  EXPECT_EQ(r.imported, sizes.companies);
  EXPECT_GT(r.saves, 0);
  EXPECT_GT(r.edits, 0);
  EXPECT_GT(r.listings, 0);
  EXPECT_EQ(r.failures, 0) << r.firstFailure.toStdString();
  EXPECT_TRUE(r.lostOrTwice.isEmpty()) << r.lostOrTwice.toStdString();
  std::cout << delay.count() << " us a call" << (sizes.bulkAtOnce ? ", at once" : "") << ": transfer "
            << r.transferTime.count() << " ms, generation " << r.generationTime.count() << " ms, import "
            << r.importTime.count() << " ms; longest hold " << r.longestHold.count() << " ms ("
            << r.otherHoldTable.toStdString() << " " << r.longestOtherHold.count() << " ms); " << r.saves
            << " saves (longest " << r.longestSave.count() << " ms), " << r.edits << " edits ("
            << r.longestEdit.count() << " ms), " << r.listings << " staff lists (" << r.longestListing.count()
            << " ms)\n";
}

TEST(Stations, BulkWorkLetsTheOthersThrough) {
  for (const auto delay : {std::chrono::microseconds(1000), std::chrono::microseconds(1500)})
    expectADayHeldBackAMomentAtMost(
        {.transferRows = 24, .dueRequests = 100, .companies = 24, .requests = 200}, delay);
}

// The transfer, the generation and the import each on its own station at
// the same time, beside the four others: the bulk paths add companies,
// people and requests to the same tables in their own orders, and none
// waits for a table while holding one another waits for, so none gives up
// and every row is there once.
TEST(Stations, BulkPathsAtOnceNeitherGivesUp) {
  for (const auto delay : {std::chrono::microseconds(0), std::chrono::microseconds(1000)})
    expectADayHeldBackAMomentAtMost(
        {.transferRows = 24, .dueRequests = 100, .companies = 24, .requests = 200, .bulkAtOnce = true},
        delay);
}

// Two stations press the transfer at once over the same waiting rows,
// beside the four others: each waiting request becomes one request, taken
// by one transfer or the other, and neither transfer fails.
TEST(Stations, TwoTransfersAtOnceMakeEachRequestOnce) {
  const Sizes sizes{.transferRows = 16, .dueRequests = 0, .companies = 0, .requests = 200, .transfers = 2};
  for (const auto delay :
       {std::chrono::microseconds(0), std::chrono::microseconds(1000), std::chrono::microseconds(1500)}) {
    SCOPED_TRACE(std::to_string(delay.count()) + " us a call");
    QTemporaryDir dir;
    const DayResult r = runDay(dir.path() + "/", sizes, delay, {"--gtest_filter=StationChild.Run"});
    ASSERT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
    EXPECT_EQ(r.transferred, sizes.transferRows);
    EXPECT_GT(r.saves, 0);
    EXPECT_GT(r.edits, 0);
    EXPECT_GT(r.listings, 0);
    EXPECT_EQ(r.failures, 0) << r.firstFailure.toStdString();
    EXPECT_TRUE(r.lostOrTwice.isEmpty()) << r.lostOrTwice.toStdString();
    std::cout << delay.count() << " us a call: two transfers " << r.transferTime.count()
              << " ms; longest hold " << r.longestHold.count() << " ms (" << r.otherHoldTable.toStdString()
              << " " << r.longestOtherHold.count() << " ms); " << r.saves << " saves (longest "
              << r.longestSave.count() << " ms), " << r.edits << " edits (" << r.longestEdit.count()
              << " ms), " << r.listings << " staff lists (" << r.longestListing.count() << " ms)\n";
  }
}

}  // namespace
}  // namespace velm::stations
