/*
 * Runs appendRequest on a fresh request table in a temporary data folder, seeded with numbers as
 * older rows might carry them, and checks the number given, the row written and the index
 * afterwards. Deleted rows still count toward the highest number, gaps below it are never filled,
 * and past 999999 the table is left as it was.
 */
#include "schema/RequestTable.h"
#include "xbase/tag_ordering.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "schema/datafolder.h"
#include "schema/index.h"

namespace velm::schema {
namespace {

std::unique_ptr<xbase::Table> requestTable(const QString& folder) {
  xbase::OpenOptions o;
  o.locks.attempts = 1;
  return xbase::Table::open(fileIn(folder, "A01REQ.dbf"), o);
}

// Rows put in with the numbers given, as an older program or a repair may
// have left them; `deleted` marks the ones deleted afterwards.
void seed(xbase::Table& t, const std::vector<std::pair<const char*, bool>>& rows) {
  // Each row is appended with only NO1 set and deleted after it is written, so deleted rows keep
  // their number in the file.
  for (auto [no1, deleted] : rows) {
    xbase::Row r(t);
    r.setBytes(t.requireField("NO1"), no1);
    std::uint32_t at = t.append(r);
    if (deleted) t.setDeleted(at, true);
  }
}

TEST(RequestTable, NumberingThroughTheAllocator) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, bool>> existing;
    const char* next;
  } cases[] = {
      {"empty table", {}, "000001"},
      {"gap below the highest", {{"000001", false}, {"000002", false}, {"000005", false}}, "000006"},
      {"highest 000041, deleted", {{"000007", false}, {"000041", true}, {"000012", false}}, "000042"},
      {"blank number", {{"      ", false}}, "000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    buildDataFolder(dir.path());
    auto t = requestTable(dir.path());
    seed(*t, c.existing);
    ASSERT_NE(xbase::TagKeySource::over(*t, "NO_DESC", "NO1"), nullptr);
    xbase::Row row(*t);
    TableRow req(row);
    setState(req, initialState(false));
    EXPECT_EQ(appendRequest(*t, row), c.next);
    EXPECT_EQ(t->recordCount(), c.existing.size() + 1);
    xbase::Row back(*t);
    // Records are numbered from 1, so recordCount() is the one just appended.
    t->readRecord(t->recordCount(), back);
    EXPECT_EQ(back.text(t->requireField("NO1")).toStdString(), c.next);
    EXPECT_EQ(checkStructuralIndex(*t), "");
  }
}

// 999998 leaves room for exactly one more; the second call must throw and leave the count at two,
// the seeded row and 999999.
TEST(RequestTable, PastTheLastNumberNothingIsWritten) {
  QTemporaryDir dir;
  buildDataFolder(dir.path());
  auto t = requestTable(dir.path());
  seed(*t, {{"999998", false}});
  xbase::Row row(*t);
  EXPECT_EQ(appendRequest(*t, row), "999999");
  try {
    appendRequest(*t, row);
    ADD_FAILURE() << "a seventh digit was given";
  } catch (const NumberingError& e) {
    EXPECT_STREQ(e.what(), kRequestTableFullMessage);
  }
  EXPECT_EQ(t->recordCount(), 2u);
  EXPECT_EQ(checkStructuralIndex(*t), "");
}

}  // namespace
}  // namespace velm::schema
