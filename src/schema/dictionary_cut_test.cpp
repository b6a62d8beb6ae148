// The maintenance's own operations (Pack, Reindex, Rebuild, Update
// structure, as DataDictionary runs them) cut by a power cut or a kill at
// every sync and at random writes: the next open of the program finishes or
// rolls back what it finds, loses no record, and seeks through an index that
// matches the records.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "schema/datafolder.h"
#include "schema/dictionary.h"
#include "testing/PowerCutEnv.h"
#include "testing/SyncWrites.h"
#include "xbase/cdx.h"
#include "xbase/cdx_index.h"
#include "xbase/dataset.h"
#include "xbase/field.h"
#include "xbase/share_env.h"
#include "xbase/swap.h"

namespace velm::schema {
namespace {

using velm::testing::PowerCutEnv;

const TableDef kReq = {"A01REQ",
                       {{"ID", 'C', 6, 0}, {"NAME", 'C', 10, 0}, {"NOTE", 'M', 4, 0}},
                       {{"ID", "ID", "", false, false}, {"NAME", "NAME+ID", "", false, false}}};

// What Update structure brings the table to: a wider field and a new one.
TableDef widened() {
  TableDef d = kReq;
  d.fields[1].width = 14;
  d.fields.push_back({"ADDED", 'L', 1, 0});
  return d;
}

std::string idAt(int n) { return QStringLiteral("%1").arg(140 + n, 6, 10, QLatin1Char('0')).toStdString(); }
std::string nameOf(const std::string& id) { return "N" + std::string(id.rbegin(), id.rend()); }
// From nothing to several blocks.
QByteArray memoOf(const std::string& id, int n) {
  return (n % 5 == 0) ? QByteArray()
                      : QByteArray::fromStdString(id + ":") + QByteArray((n * 53) % 400, 'a' + n % 26);
}

struct Expected {
  std::set<std::string> live, deleted;
};

// The requests table of a service: records 000140 on, every third one
// deleted, so a pack moves the later ones down.
Expected makeRequests(const QString& folder) {
  createTable(folder, kReq);
  xbase::OpenOptions o;
  o.exclusive = true;
  auto t = xbase::Table::open(fileIn(folder, "A01REQ.dbf"), o);
  Expected e;
  xbase::Row r(*t);
  for (int n = 0; n < 30; ++n) {
    const std::string id = idAt(n);
    r.clear();
    r.setBytes(0, id);
    r.setBytes(1, nameOf(id));
    r.setMemo(2, memoOf(id, n));
    const std::uint32_t at = t->append(r);
    if (n % 3 == 1) {
      t->setDeleted(at, true);
      e.deleted.insert(id);
    } else {
      e.live.insert(id);
    }
  }
  t->close();
  return e;
}

using Operation = Report (DataDictionary::*)(const std::vector<std::string>&) const;

struct Tally {
  int states = 0, refused = 0, finishedByOpen = 0;
};

// Opens the table in `folder` as the program does and checks it whole:
// every request there (deleted ones may be gone after a pack), once, with
// its name and memo, the index matching the records and a seek of each
// number landing on its own record. Empty when so, else the first fault.
std::string checkOpened(const QString& folder, const Expected& e, bool packed) {
  xbase::OpenOptions o;
  o.locks.attempts = 1;
  std::unique_ptr<xbase::Table> t;
  try {
    t = xbase::Table::open(fileIn(folder, "A01REQ.dbf"), o);
  } catch (const std::exception& ex) {
    return std::string("refused: ") + ex.what();
  }
  xbase::StructuralIndex* index = xbase::StructuralIndex::of(*t);
  if (!index) return "opened without its index";
  if (std::string fault = index->check(*t); !fault.empty()) return "index: " + fault;
  std::map<std::string, std::uint32_t> at;
  const int id = t->requireField("ID"), name = t->requireField("NAME"), note = t->requireField("NOTE");
  for (xbase::Scanner s(*t); s.next();) {
    const xbase::RowView v = s.view();
    const std::string got = v.text(id).toStdString();
    if (!at.emplace(got, s.recno()).second) return got + " twice";
    const bool wasLive = e.live.count(got);
    if (!wasLive && !e.deleted.count(got)) return "record " + std::to_string(s.recno()) + " was never saved";
    if (v.deleted() == wasLive) return got + (wasLive ? " deleted" : " recalled");
    if (v.text(name).toStdString() != nameOf(got)) return got + ": name " + v.text(name).toStdString();
    const int n = std::stoi(got) - 140;
    if (v.memoBytes(note) != memoOf(got, n)) return got + ": memo differs";
  }
  for (const auto& want : e.live)
    if (!at.count(want)) return want + " is lost";
  if (!packed)
    for (const auto& want : e.deleted)
      if (!at.count(want)) return "deleted " + want + " is gone without a pack";
  // The seek a window makes: the number through tag ID.
  xbase::IndexTag* tag = index->tag("ID");
  for (const auto& [want, recno] : at) {
    xbase::CdxCursor c(tag->cdx());
    const auto key = reinterpret_cast<const std::uint8_t*>(want.data());
    if (!c.seek(key, static_cast<int>(want.size())) || c.recno() != recno)
      return "seek " + want + " lands on record " + std::to_string(c.recno()) + ", not " +
             std::to_string(recno);
  }
  return {};
}

std::map<QString, QByteArray> filesUnder(const QString& folder) {
  std::map<QString, QByteArray> out;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) out[path] = f.readAll();
  }
  return out;
}

