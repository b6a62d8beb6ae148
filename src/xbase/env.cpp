/*
 * Provides the file and environment layer under the table code. A POSIX implementation uses pread
 * and pwrite, open-file-description byte-range locks, and optional memory mapping on local file
 * systems. An in-memory implementation keeps its files and locks in a shared map, and a
 * fault-injecting wrapper fails a chosen write or rename. Every Env call that creates, removes or
 * renames a path first tells the process PageStore to forget the names involved. inParallel runs a
 * batch of calls on threads, and workHolding and othersWaiting test lock bytes at kWorkLockOffset
 * and kWaitLockOffset for holders other than the given file.
 */
#include "xbase/env.h"

#include "xbase/page_store.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace velm::xbase {

// readAt may return fewer bytes at the end of a file; this turns any short read into a Corrupt
// error naming the file.
void File::readExact(std::uint64_t off, void* buf, std::size_t n) {
  if (readAt(off, buf, n) != n)
    throw Error(ErrorCode::Corrupt, "unexpected end of file in " + path().toStdString());
}

namespace {

std::string sysMessage(const char* what, const QString& path, int err) {
  return std::string(what) + " " + path.toStdString() + ": " + std::strerror(err);
}

// File systems whose page cache is the one copy of a file's pages for every
// process that can open it. Network file systems (cifs, smb2, nfs, fuse...)
// are left out: their mapped pages are not coherent between machines.
bool localFileSystem(int fd) {
  // A failed fstatfs counts as not local, which turns off mapping and makes overlapsCalls true.
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Owns one descriptor, closed together with any mappings in the destructor. Two mappings are kept
// apart: a fixed one of the header (map_) and a growing one of the whole file (fileMap_). Both are
// MAP_SHARED, and writable only when the file was opened for writing.
class PosixFile final : public File {
 public:
  PosixFile(int fd, QString path, bool writable, bool mapping)
      : fd_(fd), path_(std::move(path)), writable_(writable), mapping_(mapping) {}
  ~PosixFile() override {
    if (map_) ::munmap(map_, mapLen_);
    if (fileMap_) ::munmap(fileMap_, fileMapLen_);
    ::close(fd_);
  }

  std::uint8_t* mapHeader(std::size_t len) override {
    // The header mapping is made once. A later request for more than is mapped returns null rather
    // than remapping, as do unmappable files and files shorter than len.
    if (map_ && len <= mapLen_) return static_cast<std::uint8_t*>(map_);
    if (map_ || !mappable() || len == 0 || size() < len) return nullptr;
    // A whole page: bytes past the end of the file in its last page read as
    // zero and never fault, and the file does not shrink below len.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages: with 4096-byte pages, a len of 3000 maps 4096 bytes.
    const std::size_t mapLen = (len + page - 1) / page * page;
    void* p = ::mmap(nullptr, mapLen, writable_ ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return nullptr;
    map_ = p;
    mapLen_ = mapLen;
    return static_cast<std::uint8_t*>(map_);
  }

  std::uint8_t* mapFile(std::uint64_t len) override {
    if (fileMap_ && len <= fileMapLen_) return static_cast<std::uint8_t*>(fileMap_);
    if (!mappable() || len == 0) return nullptr;
    // Room to grow: a file written at its end maps again only when it has
    // doubled. Address space past the end of the file costs nothing.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // Worked example with 4096-byte pages: a first call for 3000 bytes maps 1 MiB. A later call
    // for 1.5 MiB grows the mapping to max(1.5 MiB, 2 MiB, 1 MiB) = 2 MiB. mremap may move it, so
    // pointers from earlier calls must not be used after growth.
    const std::uint64_t want = std::max<std::uint64_t>({len, fileMapLen_ * 2, 1u << 20});
    const auto mapLen = static_cast<std::size_t>((want + page - 1) / page * page);
    void* p = fileMap_ ? ::mremap(fileMap_, fileMapLen_, mapLen, MREMAP_MAYMOVE)
                       : ::mmap(nullptr, mapLen, writable_ ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                                fd_, 0);
    // On failure the old mapping is released and mapping_ cleared, so every later call returns
    // null.
    if (p == MAP_FAILED) {
      if (fileMap_) ::munmap(fileMap_, fileMapLen_);
      fileMap_ = nullptr;
      fileMapLen_ = 0;
      mapping_ = false;
      return nullptr;
    }
    fileMap_ = p;
    fileMapLen_ = mapLen;
    return static_cast<std::uint8_t*>(fileMap_);
  }

  // The loop repeats only to retry EINTR; the count it returns is fewer than n at the end of the
  // file.
  std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r =
          ::pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        throw Error(ErrorCode::Io, sysMessage("cannot read", path_, errno));
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
      // A regular file reads short only at its end: asking again would
      // cost a round trip on a share to hear nothing more.
      if (done < n) break;
    }
    return done;
  }

  void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
    std::size_t done = 0;
    // pwrite may write less than asked, so the loop continues from where it stopped until all n
    // bytes are out.
    while (done < n) {
      const ssize_t r =
          ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, static_cast<off_t>(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        throw Error(ErrorCode::Io, sysMessage("cannot write", path_, errno));
      }
      done += static_cast<std::size_t>(r);
    }
  }

