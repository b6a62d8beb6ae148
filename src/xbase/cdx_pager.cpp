#include "xbase/cdx_pager.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "xbase/coding.h"
#include "xbase/invariant.h"
#include "xbase/page_store.h"

namespace velm::xbase {

using cdx::kPageSize;
using cdx::Node;

namespace {
constexpr std::size_t kCacheLimit = 32768;  // decoded pages kept between operations

// The batches of this process keeping an index's read lock between their
// steps, and the thread running each: a wait of that thread for the same
// index (another open of the table, a window beside the work) would wait
// for its own batch, which cannot look meanwhile.
struct BatchHold {
  CdxPager* pager;
  std::thread::id thread;
};
std::mutex batchHoldsMutex;
std::vector<BatchHold> batchHolds;
thread_local std::optional<std::thread::id> actingFor;

// The thread whose batches this one's locks belong to.
std::thread::id batchThread() { return actingFor ? *actingFor : std::this_thread::get_id(); }
}  // namespace

ActingForThread::ActingForThread(std::thread::id thread) : previous_(actingFor) { actingFor = thread; }
ActingForThread::~ActingForThread() { actingFor = previous_; }

void corruptIndex(const QString& path, const std::string& what) {
  throw Error(ErrorCode::Corrupt, "damaged index " + path.toStdString() + ": " + what);
}

CdxPager::CdxPager(Env& env, QString path, Access access, bool readOnly)
    : env_(env), path_(std::move(path)), access_(access), readOnly_(readOnly) {}

CdxPager::~CdxPager() {
  try {
    letGoBatchLock();
    if (!readOnly_ && lockDepth_ == 0) {
      if (access_ == Access::Shared) {
        // Shared mode writes at unlock; nothing is pending here.
      } else {
        flush();
      }
    }
  } catch (...) {
  }
}

std::unique_ptr<CdxPager> CdxPager::open(Env& env, std::unique_ptr<File> file, Access access, bool readOnly,
                                         bool recover) {
  const QString path = file->path();
  std::unique_ptr<CdxPager> f(new CdxPager(env, path, access, readOnly));
  f->recover_ = recover || !readOnly;
  f->file_ = std::move(file);
  if (access == Access::Exclusive && !readOnly) {
    PageStore::process().forget(env, path);
    // Nobody else has the table: a hot journal's writer is dead.
    if (auto j = Journal::open(env, path, true, false); j && j->hot()) {
      // Put back for good: what the exclusive user writes next (a pack, a
      // rebuild) must never meet this journal again after a power cut.
      j->rollback(env, *f->file_, true);
      ++f->rollbacks_;
    }
  }
  f->head_.attach(*f->file_, access == Access::Shared ? kMappedHead : 0);
  f->mapPages_ = access == Access::Shared && !readOnly;
  f->keepPages();
  if (access == Access::Shared && !readOnly) f->keepJournal();
  return f;
}

std::unique_ptr<CdxPager> CdxPager::create(Env& env, const QString& path, Access access, std::uint8_t* first,
                                           std::size_t n) {
  std::unique_ptr<CdxPager> f(new CdxPager(env, path, access, false));
  PageStore::process().forget(env, path);
  f->file_ = env.create(path);
  // A new file counts its changes from a count of its own, so pages kept
  // of a file that had the name before never pass for its own.
  std::random_device random;
  putBe32(first + 8, random() & ~1u);
  // The generation journals name (see journal.h): new with every file.
  std::uint64_t generation = 0;
  while (generation == 0) generation = (std::uint64_t(random()) << 32) | random();
  putLe64(first + Journal::kGenerationOffset, generation);
  f->file_->writeAt(0, first, n);
  f->head_.attach(*f->file_, access == Access::Shared ? kMappedHead : 0);
  f->mapPages_ = access == Access::Shared;
  f->keepPages();
  return f;
}

void CdxPager::beginLoad() {
  const std::uint64_t size = file_->size();
  fileHas(size);
  fileEnd_ = size / kPageSize * kPageSize;
  if (fileEnd_ < cdx::kHeaderSize + kPageSize) corruptIndex(path_, "file too short");
  // Header, directory and tag headers usually lie at the file's start: one
  // read fetches them all. Only for this load: tree pages are read as ever,
  // so a seek costs what the tree's depth says, whatever the file's size.
  front_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kFrontBytes)));
  front_.resize(file_->readAt(0, front_.data(), front_.size()));
  std::uint8_t h[Journal::kGenerationOffset + 8];
  readFile(0, h, sizeof h);
  freeHead_ = le32(h + 4);
  generation_ = le64(h + Journal::kGenerationOffset);
  loadSize_ = size;
  loadCounter_ = be32(h + 8);
}

void CdxPager::loaded() {
  // Read whole under the caller's lock: the next lock finds the pages and
  // roots current while the change count has not moved since.
  knownSize_ = loadSize_;
  seenCounter_ = loadCounter_;
  cacheValid_ = true;
}

void CdxPager::endLoad() { front_ = {}; }

std::uint32_t CdxPager::allocHeader() {
  checkEnd();
  if (fileEnd_ + cdx::kHeaderSize > 0xFFFFFE00u) throw Error(ErrorCode::Overflow, "index file full");
  const auto header = static_cast<std::uint32_t>(fileEnd_);
  fileEnd_ += cdx::kHeaderSize;
  return header;
}

void CdxPager::writeAside(std::uint64_t off, const std::uint8_t* buf, std::size_t n) {
  wroteAside_ = access_ == Access::Shared;
  file_->writeAt(off, buf, n);
}

#ifdef VELM_INVARIANTS
void CdxPager::checkState() const {
  // As the rest of the engine sees the pager between its steps: in shared
  // mode a change lives only under the write lock, and everything it held
  // (pages to write, header fields, before-images) is gone once it ends.
  VELM_INVARIANT(lockDepth_ >= 0, "the lock released more often than taken");
  VELM_INVARIANT(cached_ <= cache_.size(), "the cache counts more pages than it has slots");
  // A batch keeps its change between its steps, by design.
  if (access_ != Access::Shared || batch_) return;
  if (lockDepth_ == 0) {
    VELM_INVARIANT(dirty_.empty(), "a page waits to be written while the index is not locked");
    VELM_INVARIANT(held_.empty(), "a header field or freed page waits while the index is not locked");
    VELM_INVARIANT(undo_.empty() && undoBytes_.empty(), "before-images kept past the end of a change");
    VELM_INVARIANT(!sessionWrote_, "a change still open while the index is not locked");
  } else if (!lockWrite_) {
    VELM_INVARIANT(dirty_.empty() && held_.empty(), "a page waits to be written under a read lock");
  }
}

