#pragma once
// Work on a data folder cut short, then run again: by power cuts at its sync
// points (and random writes), each crash state run again, or by kill -9 of a
// child process doing it at a random write, sync, rename or removal.
//
// Power cuts: the work runs over a PowerCutEnv on the real
// file system, installed as the engine's standard Env with syncing on; each
// cut point the test takes is laid out, in each of the cuts' ways, under a
// folder of its own, where `check` runs the next run and looks at what it
// leaves (on the real file system, syncing off: nothing cuts it).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <random>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "testing/PowerCutEnv.h"
#include "testing/Sanitized.h"
#include "testing/SyncWrites.h"
#include "xbase/share_env.h"
#include "xbase/table.h"

namespace velm::testing {

// The sanitizers' build runs every state several times slower: it takes
// one cut point in this many of those a test takes, and as many times fewer
// kills.
inline constexpr int kSanitizedSparser = kUnderSanitizers ? 4 : 1;

// A temporary folder in memory (tmpfs) where there is one: the states laid
// out and run again cost no disk, and the work's syncs no waits. The
// harness, not the file system, decides what a cut keeps.
inline std::unique_ptr<QTemporaryDir> cutRunFolder() {
  if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/velm-cut-XXXXXX"));
    if (dir->isValid()) return dir;
  }
  return std::make_unique<QTemporaryDir>();
}

// Bulk work's batches due at every `rows`-th row for the scope, rather
// than after a time: the commits, and so the points to cut at, do not
// follow the machine's speed or load.
class BatchesEvery {
 public:
  explicit BatchesEvery(int rows) { xbase::Table::batchDueEveryForTests(rows); }
  ~BatchesEvery() { xbase::Table::batchDueEveryForTests(0); }
  BatchesEvery(const BatchesEvery&) = delete;
  BatchesEvery& operator=(const BatchesEvery&) = delete;
};

struct CutRunOptions {
  std::vector<PowerCutEnv::Cut> cuts{PowerCutEnv::Cut::ForgetAll, PowerCutEnv::Cut::RandomSubset,
                                     PowerCutEnv::Cut::TearLast, PowerCutEnv::Cut::KeepAll};
  int cutWritesOneIn = 0;  // a cut before one write in n as well (0: none)
  // Whether the n-th cut point (counted from 0), at `where`, is taken.
  std::function<bool(int n, const std::string& where)> take = [](int, const std::string&) { return true; };
  // The `take` above keeps one point in this many: the sanitizers' build
  // thins what it keeps, not what it drops.
  int sparserBy = 1;
  // Each point taken in one of the ways of `cuts`, the next point in the
  // next way: as many points for a quarter of the states.
  bool oneWayAPoint = false;
  // The files say their calls may go out together, as a share's do
  // (PowerCutEnv::callsTogether).
  bool callsTogether = false;
};

struct CutRunCount {
  int points = 0;  // cut points met
  int states = 0;  // crash states run again
};

// Runs `work` on `folder` (its files taken as on the disk; `folder` as the
// work names it, without a trailing slash) with cuts; each
// state taken goes to `stateFolder` (emptied first) for `check`, which gets
// a text naming the cut.
inline CutRunCount cutAndRunAgain(const QString& folder, const QString& stateFolder, const CutRunOptions& options,
                                  const std::function<void()>& work,
                                  const std::function<void(const QString& stateFolder, const std::string& cut)>& check) {
  CutRunCount count;
  PowerCutEnv env(*xbase::Env::posixUnmapped());
  // Every file of the folder known from the start, so that a state holds
  // them all, and none that is gone.
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
    env.open(QDir::cleanPath(it.next()), xbase::OpenMode::ReadOnly);
  env.cuts = options.cuts;
  env.cutWritesOneIn = options.cutWritesOneIn;
  env.callsTogether = options.callsTogether;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut cut, const std::string& where) {
    const int n = count.points;
    if (cut == options.cuts.back()) ++count.points;  // one point, several ways
    const int kept = n / std::max(1, options.sparserBy);
    if (!options.take(n, where) || kept % kSanitizedSparser != 0) return;
    if (options.oneWayAPoint &&
        options.cuts[std::size_t(kept / kSanitizedSparser) % options.cuts.size()] != cut)
      return;
    ++count.states;
    PowerCutEnv::writeState(files, folder, stateFolder);
    // The next run: on the disk as it is, nothing cut, nothing synced.
    xbase::ScopedStandardEnv real(nullptr);
    const ScopedSyncWrites unsynced(false);
    check(stateFolder, "cut point " + std::to_string(n) + " (" + PowerCutEnv::name(cut) + ") at " + where);
  };
  {
    xbase::ScopedStandardEnv cutting(&env);
    const ScopedSyncWrites synced(true);
    work();
  }
  env.onCut = nullptr;
  return count;
}

