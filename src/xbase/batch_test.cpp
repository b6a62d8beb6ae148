// Batches beside other users of the table: what the others may do while a
// batch runs, and when a batch lets them in.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <mutex>
#include <set>
#include <thread>

#include "testing/Sanitized.h"
#include "testing/SetClock.h"
#include "testing/WriteFaults.h"
#include "xbase/cdx_index.h"
#include "xbase/share_env.h"
#include "xbase/table.h"
#include "xbase/tag_ordering.h"

namespace velm::xbase {
namespace {

constexpr int kIdField = 0, kNameField = 1;
// The sanitizer build checks the engine's invariants, reading back what a
// change left.
constexpr int kCheckReads = velm::testing::kUnderSanitizers ? 2 : 0;

using std::chrono::milliseconds;

class BatchBeside : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.filePath("held.dbf");
    auto t =
        Table::create(path_, {FieldDef("ID", 'C', 8), FieldDef("NAME", 'C', 12), FieldDef("NOTE", 'M', 4)});
    StructuralIndex::create(*t, {{"ID", "ID", "", false, false}, {"NAME", "NAME+ID", "", false, false}});
    t->close();
    batcher_ = open(&clock_);
    other_ = open(&otherClock_);
    for (const char* id : {"A", "B", "C"}) append(*batcher_, id, "first");
  }
  // A second station, as far as locks go: its own open of the files. It
  // waits for no lock, so a lock it cannot have fails at once.
  std::unique_ptr<Table> open(Env* env = nullptr) {
    OpenOptions o;
    o.env = env;
    o.syncJournal = true;
    o.locks.attempts = 1;
    return Table::open(path_, o);
  }
  // Tables of `names` in the fixture's folder, each with an ID tag, each
  // opened through `env` as one station's group opens them.
  std::vector<std::unique_ptr<Table>> indexedTables(const std::vector<const char*>& names, Env& env) {
    std::vector<std::unique_ptr<Table>> tables;
    for (const char* name : names) {
      const QString path = dir_.filePath(QString::fromLatin1(name) + ".dbf");
      {
        auto t = Table::create(path, {FieldDef("ID", 'C', 8), FieldDef("NAME", 'C', 12)});
        StructuralIndex::create(*t, {{"ID", "ID", "", false, false}});
      }
      OpenOptions o;
      o.env = &env;
      o.syncJournal = true;
      o.locks = {20, 10};
      tables.push_back(Table::open(path, o));
    }
    return tables;
  }
  // The same through a share, whose calls it counts.
  static OpenOptions onShare(ShareEnv& share) {
    OpenOptions o;
    o.env = &share;
    o.syncJournal = true;
    return o;
  }
  static std::uint32_t append(Table& t, const char* id, const char* name) {
    Row r(t);
    r.setText(kIdField, QString::fromLatin1(id));
    r.setText(kNameField, QString::fromLatin1(name));
    return t.append(r);
  }
  // The record the ID tag finds under `id`, read by a fresh open.
  std::uint32_t seek(const std::string& id) {
    auto t = open();
    TagOrdering order(*t, *StructuralIndex::of(*t)->tag("ID"));
    return order.seek(id);
  }
  // The index against the records, read by a fresh open: empty when sound.
  std::string check() {
    auto t = open();
    return StructuralIndex::of(*t)->check(*t);
  }

  QTemporaryDir dir_;
  QString path_;
  // Each station's time passes as the test says and as it waits.
  testing::SetClock clock_, otherClock_;
  std::unique_ptr<Table> batcher_, other_;
};

// Readers and writers of the index go on while a batch runs: readers come
// in beside the read lock the batch keeps between its steps; a writer
// waiting for the index says so, and the batch lets go at its next look,
// long before it is whole. The batch's index changes wait in its process,
// made again over the other's change at its next step, and none of its
// rows shows before its commit.
TEST_F(BatchBeside, OthersReadAndWriteTheIndexWhileABatchRuns) {
  batcher_->beginBatch();
  append(*batcher_, "D", "batch");
  append(*batcher_, "E", "batch");
  CdxPager& pager = StructuralIndex::of(*batcher_)->file().pager();
  EXPECT_TRUE(pager.holdsBatchLock());
  EXPECT_EQ(seek("D"), 0u) << "a row of the batch shows before its commit";
  EXPECT_EQ(seek("B"), 2u);
  other_->setLockSettings({-1, 0});  // the test ends the wait, or hangs on the fault
  std::string edited = "not yet";
  std::thread edit([&] {
    try {
      Row r(*other_);
      other_->readRecord(2, r);
      r.setText(kIdField, QStringLiteral("Q"));
      other_->update(2, r);
      edited.clear();
    } catch (const std::exception& e) {
      edited = e.what();
    }
  });
  while (!pager.waitedFor()) std::this_thread::yield();
  EXPECT_TRUE(batcher_->batchDue()) << "a writer waits for the index";
  EXPECT_FALSE(pager.holdsBatchLock());
  edit.join();
  EXPECT_EQ(edited, "");
  append(*batcher_, "F", "batch");
  // The batch sees its own rows and the other's change alike.
  TagOrdering own(*batcher_, *StructuralIndex::of(*batcher_)->tag("ID"));
  EXPECT_EQ(own.seek("D"), 4u);
  EXPECT_EQ(own.seek("Q"), 2u);
  batcher_->commitBatch();
  EXPECT_EQ(check(), "");
  EXPECT_EQ(seek("Q"), 2u);
  EXPECT_EQ(seek("B"), 0u);
  for (const auto& [id, recno] : {std::pair{"D", 4u}, {"E", 5u}, {"F", 6u}}) EXPECT_EQ(seek(id), recno) << id;
}