void CdxPager::checkWritable(const Node* n) const {
  VELM_INVARIANT(lockDepth_ > 0 && (access_ == Access::Exclusive || lockWrite_),
                 "the index changed outside a write lock");
  VELM_INVARIANT(!n || holds(n), "a page changed that the cache no longer holds");
}
#endif

void CdxPager::checkPage(std::uint32_t off) const {
  if (off % kPageSize != 0 || off < cdx::kHeaderSize || off >= fileEnd_)
    corruptIndex(path_, "page pointer " + std::to_string(off) + " outside the file");
}

Node* CdxPager::cached(std::uint32_t off) const {
  const std::size_t i = off / kPageSize;
  return i < cache_.size() ? cache_[i].get() : nullptr;
}

Node* CdxPager::keep(std::unique_ptr<Node> n) {
  const std::size_t i = n->offset / kPageSize;
  if (i >= cache_.size()) cache_.resize(std::max<std::size_t>(i + 1, cache_.size() * 3 / 2));
  if (!cache_[i]) ++cached_;
  cache_[i] = std::move(n);
  return cache_[i].get();
}

void CdxPager::forget(std::uint32_t off) {
  const std::size_t i = off / kPageSize;
  if (i < cache_.size() && cache_[i]) {
    cache_[i].reset();
    --cached_;
  }
}

Node* CdxPager::node(std::uint32_t off, int keyLen, std::uint8_t pad) {
  if (Node* n = cached(off); n && n->offset == off) {
    if (n->keyLen != keyLen) corruptIndex(path_, "page " + std::to_string(off) + " shared by two tags");
    n->used = ++useClock_;
    return n;
  }
  checkPage(off);
  std::uint8_t page[kPageSize];
  // Under the lock, seenCounter_ is the file's count: pages the process
  // read or wrote under it are the file's own.
  const bool stored = storePages_ && cacheValid_ && !wroteAside_;
  if (!stored || !PageStore::process().get(env_, path_, seenCounter_, off, page)) {
    readFile(off, page, kPageSize);
    if (stored) PageStore::process().put(env_, path_, seenCounter_, off, page);
  }
  auto n = std::make_unique<Node>();
  try {
    cdx::decodeNode(page, off, keyLen, pad, *n);
  } catch (const Error& e) {
    corruptIndex(path_, e.what());
  }
  if (access_ == Access::Shared) n->onDisk.assign(page, page + kPageSize);
  n->used = ++useClock_;
  return keep(std::move(n));
}

Node* CdxPager::newNode(bool leaf, int keyLen, std::uint8_t pad) {
  return newNodeAt(allocPage(), leaf, keyLen, pad);
}

Node* CdxPager::newNodeAt(std::uint32_t off, bool leaf, int keyLen, std::uint8_t pad) {
  auto n = std::make_unique<Node>();
  n->offset = off;
  n->leaf = leaf;
  n->keyLen = keyLen;
  n->pad = pad;
  n->used = ++useClock_;
  Node* raw = keep(std::move(n));
  touch(raw);
  return raw;
}

std::uint32_t CdxPager::allocPage() {
  VELM_INVARIANTS_HOLD(checkWritable(nullptr));
  if (freeHead_ != 0) {
    const std::uint32_t off = freeHead_;
    checkPage(off);
    std::uint8_t b[4];
    if (access_ == Access::Shared) {
      // The page goes back as it is should the change fail; a page freed
      // earlier in this change has its link among the held writes, and may
      // lie past the end of the file when this change also took it from
      // there: then there is nothing to put back.
      std::uint8_t* pre = saveUndo(off, kPageSize);
      undo_.back().len = file_->readAt(off, pre, kPageSize);
      bool linked = undo_.back().len == kPageSize;
      if (linked) std::memcpy(b, pre, 4);
      for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        if (it->off == off && it->bytes.size() == kPageSize) {
          std::memcpy(b, it->bytes.data(), 4);
          linked = true;
          break;
        }
      if (!linked) corruptIndex(path_, "free page " + std::to_string(off) + " outside the file");
      std::erase_if(held_, [off](const RawWrite& w) {
        return w.off < off + kPageSize && off < w.off + w.bytes.size();
      });
    } else {
      file_->readExact(off, b, 4);
    }
    const std::uint32_t next = le32(b);
    if (next != 0 && (next % kPageSize != 0 || next >= fileEnd_ || next == off || next < cdx::kHeaderSize))
      corruptIndex(path_, "bad free page list");
    freeHead_ = next;
    writeHeaderField(4, b, 4);
    forget(off);
    return off;
  }
  checkEnd();
  if (fileEnd_ + kPageSize > 0xFFFFFE00u)
    throw Error(ErrorCode::Overflow, "index file full: " + path_.toStdString());
  const auto off = static_cast<std::uint32_t>(fileEnd_);
  fileEnd_ += kPageSize;
  return off;
}

std::uint32_t CdxPager::allocRun(std::size_t pages) {
  checkEnd();
  if (fileEnd_ + pages * kPageSize > 0xFFFFFE00u)
    throw Error(ErrorCode::Overflow, "index file full: " + path_.toStdString());
  const auto off = static_cast<std::uint32_t>(fileEnd_);
  fileEnd_ += pages * kPageSize;
  return off;
}

void CdxPager::freePage(std::uint32_t off) {
  VELM_INVARIANTS_HOLD(checkWritable(nullptr));
  forget(off);
  std::uint8_t page[kPageSize] = {};
  putLe32(page, freeHead_);
  if (access_ == Access::Shared) {
    if (readOnly_) throw Error(ErrorCode::Invalid, "index opened read-only: " + path_.toStdString());
    held_.push_back({off, std::vector<std::uint8_t>(page, page + kPageSize)});
  } else {
    countExclusiveWrite();
    file_->writeAt(off, page, kPageSize);
  }
  freeHead_ = off;
  std::uint8_t b[4];
  putLe32(b, off);
  writeHeaderField(4, b, 4);
}

