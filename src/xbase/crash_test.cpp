// Writers that die in the middle of a change (SIGKILL, a failed write) in
// shared mode: afterwards, without a reindex, every row is whole, every memo
// belongs to its row, the index is sound and other readers still walk it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "platform/vlmfonctions.h"
#include "testing/PowerCutEnv.h"
#include "testing/Sanitized.h"
#include "testing/SyncWrites.h"
#include "xbase/cdx_index.h"
#include "xbase/cdx_pager.h"
#include "xbase/coding.h"
#include "xbase/journal.h"

namespace velm::xbase {
namespace {

// A row's fields all follow from its id and version, so a row mixed from
// two writes, or a memo of another row or version, shows.
enum Field { kId, kName, kNum, kVer, kNote };

std::uint32_t mix(const std::string& id, int ver) {
  std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(ver);
  for (char c : id) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

std::string nameFor(std::uint32_t h) {
  std::string s(12, ' ');
  for (std::size_t i = 0; i < s.size(); ++i, h = h * 1103515245u + 12345u) s[i] = char('A' + (h >> 16) % 26);
  return s;
}

// From a few bytes to several blocks, so updates both rewrite memos in place
// and move them.
QByteArray memoFor(const std::string& id, int ver, std::uint32_t h) {
  return QByteArray::fromStdString(id + " v" + std::to_string(ver) + " ") +
         QByteArray(static_cast<qsizetype>(h % 300), char('a' + ver % 26));
}

void fill(Row& r, const std::string& id, int ver) {
  const std::uint32_t h = mix(id, ver);
  r.setBytes(kId, id);
  r.setBytes(kName, nameFor(h));
  r.setNumber(kNum, h % 1000000);
  r.setNumber(kVer, ver);
  r.setMemo(kNote, memoFor(id, ver, h));
}

std::string idOf(const RowView& v) { return std::string(platform::withoutTrailingBlanks(v.raw(kId))); }

std::unique_ptr<Table> openShared(const QString& path, Env* env) {
  OpenOptions o;
  o.env = env;
  o.locks.attempts = -1;
  return Table::open(path, o);
}

const std::vector<TagDef> kTags = {
    {"ID", "ID", "", false, false}, {"NAME", "NAME+ID", "", false, false}, {"NUM", "NUM", "", false, true}};

QString makeTable(const QString& path, Env* env = nullptr) {
  CreateOptions co;
  co.env = env;
  auto t = Table::create(path,
                         {FieldDef("ID", 'C', 8), FieldDef("NAME", 'C', 12), FieldDef("NUM", 'N', 8),
                          FieldDef("VER", 'N', 6), FieldDef("NOTE", 'M', 4)},
                         co);
  StructuralIndex::create(*t, kTags);
  t->close();
  return path;
}

// A row's fields and memo as its id and version make them; returns the
// version.
int expectWhole(const RowView& v, Row& want, const std::string& at) {
  const int ver = static_cast<int>(v.integer(kVer));
  fill(want, idOf(v), ver);
  EXPECT_EQ(v.raw(kName), RowView(want).raw(kName)) << at;
  EXPECT_EQ(v.raw(kNum), RowView(want).raw(kNum)) << at;
  EXPECT_EQ(v.memoBytes(kNote), want.memoBytes(kNote)) << at;
  return ver;
}

// Every row whole, its memo its own (its id and version, blocks no other row
// points into), ids unique, and the index matching the rows. Returns the
// rows by id.
std::map<std::string, int> expectSound(const QString& path, Env* env, const std::string& when) {
  auto t = openShared(path, env);  // no reindex: opening puts back what a dead writer left
  const std::string fault = StructuralIndex::of(*t)->check(*t);
  EXPECT_EQ(fault, "") << when;
  std::map<std::string, int> rows;
  std::set<std::uint32_t> blocks;
  Row want(*t);
  for (Scanner s(*t); s.next();) {
    const RowView v = s.view();
    const std::string id = idOf(v);
    const std::string at = when + ", record " + std::to_string(s.recno()) + " " + id;
    const int ver = expectWhole(v, want, at);
    const std::uint32_t block = field::memoBlock(v.raw(kNote).data(), 4);
    EXPECT_TRUE(block == 0 || blocks.insert(block).second) << at << ": memo block shared";
    EXPECT_TRUE(rows.emplace(id, ver).second) << at << ": id twice";
    if (::testing::Test::HasFailure()) break;
  }
  return rows;
}

// index_dump (libdbd-xbase-perl) walks each tag over every record.
void expectOtherReadersWalk(const QString& cdx, std::uint32_t count) {
  for (const auto& [tag, type] :
       {std::pair{"ID", "-type=char"}, {"NAME", "-type=char"}, {"NUM", "-type=num"}}) {
    QProcess p;
    p.start(QStringLiteral("index_dump"), {type, cdx, tag});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::set<std::uint32_t> recnos;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
      if (!l.isEmpty()) recnos.insert(l.mid(l.lastIndexOf(' ') + 1).toUInt());
    EXPECT_EQ(recnos.size(), count) << tag;
    EXPECT_EQ(recnos.empty() ? 0u : *recnos.rbegin(), count) << tag;
  }
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child side: appends and updates until killed; says so on `ready`
// after its first append.
[[noreturn]] void writeUntilKilled(const QString& path, Env* env, int who, unsigned seed, int ready) {
  try {
    auto t = openShared(path, env);
    std::mt19937 rng(seed);
    Row r(*t);
    for (int seq = 0;;) {
      const std::uint32_t n = t->recordCount();
      if (n == 0 || rng() % 10 < 6) {
        char id[16];
        std::snprintf(id, sizeof id, "%02d%06d", who % 100, seq++);
        r.clear();
        fill(r, id, 0);
        t->append(r);
        if (seq == 1 && ::write(ready, "1", 1) != 1) break;
        continue;
      }
      const std::uint32_t rec = 1 + rng() % n;
      t->lockRecord(rec);
      if (rec > t->recordCount()) {
        // An append whose writer died was put back under the lock.
        t->unlockRecord(rec);
        continue;
      }
      t->readRecord(rec, r);
      if (rng() % 8 == 0) {
        t->setDeleted(rec, !r.deleted());
      } else {
        fill(r, idOf(r), static_cast<int>(r.integer(kVer)) + 1);
        t->update(rec, r);
      }
      t->unlockRecord(rec);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "writer %d: %s\n", who, e.what());
  }
  _exit(3);
}

void killWritersInALoop(Env* env, unsigned seed) {
  QTemporaryDir dir;
  const QString path = makeTable(dir.filePath("crash.dbf"));
  std::mt19937 rng(seed);
  constexpr int kRounds = 12, kWriters = 3;
  for (int round = 0; round < kRounds; ++round) {
    pid_t pids[kWriters];
    int ready[kWriters][2];
    for (int w = 0; w < kWriters; ++w) {
      ASSERT_EQ(::pipe(ready[w]), 0);
      pids[w] = ::fork();
      ASSERT_GE(pids[w], 0);
      if (pids[w] == 0) writeUntilKilled(path, env, round * kWriters + w, rng(), ready[w][1]);
      ::close(ready[w][1]);
    }
    // Each one at a random moment once it is under way, however slow the
    // machine.
    for (int w = 0; w < kWriters; ++w) {
      char c;
      EXPECT_EQ(::read(ready[w][0], &c, 1), 1) << "writer " << w << " never got going";
      ::close(ready[w][0]);
      ::usleep(500 + rng() % 15000);
      ::kill(pids[w], SIGKILL);
    }
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a writer stopped on its own";
    }
    expectSound(path, env, "round " + std::to_string(round));
    if (::testing::Test::HasFailure()) return;
  }
  const auto rows = expectSound(path, env, "at the end");
  EXPECT_GE(rows.size(), std::size_t{kRounds * kWriters});
  expectOtherReadersWalk(dir.filePath("crash.cdx"), static_cast<std::uint32_t>(rows.size()));
}

TEST(Crash, WritersKilledAtRandomLeaveEverythingWholeMapped) { killWritersInALoop(Env::posix(), 1); }

TEST(Crash, WritersKilledAtRandomLeaveEverythingWholeUnmapped) {
  killWritersInALoop(Env::posixUnmapped(), 2);
}

// Kills its process (SIGKILL) where `killHere` says, asked before every
// write, rename and removal. Files map nothing, so every write is seen.
class KillEnv : public Env {
 public:
  enum class Op { Write, Rename, Remove };
  std::function<bool(Op, const QString& path, std::size_t bytes)> killHere;

  std::unique_ptr<File> open(const QString& p, OpenMode m) override { return wrap(inner_.open(p, m)); }
  std::unique_ptr<File> create(const QString& p) override { return wrap(inner_.create(p)); }
  bool exists(const QString& p) override { return inner_.exists(p); }
  void remove(const QString& p) override {
    check(Op::Remove, p, 0);
    inner_.remove(p);
  }
  void rename(const QString& a, const QString& b) override {
    check(Op::Rename, a, 0);
    inner_.rename(a, b);
  }
  void sleepMs(int ms) override { inner_.sleepMs(ms); }

 private:
  void check(Op op, const QString& p, std::size_t n) {
    if (killHere && killHere(op, p, n)) ::raise(SIGKILL);
  }
  class KillFile : public File {
   public:
    KillFile(std::unique_ptr<File> f, KillEnv& env) : f_(std::move(f)), env_(env) {}
    std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
      return f_->readAt(off, buf, n);
    }
    void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
      env_.check(Op::Write, path(), n);
      f_->writeAt(off, buf, n);
    }
    std::uint64_t size() override { return f_->size(); }
    void truncate(std::uint64_t size) override { f_->truncate(size); }
    void sync() override { f_->sync(); }
    bool tryLock(std::uint64_t off, std::uint64_t len, LockKind k) override {
      return f_->tryLock(off, len, k);
    }
    void unlock(std::uint64_t off, std::uint64_t len) override { f_->unlock(off, len); }
    const QString& path() const override { return f_->path(); }

   private:
    std::unique_ptr<File> f_;
    KillEnv& env_;
  };
  std::unique_ptr<File> wrap(std::unique_ptr<File> f) {
    return std::make_unique<KillFile>(std::move(f), *this);
  }
  Env& inner_ = *Env::posixUnmapped();
};

// Kills at the n-th write after a journal went out: a writer that dies while
// its journal is not yet marked done (the last write is that mark).
void killInChange(KillEnv& env, int n) {
  env.killHere = [n, left = 0](KillEnv::Op, const QString& path, std::size_t bytes) mutable {
    if (left > 0 && --left == 0) return true;
    if (path.endsWith("-journal") && bytes > 32) left = n;
    return false;
  };
}

// Makes `change` in a child writer of `path` that is killed at the n-th
// write after its journal went out; returns the child's wait status.
int changeKilledAt(const QString& path, int n, const std::function<void(Table&, Row&)>& change) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    KillEnv env;
    auto t = openShared(path, &env);
    Row w(*t);
    killInChange(env, n);
    change(*t, w);
    _exit(0);
  }
  int status = 0;
  EXPECT_GE(pid, 0);
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return status;
}