// Runs `op` on the table with a cut at every sync and one write in four,
// in each of the four ways; every state is laid out beside the folder and
// opened as the program would, then given to the same operation again.
Tally cutEverywhere(Operation op, const TableDef& def, const char* what) {
  const velm::testing::ScopedSyncWrites sync(true);
  QTemporaryDir dir;
  const QString folder = dir.filePath("DATA");
  QDir().mkpath(folder);
  const Expected e = makeRequests(folder);
  const bool packs = op == &DataDictionary::pack;
  PowerCutEnv env(*xbase::Env::posixUnmapped());
  env.adoptFolder(folder);
  env.cuts = {PowerCutEnv::Cut::ForgetAll, PowerCutEnv::Cut::RandomSubset, PowerCutEnv::Cut::TearLast,
              PowerCutEnv::Cut::KeepAll};
  env.cutWritesOneIn = 4;
  Tally tally;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut cut, const std::string& where) {
    const std::string when = std::string(what) + ", " + PowerCutEnv::name(cut) + " at " + where + " (state " +
                             std::to_string(tally.states) + ")";
    const QString state = dir.filePath(QStringLiteral("S%1").arg(tally.states++));
    PowerCutEnv::writeState(files, folder, state);
    xbase::ScopedStandardEnv real(nullptr);
    const bool marked = QFile::exists(fileIn(state, "A01REQ__NEW.swap")) ||
                        QFile::exists(fileIn(state, "A01REQ.dbf") + ".packing");
    // Opened first as the windows open it, by its name in the folder: a
    // swap cut while the table had no file of its name is finished too.
    try {
      xbase::Dataset window;
      window.setDatabasePath(state);
      window.setTableName("A01REQ");
      window.open();
    } catch (const std::exception& ex) {
      ADD_FAILURE() << when << ": the windows' open: " << ex.what();
    }
    const std::string fault = checkOpened(state, e, packs);
    if (!fault.empty()) ++tally.refused;
    tally.finishedByOpen += marked;
    EXPECT_EQ(fault, "") << when;
    // The maintenance run again on what the cut left.
    DataDictionary again(state, {def});
    const Report r = (again.*op)({"A01REQ"});
    EXPECT_TRUE(r.size() == 1 && r[0].ok) << when << ", run again: " << r[0].message;
    EXPECT_EQ(checkOpened(state, e, packs), "") << when << ", run again";
    QDir(state).removeRecursively();
  };
  {
    xbase::ScopedStandardEnv cutting(&env);
    DataDictionary dd(folder, {def});
    const Report r = (dd.*op)({"A01REQ"});
    EXPECT_TRUE(r.size() == 1 && r[0].ok) << what << ": " << r[0].message;
  }
  env.onCut = nullptr;
  EXPECT_EQ(checkOpened(folder, e, packs), "") << what << ", done";
  std::printf("%s: %d cut states, %d refused by the next open, %d finished by it\n", what, tally.states,
              tally.refused, tally.finishedByOpen);
  return tally;
}

