#pragma once
// (The engine's map, lock bytes included: README.md in this folder.)
// The pages of a compound index file, below its B-trees: the cache of
// decoded pages, page allocation and the free list, the CDX lock and the
// change count, the rollback journal of shared changes and the file's
// mappings. The trees above see pages only through this class: they ask for
// a page, mark what they changed, and take and give back pages; when and how
// the pages reach the file, and what a failed or cut change leaves, is
// decided here.
//
// The pager knows the few fields of the file's first header it keeps: the
// free list (offset 4), the change count (8, big-endian) and the generation
// journals name (16). The rest of the header belongs to the tree.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xbase/cdx_page.h"
#include "xbase/env.h"
#include "xbase/journal.h"

namespace velm::xbase {

// A thread doing a batch's work for another (a BatchGroup's calls sent
// side by side): the read locks its batches keep are the other thread's,
// which lets go of them before it waits for a write lock; this thread lets
// go of none (the other may be using them). Acting for itself, a thread is
// its own again (work of its own nested in a call made for another).
class ActingForThread {
 public:
  explicit ActingForThread(std::thread::id thread);
  ~ActingForThread();
  ActingForThread(const ActingForThread&) = delete;
  ActingForThread& operator=(const ActingForThread&) = delete;

 private:
  std::optional<std::thread::id> previous_;
};

// Throws Error(Corrupt) naming the index and the fault.
[[noreturn]] void corruptIndex(const QString& path, const std::string& what);

namespace cdx {

// Writes pages in runs of consecutive offsets, gathered in `buf` (kept by
// the caller, so a flush per change allocates nothing).
template <class Sink>  // called as sink(offset, bytes, length)
class PageWriter {
 public:
  PageWriter(Sink f, std::vector<std::uint8_t>& buf) : f_(f), buf_(buf) { buf_.clear(); }
  ~PageWriter() = default;
  std::uint8_t* page(std::uint32_t off) {
    if (buf_.empty() || off != start_ + buf_.size() || buf_.size() >= (1u << 20)) {
      done();
      start_ = off;
    }
    buf_.resize(buf_.size() + kPageSize);
    return buf_.data() + buf_.size() - kPageSize;
  }
  void done() {
    if (!buf_.empty()) f_(start_, buf_.data(), buf_.size());
    buf_.clear();
  }

 private:
  Sink f_;
  std::vector<std::uint8_t>& buf_;
  std::uint64_t start_ = 0;
};

}  // namespace cdx

class CdxPager {
 public:
  // Exclusive: the caller holds the table exclusively; pages stay cached and
  // are written on flush(). Shared: every operation takes the CDX lock, reads
  // the index afresh and writes its changes before unlocking.
  enum class Access { Exclusive, Shared };

  // What the pager asks of the tree above when another user's change made
  // what it holds stale: read its roots again. `head` holds the file's
  // first kMappedHead bytes as they are now; the page cache is empty.
  class Client {
   public:
    virtual void reload(const std::uint8_t* head) = 0;

   protected:
    ~Client() = default;
  };

  // Over `file`, opened by the caller (for writing unless readOnly). With
  // `recover` false (read-only inspection), a change a writer that stopped
  // left half-done is not put back.
  static std::unique_ptr<CdxPager> open(Env& env, std::unique_ptr<File> file, Access access, bool readOnly,
                                        bool recover);
  // Makes the file at `path` from `first` (n bytes, at least the first
  // header): the pager sets the change count and the generation in it.
  static std::unique_ptr<CdxPager> create(Env& env, const QString& path, Access access, std::uint8_t* first,
                                          std::size_t n);
  ~CdxPager();
  CdxPager(const CdxPager&) = delete;
  CdxPager& operator=(const CdxPager&) = delete;

  const QString& path() const { return path_; }
  Access access() const { return access_; }
  bool readOnly() const { return readOnly_; }
  void setClient(Client* client) { client_ = client; }

  // Reading the tree's directory at the opening, under a lock: beginLoad
  // reads the file's front in one go (readFile serves from it) and the
  // header fields the pager keeps; loaded() says the tree is read whole;
  // endLoad lets go of the front, whether or not it was.
  void beginLoad();
  void loaded();
  void endLoad();

