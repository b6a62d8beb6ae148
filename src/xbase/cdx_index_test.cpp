// The structural index with its table: the xbasetool index commands over the
// fixtures and over our own copies (read back by index_dump), maintenance
// under a random load, and repair of damaged files by reindex.
#include "xbase/cdx_index.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <random>

#include "testing/testutil.h"
#include "testing/xbasefixture.h"
#include "xbase/dataset.h"

namespace velm::xbase {
namespace {

struct Result {
  int exitCode;
  QByteArray out, err;
};

Result run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
}

Result tool(const QStringList& args) {
  return run(QStringLiteral(VELM_BINARY_DIR "/src/xbase/xbasetool"), args);
}

using velm::testing::xbaseFixture;

const QStringList kTables = {QStringLiteral("requests_vfp"), QStringLiteral("people_fox")};

QStringList tagNames(const QString& table) {
  QStringList out;
  for (const QByteArray& l : velm::testing::readFile(xbaseFixture(table + ".tags.txt")).split('\n'))
    if (!l.isEmpty()) out << QString::fromUtf8(l.left(l.indexOf('\t')));
  return out;
}

// tags, order, seek and check of `dbf` against the fixture expectations of `table`.
void expectFixtureOutputs(const QString& table, const QString& dbf) {
  const Result tags = tool({"tags", dbf});
  EXPECT_EQ(tags.exitCode, 0) << tags.err.toStdString();
  EXPECT_EQ(tags.out.toStdString(), velm::testing::readFile(xbaseFixture(table + ".tags.txt")).toStdString());
  for (const QString& tag : tagNames(table)) {
    const Result order = tool({"order", dbf, tag});
    EXPECT_TRUE(order.out == velm::testing::readFile(xbaseFixture(table + ".order." + tag + ".txt")))
        << tag.toStdString();
  }
  for (const QByteArray& line : velm::testing::readFile(xbaseFixture(table + ".seek.txt")).split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> f = line.split('\t');
    ASSERT_EQ(f.size(), 3);
    const Result seek = tool({"seek", dbf, QString::fromUtf8(f[0]), QString::fromUtf8(f[1])});
    EXPECT_EQ(seek.out.trimmed().toStdString(), f[2].toStdString()) << line.toStdString();
  }
  const Result check = tool({"check", dbf});
  EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
}

TEST(CdxTool, ReproducesTheFixtures) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  for (const QString& t : kTables) {
    SCOPED_TRACE(t.toStdString());
    expectFixtureOutputs(t, xbaseFixture(t + ".dbf"));
  }
}

// Our copy's index: same outputs, and index_dump walks our character and
// numeric tags in the same order.
TEST(CdxTool, CopiesCarryAnIndexOtherReadersWalk) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  QTemporaryDir dir;
  for (const QString& t : kTables) {
    SCOPED_TRACE(t.toStdString());
    const QString copy = dir.filePath(t + ".dbf");
    const Result r = tool({"copy", xbaseFixture(t + ".dbf"), copy});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(QFile::exists(dir.filePath(t + ".cdx")));
    expectFixtureOutputs(t, copy);
    for (const QByteArray& line : velm::testing::readFile(xbaseFixture(t + ".tags.txt")).split('\n')) {
      if (line.isEmpty()) continue;
      const QList<QByteArray> f = line.split('\t');
      const QString tag = QString::fromUtf8(f[0]);
      const bool numeric = f[1] == "AMOUNT" || f[1] == "PRIORITY" || f[1] == "BALANCE";
      if (f[1] == "DATEREQ" || f[1] == "LOGIN_DATE") continue;
      const Result dump = run(QStringLiteral("index_dump"),
                              {numeric ? "-type=num" : "-type=char", dir.filePath(t + ".cdx"), tag});
      ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
      QList<QByteArray> got;
      for (const QByteArray& l : dump.out.split('\n'))
        if (!l.isEmpty()) got << l.mid(l.lastIndexOf(' ') + 1);
      QList<QByteArray> want =
          velm::testing::readFile(xbaseFixture(t + ".order." + tag + ".txt")).split('\n');
      want.removeAll(QByteArray());
      if (f[3].contains('D')) std::reverse(want.begin(), want.end());  // index_dump walks up
      EXPECT_EQ(got, want) << tag.toStdString();
    }
  }
}