TEST(MaintenancePowerCut, PackCutAnywhereIsFinishedByTheNextOpen) {
  const Tally t = cutEverywhere(&DataDictionary::pack, kReq, "pack");
  EXPECT_GT(t.states, 40);
  EXPECT_GT(t.finishedByOpen, 0);
  RecordProperty("crash_states", t.states);
}

TEST(MaintenancePowerCut, ReindexCutAnywhereLeavesAUsableTable) {
  EXPECT_GT(cutEverywhere(&DataDictionary::reindex, kReq, "reindex").states, 10);
}

TEST(MaintenancePowerCut, RebuildCutAnywhereIsFinishedOrRolledBackByTheNextOpen) {
  const Tally t = cutEverywhere(&DataDictionary::rebuild, kReq, "rebuild");
  EXPECT_GT(t.states, 40);
  EXPECT_GT(t.finishedByOpen, 0);
}

TEST(MaintenancePowerCut, StructureUpdateCutAnywhereIsFinishedOrRolledBackByTheNextOpen) {
  const Tally t = cutEverywhere(&DataDictionary::updateStructure, widened(), "structure update");
  EXPECT_GT(t.states, 40);
  EXPECT_GT(t.finishedByOpen, 0);
}

// A rebuild cut once its marker was on the disk, finished from a copy of
// the folder under another path (another workstation's drive mapping): the
// copy is finished, and nothing outside it changes, even when the marker
// names the memo file by another folder's full path (as older markers did).
TEST(MaintenancePowerCut, AFinishedRebuildTouchesNothingOutsideItsFolder) {
  const velm::testing::ScopedSyncWrites sync(true);
  QTemporaryDir dir;
  const QString original = dir.filePath("ORIG"), work = dir.filePath("WORK"), copy = dir.filePath("COPY");
  for (const QString& f : {original, work}) QDir().mkpath(f);
  const Expected e = makeRequests(original);
  for (const auto& [path, bytes] : filesUnder(original)) {
    QFile f(work + path.mid(original.size()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  PowerCutEnv env(*xbase::Env::posixUnmapped());
  env.adoptFolder(work);
  env.cuts = {PowerCutEnv::Cut::KeepAll};
  PowerCutEnv::Files marked;
  const QString marker = xbase::swapMarkerFor(fileIn(work, "A01REQ.dbf"));
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut, const std::string&) {
    if (marked.empty() && files.count(marker) && files.at(marker).endsWith("end")) marked = files;
  };
  {
    xbase::ScopedStandardEnv cutting(&env);
    ASSERT_TRUE(DataDictionary(work, {kReq}).rebuild({"A01REQ"})[0].ok);
  }
  ASSERT_FALSE(marked.empty());
  const QByteArray relative = marked.at(marker);
  EXPECT_TRUE(relative.startsWith("A01REQ.fpt\n")) << relative.toStdString();

  const std::map<QString, QByteArray> before = filesUnder(original), workBefore = filesUnder(work);
  for (const QByteArray& first :
       {QByteArray("A01REQ.fpt"), QFile::encodeName(fileIn(original, "A01REQ.fpt"))}) {
    PowerCutEnv::writeState(marked, work, copy);
    QFile m(xbase::swapMarkerFor(fileIn(copy, "A01REQ.dbf")));
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.write(first + relative.mid(relative.indexOf('\n')));
    m.close();
    EXPECT_EQ(checkOpened(copy, e, false), "") << first.toStdString();
    EXPECT_FALSE(QFile::exists(m.fileName()));
    EXPECT_TRUE(QFile::exists(fileIn(copy, "A01REQ.BAK")));
    EXPECT_TRUE(QFile::exists(fileIn(copy, "A01REQ.TBK")));
    EXPECT_EQ(filesUnder(original), before) << first.toStdString();
    EXPECT_EQ(filesUnder(work), workBefore) << first.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"COPY", "ORIG", "WORK"}));
  }
}

