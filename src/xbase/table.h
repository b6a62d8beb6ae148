#pragma once
// FoxPro-compatible tables (DBF with FPT memos) over the Env seam. The
// engine's map (its files, the lock bytes, the steps of a save) is README.md
// in this folder.
//
// Sharing: a table is opened shared (several processes read and write it,
// with record and append locks) or exclusive. The open mode is a lock of its
// own on one reserved byte of the .dbf, kOpenModeLockOffset (0x7FFFFFFF):
// shared opens hold a read lock on it, an exclusive open a write lock. The
// byte lies beyond the data, just past the header lock byte and outside the
// record-lock range below it, so it meets no lock of another engine. Once
// an open holds that lock it checks that the table's name still leads to
// the file it holds (files swapped meanwhile send it to the new ones).
//
// Lock offsets of the .dbf (the ones other FoxPro engines use):
//   record n      1 byte at 0x7FFFFFFE - n
//   append/header 1 byte at 0x7FFFFFFE
//   whole file    kFileLockOffset..0x7FFFFFFE (every record lock and the header byte)
// A lock is tried `attempts` times `delay` hundredths of a second apart (the
// engine's settings: 5 and 100); while waiting it is retried every few
// milliseconds, so a lock freed early is taken early, and the waiter holds
// the file's wait byte (kWaitLockOffset, env.h), by which bulk work holding
// the lock knows to let go. The index's lock is waited for as long. A
// refused lock throws Error(Locked) naming the work found holding the table
// (Error::holder) and with a message a window can show.
//
// Every append re-reads the record count from the header under the append
// lock, so two processes appending never write the same record.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "xbase/batch.h"
#include "xbase/dbf.h"
#include "xbase/env.h"
#include "xbase/field.h"
#include "xbase/journal.h"
#include "xbase/memo.h"
#include "xbase/tag_def.h"

namespace velm::xbase {

inline constexpr std::uint64_t kHeaderLockOffset = 0x7FFFFFFE;
inline constexpr std::uint64_t kOpenModeLockOffset = 0x7FFFFFFF;
inline constexpr std::uint64_t kFileLockOffset = 0x7FFFFFFE - 0x3FFFFFFF;
inline constexpr std::uint64_t kFileLockLength = 0x40000000;

struct LockSettings {
  int attempts = 5;  // -1: wait for ever
  int delay = 100;   // hundredths of a second between attempts
};

struct OpenOptions {
  Env* env = nullptr;  // the real file system when null
  bool exclusive = false;
  bool readOnly = false;
  LockSettings locks;
  // Opens the structural index (the .cdx beside the table) and keeps it
  // current on every write; a damaged one makes the open fail. Only
  // maintenance that rebuilds the index opens without it.
  bool structuralIndex = true;
  // Shared mode: every change reaches the disk before it returns (the
  // index's journal first, then the files it covers, then the journal's done
  // mark), so a save that returned survives a power cut, and a cut in the
  // middle of one leaves a journal that puts it back. Unset: as the table's
  // folder says (syncByDefault), on unless turned off for it. Off, a killed
  // process still loses nothing the kernel holds, but a power cut (or a
  // share server that loses what it had not written) may lose the last
  // changes and damage a table the maintenance must then repair.
  std::optional<bool> syncJournal;
  // Read-only opens for inspection: nothing is changed, not even what a
  // writer that stopped left half-done (a journal not marked done, a pack
  // cut short), which other read-only users put back or finish first. The
  // table's pendingRepair() says what was found.
  bool inspect = false;
  // Exclusive opens for repair: a header that claims more records than the
  // file holds whole (a power cut's work) is set to the whole records, and
  // the records lost reported by lostRecords(); other opens refuse such a
  // table.
  bool repairCount = false;
};

// The default of OpenOptions::syncJournal for the tables in `folder` (the
// shared settings of a data folder can turn it off for a server known to
// write through); on for every folder not named here, unless the
// environment variable VELM_SYNC_WRITES is 0 (test suites, whose every save
// would otherwise wait for the disk).
void setSyncByDefault(const QString& folder, bool sync);
bool syncByDefault(const QString& tablePath);

struct CreateOptions {
  Env* env = nullptr;
  std::uint8_t version = kVersionVfp;
  std::uint32_t memoBlockSize = 64;
  std::uint8_t codePage = kCodePage1252;
};

class Table;

// What an index (or anything keeping derived data) is told about each write.
enum class ChangeKind { Append, Update, Delete, Recall };
struct RecordChange {
  ChangeKind kind;
  std::uint32_t recno;
  const char* oldRecord;  // null for an append
  const char* newRecord;
};

// A structural index plugs in here. prepare() runs before the record is
// written, with the table's lock on the record (or the append lock) held; an
// exception from it leaves the table untouched and reaches the caller.
// commit() runs once the record is on disk.
class IndexHook {
 public:
  virtual ~IndexHook() = default;
  virtual void prepare(Table&, const RecordChange&) {}
  virtual void commit(Table&, const RecordChange&) {}
  // The table's records were replaced wholesale (zap, pack): rebuild.
  virtual void rebuilt(Table&) {}
  virtual void flush(Table&) {}
  // The table is being closed.
  virtual void close(Table&) {}
  // What the hook keeps of bytes already overwritten goes (see
  // Table::forgetOverwritten).
  virtual void forgetOverwritten(Table&) {}
  // Shared mode, after prepare(): `write` makes the table's own writes of
  // the change; `before` holds what they overwrite. A hook that journals
  // its changes (the structural index) journals those bytes with its pages
  // and calls `write` inside its change: true. False: the table calls it.
  virtual bool writeWith(Table&, const std::vector<BeforeImage>&, const std::function<void()>&) {
    return false;
  }
  // The change given to prepare() will not be written after all.
  virtual void abandon(Table&) {}
  // The table took its append, record or file lock: what a writer that died
  // left half-done is put back before the table reads under it.
  virtual void locked(Table&) {}
};

// Read access to one record buffer of a table. Cheap to copy; does not own
// the bytes.
class RowView : public Record {
 public:
  RowView(const Table* table, const char* data, std::uint32_t recno = 0)
      : table_(table), data_(data), recno_(recno) {}
  const char* data() const override { return data_; }
  std::size_t size() const override;
  std::uint32_t recno() const override { return recno_; }
  const Table& table() const { return *table_; }
  bool deleted() const { return data_[0] == '*'; }

