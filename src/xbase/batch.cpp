#include "xbase/batch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

#include "xbase/cdx_index.h"
#include "xbase/cdx_pager.h"
#include "xbase/coding.h"
#include "xbase/table.h"

namespace velm::xbase {

bool Table::retrySigned(const std::function<bool()>& attempt) {
  // Bulk work waiting lets the holder's batch have its kBatchHoldMs before
  // it signs: the holder may be bulk work too, and two bulk paths ending
  // each other's batches at their first row both crawl. A station saving
  // one row signs at once.
  const auto signAt = env_->now() + std::chrono::milliseconds(batching_ ? kBatchHoldMs : 0);
  std::optional<WaitSignal> waiting;
  return retry([&] {
    if (waiting)
      waiting->renew();
    else if (env_->now() >= signAt)
      waiting.emplace(*file_);
    return attempt();
  });
}

void Table::announceWork(Work work) {
  if (exclusive_ || work == work_) return;
  withdrawWork();
  if (work == Work::Unknown) return;
  if (file_->tryLock(kWorkLockOffset + static_cast<std::uint64_t>(work), 1, LockKind::Shared)) work_ = work;
  if (StructuralIndex* index = StructuralIndex::of(*this)) index->file().pager().announce(work_);
}

void Table::withdrawWork() {
  if (work_ == Work::Unknown || !file_) return;
  file_->unlock(kWorkLockOffset + static_cast<std::uint64_t>(work_), 1);
  work_ = Work::Unknown;
  if (StructuralIndex* index = StructuralIndex::of(*this)) index->file().pager().announce(work_);
}

void Table::yieldToWaiters() {
  if (!pace_.yieldNext) return;
  pace_.yieldNext = false;
  // The waiter that cut the last batch short takes the lock within a few
  // milliseconds and then lets go of the wait byte.
  const auto until = env_->now() + std::chrono::milliseconds(kYieldMs);
  while (othersWaitingHere()) {
    if (env_->now() >= until) {
      // Waiting for something else (a record another user holds): a whole
      // batch first, or the work would crawl.
      pace_.ignoreWaiters = true;
      return;
    }
    env_->sleepMs(2);
  }
}

void Table::beginBatch(bool rewritesOnly) {
  if (exclusive_ || readOnly_ || !syncJournal_ || batching_) return;
  yieldToWaiters();
  batchRewritesOnly_ = rewritesOnly;
  // The append lock is taken at the batch's first append (lockAppend):
  // what the work reads before it, and a batch that appends nothing, keep
  // nobody out. Held by the caller already, it stays the caller's.
  batchAppendLock_ = false;
  if (structural_) StructuralIndex::of(*this)->beginBatch(*this);
  head_.read(1, batchHead_, sizeof batchHead_);
  count_ = le32(batchHead_ + 3);
  // No record of the batch's own before its first append.
  batchFirst_ = appendLockedHere() ? count_ + 1 : std::numeric_limits<std::uint32_t>::max();
  pending_.clear();
  batching_ = true;
  pace_.restart(env_->now());
  pace_.nextPoll = pace_.start;  // a station that waited for the locks is let in at the first row
  pace_.dueCalls = 0;
}

BatchClock::duration BatchPace::commitEstimate(const BatchSoFar& batch, LastCommit last) {
  // A commit costs nearly the same calls whatever its rows (on a share
  // batches of 4 and of 18 rows committed in 220-230 ms): its pages grow a
  // little with them, by half at most (a batch after a short one would
  // otherwise be taken for a commit many times as long, and stay short).
  auto commit = last.took;
  if (last.rows > 0 && batch.rows > last.rows)
    commit += std::min(last.took / 2, last.took * (batch.rows - last.rows) / (4 * last.rows));
  // Its calls as slow as this batch's: its steady rows against the last
  // batch's, up to four times, once both have rows enough to tell (the
  // first rows after a commit read the index's pages again).
  if (batch.rows >= kSteadyRows && last.rows >= kSteadyRows && last.steadyRow.count() > 0) {
    const double slower = std::min(4.0, double(batch.steadyRow().count()) / double(last.steadyRow.count()));
    if (slower > 1) commit = std::chrono::duration_cast<BatchClock::duration>(commit * slower);
  }
  return commit;
}

bool BatchPace::holdEnds(const BatchSoFar& batch, LastCommit last) {
  using std::chrono::milliseconds;
  // The next row as long as the last, or as the mean when that is longer:
  // calls that slow down show at once, one long row among quick ones does
  // not end every batch after it.
  const BatchClock::duration nextRow =
      std::max(batch.lastRow, batch.rows > 0 ? batch.held / batch.rows : BatchClock::duration{});
  if (batch.held + nextRow + commitEstimate(batch, last) * 3 / 2 >= milliseconds(kBatchHoldMaxMs))
    return true;
  return batch.held >= milliseconds(kBatchHoldMs) && batch.held >= 5 * last.took;
}

bool BatchPace::waiterEnds(const BatchSoFar& batch, LastCommit last) {
  return batch.held >= kWaiterEndsAfterCommits * commitEstimate(batch, last);
}

BatchClock::time_point BatchPace::waitPollAfter(BatchClock::time_point lookBegan,
                                                BatchClock::time_point lookEnded, bool othersAbout) {
  const BatchClock::duration every = std::chrono::milliseconds(kWaitPollMs);
  return lookEnded + (othersAbout ? every : std::max(every, 9 * (lookEnded - lookBegan)));
}

namespace {
std::atomic<int> batchDueEvery{0};
}

void Table::batchDueEveryForTests(int calls) { batchDueEvery.store(calls); }
int BatchPace::dueEvery() { return batchDueEvery.load(); }

bool Table::othersWaitingHere() {
  if (othersWaiting(*file_)) return true;
  StructuralIndex* index = StructuralIndex::of(*this);
  return index && index->file().pager().waitedFor();
}

void Table::letGoBatchIndexLock() {
  if (StructuralIndex* index = StructuralIndex::of(*this)) index->file().pager().letGoBatchLock();
}

bool Table::batchIndexLockToTake() {
  StructuralIndex* index = batching_ ? StructuralIndex::of(*this) : nullptr;
  return index && index->file().pager().inBatch() && !index->file().pager().holdsBatchLock();
}

void Table::holdBatchIndexLockIfFree() {
  StructuralIndex* index = batching_ ? StructuralIndex::of(*this) : nullptr;
  if (!index) return;
  try {
    index->file().pager().holdForBatchIfFree();
  } catch (const Error&) {
    // Met again, and told, by the step that reads the index.
  }
}

bool Table::batchDue() {
  if (!batching_) return false;
  const auto began = env_->now();
  const bool look = began >= pace_.nextPoll;
  const bool due = batchDueLooking(look, nullptr);
  if (look) pace_.nextPoll = BatchPace::waitPollAfter(began, env_->now(), pace_.othersAbout);
  return due;
}

bool Table::batchDueLooking(bool look, const bool* seen) {
  if (!batching_) return false;
  if (!batchDueNow(look, seen)) return false;
  // A station waiting comes in now, before the commit, which takes the
  // index's lock anew; otherwise the commit that follows turns the read
  // lock into the write lock.
  if (pace_.yieldNext) letGoBatchIndexLock();
  return true;
}

bool Table::batchDueNow(bool look, const bool* seen) {
  ++pace_.dueCalls;
  if (const int every = BatchPace::dueEvery(); every > 0) return pace_.dueCalls >= every;
  pace_.row(env_->now());
  if (BatchPace::holdEnds(pace_.soFar, pace_.lastCommit)) {
    pace_.othersAbout = false;
    return true;
  }
  StructuralIndex* index = StructuralIndex::of(*this);
  // Made again over another station's change of the index: each step after
  // another such change would make the whole batch again.
  if (index && index->file().pager().batchReplayed()) return true;
  // Only a batch holding a lock can keep a station waiting: its own, or a
  // record the work locked itself and keeps over the batch (a transfer's
  // Import rows until their deletion is committed).
  const bool holdsIndex = index && index->file().pager().holdsBatchLock();
  if (pace_.ignoreWaiters || !look || (!appendLockedHere() && lockedRecords_.empty() && !holdsIndex))
    return false;
  if (!(seen ? *seen : othersWaitingHere())) return false;
  pace_.othersAbout = true;
  if (!BatchPace::waiterEnds(pace_.soFar, pace_.lastCommit)) return false;
  pace_.yieldNext = true;
  return true;
}

bool Table::batchWrote() const { return !pending_.empty() || !batchNew_.empty(); }

void Table::lockForCommit() {
  if (batching_ && structural_ && batchWrote()) StructuralIndex::of(*this)->lockForCommit();
}

bool Table::tryLockForCommit() {
  return !batching_ || !structural_ || !batchWrote() || StructuralIndex::of(*this)->tryLockForCommit();
}

void Table::letGoCommitLock() {
  if (structural_) StructuralIndex::of(*this)->letGoCommitLock();
}

void Table::commitBatch(DoneTurn turn) {
  // Whatever happens, the changes after this one in the order hear of it.
  struct Passed {
    DoneTurn turn;
    ~Passed() { turn.pass(false); }  // the first word counts: a commit passes true
  } passed{turn};
  if (!batching_) {
    turn.pass(true);  // nothing of its own: those after it wait for those before
    return;
  }
  batching_ = false;
  struct Timed {
    LastCommit& last;
    const int rows;
    Env& env;
    const BatchClock::duration steadyRow;
    const BatchClock::time_point began = env.now();
    // A batch that ended before its first row (bulk work waiting with
    // nothing held) says nothing of what a commit costs.
    ~Timed() {
      if (rows > 0) last = {env.now() - began, rows, steadyRow};
    }
  } timed{pace_.lastCommit, pace_.dueCalls, *env_, pace_.soFar.steadyRow()};
  if (!batchWrote()) {
    // Nothing written: nothing to journal or sync.
    turn.pass(true);
    if (structural_) StructuralIndex::of(*this)->abandonBatch();
    endBatch();
    return;
  }
  // One change: what the appends overwrite is the header and the
  // end-of-file mark where they begin; the records, the count and the
  // index's pages go out behind one journal. A batch of rewrites alone
  // writes the date of the header, never the count, which belongs to
  // whoever holds the append lock.
  static const char kEof = '\x1A';
  std::vector<BeforeImage> images;
  char date[3];
  const bool datedOnly = pending_.empty();  // no append: the count is not the batch's to write
  if (datedOnly) {
    stampDate(date, today());
    images.push_back({JournalFile::Table, 1, batchHead_, 3});
  } else {
    images.push_back({JournalFile::Table, 1, batchHead_, sizeof batchHead_});
    images.push_back({JournalFile::Table, recordOffset(batchFirst_), &kEof, 1});
  }
  for (const auto& [recno, old] : batchOld_)
    images.push_back({JournalFile::Table, recordOffset(recno), old.data(), old.size()});
  const auto write = [this, &date, datedOnly] {
    // Each write lands on bytes of its own: on a share they go out together.
    const bool together = file_->overlapsCalls();
    std::vector<std::function<void()>> writes = runWrites(batchNew_);
    if (datedOnly) {
      writes.emplace_back([this, &date] { head_.write(1, date, 3); });
    } else {
      headerDirty_ = true;  // the date, with the count
      for (auto& w : appendWrites()) writes.push_back(std::move(w));
    }
    if (memo_ && memo_->appendsHeld()) writes.emplace_back([this] { memo_->writeHeldCounter(); });
    inParallel(together, writes);
    syncFiles(together);
  };
  try {
    if (structural_) {
      StructuralIndex::of(*this)->commitBatch(images, write, turn);
    } else {
      turn.writeInTurn(write);
    }
  } catch (...) {
    turn.pass(false);
    pending_.clear();
    headerDirty_ = false;
    count_ = readCountFromDisk();
    endBatch();
    throw;
  }
  // What the file now holds, for the records that stay locked here.
  for (const auto& [recno, bytes] : batchNew_)
    if (std::find(lockedRecords_.begin(), lockedRecords_.end(), recno) != lockedRecords_.end())
      lockedReads_[recno] = bytes;
  endBatch();
}

std::vector<std::function<void()>> Table::runWrites(const std::map<std::uint32_t, std::string>& records) {
  // Bulk work rewrites rows that lie together (the Import rows a transfer
  // marks, then deletes): one write for each run of them, a round trip on
  // a share, rather than one for each row.
  std::vector<std::function<void()>> writes;
  std::string run;
  std::uint32_t first = 0, next = 0;
  const auto write = [&] {
    writes.emplace_back([this, off = recordOffset(first), bytes = std::move(run)] {
      file_->writeAt(off, bytes.data(), bytes.size());
    });
    run.clear();
  };
  for (const auto& [recno, bytes] : records) {
    if (!run.empty() && recno != next) write();
    if (run.empty()) first = recno;
    run += bytes;
    next = recno + 1;
  }
  if (!run.empty()) write();
  return writes;
}

void Table::endBatch() {
  if (memo_) memo_->letGoAppends();
  batchNew_.clear();
  batchOld_.clear();
  unlockRecords(std::move(batchLocks_));
  batchLocks_.clear();
  if (batchAppendLock_) unlockAppend();
  batchAppendLock_ = false;
  batchRewritesOnly_ = false;
  pace_.ignoreWaiters = false;
}

void Table::abandonBatch() {
  if (!batching_) return;
  batching_ = false;
  pending_.clear();
  headerDirty_ = false;
  count_ = le32(batchHead_ + 3);
  try {
    if (structural_) StructuralIndex::of(*this)->abandonBatch();
  } catch (...) {
    endBatch();
    throw;
  }
  endBatch();
}

namespace {

// Runs `calls` side by side when `together` (a share: each call a round
// trip), each thread acting for this one, whose batches' locks they take.
void sideBySide(bool together, std::vector<std::function<void()>> calls) {
  if (together) {
    const std::thread::id self = std::this_thread::get_id();
    for (auto& call : calls)
      call = [self, call = std::move(call)] {
        const ActingForThread acting(self);
        call();
      };
  }
  inParallel(together, calls);
}

// Runs `run(i)` for every i side by side, none before its predecessors can
// have begun: run(i) may wait for those before it (a DoneOrder). Should no
// thread be had for one, it and those after it run here, in order, after
// the first.
void eachSideBySide(std::size_t n, const std::function<void(std::size_t)>& run) {
  std::vector<std::thread> threads;
  std::size_t here = n;
  for (std::size_t i = 1; i < n; ++i) {
    try {
      threads.emplace_back(run, i);
    } catch (const std::system_error&) {
      here = i;
      break;
    }
  }
  if (n > 0) run(0);
  for (std::size_t i = here; i < n; ++i) run(i);
  for (std::thread& t : threads) t.join();
}

}  // namespace

bool BatchGroup::together() const { return !tables_.empty() && tables_.front()->file().overlapsCalls(); }

BatchClock::time_point BatchGroup::now() const {
  return tables_.empty() ? BatchClock::now() : tables_.front()->env().now();
}

void BatchGroup::begin() {
  // Each reads its header: a round trip a table on a share, side by side.
  std::vector<std::function<void()>> begins;
  for (Table* t : tables_)
    begins.emplace_back([this, t] {
      t->beginBatch(std::find(rewritesOnly_.begin(), rewritesOnly_.end(), t) != rewritesOnly_.end());
    });
  sideBySide(together(), std::move(begins));
  for (Table* t : tables_) t->pace_.lastCommit = lastCommit_;
  rows_ = 0;
  nextPoll_ = now();
}

bool BatchGroup::due() {
  ++rows_;
  const auto began = now();
  const bool look = began >= nextPoll_;
  // On a share the looks go out side by side: two round trips a table.
  std::vector<char> waiting;
  if (look && together()) {
    waiting.assign(tables_.size(), 0);
    std::vector<std::function<void()>> looks;
    for (std::size_t i = 0; i < tables_.size(); ++i)
      looks.emplace_back([&, i] { waiting[i] = tables_[i]->batching() && tables_[i]->othersWaitingHere(); });
    sideBySide(true, std::move(looks));
  }
  bool any = false;
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    const bool seen = !waiting.empty() && waiting[i];
    // each looks, so each knows to let waiters in
    any = tables_[i]->batchDueLooking(look, waiting.empty() ? nullptr : &seen) || any;
  }
  if (look)
    nextPoll_ = BatchPace::waitPollAfter(
        began, now(),
        std::any_of(tables_.begin(), tables_.end(), [](Table* t) { return t->pace_.othersAbout; }));
  return any;
}