void CdxPager::writeHeaderField(std::uint32_t off, const void* data, std::size_t n) {
  if (readOnly_) throw Error(ErrorCode::Invalid, "index opened read-only: " + path_.toStdString());
  VELM_INVARIANTS_HOLD(checkWritable(nullptr));
  const auto* b = static_cast<const std::uint8_t*>(data);
  if (access_ == Access::Shared) {
    held_.push_back({off, std::vector<std::uint8_t>(b, b + n)});
  } else {
    countExclusiveWrite();
    file_->writeAt(off, data, n);
  }
}

void CdxPager::keepPages() {
  // On a local file system a page read is a copy from the page cache: the
  // store would only add to it.
  storePages_ = access_ == Access::Shared && !head_.mapped(0, kMappedHead);
}

void CdxPager::countExclusiveWrite() {
  // Other users keep pages of the file between their openings while its
  // change count stands still: one count for everything written before the
  // file is closed (nobody else reads it meanwhile). Even, as a whole
  // change leaves it.
  if (access_ != Access::Exclusive || countedExclusive_ || readOnly_) return;
  countedExclusive_ = true;
  PageStore::process().forget(env_, path_);
  std::uint8_t b[4];
  putBe32(b, (seenCounter_ & ~1u) + 2);  // read at the opening
  file_->writeAt(8, b, 4);
  seenCounter_ = be32(b);
}

void CdxPager::readRaw(std::uint32_t off, std::uint8_t* buf, std::size_t n) { head_.read(off, buf, n); }

void CdxPager::writeRaw(std::uint32_t off, const std::uint8_t* buf, std::size_t n) {
  if (head_.mapped(off, n))
    head_.writeMapped(off, buf, n);
  else
    writePages(off, buf, n);
}

void CdxPager::writePages(std::uint64_t off, const std::uint8_t* buf, std::size_t n) {
  if (off < mappedEnd_) {
    const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(n, mappedEnd_ - off));
    std::memcpy(pages_ + off, buf, k);
    off += k;
    buf += k;
    n -= k;
  }
  if (n == 0) return;
  file_->writeAt(off, buf, n);
  fileHas(off + n);
}

void CdxPager::fileHas(std::uint64_t size) {
  if (!mapPages_ || size <= mappedEnd_) return;
  pages_ = file_->mapFile(size);
  if (pages_) {
    mappedEnd_ = size;
  } else {
    mapPages_ = false;
    mappedEnd_ = 0;
  }
}

void CdxPager::checkEnd() {
  if (access_ != Access::Shared || endChecked_) return;
  // The change count says no writer of ours grew the file since we last
  // looked; one that ignores the count must still not lose pages to ours.
  endChecked_ = true;
  const std::uint64_t size = file_->size();
  knownSize_ = size;
  fileHas(size);
  fileEnd_ = std::max(fileEnd_, size / kPageSize * kPageSize);
}

void CdxPager::dropCache() {
  cache_.clear();
  cached_ = 0;
  dirty_.clear();
  ++epoch_;
}

void CdxPager::readFile(std::uint64_t off, std::uint8_t* buf, std::size_t n) {
  if (off + n <= front_.size())
    std::memcpy(buf, front_.data() + off, n);
  else
    file_->readExact(off, buf, n);
}

void CdxPager::sync() {
  flush();
  file_->sync();
}

void CdxPager::touch(Node* n) {
  VELM_INVARIANTS_HOLD(checkWritable(n));
  if (n->dirty) return;
  n->dirty = true;
  dirty_.push_back(n->offset);
}

void CdxPager::flush() {
  if (batch_) return;  // a batch's pages go out with its journal at the commit
  flushPages(false);
}

std::uint8_t* CdxPager::saveUndo(std::uint32_t off, std::size_t n) {
  undo_.push_back({off, undoBytes_.size(), n});
  undoBytes_.resize(undoBytes_.size() + n);
  return undoBytes_.data() + undoBytes_.size() - n;
}

void CdxPager::flushPages(bool keepUndo) {
  if (dirty_.empty()) return;
  if (readOnly_) throw Error(ErrorCode::Invalid, "index opened read-only: " + path_.toStdString());
  countExclusiveWrite();
  std::sort(dirty_.begin(), dirty_.end());
  dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
  // A change's pages wait for its journal; a plain flush writes them.
  cdx::PageWriter out(
      [this, keepUndo](std::uint64_t off, const std::uint8_t* b, std::size_t n) {
        if (!keepUndo) {
          wroteAside_ = access_ == Access::Shared;
          return writePages(off, b, n);
        }
        runs_.push_back({off, runBytes_.size(), n});
        runBytes_.insert(runBytes_.end(), b, b + n);
      },
      writeBuf_);
  const bool shared = access_ == Access::Shared;
  for (std::uint32_t off : dirty_) {
    Node* n = cached(off);
    if (!n || !n->dirty) continue;  // freed since
    std::uint8_t* page = out.page(off);
    cdx::encodeNode(*n, page, shared);
    if (keepUndo && !n->onDisk.empty()) std::memcpy(saveUndo(off, kPageSize), n->onDisk.data(), kPageSize);
    // Taken as written: should the write fail, the cache goes.
    if (shared) n->onDisk.assign(page, page + kPageSize);
    n->dirty = false;
  }
  dirty_.clear();
  out.done();
}

void CdxPager::writeIndexChange(bool together) {
  // The fields held are written after the pages, over them where they meet
  // (a page's bytes the header names): then one after the other.
  const bool meet = std::any_of(held_.begin(), held_.end(), [this](const RawWrite& w) {
    return std::any_of(runs_.begin(), runs_.end(),
                       [&](const Run& r) { return w.off < r.off + r.len && r.off < w.off + w.bytes.size(); });
  });
  std::vector<std::function<void()>> writes;
  writes.reserve(runs_.size() + held_.size());
  for (const Run& r : runs_) writes.emplace_back([this, &r] { writePages(r.off, runBytes_.data() + r.at, r.len); });
  for (const RawWrite& w : held_) writes.emplace_back([this, &w] { writeRaw(w.off, w.bytes.data(), w.bytes.size()); });
  inParallel(together && !meet, writes);
}