// Another open of the table in the thread running the batch (a window
// beside the work) is let in at once: nothing would make the batch look
// for it while it waits.
TEST_F(BatchBeside, AWriterInTheBatchsOwnThreadIsLetIn) {
  batcher_->beginBatch();
  append(*batcher_, "D", "batch");
  other_->setLockSettings({3, 100});  // seconds, should the batch keep it out
  Row r(*other_);
  other_->readRecord(2, r);
  r.setText(kIdField, QStringLiteral("Q"));
  EXPECT_NO_THROW(other_->update(2, r));
  append(*batcher_, "E", "batch");
  batcher_->commitBatch();
  EXPECT_EQ(check(), "");
  for (const auto& [id, recno] : {std::pair{"Q", 2u}, {"D", 4u}, {"E", 5u}}) EXPECT_EQ(seek(id), recno) << id;
}

// Another user's change between the batch's last step and its commit (the
// batch due, its read lock let go) is met at the commit: the batch is made
// again over it there.
TEST_F(BatchBeside, AChangeJustBeforeTheCommitIsKept) {
  batcher_->beginBatch();
  append(*batcher_, "D", "batch");
  batcher_->letGoBatchIndexLock();
  Row r(*other_);
  other_->readRecord(1, r);
  r.setText(kNameField, QStringLiteral("edited"));
  other_->update(1, r);
  other_->setDeleted(3, true);
  batcher_->commitBatch();
  EXPECT_EQ(check(), "");
  EXPECT_EQ(seek("D"), 4u);
  auto t = open();
  TagOrdering byName(*t, *StructuralIndex::of(*t)->tag("NAME"));
  EXPECT_EQ(byName.seek("edited"), 1u);
}

// A station waiting for a lock the batch holds says so through the wait
// byte: the batch is due at once, and the waiter learns what holds the
// table when it gives up.
TEST_F(BatchBeside, AWaitingStationMakesTheBatchDueAndLearnsWhatHoldsIt) {
  batcher_->announceWork(Work::Transfer);
  batcher_->beginBatch();
  append(*batcher_, "D", "batch");
  EXPECT_FALSE(batcher_->batchDue()) << "nobody waits, and the batch is young";
  try {
    other_->lockAppend();
    FAIL() << "the append lock of a batch was taken";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Locked);
    EXPECT_EQ(e.holder(), Work::Transfer);
  }
  {
    const WaitSignal waiting(other_->file());
    EXPECT_FALSE(batcher_->batchDue()) << "a look at every row";
    clock_.pass(milliseconds(kWaitPollMs));
    EXPECT_TRUE(batcher_->batchDue()) << "the next look sees the waiter";
  }
  batcher_->commitBatch();
  EXPECT_NO_THROW(append(*other_, "G", "other"));
  batcher_->withdrawWork();
  other_->setLockSettings({1, 0});
  batcher_->beginBatch();
  EXPECT_NO_THROW(other_->lockAppend()) << "a batch holds the append lock from its first append on";
  other_->unlockAppend();
  append(*batcher_, "H", "batch");
  try {
    other_->lockAppend();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.holder(), Work::Unknown) << "the work said it had ended";
  }
  batcher_->abandonBatch();
}

// A station doing the same work (a transfer waiting for another's) learns
// what holds the table and its index as any other does, and its own work
// stays said through the look.
TEST_F(BatchBeside, AWaiterDoingTheSameWorkLearnsWhatHoldsIt) {
  batcher_->announceWork(Work::Transfer);
  other_->announceWork(Work::Transfer);
  batcher_->beginBatch();
  append(*batcher_, "D", "batch");  // the append lock, and the index's read lock
  const auto holderOf = [](const std::function<void()>& wait) {
    try {
      wait();
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Locked) << e.what();
      return e.holder();
    }
    ADD_FAILURE() << "the lock was had";
    return Work::Unknown;
  };
  EXPECT_EQ(holderOf([&] { other_->lockAppend(); }), Work::Transfer) << "the table's lock";
  Work indexHolder = Work::Unknown;
  // Another thread: a wait for the index in the batch's own makes it let go.
  std::thread([&] {
    indexHolder = holderOf([&] {
      Row r(*other_);
      other_->readRecord(2, r);
      r.setText(kNameField, QStringLiteral("edited"));
      other_->update(2, r);
    });
  }).join();
  EXPECT_EQ(indexHolder, Work::Transfer) << "the index's lock";
  batcher_->abandonBatch();
  batcher_->withdrawWork();
  EXPECT_EQ(workHolding(open()->file()), Work::Transfer) << "the waiter's own work, said still";
}

// A record the work locked itself and keeps over the batch (a transfer's
// Import row, taken before it is marked) keeps a station out as the
// batch's own locks do: the batch is due at its next look. A waiter for a
// record the work still holds after the commit is not helped by letting
// go: once the yield found it still there, the next batch runs whole.
TEST_F(BatchBeside, AWaiterForARecordTheWorkHoldsMakesTheBatchDue) {
  batcher_->lockRecord(2);
  batcher_->beginBatch(true);
  ASSERT_FALSE(batcher_->appendLockedHere());
  ASSERT_FALSE(StructuralIndex::of(*batcher_)->file().pager().holdsBatchLock());
  other_->setLockSettings({-1, 0});  // the test ends the wait, or hangs on the fault
  std::atomic<bool> got{false};
  std::thread opening([&] {
    other_->lockRecord(2);
    got = true;
    other_->unlockRecord(2);
  });
  while (!othersWaiting(batcher_->file())) std::this_thread::yield();
  EXPECT_TRUE(batcher_->batchDue()) << "the first look of a batch sees the waiter";
  batcher_->commitBatch();
  batcher_->beginBatch(true);  // lets the waiter in for a while, in vain: row 2 is still held
  EXPECT_FALSE(got);
  clock_.pass(milliseconds(kWaitPollMs));
  EXPECT_FALSE(batcher_->batchDue()) << "a batch after a vain yield runs whole";
  clock_.pass(milliseconds(kBatchHoldMs));
  EXPECT_TRUE(batcher_->batchDue()) << "and no longer";
  batcher_->commitBatch();
  batcher_->unlockRecord(2);
  opening.join();
  EXPECT_TRUE(got);
}