void BatchGroup::commit(const std::function<void(std::size_t)>& committed) {
  const auto began = now();
  const auto steadyRow = tables_.empty() ? BatchClock::duration{} : tables_.front()->pace_.soFar.steadyRow();
  if (together())
    commitSideBySide(committed);
  else
    // Each table's commit turns its index's read lock into the write
    // lock when it can; one that must wait lets go of every read lock
    // of the group first (CdxPager), so two groups committing in
    // different orders never meet.
    for (std::size_t i = 0; i < tables_.size(); ++i) {
      tables_[i]->commitBatch();
      committed(i);
    }
  // One that ended before its first row (waiting for a lock with nothing
  // held) says nothing of what a commit costs: the next batch's moment
  // would come at its first row.
  if (rows_ > 0) lastCommit_ = {now() - began, rows_, steadyRow};
}

void BatchGroup::commitSideBySide(const std::function<void(std::size_t)>& committed) {
  // On a share a commit is some ten round trips one after the other, and a
  // group's tables one after the other cost as many again each: at 5 ms a
  // call the commit alone took most of the time others may be held. So
  // every table's journal, writes and syncs go out beside the others', and
  // only the done marks go one after the other, in the group's order
  // (DoneOrder): a cut still keeps the tables before some point.
  //
  // The write locks first, every one tried at once, side by side (where
  // nobody else reads an index, the read lock the batch kept becomes the
  // write lock). Should one be refused, the group waits for the first
  // refused in the order of the files' names holding only those before
  // it, as a commit on its own waits (letting go of the group's read
  // locks): the ones after it go again, side by side, and are tried again
  // once it is taken. A group then never waits holding a lock after the
  // one it waits for, and two groups never wait for each other.
  std::vector<std::size_t> byName(tables_.size());
  for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  std::sort(byName.begin(), byName.end(),
            [&](std::size_t a, std::size_t b) { return tables_[a]->file().path() < tables_[b]->file().path(); });
  try {
    std::vector<char> locked(tables_.size(), 0);
    for (;;) {
      std::vector<std::function<void()>> tries;
      for (std::size_t i = 0; i < tables_.size(); ++i)
        if (!locked[i]) tries.emplace_back([&, i] { locked[i] = tables_[i]->tryLockForCommit(); });
      sideBySide(true, std::move(tries));
      const auto refused = std::find_if(byName.begin(), byName.end(), [&](std::size_t i) { return !locked[i]; });
      if (refused == byName.end()) break;
      std::vector<std::function<void()>> letGo;
      for (auto after = refused + 1; after != byName.end(); ++after)
        if (locked[*after]) {
          locked[*after] = 0;
          letGo.emplace_back([&, i = *after] { tables_[i]->letGoCommitLock(); });
        }
      sideBySide(true, std::move(letGo));
      tables_[*refused]->lockForCommit();
      locked[*refused] = 1;
    }
  } catch (...) {
    abandon();  // nothing of the group was written
    throw;
  }
  DoneOrder order(tables_.size());
  std::vector<std::exception_ptr> failed(tables_.size());
  const std::thread::id self = std::this_thread::get_id();
  eachSideBySide(tables_.size(), [&](std::size_t i) {
    const ActingForThread acting(self);
    try {
      tables_[i]->commitBatch({&order, i});
    } catch (...) {
      failed[i] = std::current_exception();
    }
  });
  // The tables before the first that failed are on the disk; that one's
  // failure is what the others after it failed of.
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (failed[i]) std::rethrow_exception(failed[i]);
    committed(i);
  }
}

