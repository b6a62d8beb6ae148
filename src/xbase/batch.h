#pragma once
// The pace of bulk work's batches (Table::beginBatch): when a batch has held
// its locks long enough, when it looks for stations waiting for them, and
// how it lets them in. The batch's writes are the table's; this is its
// clock. See README.md, "Batches".
#include <chrono>
#include <functional>
#include <vector>

#include "xbase/env.h"

namespace velm::xbase {

class Table;

using BatchClock = std::chrono::steady_clock;

// A commit costs many system calls whatever the batch's size, each a
// round trip on a share: at 1 ms a call a batch of kBatchHoldMs would
// spend more time committing than writing rows. So a batch that has held
// its locks for `held`, over `rows` rows (batchDue() calls), ends at
// kBatchHoldMs when the last commit was quick, else once it has held
// them five times as long as the last commit took; but never so late
// that one more row (as long as the last, or as the mean if longer) and
// a commit half as slow again as its estimate (BatchPace::commitEstimate) keep the others out
// for more than kBatchHoldMaxMs, which leaves a margin under the second
// others may be held. Every term is the time the batch measured, looked
// at before each row: a batch whose calls slowed down ends sooner.
inline constexpr int kBatchHoldMs = 200;
inline constexpr int kBatchHoldMaxMs = 850;
// A station waiting for a batch's lock ends the batch once the batch has
// held it kWaiterEndsAfterCommits times as long as its commit will take
// (at once after a quick commit): the work then spends at most a third of
// its time committing, however many stations come, and a waiter waits a
// commit or two, not more (the hold limit still bounds both).
inline constexpr int kWaiterEndsAfterCommits = 2;
// A look at the wait bytes costs a round trip each on a share: the next
// look comes kWaitPollMs after the last while other stations are about
// (a waiter cut one of the last batches short), otherwise later when the
// look took more than a tenth of that, so work alone looks a tenth of
// its time at most.
inline constexpr int kWaitPollMs = 40;
// How long the next batch lets the station that cut the last one short in
// before it takes the locks again.
inline constexpr int kYieldMs = 300;

struct LastCommit {
  BatchClock::duration took{};  // the commit
  int rows = 0;
  BatchClock::duration steadyRow{};  // BatchSoFar::steadyRow() of its batch
};

// Rows a batch and the last must each have had before their speeds are
// compared (BatchPace::commitEstimate).
inline constexpr int kSteadyRows = 8;

// What a batch measured so far, on its Env's clock.
struct BatchSoFar {
  BatchClock::duration held{};      // since its locks were taken
  int rows = 0;                     // batchDue() calls
  BatchClock::duration lastRow{};   // since the row before
  BatchClock::duration firstRow{};  // the first, which took the locks
  // The mean of the rows after the first (which waits for locks and reads
  // what later rows find in memory); zero before the third row.
  BatchClock::duration steadyRow() const {
    return rows >= 3 ? (held - firstRow) / (rows - 1) : BatchClock::duration{};
  }
};

// The scheduling state of one table's batches.
struct BatchPace {
  // The commit of the batch so far: as long as the last, grown a little
  // with the rows (its pages), and as much as the calls have slowed since
  // (its steady rows longer than the last batch's: a loaded machine, a
  // slower share).
  static BatchClock::duration commitEstimate(const BatchSoFar& batch, LastCommit last);
  static bool holdEnds(const BatchSoFar& batch, LastCommit last);
  // A waiter seen: whether it ends the batch now (kWaiterEndsAfterCommits).
  static bool waiterEnds(const BatchSoFar& batch, LastCommit last);
  static BatchClock::time_point waitPollAfter(BatchClock::time_point lookBegan,
                                              BatchClock::time_point lookEnded, bool othersAbout);
  // Tests that cut bulk work at each of its commits (Table::batchDueEveryForTests).
  static int dueEvery();

  BatchClock::time_point start, nextPoll;
  BatchClock::time_point lastDue;  // the last batchDue() call
  BatchSoFar soFar;
  LastCommit lastCommit;  // of this table's batch, or of its group's
  int dueCalls = 0;
  // The batch's locks taken anew at `t` (a batch begun, or one that waited
  // with nothing held).
  void restart(BatchClock::time_point t) {
    start = lastDue = t;
    soFar = {};
  }
  // A row (batchDue() call) at `t`.
  void row(BatchClock::time_point t) {
    soFar.lastRow = t - lastDue;
    if (soFar.rows++ == 0) soFar.firstRow = soFar.lastRow;
    soFar.held = t - start;
    lastDue = t;
  }
  bool yieldNext = false;      // a waiter cut the last batch short: let it in first
  bool ignoreWaiters = false;  // a waiter that letting go did not help: a whole batch first
  bool othersAbout = false;    // a waiter cut a batch short since the last that ran its time
};

// The batches of several tables written together: begun together,
// committed in the given order (a cut between two commits keeps the tables
// before it), and dropped in the reverse order when left uncommitted.
// The tables of `rewritesOnly` begin batches without appends.
class BatchGroup {
 public:
  explicit BatchGroup(std::vector<Table*> tables, std::vector<Table*> rewritesOnly = {})
      : tables_(std::move(tables)), rewritesOnly_(std::move(rewritesOnly)) {}
  ~BatchGroup() { abandon(); }
  // The tables' locks are held until the last table's commit: each
  // table's batch lasts as the whole group's last commit allows.
  void begin();
  // Some table's batchDue(). The tables' wait bytes are looked at
  // together, on the group's pace: a look at six tables costs twelve
  // round trips on a share.
  bool due();
  // `committed(i)` once the batch of the i-th table has reached the disk.
  void commit(const std::function<void(std::size_t)>& committed);
  // Before a row appends to `appending` (tables of this group; all of
  // them when not given): their append locks, the row's whole need, before
  // it writes anything. One that another station holds is never waited for
  // while the group holds another: that station may be bulk work waiting in
  // turn for one of ours (a transfer and an import add companies and people
  // in different orders), and neither would let go until one gave up. Then
  // `commitAndBegin` commits what the group holds (the rows before this
  // one, whole) and begins anew, and the lock is waited for with nothing
  // held. True when it committed.
  bool lockAppends(const std::function<void()>& commitAndBegin) {
    return lockAppends(tables_, commitAndBegin);
  }
  bool lockAppends(const std::vector<Table*>& appending, const std::function<void()>& commitAndBegin);
  // On a share, before a row that reads every table of the group: the read
  // lock of each index free just now, taken side by side, as the row's
  // first step in each would take it one after the other (a lock and a
  // header each). One held by a writer is left to the row.
  void holdIndexes();
  void abandon() noexcept;
  BatchGroup(const BatchGroup&) = delete;
  BatchGroup& operator=(const BatchGroup&) = delete;

 private:
  // The first table's Env's clock: the group's tables lie in one folder.
  BatchClock::time_point now() const;
  // The tables' calls go out side by side (a share: File::overlapsCalls).
  bool together() const;
  void commitSideBySide(const std::function<void(std::size_t)>& committed);
  std::vector<Table*> tables_, rewritesOnly_;
  LastCommit lastCommit_;
  int rows_ = 0;
  BatchClock::time_point nextPoll_;
};

}  // namespace velm::xbase
