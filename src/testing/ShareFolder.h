#pragma once
// The data folder on a network share, as the program meets it: every system
// call on a file or name under the folder is a round trip to the file
// server. ShareFolder counts those calls, whoever makes them (the engine,
// Qt's file and folder classes, the settings), and waits a delay before
// each, by standing in for the C library's file calls in the test program
// itself. The engine takes its network path meanwhile (no mapped files).
// One at a time per process.
#include <QString>
#include <chrono>
#include <memory>

namespace velm::testing {

class ShareFolder {
 public:
  struct Counts {
    long opens = 0;     // open, opendir (each a call), create
    long closes = 0;    // close, closedir
    long reads = 0;     // read, pread, a listing's batch of names
    long writes = 0;    // write, pwrite
    long locks = 0;     // fcntl, flock
    long syncs = 0;     // fsync, fdatasync
    long probes = 0;    // stat, access, statx, statfs, readlink, realpath on a name
    long other = 0;     // fstat, fstatfs, lseek, truncate, rename, remove, mkdir...
    long listings = 0;  // folders listed (their calls are counted above)
    long total() const { return opens + closes + reads + writes + locks + syncs + probes + other; }
  };

  explicit ShareFolder(const QString& folder, std::chrono::microseconds delay = std::chrono::microseconds(0));
  ~ShareFolder();
  ShareFolder(const ShareFolder&) = delete;
  ShareFolder& operator=(const ShareFolder&) = delete;

  void setDelay(std::chrono::microseconds delay);
  long calls() const { return counts().total(); }
  Counts counts() const;
  void reset();

 private:
  struct Scope;
  std::unique_ptr<Scope> scope_;
};

}  // namespace velm::testing
