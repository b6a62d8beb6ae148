/*
 * Exercises the xbase table engine end to end: tables are created or opened through an in-memory
 * Env, a FaultEnv or a temporary directory, filled through Row setters, then reread record by
 * record or compared whole through a JSONL dump. Most tests write, reopen or reread, and check
 * that values, header bytes and memo blocks come back as written. Later tests break files on
 * purpose or inject write and rename faults to check the error text and that a failed pack leaves
 * the table as it was. Index hooks are checked to see each change before it commits and to be able
 * to veto it.
 */
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/cp1252.h"
#include "testing/testutil.h"
#include "testing/xbasefixture.h"
#include "xbase/copy.h"
#include "xbase/dump.h"

namespace velm::xbase {
namespace {

using velm::testing::xbaseFixture;

// Joins every chunk the dump callback emits, so two whole tables compare with one string equality.
std::string dumpOf(Table& t) {
  std::string all;
  dumpJsonl(t, [&](const std::string& s) { all += s; });
  return all;
}

// Non-exclusive by default; pack and zap throw on such a handle, as PackAndZapNeedExclusiveUse
// checks.
OpenOptions opts(Env* env, bool exclusive = false) {
  OpenOptions o;
  o.env = env;
  o.exclusive = exclusive;
  return o;
}

TEST(Table, ReproducesTheFixturesOfAnotherEngine) {
  // Missing fixtures fail the test instead of letting the loop pass on nothing.
  ASSERT_TRUE(velm::testing::fixturesPresent());
  for (const QString& t : {QStringLiteral("requests_vfp"), QStringLiteral("people_fox")}) {
    OpenOptions o;
    o.readOnly = true;
    auto table = Table::open(xbaseFixture(t + ".dbf"), o);
    EXPECT_EQ(QByteArray::fromStdString(fieldsText(*table)),
              velm::testing::readFile(xbaseFixture(t + ".fields.txt")))
        << t.toStdString();
    const QByteArray expected = velm::testing::readFile(xbaseFixture(t + ".jsonl"));
    // Guards against an empty expectation file, which would make the dump comparison meaningless.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(QByteArray::fromStdString(dumpOf(*table)) == expected) << t.toStdString();
  }
}

TEST(Table, CopyOfTheFixturesReadsTheSame) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  QTemporaryDir dir;
  for (const QString& t : {QStringLiteral("requests_vfp"), QStringLiteral("people_fox")}) {
    OpenOptions o;
    o.readOnly = true;
    auto src = Table::open(xbaseFixture(t + ".dbf"), o);
    auto copy = copyTable(*src, dir.filePath(t + ".dbf"));
    EXPECT_EQ(copy->version(), src->version());
    // Both fixtures are expected to come out with 64-byte memo blocks, whatever block size the
    // source used.
    EXPECT_EQ(copy->memoBlockSize(), 64u);
    EXPECT_TRUE(dumpOf(*copy) == dumpOf(*src)) << t.toStdString();
  }
}

// Memo-like fields (M, G, W) are 4 wide here because VFP stores a binary block number; the older
// memo version below uses width 10, where the number is space-padded decimal text.
std::vector<FieldDef> allTypesVfp() {
  return {{"NAME", 'C', 20}, {"BORN", 'D', 8}, {"STAMP", 'T', 8},  {"AMOUNT", 'N', 10, 2}, {"RATIO", 'F', 12, 4},
          {"COUNT", 'I', 4}, {"OK", 'L', 1},   {"PRICE", 'Y', 8},  {"REAL", 'B', 8},       {"NOTES", 'M', 4},
          {"PIC", 'G', 4},   {"BLOB", 'W', 4}};
}

TEST(Table, EveryFieldTypeRoundTripsInEachVersion) {
  struct Case {
    std::uint8_t version;
    std::vector<FieldDef> fields;
  };
  // The dBase III case has no memo fields because create rejects them for that version, as
  // HeaderLayoutOfEachVersion checks.
  const std::vector<Case> cases = {
      {kVersionVfp, allTypesVfp()},
      {kVersionFox2Memo, {{"NAME", 'C', 20}, {"BORN", 'D', 8}, {"AMOUNT", 'N', 10, 2}, {"RATIO", 'F', 12, 4},
                          {"OK", 'L', 1}, {"NOTES", 'M', 10}, {"PIC", 'G', 10}, {"BIN", 'B', 10}}},
      {kVersionDbase3, {{"NAME", 'C', 20}, {"BORN", 'D', 8}, {"AMOUNT", 'N', 10, 2}, {"OK", 'L', 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    auto env = newMemoryEnv();
    CreateOptions co;
    co.env = env.get();
    co.version = c.version;
    {
      // Created in its own block so this handle is destroyed before the same file is reopened
      // below.
      auto t = Table::create("t.dbf", c.fields, co);
      Row r(*t);
      for (int i = 0; i < t->fieldCount(); ++i) {
        switch (t->kind(i)) {
          // Every non-ASCII character here exists in code page 1252, so a correct encode and
          // decode gives back the same string.
          case FieldKind::Character: r.setText(i, QStringLiteral("Éthier « ½ » €")); break;
          case FieldKind::Date: r.setDate(i, QDate(1999, 12, 31)); break;
          case FieldKind::DateTime: r.setDateTime(i, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 999))); break;
          case FieldKind::Numeric: r.setNumber(i, -1234.5); break;
          case FieldKind::Integer: r.setNumber(i, -2147483647.0); break;
          case FieldKind::Currency: r.setNumber(i, 12345.6789); break;
          case FieldKind::Double: r.setNumber(i, 0.1); break;
          case FieldKind::Logical: r.setLogical(i, true); break;
          case FieldKind::Memo: r.setMemoText(i, QStringLiteral("memo\r\n\ttext « €")); break;
          case FieldKind::BinaryMemo: r.setMemo(i, QByteArray("\0\x01\xff", 3)); break;
          case FieldKind::Unknown: break;
        }
      }
      t->append(r);
      // A second, never-filled row becomes record 2 and shows how blank values read back for each
      // kind.
      Row blank(*t);
      t->append(blank);
    }
    auto t = Table::open("t.dbf", opts(env.get()));
    EXPECT_EQ(t->version(), c.version);
    ASSERT_EQ(t->recordCount(), 2u);
    Row r(*t), b(*t);
    // Record numbers start at 1.
    t->readRecord(1, r);
    t->readRecord(2, b);
    for (int i = 0; i < t->fieldCount(); ++i) {
      SCOPED_TRACE(t->field(i).name);
      switch (t->kind(i)) {
        case FieldKind::Character: EXPECT_EQ(r.text(i), QStringLiteral("Éthier « ½ » €")); break;
        // A blank date reads as an invalid QDate, not as some default date.
        case FieldKind::Date: EXPECT_EQ(r.date(i), QDate(1999, 12, 31)); EXPECT_FALSE(b.date(i).isValid()); break;
        case FieldKind::DateTime:
          EXPECT_EQ(r.dateTime(i), QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 999)));
          EXPECT_TRUE(b.isBlank(i));
          break;
        case FieldKind::Numeric:
          EXPECT_EQ(r.number(i), -1234.5);
          // A blank numeric reads as no value, not as zero.
          EXPECT_FALSE(b.number(i).has_value());
          break;
        case FieldKind::Integer: EXPECT_EQ(r.integer(i), -2147483647); break;
        case FieldKind::Currency: EXPECT_EQ(r.number(i), 12345.6789); break;
        case FieldKind::Double: EXPECT_EQ(r.number(i), 0.1); break;
        case FieldKind::Logical: EXPECT_TRUE(r.logical(i)); EXPECT_FALSE(b.logical(i)); break;
        case FieldKind::Memo:
          EXPECT_EQ(r.memoText(i), QStringLiteral("memo\r\n\ttext « €"));
          EXPECT_TRUE(b.memoBytes(i).isEmpty());
          break;
        case FieldKind::BinaryMemo: EXPECT_EQ(r.memoBytes(i), QByteArray("\0\x01\xff", 3)); break;
        // Every definition in the cases uses a known type letter, so reaching Unknown means a
        // letter was not mapped.
        case FieldKind::Unknown: ADD_FAILURE(); break;
      }
    }
  }
}

