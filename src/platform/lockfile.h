#pragma once
// An advisory lock on a file of its own, for work that spans more than one
// file (a settings update, a whole mailbox check). An OFD lock on byte 0 of
// the lock file: it belongs to this open file description, so two holders in
// one process exclude each other as two processes do, and it dies with the
// process. The lock byte is never read or written, which keeps it harmless
// on shares where byte-range locks are mandatory.
#include <QString>
#include <chrono>

namespace velm::platform {

class LockFile {
 public:
  // Opens (or creates) the file; nothing is locked yet.
  explicit LockFile(const QString& path);
  ~LockFile();  // closing the description releases its lock
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  bool opened() const { return fd_ >= 0; }
  // Takes the lock, trying again until `patience` has passed; zero tries once.
  bool acquire(std::chrono::milliseconds patience = std::chrono::milliseconds(0));
  void release();
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The permission bits of a new file or folder under the process's umask:
// what `open` and `mkdir` give when asked for 0666 or 0777.
unsigned newFileMode();
unsigned newFolderMode();

}  // namespace velm::platform
