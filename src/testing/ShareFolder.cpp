// The C library's file calls, stood in for by this test program: a call on a
// name under the watched folder, or on a descriptor opened there, is counted
// and delayed, then passed on to the C library (found behind this program
// with RTLD_NEXT). Qt's libraries call the C library through their link
// tables, so the program's own definitions take their calls too (the
// program exports them: see the library's link options).
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE
#include "testing/ShareFolder.h"

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "xbase/env.h"
#include "xbase/share_env.h"

namespace velm::testing {
namespace {

// The index into Watch::counts, which has one slot per enumerator (8), and counts() reads each
// slot by casting its enumerator, so a new kind also needs a larger array.
enum class Kind { Open, Close, Read, Write, Lock, Sync, Probe, Other };

// Descriptors from 0 to 65535 can be watched and named; a call on any higher number passes on
// without being counted.
constexpr int kFds = 1 << 16;
// The folder name and its terminating null must fit in this many bytes; the trace line buffer is
// sized from it too.
constexpr std::size_t kPrefix = 4096;

struct Watch {
  std::atomic<bool> on{false};
  char prefix[kPrefix] = {};
  std::size_t prefixLen = 0;
  // Microseconds slept before each counted call; zero or less sleeps none.
  std::atomic<long long> delayUs{0};
  std::atomic<long> counts[8] = {};
  // Folders opened by opendir while watching.
  std::atomic<long> listings{0};
  // Set for a descriptor opened on a watched name, cleared by close or by an unwatched open that
  // reuses the number.
  std::atomic<bool> fds[kFds] = {};
  std::mutex dirsMutex;
  // Folders being listed, and whether their first batch was read.
  std::vector<std::pair<DIR*, bool>> dirs;
};

Watch& watch() {
  static Watch* w = new Watch;  // outlives every static destructor that may close a file
  return *w;
}

// With VELM_SHARE_TRACE set, each call is written to the standard error:
// what it was and on which name (or descriptor), to find whose calls a step
// makes; set to "stack", with the functions that made it (c++filt reads
// their names).
const bool kTrace = qEnvironmentVariableIsSet("VELM_SHARE_TRACE");
// Only the exact value "stack" adds the calling frames; any other value traces the calls alone.
const bool kTraceStack = qEnvironmentVariable("VELM_SHARE_TRACE") == QLatin1String("stack");

// The names of the descriptors traced.
std::string& nameOf(int fd) {
  // One name per possible descriptor, kept on the heap and never freed like the Watch; callers
  // check that fd is in range, and it is filled only while tracing.
  static auto* names = new std::vector<std::string>(kFds);
  return (*names)[static_cast<std::size_t>(fd)];
}

// A read or write at an offset says where and how much.
void trace(const char* call, const char* path, int fd, long long at = -1, std::size_t len = 0) {
  if (!kTrace) return;
  // A descriptor call falls back to the name recorded when that descriptor was opened.
  if (!path && fd >= 0 && fd < kFds) path = nameOf(fd).c_str();
  char where[64] = "";
  // For example at 512 and len 100 this appends " @512+100".
  if (at >= 0) std::snprintf(where, sizeof where, " @%lld+%zu", at, len);
  char line[kPrefix + 128];
  const int n = path ? std::snprintf(line, sizeof line, "share: %s %s%s\n", call, path, where)
                     : std::snprintf(line, sizeof line, "share: %s fd %d%s\n", call, fd, where);
  // snprintf returns the length it would have written, so the count is capped at the buffer to
  // keep fwrite inside it when a long name was cut short.
  if (n > 0) ::fwrite(line, 1, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)), stderr);
  if (kTraceStack) {
    void* frames[24];
    const int depth = ::backtrace(frames, 24);
    ::fflush(stderr);
    // This function and the stand-in's own frames left out.
    if (depth > 3) ::backtrace_symbols_fd(frames + 3, depth - 3, STDERR_FILENO);
  }
}