// Two bulk paths appending to one table take turns in whole batches. The
// one waiting signs only once the holder's batch has had its moment; its
// own batch then holds from the lock on, not from its wait, and the index
// the other changed meanwhile costs its first row nothing: it is not due
// there, as it was when each ended the other's batch at every row.
TEST_F(BatchBeside, BulkWorkWaitingForBulkWorkTakesTurnsInWholeBatches) {
  batcher_->setLockSettings({-1, 0});  // the holder's commit ends the wait, or the test hangs on the fault
  Table::BatchGroup holder({other_.get()});
  holder.begin();
  ASSERT_FALSE(holder.lockAppends([] { FAIL() << "the lock is free"; }));
  append(*other_, "O", "holder");
  const auto waitBegan = clock_.now();
  std::atomic<bool> dueAtItsFirstRow{true};
  std::thread waiter([&] {
    Table::BatchGroup group({batcher_.get()});
    group.begin();
    group.lockAppends([&] {
      group.commit([](std::size_t) {});
      group.begin();
    });
    append(*batcher_, "W", "waiter");
    dueAtItsFirstRow = group.due();
    group.commit([](std::size_t) {});
  });
  while (!othersWaiting(other_->file())) std::this_thread::yield();
  // The waiter's clock passes only as it waits.
  EXPECT_GE(clock_.now() - waitBegan, milliseconds(kBatchHoldMs)) << "bulk work signed at once";
  EXPECT_TRUE(holder.due()) << "the holder's first look sees the waiter";
  holder.commit([](std::size_t) {});
  waiter.join();
  EXPECT_FALSE(dueAtItsFirstRow) << "the batch that waited was due at its first row";
  EXPECT_NE(seek("O"), 0u);
  EXPECT_NE(seek("W"), 0u);
  EXPECT_EQ(check(), "");
}

// Nobody waiting: a batch is due once it has held its locks a moment,
// whatever its row count.
TEST_F(BatchBeside, ABatchIsDueAfterAMomentWithoutWaiters) {
  batcher_->beginBatch();
  append(*batcher_, "D", "batch");
  clock_.pass(milliseconds(kBatchHoldMs - 1));
  EXPECT_FALSE(batcher_->batchDue());
  clock_.pass(milliseconds(1));
  EXPECT_TRUE(batcher_->batchDue());
  batcher_->commitBatch();
  EXPECT_FALSE(batcher_->batchDue()) << "no batch";
}

// Bulk work writing several tables looks at their wait bytes together, a
// call each (a look places no lock), and sees a waiter at any of them.
TEST_F(BatchBeside, AGroupLooksAtEveryWaitByteACallEach) {
  const QString second = dir_.filePath("second.dbf");
  {
    auto t = Table::create(second, {FieldDef("ID", 'C', 8), FieldDef("NAME", 'C', 12)});
    StructuralIndex::create(*t, {{"ID", "ID", "", false, false}});
  }
  testing::SetClock clock(*Env::posixUnmapped());
  ShareEnv share(clock);
  auto first = Table::open(path_, onShare(share)), next = Table::open(second, onShare(share));
  Table::BatchGroup group({first.get(), next.get()});
  group.begin();
  append(*first, "D", "batch");
  append(*next, "E", "batch");
  share.reset();
  // The first look comes at once, for a station that waited for the last batch.
  if (!group.due()) {
    EXPECT_EQ(share.counts().locks, 4) << "the .dbf and the .cdx of each table";
  }
  {
    auto station = Table::open(second);
    const WaitSignal waiting(station->file());
    clock.pass(milliseconds(kWaitPollMs));
    EXPECT_TRUE(group.due());
  }
  group.commit([](std::size_t) {});
  EXPECT_EQ(seek("D"), 4u);
}

// A slow commit (a share far away) makes the next batch longer, so the
// commit stays a small part of the work, but one more row as long as the
// last (or the mean) and a commit half as slow again as its estimate never keep the
// others out for more than kBatchHoldMaxMs; after a quick one (the local
// disk) a batch ends at kBatchHoldMs. The estimate grows a little with the
// rows, and as much as the rows have slowed since the last batch.
TEST(BatchHold, FollowsTheTimeHeldWithinItsLimits) {
  struct Case {
    int held, rows, lastCommit, lastRows;
    bool ends;
    int lastRow = 0;
    int lastSteady = -1;  // the last batch's steady row; -1: as this batch's
  };
  for (const Case c : {Case{150, 5, 0, 0, false},      // a moment at least
                       Case{200, 10, 0, 0, true},      // the first batch
                       Case{200, 40, 5, 40, true},     // the local disk
                       Case{450, 30, 180, 30, false},  // a share: five commits' time...
                       Case{500, 30, 200, 30, false},  // ...and a commit half as slow again...
                       Case{560, 30, 200, 30, true},   // ...unless it would pass the limit
                       Case{500, 30, 180, 30, false},  // the same rows and commit...
                       Case{500, 120, 180, 30, true},  // ...four times the rows: a commit 75% longer
                       Case{400, 10, 100, 10, false}, Case{500, 10, 100, 10, true},  // five commits' time
                       Case{200, 10, 450, 10, true},          // a commit too slow for more
                       Case{420, 10, 150, 10, false},         // rows as quick as the last batch's...
                       Case{420, 10, 150, 10, true, 0, 14},   // ...three times slower: so is the commit
                       Case{300, 10, 120, 10, false, 30},     // rows of 30 ms...
                       Case{300, 10, 120, 10, true, 450}}) {  // ...the last of 450: the next may be as long
    SCOPED_TRACE(std::to_string(c.held) + " ms, " + std::to_string(c.rows) + " rows, last row " +
                 std::to_string(c.lastRow) + " ms, last steady " + std::to_string(c.lastSteady) + " ms");
    // Rows alike, the first among them.
    const BatchSoFar batch{milliseconds(c.held), c.rows, milliseconds(c.lastRow),
                           c.rows > 0 ? milliseconds(c.held / c.rows) : milliseconds(0)};
    const auto lastSteady = c.lastSteady >= 0 ? milliseconds(c.lastSteady) : batch.steadyRow();
    EXPECT_EQ(BatchPace::holdEnds(batch, {milliseconds(c.lastCommit), c.lastRows, lastSteady}), c.ends);
  }
  // The first row takes the locks and reads what the others find in
  // memory: a long one is no slower share. A batch after a short one grows
  // its commit by half at most.
  const BatchSoFar longFirst{milliseconds(160), 8, milliseconds(10), milliseconds(90)};
  EXPECT_EQ(BatchPace::commitEstimate(longFirst, {milliseconds(100), 8, milliseconds(10)}),
            milliseconds(100));
  const BatchSoFar afterAShortOne{milliseconds(60), 20, milliseconds(3), milliseconds(3)};
  EXPECT_EQ(BatchPace::commitEstimate(afterAShortOne, {milliseconds(300), 3, milliseconds(9)}),
            milliseconds(450));
}