  // Pages. A page's node stays where it is, and stays the page's, until
  // epoch() moves: callers holding a node between operations look again
  // when it has.
  cdx::Node* node(std::uint32_t off, int keyLen, std::uint8_t pad);
  cdx::Node* newNode(bool leaf, int keyLen, std::uint8_t pad);
  cdx::Node* newNodeAt(std::uint32_t off, bool leaf, int keyLen, std::uint8_t pad);
  std::uint32_t allocPage();
  std::uint32_t allocRun(std::size_t pages);  // consecutive pages at the end
  // Room for a tag's header (two pages) at the end of the file.
  std::uint32_t allocHeader();
  void freePage(std::uint32_t off);
  void touch(cdx::Node* n);  // n must be written before the lock goes
  // True when `n` is the node the cache holds for its page.
  bool holds(const cdx::Node* n) const { return cached(n->offset) == n; }
  void checkPage(std::uint32_t off) const;
  int pageLimit() const { return static_cast<int>(fileEnd_ / cdx::kPageSize) + 1; }
  std::uint64_t fileEnd() const { return fileEnd_; }
  std::uint64_t epoch() const { return epoch_; }

  // Header fields and raw bytes.
  void writeHeaderField(std::uint32_t off, const void* data, std::size_t n);
  // Through the front read at the opening where it holds the bytes.
  void readFile(std::uint64_t off, std::uint8_t* buf, std::size_t n);
  void readExact(std::uint64_t off, std::uint8_t* buf, std::size_t n) { file_->readExact(off, buf, n); }
  // The file's calls may go out side by side (File::overlapsCalls).
  bool overlapsCalls() const { return file_->overlapsCalls(); }
  // Pages written straight to the file, outside any journal (a tree built
  // in place): what the process kept of the file is forgotten at unlock.
  void writeAside(std::uint64_t off, const std::uint8_t* buf, std::size_t n);

  void flush();
  // flush() and the file's data to the disk.
  void sync();
  void dropCache();

  // The CDX lock and changes: see CdxFile.
  void lock(bool write = true);
  void unlock();
  static constexpr std::uint64_t kLockOffset = 0x7FFFFFFE;
  void setLockTimeoutMs(int ms) { lockTimeoutMs_ = ms; }
  void setJournal(std::string tableFile, std::string memoFile, bool sync);
  // `turn`: the change's done mark in its place among others written beside
  // it (DoneOrder).
  void commit(const std::vector<BeforeImage>& before, const std::function<void()>& write, DoneTurn turn = {});
  void discard();
  // A batch of changes held in this process until commitBatch(), with only
  // a read lock kept between its steps (see CdxFile::beginBatch). `replay` makes the
  // batch's changes again on the pages as the file has them, true when it
  // had any; the pager calls it under a lock when what it held went stale.
  void beginBatch(std::function<bool()> replay);
  void commitBatch(const std::vector<BeforeImage>& before, const std::function<void()>& write, DoneTurn turn = {});
  // The write lock of the batch's commit, taken ahead of it (commitBatch
  // takes it when not): a group's tables are all locked before any of them
  // is written. Let go by commitBatch or discardBatch.
  void lockForCommit();
  // The same without waiting: the read lock the batch kept turned into the
  // write lock if nobody else reads the index just now, or the write lock
  // taken where the batch let go of its read lock. False otherwise, with
  // nothing changed.
  bool tryLockForCommit();
  // Lets go of the write lock lockForCommit took, the batch unwritten.
  void letGoCommitLock();
  // `changedPages`: the batch changed any page or field of the index.
  void discardBatch(bool changedPages = true);
  bool inBatch() const { return batch_; }
  // A batch keeps its read lock of the index from one step to the next, so
  // a step costs no lock and no look at the change count: readers still
  // come in, writers wait for its commit (see waitedFor). Let go here, at
  // the commit, and when a step ends badly.
  bool holdsBatchLock() const { return batchHeld_; }
  // Takes that read lock now, as a step would, if nobody holds the write
  // lock: never waits.
  void holdForBatchIfFree();
  void letGoBatchLock();
  // Another station waits for the index's lock (its wait byte).
  bool waitedFor();
  // The batch in hand was made again over another user's change: better
  // committed soon, before the next one makes it again.
  bool batchReplayed() const { return batchReplayed_; }
  // The work the table announced (Table::announceWork), said on the index's
  // own byte too: a wait for the index that gives up names it.
  void announce(Work work);
  void wipeJournal();
  void recover();
  static void rollBackJournal(Env& env, const QString& path);
  std::uint32_t rollbacks() const { return rollbacks_; }

