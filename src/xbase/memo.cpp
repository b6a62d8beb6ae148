/*
 * Reads and writes FPT memo blocks through a File, loading the 512-byte header only before the
 * first read or write. Each memo is stored as an 8-byte type and length prefix followed by its
 * content, zero-padded to whole blocks. write() rewrites a memo in place when its old blocks can
 * hold the new content, and otherwise appends it at the next-free counter. In exclusive mode that
 * counter lives in nextFree_ and reaches the file only through flush(). In shared mode it is read
 * and written through head_ under a one-byte append lock, taken either for each write or, after
 * holdAppends(), once until letGoAppends(); writeHeldCounter() stores the counter in between.
 */
#include "xbase/memo.h"

#include <cstring>
#include <functional>
#include <vector>

#include "xbase/dbf.h"

namespace velm::xbase {

MemoFile::MemoFile(std::unique_ptr<File> file, bool exclusive)
    : file_(std::move(file)), exclusive_(exclusive) {}

void MemoFile::readHeader() {
  unsigned char h[8];
  if (file_->readAt(0, h, 8) != 8)
    throw Error(ErrorCode::Corrupt, "truncated memo file " + file_->path().toStdString());
  // The block size is big-endian at bytes 6 and 7. It is checked against zero because blocksFor()
  // and the append bounds divide by it.
  blockSize_ = be16(h + 6);
  if (blockSize_ == 0) throw Error(ErrorCode::Corrupt, "memo block size 0 in " + file_->path().toStdString());
  // The next free block is big-endian at bytes 0 to 3.
  nextFree_ = be32(h);
  // Shared writers read and advance the counter on every memo they append.
  head_.attach(*file_, exclusive_ ? 0 : 8);
  // Set only after a successful parse, so a header that throws is read again on the next call.
  loaded_ = true;
}

void MemoFile::initialize(File& file, std::uint32_t blockSize) {
  // The block size must fit the 16-bit header field.
  if (blockSize == 0 || blockSize > 0xFFFF)
    throw Error(ErrorCode::Invalid, "memo block size must be 1 to 65535");
  std::vector<char> h(kMemoHeaderSize, 0);
  // The first block past the header, rounded up: a block size of 64 gives 512/64 = 8, and a block
  // size of 100 gives (512+99)/100 = 6.
  const std::uint32_t first = (kMemoHeaderSize + blockSize - 1) / blockSize;
  putBe32(h.data(), first);
  putBe16(h.data() + 6, static_cast<std::uint16_t>(blockSize));
  file.writeAt(0, h.data(), h.size());
  // Pad to the first block so the file size is a whole number of blocks.
  const std::uint64_t end = std::uint64_t(first) * blockSize;
  // With 100-byte blocks, end is 600, so 88 zero bytes follow the header; with 64-byte blocks, end
  // is 512 and nothing is padded.
  if (end > kMemoHeaderSize) {
    std::vector<char> pad(end - kMemoHeaderSize, 0);
    file.writeAt(kMemoHeaderSize, pad.data(), pad.size());
  }
}

std::uint32_t MemoFile::blocksFor(std::size_t bytes) const {
  // Counts the 8-byte prefix as well: with 64-byte blocks, 56 bytes take (56+8+63)/64 = 1 block
  // and 57 bytes take 2.
  return static_cast<std::uint32_t>((bytes + 8 + blockSize_ - 1) / blockSize_);
}

QByteArray MemoFile::read(std::uint32_t block, std::uint32_t* type) {
  loadHeader();
  const std::uint64_t off = std::uint64_t(block) * blockSize_;
  const auto bad = [&](const char* what) {
    return Error(ErrorCode::Corrupt,
                 "memo block " + std::to_string(block) + " of " + file_->path().toStdString() + " " + what);
  };
  // Block 0 and any block overlapping the header are rejected here, so a record's zero reference
  // never reads header bytes as a memo.
  if (off < kMemoHeaderSize) throw bad("lies inside the memo header");
  // One read usually gets header and content together.
  char head[512];
  // readAt may return fewer than 512 bytes near the end of the file, and got is what the later
  // checks rely on.
  const std::size_t got = file_->readAt(off, head, sizeof head);
  if (got < 8) throw bad("lies past the end of the file");
  if (type) *type = be32(head);
  const std::uint32_t len = be32(head + 4);
  QByteArray out;
  // Computed in 64 bits so a huge stored length cannot wrap. With 64-byte blocks, a 600-byte memo
  // needs 608 > 512 bytes and takes the second path, which first checks the length against the
  // file size.
  if (len + 8ull <= got) {
    out = QByteArray(head + 8, len);
  } else {
    const std::uint64_t size = file_->size();
    if (off + 8 + len > size) throw bad("is longer than the file");
    out.resize(len);
    file_->readExact(off + 8, out.data(), len);
  }
  return out;
}

std::uint32_t MemoFile::readNextFree() {
  // In shared mode the counter is read from the file on every call, so appends made by other
  // processes are seen.
  if (exclusive_) return nextFree_;
  unsigned char h[4];
  head_.read(0, h, 4);
  return be32(h);
}

void MemoFile::writeNextFree(std::uint32_t next) {
  nextFree_ = next;
  if (exclusive_) {
    // Exclusive writes only mark the counter; flush() writes it later.
    dirty_ = true;
    return;
  }
  char h[4];
  putBe32(h, next);
  head_.write(0, h, 4);
}

void MemoFile::flush() {
  // Writes nothing unless an exclusive append moved the counter since the last flush or reset.
  if (!dirty_) return;
  char h[4];
  putBe32(h, nextFree_);
  file_->writeAt(0, h, 4);
  dirty_ = false;
}

std::uint32_t MemoFile::write(const QByteArray& data, std::uint32_t type, std::uint32_t oldBlock,
                              std::vector<InPlace>* deferred) {
  // An empty memo returns 0 without loading the header or touching the file.
  if (data.isEmpty()) return 0;
  loadHeader();
  const std::uint32_t need = blocksFor(static_cast<std::size_t>(data.size()));
  auto& buf = writeBuf_;
  // The buffer is zero-filled to whole blocks, so the padding after the content is written as
  // zeros on append.
  buf.assign(std::size_t(need) * blockSize_, 0);
  putBe32(buf.data(), type);
  putBe32(buf.data() + 4, static_cast<std::uint32_t>(data.size()));
  std::memcpy(buf.data() + 8, data.constData(), static_cast<std::size_t>(data.size()));

  // A reference of 0, or one inside the header, is never rewritten; the memo is appended instead.
  if (oldBlock != 0 && std::uint64_t(oldBlock) * blockSize_ >= kMemoHeaderSize) {
    unsigned char h[8];
    // Reuses the old blocks only if their own length needs at least as many blocks: with 64-byte
    // blocks, an old 100-byte memo has 2 blocks, so new content of 120 bytes fits there and 121
    // bytes is appended.
    if (file_->readAt(std::uint64_t(oldBlock) * blockSize_, h, 8) == 8 && blocksFor(be32(h + 4)) >= need) {
      // The old memo's blocks belong to this record alone (the caller holds
      // its lock), so the content may be rewritten in place; only the bytes
      // actually used are written, the rest of the old blocks stays as it was.
      const std::uint64_t off = std::uint64_t(oldBlock) * blockSize_;
      const std::size_t n = 8 + static_cast<std::size_t>(data.size());
      if (deferred) {
        InPlace w{off, std::vector<char>(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n)),
                  std::vector<char>(n)};
        // before is trimmed to the bytes actually read, so restoring it never writes past what the
        // file held.
        w.before.resize(file_->readAt(off, w.before.data(), n));
        deferred->push_back(std::move(w));
      } else {
        file_->writeAt(off, buf.data(), n);
      }
      // The block number stays the same, so the record's reference needs no change.
      return oldBlock;
    }
  }