// A waiter ends a batch once the batch has held its locks twice its
// commit's time: at once after a quick one, never at every row of a slow
// share.
TEST(BatchHold, AWaiterEndsTheBatchAfterTwiceItsCommit) {
  struct Case {
    int held, lastCommit;
    bool ends;
  };
  for (const Case c : {Case{0, 0, true}, Case{10, 4, true}, Case{150, 100, false}, Case{200, 100, true},
                       Case{600, 400, false}}) {
    SCOPED_TRACE(std::to_string(c.held) + " ms held, commit " + std::to_string(c.lastCommit) + " ms");
    const BatchSoFar batch{milliseconds(c.held), 10, milliseconds(c.held / 10), milliseconds(c.held / 10)};
    EXPECT_EQ(BatchPace::waiterEnds(batch, {milliseconds(c.lastCommit), 10, batch.steadyRow()}), c.ends);
  }
}

// A share whose every write and sync takes 10 ms of the test's clock.
class SlowCalls final : public EnvWrapper {
 public:
  // Over the clock as an Env: EnvWrapper's copy would take its target.
  explicit SlowCalls(testing::SetClock& clock) : EnvWrapper(static_cast<Env&>(clock)), clock_(clock) {}
  std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
    return std::make_unique<Slow>(target().open(path, mode), clock_);
  }

 private:
  class Slow final : public FileWrapper {
   public:
    Slow(std::unique_ptr<File> f, testing::SetClock& clock) : FileWrapper(std::move(f)), clock_(clock) {}
    void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
      clock_.pass(milliseconds(10));
      FileWrapper::writeAt(off, buf, n);
    }
    void sync() override {
      clock_.pass(milliseconds(10));
      FileWrapper::sync();
    }

   private:
    testing::SetClock& clock_;
  };
  testing::SetClock& clock_;
};

// Bulk work that waits for a lock with nothing held commits a batch that
// ended before its first row, in a moment: its commit says nothing of what
// a commit costs, and the next batch still runs five times the last real
// commit rather than ending at its first row.
TEST_F(BatchBeside, ABatchEndedBeforeItsFirstRowLeavesTheNextItsMoment) {
  testing::SetClock clock;
  SlowCalls slow(clock);
  OpenOptions o;
  o.env = &slow;
  o.syncJournal = true;
  auto t = Table::open(path_, o);
  Table::BatchGroup group({t.get()});
  group.begin();
  for (const char* id : {"N1", "N2", "N3"}) {
    append(*t, id, "bulk");
    EXPECT_FALSE(group.due());
  }
  const auto before = clock.now();
  group.commit([](std::size_t) {});
  const auto commit = clock.now() - before;
  ASSERT_GT(commit, milliseconds(kBatchHoldMs / 4)) << "the commit's writes and syncs take the clock's time";
  group.begin();
  group.commit([](std::size_t) {});  // waited for a lock with nothing held
  group.begin();
  ASSERT_TRUE(t->batching());
  append(*t, "N4", "bulk");
  // Past the moment of a quick commit, short of five times the last real
  // one, and of the hold limit.
  const auto held = std::max<BatchClock::duration>(milliseconds(kBatchHoldMs + 10), commit);
  ASSERT_LT(held, 5 * commit);
  ASSERT_LT(2 * held + commit * 3 / 2, milliseconds(kBatchHoldMaxMs));
  clock.pass(held);
  EXPECT_FALSE(group.due());
  clock.pass(5 * commit);
  EXPECT_TRUE(group.due());
  group.commit([](std::size_t) {});
}

// Looks at the wait bytes cost a round trip each on a share: alone, bulk
// work spends a tenth of its time looking at most; with other stations
// about, it looks every kWaitPollMs whatever a look costs.
TEST(WaitLooks, EveryFewTensOfMillisecondsWhileOthersAreAbout) {
  const auto began = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  struct Case {
    int lookTook;
    bool othersAbout;
    int nextAfter;
  };
  for (const Case c : {Case{0, false, kWaitPollMs}, Case{1, false, kWaitPollMs}, Case{12, false, 108},
                       Case{12, true, kWaitPollMs}, Case{30, true, kWaitPollMs}}) {
    SCOPED_TRACE(std::to_string(c.lookTook) + " ms a look");
    const auto ended = began + milliseconds(c.lookTook);
    EXPECT_EQ(BatchPace::waitPollAfter(began, ended, c.othersAbout) - ended, milliseconds(c.nextAfter));
  }
}