// Counts the writes, syncs, renames and removals made through it, and kills
// its process (SIGKILL) before the `killAt`-th of them (0: never). Files map
// nothing, so every write is seen.
class KillAtEnv : public xbase::EnvWrapper {
 public:
  explicit KillAtEnv(long killAt = 0) : EnvWrapper(*xbase::Env::posixUnmapped()), killAt_(killAt) {}
  long ops() const { return ops_; }

  std::unique_ptr<xbase::File> open(const QString& p, xbase::OpenMode m) override {
    return std::make_unique<File>(target().open(p, m), *this);
  }
  std::unique_ptr<xbase::File> create(const QString& p) override {
    return std::make_unique<File>(target().create(p), *this);
  }
  void remove(const QString& p) override {
    op();
    target().remove(p);
  }
  void rename(const QString& a, const QString& b) override {
    op();
    target().rename(a, b);
  }
  void syncDir(const QString& p) override {
    op();
    target().syncDir(p);
  }

 private:
  void op() {
    if (++ops_ == killAt_) ::raise(SIGKILL);
  }
  class File : public xbase::FileWrapper {
   public:
    File(std::unique_ptr<xbase::File> f, KillAtEnv& env) : FileWrapper(std::move(f)), env_(env) {}
    void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
      env_.op();
      FileWrapper::writeAt(off, buf, n);
    }
    void truncate(std::uint64_t size) override {
      env_.op();
      FileWrapper::truncate(size);
    }
    void sync() override {
      env_.op();
      FileWrapper::sync();
    }

   private:
    KillAtEnv& env_;
  };
  long killAt_;
  long ops_ = 0;
};

// `from`'s files copied into `to`, emptied first.
inline void copyFolder(const QString& from, const QString& to) {
  QDir(to).removeRecursively();
  for (QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QString file = it.next();
    const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(file, target);
  }
}

// `rounds` times: a copy of `folder` in `runFolder`, `work` on it in a child
// process (syncing on) killed at a random write, sync, rename or removal of
// the data folder, then `check` there (the next run, in this process).
// Returns the rounds whose child was killed before it ended.
inline int killAndRunAgain(const QString& folder, const QString& runFolder, int rounds, unsigned seed,
                           const std::function<void(const QString& folder)>& work,
                           const std::function<void(const QString& folder, const std::string& kill)>& check) {
  const ScopedSyncWrites synced(true);
  long ops = 0;
  {
    copyFolder(folder, runFolder);
    KillAtEnv counting;
    xbase::ScopedStandardEnv env(&counting);
    work(runFolder);
    ops = counting.ops();
  }
  std::mt19937 rng(seed);
  rounds = std::max(2, rounds / kSanitizedSparser);
  int killed = 0;
  for (int round = 0; round < rounds && !::testing::Test::HasFatalFailure(); ++round) {
    copyFolder(folder, runFolder);
    const long at = 1 + long(rng() % std::max<long>(ops, 1));
    const pid_t pid = ::fork();
    if (pid == 0) {
      KillAtEnv env(at);
      xbase::ScopedStandardEnv installed(&env);
      work(runFolder);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const ScopedSyncWrites unsynced(false);
    check(runFolder, "killed at operation " + std::to_string(at) + " of " + std::to_string(ops));
  }
  return killed;
}

}  // namespace velm::testing