// True when the child's change went through before its n-th write after
// the journal (a change has more than three); otherwise it was killed.
bool changeWentThrough(int status, int n, const std::string& when) {
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << when;
    EXPECT_GT(n, 3) << when;
    return true;
  }
  EXPECT_TRUE(WIFSIGNALED(status)) << when;
  return false;
}

// A writer killed at each write of its change, while it holds the journal
// open; a second writer, which had the table open all along, then takes the
// lock: it puts the change back and goes on.
// With `check`, xbasetool check comes first: it reports the change left
// half-done and changes nothing, so the journal is still there to put back.
TEST(Crash, WriterKilledHoldingTheJournalIsRolledBackByTheNext) {
  for (const auto& [update, check] : {std::pair{false, false}, {true, false}, {false, true}}) {
    for (int n = 1;; ++n) {
      const std::string when = std::string(update ? "update" : "append") + (check ? ", checked" : "") +
                               ", killed at write " + std::to_string(n);
      QTemporaryDir dir;
      const QString path = makeTable(dir.filePath("held.dbf"));
      auto second = openShared(path, nullptr);
      Row r(*second);
      for (const char* id : {"A", "B", "C"}) {
        fill(r, id, 0);
        second->append(r);
      }
      const int status = changeKilledAt(path, n, [update = update](Table& t, Row& w) {
        if (update) {
          // The same length: the memo is rewritten in place.
          t.readRecord(2, w);
          QByteArray memo = w.memoBytes(kNote);
          memo.fill('Z');
          w.setMemo(kNote, memo);
          w.setBytes(kName, "CHANGED");
          t.update(2, w);
        } else {
          fill(w, "D", 0);
          t.append(w);
        }
      });
      if (changeWentThrough(status, n, when)) break;  // pages, record, count or date, change count, done
      EXPECT_TRUE(Journal::open(*Env::posix(), dir.filePath("held.cdx"), false, false)->hot()) << when;
      if (check) {
        const QByteArray dbf = fileBytes(path), cdx = fileBytes(dir.filePath("held.cdx"));
        QProcess tool;
        tool.start(QStringLiteral(VELM_BINARY_DIR "/src/xbase/xbasetool"), {"check", path});
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 1) << when;
        EXPECT_TRUE(tool.readAllStandardError().contains("half-done")) << when;
        EXPECT_TRUE(Journal::open(*Env::posix(), dir.filePath("held.cdx"), false, false)->hot()) << when;
        EXPECT_EQ(fileBytes(path), dbf) << when;
        EXPECT_EQ(fileBytes(dir.filePath("held.cdx")), cdx) << when;
      }
      fill(r, "E", 0);
      EXPECT_EQ(second->append(r), 4u) << when;
      const auto rows = expectSound(path, nullptr, when);
      EXPECT_EQ(rows, (std::map<std::string, int>{{"A", 0}, {"B", 0}, {"C", 0}, {"E", 0}})) << when;
      EXPECT_FALSE(Journal::open(*Env::posix(), dir.filePath("held.cdx"), false, false)->hot()) << when;
      if (HasFailure()) return;
    }
  }
}