// An index grown by shared appends (splits at the right edge keep its pages
// in place and move it to consecutive pages now and then) is walked by
// index_dump in our order.
TEST(CdxTool, AppendedIndexIsWalkedByOtherReaders) {
  QTemporaryDir dir;
  const QString path = dir.filePath("grown.dbf");
  {
    auto t = Table::create(path, {FieldDef("NO1", 'C', 6), FieldDef("NAME", 'C', 10)});
    StructuralIndex::create(*t,
                            {{"NO_DESC", "NO1", "", false, true}, {"NAME", "NAME+NO1", "", false, false}});
    t->close();
  }
  constexpr int kRows = 6000;
  std::vector<std::pair<std::string, int>> byName;
  {
    auto t = Table::open(path);  // shared
    Row r(*t);
    for (int i = 1; i <= kRows; ++i) {
      char no[8], name[12];
      std::snprintf(no, sizeof no, "%06d", i);
      std::snprintf(name, sizeof name, "N%04d", (i * 7919) % 997);
      r.clear();
      r.setBytes(0, no);
      r.setBytes(1, name);
      t->append(r);
      byName.emplace_back(std::string(name) + std::string(10 - std::strlen(name), ' ') + no, i);
    }
  }
  std::sort(byName.begin(), byName.end());
  QList<QByteArray> rising, named;
  for (int i = 1; i <= kRows; ++i) rising << QByteArray::number(i);
  for (const auto& [key, recno] : byName) named << QByteArray::number(recno);
  for (const auto& [tag, want] : {std::pair{"NO_DESC", rising}, {"NAME", named}}) {
    const Result dump = run(QStringLiteral("index_dump"), {"-type=char", dir.filePath("grown.cdx"), tag});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    QList<QByteArray> got;
    for (const QByteArray& l : dump.out.split('\n'))
      if (!l.isEmpty()) got << l.mid(l.lastIndexOf(' ') + 1);
    EXPECT_EQ(got, want) << tag;  // index_dump walks up, DESCENDING or not
  }
}

QString copyFixture(const QTemporaryDir& dir, const QString& table) {
  for (const char* ext : {".dbf", ".fpt", ".cdx"}) {
    const QString to = dir.filePath(table + ext);
    QFile::copy(xbaseFixture(table + ext), to);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
  }
  return dir.filePath(table + ".dbf");
}

