// Locking between real processes: the test binary starts copies of itself
// that run LockChild.Run with a task given in the environment.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <set>

#include "testing/Sanitized.h"
#include "xbase/keyalloc.h"
#include "xbase/table.h"

namespace velm::xbase {
namespace {

const char* kTaskVar = "VELM_LOCK_CHILD";
const char* kTableVar = "VELM_LOCK_TABLE";

QProcess* startChild(const QString& task, const QString& table) {
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kTaskVar, task);
  env.insert(kTableVar, table);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LockChild.Run"});
  return p;
}

// Runs a child to its end; true when its test passed.
bool runChild(const QString& task, const QString& table) {
  std::unique_ptr<QProcess> p(startChild(task, table));
  if (!p->waitForFinished(120000)) return false;
  return p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
}

// Two children at the same time; true when both passed.
::testing::AssertionResult runTogether(const QString& taskA, const QString& taskB, const QString& table) {
  std::unique_ptr<QProcess> a(startChild(taskA, table)), b(startChild(taskB, table));
  for (QProcess* p : {a.get(), b.get()})
    if (!p->waitForFinished(600000))
      return ::testing::AssertionFailure() << "a child process did not finish within 600 s";
  if (a->exitCode() != 0 || b->exitCode() != 0)
    return ::testing::AssertionFailure() << "child exit codes " << a->exitCode() << " and " << b->exitCode();
  return ::testing::AssertionSuccess();
}

OpenOptions quick(bool exclusive = false) {
  OpenOptions o;
  o.exclusive = exclusive;
  o.locks.attempts = 2;
  o.locks.delay = 1;
  return o;
}

ErrorCode errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return ErrorCode::Invalid;  // "no error" is reported as a mismatch below
}

constexpr int kAppends = 10000;
// Enough for the two to meet at the append lock again and again; each
// allocation scans the table, so the run grows with the square of this.
// Each allocation costs many times more under the sanitizer; 300 still meet
// at the lock hundreds of times.
constexpr int kAllocations = velm::testing::kUnderSanitizers ? 300 : 800;

// The child side. Does nothing in a normal test run.
TEST(LockChild, Run) {
  const QString task = qEnvironmentVariable(kTaskVar);
  const QString path = qEnvironmentVariable(kTableVar);
  if (task.isEmpty()) GTEST_SKIP() << "started by the lock tests only";
  if (task.startsWith("append:")) {
    auto t = Table::open(path);  // the engine's own settings: 5 attempts, delay 100
    Row r(*t);
    const QString who = task.mid(7);
    for (int i = 0; i < kAppends; ++i) {
      r.clear();
      r.setText(0, who);
      r.setNumber(1, i);
      if (i % 10 == 0) r.setMemoText(2, who + QString::number(i).repeated(20));
      t->append(r);
    }
  } else if (task == "update") {
    auto t = Table::open(path);
    Row r(*t);
    for (int i = 0; i < kAppends; ++i) {
      t->readRecord(1 + i % 2, r);
      r.setNumber(1, i);
      t->update(1 + i % 2, r);
      if (i % 3 == 0) t->setDeleted(2, i % 2 == 0);
    }
  } else if (task == "allocate") {
    // Each allocation scans the table under the append lock: slow builds
    // (sanitizers) can hold it longer than the default attempts wait, and a
    // second's pause after each refusal made the race a matter of minutes.
    OpenOptions o;
    o.locks.attempts = -1;
    o.locks.delay = 1;
    auto t = Table::open(path, o);
    KeyAllocator keys(*t, "NO1");
    Row r(*t);
    for (int i = 0; i < kAllocations; ++i) {
      r.clear();
      keys.appendNext(r);
    }
  } else if (task == "record-refused") {
    auto t = Table::open(path, quick());
    EXPECT_EQ(errorOf([&] { t->lockRecord(1); }), ErrorCode::Locked);
    Row r(*t);
    t->readRecord(1, r);
    r.setText(0, "X");
    EXPECT_EQ(errorOf([&] { t->update(1, r); }), ErrorCode::Locked);
    EXPECT_EQ(errorOf([&] { t->lockFile(); }), ErrorCode::Locked);
    t->lockRecord(2);  // other records stay free
  } else if (task == "record-free") {
    auto t = Table::open(path, quick());
    Row r(*t);
    t->readRecord(1, r);
    r.setText(0, "Y");
    t->update(1, r);
  } else if (task == "exclusive-refused") {
    EXPECT_EQ(errorOf([&] { Table::open(path, quick(true)); }), ErrorCode::Locked);
  } else if (task == "shared-refused") {
    EXPECT_EQ(errorOf([&] { Table::open(path, quick()); }), ErrorCode::Locked);
  } else if (task == "exclusive-ok") {
    Table::open(path, quick(true));
  } else if (task == "open-through-swap") {
    OpenOptions o;
    o.locks = {3000, 1};  // up to 30 s for the parent's swap
    auto t = Table::open(path, o);
    ASSERT_EQ(t->recordCount(), 3u);
    Row r(*t);
    t->readRecord(3, r);
    EXPECT_EQ(r.text(0), "N");
    EXPECT_EQ(r.memoText(2), "new 3");
    r.clear();
    r.setText(0, "C");
    r.setMemoText(2, "child");
    t->append(r);
  } else {
    FAIL() << "unknown task";
  }
}