void CdxPager::coalesceHeld() {
  // A batch writes the same header fields over and over (the free list's
  // head, a tag's root) and frees pages side by side: each write held is a
  // read for the journal and a write at the commit, round trips on a share.
  // The last write of each byte is what the file must hold.
  if (held_.size() < 2) return;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  spans.reserve(held_.size());
  for (const RawWrite& w : held_) spans.emplace_back(w.off, w.off + w.bytes.size());
  std::sort(spans.begin(), spans.end());
  std::vector<RawWrite> runs;
  std::vector<std::uint64_t> ends;
  for (const auto& [from, to] : spans) {
    if (!runs.empty() && from <= ends.back()) {
      ends.back() = std::max(ends.back(), to);
      continue;
    }
    runs.push_back({static_cast<std::uint32_t>(from), {}});
    ends.push_back(to);
  }
  if (runs.size() == held_.size()) return;
  for (std::size_t i = 0; i < runs.size(); ++i) runs[i].bytes.resize(ends[i] - runs[i].off);
  for (const RawWrite& w : held_) {
    // The run that holds it: the last one beginning at or before it.
    auto it = std::upper_bound(runs.begin(), runs.end(), w.off,
                               [](std::uint32_t off, const RawWrite& r) { return off < r.off; });
    RawWrite& run = *std::prev(it);
    std::memcpy(run.bytes.data() + (w.off - run.off), w.bytes.data(), w.bytes.size());
  }
  held_ = std::move(runs);
}

void CdxPager::writeChange(const std::vector<BeforeImage>& before, const std::function<void()>* write,
                           DoneTurn turn) {
  // The change count goes odd first. Then what the change overwrites goes
  // to the journal: its pages, the header fields and freed pages that point
  // to them, the change count and the table's bytes. Then the pages, the
  // fields, the table's writes and the count, even again, and the journal
  // is marked done. Should a write fail, what went out is put back, so the
  // index is as it was before the change; a process that dies meanwhile
  // leaves that to the journal.
  bool touched = false;
  const std::uint32_t was = seenCounter_;  // read under this lock
  std::uint32_t whole = was;
  try {
    runs_.clear();
    runBytes_.clear();
    flushPages(true);
    coalesceHeld();
    // What the fields held overwrite, for the journal: read from the file
    // where nothing maps it, side by side on a share (the free list's head
    // and the freed pages it names, a round trip each).
    const std::size_t firstHeld = undo_.size();
    for (const RawWrite& w : held_) saveUndo(w.off, w.bytes.size());
    std::vector<std::function<void()>> beforeReads;
    for (std::size_t i = 0; i < held_.size(); ++i) {
      const RawWrite& w = held_[i];
      Saved& u = undo_[firstHeld + i];
      std::uint8_t* pre = undoBytes_.data() + u.at;
      if (head_.mapped(w.off, w.bytes.size()))
        head_.read(w.off, pre, w.bytes.size());
      else if (w.off + w.bytes.size() <= mappedEnd_)
        std::memcpy(pre, pages_ + w.off, w.bytes.size());
      else
        beforeReads.emplace_back([this, &w, &u, pre] {
          u.len = file_->readAt(w.off, pre, w.bytes.size());  // past the end: nothing to put back
        });
    }
    inParallel(file_->overlapsCalls(), beforeReads);
    // The count goes odd before anything else (readers that find it even
    // skip the journal), and even again once everything is out. A change
    // of the table alone gives it back as it was: others' caches stay.
    const bool counted = !runs_.empty() || !held_.empty();
    const bool marked = counted || !before.empty() || write;
    const std::uint32_t begun = was + (was % 2 == 0 ? 1 : 2);
    whole = counted ? begun + 1 : was;
    std::uint8_t odd[4], even[4];
    putBe32(odd, begun);
    putBe32(even, whole);
    if (marked) {
      putBe32(saveUndo(8, 4), was);
      touched = true;
    }
    if (journal_ && marked) {
      journal_->begin(endChecked_ ? knownSize_ : 0, generation_, tableFile_, memoFile_);
      for (const Saved& u : undo_)
        if (u.len > 0) journal_->add({JournalFile::Index, u.off, undoBytes_.data() + u.at, u.len});
      for (const BeforeImage& b : before) journal_->add(b);
    }
    // On a share the calls that need no order among themselves go out
    // together, a round trip for all: the odd count and the journal (nothing
    // is overwritten before both are out); the index's pages, its fields and
    // the table's writes, each file then synced; the even count and the
    // done mark (a count left odd by a cut only sends readers to the
    // journal, which says the change is whole).
    const bool together = file_->overlapsCalls();
    inParallel(together, {[&] {
                            if (marked) writeRaw(8, odd, 4);
                          },
                          [&] {
                            if (journal_ && marked) journal_->write(syncJournal_);
                          }});
    touched = true;
    inParallel(together, {[&] {
                            if (write) (*write)();
                          },
                          [&] {
                            writeIndexChange(together);
                            // The table's own writes were synced by `write`;
                            // the index's when it has any (the count alone
                            // needs none).
                            if (syncJournal_ && counted) file_->sync();
                          }});
    // The done mark in its place among the changes written beside this one.
    turn.awaitOrThrow();
    inParallel(together, {[&] {
                            if (marked) writeRaw(8, even, 4);
                          },
                          [&] {
                            if (journal_ && marked) journal_->done(syncJournal_);
                          }});
    turn.pass(true);
    if (marked) seenCounter_ = whole;
    VELM_INVARIANT(!counted || seenCounter_ % 2 == 0, "the change count is odd after a whole change");
    VELM_INVARIANT(dirty_.empty(), "a page of the change was not written");
#ifdef VELM_INVARIANTS
    if (marked) {
      std::uint8_t onFile[4];
      readRaw(8, onFile, 4);
      VELM_INVARIANT(be32(onFile) == seenCounter_, "the file's change count is not the one the change left");
    }
    VELM_INVARIANT(!journal_ || !marked || !journal_->hot(), "the journal is still hot after its change");
#endif
  } catch (...) {
    turn.pass(false);
    if (touched) {
      for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        try {
          if (it->len > 0) writeRaw(it->off, undoBytes_.data() + it->at, it->len);
        } catch (...) {
        }
      }
      // The table's bytes, and anything the writes above missed, from the
      // journal; should that fail too, the next to take the lock does it.
      try {
        if (journal_) journal_->rollback(env_, *file_, syncJournal_);
      } catch (...) {
      }
      mappedEnd_ = std::min(mappedEnd_, file_->size());
    }
    held_.clear();
    undo_.clear();
    undoBytes_.clear();
    forgetIfWroteAside();
    throw;
  }
  if (wroteAside_) {
    forgetIfWroteAside();
  } else if (storePages_ && whole != was) {
    // The pages of this change are what the file now has; the rest of
    // what the process kept under the count before is still good.
    std::vector<std::pair<std::uint32_t, const std::uint8_t*>> pages;
    for (const Run& r : runs_)
      for (std::size_t k = 0; k + kPageSize <= r.len; k += kPageSize)
        pages.emplace_back(static_cast<std::uint32_t>(r.off + k), runBytes_.data() + r.at + k);
    std::vector<std::pair<std::uint64_t, std::size_t>> overwritten;
    for (const RawWrite& w : held_) overwritten.emplace_back(w.off, w.bytes.size());
    try {
      PageStore::process().advance(env_, path_, was, whole, pages, overwritten);
    } catch (...) {
      PageStore::process().forget(env_, path_);
    }
  }
  held_.clear();
  undo_.clear();
  undoBytes_.clear();
}