// A pack cut between its two renames (the memo file moved aside, the
// packed one not yet in its place): the check says what it is, and the next
// open for writing finishes it.
TEST(MaintenancePowerCut, APackCutBetweenItsRenamesIsReportedAsSuch) {
  const velm::testing::ScopedSyncWrites sync(true);
  QTemporaryDir dir;
  const QString folder = dir.filePath("DATA"), state = dir.filePath("CUT");
  QDir().mkpath(folder);
  const Expected e = makeRequests(folder);
  PowerCutEnv env(*xbase::Env::posixUnmapped());
  env.adoptFolder(folder);
  env.cuts = {PowerCutEnv::Cut::KeepAll};
  const QString table = fileIn(folder, "A01REQ.dbf");
  PowerCutEnv::Files marked;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut, const std::string&) {
    if (marked.empty() && files.count(table + ".packing") && files.count(table + ".packtmp")) marked = files;
  };
  {
    xbase::ScopedStandardEnv cutting(&env);
    ASSERT_TRUE(DataDictionary(folder, {kReq}).pack({"A01REQ"})[0].ok);
  }
  ASSERT_FALSE(marked.empty());
  PowerCutEnv::writeState(marked, folder, state);
  ASSERT_TRUE(QFile::rename(fileIn(state, "A01REQ.fpt"), fileIn(state, "A01REQ.fpt") + ".packold"));
  const TableStatus st = DataDictionary(state, {kReq}).inspect("A01REQ");
  EXPECT_NE(st.state, TableState::Sound);
  EXPECT_NE(st.detail.find("a pack was cut short"), std::string::npos) << st.detail;
  EXPECT_EQ(st.detail.find("missing"), std::string::npos) << st.detail;
  EXPECT_EQ(checkOpened(state, e, true), "");
}

// ---- With SyncWrites =0 a cut may leave what only the maintenance mends.

void copyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files))
    QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

std::uint32_t recordsOf(const QString& folder, bool withDeleted) {
  xbase::OpenOptions o;
  o.locks.attempts = 1;
  auto t = xbase::Table::open(fileIn(folder, "A01REQ.dbf"), o);
  std::uint32_t n = 0;
  for (xbase::Scanner s(*t); s.next();) n += withDeleted || !s.view().deleted();
  return n;
}

bool says(const Report& r, const std::string& text) {
  return r.size() == 1 && r[0].ok && r[0].message.find(text) != std::string::npos;
}

// The memo file lost its last memos while the records pointing at them
// reached the disk: the check finds it, Pack and Rebuild blank those
// pointers and say so, and every other memo stays.
TEST(MaintenancePowerCut, MemoPointersPastTheEndAreFoundAndBlankedByPackAndRebuild) {
  const velm::testing::ScopedSyncWrites sync(false);
  QTemporaryDir dir;
  const QString damaged = dir.filePath("DAMAGED");
  QDir().mkpath(damaged);
  const Expected e = makeRequests(damaged);
  std::string lostId;
  {
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(fileIn(damaged, "A01REQ.dbf"), o);
    // The last live request with a memo: its blocks end the memo file.
    xbase::Row r(*t);
    for (std::uint32_t n = t->recordCount(); n >= 1 && lostId.empty(); --n) {
      t->readRecord(n, r);
      if (!r.deleted() && !r.memoBytes(2).isEmpty()) lostId = r.text(0).toStdString();
    }
    const auto block = xbase::field::memoBlock(r.data() + t->field(2).offset, t->field(2).width);
    const std::uint64_t cut = std::uint64_t(block) * t->memoBlockSize();
    t->close();
    QFile::resize(fileIn(damaged, "A01REQ.fpt"), static_cast<qint64>(cut));
  }
  const TableStatus st = DataDictionary(damaged, {kReq}).inspect("A01REQ");
  EXPECT_EQ(st.state, TableState::CannotOpen);
  EXPECT_NE(st.detail.find("memo"), std::string::npos) << st.detail;

  for (const Operation op : {&DataDictionary::pack, &DataDictionary::rebuild}) {
    const QString folder = dir.filePath(op == &DataDictionary::pack ? "PACK" : "REBUILD");
    copyFolder(damaged, folder);
    DataDictionary dd(folder, {kReq});
    const Report r = (dd.*op)({"A01REQ"});
    EXPECT_TRUE(says(r, "pointed past the end of the memo file (a power cut): blanked")) << r[0].message;
    EXPECT_EQ(dd.inspect("A01REQ").state, TableState::Sound) << dd.inspect("A01REQ").detail;
    xbase::OpenOptions o;
    auto t = xbase::Table::open(fileIn(folder, "A01REQ.dbf"), o);
    int seen = 0;
    for (xbase::Scanner s(*t); s.next();) {
      const std::string id = s.view().text(0).toStdString();
      const QByteArray memo = s.view().memoBytes(2);
      EXPECT_EQ(memo, id == lostId ? QByteArray() : memoOf(id, std::stoi(id) - 140)) << id;
      seen += e.live.count(id);
    }
    EXPECT_EQ(seen, static_cast<int>(e.live.size()));
  }
}