TEST(Table, HeaderLayoutOfEachVersion) {
  auto env = newMemoryEnv();
  CreateOptions co;
  co.env = env.get();
  auto t = Table::create("v.dbf", allTypesVfp(), co);
  // 32-byte header, 12 descriptors of 32 bytes (384), one terminator byte and VFP's 263-byte
  // backlink area: 680 in all.
  EXPECT_EQ(t->headerLength(), 32 + 32 * 12 + 1 + 263);
  EXPECT_EQ(t->headerFlags(), kFlagMemo);
  EXPECT_EQ(t->codePage(), kCodePage1252);
  // Only the T field is expected to carry the binary flag; the C field at index 0 has none.
  EXPECT_EQ(t->field(2).flags, kFieldFlagBinary);  // T
  EXPECT_EQ(t->field(0).flags, 0);
  t->close();
  std::string head(t->headerLength(), '\0');
  // Reads the raw header through the env after close, so the bytes checked are those on disk.
  env->open("v.dbf", OpenMode::ReadOnly)->readExact(0, head.data(), head.size());
  // Byte 1 holds the year of the last update minus 1900, so any year after 1999 stores a value
  // above 99.
  EXPECT_EQ(static_cast<unsigned char>(head[1]), QDate::currentDate().year() - 1900);
  // Descriptor 2 (BORN) starts at 64, and its bytes 12 to 15 hold the field's offset in the
  // record: 1 deletion-flag byte plus 20 for NAME gives 21.
  EXPECT_EQ(le32(head.data() + 32 + 32 + 12), 21u);  // offset of BORN in the record

  co.version = kVersionFox2Memo;
  auto f = Table::create("f.dbf", {{"A", 'C', 3}, {"M", 'M', 10}}, co);
  // Two descriptors (64 bytes) plus two trailing bytes, with no 263-byte area in this version.
  EXPECT_EQ(f->headerLength(), 32 + 64 + 2);
  co.version = kVersionDbase3;
  // dBase III rejects memo fields, a name starting with a digit, two names differing only in case,
  // and 4 decimals in a width of 5.
  EXPECT_THROW(Table::create("d.dbf", {{"A", 'C', 3}, {"M", 'M', 10}}, co), Error);
  EXPECT_THROW(Table::create("d.dbf", {{"9A", 'C', 3}}, co), Error);
  EXPECT_THROW(Table::create("d.dbf", {{"A", 'C', 3}, {"a", 'C', 3}}, co), Error);
  EXPECT_THROW(Table::create("d.dbf", {{"A", 'N', 5, 4}}, co), Error);
}