  // One change of the trees (lock(true) and a new epoch), ended whole or
  // abandoned after a failure half-way.
  void beginChange();
  void endChange();
  void abandonChange();

 private:
  CdxPager(Env& env, QString path, Access access, bool readOnly);
  // Everything that must hold between operations, checked in the
  // sanitizer build (see invariant.h); defined there only.
  void checkState() const;
  // A change may write here: under the write lock, `n` (when given) the
  // page the cache holds.
  void checkWritable(const cdx::Node* n) const;
  // lock(); `journalDue`: a read lock looks at the journal whatever the
  // change count says.
  void lock(bool write, bool journalDue);
  // Under the lock just taken: drops what a change of another user made
  // stale. `head` is the header's first kMappedHead bytes when already read
  // under this lock.
  void refreshAfterLock(const std::uint8_t* head = nullptr);
  // The batch ended (committed, discarded or failed): its flags go.
  void endBatchState();
  // Reads the pages in `stretches` (another station's change, the pages
  // used last) side by side into the process's page store under the count
  // now seen.
  void prefetchPages(const std::vector<std::pair<std::uint64_t, std::size_t>>& stretches);
  // The cached pages looked up last, the latest first.
  std::vector<std::pair<std::uint64_t, std::size_t>> recentlyUsed() const;
  cdx::Node* cached(std::uint32_t off) const;
  cdx::Node* keep(std::unique_ptr<cdx::Node> n);
  void forget(std::uint32_t off);
  void evict();
  void checkEnd();
  // Shared users off a local file system keep the pages they read for the
  // process (see page_store.h).
  void keepPages();
  // An exclusive user's first write counts a change.
  void countExclusiveWrite();
  struct RawWrite {
    std::uint32_t off;
    std::vector<std::uint8_t> bytes;
  };
  void flushPages(bool keepUndo);
  // The held writes as the fewest runs that leave the same bytes.
  void coalesceHeld();
  std::uint8_t* saveUndo(std::uint32_t off, std::size_t n);  // room for n bytes
  void writeChange(const std::vector<BeforeImage>& before, const std::function<void()>* write, DoneTurn turn = {});
  void openJournal(bool create);
  // Opens the journal for good, making it when there is none yet.
  void keepJournal();
  bool journalHot();
  // Under the lock just taken (before the cache is trusted): rolls back a
  // hot journal, upgrading a read lock for it. True when it put anything
  // back.
  bool recoverLocked(bool write);
  void waitLock(File& file, LockKind kind);
  // The batch locks this thread keeps through other pagers, let go before
  // waiting for a write lock: of the same index (another open of the
  // table, a window beside the work) it would wait for its own batch; of
  // other indexes, bulk work committing in another order may wait for
  // them while holding this one.
  void letGoOwnBatchLocks();
  // The batch's read lock no longer counted as held (let go, or turned
  // into the commit's write lock).
  void forgetBatchHold();
  // A change's pages and held fields, at once when `together`.
  void writeIndexChange(bool together);
  void readRaw(std::uint32_t off, std::uint8_t* buf, std::size_t n);
  void writeRaw(std::uint32_t off, const std::uint8_t* buf, std::size_t n);
  void writePages(std::uint64_t off, const std::uint8_t* buf, std::size_t n);
  void fileHas(std::uint64_t size);
  void forgetIfWroteAside();
  // Shared mode: drops a change not written (its pages, held writes and
  // before-images) and what the cache held.
  void forgetChange();