  // The blocks written from the counter `next` on, past the header; their
  // first block.
  const auto place = [&](std::uint32_t next) -> std::uint32_t {
    // A counter below the first data block, such as 0, is raised to it so no append lands in the
    // header.
    next = std::max(next, (kMemoHeaderSize + blockSize_ - 1) / blockSize_);
    // Keeps the byte offset of the memo's end within 32 bits: with 64-byte blocks, next plus need
    // may not exceed 67108863.
    if (std::uint64_t(next) + need > 0xFFFFFFFFull / blockSize_)
      throw Error(ErrorCode::Overflow, "memo file " + file_->path().toStdString() + " is full");
    file_->writeAt(std::uint64_t(next) * blockSize_, buf.data(), buf.size());
    return next;
  };
  const auto append = [&]() -> std::uint32_t {
    const std::uint32_t block = place(readNextFree());
    // The counter advances past every block written, padding included.
    writeNextFree(block + need);
    return block;
  };
  // Exclusive mode takes no lock because nobody else appends.
  if (exclusive_) return append();
  if (holding_) {
    // Only the first append after holdAppends() takes the lock and reads the file's counter.
    // heldWritten_ records that value so writeHeldCounter() can skip an unchanged counter.
    if (!heldLock_) {
      lockAppends();
      heldLock_ = true;
      try {
        nextFree_ = heldWritten_ = readNextFree();
      } catch (...) {
        // A failed counter read releases the lock and also clears holding_, so the next write
        // locks per write again.
        letGoAppends();
        throw;
      }
    }
    const std::uint32_t block = place(nextFree_);
    // While appends are held, only the cached counter moves; the file keeps the old value until
    // writeHeldCounter().
    nextFree_ = block + need;
    return block;
  }
  // Without holding, each append takes and releases the lock around one read-write-advance, and
  // unlocks on both the normal and the throwing path.
  lockAppends();
  try {
    const std::uint32_t block = append();
    file_->unlock(kMemoAppendLockOffset, 1);
    return block;
  } catch (...) {
    file_->unlock(kMemoAppendLockOffset, 1);
    throw;
  }
}