TEST(CdxTool, DamagedIndexIsNamedByCheckAndRepairedByReindex) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  QTemporaryDir dir;
  const QString dbf = copyFixture(dir, "requests_vfp");
  const QString cdx = dir.filePath("requests_vfp.cdx");
  QByteArray good = velm::testing::readFile(cdx);
  auto le32 = [&](const QByteArray& b, int off) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[off])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[off + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[off + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[off + 3])) << 24;
  };
  struct Damage {
    const char* what;
    std::function<void(QByteArray&)> apply;
  };
  const std::uint32_t noDesc = 1536;
  const std::vector<Damage> damages = {
      {"a root pointing at itself",
       [&](QByteArray& b) {
         const std::uint32_t root = le32(b, noDesc);
         for (int i = 0; i < 4; ++i) b[root + 12 + 6 + 4 + i] = static_cast<char>(root >> (24 - 8 * i));
       }},
      {"a wrong key length", [&](QByteArray& b) { b[noDesc + 12] = 7; }},
      {"a truncated file", [&](QByteArray& b) { b.truncate(b.size() - 1024); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    QByteArray bad = good;
    d.apply(bad);
    velm::testing::writeFile(cdx, bad);
    const Result check = tool({"check", dbf});
    EXPECT_NE(check.exitCode, 0);
    EXPECT_EQ(check.err.count('\n'), 1) << check.err.toStdString();
    const Result reindex = tool({"reindex", dbf});
    ASSERT_EQ(reindex.exitCode, 0) << reindex.err.toStdString();
    expectFixtureOutputs("requests_vfp", dbf);
  }
  // With tag headers gone the index cannot rebuild itself: a clear refusal.
  velm::testing::writeFile(cdx, good.left(200000));
  for (const char* cmd : {"check", "reindex", "tags"}) {
    const Result r = tool({cmd, dbf});
    EXPECT_NE(r.exitCode, 0) << cmd;
    EXPECT_TRUE(r.err.contains("damaged index")) << r.err.toStdString();
  }
}

// Seeded random load on a table with five tags, through the table's own
// writes; every tag is checked against the records after each step.
TEST(CdxIndex, RandomMaintenanceKeepsEveryTagSound) {
  QTemporaryDir dir;
  const QString path = dir.filePath("load.dbf");
  {
    auto t = Table::create(
        path, {FieldDef("NO1", 'C', 6), FieldDef("L_NAME", 'C', 15), FieldDef("F_NAME", 'C', 15),
               FieldDef("AMOUNT", 'N', 10, 2), FieldDef("DATEREQ", 'D', 8), FieldDef("SEE_REQ", 'N', 1)});
    StructuralIndex::create(*t, {{"NO_DESC", "NO1", "", false, true},
                                 {"LF_NAME", "UPPER(L_NAME+F_NAME)", "", false, false},
                                 {"AMOUNT", "AMOUNT", "", false, true},
                                 {"DATE_NO", "DTOS(DATEREQ)+NO1", "SEE_REQ < 7", false, false},
                                 {"NAME_UNQ", "L_NAME", "", true, false}});
    t->close();
  }
  std::mt19937 rng(20261213);
  const char* const names[] = {"Tremblay", "gagnon",   "Roy",   "Côté",
                               "Bouchard", "Gauthier", "Morin", "éthier"};
  auto fill = [&](Row& r, Table& t) {
    char no[8];
    std::snprintf(no, sizeof no, "%06u", static_cast<unsigned>(rng() % 5000));
    r.setBytes(t.requireField("NO1"), no);
    r.setText(t.requireField("L_NAME"), QString::fromUtf8(names[rng() % 8]));
    r.setText(t.requireField("F_NAME"), QString::fromUtf8(names[rng() % 8]));
    if (rng() % 5)
      r.setNumber(t.requireField("AMOUNT"),
                  static_cast<double>(static_cast<int>(rng() % 200000) - 100000) / 100);
    else
      r.setBlank(t.requireField("AMOUNT"));
    r.setDate(t.requireField("DATEREQ"), QDate(2019, 1, 1).addDays(static_cast<int>(rng() % 2500)));
    r.setNumber(t.requireField("SEE_REQ"), static_cast<double>(rng() % 8));
  };
  OpenOptions shared;
  auto t = Table::open(path, shared);
  ASSERT_NE(StructuralIndex::of(*t), nullptr);
  for (int step = 0; step < 400; ++step) {
    const std::uint32_t count = t->recordCount();
    for (int op = 0; op < 8; ++op) {
      const int what = count < 50 ? 0 : static_cast<int>(rng() % 10);
      Row r(*t);
      if (what < 5) {
        fill(r, *t);
        t->append(r);
      } else if (what < 8) {
        const std::uint32_t n = 1 + rng() % count;
        t->readRecord(n, r);
        fill(r, *t);
        t->update(n, r);
      } else {
        t->setDeleted(1 + rng() % count, what == 8);
      }
    }
    if (step % 100 == 99) {
      t->close();
      OpenOptions ex;
      ex.exclusive = true;
      auto x = Table::open(path, ex);
      x->pack();
      ASSERT_EQ(StructuralIndex::of(*x)->check(*x), "") << "after pack at step " << step;
      x->close();
      t = Table::open(path, shared);
    }
    ASSERT_EQ(StructuralIndex::of(*t)->check(*t), "") << "step " << step;
  }
}

// Two processes write one shared table with tags at the same time: appends
// and key updates from both end up in every tag, in order. On a local file
// system the record count, the index's change count and its pages are read
// or written through mappings: two writers with them, or one with and one
// without, must see each other's every change, and with no mapping at all
// the result is the same.
constexpr const char* kChildTable = "VELM_CDX_CHILD_TABLE";
constexpr int kChildRows = 1500;

Env* envNamed(const QString& name) { return name == "mapped" ? Env::posix() : Env::posixUnmapped(); }

class TwoProcesses : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(TwoProcesses, KeepTheIndexSound) {
  const auto [envA, envB] = GetParam();
  {
    QTemporaryDir probe;
    auto f = Env::posix()->create(probe.filePath("probe"));
    f->writeAt(0, "0123456789abcdef", 16);
    // The mapped side only means something where this file system maps.
    ASSERT_NE(f->mapHeader(16), nullptr);
    ASSERT_NE(f->mapFile(16), nullptr);
    auto unmapped = Env::posixUnmapped()->open(probe.filePath("probe"), OpenMode::ReadWrite);
    EXPECT_EQ(unmapped->mapHeader(16), nullptr);
    EXPECT_EQ(unmapped->mapFile(16), nullptr);
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("two.dbf");
  {
    auto t = Table::create(
        path, {FieldDef("NO1", 'C', 6), FieldDef("WHO", 'C', 1), FieldDef("AMOUNT", 'N', 10, 2)});
    StructuralIndex::create(*t, {{"NO_DESC", "NO1", "", false, true},
                                 {"WHO_AMT", "WHO+STR(AMOUNT,10,2)", "", false, false},
                                 {"AMOUNT", "AMOUNT", "AMOUNT > 0", false, false}});
    t->close();
  }
  std::vector<std::unique_ptr<QProcess>> kids;
  for (const auto& [who, envName] : {std::pair{"A", envA}, std::pair{"B", envB}}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildTable, path + "|" + who + "|" + envName);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CdxIndexChild.Run"});
    kids.push_back(std::move(p));
  }
  // Meanwhile a third process looks in between their changes, holding the
  // whole table and the index still: every row posted so far is there,
  // under every tag, in order.
  {
    OpenOptions looker;
    looker.env = envNamed(envA);
    auto t = Table::open(path, looker);
    StructuralIndex* idx = StructuralIndex::of(*t);
    std::uint32_t seen = 0;
    int looks = 0;
    const auto running = [](const auto& p) {
      return p->state() != QProcess::NotRunning && !p->waitForFinished(0);
    };
    while (std::any_of(kids.begin(), kids.end(), running)) {
      t->lockFile();
      {
        CdxFile::Lock still(idx->file(), false);
        const std::uint32_t count = t->recordCount();
        EXPECT_GE(count, seen);
        seen = count;
        ASSERT_EQ(idx->check(*t), "") << "after " << count << " rows";
      }
      t->unlockFile();
      ++looks;
      QThread::msleep(5);
    }
    EXPECT_GT(looks, 0);
  }
  for (auto& p : kids) {
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
  }
  auto t = Table::open(path);
  EXPECT_EQ(t->recordCount(), 2u * kChildRows);
  EXPECT_EQ(StructuralIndex::of(*t)->check(*t), "");
}

INSTANTIATE_TEST_SUITE_P(Cdx, TwoProcesses,
                         ::testing::Values(std::pair{"mapped", "mapped"}, std::pair{"mapped", "unmapped"},
                                           std::pair{"unmapped", "unmapped"}),
                         [](const auto& info) {
                           return std::string(info.param.first) + "_" + info.param.second;
                         });

// The child side of the test above; skipped in a normal run.
TEST(CdxIndexChild, Run) {
  const QStringList arg = qEnvironmentVariable(kChildTable).split('|');
  if (arg.size() != 3) GTEST_SKIP() << "started by TwoProcesses.KeepTheIndexSound only";
  OpenOptions options;
  options.env = envNamed(arg[2]);
  auto t = Table::open(arg[0], options);
  std::mt19937 rng(arg[1] == "A" ? 1 : 2);
  std::vector<std::uint32_t> mine;
  Row r(*t);
  for (int i = 0; i < kChildRows; ++i) {
    r.clear();
    char no[8];
    std::snprintf(no, sizeof no, "%06u", static_cast<unsigned>(rng() % 100000));
    r.setBytes(0, no);
    r.setText(1, arg[1]);
    r.setNumber(2, static_cast<double>(static_cast<int>(rng() % 20000) - 10000) / 100);
    mine.push_back(t->append(r));
    if (i % 3 == 0) {
      const std::uint32_t n = mine[rng() % mine.size()];
      t->readRecord(n, r);
      r.setNumber(2, static_cast<double>(static_cast<int>(rng() % 20000) - 10000) / 100);
      t->update(n, r);
    }
  }
}

}  // namespace
}  // namespace velm::xbase