// Records inside the header's count that never reached the disk (zero
// bytes, the first perhaps the end-of-file mark), at the end and in the middle: the check reports them,
// Reindex marks them deleted, Pack and Rebuild drop them, each saying how many.
TEST(MaintenancePowerCut, RecordsNeverWrittenAreReportedAndDroppedByTheRepairs) {
  const velm::testing::ScopedSyncWrites sync(false);
  QTemporaryDir dir;
  const QString damaged = dir.filePath("DAMAGED");
  QDir().mkpath(damaged);
  makeRequests(damaged);
  std::uint32_t count = 0;
  {
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(fileIn(damaged, "A01REQ.dbf"), o);
    count = t->recordCount();
    const std::size_t len = static_cast<std::size_t>(t->recordLength());
    const std::string zeros(len * 2, '\0');
    // Record 3 (live) and two appended records, their count on the disk.
    t->file().writeAt(static_cast<std::uint64_t>(t->headerLength()) + 2 * len, zeros.data(), len);
    t->file().writeAt(static_cast<std::uint64_t>(t->headerLength()) + count * len, zeros.data(),
                      zeros.size());
    // The first of them still begins with the end-of-file mark that stood
    // there before the append that never came.
    t->file().writeAt(static_cast<std::uint64_t>(t->headerLength()) + count * len, "\x1A", 1);
    const std::uint32_t claimed = count + 2;
    const char le[4] = {char(claimed & 0xFF), char((claimed >> 8) & 0xFF), char((claimed >> 16) & 0xFF),
                        char(claimed >> 24)};
    t->file().writeAt(4, le, 4);
    t->file().sync();
  }
  const TableStatus st = DataDictionary(damaged, {kReq}).inspect("A01REQ");
  EXPECT_EQ(st.state, TableState::IndexNeedsRepair);
  EXPECT_NE(st.detail.find("3 record(s) never written"), std::string::npos) << st.detail;

  const std::uint32_t live = 20, deleted = 10;  // as makeRequests leaves them
  struct Case {
    Operation op;
    const char* folder;
    const char* says;
    std::uint32_t records;  // deleted ones included
  } cases[] = {{&DataDictionary::reindex, "REINDEX",
                "3 record(s) were never written (zero bytes, a power cut): "
                "marked deleted; Pack removes them",
                count + 2},
               {&DataDictionary::pack, "PACK",
                "3 record(s) were never written (zero bytes, a power cut): dropped", live - 1},
               {&DataDictionary::rebuild, "REBUILD",
                "3 record(s) were never written (zero bytes, a power cut): dropped", live - 1 + deleted}};
  for (const Case& c : cases) {
    const QString folder = dir.filePath(c.folder);
    copyFolder(damaged, folder);
    DataDictionary dd(folder, {kReq});
    const Report r = (dd.*c.op)({"A01REQ"});
    EXPECT_TRUE(says(r, c.says)) << c.folder << ": " << r[0].message;
    EXPECT_EQ(dd.inspect("A01REQ").state, TableState::Sound)
        << c.folder << ": " << dd.inspect("A01REQ").detail;
    EXPECT_EQ(recordsOf(folder, true), c.records) << c.folder;
    EXPECT_EQ(recordsOf(folder, false), live - 1) << c.folder;
  }
}