QString makeTable(QTemporaryDir& dir) {
  const QString path = dir.filePath("shared.dbf");
  Table::create(path, {{"WHO", 'C', 1}, {"SEQ", 'N', 6}, {"NOTES", 'M', 4}})->close();
  return path;
}

TEST(Lock, TwoProcessesAppendingKeepEveryRecord) {
  QTemporaryDir dir;
  const QString path = makeTable(dir);
  ASSERT_TRUE(runTogether("append:A", "append:B", path));
  auto t = Table::open(path);
  ASSERT_EQ(t->recordCount(), 2u * kAppends);
  std::set<std::pair<QString, int>> seen;
  int memos = 0;
  for (Scanner s(*t); s.next();) {
    const RowView v = s.view();
    const QString who = v.text(0);
    const int seq = static_cast<int>(*v.number(1));
    EXPECT_TRUE(seen.insert({who, seq}).second) << who.toStdString() << seq;
    if (seq % 10 == 0) {
      EXPECT_EQ(v.memoText(2), who + QString::number(seq).repeated(20));
      ++memos;
    } else {
      EXPECT_TRUE(v.memoBytes(2).isEmpty());
    }
  }
  EXPECT_EQ(seen.size(), 2u * kAppends);
  EXPECT_EQ(memos, 2 * kAppends / 10);
}

// Updates and deletions in one process never undo the appends of another.
TEST(Lock, AppendsSurviveConcurrentUpdates) {
  QTemporaryDir dir;
  const QString path = makeTable(dir);
  {
    auto t = Table::open(path);
    Row r(*t);
    t->append(r);
    t->append(r);
  }
  ASSERT_TRUE(runTogether("append:A", "update", path));
  EXPECT_EQ(Table::open(path)->recordCount(), 2u + kAppends);
}

TEST(Lock, RecordLockedInOneProcessCannotBeLockedOrPostedInAnother) {
  QTemporaryDir dir;
  const QString path = makeTable(dir);
  auto t = Table::open(path);
  Row r(*t);
  t->append(r);
  t->append(r);
  t->lockRecord(1);
  EXPECT_TRUE(runChild("record-refused", path));
  t->unlockRecord(1);
  EXPECT_TRUE(runChild("record-free", path));
  t->readRecord(1, r);
  EXPECT_EQ(r.text(0), "Y");
}

TEST(Lock, ExclusiveOpenIsRefusedWhileOpenElsewhere) {
  QTemporaryDir dir;
  const QString path = makeTable(dir);
  {
    auto shared = Table::open(path);
    EXPECT_TRUE(runChild("exclusive-refused", path));
  }
  {
    auto exclusive = Table::open(path, quick(true));
    EXPECT_TRUE(runChild("shared-refused", path));
  }
  EXPECT_TRUE(runChild("exclusive-ok", path));
}