  std::uint64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw Error(ErrorCode::Io, sysMessage("cannot stat", path_, errno));
    return static_cast<std::uint64_t>(st.st_size);
  }

  void truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      throw Error(ErrorCode::Io, sysMessage("cannot truncate", path_, errno));
  }

  void sync() override {
    // fdatasync flushes the data, plus only the metadata needed to read it back.
    if (::fdatasync(fd_) != 0) throw Error(ErrorCode::Io, sysMessage("cannot sync", path_, errno));
  }

  void writeDurably(std::uint64_t off, const void* buf, std::size_t n) override {
    // One write with the data sync's meaning (a stable write on NFS, one
    // call); a file system or kernel without it writes, then syncs.
    iovec part{const_cast<void*>(buf), n};
    const ssize_t r = ::pwritev2(fd_, &part, 1, static_cast<off_t>(off), RWF_DSYNC);
    if (r == static_cast<ssize_t>(n)) return;
    // Any other error is fatal. EINTR, an unsupported flag or a partial write fall through to
    // writing the rest plainly and syncing: if 100 of 300 bytes went out, the last 200 are written
    // at off + 100, then fdatasync runs.
    if (r < 0 && errno != EINTR && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
      throw Error(ErrorCode::Io, sysMessage("cannot write", path_, errno));
    const std::size_t done = r > 0 ? static_cast<std::size_t>(r) : 0;
    writeAt(off + done, static_cast<const char*>(buf) + done, n - done);
    sync();
  }

  static struct flock lockRange(short type, std::uint64_t off, std::uint64_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    return fl;
  }

  bool tryLock(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    struct flock fl = lockRange(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK, off, len);
    // F_OFD_SETLK locks belong to this open file description, not the process, so two File objects
    // of one process on the same file conflict. The call never waits; EAGAIN or EACCES mean a
    // conflicting holder.
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw Error(ErrorCode::Io, sysMessage("cannot lock", path_, errno));
  }

  void unlock(std::uint64_t off, std::uint64_t len) override {
    struct flock fl = lockRange(F_UNLCK, off, len);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }

  bool othersHold(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    // A lock of this very open file conflicts with nothing and is not told.
    struct flock fl = lockRange(kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK, off, len);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0)
      throw Error(ErrorCode::Io, sysMessage("cannot test a lock of", path_, errno));
    // F_OFD_GETLK sets l_type to F_UNLCK when nothing would block the asked lock; otherwise it
    // describes one conflicting lock.
    return fl.l_type != F_UNLCK;
  }

  const QString& path() const override { return path_; }
  // Off a local disk only, where each call is a round trip: on a local
  // disk a call takes microseconds, less than a thread to send it from.
  bool overlapsCalls() override { return !local(); }

  bool namedBy(const QString& path, std::uint64_t* size = nullptr) override {
    struct stat mine {
    }, named{};
    // Compares device and inode, so the result is false once the path was removed or now names
    // another file, though this descriptor still reaches the old one. size reports this open
    // file's size, taken before the path lookup.
    if (::fstat(fd_, &mine) != 0) throw Error(ErrorCode::Io, sysMessage("cannot stat", path_, errno));
    if (size) *size = static_cast<std::uint64_t>(mine.st_size);
    if (::stat(QFile::encodeName(path).constData(), &named) != 0) return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
  }

 private:
  // Mapping needs both the env's switch and a local file system.
  bool mappable() { return mapping_ && local(); }
  // Whether the file lies on a local file system, looked at once.
  bool local() {
    // The statfs call is made at most once per file.
    if (!localChecked_) {
      localChecked_ = true;
      local_ = localFileSystem(fd_);
    }
    return local_;
  }

  int fd_;
  QString path_;
  bool writable_;
  bool mapping_;
  bool localChecked_ = false, local_ = false;
  void* map_ = nullptr;
  std::size_t mapLen_ = 0;
  void* fileMap_ = nullptr;
  std::size_t fileMapLen_ = 0;
};