void CdxPager::refreshAfterLock(const std::uint8_t* head) {
  if (!client_) {
    dropCache();  // still opening
    return;
  }
  std::uint8_t h[kMappedHead];
  if (head)
    std::memcpy(h, head, kMappedHead);
  else
    readRaw(0, h, kMappedHead);
  const std::uint32_t counter = be32(h + 8);
  // Every writer counts its changes in the directory header; while that
  // count has not moved, the cached pages and the file's end are still
  // right, and the size is only looked at before the file grows (checkEnd).
  endChecked_ = false;
  if (cacheValid_ && counter == seenCounter_) return;
  // Another station changed the index. On a share the pages its change
  // wrote are the ones the next step most likely reads (the right edges of
  // the tags both add to): its journal names them, read beside the file's
  // size, and they are read side by side below, one round trip for all,
  // rather than one each on the way down the tags.
  const bool prefetch = cacheValid_ && cached_ > 0 && storePages_ && journal_ && file_->overlapsCalls();
  std::uint64_t size = 0;
  std::vector<std::pair<std::uint64_t, std::size_t>> changed;
  inParallel(prefetch, {[&] { size = file_->size(); },
                        [&] {
                          if (!prefetch) return;
                          try {
                            changed = journal_->indexWrites(generation_);
                          } catch (const Error&) {
                            // Only a hint: the pages are read when needed.
                          }
                        }});
  fileHas(size);
  endChecked_ = true;
  knownSize_ = size;
  // The pages this station used last are the ones its next step goes down
  // again (the tags' upper nodes, the right edges it adds to): read again
  // beside the changed ones rather than one round trip each on the way.
  std::vector<std::pair<std::uint64_t, std::size_t>> recent;
  if (prefetch) recent = recentlyUsed();
  dropCache();
  if (batch_) {
    // Another user changed the index since the batch's last step: what it
    // held was made on pages that are no longer the file's.
    held_.clear();
    undo_.clear();
    undoBytes_.clear();
    batchLost_ = true;
  }
  seenCounter_ = counter;
  cacheValid_ = true;
  const std::uint64_t endBefore = fileEnd_;
  fileEnd_ = size / kPageSize * kPageSize;
  freeHead_ = le32(h + 4);
  // The pages the change added at the file's end are in no journal (they
  // had nothing to put back): the new leaves and nodes of a split, read
  // next on the way down.
  if (prefetch && endBefore >= std::uint64_t(cdx::kHeaderSize) && fileEnd_ > endBefore)
    changed.emplace_back(endBefore, static_cast<std::size_t>(fileEnd_ - endBefore));
  changed.insert(changed.end(), recent.begin(), recent.end());
  if (!changed.empty()) prefetchPages(changed);
  client_->reload(h);
}

std::vector<std::pair<std::uint64_t, std::size_t>> CdxPager::recentlyUsed() const {
  constexpr std::size_t kRecent = 32;
  std::vector<const Node*> nodes;
  for (const auto& n : cache_)
    if (n) nodes.push_back(n.get());
  const std::size_t kept = std::min(kRecent, nodes.size());
  std::partial_sort(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(kept), nodes.end(),
                    [](const Node* a, const Node* b) { return a->used > b->used; });
  std::vector<std::pair<std::uint64_t, std::size_t>> pages;
  for (std::size_t i = 0; i < kept; ++i) pages.emplace_back(nodes[i]->offset, kPageSize);
  return pages;
}

void CdxPager::prefetchPages(const std::vector<std::pair<std::uint64_t, std::size_t>>& stretches) {
  constexpr std::size_t kMostPages = 64;
  std::vector<std::uint32_t> pages;
  for (const auto& [off, len] : stretches)
    for (std::uint64_t p = off / kPageSize * kPageSize; p < off + len && pages.size() < kMostPages; p += kPageSize)
      if (p >= std::uint64_t(cdx::kHeaderSize) && p + kPageSize <= fileEnd_) pages.push_back(static_cast<std::uint32_t>(p));
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  // Neighbouring pages in one read each run, the runs side by side: one
  // round trip for all. Read under the lock, under the count now seen: the
  // store gives them to node() as the file has them.
  struct Run {
    std::uint32_t first;
    std::size_t pages;
  };
  std::vector<Run> runs;
  for (std::uint32_t p : pages) {
    if (!runs.empty() && runs.back().first + runs.back().pages * kPageSize == p)
      ++runs.back().pages;
    else
      runs.push_back({p, 1});
  }
  std::vector<std::vector<std::uint8_t>> bytes(runs.size());
  std::vector<std::function<void()>> reads;
  for (std::size_t i = 0; i < runs.size(); ++i)
    reads.emplace_back([&, i] {
      try {
        bytes[i].resize(runs[i].pages * kPageSize);
        bytes[i].resize(file_->readAt(runs[i].first, bytes[i].data(), bytes[i].size()) / kPageSize * kPageSize);
      } catch (const Error&) {
        bytes[i].clear();  // read again when needed, and its failure told then
      }
    });
  inParallel(true, reads);
  for (std::size_t i = 0; i < runs.size(); ++i)
    for (std::size_t k = 0; k * kPageSize < bytes[i].size(); ++k)
      PageStore::process().put(env_, path_, seenCounter_, static_cast<std::uint32_t>(runs[i].first + k * kPageSize),
                               bytes[i].data() + k * kPageSize);
}