// A batch that only deletes and rewrites leaves the append lock to others,
// and its commit never writes the record count back over their appends.
TEST_F(BatchBeside, ABatchOfRewritesLetsOthersAppend) {
  batcher_->beginBatch(true);
  batcher_->setDeleted(1, true);
  batcher_->letGoBatchIndexLock();  // as when due: the index is the others' until the next step
  EXPECT_EQ(append(*other_, "D", "other"), 4u);
  Row r(*batcher_);
  r.setText(kIdField, QStringLiteral("X"));
  EXPECT_THROW(batcher_->append(r), Error);
  batcher_->commitBatch();
  EXPECT_EQ(check(), "");
  auto t = open();
  EXPECT_EQ(t->recordCount(), 4u);
  t->readRecord(1, r);
  EXPECT_TRUE(r.deleted());
  EXPECT_EQ(seek("D"), 4u);
}

// A batch that grows its tags' trees writes the same header fields (the
// free list's head, the roots) many times and frees pages side by side:
// its commit reads what it overwrites and writes the result once per run
// of bytes, not once per write, a round trip each on a share.
TEST_F(BatchBeside, ACommitWritesEachRunOfHeldBytesOnce) {
  ShareEnv share;
  auto t = Table::open(path_, onShare(share));
  t->beginBatch();
  for (int i = 0; i < 400; ++i) {
    const QByteArray id = QByteArray::number((i * 7919) % 400 + 1000);  // out of order: pages split
    append(*t, id.constData(), id.constData());
  }
  // Then renamed: the NAME tag's pages empty, and go back to the free list.
  for (std::uint32_t recno = 4; recno < 404; ++recno) {
    Row r(*t);
    t->readRecord(recno, r);
    r.setText(kNameField, QStringLiteral("renamed"));
    t->update(recno, r);
  }
  share.reset();
  t->commitBatch();
  const ShareEnv::Counts c = share.counts();
  // Each write held alone: some 45 reads and 60 writes.
  EXPECT_LT(c.reads, 20);
  EXPECT_LT(c.writes, 30);
  EXPECT_EQ(check(), "");
  for (int i = 0; i < 400; i += 57)
    EXPECT_EQ(seek(std::to_string((i * 7919) % 400 + 1000)), 4u + static_cast<std::uint32_t>(i));
}

// A record the batch appended is the batch's alone until the commit: a
// rewrite of it costs no call on a share. Another record is locked for the
// batch, with no look at the journal while the batch keeps its index's
// read lock: no change can have begun since.
TEST_F(BatchBeside, ABatchRewritesTheRecordsItAppendedWithoutACall) {
  ShareEnv share;
  auto t = Table::open(path_, onShare(share));
  t->beginBatch();
  const std::uint32_t d = append(*t, "D", "new");
  append(*t, "E", "new");
  Row r(*t);
  share.reset();
  t->readRecord(d, r);
  r.setText(kNameField, QStringLiteral("renamed"));
  t->update(d, r);
  EXPECT_EQ(share.calls(), 0);
  t->readRecord(1, r);
  r.setText(kNameField, QStringLiteral("renamed"));
  share.reset();
  t->update(1, r);
  const ShareEnv::Counts c = share.counts();
  EXPECT_EQ(c.locks, 1);
  EXPECT_EQ(c.reads, 1);  // the record under its lock
  EXPECT_FALSE(Table::withoutWaiting(*other_, [&] { other_->lockRecord(1); })) << "record 1 is the batch's";
  t->commitBatch();
  EXPECT_EQ(check(), "");
  EXPECT_TRUE(Table::withoutWaiting(*other_, [&] { other_->lockRecord(1); }));
  other_->readRecord(d, r);
  EXPECT_EQ(r.text(kNameField), QStringLiteral("renamed"));
}

// A batch that keeps others from appending records keeps the memo file's
// append lock too: each memo costs a write on a share, not a lock, a read
// of the counter, two writes and an unlock; the counter reaches the file
// with the commit. A station that gives up waiting for it is told which
// work holds the table. Others append memos again once it is whole.
TEST_F(BatchBeside, ABatchAppendsItsMemosAWriteEach) {
  ShareEnv share;
  auto t = Table::open(path_, onShare(share));
  t->announceWork(Work::Import);
  t->beginBatch();
  append(*t, "D", "first");  // the batch's append lock
  const int kNote = 2;
  share.reset();
  std::vector<std::uint32_t> added;
  for (int i = 0; i < 10; ++i) {
    Row r(*t);
    r.setText(kIdField, QStringLiteral("M%1").arg(i));
    r.setText(kNote, QStringLiteral("note %1 ").arg(i).repeated(20 + i));
    added.push_back(t->append(r));
  }
  const ShareEnv::Counts c = share.counts();
  EXPECT_EQ(c.writes, 10);
  EXPECT_EQ(c.locks, 1);  // the memo file's, kept
  EXPECT_LE(c.reads, 2);  // its header and its counter, once each
  Row r(*other_);
  r.setText(kIdField, QStringLiteral("X"));
  r.setText(kNote, QStringLiteral("another station's"));
  try {
    other_->update(1, r);
    FAIL() << "a memo appended beside the batch's";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Locked);
    EXPECT_EQ(e.holder(), Work::Import);
    EXPECT_NE(std::string(e.what()).find(QFileInfo(path_).fileName().toStdString()), std::string::npos)
        << "the table, by its name: " << e.what();
  }
  t->commitBatch();
  other_->readRecord(1, r);
  r.setText(kNote, QStringLiteral("another station's"));
  EXPECT_NO_THROW(other_->update(1, r));
  EXPECT_EQ(check(), "");
  auto fresh = open();
  for (int i = 0; i < 10; ++i) {
    fresh->readRecord(added[static_cast<std::size_t>(i)], r);
    EXPECT_EQ(r.text(kNote), QStringLiteral("note %1 ").arg(i).repeated(20 + i));
  }
  fresh->readRecord(1, r);
  EXPECT_EQ(r.text(kNote), QStringLiteral("another station's"));
}