  std::string_view raw(int field) const;
  // Character fields: right-trimmed; bytes() keeps the blanks.
  QString text(int field) const;
  QByteArray bytes(int field) const;
  std::optional<double> number(int field) const;  // N F I Y B; nullopt when blank
  qint64 integer(int field) const;                // N F I Y B rounded toward zero; 0 when blank
  QDate date(int field) const;                    // D and T
  QDateTime dateTime(int field) const;            // T and D
  bool logical(int field) const;
  bool isBlank(int field) const;
  // Memo content read from the memo file (a pending value of a Row first).
  virtual QByteArray memoBytes(int field) const;
  std::string memo(int field) const override;
  QString memoText(int field) const;

 protected:
  const Table* table_;
  const char* data_;
  std::uint32_t recno_;
};

// A record buffer owned by the caller, with setters. Memo values set here are
// written to the memo file when the record is appended or updated.
class Row : public RowView {
 public:
  explicit Row(const Table& table);  // a blank record
  Row(const Row& other);
  Row& operator=(const Row& other);

  char* data() { return buf_.data(); }
  const char* data() const override { return buf_.data(); }
  void setRecno(std::uint32_t r) { recno_ = r; }
  void clear();                  // blank values, no pending memos
  void load(const char* bytes);  // copies a record from the table's layout

  void setDeleted(bool d) { buf_[0] = d ? '*' : ' '; }
  void setText(int field, const QString& text);  // through cp1252 (unmappable characters become '?')
  void setBytes(int field, std::string_view bytes);
  void setNumber(int field, double value);  // N F I Y B; Error(Overflow) when it does not fit
  void setBlank(int field);
  void setDate(int field, const QDate& d);
  void setDateTime(int field, const QDateTime& dt);
  // Without a QDateTime: no time-zone work (appends of many rows).
  void setDateTime(int field, const QDate& d, const QTime& t);
  void setLogical(int field, bool v);
  void setMemo(int field, const QByteArray& bytes);
  void setMemoText(int field, const QString& text);
  QByteArray memoBytes(int field) const override;
  bool hasPendingMemos() const;
  const std::optional<QByteArray>& pendingMemo(int field) const {
    return memos_[static_cast<std::size_t>(field)];
  }
  void clearPendingMemos();
  // The record as this row read it from the table (readRecord, load); null
  // for a row made here. Written back onto the same record (update), the
  // row changes only the fields that differ from it (record_merge.h).
  const char* base() const { return base_.empty() ? nullptr : base_.data(); }
  void setBase(const char* bytes) { base_.assign(bytes, bytes + buf_.size()); }