void CdxPager::evict() {
  // The older half of the leaves goes; interior nodes stay, so the next
  // descent costs one page read, not one per level. Leaves still in use
  // (the right edge of tags filled in key order, the hot part of others)
  // stay too, so a long run of appends does not read them back over and
  // over.
  flush();
  VELM_INVARIANT(dirty_.empty(), "pages to write would be evicted");
  std::vector<std::uint64_t> stamps;
  stamps.reserve(cached_);
  for (const auto& n : cache_)
    if (n && n->leaf) stamps.push_back(n->used);
  if (!stamps.empty()) {
    auto mid = stamps.begin() + static_cast<std::ptrdiff_t>(stamps.size() / 2);
    std::nth_element(stamps.begin(), mid, stamps.end());
    const std::uint64_t cut = *mid;
    for (auto& n : cache_)
      if (n && n->leaf && n->used < cut) {
        n.reset();
        --cached_;
      }
  }
  if (cached_ > kCacheLimit * 3 / 4) dropCache();
  ++epoch_;
}

void CdxPager::lock(bool write) { lock(write, false); }

void CdxPager::lock(bool write, bool journalDue) {
  if (write && readOnly_) throw Error(ErrorCode::Invalid, "index opened read-only: " + path_.toStdString());
  if (lockDepth_ == 0) VELM_INVARIANTS_HOLD(checkState());
  if (access_ == Access::Exclusive) {
    if (lockDepth_++ == 0 && cached_ > kCacheLimit) evict();
    return;
  }
  if (lockDepth_ > 0 && (!write || lockWrite_)) {
    ++lockDepth_;
    return;
  }
  // A batch's steps change pages of this process only: a read lock keeps
  // writers out while they read, and readers come in meanwhile. Only its
  // commit writes, under the write lock.
  const bool real = write && (!batch_ || batchCommit_);
  if (batchHeld_ && !real) {
    // Held since the batch's last step, which left the cache whole: nobody
    // can have written since.
    lockWrite_ = write;
    ++lockDepth_;
    return;
  }
  // The batch's commit turns the read lock it held since its last step
  // into the write lock when nobody else reads, without letting go:
  // nobody can have written since, so the header and the file's end are
  // as the batch left them. Never waited for while held, though: another
  // batch's commit waiting for ours in turn would wait for ever.
  bool kept = false;
  const bool upgraded = std::exchange(upgraded_, false);
  if (batchHeld_ && real && lockDepth_ == 0 && cacheValid_ && !batchLost_ &&
      (upgraded || file_->tryLock(kLockOffset, 1, LockKind::Exclusive))) {
    kept = true;
    forgetBatchHold();
  }
  if (batchHeld_) letGoBatchLock();
  if (!kept && !upgraded) waitLock(*file_, real ? LockKind::Exclusive : LockKind::Shared);
  lockWrite_ = write;
  std::uint8_t head[kMappedHead];
  bool trusted = false;
  if (lockDepth_ == 0) {
    try {
      // A writer makes the count odd before it touches anything and even
      // again once its change is whole: a reader that finds it even and as
      // it last saw it has nothing to put back and nothing to read again.
      // Writers look at the journal all the same (a batch's commit too,
      // though it kept its lock): they must not build on a change another
      // left half-done behind a count that looks whole.
      bool headRead = false;
      if (!real && !journalDue && client_ && cacheValid_) {
        readRaw(0, head, sizeof head);
        headRead = true;
        const std::uint32_t counter = be32(head + 8);
        trusted = counter % 2 == 0 && counter == seenCounter_;
      }
      const bool rolledBack = !trusted && recoverLocked(real);
      if (rolledBack) headRead = false;
      if (!trusted && headRead) {
        refreshAfterLock(head);
        trusted = true;
      }
      if (kept && !rolledBack) {
        lockDepth_ = 1;
        return;
      }
    } catch (...) {
      file_->unlock(kLockOffset, 1);
      throw;
    }
  }
  if (lockDepth_++ == 0) {
    if (trusted)
      endChecked_ = false;
    else
      refreshAfterLock();
    // The cache outlives the lock while nobody else writes: bounded as in
    // exclusive mode (nothing is waiting to be written here; a batch's
    // pages wait for its commit and stay).
    if (cached_ > kCacheLimit && !batch_) evict();
    if (batchLost_) {
      try {
        replayBatch();
      } catch (...) {
        lockDepth_ = 0;
        file_->unlock(kLockOffset, 1);
        throw;
      }
    }
  }
}

void CdxPager::replayBatch() {
  batchLost_ = false;
  if (!replay_) return;
  const bool wasWrite = lockWrite_;
  lockWrite_ = true;  // the batch's own pages, made again under its lock
  try {
    // Another station's change before the batch's first step costs it
    // nothing: there is nothing to make again.
    if (replay_()) batchReplayed_ = true;
  } catch (...) {
    lockWrite_ = wasWrite;
    forgetChange();
    batchLost_ = true;
    throw;
  }
  lockWrite_ = wasWrite;
}

void CdxPager::announce(Work work) {
  if (access_ != Access::Shared || work == work_) return;
  if (work_ != Work::Unknown) file_->unlock(kWorkLockOffset + static_cast<std::uint64_t>(work_), 1);
  work_ = Work::Unknown;
  if (work != Work::Unknown && file_->tryLock(kWorkLockOffset + static_cast<std::uint64_t>(work), 1, LockKind::Shared))
    work_ = work;
}