void MemoFile::lockAppends() {
  // One immediate try, then the same try handed to retry_ if one was set.
  const bool locked =
      file_->tryLock(kMemoAppendLockOffset, 1, LockKind::Exclusive) ||
      (retry_ && retry_([&] { return file_->tryLock(kMemoAppendLockOffset, 1, LockKind::Exclusive); }));
  if (locked) return;
  // The owner's refusal error is used when one was set; otherwise a generic Locked error is
  // thrown.
  if (refused_) throw refused_();
  throw Error(ErrorCode::Locked, "the memo file " + file_->path().toStdString() + " is locked by another user");
}

void MemoFile::writeHeldCounter() {
  // Writes nothing unless the lock is held and appends moved the counter.
  if (!heldLock_ || nextFree_ == heldWritten_) return;
  char h[4];
  putBe32(h, nextFree_);
  head_.write(0, h, 4);
  heldWritten_ = nextFree_;
}

void MemoFile::letGoAppends() {
  // Clears holding_ even when no append took the lock, so later writes go back to locking for each
  // write.
  holding_ = false;
  if (!heldLock_) return;
  heldLock_ = false;
  file_->unlock(kMemoAppendLockOffset, 1);
}

void MemoFile::reset() {
  loadHeader();  // the block size outlives the emptying
  file_->truncate(0);
  initialize(*file_, blockSize_);
  // Matches the counter initialize() just wrote. dirty_ is cleared because the file already holds
  // that value.
  nextFree_ = (kMemoHeaderSize + blockSize_ - 1) / blockSize_;
  dirty_ = false;
}

}  // namespace velm::xbase
