#pragma once
// FPT memo files: a 512-byte header (next free block and block size, both
// big-endian) followed by blocks; each memo starts a block with its type and
// length (4 bytes big-endian each). Memo blocks are never freed: a memo that
// outgrows its blocks moves to the end of the file and its old blocks stay
// unreferenced until the table is packed.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "xbase/env.h"

namespace velm::xbase {

inline constexpr std::uint32_t kMemoTypePicture = 0;  // binary content
inline constexpr std::uint32_t kMemoTypeText = 1;
inline constexpr std::uint32_t kMemoHeaderSize = 512;
// Other processes append memos too: the next-free-block counter is read and
// advanced under this one-byte lock of the .fpt, beyond any data.
inline constexpr std::uint64_t kMemoAppendLockOffset = 0x7FFFFFFE;

class MemoFile {
 public:
  // Takes an existing memo file. Its header is read when a memo is first
  // read or written (a round trip saved on a share for tables whose memos
  // are never shown); a bad one throws Error(Corrupt) then.
  MemoFile(std::unique_ptr<File> file, bool exclusive);
  // Writes a fresh header into an empty file.
  static void initialize(File& file, std::uint32_t blockSize);

  std::uint32_t blockSize() {
    loadHeader();
    return blockSize_;
  }
  File& file() { return *file_; }

  // The content of the memo at `block`. Throws Error(Corrupt) when the block
  // or its length lies past the end of the file.
  QByteArray read(std::uint32_t block, std::uint32_t* type = nullptr);
  // Stores `data` and returns its block (0 for an empty memo, which takes no
  // block). When `oldBlock` holds a memo whose blocks can take the new
  // content, it is overwritten in place; otherwise the memo is appended.
  // With `deferred`, a rewrite in place is not made but added there, with
  // what the bytes hold now, for the caller to write.
  struct InPlace {
    std::uint64_t off;
    std::vector<char> bytes, before;
  };
  std::uint32_t write(const QByteArray& data, std::uint32_t type, std::uint32_t oldBlock,
                      std::vector<InPlace>* deferred = nullptr);
  // Empties the file (zap).
  void reset();
  // Writes the cached next-free counter (exclusive mode keeps it in memory).
  void flush();

  // How the append lock is waited for, and the error when the wait gives
  // up: the table that owns the file names itself and the work holding it.
  void setLockRetry(std::function<bool(const std::function<bool()>&)> retry, std::function<Error()> refused) {
    retry_ = std::move(retry);
    refused_ = std::move(refused);
  }

  // Bulk work that holds the table's append lock keeps this file's too,
  // from its next append on: the counter is read once and advanced here,
  // each memo written past the counter the file has, and the counter
  // written by writeHeldCounter() at the commit, before the file is synced.
  // A cut before leaves those blocks to the next append: no record names
  // them. Until letGoAppends().
  void holdAppends() { holding_ = true; }
  bool appendsHeld() const { return heldLock_; }
  void writeHeldCounter();
  void letGoAppends();

 private:
  void loadHeader() {
    if (!loaded_) readHeader();
  }
  void readHeader();
  std::uint32_t blocksFor(std::size_t bytes) const;
  std::uint32_t readNextFree();
  void writeNextFree(std::uint32_t next);

  std::unique_ptr<File> file_;
  // The next-free counter; mapped in shared mode on a local file system.
  HeaderView head_;
  bool exclusive_;
  bool loaded_ = false;
  std::uint32_t blockSize_ = 64;
  std::uint32_t nextFree_ = 0;  // cached in exclusive mode
  bool dirty_ = false;
  void lockAppends();
  std::function<bool(const std::function<bool()>&)> retry_;
  std::function<Error()> refused_;
  bool holding_ = false, heldLock_ = false;
  std::uint32_t heldWritten_ = 0;  // the counter the file has while appends are held
  std::vector<char> writeBuf_;  // the blocks being written
};

}  // namespace velm::xbase
