// On a network share every call on the data folder is a round trip: no
// screen but a search may cost more calls because its tables are larger.
// Each screen runs on 200 and on 2,000 requests among as many people,
// counted through the share Env (not timed).
#include <gtest/gtest.h>

#include "ShareScreens.h"

namespace velm::share {
namespace {

TEST(ShareCalls, NoScreenButTheSearchesGrowsWithItsTables) {
  // Before the services: the tables their windows keep open close through it.
  xbase::ShareEnv share;
  Service small(200, 200), large(2000, 2000);
  for (const Screen& screen : screens()) {
    SCOPED_TRACE(screen.name);
    long calls[2] = {};
    try {
      calls[0] = callsOf(screen, small, share);
      calls[1] = callsOf(screen, large, share);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    RecordProperty(screen.name, std::to_string(calls[0]) + " / " + std::to_string(calls[1]));
    if (screen.search) {
      // In blocks: a few calls per megabyte, never a few per row.
      EXPECT_LT(calls[1], large.requests / 20) << calls[0] << " then " << calls[1] << " calls";
      continue;
    }
    // Ten times the rows may make an index a level deeper: a page more per
    // seek, a handful per screen; and a table that outgrows the first block
    // its open reads asks for its size once.
    EXPECT_LE(calls[1], calls[0] + 8) << calls[0] << " calls at 200 rows, " << calls[1] << " at 2,000";
  }
}

// The same screen run twice costs no more the second time: nothing grows
// with what an earlier screen did (a window that keeps its tables may find
// an index page still good).
TEST(ShareCalls, AScreenRunTwiceCostsNoMore) {
  xbase::ShareEnv share;
  Service service(200, 200);
  for (const Screen& screen : screens()) {
    SCOPED_TRACE(screen.name);
    const long first = callsOf(screen, service, share);
    EXPECT_LE(callsOf(screen, service, share), first);
  }
}

}  // namespace
}  // namespace velm::share