bool BatchGroup::lockAppends(const std::vector<Table*>& appending,
                             const std::function<void()>& commitAndBegin) {
  bool committed = false;
  for (;;) {
    // Tried side by side on a share: a lock, a look at the journal and the
    // header for each.
    std::vector<Table*> wanted;
    for (Table* t : appending)
      if (t->batching() && !t->appendLockedHere()) wanted.push_back(t);
    std::vector<char> got(wanted.size(), 0);
    std::vector<std::function<void()>> tries;
    for (std::size_t i = 0; i < wanted.size(); ++i)
      tries.emplace_back([&, i] { got[i] = Table::withoutWaiting(*wanted[i], [&] { wanted[i]->lockAppend(); }); });
    sideBySide(together(), std::move(tries));
    const auto refusedAt = std::find(got.begin(), got.end(), 0);
    if (refusedAt == got.end()) return committed;
    Table* refused = wanted[static_cast<std::size_t>(refusedAt - got.begin())];
    commitAndBegin();
    committed = true;
    for (Table* t : tables_) t->letGoBatchIndexLock();
    refused->lockAppend();
    // Waited for with nothing held: the hold begins with the lock, or
    // bulk work that waited for other bulk work would end each batch
    // at its first row.
    const auto locked = now();
    for (Table* t : tables_) t->pace_.restart(locked);
  }
}

void BatchGroup::holdIndexes() {
  if (!together()) return;
  // Most rows find them all held since the row before: no thread then.
  std::vector<std::function<void()>> holds;
  for (Table* t : tables_)
    if (t->batchIndexLockToTake()) holds.emplace_back([t] { t->holdBatchIndexLockIfFree(); });
  sideBySide(true, std::move(holds));
}

void BatchGroup::abandon() noexcept {
  for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
    try {
      (*it)->abandonBatch();
    } catch (...) {
    }
  }
}

}  // namespace velm::xbase
