#include "xbase/share_env.h"

#include <QElapsedTimer>
#include <QFile>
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
  // 9 tryLock, 2 unlocks and 5 looks at a lock, one call each.
  EXPECT_EQ(c.opens, 3);
  EXPECT_EQ(c.closes, 3);
  EXPECT_EQ(c.writes, 1);
  EXPECT_EQ(c.reads, 2);
  EXPECT_EQ(c.bytesRead, 11);
  EXPECT_EQ(c.locks, 16);
  EXPECT_EQ(share.calls(), c.total());
  share.reset();
  EXPECT_EQ(share.calls(), 0);
  EXPECT_TRUE(share.exists(dir.filePath("t.dbf")));
  EXPECT_EQ(share.counts().other, 1);
}

// A write on the disk when it returns is one call on a share (a
// write-through request), and its bytes are there; a wrapper of a file sees
// it as a write and a sync, so a power cut can fall between them as
// anywhere.
TEST(ShareEnv, AWriteOnTheDiskWhenItReturnsIsOneCallAndAWriteAndASyncToAWrapper) {
  QTemporaryDir dir;
  ShareEnv share;
  auto f = share.create(dir.filePath("t.dbf"));
  share.reset();
  f->writeDurably(0, "abcd", 4);
  EXPECT_EQ(share.counts().writes, 1);
  EXPECT_EQ(share.counts().other, 0);
  char buf[4];
  ASSERT_EQ(f->readAt(0, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "abcd");

  struct Counting final : FileWrapper {
    using FileWrapper::FileWrapper;
    void writeAt(std::uint64_t off, const void* b, std::size_t n) override {
      ++writes;
      FileWrapper::writeAt(off, b, n);
    }
    void sync() override {
      ++syncs;
      FileWrapper::sync();
    }
    int writes = 0, syncs = 0;
  } wrapped(Env::posix()->open(dir.filePath("t.dbf"), OpenMode::ReadWrite));
  wrapped.writeDurably(2, "ef", 2);
  EXPECT_EQ(wrapped.writes, 1);
  EXPECT_EQ(wrapped.syncs, 1);
  ASSERT_EQ(f->readAt(0, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "abef");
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

namespace {

// A table with an index of `tags` tags and, with `memo`, a memo field.
QString makeIndexed(const QString& path, int tags, bool memo) {
  std::vector<FieldDef> fields;
  std::vector<TagDef> defs;
  for (int i = 0; i < tags; ++i) {
    const std::string name = "F" + std::to_string(i);
    fields.emplace_back(name, 'C', 8);
    defs.push_back({name, name, "", false, false});
  }
  if (memo) fields.emplace_back("NOTES", 'M', 4);
  auto t = Table::create(path, fields);
  StructuralIndex::create(*t, defs);
  Row r(*t);
  for (int i = 0; i < tags; ++i) r.setText(i, "value");
  if (memo) r.setMemoText(tags, "a memo");
  t->append(r);
  return path;
}

long callsToOpen(ShareEnv& share, const QString& path) {
  OpenOptions o;
  o.env = &share;
  share.reset();
  auto t = Table::open(path, o);
  return share.calls();
}

}  // namespace

// On a share every call is a round trip: the open reads the index's header,
// directory and tag headers in one read, and the memo file's header only
// when a memo is first read.
TEST(ShareEnv, AnOpenCostsTheSameCallsWhateverTheNumberOfTagsOrMemos) {
  QTemporaryDir dir;
  ShareEnv share;
  const long plain = callsToOpen(share, makeIndexed(dir.filePath("plain.dbf"), 1, false));
  const long memo = callsToOpen(share, makeIndexed(dir.filePath("memo.dbf"), 1, true));
  const long tags = callsToOpen(share, makeIndexed(dir.filePath("tags.dbf"), 12, true));
  EXPECT_EQ(memo, plain + 1) << "the memo file's open and nothing more";
  EXPECT_EQ(tags, memo) << "twelve tags cost what one does";

  OpenOptions o;
  o.env = &share;
  auto t = Table::open(dir.filePath("tags.dbf"), o);
  Row r(*t);
  t->readRecord(1, r);
  share.reset();
  EXPECT_EQ(r.memoText(12), "a memo");
  EXPECT_EQ(share.counts().reads, 2) << "the memo file's header, then the memo";
  share.reset();
  EXPECT_EQ(r.memoText(12), "a memo");
  EXPECT_EQ(share.counts().reads, 1) << "the header is read once";
}

// The look that the name still leads to the file opened (a rebuild may
// have swapped it) comes after the header's read and tells the file's size
// as well: a table past its first read is not asked its size again.
TEST(ShareEnv, AnOpenAsksTheFileItsSizeOnlyWithTheLookAtItsName) {
  QTemporaryDir dir;
  const QString path = makeIndexed(dir.filePath("big.dbf"), 1, false);
  {
    auto t = Table::open(path);
    Row r(*t);
    r.setText(0, "more");
    for (int i = 0; i < 600; ++i) t->append(r);
  }
  ShareEnv share;
  callsToOpen(share, path);
  EXPECT_EQ(share.counts().other, 2 + 2 + 1)
      << "a pack's and a rebuild's markers looked for; the file and its name; the index's size";
  OpenOptions o;
  o.env = &share;
  auto t = Table::open(path, o);
  EXPECT_EQ(t->recordCount(), 601u);
  Row r(*t);
  t->readRecord(601, r);
  EXPECT_EQ(r.text(0), "more");
}

// Memo and index files named in another case than the table's: the open
// finds them by opening each name in turn.
TEST(ShareEnv, MemoAndIndexInAnotherCaseAreFoundByTheirOpen) {
  QTemporaryDir dir;
  ShareEnv share;
  OpenOptions o;
  o.env = &share;
  for (const char* ext : {"CDX", "Cdx"}) {
    SCOPED_TRACE(ext);
    const QString path = makeIndexed(dir.filePath(QString("t%1.dbf").arg(ext)), 2, true);
    const QString base = path.chopped(4);
    ASSERT_TRUE(QFile::rename(base + ".fpt", base + ".FPT"));
    ASSERT_TRUE(QFile::rename(base + ".cdx", base + "." + ext));
    auto t = Table::open(path, o);
    ASSERT_NE(StructuralIndex::of(*t), nullptr);
    EXPECT_EQ(t->memoPath(), base + ".FPT");
    Dataset d;
    d.open(std::move(t));
    d.setIndexTag("F1");
    EXPECT_EQ(d.text("F1"), "value");
    EXPECT_EQ(d.text("NOTES"), "a memo");
    d.close();
    // Without a memo file the open fails, naming it.
    ASSERT_TRUE(QFile::remove(base + ".FPT"));
    try {
      Table::open(path, o);
      ADD_FAILURE() << "opened without its memo file";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Corrupt);
      EXPECT_NE(std::string(e.what()).find(".fpt is missing"), std::string::npos) << e.what();
    }
  }
}

}  // namespace velm::xbase