TEST(Table, YearByteIsReadFromEitherBase) {
  const unsigned char y2000[3] = {26, 12, 13}, y1900[3] = {126, 12, 13}, old[3] = {99, 1, 1};
  // 26 and 126 decode to the same year and 99 decodes to 1999, so the year byte is read both as a
  // two-digit year and as years since 1900.
  EXPECT_EQ(readStampDate(y2000), QDate(2026, 12, 13));
  EXPECT_EQ(readStampDate(y1900), QDate(2026, 12, 13));
  EXPECT_EQ(readStampDate(old), QDate(1999, 1, 1));
}

TEST(Table, AllByteValuesRoundTripInTextAndMemo) {
  auto env = newMemoryEnv();
  CreateOptions co;
  co.env = env.get();
  auto t = Table::create("b.dbf", {{"RAW", 'C', 254}, {"TXT", 'C', 254}, {"NOTES", 'M', 4}}, co);
  std::string all;
  // Bytes 1 to 255 without the space give 254 bytes, exactly the width of both C fields.
  for (int i = 1; i < 256; ++i)
    if (i != ' ') all.push_back(static_cast<char>(i));
  Row r(*t);
  r.setBytes(0, all);
  // The second field goes through cp1252 to Unicode and back, so setText must encode to the very
  // bytes setBytes wrote.
  r.setText(1, cp1252::toUnicode(std::string_view(all).substr(0, 254)));
  QByteArray memo(all.data(), static_cast<qsizetype>(all.size()));
  // A leading NUL checks that zero bytes survive inside a memo.
  memo.prepend('\0');
  r.setMemo(2, memo);
  t->append(r);
  t->flush();
  Row back(*t);
  t->readRecord(1, back);
  EXPECT_EQ(back.raw(0), all.substr(0, 254));
  EXPECT_EQ(back.raw(1), all.substr(0, 254));
  EXPECT_EQ(back.memoBytes(2), memo);
}