class PosixEnv final : public Env {
 public:
  explicit PosixEnv(bool mapping) : mapping_(mapping) {}

  std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
    const QByteArray p = QFile::encodeName(path);
    // Opening never creates a file: a missing file surfaces as NotFound, other failures as Io.
    const int fd = ::open(p.constData(), (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      throw Error(err == ENOENT ? ErrorCode::NotFound : ErrorCode::Io, sysMessage("cannot open", path, err));
    }
    return std::make_unique<PosixFile>(fd, path, mode == OpenMode::ReadWrite, mapping_);
  }

  std::unique_ptr<File> create(const QString& path) override {
    PageStore::process().forgetName(path);
    const QByteArray p = QFile::encodeName(path);
    // O_TRUNC empties an existing file of that name; the PageStore is told to forget the name
    // before that happens.
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int err = errno;
      throw Error(err == ENOENT ? ErrorCode::NotFound : ErrorCode::Io,
                  sysMessage("cannot create", path, err));
    }
    return std::make_unique<PosixFile>(fd, path, true, mapping_);
  }

  bool exists(const QString& path) override {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
  }

  void remove(const QString& path) override {
    PageStore::process().forgetName(path);
    // A file that is already gone counts as removed.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
      throw Error(ErrorCode::Io, sysMessage("cannot remove", path, errno));
  }

  void rename(const QString& from, const QString& to) override {
    PageStore::process().forgetName(from);
    PageStore::process().forgetName(to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
      throw Error(ErrorCode::Io, sysMessage("cannot rename", from, errno));
  }

  void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  void syncDir(const QString& path) override {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // The folder is the part before the last slash, or the current folder when there is none:
    // "data/t.dbf" syncs "data". Syncing the folder makes the entries of created, renamed or
    // removed files durable.
    const QByteArray dir = QFile::encodeName(slash > 0 ? path.left(slash) : QStringLiteral("."));
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Error(ErrorCode::Io, sysMessage("cannot open the folder of", path, errno));
    const int rc = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    const int err = errno;
    ::close(fd);
    if (rc != 0) throw Error(ErrorCode::Io, sysMessage("cannot sync the folder of", path, err));
  }

 private:
  bool mapping_;
};

// ---- memory ----

struct MemLock {
  // The MemFile that took the lock. Locks are told apart per open file, as the POSIX OFD locks
  // are.
  const void* owner;
  std::uint64_t off, len;
  LockKind kind;
};

// MemFiles share a node by shared_ptr, so an open file keeps reading the same bytes after its name
// is removed or renamed.
struct MemNode {
  std::vector<char> data;
  std::vector<MemLock> locks;
};

// Holds every file of one MemEnv, plus the one mutex that guards the map and each node's data and
// locks.
struct MemState {
  std::mutex mu;
  std::map<QString, std::shared_ptr<MemNode>> files;
};

class MemFile final : public File {
 public:
  MemFile(std::shared_ptr<MemState> st, std::shared_ptr<MemNode> node, QString path, bool writable)
      : st_(std::move(st)), node_(std::move(node)), path_(std::move(path)), writable_(writable) {}
  // An open file's locks vanish with it, as closing a descriptor drops its OFD locks.
  ~MemFile() override {
    std::lock_guard g(st_->mu);
    auto& l = node_->locks;
    std::erase_if(l, [this](const MemLock& m) { return m.owner == this; });
  }