 private:
  friend class Table;
  std::vector<char> buf_;
  std::vector<std::optional<QByteArray>> memos_;
  std::vector<char> base_;
};

class Table : public Schema {
 public:
  static std::unique_ptr<Table> open(const QString& path, const OpenOptions& options = {});
  // Creates the .dbf (and the .fpt when a field needs one) and opens the new
  // table exclusively. An existing table of that name is replaced, unless
  // someone has it open (Error(Locked)).
  static std::unique_ptr<Table> create(const QString& path, std::vector<FieldDef> fields,
                                       const CreateOptions& options = {}, const LockSettings& locks = {});
  // An empty table with the structure of `model` (version, fields, memo block size).
  static std::unique_ptr<Table> createLike(const QString& path, const Table& model, Env* env = nullptr);
  ~Table();
  void close();

  const QString& path() const { return path_; }
  QString memoPath() const;
  Env& env() const { return *env_; }
  File& file() { return *file_; }
  std::uint8_t version() const { return header_.version; }
  std::uint8_t headerFlags() const { return header_.flags; }
  std::uint8_t codePage() const { return header_.codePage; }
  QDate lastUpdate() const { return header_.lastUpdate; }
  int headerLength() const { return header_.headerLength; }
  int recordLength() const override { return header_.recordLength; }
  const std::vector<FieldDef>& fields() const { return header_.fields; }
  const FieldDef& field(int i) const override { return header_.fields[static_cast<std::size_t>(i)]; }
  FieldKind kind(int i) const { return header_.kinds[static_cast<std::size_t>(i)]; }
  int fieldCount() const override { return static_cast<int>(header_.fields.size()); }
  // Case-insensitive; -1 when there is no such field.
  int fieldIndex(std::string_view name) const { return findField(name); }
  // Like fieldIndex, but throws Error(Invalid) naming the field.
  int requireField(std::string_view name) const;
  bool exclusive() const { return exclusive_; }
  bool readOnly() const { return readOnly_; }
  bool hasMemoFile() const { return memo_ != nullptr; }
  MemoFile* memoFile() { return memo_.get(); }
  std::uint32_t memoBlockSize() const { return memo_ ? memo_->blockSize() : 0; }
  const LockSettings& lockSettings() const { return locks_; }
  // Also how long the index's lock is waited for.
  void setLockSettings(const LockSettings& s);
  bool syncJournal() const { return syncJournal_; }
  // Opened with OpenOptions::inspect: changes nothing, not even what a
  // writer that stopped left half-done.
  bool inspecting() const { return inspecting_; }
  // An inspecting open (OpenOptions::inspect): what a writer that stopped
  // left for the next writer to finish; empty when nothing.
  const std::string& pendingRepair() const { return pendingRepair_; }
  // An open with OpenOptions::repairCount: how many records the header
  // claimed past the whole ones (now dropped from the count).
  std::uint32_t lostRecords() const { return lostRecords_; }

  // The number of records, read from the header on disk unless the table is
  // open exclusively.
  std::uint32_t recordCount();
  // The count as this table last read or wrote it, without a read. Every
  // record up to it exists (counts only grow while the table is open
  // shared), so a walk needs recordCount() only once it gets past it.
  std::uint32_t knownRecordCount() const { return count_; }

  // Copies record `recno` (1-based) into `buf` (recordLength() bytes).
  // Throws Error(Invalid) for a number out of range.
  void readRecord(std::uint32_t recno, char* buf);
  void readRecord(std::uint32_t recno, Row& rec);
  // The memo of a record buffer (empty when it has none).
  QByteArray readMemo(const char* record, int field) const;