// The calls of a share, as each thread made them, for their order.
class CallLog final : public EnvWrapper {
 public:
  struct Call {
    QString file;  // the name's suffix: dbf, fpt, cdx, cdx-journal
    char op;       // 'w' write, 's' sync
    std::uint64_t off;
    std::thread::id thread;
  };
  CallLog() : EnvWrapper(*Env::posixUnmapped()) {}
  std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
    return std::make_unique<Logged>(target().open(path, mode), *this);
  }
  std::unique_ptr<File> create(const QString& path) override {
    return std::make_unique<Logged>(target().create(path), *this);
  }
  std::vector<Call> take() {
    const std::lock_guard one(mutex_);
    return std::exchange(calls_, {});
  }

 private:
  class Logged final : public FileWrapper {
   public:
    Logged(std::unique_ptr<File> f, CallLog& log) : FileWrapper(std::move(f)), log_(log) {}
    bool overlapsCalls() override { return true; }
    void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
      FileWrapper::writeAt(off, buf, n);
      log_.add(path(), 'w', off);
    }
    void sync() override {
      FileWrapper::sync();
      log_.add(path(), 's', 0);
    }

   private:
    CallLog& log_;
  };
  void add(const QString& path, char op, std::uint64_t off) {
    const std::lock_guard one(mutex_);
    calls_.push_back({QFileInfo(path).completeSuffix(), op, off, std::this_thread::get_id()});
  }
  std::mutex mutex_;
  std::vector<Call> calls_;
};