namespace velm::xbase {
namespace {

// A program that does nothing but open a table and write to it keeps the
// table's index current: no set-up, nothing registered first. The writer is
// a process of its own, so nothing this test process did can stand in.
constexpr const char* kPlainWriterTable = "VELM_PLAIN_WRITER_TABLE";
constexpr int kPlainRows = 300;

QString plainName(const char* prefix, int i) {
  return QStringLiteral("%1%2").arg(prefix).arg(i, 4, 10, QChar('0'));
}

TEST(CdxIndex, AProcessWithNoSetUpKeepsTheIndexCurrent) {
  QTemporaryDir dir;
  const QString path = dir.filePath("plain.dbf");
  {
    auto t = Table::create(path, {FieldDef("NO1", 'C', 6), FieldDef("NAME", 'C', 10)});
    StructuralIndex::create(*t,
                            {{"NO_DESC", "NO1", "", false, true}, {"NAME", "UPPER(NAME)", "", false, false}});
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kPlainWriterTable, path);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PlainWriterChild.Run"});
  ASSERT_TRUE(child.waitForFinished(120000));
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(child.exitCode(), 0);

  auto t = Table::open(path);
  ASSERT_EQ(t->recordCount(), std::uint32_t(kPlainRows));
  ASSERT_NE(StructuralIndex::of(*t), nullptr);
  EXPECT_EQ(StructuralIndex::of(*t)->check(*t), "");
  Dataset d;
  d.open(std::move(t));
  d.setIndexTag("NAME");
  for (int i = 1; i <= kPlainRows; ++i) {
    const bool renamed = i % 3 == 0;
    const QString now = plainName(renamed ? "NEW" : "OLD", i);
    ASSERT_TRUE(d.seek(now.toStdString())) << now.toStdString();
    EXPECT_EQ(d.recno(), std::uint32_t(i));
    if (renamed) {
      EXPECT_FALSE(d.seek(plainName("OLD", i).toStdString())) << i;
    }
  }
}

// The writer of the test above: Table::open, append and update, nothing else.
TEST(PlainWriterChild, Run) {
  const QString path = qEnvironmentVariable(kPlainWriterTable);
  if (path.isEmpty()) GTEST_SKIP() << "started by CdxIndex.AProcessWithNoSetUpKeepsTheIndexCurrent only";
  auto t = Table::open(path);
  Row r(*t);
  for (int i = 1; i <= kPlainRows; ++i) {
    r.clear();
    r.setText(0, QString::number(i).rightJustified(6, '0'));
    r.setText(1, plainName("old", i));
    t->append(r);
  }
  for (int i = 3; i <= kPlainRows; i += 3) {
    t->readRecord(std::uint32_t(i), r);
    r.setText(1, plainName("new", i));
    t->update(std::uint32_t(i), r);
  }
}

// An index cut short, anywhere: opening the table with it, or the first use
// of a part that is gone, is an Error(Corrupt) naming the file; never a
// crash, never a write into what is left. Opening without the index (as
// maintenance does) still reads every record.
TEST(CdxIndex, IndexCutShortIsAnErrorNamingTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("clients.dbf");
  constexpr int kRows = 2000;
  {
    auto t = Table::create(path, {FieldDef("CLIENT_NUM", 'C', 8), FieldDef("NAME", 'C', 30)});
    StructuralIndex::create(
        *t, {{"CLIENT_NUM", "CLIENT_NUM", "", false, false}, {"NAME", "UPPER(NAME)", "", false, false}});
    Row r(*t);
    for (int i = 0; i < kRows; ++i) {
      r.clear();
      r.setText(0, QString::number(i * 7919 % 100000).rightJustified(8, '0'));
      r.setText(1, QStringLiteral("Client %1").arg(i * 31 % kRows));
      t->append(r);
    }
  }
  const QString cdx = dir.filePath("clients.cdx");
  const QByteArray good = velm::testing::readFile(cdx);
  const QByteArray dbf = velm::testing::readFile(path);
  ASSERT_GT(good.size(), 8 * 512);
  const int cuts[] = {0,
                      100,
                      511,
                      512,
                      1024,
                      1536,
                      2048,
                      static_cast<int>(good.size()) / 2,
                      static_cast<int>(good.size()) - 512,
                      static_cast<int>(good.size()) - 1};
  for (const bool exclusive : {false, true}) {
    for (const int cut : cuts) {
      SCOPED_TRACE((exclusive ? "exclusive, cut at " : "shared, cut at ") + std::to_string(cut));
      velm::testing::writeFile(cdx, good.left(cut));
      velm::testing::writeFile(path, dbf);
      OpenOptions o;
      o.exclusive = exclusive;
      bool failed = false;
      try {
        auto t = Table::open(path, o);
        // What the open could not see fails on first use.
        StructuralIndex* idx = StructuralIndex::of(*t);
        ASSERT_NE(idx, nullptr);
        for (const auto& tag : idx->tags()) {
          CdxCursor c(tag->cdx());
          for (bool ok = c.first(); ok; ok = c.next()) {
          }
        }
        const std::string fault = idx->check(*t);
        EXPECT_NE(fault.find("clients.cdx"), std::string::npos) << fault;
        failed = !fault.empty();
      } catch (const Error& e) {
        failed = true;
        EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
        EXPECT_NE(std::string(e.what()).find("clients.cdx"), std::string::npos) << e.what();
      }
      EXPECT_TRUE(failed);
      if (cut <= good.size() / 2) {
        // The directory, a tag's header or its root is gone: the open itself refuses.
        EXPECT_THROW(Table::open(path, o), Error);
      }
      // The table's records were not touched, and maintenance still reads them.
      EXPECT_TRUE(velm::testing::readFile(path) == dbf);
      o.structuralIndex = false;
      auto t = Table::open(path, o);
      EXPECT_EQ(t->recordCount(), std::uint32_t(kRows));
    }
  }
}

}  // namespace
}  // namespace velm::xbase