  // Appends `rec` (its pending memos are written) and returns its number.
  std::uint32_t append(Row& rec);
  // Rewrites record `recno` with `rec`. Takes the record lock for the write
  // unless this table already holds it. Shared, a row read from that record
  // (its base) writes only the fields it changed since, onto the record as
  // it stands under the lock; a field another station changed too is
  // refused with ChangedElsewhere and nothing is written (record_merge.h).
  // A memo changed in shared mode goes to new blocks, never over blocks a
  // reader may hold a pointer to. `rec` becomes the record as written.
  void update(std::uint32_t recno, Row& rec);
  void setDeleted(std::uint32_t recno, bool deleted);
  // Removes every record (exclusive use only).
  void zap();
  // Drops deleted records and unreferenced memo blocks: new files are written
  // beside the old ones and renamed over them (exclusive use only). A pack
  // cut short leaves either the old files in use, or the new ones for the
  // next open to finish (see table.cpp).
  void pack();
  // The same for a table opened without its index: the structural index is
  // made anew from `tags` over the packed records before the pack counts as
  // done, so a cut before that leaves the pack for the next open to finish.
  void pack(const std::vector<TagDef>& tags);
  // Writes buffered appends and the header.
  void flush();

  // Bulk work (an import, a transfer, a generation) in shared mode: the
  // appends, updates and deletions between beginBatch() and commitBatch()
  // reach the disk together, as one change of the journal, for the cost of
  // one save. From its first append on the table's append lock stays held
  // (what the work reads before it keeps nobody out), the records wait in
  // memory, and so do the rewritten ones, whose record locks are held until
  // the commit (a change that would rewrite a memo in place is refused with
  // Error(Invalid): it cannot wait in memory). The index is changed in this
  // process under a read lock kept from one step to the next (a step costs
  // no lock), so readers of the index never wait for a batch, and a writer
  // waits for its next batchDue(); its write lock is taken for the commit
  // alone. abandonBatch()
  // drops what was not committed. Nothing in exclusive mode or without
  // syncing, where changes are cheap already.
  // `rewritesOnly`: the batch only rewrites and deletes records, and takes
  // no append lock (others keep appending; an append in it is refused).
  //
  // Others wait for the locks a batch holds: the work commits when
  // batchDue() says, and begins the next batch.
  void beginBatch(bool rewritesOnly = false);
  // `turn`: the commit's done mark in its place among the commits of other
  // tables written beside it (BatchGroup on a share).
  void commitBatch(DoneTurn turn = {});
  // The index's write lock of the commit, taken ahead of it
  // (CdxPager::lockForCommit); abandonBatch() lets go of it too.
  void lockForCommit();
  bool tryLockForCommit();  // CdxPager::tryLockForCommit
  void letGoCommitLock();
  void abandonBatch();
  bool batching() const { return batching_; }
  // True once the batch in hand has held its locks long enough (BatchPace::holdEnds), when
  // another station changed the index meanwhile (the batch was made again
  // over it), or when another station waits for a lock of this table or of
  // its index (their wait bytes, looked at every BatchPace::waitPollAfter()) while this
  // open holds one (the batch's, or a record the caller keeps over it): then the
  // next beginBatch() first lets the waiters in, for up to kYieldMs, before
  // it takes the locks again.
  bool batchDue();
  // The index's read lock a batch keeps between its steps, let go until
  // the batch's next step (before waiting for something another station
  // holds, which may wait for the index in turn).
  void letGoBatchIndexLock();
  // The read lock a batch keeps, taken now if nobody writes the index
  // (CdxPager::holdForBatchIfFree); its failure is left to the next step.
  void holdBatchIndexLockIfFree();
  bool batchIndexLockToTake();  // batching with an index whose read lock it does not hold
  // Tests that cut bulk work at each of its commits: every batch is due at
  // its `calls`-th batchDue() (a row of the work) rather than after a time,
  // so that the commits do not follow the machine's speed. 0: by time.
  static void batchDueEveryForTests(int calls);
  // Bulk work says what it is while it runs (a read lock on its byte of
  // the table, kWorkLockOffset): a station that gives up waiting for the
  // table names it. Until withdrawWork() or the table is closed.
  void announceWork(Work work);
  void withdrawWork();
  // `lock` (of `t`'s locks) if it can be had now; false, having waited for
  // nothing, when another station holds it.
  template <class Lock>
  static bool withoutWaiting(Table& t, Lock&& lock) {
    const LockSettings waiting = t.lockSettings();
    t.setLockSettings({.attempts = 1, .delay = 0});
    // Nobody reads the refusal: the holder's work is not looked up (a
    // round trip for each kind of work on a share).
    t.nameHolder_ = false;
    const auto restore = [&] {
      t.setLockSettings(waiting);
      t.nameHolder_ = true;
    };
    try {
      lock();
    } catch (const Error& e) {
      restore();
      if (e.code() != ErrorCode::Locked) throw;
      return false;
    } catch (...) {
      restore();
      throw;
    }
    restore();
    return true;
  }
  // beginBatch() for a scope: committed by commit(), abandoned when the
  // scope ends without it (an exception on its way).
  class Batch {
   public:
    explicit Batch(Table& t, bool rewritesOnly = false) : t_(t) { t_.beginBatch(rewritesOnly); }
    ~Batch() {
      try {
        t_.abandonBatch();
      } catch (...) {
      }
    }
    void commit() { t_.commitBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Table& t_;
  };
  using BatchGroup = xbase::BatchGroup;
  // The journal keeps the bytes of the last changes' records until later
  // changes cover them; this wipes them. For a change that overwrote a
  // secret (a password), which must not outlive it in another file.
  void forgetOverwritten();