void CdxPager::forgetBatchHold() {
  batchHeld_ = false;
  const std::lock_guard guard(batchHoldsMutex);
  std::erase_if(batchHolds, [this](const BatchHold& h) { return h.pager == this; });
}

void CdxPager::letGoBatchLock() {
  if (!batchHeld_ || lockDepth_ > 0) return;
  forgetBatchHold();
  file_->unlock(kLockOffset, 1);
}

void CdxPager::letGoOwnBatchLocks() {
  // A thread acting for another leaves them to it: it may be using them.
  if (actingFor && *actingFor != std::this_thread::get_id()) return;
  std::vector<CdxPager*> own;
  {
    const std::lock_guard guard(batchHoldsMutex);
    for (const BatchHold& h : batchHolds)
      if (h.pager != this && h.thread == batchThread()) own.push_back(h.pager);
  }
  for (CdxPager* p : own) p->letGoBatchLock();
}

bool CdxPager::waitedFor() { return access_ == Access::Shared && othersWaiting(*file_); }

void CdxPager::beginBatch(std::function<bool()> replay) {
  if (access_ != Access::Shared || readOnly_ || batch_) return;
  batch_ = true;
  batchLost_ = false;
  batchReplayed_ = false;
  replay_ = std::move(replay);
}

void CdxPager::lockForCommit() {
  if (!batch_ || commitLocked_) return;
  batchCommit_ = true;
  try {
    lock(true);  // the batch made again first, should another user have written since its last step
    checkEnd();  // the file's size before the change, for the journal
  } catch (...) {
    if (lockDepth_ > 0) {
      lockDepth_ = 1;
      sessionWrote_ = false;
      forgetChange();
      unlock();
    } else {
      forgetChange();
    }
    endBatchState();
    throw;
  }
  commitLocked_ = true;
}

bool CdxPager::tryLockForCommit() {
  if (!batch_ || commitLocked_) return true;
  // A read lock let go (for a station that waited) is taken anew as the
  // write lock, the header and journal read again as after any wait.
  if (lockDepth_ != 0 || (batchHeld_ && (!cacheValid_ || batchLost_))) return false;
  if (!file_->tryLock(kLockOffset, 1, LockKind::Exclusive)) return false;
  upgraded_ = true;  // lock() keeps it without asking again
  lockForCommit();
  return true;
}

void CdxPager::holdForBatchIfFree() {
  if (!batch_ || batchHeld_ || batchCommit_ || lockDepth_ != 0 || access_ != Access::Shared) return;
  if (!file_->tryLock(kLockOffset, 1, LockKind::Shared)) return;
  upgraded_ = true;  // lock() takes it as had
  lock(false);
  unlock();  // kept by the batch
}

void CdxPager::letGoCommitLock() {
  if (!commitLocked_) return;
  // Nothing of the batch was written: it goes on as after a step that let
  // go of its read lock.
  commitLocked_ = false;
  batchCommit_ = false;
  lockDepth_ = 0;
  file_->unlock(kLockOffset, 1);
}

void CdxPager::commitBatch(const std::vector<BeforeImage>& before, const std::function<void()>& write,
                           DoneTurn turn) {
  if (!batch_) {
    turn.writeInTurn(write);
    return;
  }
  lockForCommit();
  struct End {
    CdxPager& p;
    ~End() { p.endBatchState(); }
  } end{*this};
  commit(before, write, turn);
}

void CdxPager::discardBatch(bool changedPages) {
  if (!batch_) return;
  if (commitLocked_) {
    // Its write lock taken for a commit that did not come (another table
    // of its group could not be locked): nothing of it was written.
    lockDepth_ = 1;
    sessionWrote_ = false;
    forgetChange();
    endBatchState();
    unlock();
    return;
  }
  // A batch that changed nothing leaves the cache as the file has it: the
  // next batch's first step reads no page again (a round trip each on a
  // share, for every table a bulk path only looks up).
  const bool unchanged = !changedPages && !batchLost_ && dirty_.empty() && held_.empty();
  letGoBatchLock();
  endBatchState();
  if (unchanged) return;
  forgetChange();
}

void CdxPager::endBatchState() {
  batch_ = false;
  batchCommit_ = false;
  commitLocked_ = false;
  batchLost_ = false;
  replay_ = {};
}

void CdxPager::waitLock(File& file, LockKind kind) {
  // Counted in the waits the Env slept, as a table's locks are: the limit
  // stays the same whatever else keeps the machine busy.
  int waited = 0, wait = 1;
  std::optional<WaitSignal> waiting;
  while (!file.tryLock(kLockOffset, 1, kind)) {
    // Batches keep the read lock between their steps: a writer waiting
    // says so, and they commit at their next step.
    if (kind == LockKind::Exclusive && !waiting) {
      waiting.emplace(file);
      letGoOwnBatchLocks();
    } else if (waiting) {
      waiting->renew();
    }
    if (waited >= lockTimeoutMs_)
      throw Error(ErrorCode::Locked, "index " + QFileInfo(path_).fileName().toStdString() + " is in use by another user",
                  workHolding(file, work_));
    env_.sleepMs(wait);
    waited += wait;
    wait = std::min(wait * 2, 20);
  }
}

void CdxPager::openJournal(bool create) {
  if (!journal_) journal_ = Journal::open(env_, path_, !readOnly_, create && !readOnly_);
}

void CdxPager::keepJournal() {
  // A user without the journal open looks for it at every lock he takes,
  // since a writer may have made it since: a system call each, paid on
  // network file systems. So a user who may write holds it from his open
  // on, making it if nobody has yet (under the write lock: making it
  // writes its header). The file is never removed while the index lives,
  // so every writer's journal is the one held here, and every lock still
  // looks at its header before reading anything.
  openJournal(false);
  if (journal_) return;
  try {
    lock(true);  // makes it, and puts back a hot one found meanwhile
    unlock();
  } catch (const Error&) {
    // Held too long by another writer, or no right to make files here:
    // the locks look for it as before, and the first change makes it.
  }
}

bool CdxPager::journalHot() {
  openJournal(false);
  return journal_ && journal_->hot();
}

