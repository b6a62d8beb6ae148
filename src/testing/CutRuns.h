#pragma once
// Work on a data folder cut short at its sync points (and random writes),
// each crash state run again: the work runs over a PowerCutEnv on the real
// file system, installed as the engine's standard Env with syncing on; each
// cut point the test takes is laid out, in each of the cuts' ways, under a
// folder of its own, where `check` runs the next run and looks at what it
// leaves (on the real file system, syncing off: nothing cuts it).
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "testing/PowerCutEnv.h"
#include "xbase/share_env.h"

namespace velm::testing {

// VELM_SYNC_WRITES set (or unset, for null) for a scope.
class ScopedSyncSetting {
 public:
  explicit ScopedSyncSetting(const char* value) : before_(qgetenv("VELM_SYNC_WRITES")) { set(value); }
  ~ScopedSyncSetting() { set(before_.isNull() ? nullptr : before_.constData()); }
  ScopedSyncSetting(const ScopedSyncSetting&) = delete;
  ScopedSyncSetting& operator=(const ScopedSyncSetting&) = delete;

 private:
  static void set(const char* value) {
    if (value)
      qputenv("VELM_SYNC_WRITES", value);
    else
      qunsetenv("VELM_SYNC_WRITES");
  }
  QByteArray before_;
};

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

struct CutRunOptions {
  std::vector<PowerCutEnv::Cut> cuts{PowerCutEnv::Cut::ForgetAll, PowerCutEnv::Cut::RandomSubset,
                                     PowerCutEnv::Cut::TearLast, PowerCutEnv::Cut::KeepAll};
  int cutWritesOneIn = 0;  // a cut before one write in n as well (0: none)
  // Whether the n-th cut point (counted from 0), at `where`, is taken.
  std::function<bool(int n, const std::string& where)> take = [](int, const std::string&) { return true; };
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
    env.open(it.next(), xbase::OpenMode::ReadOnly);
  env.cuts = options.cuts;
  env.cutWritesOneIn = options.cutWritesOneIn;
  env.onCut = [&](const PowerCutEnv::Files& files, PowerCutEnv::Cut cut, const std::string& where) {
    const int n = count.points;
    if (cut == options.cuts.back()) ++count.points;  // one point, several ways
    if (!options.take(n, where)) return;
    ++count.states;
    PowerCutEnv::writeState(files, folder, stateFolder);
    // The next run: on the disk as it is, nothing cut, nothing synced.
    xbase::ScopedStandardEnv real(nullptr);
    ScopedSyncSetting unsynced("0");
    check(stateFolder, "cut point " + std::to_string(n) + " (" + PowerCutEnv::name(cut) + ") at " + where);
  };
  {
    xbase::ScopedStandardEnv cutting(&env);
    ScopedSyncSetting synced(nullptr);
    work();
  }
  env.onCut = nullptr;
  return count;
}

}  // namespace velm::testing
