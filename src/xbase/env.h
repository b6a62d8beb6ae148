#pragma once
// The file-and-lock seam of the table engine. Every byte the engine reads or
// writes and every lock it takes goes through an Env, so tests can run the
// engine over memory, or over a file system that fails on purpose.
#include <QString>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velm::xbase {

enum class ErrorCode {
  NotFound,  // the file does not exist
  Io,        // the system refused a read, write or other call
  Locked,    // a lock or an open mode is held by someone else
  Corrupt,   // the file's content cannot be what it claims to be
  Invalid,   // the caller asked for something impossible
  Overflow,  // a value does not fit its field
  Changed,   // another station changed what this write changes (ChangedElsewhere)
};

// Work that holds a table's locks for a while, said by lock bytes of its
// own (see kWorkLockOffset), so a station that gives up waiting can tell
// the user what it waited for.
enum class Work : std::uint8_t { Unknown = 0, Transfer = 1, Import = 2, Generation = 3, Maintenance = 4 };

class Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& message, Work holder = Work::Unknown)
      : std::runtime_error(message), code_(code), holder_(holder) {}
  ErrorCode code() const { return code_; }
  // Error(Locked): the work found holding what was waited for.
  Work holder() const { return holder_; }

 private:
  ErrorCode code_;
  Work holder_;
};

enum class LockKind { Shared, Exclusive };

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at off; returns how many were read (short at the end).
  virtual std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) = 0;
  virtual void writeAt(std::uint64_t off, const void* buf, std::size_t n) = 0;
  virtual std::uint64_t size() = 0;
  virtual void truncate(std::uint64_t size) = 0;
  virtual void sync() = 0;
  // A write on the disk when it returns, as writeAt() then sync(): one
  // request where the file system has one (a write-through write to a
  // network share). Wrappers keep this default, so they see both calls.
  virtual void writeDurably(std::uint64_t off, const void* buf, std::size_t n) {
    writeAt(off, buf, n);
    sync();
  }
  // Byte-range locks owned by this open file (not by the process): two File
  // objects over one path conflict with each other even in one process.
  // Never blocks; false when another owner holds a conflicting lock.
  virtual bool tryLock(std::uint64_t off, std::uint64_t len, LockKind kind) = 0;
  virtual void unlock(std::uint64_t off, std::uint64_t len) = 0;
  // True when another owner holds a lock that would refuse one of `kind`
  // over the range. Places nothing, so it never refuses another owner's
  // lock taken meanwhile nor changes this file's own; one call where the
  // system can test a lock. Unless overridden: a try given back at once.
  virtual bool othersHold(std::uint64_t off, std::uint64_t len, LockKind kind) {
    if (!tryLock(off, len, kind)) return true;
    unlock(off, len);
    return false;
  }
  virtual const QString& path() const = 0;
  // True where calls of this file, and of others alike, may be in flight at
  // once and gain by it: a network share serves requests side by side, each
  // a round trip. A change then issues together the writes and syncs that
  // need no order among themselves (inParallel). Such a file takes calls
  // from several threads. Wrappers say false: they may count or keep calls
  // in an order of their own.
  virtual bool overlapsCalls() { return false; }
  // True while `path` leads to this very file; false once the file was
  // moved away from it or another file took the name. A File that cannot
  // tell says true. `size`, when given, gets the file's size as the look
  // found it.
  virtual bool namedBy(const QString& path, std::uint64_t* size = nullptr) {
    (void)path;
    if (size) *size = this->size();
    return true;
  }
  // The first len bytes of the file, mapped shared: reading and writing a
  // header field there costs no system call and is what every process on
  // the machine reads and writes through the file. Null where that does not
  // hold (network file systems, where mapped pages are not coherent between
  // machines; memory and fault-injecting Envs) or when the file is shorter
  // than len: callers then read and write through the file. Writable when the
  // file is; valid while the File lives. The file must not shrink below len
  // meanwhile (only exclusive users truncate).
  virtual std::uint8_t* mapHeader(std::size_t len) {
    (void)len;
    return nullptr;
  }
  // The whole file mapped shared, on the same terms as mapHeader, so pages
  // can be written without a system call. The mapping covers at least len
  // bytes and may reach past the end of the file: the caller touches only
  // bytes it knows the file has (past the end they fault or are lost). A call
  // with a larger len may move the mapping, leaving earlier pointers invalid;
  // null when the file cannot be mapped. Separate from mapHeader's mapping,
  // whose pointer never moves.
  virtual std::uint8_t* mapFile(std::uint64_t len) {
    (void)len;
    return nullptr;
  }

  // Whole-buffer read; throws Error(Corrupt) when the file is shorter.
  void readExact(std::uint64_t off, void* buf, std::size_t n);
};