  Env& env_;
  QString path_;
  Access access_;
  bool readOnly_;
  Client* client_ = nullptr;  // null while the tree is still opening
  std::unique_ptr<File> file_;
  // The directory header's first bytes (directory root, free list, change
  // count); mapped in shared mode on a local file system.
  HeaderView head_;
  static constexpr std::size_t kMappedHead = 16;
  // Shared writers on a local file system: the whole file mapped (see
  // File::mapFile), through which a change's pages are written up to
  // mappedEnd_, the size the file is known to have (it never shrinks while
  // open shared: reindex, pack and zap need the table exclusively). Past it
  // pages go through the file, and the mapping follows the file as it grows.
  std::uint8_t* pages_ = nullptr;
  std::uint64_t mappedEnd_ = 0;
  bool mapPages_ = false;
  // Shared mode: header fields and freed pages a change writes, held until
  // its pages are out, so nothing points to a page not yet written; and
  // what the file held where the change writes, to put back on a failure.
  std::vector<RawWrite> held_;
  struct Saved {
    std::uint32_t off;
    std::size_t at, len;
  };
  std::vector<Saved> undo_;
  std::vector<std::uint8_t> undoBytes_;
  // A change's encoded pages, held until its journal is out.
  struct Run {
    std::uint64_t off;
    std::size_t at, len;
  };
  std::vector<Run> runs_;
  std::vector<std::uint8_t> runBytes_;
  std::unique_ptr<Journal> journal_;
  std::string tableFile_, memoFile_;
  bool syncJournal_ = false;
  std::uint64_t knownSize_ = 0;  // the file's size when endChecked_ was set
  // Decoded pages by page number (offset / 512): a lookup per level of
  // every descent, so an index, not a hash.
  std::vector<std::unique_ptr<cdx::Node>> cache_;
  // The file's first kFrontBytes while the directory is loaded.
  std::vector<std::uint8_t> front_;
  static constexpr std::uint64_t kFrontBytes = 64 << 10;
  std::uint64_t loadSize_ = 0;
  std::uint32_t loadCounter_ = 0;
  std::size_t cached_ = 0;
  std::uint64_t useClock_ = 0;
  std::vector<std::uint32_t> dirty_;
  std::vector<std::uint8_t> writeBuf_;
  std::uint32_t freeHead_ = 0;
  std::uint64_t generation_ = 0;  // of the file (see journal.h)
  std::uint64_t fileEnd_ = 0;
  std::uint64_t epoch_ = 1;
  int lockDepth_ = 0;
  bool lockWrite_ = false;
  bool sessionWrote_ = false;
  bool cacheValid_ = false;
  // The change count as read under the last lock. A writer makes it odd
  // before the first byte of its change and even once the change is whole.
  std::uint32_t seenCounter_ = 0;
  bool storePages_ = false;
  bool wroteAside_ = false;  // pages written outside the journal under this lock
  bool countedExclusive_ = false;
  bool endChecked_ = false;
  int lockTimeoutMs_ = 4000;  // as long as a table's lock under the engine's settings
  std::uint32_t rollbacks_ = 0;
  bool recover_ = true;
  Work work_ = Work::Unknown;
  // A batch: its pages, header fields and before-images stay in this
  // process between its steps, under a read lock kept from one step to the
  // next (the write lock is taken for the commit alone). Another user's change in
  // between moves the change count: what the batch held is dropped and
  // `replay_` makes its changes again on the pages as they now are.
  bool batch_ = false;
  bool batchCommit_ = false;  // the commit takes the write lock
  bool commitLocked_ = false;  // taken already (lockForCommit)
  bool upgraded_ = false;      // the write lock taken by tryLockForCommit, kept by lock()
  bool batchLost_ = false;    // dropped since the last step: replay at the next lock
  bool batchReplayed_ = false;
  bool batchHeld_ = false;  // the read lock, held from the batch's last step on
  std::function<bool()> replay_;
  void replayBatch();
};

}  // namespace velm::xbase