// Memo blocks: a memo that fits its blocks stays, a longer one moves to the
// end, and nothing else in the file changes.
TEST(Table, MemoReuseAndMoveForAnyBlockSize) {
  // Block sizes include 1 and 33 so block arithmetic is tried beyond powers of two.
  for (std::uint32_t bs : {1u, 33u, 64u, 512u}) {
    for (std::uint8_t version : {kVersionVfp, kVersionFox2Memo}) {
      SCOPED_TRACE(std::to_string(bs) + "/" + std::to_string(version));
      auto env = newMemoryEnv();
      CreateOptions co;
      co.env = env.get();
      co.version = version;
      co.memoBlockSize = bs;
      auto t = Table::create("m.dbf", {{"ID", 'C', 2}, {"NOTES", 'M', version == kVersionVfp ? 4 : 10}}, co);
      Row r(*t);
      r.setMemo(1, QByteArray(100, 'a'));
      t->append(r);
      // Clears the row so record 2 carries only its own memo.
      r.clear();
      r.setMemo(1, QByteArray(50, 'b'));
      t->append(r);
      t->flush();
      // Decodes the memo block number straight from the record's raw field bytes.
      const auto blockOf = [&](std::uint32_t recno) {
        Row x(*t);
        t->readRecord(recno, x);
        return field::memoBlock(x.raw(1).data(), t->field(1).width);
      };
      const std::uint32_t first = blockOf(1), second = blockOf(2);
      // The first memo starts at the first block past the 512-byte memo header, rounded up: 512
      // blocks for size 1, 16 for 33 (544 / 33), 8 for 64 and 1 for 512.
      EXPECT_EQ(first, (512 + bs - 1) / bs);
      Row u(*t);
      t->readRecord(1, u);
      // 90 bytes is shorter than the 100 first stored, so it fits the blocks already given to
      // record 1.
      u.setMemo(1, QByteArray(90, 'c'));
      t->update(1, u);
      EXPECT_EQ(blockOf(1), first);  // fits: rewritten in place
      u.setMemo(1, QByteArray(600, 'd'));
      t->update(1, u);
      // 600 bytes outgrows those blocks, so the memo is placed beyond record 2's memo.
      EXPECT_GT(blockOf(1), second);  // longer: moved past the other memo
      t->readRecord(2, u);
      EXPECT_EQ(u.memoBytes(1), QByteArray(50, 'b'));
      t->readRecord(1, u);
      EXPECT_EQ(u.memoBytes(1), QByteArray(600, 'd'));
      if (version == kVersionFox2Memo) {
        const auto raw = u.raw(1);
        // This version stores the block number as right-aligned decimal text, so the first digit
        // sits at 10 minus the digit count.
        EXPECT_EQ(raw.find_first_not_of(' '), 10 - std::to_string(blockOf(1)).size());
      }
      t->flush();
      // After flush the memo file length stays a whole number of blocks.
      EXPECT_EQ(t->memoFile()->file().size() % bs, 0u);
    }
  }
}

TEST(Table, DeleteRecallZapAndPack) {
  auto env = newMemoryEnv();
  CreateOptions co;
  co.env = env.get();
  auto t = Table::create("p.dbf", {{"ID", 'N', 5}, {"NOTES", 'M', 4}}, co);
  for (int i = 1; i <= 10; ++i) {
    Row r(*t);
    r.setNumber(0, i);
    r.setMemoText(1, QString(200, QChar('a' + i)));
    t->append(r);
  }
  // Deleting 2, 4 and 6 and then recalling 4 leaves 2 and 6 for pack to drop, so 10 records become
  // 8.
  for (std::uint32_t i : {2u, 4u, 6u}) t->setDeleted(i, true);
  t->setDeleted(4, false);
  t->pack();
  ASSERT_EQ(t->recordCount(), 8u);
  std::vector<int> ids;
  for (Scanner s(*t); s.next();) ids.push_back(static_cast<int>(*s.view().number(0)));
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 5, 7, 8, 9, 10}));
  Row r(*t);
  // After the pack, record 3 holds the former ID 4, so its memo must have moved with it.
  t->readRecord(3, r);
  EXPECT_EQ(r.memoText(1), QString(200, QChar('a' + 4)));
  EXPECT_FALSE(env->exists("p.dbf.packtmp"));
  const std::uint64_t memoSize = t->memoFile()->file().size();
  // Each 200-character memo takes 4 blocks of 64, and the packed memo file holds only the 8
  // remaining memos after its 512-byte header.
  EXPECT_EQ(memoSize, 512u + 8 * 4 * 64);  // 8 memos of 4 blocks, nothing unreferenced
  t->close();
  // Exclusive open, which zap requires.
  auto again = Table::open("p.dbf", opts(env.get(), true));
  EXPECT_EQ(again->recordCount(), 8u);
  again->zap();
  EXPECT_EQ(again->recordCount(), 0u);
  again->close();
  EXPECT_EQ(Table::open("p.dbf", opts(env.get()))->recordCount(), 0u);
  // After zap the memo file is cut back to its 512-byte header.
  EXPECT_EQ(env->open("p.fpt", OpenMode::ReadOnly)->size(), 512u);
}

