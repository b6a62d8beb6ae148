#include "xbase/share_env.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "xbase/cdx_index.h"
#include "xbase/dataset.h"
#include "xbase/table.h"
#include "xbase/tag_ordering.h"

namespace velm::xbase {

void checkLocks(Env& env, const QString& path);  // env_test.cpp

TEST(ShareEnv, LocksBehaveTheSameAndEveryCallIsCounted) {
  QTemporaryDir dir;
  ShareEnv share;
  checkLocks(share, dir.filePath("t.dbf"));
  const ShareEnv::Counts c = share.counts();
  // create + 2 opens, each closed; one write; two reads of 8 bytes and 3;
  // 7 tryLock and an unlock.
  EXPECT_EQ(c.opens, 3);
  EXPECT_EQ(c.closes, 3);
  EXPECT_EQ(c.writes, 1);
  EXPECT_EQ(c.reads, 2);
  EXPECT_EQ(c.bytesRead, 11);
  EXPECT_EQ(c.locks, 8);
  EXPECT_EQ(share.calls(), c.total());
  share.reset();
  EXPECT_EQ(share.calls(), 0);
  EXPECT_TRUE(share.exists(dir.filePath("t.dbf")));
  EXPECT_EQ(share.counts().other, 1);
}

TEST(ShareEnv, MapsNothingSoHeadersAreReadThroughTheFile) {
  QTemporaryDir dir;
  ShareEnv share;
  auto f = share.create(dir.filePath("t.dbf"));
  f->writeAt(0, std::string(8192, 'x').data(), 8192);
  EXPECT_EQ(f->mapHeader(32), nullptr);
  EXPECT_EQ(f->mapFile(8192), nullptr);
}

TEST(ShareEnv, EachCallWaitsTheDelay) {
  QTemporaryDir dir;
  ShareEnv share(*Env::posixUnmapped(), std::chrono::milliseconds(5));
  QElapsedTimer clock;
  clock.start();
  auto f = share.create(dir.filePath("t.dbf"));
  char buf[4];
  for (int i = 0; i < 3; ++i) f->readAt(0, buf, 4);
  f.reset();
  EXPECT_EQ(share.calls(), 5);
  // A lower bound only: a busy machine makes it longer, never shorter.
  EXPECT_GE(clock.elapsed(), 5 * share.calls());
}

TEST(ShareEnv, TablesOpenedWithoutAnEnvTakeTheStandardOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.dbf");
  Table::create(path, {FieldDef("NAME", 'C', 10)})->close();
  ShareEnv share;
  {
    ScopedStandardEnv scope(&share);
    EXPECT_EQ(standardEnv(), &share);
    Table::open(path)->close();
    const long opened = share.calls();
    EXPECT_GT(opened, 0);
    Table::open(path)->close();
    EXPECT_EQ(share.calls(), 2 * opened) << "the same open costs the same calls";
  }
  EXPECT_NE(standardEnv(), &share);
  const long before = share.calls();
  Table::open(path)->close();
  EXPECT_EQ(share.calls(), before);
}

// A table with a memo and an index whose pages were read at its open: the
// first walk after it reads the index again only if another user changed it
// meanwhile, and then sees the change.
TEST(ShareEnv, TheIndexReadAtOpenServesTheFirstWalkUntilAnotherUserWrites) {
  QTemporaryDir dir;
  const QString path = dir.filePath("people.dbf");
  {
    auto t = Table::create(path, {FieldDef("NO", 'C', 6), FieldDef("NOTES", 'M', 4)});
    StructuralIndex::create(*t, {{"NO", "NO", "", false, false}});
    Row r(*t);
    r.setText(0, "000002");
    t->append(r);
  }
  ShareEnv share;
  OpenOptions o;
  o.env = &share;
  const auto walk = [](Dataset& d) {
    QStringList out;
    for (d.first(); !d.eof(); d.next()) out << d.text("NO");
    return out;
  };
  Dataset reader;
  reader.open(Table::open(path, o));
  share.reset();
  reader.setIndexTag("NO");
  // The lock, the journal's state, the change count, the unlock and the
  // record: nothing of the directory or the tags again.
  EXPECT_LE(share.calls(), 6);
  EXPECT_EQ(walk(reader), QStringList{"000002"});

  Dataset other;
  other.open(Table::open(path, o));
  Dataset writer;
  writer.open(Table::open(path));
  writer.append();
  writer.setText("NO", "000001");
  writer.post();
  other.setIndexTag("NO");
  EXPECT_EQ(walk(other), (QStringList{"000001", "000002"}));
  EXPECT_EQ(walk(reader), (QStringList{"000001", "000002"}));
}

// A read of an index nobody changed since the reader's last look costs the
// lock, the change count and the unlock: the journal only matters once the
// count moved or is odd (a change begun and not whole).
TEST(ShareEnv, AReadOfAnUnchangedIndexCostsTheLockTheCountAndTheUnlock) {
  QTemporaryDir dir;
  const QString path = dir.filePath("few.dbf");
  {
    auto t = Table::create(path, {FieldDef("NO", 'C', 6)});
    StructuralIndex::create(*t, {{"NO", "NO", "", false, false}});
    Row r(*t);
    for (const char* no : {"000001", "000003"}) {
      r.setText(0, no);
      t->append(r);
    }
  }
  ShareEnv share;
  OpenOptions o;
  o.env = &share;
  auto reader = Table::open(path, o);
  CdxCursor c(StructuralIndex::of(*reader)->tag("NO")->cdx());
  const auto seek = [&](const char* key) { return c.seek(reinterpret_cast<const std::uint8_t*>(key), 6); };
  ASSERT_TRUE(seek("000003"));
  share.reset();
  ASSERT_TRUE(seek("000001"));
  EXPECT_EQ(share.counts().locks, 2);
  EXPECT_EQ(share.counts().reads, 1);
  EXPECT_EQ(share.calls(), 3);

  {
    auto writer = Table::open(path);
    Row r(*writer);
    r.setText(0, "000002");
    writer->append(r);
  }
  share.reset();
  ASSERT_TRUE(seek("000002")) << "another user's row, once the count moved";
  EXPECT_EQ(c.recno(), 3u);
  EXPECT_GT(share.counts().reads, 2) << "the count, the journal's state, the changed pages";

  // A count left odd (by another engine, or a change begun and torn before
  // its journal was whole) costs a look at the journal at every lock, and
  // reads the same.
  {
    auto raw = Env::posix()->open(StructuralIndex::pathFor(*reader), OpenMode::ReadWrite);
    std::uint8_t count[4];
    raw->readExact(8, count, 4);
    count[3] |= 1;
    raw->writeAt(8, count, 4);
  }
  ASSERT_TRUE(seek("000003")) << "the count moved: the index read again";
  EXPECT_EQ(c.recno(), 2u);
  share.reset();
  ASSERT_TRUE(seek("000002"));
  EXPECT_EQ(c.recno(), 3u);
  EXPECT_EQ(share.counts().locks, 2);
  EXPECT_EQ(share.counts().reads, 2) << "the count and the journal's state";
}

}  // namespace velm::xbase