// On a share a commit sends together, from threads of their own, the calls
// that need no order among themselves, and keeps the order that makes it
// whole after a cut: the count odd before anything of the index is
// overwritten, nothing of the index or the table before the journal is on
// the disk, and the journal done only once both files are.
TEST_F(BatchBeside, ACommitOnAShareSendsItsCallsTogetherInTheirOrder) {
  CallLog log;
  OpenOptions o;
  o.env = &log;
  o.syncJournal = true;
  auto t = Table::open(path_, o);
  t->beginBatch();
  for (int i = 0; i < 60; ++i) {
    const QByteArray id = QByteArray::number((i * 37) % 60 + 100);
    append(*t, id.constData(), id.constData());
  }
  Row r(*t);
  t->readRecord(1, r);
  r.setText(kNameField, QStringLiteral("renamed"));
  t->update(1, r);
  log.take();
  t->commitBatch();
  const std::vector<CallLog::Call> calls = log.take();

  const auto first = [&](auto pick) {
    return std::find_if(calls.begin(), calls.end(), pick) - calls.begin();
  };
  const auto last = [&](auto pick) {
    return calls.rend() - std::find_if(calls.rbegin(), calls.rend(), pick) - 1;
  };
  const auto is = [](const char* file, char op) {
    return [=](const CallLog::Call& c) { return c.file == QLatin1String(file) && c.op == op; };
  };
  const auto overwrite = [](const CallLog::Call& c) {
    return c.op == 'w' && (c.file == QLatin1String("dbf") || (c.file == QLatin1String("cdx") && c.off != 8));
  };
  const auto count = [](const CallLog::Call& c) {
    return c.file == QLatin1String("cdx") && c.op == 'w' && c.off == 8;
  };
  const auto journalSynced = first(is("cdx-journal", 's'));
  ASSERT_LT(journalSynced, static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_LT(first(count), first(overwrite));
  EXPECT_LT(journalSynced, first(overwrite));
  const auto doneMark = last(is("cdx-journal", 'w'));
  EXPECT_GT(doneMark, last(is("dbf", 's')));
  EXPECT_GT(doneMark, last(is("cdx", 's')));
  EXPECT_GT(doneMark, last(overwrite));
  EXPECT_GT(last(count), last(overwrite));
  std::set<std::thread::id> threads;
  for (const CallLog::Call& c : calls) threads.insert(c.thread);
  EXPECT_GT(threads.size(), 1u) << "every call from one thread";

  EXPECT_EQ(check(), "");
  EXPECT_EQ(seek("100"), 4u);
  EXPECT_EQ(seek("159"), 51u);  // the 48th appended
}

// The commit turns the read lock the batch kept since its last step into
// the write lock: no second look at the header, nor a lock let go and
// taken again. With another station reading the index just then, it lets
// go, says it waits, and commits once the reader is gone.
TEST_F(BatchBeside, ACommitKeepsItsLockUnlessAnotherReads) {
  ShareEnv share;
  auto t = Table::open(path_, onShare(share));
  t->beginBatch();
  append(*t, "D", "batch");
  share.reset();
  t->commitBatch();
  // The write lock, its unlock and the append lock's; the journal's state
  // (and where the engine checks itself, the count and the journal's state
  // read back after the change).
  EXPECT_EQ(share.counts().locks, 3);
  EXPECT_EQ(share.counts().reads, 1 + kCheckReads);
  EXPECT_EQ(seek("D"), 4u);

  t->beginBatch();
  append(*t, "E", "batch");
  CdxPager& reader = StructuralIndex::of(*other_)->file().pager();
  reader.lock(false);
  std::string committed = "not yet";
  std::thread commit([&] {
    try {
      t->commitBatch();
      committed.clear();
    } catch (const std::exception& e) {
      committed = e.what();
    }
  });
  while (!reader.waitedFor()) std::this_thread::yield();
  EXPECT_EQ(seek("E"), 0u) << "committed under a reader";
  reader.unlock();
  commit.join();
  EXPECT_EQ(committed, "");
  EXPECT_EQ(check(), "");
  EXPECT_EQ(seek("E"), 5u);
}

// Two groups committing their tables in opposite orders, each holding the
// read locks of both indexes when they begin: neither waits for a write
// lock while holding a read lock the other waits for, so both get through.
// The same on a share, where each group takes its write locks before it
// writes its tables side by side.
TEST_F(BatchBeside, GroupsCommittingInOppositeOrdersBothGetThrough) {
  const QString second = dir_.filePath("second.dbf");
  {
    auto t = Table::create(second, {FieldDef("ID", 'C', 8), FieldDef("NAME", 'C', 12)});
    StructuralIndex::create(*t, {{"ID", "ID", "", false, false}});
    for (const char* id : {"A", "B"}) append(*t, id, "first");
  }
  ShareEnv share;
  for (Env* env : {static_cast<Env*>(nullptr), static_cast<Env*>(&share)}) {
    SCOPED_TRACE(env ? "on a share" : "on the local disk");
    // Each its own station: its own opens of the files, waiting 2 s at most.
    auto station = [&](const QString& path) {
      OpenOptions o;
      o.env = env;
      o.syncJournal = true;
      o.locks = {20, 10};
      return Table::open(path, o);
    };
    std::unique_ptr<Table> tables[2][2] = {{station(path_), station(second)},
                                           {station(second), station(path_)}};
    std::latch both(2);
    std::string outcome[2] = {"not yet", "not yet"};
    auto work = [&](int k) {
      try {
        Table::BatchGroup group({tables[k][0].get(), tables[k][1].get()},
                                {tables[k][0].get(), tables[k][1].get()});
        group.begin();
        for (auto& t : tables[k]) {
          Row r(*t);
          t->readRecord(k + 1, r);
          r.setText(kIdField, QStringLiteral("G%1").arg(k));
          r.setText(kNameField, QStringLiteral("group %1%2").arg(k).arg(env ? " s" : ""));
          t->update(k + 1, r);
        }
        both.arrive_and_wait();
        group.commit([](std::size_t) {});
        outcome[k].clear();
      } catch (const std::exception& e) {
        outcome[k] = e.what();
      }
    };
    std::thread one(work, 0), other(work, 1);
    one.join();
    other.join();
    EXPECT_EQ(outcome[0], "");
    EXPECT_EQ(outcome[1], "");
    for (const QString& path : {path_, second}) {
      SCOPED_TRACE(path.toStdString());
      auto t = station(path);
      EXPECT_EQ(StructuralIndex::of(*t)->check(*t), "");
      TagOrdering byId(*t, *StructuralIndex::of(*t)->tag("ID"));
      Row r(*t);
      for (std::uint32_t k : {0u, 1u}) {
        EXPECT_EQ(byId.seek("G" + std::to_string(k)), k + 1);
        t->readRecord(k + 1, r);
        EXPECT_EQ(r.text(kNameField).trimmed(), QStringLiteral("group %1%2").arg(k).arg(env ? " s" : ""));
      }
    }
  }
}


// A group written side by side on a share whose second table's commit
// fails: the first table's rows are on the disk, the second's and the
// third's are not (the third's would otherwise be kept without the
// second's), the failure is the second's own, and every lock is let go.
TEST_F(BatchBeside, AGroupFailingAtOneTableKeepsTheTablesBeforeIt) {
  testing::WriteFailsOnce share(QStringLiteral("b.cdx-journal"), true);
  const auto tables = indexedTables({"a", "b", "c"}, share);
  std::vector<Table*> order;
  std::vector<QString> paths;
  for (const auto& t : tables) {
    order.push_back(t.get());
    paths.push_back(t->path());
  }
  std::vector<std::size_t> committed;
  std::string error;
  {
    Table::BatchGroup group(order);
    group.begin();
    for (Table* t : order)
      for (const char* id : {"N1", "N2"}) append(*t, id, "new");
    share.armed = true;
    try {
      group.commit([&](std::size_t i) { committed.push_back(i); });
    } catch (const Error& e) {
      error = e.what();
    }
  }
  EXPECT_NE(error.find("injected write fault on"), std::string::npos) << error;
  EXPECT_NE(error.find("b.cdx-journal"), std::string::npos) << error;
  EXPECT_EQ(committed, std::vector<std::size_t>{0});
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i].toStdString());
    OpenOptions o;
    o.syncJournal = true;
    o.locks = {1, 0};  // another station, waiting for nothing
    auto t = Table::open(paths[i], o);
    EXPECT_EQ(StructuralIndex::of(*t)->check(*t), "");
    EXPECT_EQ(t->recordCount(), i == 0 ? 2u : 0u);
    EXPECT_NO_THROW(append(*t, "X", "after"));
  }
}

// A group's commit on a share meeting another station reading the index of
// its second table by name waits for that reader holding the write lock of
// the first alone: the third's is let go meanwhile (a group never waits
// holding a lock after the one it waits for). The table whose read lock
// the batch let go for a station that waited is locked with the others.
// Once the reader is gone, every table is committed.
TEST_F(BatchBeside, AGroupWaitsForAnIndexHoldingOnlyThoseBeforeItByName) {
  ShareEnv share;
  const auto tables = indexedTables({"c", "a", "b"}, share);
  std::vector<Table*> order;
  for (const auto& t : tables) order.push_back(t.get());
  Table::BatchGroup group(order);
  group.begin();
  for (Table* t : order) append(*t, "N1", "new");
  tables[0]->letGoBatchIndexLock();  // c's, as for a station that waited
  const auto cdx = [&](const char* name) { return dir_.filePath(QString::fromLatin1(name) + ".cdx"); };
  OpenOptions o;
  o.locks = {1, 0};
  auto otherB = Table::open(dir_.filePath("b.dbf"), o);
  CdxPager& reader = StructuralIndex::of(*otherB)->file().pager();
  reader.lock(false);
  std::string outcome = "not yet";
  std::thread commit([&] {
    try {
      group.commit([](std::size_t) {});
      outcome.clear();
    } catch (const std::exception& e) {
      outcome = e.what();
    }
  });
  while (!reader.waitedFor()) std::this_thread::yield();
  const auto readable = [&](const char* name) {
    auto f = Env::posix()->open(cdx(name), OpenMode::ReadWrite);
    const bool free = f->tryLock(CdxPager::kLockOffset, 1, LockKind::Shared);
    if (free) f->unlock(CdxPager::kLockOffset, 1);
    return free;
  };
  EXPECT_FALSE(readable("a")) << "let go before b was had";
  EXPECT_TRUE(readable("c")) << "held while the group waited for b";
  reader.unlock();
  commit.join();
  EXPECT_EQ(outcome, "");
  for (const char* name : {"a", "b", "c"}) {
    SCOPED_TRACE(name);
    auto t = Table::open(dir_.filePath(QString::fromLatin1(name) + ".dbf"), o);
    EXPECT_EQ(StructuralIndex::of(*t)->check(*t), "");
    EXPECT_EQ(TagOrdering(*t, *StructuralIndex::of(*t)->tag("ID")).seek("N1"), 1u);
    EXPECT_TRUE(readable(name));
  }
}