// Forwards every call to another File: a test File overrides only what it
// watches or changes. It maps nothing, so every write goes through writeAt
// and is seen.
class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}
  File& target() const { return *target_; }
  std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
    return target_->readAt(off, buf, n);
  }
  void writeAt(std::uint64_t off, const void* buf, std::size_t n) override { target_->writeAt(off, buf, n); }
  std::uint64_t size() override { return target_->size(); }
  void truncate(std::uint64_t size) override { target_->truncate(size); }
  void sync() override { target_->sync(); }
  bool tryLock(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    return target_->tryLock(off, len, kind);
  }
  void unlock(std::uint64_t off, std::uint64_t len) override { target_->unlock(off, len); }
  bool othersHold(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    return target_->othersHold(off, len, kind);
  }
  const QString& path() const override { return target_->path(); }
  bool namedBy(const QString& path, std::uint64_t* size = nullptr) override {
    return target_->namedBy(path, size);
  }

 private:
  std::unique_ptr<File> target_;
};

// A file's header fields, read and written through File::mapHeader's mapping
// where the file has one and through the file otherwise, so callers keep one
// path for both.
class HeaderView {
 public:
  // Maps the first len bytes of `file` (which must outlive the view).
  void attach(File& file, std::size_t len) {
    file_ = &file;
    len_ = len;
    map_ = len ? file.mapHeader(len) : nullptr;
  }
  void detach() {
    file_ = nullptr;
    map_ = nullptr;
  }
  // True when [off, off + n) lies in the mapping.
  bool mapped(std::uint64_t off, std::size_t n) const { return map_ && off + n <= len_; }
  void read(std::uint64_t off, void* buf, std::size_t n) {
    if (mapped(off, n))
      std::memcpy(buf, map_ + off, n);
    else
      file_->readExact(off, buf, n);
  }
  // Only mapped bytes; callers write the rest their own way.
  void writeMapped(std::uint64_t off, const void* buf, std::size_t n) { std::memcpy(map_ + off, buf, n); }
  void write(std::uint64_t off, const void* buf, std::size_t n) {
    if (mapped(off, n))
      writeMapped(off, buf, n);
    else
      file_->writeAt(off, buf, n);
  }

 private:
  File* file_ = nullptr;
  std::uint8_t* map_ = nullptr;
  std::size_t len_ = 0;
};

enum class OpenMode { ReadOnly, ReadWrite };

class Env {
 public:
  virtual ~Env() = default;
  // Throws Error(NotFound) when the file is missing, Error(Io) when refused.
  virtual std::unique_ptr<File> open(const QString& path, OpenMode mode) = 0;
  // Creates the file, or empties an existing one.
  virtual std::unique_ptr<File> create(const QString& path) = 0;
  virtual bool exists(const QString& path) = 0;
  virtual void remove(const QString& path) = 0;
  // Replaces `to` atomically where the file system allows it.
  virtual void rename(const QString& from, const QString& to) = 0;
  virtual void sleepMs(int ms) = 0;
  // The engine's clock: how long bulk work has held a table's locks, when it
  // looks for stations waiting. Tests that must pass time set it, with the
  // sleeps above, rather than wait for the machine.
  virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
  // Makes the names in the folder of `path` (files made, renamed and
  // removed there) reach the disk, as File::sync does for a file's bytes.
  // Nothing where names cannot be lost (memory).
  virtual void syncDir(const QString& path) { (void)path; }

  // The real file system (Linux open file description locks).
  static Env* posix();
  // The same without mapHeader: the path taken on network file systems.
  static Env* posixUnmapped();
};

// Runs each of `calls` and returns once all have ended: one after another
// in their order, or, when `together`, all at once (each but the first on a
// thread of its own). Throws the first exception met in their order.
void inParallel(bool together, const std::vector<std::function<void()>>& calls);