// Every entry of every tag, as a cursor walks them under the index's read
// lock (nothing of the table read).
std::vector<std::string> tagEntries(Table& t) {
  std::vector<std::string> out;
  for (const auto& tag : StructuralIndex::of(t)->tags()) {
    CdxCursor c(tag->cdx());
    for (bool ok = c.first(); ok; ok = c.next())
      out.push_back(tag->name() + " " +
                    std::string(reinterpret_cast<const char*>(c.key()), static_cast<std::size_t>(tag->keyLen())) +
                    " " + std::to_string(c.recno()));
  }
  return out;
}

// A reader whose cache of the index is good, as far as the change count he
// last saw goes, and a writer killed at each write of its change: between
// its pages, after the table's bytes, with the count odd. The reader's next
// read of the index puts the change back first and then reads the index as
// it was.
TEST(Crash, AReaderWithTheIndexCachedStillRollsBackAHalfDoneChange) {
  for (const bool update : {false, true}) {
    for (int n = 1;; ++n) {
      const std::string when = std::string(update ? "update" : "append") + ", killed at write " + std::to_string(n);
      QTemporaryDir dir;
      const QString path = makeTable(dir.filePath("cached.dbf"));
      auto reader = openShared(path, nullptr);
      Row r(*reader);
      for (const char* id : {"A", "B", "C"}) {
        fill(r, id, 0);
        reader->append(r);
      }
      const std::vector<std::string> before = tagEntries(*reader);
      ASSERT_EQ(before.size(), 9u);
      const int status = changeKilledAt(path, n, [update](Table& t, Row& w) {
        if (update) {
          t.readRecord(2, w);
          fill(w, "B", 1);  // new keys in two tags, the memo moved or rewritten
          t.update(2, w);
        } else {
          fill(w, "D", 0);
          t.append(w);
        }
      });
      if (changeWentThrough(status, n, when)) break;
      ASSERT_TRUE(Journal::open(*Env::posix(), dir.filePath("cached.cdx"), false, false)->hot()) << when;
      EXPECT_EQ(tagEntries(*reader), before) << when;
      EXPECT_FALSE(Journal::open(*Env::posix(), dir.filePath("cached.cdx"), false, false)->hot()) << when;
      EXPECT_EQ(reader->recordCount(), 3u) << when;
      reader.reset();
      const auto rows = expectSound(path, nullptr, when);
      EXPECT_EQ(rows, (std::map<std::string, int>{{"A", 0}, {"B", 0}, {"C", 0}})) << when;
      if (HasFailure()) return;
    }
  }
}