// Traces, counts, then sleeps; every caller calls it before passing the call on, so the delay
// comes ahead of the real call, as a round trip to a server would.
void roundTrip(Kind kind, const char* call, const char* path = nullptr, int fd = -1, long long at = -1,
               std::size_t len = 0) {
  trace(call, path, fd, at, len);
  Watch& w = watch();
  ++w.counts[static_cast<int>(kind)];
  // The delay is read on each call, so setDelay from any thread applies to the next counted call.
  if (const long long us = w.delayUs.load(); us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// Only absolute names can match, since the prefix is the folder's absolute path; relative names
// are not counted.
bool watchedName(const char* path) {
  Watch& w = watch();
  if (!w.on.load() || !path) return false;
  // With prefix "/srv/data" (9 bytes), "/srv/data2/x" passes the compare but has '2' at byte 9 and
  // is refused, while "/srv/data/x" is taken; the last test lets prefix "/" match every absolute
  // name.
  if (std::strncmp(path, w.prefix, w.prefixLen) != 0) return false;
  // The folder itself or a name under it.
  return path[w.prefixLen] == '\0' || path[w.prefixLen] == '/' || w.prefix[w.prefixLen - 1] == '/';
}

// Checking `on` first keeps marks from an earlier scope from counting after the destructor.
bool watchedFd(int fd) { return fd >= 0 && fd < kFds && watch().on.load() && watch().fds[fd].load(); }

// Stores false as well as true, so a number reused by an unwatched open loses its old mark.
void noteFd(int fd, bool watched) {
  if (fd >= 0 && fd < kFds) watch().fds[fd].store(watched);
}

// RTLD_NEXT finds the next definition after this program in lookup order, the C library's; without
// one the call could not be passed on, so the process aborts.
template <typename F>
F next(const char* name) {
  void* f = dlsym(RTLD_NEXT, name);
  if (!f) std::abort();
  return reinterpret_cast<F>(f);
}

#define VELM_NEXT(name) static const auto real = ::velm::testing::next<decltype(&::name)>(#name)

// Takes the real open's result; a failed open (-1) is never marked, and a name is kept only while
// tracing.
int openCounted(const char* path, int fd) {
  const bool watched = watchedName(path);
  if (kTrace && watched && fd >= 0 && fd < kFds) nameOf(fd) = path;
  noteFd(fd, watched && fd >= 0);
  return fd;
}

// Locks are what most fcntl calls on a table are; the others are counted
// apart.
Kind fcntlKind(int cmd) {
  // F_SETLKW gives Lock and F_GETFL gives Other; any command not named here, F_DUPFD included,
  // counts as a lock.
  return cmd == F_GETFD || cmd == F_SETFD || cmd == F_GETFL || cmd == F_SETFL ? Kind::Other : Kind::Lock;
}

// open reads a mode argument only with O_CREAT or O_TMPFILE; O_TMPFILE includes the O_DIRECTORY
// bit, so the whole mask is compared and O_DIRECTORY alone does not match.
bool hasMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

// Holds the environment from xbase::Env::posixUnmapped() in a ScopedStandardEnv for as long as the
// ShareFolder lives.
struct ShareFolder::Scope {
  explicit Scope() : env(xbase::Env::posixUnmapped()) {}
  xbase::ScopedStandardEnv env;
};

ShareFolder::ShareFolder(const QString& folder, std::chrono::microseconds delay) {
  Watch& w = watch();
  if (w.on.load()) throw std::logic_error("one share folder at a time");
  QString path = QDir(folder).absolutePath();
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  const QByteArray bytes = QFile::encodeName(path);
  // The terminating null is copied too, so a name of at most 4095 bytes fits.
  if (static_cast<std::size_t>(bytes.size()) >= kPrefix) throw std::invalid_argument("folder name too long");
  std::memcpy(w.prefix, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
  w.prefixLen = static_cast<std::size_t>(bytes.size());
  // Clears marks left on descriptors from an earlier scope.
  for (auto& fd : w.fds) fd.store(false);
  w.delayUs.store(delay.count());
  reset();
  scope_ = std::make_unique<Scope>();
  w.on.store(true);
}

ShareFolder::~ShareFolder() {
  Watch& w = watch();
  w.on.store(false);
  w.delayUs.store(0);
  std::lock_guard lock(w.dirsMutex);
  // With the entries gone, a later closedir or readdir on a folder listed during the scope counts
  // nothing.
  w.dirs.clear();
}

// A call already sleeping finishes its old delay.
void ShareFolder::setDelay(std::chrono::microseconds delay) { watch().delayUs.store(delay.count()); }

// Each slot is loaded on its own, so counts taken while other threads run may come from slightly
// different moments.
ShareFolder::Counts ShareFolder::counts() const {
  const Watch& w = watch();
  Counts c;
  c.opens = w.counts[static_cast<int>(Kind::Open)].load();
  c.closes = w.counts[static_cast<int>(Kind::Close)].load();
  c.reads = w.counts[static_cast<int>(Kind::Read)].load();
  c.writes = w.counts[static_cast<int>(Kind::Write)].load();
  c.locks = w.counts[static_cast<int>(Kind::Lock)].load();
  c.syncs = w.counts[static_cast<int>(Kind::Sync)].load();
  c.probes = w.counts[static_cast<int>(Kind::Probe)].load();
  c.other = w.counts[static_cast<int>(Kind::Other)].load();
  c.listings = w.listings.load();
  return c;
}

// Descriptor marks and open listings are kept, so they go on counting after a reset.
void ShareFolder::reset() {
  Watch& w = watch();
  for (auto& c : w.counts) c.store(0);
  w.listings.store(0);
}

}  // namespace velm::testing

using velm::testing::Kind;
using velm::testing::roundTrip;
using velm::testing::watchedFd;
using velm::testing::watchedName;

// A call on a descriptor, or on a name, passed on after its round trip.
#define VELM_ON_FD(ret, name, kind, params, args)                                   \
  ret name params {                                                              \
    VELM_NEXT(name);                                                             \
    if (watchedFd(fd)) roundTrip(Kind::kind, #name, nullptr, fd);                \
    return real args;                                                            \
  }
// A read or write at an offset, traced with it.
#define VELM_AT_FD(ret, name, kind, params, args)                                   \
  ret name params {                                                              \
    VELM_NEXT(name);                                                             \
    if (watchedFd(fd)) roundTrip(Kind::kind, #name, nullptr, fd, off, n);        \
    return real args;                                                            \
  }
// An open: its mode read when its flags say one was given.
#define VELM_OPEN(name, params, args)                                              \
  int name params {                                                              \
    VELM_NEXT(name);                                                             \
    mode_t mode = 0;                                                             \
    if (velm::testing::hasMode(flags)) {                                         \
      va_list ap;                                                                \
      va_start(ap, flags);                                                       \
      mode = static_cast<mode_t>(va_arg(ap, int));                               \
      va_end(ap);                                                                \
    }                                                                            \
    if (watchedName(path)) roundTrip(Kind::Open, #name, path);                   \
    return velm::testing::openCounted(path, real args);                          \
  }
// The name is checked before the real call, so a call that then fails, such as stat on a missing
// file, still counts and waits.
#define VELM_ON_NAME(ret, name, kind, params, args)                                 \
  ret name params {                                                              \
    VELM_NEXT(name);                                                             \
    if (watchedName(path)) roundTrip(Kind::kind, #name, path);                   \
    return real args;                                                            \
  }

extern "C" {
// Defined with C linkage and the C library's names, so calls bound to these names reach these
// definitions; both the plain and the 64-bit forms are defined, since a caller may be linked to
// either.
VELM_ON_FD(ssize_t, read, Read, (int fd, void* buf, size_t n), (fd, buf, n))
VELM_AT_FD(ssize_t, pread, Read, (int fd, void* buf, size_t n, off_t off), (fd, buf, n, off))
VELM_AT_FD(ssize_t, pread64, Read, (int fd, void* buf, size_t n, off64_t off), (fd, buf, n, off))
VELM_ON_FD(ssize_t, write, Write, (int fd, const void* buf, size_t n), (fd, buf, n))
VELM_AT_FD(ssize_t, pwrite, Write, (int fd, const void* buf, size_t n, off_t off), (fd, buf, n, off))
VELM_AT_FD(ssize_t, pwrite64, Write, (int fd, const void* buf, size_t n, off64_t off), (fd, buf, n, off))
VELM_ON_FD(off_t, lseek, Other, (int fd, off_t off, int whence), (fd, off, whence))
VELM_ON_FD(off64_t, lseek64, Other, (int fd, off64_t off, int whence), (fd, off, whence))
VELM_ON_FD(int, fstat, Other, (int fd, struct stat* st), (fd, st))
VELM_ON_FD(int, fstat64, Other, (int fd, struct stat64* st), (fd, st))
VELM_ON_FD(int, fstatfs, Other, (int fd, struct statfs* st), (fd, st))
VELM_ON_FD(int, fstatfs64, Other, (int fd, struct statfs64* st), (fd, st))
VELM_ON_FD(int, fstatvfs, Other, (int fd, struct statvfs* st), (fd, st))
VELM_ON_FD(int, fstatvfs64, Other, (int fd, struct statvfs64* st), (fd, st))
VELM_ON_FD(int, flock, Lock, (int fd, int op), (fd, op))
VELM_ON_FD(int, fsync, Sync, (int fd), (fd))
VELM_ON_FD(int, fdatasync, Sync, (int fd), (fd))
VELM_ON_FD(int, ftruncate, Other, (int fd, off_t len), (fd, len))
VELM_ON_FD(int, ftruncate64, Other, (int fd, off64_t len), (fd, len))
VELM_ON_NAME(int, stat, Probe, (const char* path, struct stat* st), (path, st))
VELM_ON_NAME(int, stat64, Probe, (const char* path, struct stat64* st), (path, st))
VELM_ON_NAME(int, lstat, Probe, (const char* path, struct stat* st), (path, st))
VELM_ON_NAME(int, lstat64, Probe, (const char* path, struct stat64* st), (path, st))
VELM_ON_NAME(int, access, Probe, (const char* path, int mode), (path, mode))
VELM_ON_NAME(int, faccessat, Probe, (int dirfd, const char* path, int mode, int flags), (dirfd, path, mode, flags))
VELM_ON_NAME(char*, realpath, Probe, (const char* path, char* resolved), (path, resolved))
VELM_ON_NAME(int, statfs, Probe, (const char* path, struct statfs* st), (path, st))
VELM_ON_NAME(int, statfs64, Probe, (const char* path, struct statfs64* st), (path, st))
VELM_ON_NAME(int, statvfs, Probe, (const char* path, struct statvfs* st), (path, st))
VELM_ON_NAME(int, statvfs64, Probe, (const char* path, struct statvfs64* st), (path, st))
VELM_ON_NAME(ssize_t, readlink, Probe, (const char* path, char* buf, size_t n), (path, buf, n))
VELM_ON_NAME(int, unlink, Other, (const char* path), (path))
VELM_ON_NAME(int, mkdir, Other, (const char* path, mode_t mode), (path, mode))
VELM_ON_NAME(int, rmdir, Other, (const char* path), (path))

VELM_OPEN(open, (const char* path, int flags, ...), (path, flags, mode))
VELM_OPEN(open64, (const char* path, int flags, ...), (path, flags, mode))
VELM_OPEN(openat, (int dirfd, const char* path, int flags, ...), (dirfd, path, flags, mode))
VELM_OPEN(openat64, (int dirfd, const char* path, int flags, ...), (dirfd, path, flags, mode))

int close(int fd) {
  VELM_NEXT(close);
  if (watchedFd(fd)) roundTrip(Kind::Close, __func__, nullptr, fd);
  // The mark is cleared before the real close, so a number reused by an open in another thread
  // after the close keeps its new mark; the close is counted even if it fails.
  velm::testing::noteFd(fd, false);
  return real(fd);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  VELM_NEXT(fstatat);
  // With AT_EMPTY_PATH and an empty name the call reads the descriptor itself, so the descriptor's
  // mark decides.
  if (watchedName(path) || ((flags & AT_EMPTY_PATH) && watchedFd(dirfd))) roundTrip(Kind::Probe, __func__, path);
  return real(dirfd, path, st, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
  VELM_NEXT(fstatat64);
  if (watchedName(path) || ((flags & AT_EMPTY_PATH) && watchedFd(dirfd))) roundTrip(Kind::Probe, __func__, path);
  return real(dirfd, path, st, flags);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* st) {
  VELM_NEXT(statx);
  if (watchedName(path) || ((flags & AT_EMPTY_PATH) && watchedFd(dirfd))) roundTrip(Kind::Probe, __func__, path);
  return real(dirfd, path, flags, mask, st);
}

// Counted as an open, a check and one listing, before the real call, so a failing opendir still
// counts.
DIR* opendir(const char* path) {
  VELM_NEXT(opendir);
  const bool watched = watchedName(path);
  if (watched) {
    // The folder opened, and checked to be one.
    roundTrip(Kind::Open, "opendir", path);
    roundTrip(Kind::Other, "opendir", path);
    ++velm::testing::watch().listings;
  }
  // Only a folder that was watched and did open is recorded, with its first batch not yet read.
  DIR* d = real(path);
  if (watched && d) {
    std::lock_guard lock(velm::testing::watch().dirsMutex);
    velm::testing::watch().dirs.emplace_back(d, false);
  }
  return d;
}

namespace {

// A batch of names is read at the first entry asked for, and once more to
// learn there are no more.
void readingDir(DIR* d, bool atEnd) {
  // For a folder of three names: readdir is called four times; the first call counts, the next two
  // do not, and the fourth, returning null, counts, so a listing read to its end counts two reads
  // whatever its size.
  auto& w = velm::testing::watch();
  if (!w.on.load()) return;
  std::lock_guard lock(w.dirsMutex);
  for (auto& [dir, started] : w.dirs) {
    if (dir != d) continue;
    if (!started || atEnd) roundTrip(Kind::Read, "readdir");
    started = true;
    return;
  }
}

}  // namespace

// The real call comes first, since only its result tells whether the end was reached.
struct dirent* readdir(DIR* d) {
  VELM_NEXT(readdir);
  struct dirent* e = real(d);
  readingDir(d, e == nullptr);
  return e;
}

struct dirent64* readdir64(DIR* d) {
  VELM_NEXT(readdir64);
  struct dirent64* e = real(d);
  readingDir(d, e == nullptr);
  return e;
}

// The entry is erased even when watching is off, so a later opendir that gets the same pointer
// finds no stale entry; erase invalidates the iterator, hence the break.
int closedir(DIR* d) {
  VELM_NEXT(closedir);
  auto& w = velm::testing::watch();
  {
    std::lock_guard lock(w.dirsMutex);
    for (auto it = w.dirs.begin(); it != w.dirs.end(); ++it) {
      if (it->first != d) continue;
      w.dirs.erase(it);
      if (w.on.load()) roundTrip(Kind::Close, "closedir");
      break;
    }
  }
  return real(d);
}

// fcntl's argument is a pointer or an integer, as its command says: passed
// on as a word either way.
#define VELM_FCNTL(name)                                                            \
  int name(int fd, int cmd, ...) {                                               \
    static const auto real = velm::testing::next<int (*)(int, int, ...)>(#name); \
    va_list ap;                                                                  \
    va_start(ap, cmd);                                                           \
    void* arg = va_arg(ap, void*);                                               \
    va_end(ap);                                                                  \
    if (watchedFd(fd)) roundTrip(velm::testing::fcntlKind(cmd), #name, nullptr, fd); \
    return real(fd, cmd, arg);                                                   \
  }
int fcntl64(int fd, int cmd, ...);
// One word-sized argument is read for every command and passed on as it came; the kind comes from
// fcntlKind.
VELM_FCNTL(fcntl)
VELM_FCNTL(fcntl64)

int rename(const char* from, const char* to) {
  VELM_NEXT(rename);
  // Counted once when either name is watched, so a move into or out of the folder counts; the
  // trace shows the source name.
  if (watchedName(from) || watchedName(to)) roundTrip(Kind::Other, __func__, from);
  return real(from, to);
}

// Counted like rename: one round trip for the pair, whichever name is watched.
int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) {
  VELM_NEXT(renameat2);
  if (watchedName(from) || watchedName(to)) roundTrip(Kind::Other, __func__, from);
  return real(fromFd, from, toFd, to, flags);
}

}  // extern "C"