// Two stations on a share, each with its own page store (an Env each), add
// to the same tags in turn, one of them in batches: each finds what the
// other added at once, through the pages read again side by side when the
// index moved (those the other's change wrote, by its journal's list, those
// it added at the file's end, those this station looked up last), and the
// index stays sound.
TEST_F(BatchBeside, EachStationReadsThePagesTheOthersChangeWroteAsTheFileHasThem) {
  ShareEnv first, second;
  auto a = Table::open(path_, onShare(first));
  auto b = Table::open(path_, onShare(second));
  TagOrdering aById(*a, *StructuralIndex::of(*a)->tag("ID"));
  TagOrdering bById(*b, *StructuralIndex::of(*b)->tag("ID"));
  const auto id = [](char station, int n) { return QByteArray(1, station) + QByteArray::number(1000 + n); };
  for (int n = 0; n < 60; ++n) {
    const std::uint32_t byA = append(*a, id('P', n).constData(), id('P', n).constData());
    EXPECT_EQ(bById.seek(id('P', n).toStdString()), byA) << n;
    // B in a batch every third round, its rows in both tags.
    const bool batched = n % 3 == 0;
    if (batched) b->beginBatch();
    std::uint32_t byB = 0;
    for (int k = 0; k < (batched ? 3 : 1); ++k) byB = append(*b, id('Q', n * 3 + k).constData(), "later");
    if (batched) b->commitBatch();
    EXPECT_EQ(aById.seek(id('Q', n * 3 + (batched ? 2 : 0)).toStdString()), byB) << n;
  }
  EXPECT_EQ(StructuralIndex::of(*a)->check(*a), "");
  EXPECT_EQ(StructuralIndex::of(*b)->check(*b), "");
  EXPECT_EQ(check(), "");
}

// Bulk work lets go of the rows it held with one call for each run of
// neighbouring records; locks it holds for other rows stay.
TEST_F(BatchBeside, ARunOfRecordLocksGoesInOneCall) {
  ShareEnv share;
  auto t = Table::open(path_, onShare(share));
  for (int i = 0; i < 8; ++i) append(*t, "R", "row");
  for (std::uint32_t recno : {3u, 4u, 5u, 7u, 9u}) t->lockRecord(recno);
  share.reset();
  t->unlockRecords({5, 3, 4, 7, 11});
  EXPECT_EQ(share.counts().locks, 2) << "3-5 and 7; 11 was not held";
  EXPECT_TRUE(t->recordLockedHere(9));
  for (std::uint32_t recno : {3u, 4u, 5u, 7u}) {
    EXPECT_FALSE(t->recordLockedHere(recno));
    EXPECT_NO_THROW(other_->lockRecord(recno)) << recno;
  }
  EXPECT_THROW(other_->lockRecord(9), Error);
  other_->unlockAll();
}

// A record read under its lock held here is read once: nobody else may
// write it meanwhile. Bulk work reads a row, marks it in one batch and
// deletes it in the next; what the batch wrote is what comes back, what an
// abandoned one wrote is not, and once the lock goes the next read looks
// at the file again.
TEST_F(BatchBeside, ARecordReadUnderItsLockIsReadOnce) {
  ShareEnv share;
  auto t = Table::open(path_, onShare(share));
  Row r(*t);
  const auto readsOf = [&](std::uint32_t recno) {
    share.reset();
    t->readRecord(recno, r);
    return share.counts().reads;
  };
  t->lockRecord(2);
  EXPECT_EQ(readsOf(2), 1);
  EXPECT_EQ(readsOf(2), 0);
  EXPECT_EQ(readsOf(1), 1) << "not locked";
  EXPECT_EQ(readsOf(1), 1);

  t->beginBatch(true);
  t->readRecord(2, r);
  r.setText(kNameField, QStringLiteral("marked"));
  t->update(2, r);
  t->abandonBatch();
  EXPECT_EQ(readsOf(2), 1) << "the abandoned rewrite";
  EXPECT_EQ(r.text(kNameField).trimmed(), QStringLiteral("first"));

  t->beginBatch(true);
  r.setText(kNameField, QStringLiteral("marked"));
  t->update(2, r);
  t->commitBatch();
  EXPECT_EQ(readsOf(2), 0);
  EXPECT_EQ(r.text(kNameField).trimmed(), QStringLiteral("marked"));
  t->beginBatch(true);
  t->setDeleted(2, true);
  t->commitBatch();
  EXPECT_EQ(readsOf(2), 0);
  EXPECT_TRUE(r.deleted());

  t->unlockRecords({2});
  other_->setDeleted(2, false);
  EXPECT_EQ(readsOf(2), 1);
  EXPECT_FALSE(r.deleted()) << "the other station's recall";
}

}  // namespace
}  // namespace velm::xbase