// A journal shorter than its header (its maker died making it) reads as
// done: the table opens, and the next change writes the journal whole, so a
// writer killed in the middle of it is still rolled back.
TEST(Crash, AJournalCutShortAtItsMakingServesTheNextChange) {
  QTemporaryDir dir;
  const QString path = makeTable(dir.filePath("short.dbf"));
  {
    auto t = openShared(path, nullptr);
    Row r(*t);
    for (const char* id : {"A", "B", "C"}) {
      fill(r, id, 0);
      t->append(r);
    }
  }
  const QString journal = Journal::pathFor(dir.filePath("short.cdx"));
  ASSERT_TRUE(QFile::resize(journal, 12));
  EXPECT_FALSE(Journal::open(*Env::posixUnmapped(), dir.filePath("short.cdx"), true, false)->hot());
  const int status = changeKilledAt(path, 2, [](Table& t, Row& w) {
    fill(w, "D", 0);
    t.append(w);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Journal::open(*Env::posix(), dir.filePath("short.cdx"), false, false)->hot());
  const auto rows = expectSound(path, nullptr, "after a journal cut short");
  EXPECT_EQ(rows, (std::map<std::string, int>{{"A", 0}, {"B", 0}, {"C", 0}}));
}

// A secret overwritten in a row stays in the journal's before-images until
// the writer forgets them; afterwards the journal holds none of it, and
// still puts back the change of a writer that dies.
TEST(Journal, ForgottenBeforeImagesLeaveNoTraceAndTheJournalStillRollsBack) {
  for (Env* env : {Env::posix(), Env::posixUnmapped()}) {
    QTemporaryDir dir;
    const QString path = makeTable(dir.filePath("secret.dbf"));
    const QString journal = dir.filePath("secret.cdx-journal");
    {
      auto t = openShared(path, env);
      Row r(*t);
      for (const char* id : {"A", "B"}) {
        fill(r, id, 0);
        t->append(r);
      }
      t->readRecord(2, r);
      r.setBytes(kName, "OLDSECRET");
      t->update(2, r);
      r.setBytes(kName, "blank");
      t->update(2, r);
      ASSERT_TRUE(fileBytes(journal).contains("OLDSECRET")) << "the journal keeps what a change overwrote";
      t->forgetOverwritten();
      EXPECT_FALSE(fileBytes(journal).contains("OLDSECRET"));
      EXPECT_FALSE(fileBytes(path).contains("OLDSECRET"));
      EXPECT_FALSE(Journal::open(*Env::posix(), dir.filePath("secret.cdx"), false, false)->hot());
      // Its next change is journaled as before.
      r.setBytes(kName, "AGAIN");
      t->update(2, r);
      EXPECT_TRUE(fileBytes(journal).contains("blank"));
      fill(r, "B", 0);
      t->update(2, r);
    }
    const int status = changeKilledAt(path, 1, [](Table& t, Row& w) {
      t.readRecord(1, w);
      w.setBytes(kName, "HALFDONE");
      t.update(1, w);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto rows = expectSound(path, nullptr, "after a wipe");
    EXPECT_EQ(rows, (std::map<std::string, int>{{"A", 0}, {"B", 0}}));
    EXPECT_FALSE(fileBytes(path).contains("HALFDONE"));
  }
}

// Counts how often the journal is looked for (exists, open or create).
class JournalLooks : public Env {
 public:
  int looks = 0;
  std::unique_ptr<File> open(const QString& p, OpenMode m) override { return inner_.open(count(p), m); }
  std::unique_ptr<File> create(const QString& p) override { return inner_.create(count(p)); }
  bool exists(const QString& p) override { return inner_.exists(count(p)); }
  void remove(const QString& p) override { inner_.remove(p); }
  void rename(const QString& a, const QString& b) override { inner_.rename(a, b); }
  void sleepMs(int ms) override { inner_.sleepMs(ms); }

 private:
  const QString& count(const QString& p) {
    looks += p.endsWith("-journal");
    return p;
  }
  Env& inner_ = *Env::posixUnmapped();
};

// Three rows, and no journal beside the index, as in a table another
// program made.
QString tableWithoutJournal(const QTemporaryDir& dir, const char* name) {
  const QString path = makeTable(dir.filePath(name));
  OpenOptions o;
  o.exclusive = true;
  auto t = Table::open(path, o);
  Row r(*t);
  for (const char* id : {"A", "B", "C"}) {
    fill(r, id, 0);
    t->append(r);
  }
  t->close();
  const QString journal = Journal::pathFor(StructuralIndex::pathFor(*Env::posix(), path));
  EXPECT_TRUE(QFile::remove(journal)) << "the index comes with its journal";
  return path;
}

// A user who may write holds the journal from his open on, making it when
// there is none yet: his locks and reads look for no file, however many
// he takes before his first change.
TEST(Journal, AUserWhoMayWriteLooksForItOnlyWhenOpening) {
  QTemporaryDir dir;
  const QString path = tableWithoutJournal(dir, "looks.dbf");
  ASSERT_FALSE(QFile::exists(dir.filePath("looks.cdx-journal")));
  JournalLooks env;
  auto t = openShared(path, &env);
  EXPECT_TRUE(QFile::exists(dir.filePath("looks.cdx-journal")));
  EXPECT_FALSE(Journal::open(*Env::posix(), dir.filePath("looks.cdx"), false, false)->hot());
  const int opening = env.looks;
  for (int i = 0; i < 20; ++i) {
    t->lockRecord(2);
    t->unlockRecord(2);
    EXPECT_EQ(StructuralIndex::of(*t)->check(*t), "");
  }
  Row r(*t);
  fill(r, "D", 0);
  t->append(r);
  EXPECT_EQ(env.looks, opening);
  // A second user finds it at his open and keeps it as well.
  JournalLooks other;
  auto second = openShared(path, &other);
  EXPECT_EQ(second->recordCount(), 4u);
  EXPECT_EQ(other.looks, 1);  // opened straight away
}

// A writer killed in the middle of an append, after its new count reached
// the header: whoever opens the table next puts the append back at the open
// and counts without it, though the header read before the index's open
// still had the new count.
TEST(Crash, AnOpenThatPutsBackACutAppendCountsWithoutIt) {
  for (int n = 1;; ++n) {
    const std::string when = "killed at write " + std::to_string(n);
    QTemporaryDir dir;
    const QString path = makeTable(dir.filePath("cut.dbf"));
    {
      auto t = openShared(path, nullptr);
      Row r(*t);
      for (const char* id : {"A", "B", "C"}) {
        fill(r, id, 0);
        t->append(r);
      }
    }
    const int status = changeKilledAt(path, n, [](Table& t, Row& w) {
      fill(w, "D", 0);
      t.append(w);
    });
    if (changeWentThrough(status, n, when)) break;
    auto t = openShared(path, nullptr);
    EXPECT_FALSE(Journal::open(*Env::posix(), dir.filePath("cut.cdx"), false, false)->hot()) << when;
    EXPECT_EQ(t->knownRecordCount(), 3u) << when;
    Row r(*t);
    EXPECT_THROW(t->readRecord(4, r), Error) << when;
    if (HasFailure()) return;
  }
}

// A table closed in the middle of a batch (its window closed, its dataset
// reopened) drops the batch whole: nothing of it reaches the files, the locks
// it held are free, and the batch's own end finds nothing left to undo.
TEST(Crash, ATableClosedInsideABatchDropsTheBatchWhole) {
  QTemporaryDir dir;
  const QString path = makeTable(dir.filePath("cut.dbf"));
  OpenOptions o;
  o.locks.attempts = 1;
  o.syncJournal = true;
  auto t = Table::open(path, o);
  Row r(*t);
  for (const char* id : {"A", "B"}) {
    fill(r, id, 0);
    t->append(r);
  }
  {
    Table::Batch batch(*t);
    t->readRecord(1, r);
    fill(r, "A", 1);
    t->update(1, r);
    for (const char* id : {"C", "D", "E"}) {
      r.clear();
      fill(r, id, 0);
      t->append(r);
    }
    t->close();
  }
  EXPECT_EQ(expectSound(path, nullptr, "after the close"), (std::map<std::string, int>{{"A", 0}, {"B", 0}}));
  auto other = Table::open(path, o);
  Row w(*other);
  fill(w, "F", 0);
  EXPECT_NO_THROW(other->append(w));
  EXPECT_NO_THROW(other->lockRecord(1));
  EXPECT_EQ(other->recordCount(), 3u);
}

// A memo changed inside a batch takes new blocks (a shared write never
// rewrites blocks in place) and waits with the batch: nothing of the batch
// reaches the file before its commit (a BatchGroup commits its tables in
// order).
TEST(Crash, ABatchsMemoChangeWaitsForItsCommit) {
  QTemporaryDir dir;
  const QString path = makeTable(dir.filePath("cut.dbf"));
  OpenOptions o;
  o.locks.attempts = 1;
  o.syncJournal = true;
  auto t = Table::open(path, o);
  Row r(*t);
  fill(r, "A", 0);
  t->append(r);
  const auto countOnDisk = [&] {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray head = f.read(8);
    return le32(reinterpret_cast<const std::uint8_t*>(head.constData()) + 4);
  };
  {
    Table::Batch batch(*t);
    r.clear();
    fill(r, "B", 0);
    t->append(r);
    t->readRecord(1, r);
    fill(r, "A", 1);  // another memo, which would fit the old blocks
    t->update(1, r);
    EXPECT_EQ(countOnDisk(), 1u);
    EXPECT_EQ(expectSound(path, nullptr, "before the commit"), (std::map<std::string, int>{{"A", 0}}));
    batch.commit();
  }
  EXPECT_EQ(countOnDisk(), 2u);
  t.reset();
  EXPECT_EQ(expectSound(path, nullptr, "after the commit"), (std::map<std::string, int>{{"A", 1}, {"B", 0}}));
}

// A user who opened the table while there was no journal (read-only: he
// cannot make one) still finds the one a writer makes afterwards: what that
// writer left half-done when killed is put back before the index is read.
TEST(Crash, AJournalMadeAfterTheTableWasOpenedIsStillRolledBack) {
  for (int n = 1;; ++n) {
    const std::string when = "killed at write " + std::to_string(n);
    QTemporaryDir dir;
    const QString path = tableWithoutJournal(dir, "late.dbf");
    const QString cdx = dir.filePath("late.cdx");
    OpenOptions ro;
    ro.readOnly = true;
    ro.locks.attempts = -1;
    auto reader = Table::open(path, ro);
    ASSERT_EQ(StructuralIndex::of(*reader)->check(*reader), "") << when;
    ASSERT_FALSE(QFile::exists(Journal::pathFor(cdx))) << when;
    const int status = changeKilledAt(path, n, [](Table& t, Row& w) {
      fill(w, "D", 0);
      t.append(w);
    });
    if (changeWentThrough(status, n, when)) break;
    ASSERT_TRUE(Journal::open(*Env::posix(), cdx, false, false)->hot()) << when;
    // The reader's next look at the index puts the change back first.
    EXPECT_EQ(StructuralIndex::of(*reader)->check(*reader), "") << when;
    EXPECT_FALSE(Journal::open(*Env::posix(), cdx, false, false)->hot()) << when;
    EXPECT_EQ(reader->recordCount(), 3u) << when;
    reader.reset();
    const auto rows = expectSound(path, nullptr, when);
    EXPECT_EQ(rows, (std::map<std::string, int>{{"A", 0}, {"B", 0}, {"C", 0}})) << when;
    if (HasFailure()) return;
  }
}

// A shared append or update that fails at any one of its writes (the
// journal's own among them) leaves the table, its memos and its index as
// they were, and the next try goes through.
TEST(Crash, ChangeFailingAtAnyWriteLeavesTableAndIndexAsTheyWere) {
  auto mem = newMemoryEnv();
  const QString path = makeTable("f.dbf", mem.get());
  {
    auto t = openShared(path, mem.get());
    Row r(*t);
    for (int i = 0; i < 40; ++i) {
      fill(r, "R" + std::to_string(i), 0);
      t->append(r);
    }
  }
  auto bytes = [&](const char* name) {
    auto f = mem->open(name, OpenMode::ReadOnly);
    std::vector<char> b(f->size());
    f->readExact(0, b.data(), b.size());
    return b;
  };
  // Versions of record 5 whose memo fits its blocks (rewritten in place),
  // and one whose memo does not (moved).
  auto blocks = [](int ver) { return (memoFor("R4", ver, mix("R4", ver)).size() + 8 + 63) / 64; };
  int fits = 1, moves = 1;
  while (blocks(fits) > blocks(0)) ++fits;
  while (blocks(moves) <= blocks(fits)) ++moves;
  int journalFaults = 0;
  for (int op = 0; op < 3; ++op) {
    for (int k = 1;; ++k) {
      const std::string when = "change " + std::to_string(op) + ", write " + std::to_string(k);
      const auto before = expectSound(path, mem.get(), when + ", before");
      const std::vector<char> cdx = bytes("f.cdx");
      FaultEnv env(*mem);
      auto t = openShared(path, &env);
      Row r(*t);
      env.failWrite(env.writes() + k);
      bool failed = false;
      try {
        if (op == 0) {
          fill(r, "NEW", 0);
          t->append(r);
        } else {
          t->readRecord(5, r);
          fill(r, "R4", op == 1 ? fits : moves);
          t->update(5, r);
        }
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Io) << when;
        failed = true;
        journalFaults += std::string(e.what()).find("-journal") != std::string::npos;
      }
      t.reset();
      if (!failed) break;
      EXPECT_EQ(expectSound(path, mem.get(), when), before) << when;
      EXPECT_EQ(bytes("f.cdx"), cdx) << when;
      if (HasFailure()) return;
    }
  }
  EXPECT_GE(journalFaults, 6);  // the journal and its mark, in every change
}

// Exclusive work killed half-way, at each of its writes, renames and
// removals: the table opens afterwards with every live row and a sound index
// (a pack past its marker is finished by that open), and the next pack
// leaves nothing beside the table's files.
TEST(Crash, PackOrReindexKilledHalfWayLeavesAUsableTable) {
  const std::set<std::string> deleted = {"P2", "P5", "P6"};
  for (const bool reindex : {false, true}) {
    for (int n = 1;; ++n) {
      const std::string when =
          std::string(reindex ? "reindex" : "pack") + " killed at step " + std::to_string(n);
      QTemporaryDir dir;
      const QString path = makeTable(dir.filePath("pack.dbf"));
      {
        auto t = openShared(path, nullptr);
        Row r(*t);
        for (int i = 0; i < 10; ++i) {
          fill(r, "P" + std::to_string(i), 0);
          t->append(r);
        }
        for (std::uint32_t rec : {3u, 6u, 7u}) t->setDeleted(rec, true);
      }
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        KillEnv env;
        OpenOptions o;
        o.env = &env;
        o.exclusive = true;
        auto t = Table::open(path, o);
        env.killHere = [n, steps = 0](KillEnv::Op, const QString&, std::size_t) mutable {
          return ++steps == n;
        };
        if (reindex)
          StructuralIndex::of(*t)->reindex(*t);
        else
          t->pack();
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      const bool done = WIFEXITED(status);
      EXPECT_TRUE(done ? WEXITSTATUS(status) == 0 : WIFSIGNALED(status)) << when;
      const auto rows = expectSound(path, nullptr, when);
      int gone = 0;
      for (int i = 0; i < 10; ++i) {
        const std::string id = "P" + std::to_string(i);
        if (!rows.count(id)) {
          EXPECT_TRUE(deleted.count(id)) << when << ": " << id << " lost";
          ++gone;
        }
      }
      EXPECT_TRUE(gone == 0 || gone == 3) << when;
      {
        OpenOptions o;
        o.exclusive = true;
        Table::open(path, o)->pack();
      }
      expectSound(path, nullptr, when + ", packed again");
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                (QStringList{"pack.cdx", "pack.cdx-journal", "pack.dbf", "pack.fpt"}))
          << when;
      if (HasFailure() || done) break;
    }
  }
}


// ------------------------------------------------------------ power cuts

using velm::testing::PowerCutEnv;

// What the workload had been told, when a cut came: the rows of saves that
// had returned (id to version), the deletions that had returned, and the one
// change under way (its id and the version or deletion it brings).
struct Returned {
  std::map<std::string, int> rows;
  std::set<std::string> deleted;
  bool packed = false;  // a pack had begun: rows deleted before it may be gone
  std::string doing;
  int doingVer = -1;  // -1: a deletion
  std::set<std::string> batch;  // appends of a batch not yet committed: all there or none
};

// Opens a crash state as the next user would (default options) and checks
// it: the table and index sound, no returned save lost, no returned
// deletion undone, nothing but the change under way differing.
void expectSurvives(const PowerCutEnv::Files& files, const Returned& r, const std::string& when) {
  auto env = PowerCutEnv::memoryState(files);
  std::unique_ptr<Table> t;
  try {
    t = openShared("cut.dbf", env.get());
  } catch (const std::exception& e) {
    ADD_FAILURE() << when << ": the next open fails: " << e.what();
    return;
  }
  EXPECT_EQ(StructuralIndex::of(*t)->check(*t), "") << when;
  std::map<std::string, std::pair<int, bool>> found;
  Row want(*t);
  for (Scanner s(*t); s.next();) {
    const RowView v = s.view();
    const std::string id = idOf(v);
    const int ver = expectWhole(v, want, when + ", " + id);
    EXPECT_TRUE(found.emplace(id, std::pair{ver, v.deleted()}).second) << when << ": " << id << " twice";
  }
  for (const auto& [id, ver] : r.rows) {
    const auto it = found.find(id);
    const bool gone = r.packed && r.deleted.count(id);
    if (it == found.end()) {
      EXPECT_TRUE(gone) << when << ": the save of " << id << " is lost";
      continue;
    }
    const auto [v, del] = it->second;
    EXPECT_TRUE(v == ver || (id == r.doing && v == r.doingVer)) << when << ": " << id << " v" << v << ", saved v" << ver;
    if (r.deleted.count(id))
      EXPECT_TRUE(del) << when << ": the deletion of " << id << " is undone";
    else
      EXPECT_TRUE(!del || (id == r.doing && r.doingVer < 0)) << when << ": " << id << " deleted";
  }
  std::size_t ofBatch = 0;
  for (const auto& [id, vd] : found) {
    ofBatch += r.batch.count(id);
    EXPECT_TRUE(r.rows.count(id) || id == r.doing || r.batch.count(id)) << when << ": " << id << " was never saved";
  }
  EXPECT_TRUE(ofBatch == 0 || ofBatch == r.batch.size()) << when << ": " << ofBatch << " of a batch's appends";
  // Readers that read to the end-of-file mark find no record past the count.
  char mark = 0;
  const std::uint64_t end = t->headerLength() + std::uint64_t(t->recordCount()) * t->recordLength();
  if (t->file().readAt(end, &mark, 1) == 1) {
    EXPECT_EQ(mark, '\x1A') << when << ": no end-of-file mark";
  }
}

// The crash tests' workload (saves, edits with memos growing past their
// blocks, deletions, batches of appends, a pack half-way) with a power cut
// at every sync point on the way and before random writes, each cut in the
// three ways; `check` gets each crash state. `sync`: the product's default,
// else the shared settings' SyncWrites =0. Returns the states checked.
int cutEverywhere(bool sync,
                  const std::function<void(const PowerCutEnv::Files&, const Returned&, const std::string&)>& check,
                  bool callsTogether = false) {
  const velm::testing::ScopedSyncWrites syncSetting(sync);
  constexpr int kOps = velm::testing::kUnderSanitizers ? 24 : 60;  // every cut is checked: fewer under the sanitizers
  PowerCutEnv env;
  env.callsTogether = callsTogether;
  makeTable("cut.dbf", &env);
  env.settle();
  env.cutWritesOneIn = 5;
  Returned r;
  int checked = 0, aroundPack = 0;
  bool packing = false;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut cut, const std::string& where) {
    ++checked;
    aroundPack += packing;
    check(files, r,
          "cut " + std::to_string(checked) + " (" + std::to_string(static_cast<int>(cut)) + ") at " + where +
              " doing " + (r.doing.empty() ? "nothing" : r.doing));
  };
  std::mt19937 rng(11);
  auto t = openShared("cut.dbf", &env);
  EXPECT_EQ(t->syncJournal(), sync);
  Row row(*t);
  std::vector<std::string> live;
  for (int op = 0; op < kOps && !::testing::Test::HasFailure(); ++op) {
    if (op == kOps / 2) {
      t.reset();
      packing = true;
      r.packed = true;
      OpenOptions o;
      o.env = &env;
      o.exclusive = true;
      Table::open("cut.dbf", o)->pack();
      packing = false;
      t = openShared("cut.dbf", &env);
      row = Row(*t);  // the row of the table closed for the pack went with it
    }
    const unsigned pick = rng() % 20;
    if (pick >= 18 && !live.empty()) {
      // Bulk work in a batch: an edit, then appends; none of it has returned
      // before the commit.
      Table::Batch batch(*t);
      const std::string edited = live[rng() % live.size()];
      std::uint32_t recno = 0;
      for (std::uint32_t n = 1; n <= t->recordCount() && !recno; ++n) {
        t->readRecord(n, row);
        if (idOf(row) == edited) recno = n;
      }
      r.doing = edited;
      r.doingVer = r.rows[edited] + 1;
      fill(row, edited, r.doingVer);
      // A memo that fits its blocks would be rewritten in place, which a
      // batch refuses: that edit is saved on its own after the commit.
      bool inPlace = false;
      try {
        t->update(recno, row);
      } catch (const Error& e) {
        if (e.code() != ErrorCode::Invalid) throw;
        inPlace = true;
      }
      for (int k = 0; k < 3; ++k) {
        const std::string id = "B" + std::to_string(op) + "_" + std::to_string(k);
        r.batch.insert(id);
        row.clear();
        fill(row, id, 0);
        t->append(row);
      }
      batch.commit();
      if (inPlace) {
        t->readRecord(recno, row);
        fill(row, edited, r.doingVer);
        t->update(recno, row);
      }
      r.rows[edited] = r.doingVer;
      for (const std::string& done : r.batch) r.rows[done] = 0, live.push_back(done);
      r.batch.clear();
    } else if (live.empty() || pick < 9) {
      const std::string id = "N" + std::to_string(op);
      r.doing = id;
      r.doingVer = 0;
      row.clear();
      fill(row, id, 0);
      t->append(row);
      r.rows[id] = 0;
      live.push_back(id);
    } else {
      const std::size_t k = rng() % live.size();
      const std::string id = live[k];
      std::uint32_t recno = 0;
      for (std::uint32_t n = 1; n <= t->recordCount() && !recno; ++n) {
        t->readRecord(n, row);
        if (idOf(row) == id) recno = n;
      }
      EXPECT_NE(recno, 0u) << id;
      if (recno == 0) break;
      r.doing = id;
      if (pick < 16) {
        r.doingVer = r.rows[id] + 1;
        fill(row, id, r.doingVer);
        t->update(recno, row);
        r.rows[id] = r.doingVer;
      } else {
        r.doingVer = -1;
        t->setDeleted(recno, true);
        r.deleted.insert(id);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
    r.doing.clear();
  }
  env.onCut = nullptr;
  t.reset();
  std::printf("power cuts checked: %d, around the pack: %d\n", checked, aroundPack);
  EXPECT_GE(checked, kOps * 5);
  EXPECT_GT(aroundPack, 10);
  return checked;
}

// With the default settings, every cut leaves a table the next open reads
// whole, with every save and deletion that had returned.
TEST(PowerCut, EveryCutLeavesEverySaveThatReturnedAndASoundTable) {
  RecordProperty("crash_states", cutEverywhere(true, expectSurvives));
}

// The same where a commit sends the calls that need no order among
// themselves together, as on a share: from several threads, in whatever
// order they come.
TEST(PowerCut, EveryCutLeavesEverySaveThatReturnedWithCallsSentTogether) {
  RecordProperty("crash_states", cutEverywhere(true, expectSurvives, true));
}

// With saves not synced (SyncWrites =0), a cut may lose the last saves and
// leave a table the next open refuses or an index that no longer matches:
// the maintenance's repair (the count set to the whole records, the index
// rebuilt) leaves every one sound.
TEST(PowerCut, WithoutSyncingTheMaintenanceRepairsWhatACutLeaves) {
  int damaged = 0;
  cutEverywhere(false, [&](const PowerCutEnv::Files& files, const Returned&, const std::string& when) {
    auto env = PowerCutEnv::memoryState(files);
    const auto fault = [&]() -> std::string {
      try {
        auto t = openShared("cut.dbf", env.get());
        return StructuralIndex::of(*t)->check(*t);
      } catch (const Error& e) {
        return e.what();
      }
    };
    if (fault().empty()) return;
    ++damaged;
    try {
      OpenOptions o;
      o.env = env.get();
      o.exclusive = true;
      o.structuralIndex = false;
      o.repairCount = true;
      auto t = Table::open("cut.dbf", o);
      StructuralIndex::create(*t, kTags);
    } catch (const Error& e) {
      ADD_FAILURE() << when << ": the repair fails: " << e.what();
      return;
    }
    EXPECT_EQ(fault(), "") << when << ", repaired";
  });
  std::printf("damaged and repaired: %d\n", damaged);
  EXPECT_GT(damaged, 0);
}

// ---- The pager alone, and the tags over a pager in memory: the same cuts
// and failed writes, without the table above them.

// The pager with no tree above it: nothing of its own to read again.
class PagesOnly : public CdxPager::Client {
 public:
  void reload(const std::uint8_t*) override {}
};

constexpr int kRoundKeyLen = 4;
constexpr std::size_t kRoundPages = 6;
constexpr std::uint32_t kRoundList = 512;  // where the first header names the round's pages

void makePagerFile(Env& env) {
  std::uint8_t first[cdx::kHeaderSize + cdx::kPageSize] = {};
  CdxPager::create(env, "p.cdx", CdxPager::Access::Exclusive, first, sizeof first);
}

std::unique_ptr<CdxPager> openPager(Env& env, PagesOnly& client) {
  auto p = CdxPager::open(env, env.open("p.cdx", OpenMode::ReadWrite), CdxPager::Access::Shared, false, true);
  p->lock(false);
  p->beginLoad();
  p->setClient(&client);
  p->loaded();
  p->endLoad();
  p->unlock();
  return p;
}

// Round r: takes a page (the one the round before freed, when there is
// one), frees the oldest once there are enough, writes r into every page
// of the set, and r and the set into the first header: one change.
void pageRound(CdxPager& p, std::uint32_t r, std::vector<std::uint32_t>& set) {
  p.lock(true);
  try {
    set.push_back(p.newNode(true, kRoundKeyLen, 0)->offset);
    if (set.size() > kRoundPages) {
      p.freePage(set.front());
      set.erase(set.begin());
    }
    std::uint8_t key[kRoundKeyLen];
    putBe32(key, r);
    for (std::uint32_t off : set) {
      cdx::Node* n = p.node(off, kRoundKeyLen, 0);
      while (n->size() > 0) cdx::leafErase(*n, 0);
      cdx::leafInsert(*n, 0, key, r);
      p.touch(n);
    }
    std::uint8_t list[4 + 4 * kRoundPages] = {};
    putLe32(list, static_cast<std::uint32_t>(set.size()));
    for (std::size_t i = 0; i < set.size(); ++i) putLe32(list + 4 + 4 * i, set[i]);
    std::uint8_t round[4];
    putLe32(round, r);
    p.writeHeaderField(0, round, 4);
    p.writeHeaderField(kRoundList, list, sizeof list);
  } catch (...) {
    p.discard();
    throw;
  }
  p.commit({}, [] {});
}

// Opens the pager file as the next user would (a change left half-done is
// put back) and returns its round, every page of the round's set holding
// that round and the free list clear of them.
std::uint32_t roundOf(Env& env, const std::string& when) {
  PagesOnly client;
  auto p = openPager(env, client);
  p->lock(false);
  std::uint8_t b[4 + 4 * kRoundPages];
  p->readExact(0, b, 4);
  const std::uint32_t r = le32(b);
  p->readExact(kRoundList, b, sizeof b);
  const std::uint32_t pages = le32(b);
  EXPECT_LE(pages, kRoundPages) << when;
  std::set<std::uint32_t> set;
  for (std::uint32_t i = 0; i < pages && i < kRoundPages; ++i) {
    const std::uint32_t off = le32(b + 4 + 4 * i);
    set.insert(off);
    const cdx::Node* n = p->node(off, kRoundKeyLen, 0);
    EXPECT_TRUE(n->size() == 1 && n->recnos[0] == r) << when << ": page " << off << " of round " << r;
  }
  p->readExact(4, b, 4);
  int free = 0;
  for (std::uint32_t off = le32(b); off != 0 && free < 100; ++free) {
    EXPECT_EQ(set.count(off), 0u) << when << ": page " << off << " both free and in use";
    p->readExact(off, b, 4);
    off = le32(b);
  }
  EXPECT_LT(free, 100) << when << ": the free list runs in a circle";
  p->unlock();
  return r;
}

std::string cutAt(int n, PowerCutEnv::Cut cut, const std::string& where) {
  return "cut " + std::to_string(n) + " (" + std::to_string(static_cast<int>(cut)) + ") at " + where;
}

// A power cut anywhere in the pager's changes (pages taken, freed and
// rewritten, header fields) leaves one round whole: the last that
// returned, or the one under way.
TEST(PagerPowerCut, EveryCutLeavesTheLastRoundOrTheNextWhole) {
  PowerCutEnv env;
  makePagerFile(env);
  env.settle();
  env.cutWritesOneIn = 3;
  std::uint32_t done = 0;
  int checked = 0;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut cut, const std::string& where) {
    const std::string when = cutAt(++checked, cut, where) + " in round " + std::to_string(done + 1);
    auto mem = PowerCutEnv::memoryState(files);
    const std::uint32_t r = roundOf(*mem, when);
    EXPECT_TRUE(r == done || r == done + 1) << when << ": round " << r;
  };
  PagesOnly client;
  auto p = openPager(env, client);
  p->setJournal("", "", true);
  std::vector<std::uint32_t> set;
  for (std::uint32_t r = 1; r <= 14 && !HasFailure(); ++r) {
    pageRound(*p, r, set);
    done = r;
  }
  env.onCut = nullptr;
  EXPECT_GE(checked, 14 * 3 * 3);  // three sync points a round, each cut three ways
}

// A round failing at any one of its writes (the journal's among them)
// leaves the file's bytes as they were; the next try goes through.
TEST(PagerFaults, ARoundFailingAtAnyWriteLeavesTheFileAsItWas) {
  auto mem = newMemoryEnv();
  makePagerFile(*mem);
  std::vector<std::uint32_t> set;
  {
    PagesOnly client;
    auto p = openPager(*mem, client);
    for (std::uint32_t r = 1; r <= 8; ++r) pageRound(*p, r, set);
  }
  const QByteArray before = [&] {
    auto f = mem->open("p.cdx", OpenMode::ReadOnly);
    QByteArray b(static_cast<qsizetype>(f->size()), '\0');
    f->readExact(0, b.data(), static_cast<std::size_t>(b.size()));
    return b;
  }();
  int failures = 0;
  for (int k = 1;; ++k) {
    const std::string when = "write " + std::to_string(k);
    FaultEnv env(*mem);
    PagesOnly client;
    auto p = openPager(env, client);
    env.failWrite(env.writes() + k);
    std::vector<std::uint32_t> tried = set;
    bool failed = false;
    try {
      pageRound(*p, 9, tried);
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Io) << when;
      failed = true;
    }
    p.reset();
    if (!failed) {
      EXPECT_EQ(roundOf(*mem, when), 9u);
      break;
    }
    ++failures;
    auto f = mem->open("p.cdx", OpenMode::ReadOnly);
    QByteArray now(static_cast<qsizetype>(f->size()), '\0');
    f->readExact(0, now.data(), static_cast<std::size_t>(now.size()));
    EXPECT_EQ(now, before) << when;
    EXPECT_EQ(roundOf(*mem, when), 8u) << when;
    if (HasFailure()) return;
  }
  EXPECT_GE(failures, 4);  // the count, the journal, the pages, the count again
}