  std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
    std::lock_guard g(st_->mu);
    const auto& d = node_->data;
    if (off >= d.size()) return 0;
    // Returns fewer bytes when the range passes the end, and 0 at or past the end, like pread.
    const std::size_t k = std::min<std::uint64_t>(n, d.size() - off);
    std::memcpy(buf, d.data() + off, k);
    return k;
  }

  void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
    if (!writable_) throw Error(ErrorCode::Io, "file opened read-only: " + path_.toStdString());
    if (n == 0) return;  // like pwrite: an empty write does not extend the file
    std::lock_guard g(st_->mu);
    auto& d = node_->data;
    // Writing past the end grows the file and zero-fills any gap.
    if (off + n > d.size()) d.resize(off + n);
    std::memcpy(d.data() + off, buf, n);
  }

  std::uint64_t size() override {
    std::lock_guard g(st_->mu);
    return node_->data.size();
  }

  void truncate(std::uint64_t size) override {
    std::lock_guard g(st_->mu);
    node_->data.resize(size);
  }

  void sync() override {}

  bool tryLock(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    std::lock_guard g(st_->mu);
    auto& locks = node_->locks;
    for (const auto& m : locks) {
      if (m.owner == this) continue;
      // Half-open ranges overlap when each starts before the other ends: [0,10) and [10,20) do
      // not.
      const bool overlap = off < m.off + m.len && m.off < off + len;
      if (overlap && (kind == LockKind::Exclusive || m.kind == LockKind::Exclusive)) return false;
    }
    // This file's lock on exactly the same range is replaced, so taking Shared over its own
    // Exclusive downgrades it; its other ranges remain.
    std::erase_if(locks, [&](const MemLock& m) { return m.owner == this && m.off == off && m.len == len; });
    locks.push_back({this, off, len, kind});
    return true;
  }

  void unlock(std::uint64_t off, std::uint64_t len) override {
    std::lock_guard g(st_->mu);
    std::erase_if(node_->locks, [&](const MemLock& m) {
      // Only this file's locks lying wholly inside the range are dropped; a lock that only partly
      // overlaps it stays.
      return m.owner == this && m.off >= off && m.off + m.len <= off + len;
    });
  }

  bool othersHold(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    std::lock_guard g(st_->mu);
    return std::any_of(node_->locks.begin(), node_->locks.end(), [&](const MemLock& m) {
      return m.owner != this && off < m.off + m.len && m.off < off + len &&
             (kind == LockKind::Exclusive || m.kind == LockKind::Exclusive);
    });
  }

  const QString& path() const override { return path_; }

  bool namedBy(const QString& path, std::uint64_t* size = nullptr) override {
    std::lock_guard g(st_->mu);
    if (size) *size = node_->data.size();
    auto it = st_->files.find(path);
    return it != st_->files.end() && it->second == node_;
  }

 private:
  std::shared_ptr<MemState> st_;
  std::shared_ptr<MemNode> node_;
  QString path_;
  bool writable_;
};

class MemEnv final : public Env {
 public:
  std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
    std::lock_guard g(st_->mu);
    auto it = st_->files.find(path);
    if (it == st_->files.end()) throw Error(ErrorCode::NotFound, "cannot open " + path.toStdString());
    return std::make_unique<MemFile>(st_, it->second, path, mode == OpenMode::ReadWrite);
  }

  std::unique_ptr<File> create(const QString& path) override {
    PageStore::process().forgetName(path);
    std::lock_guard g(st_->mu);
    // operator[] adds the name if absent. An existing node is emptied in place, so files already
    // open on it see it empty.
    auto& node = st_->files[path];
    if (!node) node = std::make_shared<MemNode>();
    node->data.clear();
    return std::make_unique<MemFile>(st_, node, path, true);
  }

  bool exists(const QString& path) override {
    std::lock_guard g(st_->mu);
    return st_->files.count(path) != 0;
  }

  void remove(const QString& path) override {
    PageStore::process().forgetName(path);
    std::lock_guard g(st_->mu);
    st_->files.erase(path);
  }

  void rename(const QString& from, const QString& to) override {
    PageStore::process().forgetName(from);
    PageStore::process().forgetName(to);
    std::lock_guard g(st_->mu);
    auto it = st_->files.find(from);
    if (it == st_->files.end()) throw Error(ErrorCode::NotFound, "cannot rename " + from.toStdString());
    auto node = it->second;
    st_->files.erase(it);
    // Any file already under the target name is replaced.
    st_->files[to] = node;
  }

  // Sleeping is skipped, so retry loops run without delay in memory.
  void sleepMs(int) override {}

 private:
  std::shared_ptr<MemState> st_ = std::make_shared<MemState>();
};