// True once process `pid` has `path` open.
bool holdsOpen(qint64 pid, const QString& path) {
  const std::filesystem::path want = QFileInfo(path).canonicalFilePath().toStdString();
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code gone;
    if (std::filesystem::read_symlink(fd.path(), gone) == want) return true;
  }
  return false;
}

// A workstation opening a table while a rebuild holds it exclusively waits
// for the open-mode lock on the file it found. The rebuild moves that file
// aside as the backup, gives its new files the table's names and lets go:
// the workstation must then work on the new table and leave the backup alone.
TEST(Lock, AnOpenWaitingThroughARebuildsSwapGetsTheNewTable) {
  QTemporaryDir dir;
  const QString path = makeTable(dir);
  const QString fresh = dir.filePath("shared__NEW.dbf");
  {
    auto t = Table::open(path);
    Row r(*t);
    r.setText(0, "O");
    r.setMemoText(2, "old");
    t->append(r);
    auto n = Table::create(fresh, t->fields());
    Row m(*n);
    for (int i = 1; i <= 3; ++i) {
      m.clear();
      m.setText(0, "N");
      m.setMemoText(2, QStringLiteral("new %1").arg(i));
      n->append(m);
    }
  }
  auto rebuild = Table::open(path, quick(true));
  std::unique_ptr<QProcess> child(startChild("open-through-swap", path));
  ASSERT_TRUE(child->waitForStarted());
  QDeadlineTimer deadline(30000);
  while (!holdsOpen(child->processId(), path) && !deadline.hasExpired()) QThread::msleep(2);
  ASSERT_TRUE(holdsOpen(child->processId(), path));

  const QString backup = dir.filePath("shared.BAK");
  for (auto [from, to] : {std::pair{path, backup},
                          {dir.filePath("shared.fpt"), dir.filePath("shared.TBK")},
                          {fresh, path},
                          {dir.filePath("shared__NEW.fpt"), dir.filePath("shared.fpt")}})
    ASSERT_TRUE(QFile::rename(from, to)) << from.toStdString();
  QFile old(backup);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray before = old.readAll();
  rebuild.reset();

  ASSERT_TRUE(child->waitForFinished(120000));
  EXPECT_EQ(child->exitCode(), 0);
  auto t = Table::open(path);
  ASSERT_EQ(t->recordCount(), 4u);
  Row r(*t);
  t->readRecord(4, r);
  EXPECT_EQ(r.text(0), "C");
  EXPECT_EQ(r.memoText(2), "child");
  old.seek(0);
  EXPECT_EQ(old.readAll(), before);
}

TEST(Lock, TwoProcessesAllocatingKeysNeverShareOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath("keys.dbf");
  Table::create(path, {{"NO1", 'C', 6}, {"WHO", 'C', 1}})->close();
  ASSERT_TRUE(runTogether("allocate", "allocate", path));
  auto t = Table::open(path);
  ASSERT_EQ(t->recordCount(), 2u * kAllocations);
  std::uint32_t expected = 0;
  for (Scanner s(*t); s.next();) {
    char want[8];
    std::snprintf(want, sizeof want, "%06u", ++expected);
    EXPECT_EQ(s.view().raw(0), std::string_view(want));
  }
}