bool CdxPager::recoverLocked(bool write) {
  if (!recover_) return false;
  // Writers keep a journal from their first change on; creating it here,
  // under the write lock, empties no journal another writer is using.
  openJournal(write);
  if (!journal_ || !journal_->hot()) return false;
  // Putting pages back needs the index to oneself, and a file open for
  // writing (a read-only user opens one for it).
  std::unique_ptr<File> rw;
  File* index = file_.get();
  if (!write) {
    file_->unlock(kLockOffset, 1);
    if (readOnly_) {
      rw = env_.open(path_, OpenMode::ReadWrite);
      index = rw.get();
    }
    waitLock(*index, LockKind::Exclusive);
  }
  try {
    if (journal_->hot()) {
      std::unique_ptr<Journal> writable;
      if (readOnly_) writable = Journal::open(env_, path_, true, false);
      (writable ? *writable : *journal_).rollback(env_, *index, syncJournal_);
      ++rollbacks_;
      cacheValid_ = false;
      mappedEnd_ = std::min(mappedEnd_, file_->size());
    }
  } catch (...) {
    if (rw) rw->unlock(kLockOffset, 1);
    throw;  // the caller lets go of its lock
  }
  if (rw) {
    rw->unlock(kLockOffset, 1);
    waitLock(*file_, LockKind::Shared);
  } else if (!write) {
    file_->tryLock(kLockOffset, 1, LockKind::Shared);  // ours: a write lock turns into a read lock
  }
  return true;
}

void CdxPager::rollBackJournal(Env& env, const QString& path) {
  auto journal = Journal::open(env, path, true, false);
  if (!journal || !journal->hot()) return;
  auto file = env.open(path, OpenMode::ReadWrite);
  CdxPager waiter(env, path, Access::Shared, false);
  waiter.waitLock(*file, LockKind::Exclusive);
  try {
    if (journal->hot()) journal->rollback(env, *file, true);
  } catch (...) {
    file->unlock(kLockOffset, 1);
    throw;
  }
  file->unlock(kLockOffset, 1);
}

void CdxPager::recover() {
  // Under a lock of ours (a batch keeps its read lock between its steps) no
  // change can have begun since it was taken, and a dead writer's was put
  // back then.
  if (access_ != Access::Shared || lockDepth_ > 0 || batchHeld_ || !recover_ || !journalHot()) return;
  // Found hot whatever the count says (a writer that died after its count
  // was whole again and before its journal was marked done).
  lock(false, true);
  unlock();
}

void CdxPager::setJournal(std::string tableFile, std::string memoFile, bool sync) {
  tableFile_ = std::move(tableFile);
  memoFile_ = std::move(memoFile);
  syncJournal_ = sync;
}

void CdxPager::unlock() {
  if (lockDepth_ == 0) return;
  if (--lockDepth_ > 0 || access_ == Access::Exclusive) return;
  if (batch_ && !batchCommit_) {
    // The batch's step ends: its pages wait in this process for the commit,
    // under the read lock while the step left them whole; a step that went
    // wrong lets go, so the next one looks at the file afresh.
    sessionWrote_ = false;
    if (!cacheValid_ || batchLost_) {
      if (batchHeld_)
        letGoBatchLock();
      else
        file_->unlock(kLockOffset, 1);  // taken afresh by this step
      return;
    }
    if (!batchHeld_) {
      batchHeld_ = true;
      const std::lock_guard guard(batchHoldsMutex);
      batchHolds.push_back({this, batchThread()});
    }
    return;
  }
  try {
    if (sessionWrote_) {
      sessionWrote_ = false;
      writeChange({}, nullptr);
    } else {
      flush();
    }
  } catch (...) {
    dropCache();
    cacheValid_ = false;
    sessionWrote_ = false;
    forgetIfWroteAside();
    file_->unlock(kLockOffset, 1);
    throw;
  }
  forgetIfWroteAside();
  file_->unlock(kLockOffset, 1);
  VELM_INVARIANTS_HOLD(checkState());
}

void CdxPager::forgetIfWroteAside() {
  // Pages written outside a change's journal (a tag built in place): what
  // the process kept of the file can no longer be told apart by the count.
  if (!wroteAside_) return;
  wroteAside_ = false;
  PageStore::process().forget(env_, path_);
}

void CdxPager::commit(const std::vector<BeforeImage>& before, const std::function<void()>& write, DoneTurn turn) {
  if (access_ != Access::Shared || lockDepth_ != 1 || !lockWrite_ || (batch_ && !batchCommit_)) {
    try {
      turn.writeInTurn(write);
    } catch (...) {
      unlock();
      throw;
    }
    unlock();
    return;
  }
  lockDepth_ = 0;
  sessionWrote_ = false;
  try {
    writeChange(before, &write, turn);
  } catch (...) {
    dropCache();
    cacheValid_ = false;
    file_->unlock(kLockOffset, 1);
    throw;
  }
  file_->unlock(kLockOffset, 1);
  VELM_INVARIANTS_HOLD(checkState());
}

void CdxPager::wipeJournal() {
  if (readOnly_) return;
  lock(true);
  try {
    openJournal(false);
    if (journal_) journal_->wipe(syncJournal_);
  } catch (...) {
    try {
      unlock();
    } catch (...) {
    }
    throw;
  }
  unlock();
}

void CdxPager::forgetChange() {
  forgetIfWroteAside();
  dropCache();
  cacheValid_ = false;
  held_.clear();
  undo_.clear();
  undoBytes_.clear();
}

void CdxPager::discard() {
  if (access_ == Access::Shared && lockDepth_ == 1) {
    forgetChange();
    sessionWrote_ = false;
    batchLost_ = batch_;  // the batch's earlier steps are made again at its next lock
  }
  unlock();
}

void CdxPager::beginChange() {
  lock(true);
  sessionWrote_ = true;
  ++epoch_;
}

void CdxPager::endChange() { unlock(); }

void CdxPager::abandonChange() {
  // A change that failed half-way: in shared mode nothing has reached the
  // file yet, so forgetting the pages keeps the index as it was.
  if (access_ == Access::Shared) {
    forgetChange();
    // Roots and the free list as the file has them, for the rest of an
    // enclosing change.
    refreshAfterLock();
  }
  ++epoch_;
  unlock();
}

}  // namespace velm::xbase
