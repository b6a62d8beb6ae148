/*
 * Counts and slows every file-system call a table makes, by wrapping an inner Env. ShareEnv's open
 * and create count one call each and return a ShareFile around the inner file. Each ShareFile
 * method calls roundTrip on that ShareEnv before passing through, and its destructor counts the
 * close, so the ShareEnv must outlive every file it opened. The file also picks the process's
 * standard Env: one installed by setStandardEnv or ScopedStandardEnv wins; otherwise a choice is
 * made once, from environment variables. The counters are atomics, so files on several threads can
 * count at once.
 */
#include "xbase/share_env.h"

#include <QtGlobal>
#include <thread>

namespace velm::xbase {

namespace {

class ShareFile final : public File {
 public:
  ShareFile(std::unique_ptr<File> inner, ShareEnv& env) : inner_(std::move(inner)), env_(env) {}
  ~ShareFile() override { env_.roundTrip(ShareEnv::Call::Close); }
  std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
    // Adds n, the bytes asked for, not what the inner read returns, so a short read at the end of
    // the file still adds all of n to bytesRead.
    env_.roundTrip(ShareEnv::Call::Read, n);
    return inner_->readAt(off, buf, n);
  }
  void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
    env_.roundTrip(ShareEnv::Call::Write);
    inner_->writeAt(off, buf, n);
  }
  std::uint64_t size() override {
    env_.roundTrip(ShareEnv::Call::Other);
    return inner_->size();
  }
  void truncate(std::uint64_t size) override {
    env_.roundTrip(ShareEnv::Call::Other);
    inner_->truncate(size);
  }
  void sync() override {
    env_.roundTrip(ShareEnv::Call::Other);
    inner_->sync();
  }
  void writeDurably(std::uint64_t off, const void* buf, std::size_t n) override {
    // A single Write with no Other, unlike a wrapper that sees a write and a sync.
    env_.roundTrip(ShareEnv::Call::Write);
    inner_->writeDurably(off, buf, n);
  }
  bool tryLock(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    env_.roundTrip(ShareEnv::Call::Lock);
    return inner_->tryLock(off, len, kind);
  }
  void unlock(std::uint64_t off, std::uint64_t len) override {
    env_.roundTrip(ShareEnv::Call::Lock);
    inner_->unlock(off, len);
  }
  bool othersHold(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    env_.roundTrip(ShareEnv::Call::Lock);
    return inner_->othersHold(off, len, kind);
  }
  const QString& path() const override { return inner_->path(); }
  bool overlapsCalls() override { return true; }
  bool namedBy(const QString& path, std::uint64_t* size = nullptr) override {
    // Two calls, one for the file and one for the name, to match a share's cost.
    env_.roundTrip(ShareEnv::Call::Other);
    env_.roundTrip(ShareEnv::Call::Other);
    return inner_->namedBy(path, size);
  }

 private:
  std::unique_ptr<File> inner_;
  ShareEnv& env_;
};

// Null means nothing is installed. It is atomic so it can be set and read from any thread.
std::atomic<Env*> installedStandard{nullptr};

Env* environmentStandard() {
  // A function-local static is built once, on the first call, so the variables are read only then;
  // changing them later has no effect.
  static Env* const env = []() -> Env* {
    bool ok = false;
    const long long delayUs = qEnvironmentVariableIntValue("VELM_SHARE_DELAY_US", &ok);
    // A delay of 0 still gives a counting ShareEnv. A variable that is unset, unparsable or
    // negative falls through.
    if (ok && delayUs >= 0) {
      static ShareEnv share(*Env::posixUnmapped(), std::chrono::microseconds(delayUs));
      return &share;
    }
    // Only the value 1 counts; any other value keeps the mapped posix Env.
    if (qEnvironmentVariableIntValue("VELM_NETWORK_PATH") == 1) return Env::posixUnmapped();
    return Env::posix();
  }();
  return env;
}

}  // namespace

Env* standardEnv() {
  Env* env = installedStandard.load();
  return env ? env : environmentStandard();
}

void setStandardEnv(Env* env) { installedStandard.store(env); }

// The swap and the read of the previous value are one atomic step. Nested scopes restore in
// reverse order, and a setStandardEnv made inside the scope is overwritten at its end.
ScopedStandardEnv::ScopedStandardEnv(Env* env) : previous_(installedStandard.exchange(env)) {}

ScopedStandardEnv::~ScopedStandardEnv() { installedStandard.store(previous_); }

void ShareEnv::roundTrip(Call call, std::size_t bytesRead) {
  switch (call) {
    case Call::Open: ++opens_; break;
    case Call::Close: ++closes_; break;
    case Call::Read:
      ++reads_;
      bytesRead_ += static_cast<long long>(bytesRead);
      break;
    case Call::Write: ++writes_; break;
    case Call::Lock: ++locks_; break;
    case Call::Other: ++other_; break;
  }
  // The delay is loaded at each call, so setDelay takes effect at the next call. A delay of zero
  // or less skips the sleep.
  if (const long long us = delayUs_.load(); us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

ShareEnv::Counts ShareEnv::counts() const {
  // Each counter is loaded on its own.
  Counts c;
  c.opens = opens_;
  c.closes = closes_;
  c.reads = reads_;
  c.writes = writes_;
  c.locks = locks_;
  c.other = other_;
  c.bytesRead = bytesRead_;
  return c;
}

// The delay is kept.
void ShareEnv::reset() {
  opens_ = closes_ = reads_ = writes_ = locks_ = other_ = 0;
  bytesRead_ = 0;
}

std::unique_ptr<File> ShareEnv::open(const QString& path, OpenMode mode) {
  // Counted before the inner open, so an open that throws is still counted.
  roundTrip(Call::Open);
  return std::make_unique<ShareFile>(inner_.open(path, mode), *this);
}

std::unique_ptr<File> ShareEnv::create(const QString& path) {
  roundTrip(Call::Open);
  return std::make_unique<ShareFile>(inner_.create(path), *this);
}

bool ShareEnv::exists(const QString& path) {
  roundTrip(Call::Other);
  return inner_.exists(path);
}

void ShareEnv::remove(const QString& path) {
  roundTrip(Call::Other);
  inner_.remove(path);
}

void ShareEnv::rename(const QString& from, const QString& to) {
  roundTrip(Call::Other);
  inner_.rename(from, to);
}

void ShareEnv::syncDir(const QString& path) {
  roundTrip(Call::Other);
  inner_.syncDir(path);
}

}  // namespace velm::xbase
