/*
 * Implements LockFile with a non-blocking OFD write lock on byte 0, tried every 10 ms until the
 * patience runs out. It also works out the modes of new files and folders from the process umask.
 */
#include "platform/lockfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <mutex>
#include <thread>

namespace velm::platform {

LockFile::LockFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  // O_CLOEXEC keeps child processes from sharing the description, and with it the lock. A failed
  // open leaves fd_ at -1, so acquire then returns false.
  fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LockFile::acquire(std::chrono::milliseconds patience) {
  if (fd_ < 0) return false;
  if (held_) return true;
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return held_ = true;
    // EAGAIN and EACCES mean another description holds the byte, and any other error gives up at
    // once.
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    // The deadline is checked after each try, so zero patience tries exactly once.
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void LockFile::release() {
  if (fd_ < 0 || !held_) return;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  ::fcntl(fd_, F_OFD_SETLK, &fl);
  held_ = false;
}

namespace {

// The umask can only be read by setting it; /proc tells it without that
// race on kernels since 4.7, and the set-and-restore is the fallback.
mode_t currentUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      // The field is octal, so "0022" gives 18.
      const uint m = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) return mode_t(m);
    }
  }
  static std::mutex guard;
  std::lock_guard lock(guard);
  const mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

}  // namespace

// With umask 022, 0666 & ~022 gives 0644.
unsigned newFileMode() { return 0666u & ~unsigned(currentUmask()); }
unsigned newFolderMode() { return 0777u & ~unsigned(currentUmask()); }

}  // namespace velm::platform