// Forwards every call to another Env: a test Env overrides only what it
// changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  // Built over another wrapper, it wraps that wrapper: a copy would take
  // the other's target and skip it (the overload a derived wrapper picks).
  EnvWrapper(const EnvWrapper&) = delete;
  EnvWrapper& operator=(const EnvWrapper&) = delete;
  Env& target() const { return target_; }
  std::unique_ptr<File> open(const QString& path, OpenMode mode) override { return target_.open(path, mode); }
  std::unique_ptr<File> create(const QString& path) override { return target_.create(path); }
  bool exists(const QString& path) override { return target_.exists(path); }
  void remove(const QString& path) override { target_.remove(path); }
  void rename(const QString& from, const QString& to) override { target_.rename(from, to); }
  void sleepMs(int ms) override { target_.sleepMs(ms); }
  std::chrono::steady_clock::time_point now() override { return target_.now(); }
  void syncDir(const QString& path) override { target_.syncDir(path); }

 private:
  Env& target_;
};

// An Env over memory: files live as long as the Env; locks behave like the
// real ones between File objects. For tests and benchmarks of logic.
std::unique_ptr<Env> newMemoryEnv();

// An Env that fails on purpose, as a full disk or a dropped network share
// would: the n-th write or rename (counted from 1 over every file) throws
// Error(Io). Everything else goes to the wrapped Env, except mapHeader: its
// files map nothing, so every write goes through writeAt and is counted.
class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env& inner) : inner_(inner) {}
  void failWrite(int n) { failWrite_ = n; }  // 0: never
  void failRename(int n) { failRename_ = n; }
  int writes() const { return writes_; }
  int renames() const { return renames_; }

  std::unique_ptr<File> open(const QString& path, OpenMode mode) override;
  std::unique_ptr<File> create(const QString& path) override;
  bool exists(const QString& path) override { return inner_.exists(path); }
  void remove(const QString& path) override { inner_.remove(path); }
  void rename(const QString& from, const QString& to) override;
  void sleepMs(int ms) override { inner_.sleepMs(ms); }
  std::chrono::steady_clock::time_point now() override { return inner_.now(); }
  void syncDir(const QString& path) override { inner_.syncDir(path); }
  // Called by the files before each write.
  void countWrite(const QString& path);

 private:
  Env& inner_;
  int failWrite_ = 0, failRename_ = 0, writes_ = 0, renames_ = 0;
};

// Lock bytes of a table's .dbf and of its index, beyond the data and past
// the bytes other engines lock (records, header, open mode), so they meet
// nothing else; on a share they are byte-range locks the server keeps,
// seen by every station at one round trip per call.
//   kWaitLockOffset          a station waiting for a lock of the file holds
//                            a read lock here while it retries; bulk work
//                            holding the file's locks looks (File::othersHold
//                            of a write lock) between rows and lets go at
//                            its next row when it is taken.
//   kWorkLockOffset + work   bulk work holds a read lock here while it runs
//                            (Table::announceWork); a station that gives up
//                            waiting tries each and names the one it finds.
inline constexpr std::uint64_t kWaitLockOffset = 0x80000000;
inline constexpr std::uint64_t kWorkLockOffset = 0x80000001;
// True when another station holds the wait byte of `f`.
bool othersWaiting(File& f);
// The work whose byte of `f` another station holds; Unknown when none.
// `own`: the work this very file announced, whose byte it holds itself
// (let go for the look and taken again), so that a transfer waiting for
// another station's transfer names it too.
Work workHolding(File& f, Work own = Work::Unknown);
// The read lock of the wait byte for a scope (nothing when taken already by
// this file, or refused).
class WaitSignal {
 public:
  explicit WaitSignal(File& f) : f_(f), held_(f.tryLock(kWaitLockOffset, 1, LockKind::Shared)) {}
  ~WaitSignal() {
    try {
      if (held_) f_.unlock(kWaitLockOffset, 1);
    } catch (...) {
    }
  }
  // A holder looking through an Env that cannot test a lock locks the
  // byte alone for a moment, which refuses a sign given just then: the
  // waiter signs again at each try.
  void renew() {
    if (!held_) held_ = f_.tryLock(kWaitLockOffset, 1, LockKind::Shared);
  }
  WaitSignal(const WaitSignal&) = delete;
  WaitSignal& operator=(const WaitSignal&) = delete;

 private:
  File& f_;
  bool held_;
};

}  // namespace velm::xbase