// The same rules between two opens in one process (locks belong to the open
// file), over memory: the attempts and the delay are honoured.
TEST(Lock, AttemptsAndDelayAreHonoured) {
  class CountingEnv : public Env {
   public:
    explicit CountingEnv(std::unique_ptr<Env> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<File> open(const QString& p, OpenMode m) override { return inner_->open(p, m); }
    std::unique_ptr<File> create(const QString& p) override { return inner_->create(p); }
    bool exists(const QString& p) override { return inner_->exists(p); }
    void remove(const QString& p) override { inner_->remove(p); }
    void rename(const QString& a, const QString& b) override { inner_->rename(a, b); }
    void sleepMs(int ms) override { slept += ms; }
    int slept = 0;

   private:
    std::unique_ptr<Env> inner_;
  } env(newMemoryEnv());
  CreateOptions co;
  co.env = &env;
  Table::create("m.dbf", {{"A", 'C', 1}}, co)->close();
  OpenOptions o;
  o.env = &env;
  auto a = Table::open("m.dbf", o);
  auto b = Table::open("m.dbf", o);
  Row r(*a);
  a->append(r);
  a->lockRecord(1);
  env.slept = 0;
  EXPECT_EQ(errorOf([&] { b->lockRecord(1); }), ErrorCode::Locked);
  EXPECT_EQ(env.slept, 4 * 1000);  // 5 attempts, 100 hundredths apart
  a->lockAppend();
  LockSettings once{1, 100};
  b->setLockSettings(once);
  env.slept = 0;
  EXPECT_EQ(errorOf([&] { b->append(r); }), ErrorCode::Locked);
  EXPECT_EQ(env.slept, 0);
  a->unlockAll();
  b->append(r);
  EXPECT_EQ(a->recordCount(), 2u);
  o.exclusive = true;
  EXPECT_EQ(errorOf([&] { Table::open("m.dbf", o); }), ErrorCode::Locked);
  CreateOptions again;
  again.env = &env;
  EXPECT_EQ(errorOf([&] { Table::create("m.dbf", {{"A", 'C', 1}}, again); }), ErrorCode::Locked);
  EXPECT_EQ(a->recordCount(), 2u);
}

// Over memory: a swap while the open waits sends it to the new table; a
// table swapped again at every new start is given up after a few, with a
// message naming it, instead of being tried for ever.
TEST(Lock, AnOpenStartsAgainOnASwappedTableAFewTimesAtMost) {
  // Each wait of the open swaps a new table in under the name and holds it
  // exclusively, as long as swaps are left; the last one is left free.
  class SwappingEnv : public Env {
   public:
    explicit SwappingEnv(int swaps) : swaps_(swaps) {
      holder_ = Table::create("m.dbf", {{"A", 'C', 1}}, options());
    }
    std::unique_ptr<File> open(const QString& p, OpenMode m) override { return inner_->open(p, m); }
    std::unique_ptr<File> create(const QString& p) override { return inner_->create(p); }
    bool exists(const QString& p) override { return inner_->exists(p); }
    void remove(const QString& p) override { inner_->remove(p); }
    void rename(const QString& a, const QString& b) override { inner_->rename(a, b); }
    void sleepMs(int) override {
      if (!holder_) return;
      auto fresh = Table::create("new.dbf", {{"A", 'C', 1}}, options());
      Row r(*fresh);
      fresh->append(r);
      fresh->close();
      inner_->rename("m.dbf", "m.BAK");
      inner_->rename("new.dbf", "m.dbf");
      holder_.reset();
      ++swapped;
      if (swapped == swaps_) return;
      OpenOptions o;
      o.env = inner_.get();
      o.exclusive = true;
      holder_ = Table::open("m.dbf", o);
    }
    int swapped = 0;

   private:
    CreateOptions options() {
      CreateOptions o;
      o.env = inner_.get();
      return o;
    }
    std::unique_ptr<Env> inner_ = newMemoryEnv();
    int swaps_;
    std::unique_ptr<Table> holder_;
  };

  SwappingEnv once(1);
  OpenOptions o;
  o.env = &once;
  EXPECT_EQ(Table::open("m.dbf", o)->recordCount(), 1u);
  EXPECT_EQ(once.swapped, 1);

  SwappingEnv always(100);
  o.env = &always;
  try {
    Table::open("m.dbf", o);
    ADD_FAILURE() << "opened a table swapped at every start";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Locked);
    EXPECT_NE(std::string(e.what()).find("table m.dbf was replaced"), std::string::npos) << e.what();
  }
  EXPECT_LT(always.swapped, 10);
}

}  // namespace
}  // namespace velm::xbase