namespace velm::xbase {
namespace {

// Shared appends whose keys rise in two tags at once: a split in one tag
// frees pages the other then takes again within the same change, some of
// them not yet written to the file.
TEST(CdxIndex, SharedAppendsRisingInEveryTagKeepTheIndexSound) {
  for (Env* env : {Env::posix(), Env::posixUnmapped()}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("rising.dbf");
    {
      auto t = Table::create(path, {FieldDef("NO1", 'C', 6), FieldDef("NAME", 'C', 10)});
      StructuralIndex::create(
          *t, {{"NO_DESC", "NO1", "", false, true}, {"NAME", "UPPER(NAME)", "", false, false}});
    }
    OpenOptions shared;
    shared.env = env;
    auto t = Table::open(path, shared);
    Row r(*t);
    for (int i = 1; i <= 1000; ++i) {
      r.clear();
      r.setText(0, QString::number(i).rightJustified(6, '0'));
      r.setText(1, plainName("n", i));
      ASSERT_NO_THROW(t->append(r)) << "row " << i;
    }
    EXPECT_EQ(StructuralIndex::of(*t)->check(*t), "");
  }
}

}  // namespace
}  // namespace velm::xbase

namespace velm::xbase {
namespace {

// Without the shared fixtures folder, every test of this program that reads
// it fails with a message naming the folder; none of them ends the run.
TEST(Fixtures, AMissingFolderFailsTheTestsThatReadItByName) {
  if (qEnvironmentVariable("VELM_FIXTURES_DIR") == QLatin1String("/nonexistent/velm-fixtures"))
    GTEST_SKIP() << "already the run without fixtures";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELM_FIXTURES_DIR", "/nonexistent/velm-fixtures");
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(),
          {"--gtest_filter=CdxTool.ReproducesTheFixtures:CdxTool.CopiesCarryAnIndexOtherReadersWalk:"
           "CdxTool.DamagedIndexIsNamedByCheckAndRepairedByReindex:Cdx.FixtureTagsOrdersAndSeeks:"
           "Cdx.AddAndDeleteTagsReuseFreePages:Cdx.DamagedFilesGiveClearErrors:"
           "Table.ReproducesTheFixturesOfAnotherEngine:Table.CopyOfTheFixturesReadsTheSame:"
           "Tool.FieldsDumpAndCopyReproduceTheFixtures:Expr.KeysSortInTheOrderOfAnotherEnginesTags"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QByteArray out = p.readAllStandardOutput();
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_EQ(out.count("the fixtures folder /nonexistent/velm-fixtures is missing"), 10) << out.toStdString();
  EXPECT_TRUE(out.contains("10 FAILED TESTS")) << out.toStdString();
}

}  // namespace
}  // namespace velm::xbase
