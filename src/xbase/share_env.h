#pragma once
// The data folder on a network share, and the Env a table takes when it is
// opened without one. Kept apart from env.h, which nearly every file of the
// system includes.
#include <atomic>
#include <chrono>
#include <memory>

#include "xbase/env.h"

namespace velm::xbase {

// The Env of a table opened or created without one. Unless setStandardEnv
// installed another, the real file system: mapped where the file system
// allows it; through plain reads and writes when the environment variable
// VELM_NETWORK_PATH is 1, so an installation whose data folder is local runs
// as it would on a share; and through a ShareEnv that waits that many
// microseconds before each call when VELM_SHARE_DELAY_US is set (which
// implies the plain path), to try a program on a slow share.
Env* standardEnv();
// Installs `env` as standardEnv() for the whole process (tests and benchmarks
// that measure whole screens); null puts back the default above. The Env must
// outlive every table opened meanwhile.
void setStandardEnv(Env* env);

// setStandardEnv for a scope: the previous one comes back at its end.
class ScopedStandardEnv {
 public:
  explicit ScopedStandardEnv(Env* env);
  ~ScopedStandardEnv();
  ScopedStandardEnv(const ScopedStandardEnv&) = delete;
  ScopedStandardEnv& operator=(const ScopedStandardEnv&) = delete;

 private:
  Env* previous_;
};

// The data folder on a network share, where every system call is a round
// trip to the file server: the plain path (files map nothing, so header
// fields and index pages are read and written through the file), every call
// on a file or a name counted and made to wait `delay` first. Calls: open,
// create, close, read, write, size, truncate, sync, lock, unlock, a look at
// a lock (File::othersHold), exists,
// remove, rename, syncDir, and two for namedBy (the file and the name).
class ShareEnv : public Env {
 public:
  // What the calls were, since construction or reset().
  struct Counts {
    long opens = 0;   // open, create
    long closes = 0;  // a File destroyed
    long reads = 0;
    long writes = 0;
    long locks = 0;  // tryLock, unlock, othersHold
    long other = 0;  // size, truncate, sync, exists, remove, rename, syncDir, namedBy
    long long bytesRead = 0;
    long total() const { return opens + closes + reads + writes + locks + other; }
  };

  explicit ShareEnv(Env& inner = *Env::posixUnmapped(),
                    std::chrono::microseconds delay = std::chrono::microseconds(0))
      : inner_(inner), delayUs_(delay.count()) {}

  void setDelay(std::chrono::microseconds delay) { delayUs_ = delay.count(); }
  std::chrono::microseconds delay() const { return std::chrono::microseconds(delayUs_.load()); }
  long calls() const { return counts().total(); }
  Counts counts() const;
  void reset();

  std::unique_ptr<File> open(const QString& path, OpenMode mode) override;
  std::unique_ptr<File> create(const QString& path) override;
  bool exists(const QString& path) override;
  void remove(const QString& path) override;
  void rename(const QString& from, const QString& to) override;
  void sleepMs(int ms) override { inner_.sleepMs(ms); }
  std::chrono::steady_clock::time_point now() override { return inner_.now(); }
  void syncDir(const QString& path) override;

  enum class Call { Open, Close, Read, Write, Lock, Other };
  // Counts one call of that kind and waits the delay (the files call it).
  void roundTrip(Call call, std::size_t bytesRead = 0);

 private:
  Env& inner_;
  std::atomic<long long> delayUs_;
  std::atomic<long> opens_{0}, closes_{0}, reads_{0}, writes_{0}, locks_{0}, other_{0};
  std::atomic<long long> bytesRead_{0};
};

}  // namespace velm::xbase