TEST(Table, PackAndZapNeedExclusiveUse) {
  auto env = newMemoryEnv();
  CreateOptions co;
  co.env = env.get();
  // Closed right away so the reopen below is a separate, shared handle.
  Table::create("s.dbf", {{"ID", 'N', 5}}, co)->close();
  auto t = Table::open("s.dbf", opts(env.get()));
  EXPECT_THROW(t->pack(), Error);
  EXPECT_THROW(t->zap(), Error);
}

// Logs each prepare call with the first byte after the deletion flag of the old and new record,
// and counts commit and rebuild calls; setting veto makes prepare throw.
class RecordingHook : public IndexHook {
 public:
  void prepare(Table&, const RecordChange& c) override {
    if (veto) throw Error(ErrorCode::Invalid, "vetoed");
    // '-' marks a change with no old record, as for an append.
    seen.push_back({c.kind, c.recno, c.oldRecord ? c.oldRecord[1] : '-', c.newRecord[1]});
  }
  void commit(Table&, const RecordChange&) override { ++commits; }
  void rebuilt(Table&) override { ++rebuilds; }
  struct Seen {
    ChangeKind kind;
    std::uint32_t recno;
    char oldFirst, newFirst;
  };
  std::vector<Seen> seen;
  int commits = 0, rebuilds = 0;
  bool veto = false;
};

TEST(Table, IndexHooksSeeEveryChangeAndCanVeto) {
  auto env = newMemoryEnv();
  CreateOptions co;
  co.env = env.get();
  auto t = Table::create("h.dbf", {{"K", 'C', 1}}, co);
  RecordingHook hook;
  t->addHook(&hook);
  Row r(*t);
  r.setText(0, "a");
  t->append(r);
  r.setText(0, "b");
  t->update(1, r);
  t->setDeleted(1, true);
  t->setDeleted(1, false);
  // Append, update, delete and recall each produce one prepare and one commit.
  ASSERT_EQ(hook.seen.size(), 4u);
  EXPECT_EQ(hook.seen[0].kind, ChangeKind::Append);
  EXPECT_EQ(hook.seen[0].oldFirst, '-');
  EXPECT_EQ(hook.seen[1].kind, ChangeKind::Update);
  EXPECT_EQ(hook.seen[1].oldFirst, 'a');
  EXPECT_EQ(hook.seen[1].newFirst, 'b');
  EXPECT_EQ(hook.seen[2].kind, ChangeKind::Delete);
  EXPECT_EQ(hook.seen[3].kind, ChangeKind::Recall);
  EXPECT_EQ(hook.commits, 4);
  hook.veto = true;
  r.setText(0, "z");
  // A throw from prepare stops the change: no record is appended and record 1 still reads "b".
  EXPECT_THROW(t->append(r), Error);
  EXPECT_THROW(t->update(1, r), Error);
  EXPECT_EQ(t->recordCount(), 1u);
  Row back(*t);
  t->readRecord(1, back);
  EXPECT_EQ(back.text(0), "b");
  hook.veto = false;
  t->pack();
  // One pack gives exactly one rebuilt call.
  EXPECT_EQ(hook.rebuilds, 1);
  // hook was declared after t and is destroyed first, so it is detached before the table outlives
  // it.
  t->removeHook(&hook);
}