class FaultFile final : public FileWrapper {
 public:
  FaultFile(std::unique_ptr<File> inner, FaultEnv& env) : FileWrapper(std::move(inner)), env_(env) {}
  void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
    // Counted before the write, so an injected fault leaves the file untouched by that write.
    env_.countWrite(path());
    FileWrapper::writeAt(off, buf, n);
  }

 private:
  FaultEnv& env_;
};

}  // namespace

std::unique_ptr<File> FaultEnv::open(const QString& path, OpenMode mode) {
  return std::make_unique<FaultFile>(inner_.open(path, mode), *this);
}

std::unique_ptr<File> FaultEnv::create(const QString& path) {
  return std::make_unique<FaultFile>(inner_.create(path), *this);
}

void FaultEnv::countWrite(const QString& path) {
  // Writes are numbered from 1 across all files of the env: with failWrite_ at 3 the third write
  // throws, and later writes go through.
  if (++writes_ == failWrite_) throw Error(ErrorCode::Io, "injected write fault on " + path.toStdString());
}

void FaultEnv::rename(const QString& from, const QString& to) {
  // Renames are counted the same way; the injected fault comes before inner_.rename, so both names
  // stay as they were.
  if (++renames_ == failRename_) throw Error(ErrorCode::Io, "injected rename fault on " + from.toStdString());
  inner_.rename(from, to);
}

void inParallel(bool together, const std::vector<std::function<void()>>& calls) {
  // Calls run in order on the caller's thread when not asked to overlap or when there are fewer
  // than two; an exception there stops the remaining calls.
  if (!together || calls.size() < 2) {
    for (const auto& call : calls) call();
    return;
  }
  std::vector<std::exception_ptr> failed(calls.size());
  std::vector<std::thread> threads;
  threads.reserve(calls.size() - 1);
  const auto run = [&](std::size_t i) {
    try {
      calls[i]();
    } catch (...) {
      failed[i] = std::current_exception();
    }
  };
  // Calls 1 onward get threads and call 0 runs on the caller, so three calls start two threads.
  for (std::size_t i = 1; i < calls.size(); ++i) {
    try {
      threads.emplace_back(run, i);
    } catch (const std::system_error&) {
      run(i);  // no thread to be had: in this one, beside those started
    }
  }
  run(0);
  // Every thread is joined before any failure is rethrown, so no thread outlives the references it
  // captured. The failure of the lowest-numbered call is rethrown and the others are dropped.
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

// One process-wide PosixEnv that may map, made on first use; posixUnmapped's instance never maps.
Env* Env::posix() {
  static PosixEnv env(true);
  return &env;
}

Env* Env::posixUnmapped() {
  static PosixEnv env(false);
  return &env;
}

// Each call gives a separate, empty set of files.
std::unique_ptr<Env> newMemoryEnv() { return std::make_unique<MemEnv>(); }

// Testing for an exclusive lock reports any lock another open file holds on the wait byte, shared
// or exclusive, since either would block an exclusive one.
bool othersWaiting(File& f) { return f.othersHold(kWaitLockOffset, 1, LockKind::Exclusive); }

Work workHolding(File& f, Work own) {
  // Each kind of work has its own lock byte after kWorkLockOffset. The first kind found held
  // elsewhere, in the order listed, is returned, or Unknown when none is.
  for (const Work w : {Work::Maintenance, Work::Generation, Work::Import, Work::Transfer}) {
    const std::uint64_t off = kWorkLockOffset + static_cast<std::uint64_t>(w);
    if (w != own) {
      if (f.othersHold(off, 1, LockKind::Exclusive)) return w;
      continue;
    }
    // Another station's work of the same kind holds the same byte. This
    // file's own read lock there is let go for the look and taken again: a
    // share's server tests a lock by trying it, which one's own read lock
    // refuses, and a File that cannot test tries and gives back, which
    // would drop it.
    f.unlock(off, 1);
    bool others = false;
    try {
      others = f.othersHold(off, 1, LockKind::Exclusive);
    } catch (...) {
      // The read lock is taken again even when the test throws, so this file's own work byte stays
      // held.
      f.tryLock(off, 1, LockKind::Shared);
      throw;
    }
    f.tryLock(off, 1, LockKind::Shared);
    if (others) return w;
  }
  return Work::Unknown;
}

}  // namespace velm::xbase

