#include "xbase/keyalloc.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "xbase/cdx_index.h"
#include "xbase/share_env.h"
#include "xbase/tag_ordering.h"

namespace velm::xbase {
namespace {

std::unique_ptr<Table> keyTable(Env& env, char type = 'C', int width = 6) {
  CreateOptions co;
  co.env = &env;
  return Table::create("k.dbf", {{"NO1", type, width}, {"NAME", 'C', 5}}, co);
}

void add(Table& t, std::string_view key, bool deleted = false) {
  Row r(t);
  r.setBytes(0, key);
  r.setDeleted(deleted);
  t.append(r);
}

TEST(KeyAllocator, HighestPlusOneCountingDeletedRowsAndIgnoringOthers) {
  struct Case {
    std::vector<std::pair<std::string, bool>> rows;  // key, deleted
    std::string next;
  };
  const std::vector<Case> cases = {
      {{}, "000001"},
      {{{"000007", false}, {"000003", false}}, "000008"},
      {{{"000005", false}, {"000042", true}}, "000043"},  // deleted rows keep their number
      {{{"      ", false}, {"00A123", false}, {"000002", false}}, "000003"},  // blanks and garbage
      {{{"999998", false}}, "999999"},
  };
  for (const Case& c : cases) {
    auto env = newMemoryEnv();
    auto t = keyTable(*env);
    for (const auto& [key, deleted] : c.rows) add(*t, key, deleted);
    KeyAllocator keys(*t, "no1");
    Row r(*t);
    r.setText(1, "x");
    EXPECT_EQ(keys.appendNext(r), c.next);
    Row back(*t);
    t->readRecord(t->recordCount(), back);
    EXPECT_EQ(back.raw(0), c.next);
    EXPECT_EQ(back.text(1), "x");
  }
}

TEST(KeyAllocator, OverflowIsRefusedAndNothingIsAppended) {
  auto env = newMemoryEnv();
  auto t = keyTable(*env);
  add(*t, "999999");
  KeyAllocator keys(*t, "NO1");
  Row r(*t);
  try {
    keys.appendNext(r);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Overflow);
    EXPECT_NE(std::string(e.what()).find("NO1"), std::string::npos);
  }
  EXPECT_EQ(t->recordCount(), 1u);
}

TEST(KeyAllocator, KeysNarrowerThanTheirFieldKeepTheirDigitsAndOverflowAtThem) {
  auto env = newMemoryEnv();
  auto t = keyTable(*env, 'C', 10);
  add(*t, "00000015");
  KeyAllocator keys(*t, "NO1", nullptr, 8);
  Row r(*t);
  EXPECT_EQ(keys.appendNext(r), "00000016");
  add(*t, "99999999");
  EXPECT_THROW(keys.appendNext(r), Error);
  EXPECT_EQ(t->recordCount(), 3u);
}

TEST(KeyAllocator, NumericFieldsAndAKeySourceThatSkipsPresentValues) {
  auto env = newMemoryEnv();
  auto t = keyTable(*env, 'N', 3);
  add(*t, " 12");
  KeyAllocator scan(*t, "NO1");
  Row r(*t);
  EXPECT_EQ(scan.appendNext(r), " 13");

  // A source whose highest is behind (as a FOR-filtered tag may be).
  class Source : public KeySource {
   public:
    std::optional<std::string> highest() override { return std::string(" 11"); }
    bool contains(std::string_view key) override { return present.count(std::string(key)) != 0; }
    std::set<std::string> present{" 12", " 13"};
  } source;
  KeyAllocator tagged(*t, "NO1", &source);
  EXPECT_EQ(tagged.appendNext(r), " 14");
  EXPECT_THROW(KeyAllocator(*t, "NAME2"), Error);
}

// On a share the highest key and the look that the next one is free take
// one read lock of the index (a lock, a look at its change count, an
// unlock), not one each.
TEST(KeyAllocator, FindsTheNextKeyUnderOneReadLockOfTheIndex) {
  QTemporaryDir dir;
  const QString path = dir.filePath("k.dbf");
  {
    auto t = Table::create(path, {{"NO1", 'C', 6}, {"NAME", 'C', 5}});
    StructuralIndex::create(*t, {{"NO1", "NO1", "", false, false}});
    add(*t, "000007");
  }
  ShareEnv share;
  OpenOptions o;
  o.env = &share;
  auto t = Table::open(path, o);
  auto source = TagKeySource::over(*t, "NO1", "NO1");
  ASSERT_TRUE(source);
  KeyAllocator keys(*t, "NO1", source.get());
  Row r(*t);
  EXPECT_EQ(keys.appendNext(r), "000008");
  share.reset();
  EXPECT_EQ(keys.appendNext(r), "000009");
  // The append lock and its unlock, the index's read lock and unlock, and
  // the write lock and unlock of the append's change.
  EXPECT_EQ(share.counts().locks, 6);
}

}  // namespace
}  // namespace velm::xbase