// Damaged files: a clear error, or the lenient reading field.h documents.
TEST(Table, DamagedFilesGiveClearErrors) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.dbf");
  {
    // Written through the default env to a real directory, so the damaged copies can be placed
    // beside it as files.
    auto t = Table::create(good, {{"N", 'N', 6, 2}, {"NOTES", 'M', 4}});
    Row r(*t);
    r.setNumber(0, 1.5);
    r.setMemoText(1, "hello");
    t->append(r);
  }
  const QByteArray bytes = velm::testing::readFile(good);
  const QByteArray memo = velm::testing::readFile(dir.filePath("good.fpt"));
  struct Case {
    const char* what;
    std::function<void(QByteArray&, QByteArray&)> damage;
    const char* message;  // part of the error when opening or reading record 1
  };
  const std::vector<Case> cases = {
      {"truncated header", [](QByteArray& d, QByteArray&) { d.truncate(20); }, "truncated"},
      {"truncated descriptors", [](QByteArray& d, QByteArray&) { d.truncate(40); }, "truncated"},
      {"count past the end", [](QByteArray& d, QByteArray&) { d[4] = 9; }, "claims 9 records"},
      {"width 0", [](QByteArray& d, QByteArray&) { d[32 + 16] = 0; }, "width 0"},
      {"memo past the end", [](QByteArray& d, QByteArray&) { d[d.size() - 5] = 0x70; }, "memo block"},
      {"memo length past the end", [](QByteArray&, QByteArray& m) { m[m.size() - 64 + 5] = 0x7F; }, "longer than"},
      {"not a table", [](QByteArray& d, QByteArray&) { d[0] = 'X'; }, "not a DBF"},
      {"bad memo block size", [](QByteArray&, QByteArray& m) { m[6] = 0, m[7] = 0; }, "block size 0"},
  };
  for (const Case& c : cases) {
    // Each case damages fresh copies of the good files and writes them over bad.dbf and bad.fpt.
    QByteArray d = bytes, m = memo;
    c.damage(d, m);
    const QString path = dir.filePath("bad.dbf");
    velm::testing::writeFile(path, d);
    velm::testing::writeFile(dir.filePath("bad.fpt"), m);
    try {
      auto t = Table::open(path);
      Row r(*t);
      t->readRecord(1, r);
      // Reading the memo forces the memo-side damage to surface.
      r.memoBytes(1);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
  // A count past the end of a table longer than the open's first read.
  {
    const QString big = dir.filePath("big.dbf");
    {
      auto t = Table::create(big, {{"TEXT", 'C', 100}});
      Row r(*t);
      for (int i = 0; i < 100; ++i) t->append(r);
    }
    QByteArray d = velm::testing::readFile(big);
    // 100 records of 101 bytes plus the header pass 8192 bytes.
    ASSERT_GT(d.size(), 8192);
    d[4] = char(200);
    velm::testing::writeFile(big, d);
    try {
      Table::open(big);
      ADD_FAILURE() << "count past the end of a long table: no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("claims 200 records but the file holds only 100"), std::string::npos)
          << e.what();
    }
  }
  // Garbage in a numeric field reads leniently.
  const struct {
    const char* text;
    std::optional<double> value;
  } numerics[] = {{"      ", std::nullopt}, {"******", std::nullopt}, {"ab1.50", std::nullopt},
                  {" 1.5xy", 1.5},        {"  -.25", -0.25},         {" 1e3  ", 1000.0}};
  // Blank, asterisk-filled and text-led values give no value, while a number followed by junk
  // yields its leading part and an exponent is accepted.
  for (const auto& n : numerics) EXPECT_EQ(field::numeric(n.text, 6), n.value) << n.text;
}

}  // namespace
}  // namespace velm::xbase

namespace velm::xbase {
namespace {

// A pack that fails at any write or rename leaves the table as it was.
TEST(Table, PackInterruptedAnywhereLeavesTheTableIntact) {
  // Opens through the given env directly, bypassing any fault injection, to read the state on
  // disk.
  const auto dump = [&](Env& env) {
    OpenOptions o;
    o.env = &env;
    auto t = Table::open("f.dbf", o);
    return dumpOf(*t);
  };
  for (const bool renames : {false, true}) {
    auto mem = newMemoryEnv();
    {
      CreateOptions co;
      co.env = mem.get();
      auto t = Table::create("f.dbf", {{"ID", 'N', 4}, {"NOTES", 'M', 4}}, co);
      // Every third record is deleted, so 10 of the 30 go and a full pack leaves 20.
      for (int i = 1; i <= 30; ++i) {
        Row r(*t);
        r.setNumber(0, i);
        r.setMemoText(1, QString(100 + i, QChar('a' + i % 26)));
        r.setDeleted(i % 3 == 0);
        t->append(r);
      }
    }
    const std::string before = dump(*mem);
    // Fails the n-th write or rename, raising n until the pack gets through with no fault hit.
    for (int n = 1;; ++n) {
      FaultEnv faults(*mem);
      OpenOptions o;
      o.env = &faults;
      o.exclusive = true;
      auto t = Table::open("f.dbf", o);
      if (renames) faults.failRename(n);
      else faults.failWrite(n);
      try {
        t->pack();
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Io);
        // Drops the faulted handle before reading the same files again through the plain env.
        t.reset();
        EXPECT_EQ(dump(*mem), before) << renames << "/" << n;
        EXPECT_FALSE(mem->exists("f.dbf.packtmp"));
        continue;
      }
      EXPECT_EQ(t->recordCount(), 20u);
      EXPECT_GT(n, renames ? 2 : 3);  // the faults did hit the pack
      break;
    }
  }
}

}  // namespace
}  // namespace velm::xbase