  void lockRecord(std::uint32_t recno);
  void unlockRecord(std::uint32_t recno);
  // The locks of these records held here (others are left alone): one
  // call for each run of neighbouring records, a round trip each on a
  // share, where bulk work lets go of a batch's rows.
  void unlockRecords(std::vector<std::uint32_t> recnos);
  bool recordLockedHere(std::uint32_t recno) const;
  void lockAppend();
  void unlockAppend();
  bool appendLockedHere() const { return appendLocked_ || fileLocked_ || exclusive_; }
  void lockFile();
  void unlockFile();
  void unlockAll();

  void addHook(IndexHook* hook);
  void removeHook(IndexHook* hook);
  IndexHook* structuralIndex() const { return structural_.get(); }

  // Tries `attempt` as the lock settings say; false when it never succeeded.
  bool retry(const std::function<bool()>& attempt);

 private:
  friend class StructuralIndex;  // a new index is the table's from its creation
  friend class xbase::BatchGroup;
  Table() = default;
  static std::unique_ptr<Table> openTable(const QString& path, const OpenOptions& options);
  // Finishes a pack that died after its new files were complete.
  static void finishPack(const QString& path, const OpenOptions& options);
  void openFiles(const QString& path, const OpenOptions& options);
  void lockOrThrow(std::uint64_t off, std::uint64_t len, const std::string& what);
  std::uint32_t readCountFromDisk();
  void writeHeaderCount(std::uint32_t count);
  void flushAppends();
  // Shared mode keeps memos rewritten in place in memoWrites_, written with
  // the record inside the index's change.
  void writeMemos(Row& rec, const char* oldRecord);
  void writeThrough(const std::vector<BeforeImage>& before, const std::function<void()>& write);
  void afterLock();
  void retryMemoLocks();
  // retry(), signed on the table's wait byte: at once, or for a table in a
  // batch once it has waited a while.
  bool retrySigned(const std::function<bool()>& attempt);
  // The table's and the memo file's syncs, at once when `together`. A save
  // alone does not ask its file (a look at the file system, once a file).
  void syncFiles(bool together = false);
  // The folder's names to the disk (pack and rebuild rename files).
  void syncFolder();
  // A header that claims more records than the file holds: an error, or
  // with OpenOptions::repairCount the count set to the whole records.
  void mendCountPastEnd(const OpenOptions& options);
  void notifyPrepare(const RecordChange& c);
  void notifyCommit(const RecordChange& c);
  std::uint64_t recordOffset(std::uint32_t recno) const {
    return header_.headerLength + std::uint64_t(recno - 1) * header_.recordLength;
  }
  // Reads the record under its lock (taken for the call unless held) and
  // hands the old bytes to `write`.
  void withRecordLock(std::uint32_t recno, const std::function<void(const char* old)>& write);
  // Writes the packed copy under temporary names: files and record count.
  void packWith(const std::vector<TagDef>* tags);
  std::tuple<std::unique_ptr<File>, std::unique_ptr<MemoFile>, std::uint32_t> writePacked(
      const QString& tmp, const QString& memoTmp);
  void rewriteRecord(std::uint32_t recno, const char* oldRec, const char* newRec, ChangeKind kind);