// Saves, edits and deletions with syncing off, cut at random writes: every
// state the check does not call sound is made sound by the repair the
// maintenance ticks for it (Rebuild for a table that cannot be read whole,
// Reindex for an index), after which the program opens it and reads every
// memo.
TEST(MaintenancePowerCut, WithoutSyncingTheRepairTheCheckAsksForMendsEveryState) {
  const velm::testing::ScopedSyncWrites sync(false);
  QTemporaryDir dir;
  const QString folder = dir.filePath("DATA");
  QDir().mkpath(folder);
  makeRequests(folder);
  // Other cut states by hand: VELM_CUT_SEED=n.
  const int seed = qEnvironmentVariableIntValue("VELM_CUT_SEED");
  PowerCutEnv env(*xbase::Env::posixUnmapped(), seed > 0 ? static_cast<unsigned>(seed) : 3u);
  env.adoptFolder(folder);
  env.cutWritesOneIn = 7;
  std::map<std::string, int> found;  // what the check said, by its first words
  int states = 0;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut cut, const std::string& where) {
    const std::string when =
        std::string(PowerCutEnv::name(cut)) + " at " + where + " (state " + std::to_string(states) + ")";
    const QString state = dir.filePath(QStringLiteral("S%1").arg(states++));
    PowerCutEnv::writeState(files, folder, state);
    xbase::ScopedStandardEnv real(nullptr);
    DataDictionary dd(state, {kReq});
    // As the administrator does: check, repair what it lists, check again
    // (a change put back may show what lay under it).
    std::string faults;
    TableStatus st = dd.inspect("A01REQ");
    for (int round = 0; round < 3 && st.state != TableState::Sound; ++round) {
      ++found[st.detail.find("never written") != std::string::npos ? "records never written"
              : st.detail.find("memo") != std::string::npos        ? "a memo past the end of the memo file"
              : st.detail.find("claims") != std::string::npos      ? "a count past the end of the file"
              : st.detail.find("half-done") != std::string::npos   ? "a change to put back"
                                                                   : "an index that does not match"];
      faults += st.detail + "; ";
      const Report r =
          st.state == TableState::IndexNeedsRepair ? dd.reindex({"A01REQ"}) : dd.rebuild({"A01REQ"});
      EXPECT_TRUE(r[0].ok) << when << ": " << faults << "the repair: " << r[0].message;
      st = dd.inspect("A01REQ");
    }
    EXPECT_EQ(st.state, TableState::Sound) << when << ": " << faults << "after the repairs: " << st.detail;
    try {
      xbase::OpenOptions o;
      o.locks.attempts = 1;
      auto t = xbase::Table::open(fileIn(state, "A01REQ.dbf"), o);
      EXPECT_EQ(xbase::StructuralIndex::of(*t)->check(*t), "") << when;
      std::set<std::string> ids;
      for (xbase::Scanner s(*t); s.next();) {
        s.view().memoBytes(2);
        if (s.view().deleted()) continue;
        const std::string id = s.view().text(0).toStdString();
        EXPECT_FALSE(id.empty()) << when << ": record " << s.recno() << " listed with no number";
        EXPECT_TRUE(ids.insert(id).second) << when << ": " << id << " listed twice";
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << when << ": " << faults << e.what();
    }
    QDir(state).removeRecursively();
  };
  {
    xbase::ScopedStandardEnv cutting(&env);
    xbase::OpenOptions o;
    o.locks.attempts = 1;
    auto t = xbase::Table::open(fileIn(folder, "A01REQ.dbf"), o);
    xbase::Row r(*t);
    for (int n = 30; n < 60 && !HasFailure(); ++n) {
      const std::string id = idAt(n);
      r.clear();
      r.setBytes(0, id);
      r.setBytes(1, nameOf(id));
      r.setMemo(2, memoOf(id, n));
      t->append(r);
      const std::uint32_t older = static_cast<std::uint32_t>(1 + (n * 7) % 30);
      t->readRecord(older, r);
      r.setMemo(2, memoOf(r.text(0).toStdString(), n) + "grown");
      t->update(older, r);
      if (n % 4 == 0) t->setDeleted(older, true);
    }
  }
  env.onCut = nullptr;
  for (const auto& [what, n] : found) std::printf("%d states: %s\n", n, what.c_str());
  std::printf("%d cut states\n", states);
  EXPECT_GT(states, 50);
  EXPECT_TRUE(found.count("a memo past the end of the memo file")) << "none among the states";
  EXPECT_TRUE(found.count("records never written")) << "none among the states";
}

}  // namespace
}  // namespace velm::schema