// The tags alone over a pager in memory: groups of inserts and removals,
// each committed whole, and a power cut anywhere leaves the tree sound with
// the entries of the last group that returned or of the one under way.
TEST(TreePowerCut, EveryCutLeavesTheEntriesOfOneGroup) {
  PowerCutEnv env;
  {
    auto f = CdxFile::create(env, "t.cdx", CdxFile::Access::Exclusive);
    f->addTag({"K", "K", "", 4, false, false}, CdxKeyKind::Binary);
  }
  env.settle();
  env.cutWritesOneIn = 4;
  using Entries = std::set<std::pair<std::uint32_t, std::uint32_t>>;  // key, record
  Entries committed, next;
  int checked = 0;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut cut, const std::string& where) {
    const std::string when = cutAt(++checked, cut, where);
    auto mem = PowerCutEnv::memoryState(files);
    auto f = CdxFile::open(*mem, "t.cdx", CdxFile::Access::Shared);
    CdxTag* t = f->tag("K");
    ASSERT_NE(t, nullptr) << when;
    EXPECT_NO_THROW(t->verify()) << when;
    Entries found;
    CdxCursor c(*t);
    for (bool ok = c.first(); ok; ok = c.next()) found.emplace(be32(c.key()), c.recno());
    EXPECT_TRUE(found == committed || found == next) << when << ": " << found.size() << " entries, "
                                                     << committed.size() << " or " << next.size() << " saved";
  };
  auto f = CdxFile::open(env, "t.cdx", CdxFile::Access::Shared);
  f->setJournal("", "", true);
  CdxTag& t = *f->tag("K");
  std::mt19937 rng(5);
  std::uint32_t recno = 0;
  for (int g = 0; g < 30 && !HasFailure(); ++g) {
    next = committed;
    f->lock(true);
    for (int k = 0; k < 20; ++k) {
      std::uint8_t key[4];
      if (rng() % 4 == 0 && !next.empty()) {
        auto it = std::next(next.begin(), static_cast<std::ptrdiff_t>(rng() % next.size()));
        putBe32(key, it->first);
        EXPECT_TRUE(t.remove(key, it->second));
        next.erase(it);
      } else {
        const std::uint32_t k32 = rng() % 100000;
        putBe32(key, k32);
        t.insert(key, ++recno);
        next.emplace(k32, recno);
      }
    }
    f->commit({}, [] {});
    committed = next;
  }
  env.onCut = nullptr;
  EXPECT_GT(committed.size(), 300u);
  EXPECT_GE(checked, 30 * 3 * 3);
}
// A group's tables written side by side, as on a share: whatever the cut, a
// batch is in a table only if it is in every table before it in the group's
// order (each done mark waits for those before it), and a batch is in a
// table whole or not at all.
TEST(GroupPowerCut, ATableKeepsABatchOnlyWithTheTablesBeforeIt) {
  const velm::testing::ScopedSyncWrites synced(true);
  const std::vector<QString> names = {"c.dbf", "a.dbf", "b.dbf"};  // the group's order is not the names'
  constexpr int kBatches = 4, kRows = 3;
  PowerCutEnv env;
  env.callsTogether = true;
  env.cutWritesOneIn = 3;
  for (const QString& name : names) makeTable(name, &env);
  env.settle();
  int checked = 0;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut, const std::string& where) {
    ++checked;
    auto state = PowerCutEnv::memoryState(files);
    std::vector<int> batches;
    for (const QString& name : names) {
      const std::string when = "cut " + std::to_string(checked) + " at " + where + ", " + name.toStdString();
      const auto rows = expectSound(name, state.get(), when);
      int whole = 0;
      for (int b = 0; b < kBatches; ++b) {
        int found = 0;
        for (int k = 0; k < kRows; ++k) found += rows.count("G" + std::to_string(b) + "_" + std::to_string(k)) > 0;
        EXPECT_TRUE(found == 0 || found == kRows) << when << ": " << found << " rows of batch " << b;
        EXPECT_TRUE(found == 0 || whole == b) << when << ": batch " << b << " without the one before";
        whole += found == kRows;
      }
      batches.push_back(whole);
    }
    for (std::size_t i = 1; i < batches.size(); ++i)
      EXPECT_LE(batches[i], batches[i - 1]) << "cut " << checked << " at " << where << ": " << names[i].toStdString()
                                            << " keeps a batch " << names[i - 1].toStdString() << " lost";
  };
  std::vector<std::unique_ptr<Table>> tables;
  std::vector<Table*> group;
  for (const QString& name : names) {
    tables.push_back(openShared(name, &env));
    group.push_back(tables.back().get());
  }
  for (int b = 0; b < kBatches && !::testing::Test::HasFailure(); ++b) {
    Table::BatchGroup batches(group);
    batches.begin();
    for (Table* t : group) {
      Row r(*t);
      for (int k = 0; k < kRows; ++k) {
        r.clear();
        fill(r, "G" + std::to_string(b) + "_" + std::to_string(k), 0);
        t->append(r);
      }
    }
    std::vector<std::size_t> committed;
    batches.commit([&](std::size_t i) { committed.push_back(i); });
    EXPECT_EQ(committed, (std::vector<std::size_t>{0, 1, 2}));
  }
  env.onCut = nullptr;
  EXPECT_GT(checked, 30);
}

}  // namespace
}  // namespace velm::xbase