  Env* env_ = nullptr;
  QString path_;
  std::unique_ptr<File> file_;
  // The record count and date; mapped in shared mode on a local file system.
  HeaderView head_;
  std::unique_ptr<MemoFile> memo_;
  DbfHeader header_;
  bool exclusive_ = false;
  bool readOnly_ = false;
  bool syncJournal_ = true;
  bool memoTouched_ = false;
  bool inspecting_ = false;  // memo blocks written since the last sync
  std::string pendingRepair_;
  std::uint32_t lostRecords_ = 0;
  bool countPastEnd_ = false;
  bool batching_ = false;
  char batchHead_[7] = {};  // the header's date and count when the batch began
  std::uint32_t batchFirst_ = 0;
  bool batchAppendLock_ = false;
  bool batchRewritesOnly_ = false;
  BatchPace pace_;
  void yieldToWaiters();
  Work work_ = Work::Unknown;
  // Records a batch rewrites: their new bytes, what the file holds, and the
  // record locks taken for them.
  std::map<std::uint32_t, std::string> batchNew_, batchOld_;
  std::vector<std::uint32_t> batchLocks_;
  void endBatch();
  std::vector<std::function<void()>> runWrites(const std::map<std::uint32_t, std::string>& records);
  // The writes flushAppends() makes, for a commit to send with its others.
  std::vector<std::function<void()>> appendWrites();
  // batchDue(), looking at the wait bytes when `look` (and this batch
  // holds a lock someone could wait for).
  // `seen`: whether others wait (othersWaitingHere), looked at already.
  bool batchDueLooking(bool look, const bool* seen = nullptr);
  // The batch in hand appended or rewrote a record.
  bool batchWrote() const;
  bool batchDueNow(bool look, const bool* seen);
  // Another station waits for a lock of the table or of its index.
  bool othersWaitingHere();
  LockSettings locks_;
  bool nameHolder_ = true;  // a refused lock names the work holding the table (withoutWaiting: not)
  // Records this user holds locked: a handful, looked through in order.
  std::vector<std::uint32_t> lockedRecords_;
  // Records read under their lock held here: nobody else may write them
  // until it goes, so bulk work that reads, marks and then deletes a row
  // reads it once (a round trip on a share). Dropped at the unlock and at
  // our own rewrite; a batch's rewrites come in at its commit.
  std::map<std::uint32_t, std::string> lockedReads_;
  bool appendLocked_ = false;
  bool fileLocked_ = false;
  std::uint32_t count_ = 0;  // as last read or written
  // Exclusive mode: appends gathered here and written in large blocks.
  std::string pending_;
  std::uint32_t pendingFirst_ = 0;
  std::vector<char> writeBuf_;  // shared mode: the record being appended
  std::vector<MemoFile::InPlace> memoWrites_;
  std::vector<BeforeImage> before_;
  std::vector<char> beforeBytes_;
  bool headerDirty_ = false;
  bool dateStamped_ = false;
  // Exclusive mode: a block of records read ahead for cursor reads.
  std::vector<char> cache_;
  std::uint32_t cacheFirst_ = 0, cacheCount_ = 0;
  std::vector<IndexHook*> hooks_;
  std::unique_ptr<IndexHook> structural_;
  std::vector<int> memoFields_;
  std::uint32_t recordBeingWritten_ = 0;  // update(): its record, whose own earlier reads are stale
};

// Reads records in physical order in large blocks: no allocation per record.
// The record count is taken when the scanner starts.
class Scanner {
 public:
  explicit Scanner(Table& table, std::uint32_t first = 1, std::size_t blockBytes = 1 << 20);
  bool next();
  std::uint32_t recno() const { return recno_; }
  const char* record() const { return cur_; }
  RowView view() const { return RowView(&table_, cur_, recno_); }
  // Once next() is false: throws Corrupt when the file ended before the
  // records the header counts (a table cut since it was opened, which an
  // open would refuse); next() stops there as at the end.
  void requireWhole() const;

 private:
  Table& table_;
  std::vector<char> buf_;
  std::uint32_t claimed_;
  std::uint32_t count_;
  std::uint32_t recno_;
  std::uint32_t blockFirst_ = 0, blockCount_ = 0;
  std::uint32_t perBlock_;
  const char* cur_ = nullptr;
};

}  // namespace velm::xbase
