#pragma once
// The rollback journal of shared index changes: a file of our own beside the
// .cdx (other engines ignore it; the .cdx stays as it is).
//
// Before a change overwrites anything, what it will overwrite goes to the
// journal: the index pages and header fields, the pages it frees, the
// table's record and header, memo blocks rewritten in place. Then the change
// is written, and the journal is marked done once the index's change count
// is out. Whoever next takes the index lock for writing (or a lock of the
// table, or opens the index) and finds a journal not marked done puts those
// bytes back before reading anything: its writer died holding the lock. An
// OFD lock dies with its process, so a live writer is never rolled back.
// The index's change count is odd from before the journal is written until
// the change is whole: a reader that finds it even, and as he last saw it,
// has nothing to put back and does not look at the journal.
//
// The journal checks itself: a journal whose own write was cut short does
// not match its checksum and is ignored, which is right, since nothing is
// overwritten before the journal is whole.
//
// The journal is made with the index and never removed while the index
// lives; users who may write hold it open from their open on (see
// CdxPager::keepJournal), so a lock never has to look for the file.
//
// Power loss: with `sync`, the journal reaches the disk before anything it
// covers is overwritten, and its done mark once everything it covers has
// (the commit point: a change whose mark is on the disk survives a cut, and
// one whose mark is not is put back whole).
//
// A journal covers one generation of the table's files: the index names its
// own (a random number in its header, new with every index file a rebuild or
// pack writes) and the journal the generation it was written for. A journal
// of another generation is never put back: its bytes belong to files that
// are gone.
//
// Layout: a 32-byte header (magic, state, body length, body checksum, the
// generation), then the body: the names of the table's files, the index
// file's size before the change (pages added past it are cut off again), and
// the before-images.
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "xbase/env.h"

namespace velm::xbase {

// The file of a before-image: the index, or the table's .dbf or .fpt (named
// in the journal, found beside the index).
enum class JournalFile : std::uint8_t { Index = 0, Table = 1, Memo = 2 };

// A stretch of a file a change overwrites, and the bytes it held.
struct BeforeImage {
  JournalFile file;
  std::uint64_t off;
  const void* bytes;
  std::size_t size;
};

// The done marks of changes to several tables written side by side (a
// BatchGroup's commit on a share, where each call is a round trip): each
// change's journal, writes and syncs go out beside the others', but its
// done mark, the commit point, only once the marks of the changes before it
// in the order are on the disk. A cut then keeps the changes before some
// point and puts back those after it, as when they were written one after
// the other. A change whose predecessor failed is put back too.
class DoneOrder {
 public:
  explicit DoneOrder(std::size_t changes) : state_(changes, kPending) {}
  // Waits until every change before the `i`-th is done or failed; true when
  // all are done.
  bool await(std::size_t i);
  // The `i`-th change is done (its mark on the disk) or failed; the first
  // word counts.
  void pass(std::size_t i, bool done);

 private:
  static constexpr signed char kPending = 0, kDone = 1, kFailed = -1;
  std::mutex mutex_;
  std::condition_variable passed_;
  std::vector<signed char> state_;
};

// What a change of a DoneOrder whose predecessor failed says.
inline constexpr const char* kEarlierCommitFailed = "not written: the commit of a table before it failed";

// A change's place in a DoneOrder; none: a change written on its own.
struct DoneTurn {
  DoneOrder* order = nullptr;
  std::size_t index = 0;
  bool await() const { return !order || order->await(index); }
  // await(), throwing kEarlierCommitFailed when one before it failed.
  void awaitOrThrow() const;
  void pass(bool done) const {
    if (order) order->pass(index, done);
  }
  // A change written whole with no done mark of its own (a table without
  // an index, an exclusive index): `write` in its turn, then passed; a
  // failure passes it as failed.
  void writeInTurn(const std::function<void()>& write) const;
};

class Journal {
 public:
  // The journal of the index at `indexPath`.
  static QString pathFor(const QString& indexPath);
  // Opens the journal; creates an empty one when `create` and it is
  // missing (only under the index's write lock: creating empties a file),
  // its name synced to the disk with it. Null when there is none. Mapped
  // where the Env maps files.
  static std::unique_ptr<Journal> open(Env& env, const QString& indexPath, bool writable, bool create);

  // The header says a change was being written and it was never marked done.
  bool hot();

  // The generation an index file's header names (0 in files of other
  // writers, which journals of generation 0 cover).
  static std::uint64_t generationOf(File& index);
  static constexpr std::uint64_t kGenerationOffset = 16;

  // A change's journal: begin, add every before-image, write; then the
  // change, then done(). With `sync` the journal reaches the disk before
  // write() returns.
  void begin(std::uint64_t indexSize, std::uint64_t generation, const std::string& tableName,
             const std::string& memoName);
  void add(const BeforeImage& image);
  void write(bool sync);
  // With `sync` the mark reaches the disk before it returns.
  void done(bool sync = false);

  // Puts the before-images of a hot journal back and marks it done; the
  // caller holds the index's write lock. `index` is the index file opened
  // for writing; the table's files are opened beside it. A journal that does
  // not match its checksum, or written for another generation of the files,
  // is only marked done. True when anything was put back.
  bool rollback(Env& env, File& index, bool sync);

  // The stretches of the index (offset and length) the journal's change
  // overwrote, done or not; none when the journal is of another
  // generation or does not check.
  std::vector<std::pair<std::uint64_t, std::size_t>> indexWrites(std::uint64_t generation);

  // Overwrites everything past the header with zeros and leaves an empty
  // journal marked done: the bytes of changes already done go. Only under
  // the index's write lock, the journal not hot.
  void wipe(bool sync);

  // The bytes write() writes: header and body (for tests and counts).
  std::size_t pendingSize() const { return buf_.size(); }

 private:
  Journal(std::unique_ptr<File> file, QString indexPath);
  void writeState(std::uint32_t state);
  void mapHeader();

  std::unique_ptr<File> file_;
  QString indexPath_;
  std::uint64_t size_ = 0;         // the file's size as far as known (journals only grow)
  std::uint8_t* head_ = nullptr;   // the header, mapped where possible
  std::vector<std::uint8_t> buf_;  // header and body of the change being journaled
};

}  // namespace velm::xbase
