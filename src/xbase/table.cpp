#include "xbase/table.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <tuple>

#include "xbase/cdx_index.h"
#include "xbase/heldhere.h"
#include "xbase/record_merge.h"
#include "xbase/share_env.h"
#include "xbase/swap.h"

namespace velm::xbase {

namespace {

constexpr std::size_t kAppendBufferBytes = 1 << 20;
// Names of pack's new files beside the old ones, and of its marker (see pack()).
const QString kPackTemp = QStringLiteral(".packtmp");
const QString kPackMarker = QStringLiteral(".packing");
const QString kPackOld = QStringLiteral(".packold");
// Times an open starts again on a table whose files were swapped while it
// waited for them.
constexpr int kReopens = 3;

std::string name(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

// The names the memo file beside a table may have: same base name, .fpt in
// the case of the table's extension first, then in the other case.
std::array<QString, 2> memoCandidatesFor(const QString& dbf) {
  const int dot = dbf.lastIndexOf(QLatin1Char('.'));
  const int slash = dbf.lastIndexOf(QLatin1Char('/'));
  const QString base = dot > slash ? dbf.left(dot) : dbf;
  const bool upper = dot > slash && dbf.mid(dot + 1) == dbf.mid(dot + 1).toUpper() &&
                     dbf.mid(dot + 1) != dbf.mid(dot + 1).toLower();
  return {base + (upper ? QStringLiteral(".FPT") : QStringLiteral(".fpt")),
          base + (upper ? QStringLiteral(".fpt") : QStringLiteral(".FPT"))};
}

// The memo file beside a table: the first candidate, unless only the other
// exists.
QString memoPathFor(Env& env, const QString& dbf) {
  const auto [preferred, other] = memoCandidatesFor(dbf);
  if (!env.exists(preferred) && env.exists(other)) return other;
  return preferred;
}

// Folders whose tables do not sync by default (setSyncByDefault).
struct SyncDefaults {
  std::mutex mu;
  std::vector<QString> unsynced;
};
SyncDefaults& syncDefaults() {
  static SyncDefaults d;
  return d;
}
QString folderKey(const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

// Every table of this process with its file open, for openInThisProcess().
std::mutex& heldMutex() {
  static std::mutex m;
  return m;
}
std::vector<Table*>& heldTables() {
  static std::vector<Table*> tables;
  return tables;
}

}  // namespace

// --------------------------------------------------------------------- Table

void setSyncByDefault(const QString& folder, bool sync) {
  SyncDefaults& d = syncDefaults();
  const QString key = folderKey(folder);
  std::lock_guard g(d.mu);
  std::erase(d.unsynced, key);
  if (!sync) d.unsynced.push_back(key);
}

bool syncByDefault(const QString& tablePath) {
  if (qgetenv("VELM_SYNC_WRITES") == "0") return false;
  SyncDefaults& d = syncDefaults();
  std::lock_guard g(d.mu);
  if (d.unsynced.empty()) return true;
  const QString folder = folderKey(QFileInfo(tablePath).absolutePath());
  return std::find(d.unsynced.begin(), d.unsynced.end(), folder) == d.unsynced.end();
}

// The open memo file's own name once it is open: no lookup on the share.
QString Table::memoPath() const { return memo_ ? memo_->file().path() : memoPathFor(*env_, path_); }

std::unique_ptr<Table> Table::open(const QString& path, const OpenOptions& options) {
  Env& env = options.env ? *options.env : *standardEnv();
  const bool readOnly = options.readOnly && !options.exclusive;
  // A pack or a rewrite cut short: finishing it moves files and rebuilds
  // the index; a reader neither writes nor may read the files half-swapped.
  std::string cutShort;
  for (const bool pack : {true, false}) {
    if (!env.exists(pack ? path + kPackMarker : swapMarkerFor(path))) continue;
    if (!readOnly) {
      if (pack)
        finishPack(path, options);
      else
        finishSwap(env, path, options.locks);
    } else if (options.inspect) {
      cutShort = std::string(pack ? "a pack" : "a rebuild") +
                 " was cut short: the next user who opens the table to write finishes it";
    } else {
      throw Error(ErrorCode::Locked,
                  "table " + name(path) + (pack ? " was being packed" : " was being rebuilt") +
                      " when its writer stopped: the next user who opens it to write, or the "
                      "maintenance, finishes that");
    }
  }
  if (cutShort.empty()) return openTable(path, options);
  std::unique_ptr<Table> t;
  try {
    t = openTable(path, options);
  } catch (const Error& e) {
    if (e.code() == ErrorCode::Locked) throw;
    // Half-swapped files (a memo file or the table moved aside) say
    // nothing the marker does not say better.
    throw Error(ErrorCode::Corrupt, "table " + name(path) + ": " + cutShort);
  }
  t->pendingRepair_ = cutShort;
  return t;
}

std::unique_ptr<Table> Table::openTable(const QString& path, const OpenOptions& options) {
  std::unique_ptr<Table> t(new Table);
  t->openFiles(path, options);
  bool putBack = false;
  if (t->inspecting_) {
    const QString cdx = StructuralIndex::pathFor(*t);
    if (auto journal = Journal::open(*t->env_, cdx, false, false); journal && journal->hot())
      t->pendingRepair_ =
          "a change was left half-done by a writer that stopped: the next user who opens the table to write "
          "puts it back";
  }
  if (options.structuralIndex) {
    t->structural_ = StructuralIndex::openSound(*t);
    t->setLockSettings(t->locks_);
    if (StructuralIndex* index = StructuralIndex::of(*t)) putBack = index->file().rollbacks() > 0;
  } else if (!t->readOnly_ && t->env_->exists(Journal::pathFor(StructuralIndex::pathFor(*t)))) {
    // Without the index, a change a writer left half-done still goes back
    // first: its journal must not outlive an index rebuilt meanwhile.
    CdxFile::rollBackJournal(*t->env_, StructuralIndex::pathFor(*t));
    putBack = true;
  }
  // Either may have put back the count of an append cut short; otherwise
  // the count read with the header stands (a share pays a read for it).
  if (putBack) t->count_ = t->header_.recordCount = t->readCountFromDisk();
  if (t->countPastEnd_) t->mendCountPastEnd(options);
  return t;
}

void Table::mendCountPastEnd(const OpenOptions& options) {
  countPastEnd_ = false;
  const std::uint64_t size = file_->size();
  const std::uint64_t need = header_.headerLength + std::uint64_t(header_.recordCount) * header_.recordLength;
  if (need <= size) return;
  const auto whole = static_cast<std::uint32_t>(
      (size > header_.headerLength ? size - header_.headerLength : 0) / header_.recordLength);
  if (!exclusive_ || !options.repairCount)
    throw Error(ErrorCode::Corrupt, "table " + name(path_) + " claims " +
                                        std::to_string(header_.recordCount) +
                                        " records but the file holds only " + std::to_string(whole));
  // The records the header claims past the end never reached the disk
  // whole: the count goes back to the whole ones, and the piece of a record
  // after them gives way to the end-of-file mark.
  lostRecords_ = header_.recordCount - whole;
  const char eof = '\x1A';
  const std::uint64_t end = header_.headerLength + std::uint64_t(whole) * header_.recordLength;
  file_->truncate(end);
  file_->writeAt(end, &eof, 1);
  count_ = whole;
  writeHeaderCount(whole);
  file_->sync();
}

void Table::openFiles(const QString& path, const OpenOptions& options) {
  env_ = options.env ? options.env : standardEnv();
  path_ = path;
  exclusive_ = options.exclusive;
  readOnly_ = options.readOnly && !options.exclusive;
  inspecting_ = readOnly_ && options.inspect;
  syncJournal_ = options.syncJournal.value_or(syncByDefault(path));
  locks_ = options.locks;
  const OpenMode access = readOnly_ ? OpenMode::ReadOnly : OpenMode::ReadWrite;
  file_ = env_->open(path, access);
  const LockKind mode = exclusive_ ? LockKind::Exclusive : LockKind::Shared;
  // Most headers fit the first read; a share pays a round trip per read.
  constexpr std::size_t kFirstRead = 4096;
  std::string head;
  std::optional<std::uint64_t> endSeen;
  std::uint64_t sizeSeen = 0;
  // A rebuild swaps its new files in while it holds the table exclusively.
  // An open that found the old file and waited for that lock gets it on the
  // old file, by then the backup: the name must still lead to the file held,
  // or the open starts again on the file that has it now. The header is read
  // before that look, which tells the file's size after it.
  for (int reopened = 0;; ++reopened) {
    if (!retry([&] { return file_->tryLock(kOpenModeLockOffset, 1, mode); }))
      throw Error(ErrorCode::Locked,
                  exclusive_ ? "table " + name(path) + " is in use by another user"
                             : "table " + name(path) + " is opened exclusively by another user",
                  exclusive_ ? workHolding(*file_) : Work::Maintenance);
    head.assign(kFirstRead, '\0');
    head.resize(file_->readAt(0, head.data(), kFirstRead));
    // A short read ended at the end of the file: its size, without asking.
    endSeen = head.size() < kFirstRead ? std::optional<std::uint64_t>(head.size()) : std::nullopt;
    const std::size_t hlen = std::max<std::size_t>(declaredHeaderLength(head), 32);
    if (hlen > kFirstRead) {
      head.resize(hlen);
      head.resize(file_->readAt(0, head.data(), hlen));
    } else {
      head.resize(std::min(hlen, head.size()));
    }
    if (file_->namedBy(path, endSeen ? nullptr : &sizeSeen)) {
      std::lock_guard g(heldMutex());
      heldTables().push_back(this);
      break;
    }
    if (reopened == kReopens)
      throw Error(ErrorCode::Locked,
                  "table " + name(path) + " was replaced by another user each time it was opened; try again");
    file_.reset();
    file_ = env_->open(path, access);
  }

  header_ = parseHeader(head);
  const std::uint64_t size = endSeen ? *endSeen : sizeSeen;
  // Checked once a journal had its say: a cut append may have left the
  // count out and its record not, which putting the append back mends.
  countPastEnd_ = header_.headerLength + std::uint64_t(header_.recordCount) * header_.recordLength > size;
  count_ = header_.recordCount;
  // Shared users read the count under the append lock and stamp count and
  // date on every append: through a mapping that is no system call.
  head_.attach(*file_, exclusive_ ? 0 : 8);
  for (int i = 0; i < fieldCount(); ++i)
    if (isMemoKind(kind(i))) memoFields_.push_back(i);
  if (!memoFields_.empty()) {
    // Opened straight away under each name it may have: a missing file is
    // the open's NotFound, not a look-up first (a round trip on a share).
    const auto names = memoCandidatesFor(path);
    std::unique_ptr<File> memo;
    for (const QString& mp : names) {
      try {
        memo = env_->open(mp, readOnly_ ? OpenMode::ReadOnly : OpenMode::ReadWrite);
        break;
      } catch (const Error& e) {
        if (e.code() != ErrorCode::NotFound) throw;
      }
    }
    if (!memo) throw Error(ErrorCode::Corrupt, "memo file " + name(names[0]) + " is missing");
    memo_ = std::make_unique<MemoFile>(std::move(memo), exclusive_);
    retryMemoLocks();
  }
}

std::unique_ptr<Table> Table::create(const QString& path, std::vector<FieldDef> fields,
                                     const CreateOptions& options, const LockSettings& locks) {
  Env* env = options.env ? options.env : standardEnv();
  layoutFields(fields, options.version);
  DbfHeader h;
  h.version = options.version;
  h.lastUpdate = QDate::currentDate();
  h.codePage = options.codePage;
  h.fields = fields;
  for (const auto& f : fields) h.kinds.push_back(fieldKind(f.type, f.width, h.version));
  const bool memo = h.hasMemoFields();
  if (memo && h.version == kVersionVfp) h.flags |= kFlagMemo;
  std::string bytes = buildHeader(h);
  bytes.push_back('\x1A');
  {
    // Never empty a table someone has open.
    std::unique_ptr<File> old;
    if (env->exists(path)) {
      old = env->open(path, OpenMode::ReadWrite);
      if (!old->tryLock(kOpenModeLockOffset, 1, LockKind::Exclusive))
        throw Error(ErrorCode::Locked, "table " + name(path) + " is in use by another user");
    }
    auto f = env->create(path);
    f->writeAt(0, bytes.data(), bytes.size());
    // An index left beside the name describes records the new table lacks,
    // and its journal bytes the new files never held.
    const QString cdx = StructuralIndex::pathFor(*env, path);
    for (const QString& stale : {cdx, Journal::pathFor(cdx)})
      if (env->exists(stale)) env->remove(stale);
    if (memo) {
      auto m = env->create(memoPathFor(*env, path));
      MemoFile::initialize(*m, options.memoBlockSize);
    }
  }
  OpenOptions o;
  o.env = env;
  o.exclusive = true;
  o.locks = locks;
  return open(path, o);
}

std::unique_ptr<Table> Table::createLike(const QString& path, const Table& model, Env* env) {
  CreateOptions o;
  o.env = env ? env : model.env_;
  o.version = model.version() == kVersionVfp || model.version() == kVersionFox2Memo ||
                      model.version() == kVersionDbase3
                  ? model.version()
                  : (model.hasMemoFile() ? kVersionFox2Memo : kVersionDbase3);
  if (model.memo_) o.memoBlockSize = model.memo_->blockSize();
  o.codePage = model.codePage() ? model.codePage() : kCodePage1252;
  return create(path, model.fields(), o, model.locks_);
}

Table::~Table() {
  try {
    close();
  } catch (...) {
    // Closing cannot report; flush() explicitly to see write errors.
  }
}

void Table::close() {
  if (!file_) return;
  // A batch not committed is dropped whole: flushing would write the
  // index's share of it without its records.
  abandonBatch();
  {
    std::lock_guard g(heldMutex());
    std::erase(heldTables(), this);
  }
  flush();
  withdrawWork();
  for (IndexHook* h : hooks_) h->close(*this);
  if (structural_) structural_->close(*this);
  structural_.reset();
  unlockAll();
  memo_.reset();
  head_.detach();
  file_.reset();
}

bool openInThisProcess(const QString& path) {
  std::lock_guard g(heldMutex());
  for (Table* t : heldTables())
    if (const Env* e = &t->env();
        (e == Env::posix() || e == Env::posixUnmapped() || e == standardEnv()) && t->file().namedBy(path))
      return true;
  return false;
}

int Table::requireField(std::string_view n) const {
  const int i = fieldIndex(n);
  if (i < 0) throw Error(ErrorCode::Invalid, "table " + name(path_) + " has no field " + std::string(n));
  return i;
}

bool Table::retry(const std::function<bool()>& attempt) {
  if (attempt()) return true;
  const int delayMs = std::max(0, locks_.delay) * 10;
  for (int a = 1; locks_.attempts < 0 || a < locks_.attempts; ++a) {
    int waited = 0, step = 1;
    do {
      env_->sleepMs(step);
      waited += step;
      if (attempt()) return true;
      step = std::min({step * 2, 10, std::max(1, delayMs - waited)});
    } while (waited < delayMs);
  }
  return false;
}

void Table::retryMemoLocks() {
  // Bulk work keeps the memo file's append lock with the table's: a sign
  // on the table makes it let go at its next row.
  memo_->setLockRetry([this](const std::function<bool()>& attempt) { return retrySigned(attempt); },
                      [this] {
                        return Error(ErrorCode::Locked,
                                     "the memo file of table " + name(path_) + " is locked by another user",
                                     nameHolder_ ? workHolding(*file_, work_) : Work::Unknown);
                      });
}

void Table::lockOrThrow(std::uint64_t off, std::uint64_t len, const std::string& what) {
  // Usually free at once: no waiting machinery for that.
  if (file_->tryLock(off, len, LockKind::Exclusive)) return;
  // The holder may be waiting for the index's write lock, which this
  // table's batch keeps from it between its steps.
  if (batching_) letGoBatchIndexLock();
  // Bulk work holding the lock lets go when it sees the sign.
  const bool got = retrySigned([&] { return file_->tryLock(off, len, LockKind::Exclusive); });
  if (!got)
    throw Error(ErrorCode::Locked, what + " of table " + name(path_) + " is locked by another user",
                nameHolder_ ? workHolding(*file_, work_) : Work::Unknown);
}

namespace {
// How long a lock is waited for under these settings; -1: for ever.
int waitLimitMs(const LockSettings& s) {
  if (s.attempts < 0) return -1;
  return std::max(0, s.attempts - 1) * std::max(0, s.delay) * 10;
}
}  // namespace

void Table::setLockSettings(const LockSettings& s) {
  locks_ = s;
  if (StructuralIndex* index = StructuralIndex::of(*this)) {
    const int ms = waitLimitMs(s);
    index->file().setLockTimeoutMs(ms < 0 ? std::numeric_limits<int>::max() : ms);
  }
}

void Table::lockRecord(std::uint32_t recno) {
  if (exclusive_ || fileLocked_ || recordLockedHere(recno)) return;
  if (recno == 0 || recno >= kHeaderLockOffset - kFileLockOffset)
    throw Error(ErrorCode::Invalid, "no record " + std::to_string(recno) + " to lock");
  lockOrThrow(kHeaderLockOffset - recno, 1, "record " + std::to_string(recno));
  lockedRecords_.push_back(recno);
  try {
    afterLock();
  } catch (...) {
    unlockRecord(recno);
    throw;
  }
}

void Table::afterLock() {
  if (structural_) structural_->locked(*this);
}

void Table::unlockRecord(std::uint32_t recno) {
  const auto it = std::find(lockedRecords_.begin(), lockedRecords_.end(), recno);
  if (it == lockedRecords_.end()) return;
  lockedRecords_.erase(it);
  lockedReads_.erase(recno);
  file_->unlock(kHeaderLockOffset - recno, 1);
}

void Table::unlockRecords(std::vector<std::uint32_t> recnos) {
  std::erase_if(recnos, [this](std::uint32_t r) {
    return std::find(lockedRecords_.begin(), lockedRecords_.end(), r) == lockedRecords_.end();
  });
  std::sort(recnos.begin(), recnos.end());
  recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
  std::erase_if(lockedRecords_,
                [&](std::uint32_t r) { return std::binary_search(recnos.begin(), recnos.end(), r); });
  for (std::uint32_t r : recnos) lockedReads_.erase(r);
  // A record's lock byte lies below the header's by its number: a run of
  // records is a run of bytes, every one of them a lock of this list.
  for (std::size_t i = 0; i < recnos.size();) {
    std::size_t j = i + 1;
    while (j < recnos.size() && recnos[j] == recnos[j - 1] + 1) ++j;
    file_->unlock(kHeaderLockOffset - recnos[j - 1], j - i);
    i = j;
  }
}

bool Table::recordLockedHere(std::uint32_t recno) const {
  return exclusive_ || fileLocked_ ||
         std::find(lockedRecords_.begin(), lockedRecords_.end(), recno) != lockedRecords_.end();
}

void Table::lockAppend() {
  if (appendLockedHere()) return;
  lockOrThrow(kHeaderLockOffset, 1, "the header");
  appendLocked_ = true;
  try {
    afterLock();
  } catch (...) {
    unlockAppend();
    throw;
  }
  if (batching_ && !batchRewritesOnly_) {
    // The batch's first append: the lock is the batch's from here to its
    // commit, and its appends follow the count as it is now.
    batchAppendLock_ = true;
    head_.read(1, batchHead_, sizeof batchHead_);
    count_ = le32(batchHead_ + 3);
    batchFirst_ = count_ + 1;
  }
}

void Table::unlockAppend() {
  if (!appendLocked_ || (batching_ && batchAppendLock_)) return;
  file_->unlock(kHeaderLockOffset, 1);
  appendLocked_ = false;
}

void Table::lockFile() {
  if (exclusive_ || fileLocked_) return;
  lockOrThrow(kFileLockOffset, kFileLockLength, "the whole file");
  // Our own record and header locks are now part of the file lock.
  lockedRecords_.clear();
  lockedReads_.clear();
  appendLocked_ = false;
  fileLocked_ = true;
  try {
    afterLock();
  } catch (...) {
    unlockFile();
    throw;
  }
}

void Table::unlockFile() {
  if (!fileLocked_) return;
  file_->unlock(kFileLockOffset, kFileLockLength);
  fileLocked_ = false;
}

void Table::unlockAll() {
  if (!file_) return;
  unlockFile();
  unlockAppend();
  for (std::uint32_t r : lockedRecords_) file_->unlock(kHeaderLockOffset - r, 1);
  lockedRecords_.clear();
  lockedReads_.clear();
}

void Table::addHook(IndexHook* hook) { hooks_.push_back(hook); }
void Table::removeHook(IndexHook* hook) { std::erase(hooks_, hook); }

void Table::notifyPrepare(const RecordChange& c) {
  if (structural_) structural_->prepare(*this, c);
  try {
    for (IndexHook* h : hooks_) h->prepare(*this, c);
  } catch (...) {
    if (structural_) structural_->abandon(*this);
    throw;
  }
}

void Table::writeThrough(const std::vector<BeforeImage>& before, const std::function<void()>& write) {
  if (!structural_ || !structural_->writeWith(*this, before, write)) write();
}

void Table::notifyCommit(const RecordChange& c) {
  if (structural_) structural_->commit(*this, c);
  for (IndexHook* h : hooks_) h->commit(*this, c);
}

std::uint32_t Table::readCountFromDisk() {
  unsigned char b[4];
  head_.read(4, b, 4);
  return le32(b);
}

std::uint32_t Table::recordCount() {
  // A batch that appends holds the count; before its first append others
  // may still add records.
  if (!exclusive_ && file_ && (!batching_ || !appendLockedHere())) count_ = readCountFromDisk();
  return count_;
}

void Table::writeHeaderCount(std::uint32_t count) {
  char b[7];
  stampDate(b, today());
  putLe32(b + 3, count);
  head_.write(1, b, 7);
  header_.recordCount = count;
}

std::vector<std::function<void()>> Table::appendWrites() {
  // Each on bytes of its own: a commit on a share sends them together.
  std::vector<std::function<void()>> writes;
  if (!pending_.empty()) {
    pending_.push_back('\x1A');
    writes.emplace_back([this] {
      file_->writeAt(recordOffset(pendingFirst_), pending_.data(), pending_.size());
      pending_.clear();
    });
  }
  if (headerDirty_)
    writes.emplace_back([this] {
      writeHeaderCount(count_);
      headerDirty_ = false;
    });
  return writes;
}

void Table::flushAppends() {
  for (const auto& write : appendWrites()) write();
}

void Table::flush() {
  if (!file_ || readOnly_) return;
  if (!batching_) flushAppends();  // a batch's appends go with its commit
  if (memo_) memo_->flush();
  if (structural_) structural_->flush(*this);
  for (IndexHook* h : hooks_) h->flush(*this);
}

void Table::forgetOverwritten() {
  if (!file_ || readOnly_) return;
  flush();
  if (structural_) structural_->forgetOverwritten(*this);
}

void Table::readRecord(std::uint32_t recno, char* buf) {
  if (recno == 0 || recno > count_) {
    if (recno == 0 || recno > recordCount())
      throw Error(ErrorCode::Invalid, "table " + name(path_) + " has no record " + std::to_string(recno));
  }
  const std::size_t len = header_.recordLength;
  if (!pending_.empty() && recno >= pendingFirst_) {
    std::memcpy(buf, pending_.data() + std::size_t(recno - pendingFirst_) * len, len);
    return;
  }
  if (batching_) {
    if (const auto it = batchNew_.find(recno); it != batchNew_.end()) {
      std::memcpy(buf, it->second.data(), len);
      return;
    }
  }
  if (!exclusive_) {
    if (const auto it = lockedReads_.find(recno); it != lockedReads_.end()) {
      std::memcpy(buf, it->second.data(), len);
      return;
    }
    file_->readExact(recordOffset(recno), buf, len);
    if (std::find(lockedRecords_.begin(), lockedRecords_.end(), recno) != lockedRecords_.end())
      lockedReads_[recno].assign(buf, len);
    return;
  }
  // Nobody else writes an exclusive table: read ahead in blocks.
  if (recno < cacheFirst_ || recno >= cacheFirst_ + cacheCount_) {
    // The block follows the walk: forward after the cached block (or from
    // nothing), backward before it (a descending index walk), and only a few
    // records around a jump, where a whole block would mostly go unused.
    const std::uint32_t end = pending_.empty() ? count_ + 1 : pendingFirst_;
    const auto block = static_cast<std::uint32_t>(std::max<std::size_t>(1, (256 << 10) / len));
    std::uint32_t first = recno;
    std::uint32_t want = block;
    if (cacheCount_ != 0 && recno + 1 == cacheFirst_) {
      first = recno > block ? recno - block + 1 : 1;
    } else if (cacheCount_ != 0 && recno != cacheFirst_ + cacheCount_) {
      want = std::min<std::uint32_t>(block, 16);
    }
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, end - first));
    cache_.resize(std::size_t(n) * len);
    const std::size_t got = file_->readAt(recordOffset(first), cache_.data(), cache_.size());
    cacheFirst_ = first;
    cacheCount_ = static_cast<std::uint32_t>(got / len);
    if (recno >= cacheFirst_ + cacheCount_)
      throw Error(ErrorCode::Corrupt, "record " + std::to_string(recno) + " of table " + name(path_) +
                                          " lies past the end of the file");
  }
  std::memcpy(buf, cache_.data() + std::size_t(recno - cacheFirst_) * len, len);
}

void Table::readRecord(std::uint32_t recno, Row& rec) {
  readRecord(recno, rec.data());
  rec.setBase(rec.data());
  rec.clearPendingMemos();
  rec.setRecno(recno);
}

QByteArray Table::readMemo(const char* record, int f) const {
  const FieldDef& d = field(f);
  const std::uint32_t block = field::memoBlock(record + d.offset, d.width);
  if (block == 0) return {};
  if (!memo_) throw Error(ErrorCode::Corrupt, "table " + name(path_) + " has no memo file");
  return memo_->read(block);
}

void Table::writeMemos(Row& rec, const char* oldRecord) {
  memoWrites_.clear();
  for (int f : memoFields_) {
    const FieldDef& d = field(f);
    char* p = rec.data() + d.offset;
    const std::uint32_t oldBlock = oldRecord ? field::memoBlock(oldRecord + d.offset, d.width) : 0;
    auto& pending = rec.memos_[static_cast<std::size_t>(f)];
    if (!pending) {
      const std::uint32_t cur = field::memoBlock(p, d.width);
      if (oldRecord ? cur == oldBlock : cur == 0) continue;
      // A pointer of the record's own read earlier is stale: the memo the
      // record holds now stays, never put back to an older one nor copied
      // from blocks let go since (block 0 is no memo at all).
      if (oldRecord && (rec.recno() == 0 || rec.recno() == recordBeingWritten_)) {
        std::memcpy(p, oldRecord + d.offset, static_cast<std::size_t>(d.width));
        continue;
      }
      // A new record may carry the pointer of another record's memo (a copied
      // row): give it its own copy, since blocks are rewritten in place.
      pending = memo_->read(cur);
    }
    const std::uint32_t type = kind(f) == FieldKind::Memo ? kMemoTypeText : kMemoTypePicture;
    memoTouched_ = true;
    // A batch that keeps others from appending records keeps them from
    // appending memos too: its memos cost a write each, not five calls.
    if (batching_ && !batchRewritesOnly_ && appendLockedHere() && !exclusive_) memo_->holdAppends();
    // Shared, a changed memo takes new blocks: another station may hold the
    // old pointer (a record read a moment ago) and read those blocks, and a
    // change that moves the pointer is one a later write can see.
    field::putMemoBlock(
        p, d.width,
        memo_->write(*pending, type, exclusive_ ? oldBlock : 0, exclusive_ ? nullptr : &memoWrites_));
  }
  rec.clearPendingMemos();
}

std::uint32_t Table::append(Row& rec) {
  if (readOnly_) throw Error(ErrorCode::Invalid, "table " + name(path_) + " is open read-only");
  if (batching_ && batchRewritesOnly_)
    throw Error(ErrorCode::Invalid, "table " + name(path_) + " is in a batch of rewrites: no append");
  const bool autoLock = !appendLockedHere();
  if (autoLock) lockAppend();
  try {
    // Shared: date and count as they are, the count to append after and
    // both to put back should the append be cut short.
    char head[7];
    if (!exclusive_ && !batching_) head_.read(1, head, sizeof head);
    const std::uint32_t count = exclusive_ || batching_ ? count_ : le32(head + 3);
    if (count >= kHeaderLockOffset - kFileLockOffset - 1)
      throw Error(ErrorCode::Overflow, "table " + name(path_) + " is full");
    const std::uint32_t recno = count + 1;
    count_ = count;
    const RecordChange c{ChangeKind::Append, recno, nullptr, rec.data()};
    notifyPrepare(c);
    try {
      writeMemos(rec, nullptr);
    } catch (...) {
      if (structural_) structural_->abandon(*this);
      throw;
    }
    if (exclusive_ || batching_) {
      const auto buffer = [&] {
        if (pending_.empty()) pendingFirst_ = recno;
        pending_.append(rec.data(), static_cast<std::size_t>(header_.recordLength));
        headerDirty_ = true;
        count_ = recno;
      };
      if (exclusive_) {
        buffer();
        if (pending_.size() >= kAppendBufferBytes) flushAppends();
      } else {
        writeThrough({}, buffer);  // the index's part waits for the batch too
      }
    } else {
      // The record and the end-of-file mark in one write.
      const auto len = static_cast<std::size_t>(header_.recordLength);
      writeBuf_.resize(len + 1);
      std::memcpy(writeBuf_.data(), rec.data(), len);
      writeBuf_[len] = '\x1A';
      // Past the count nothing needs putting back but the count, and the
      // end-of-file mark the record overwrites: readers that read to that
      // mark must not find a record put back.
      static const char kEof = '\x1A';
      before_.assign(
          {{JournalFile::Table, 1, head, sizeof head}, {JournalFile::Table, recordOffset(recno), &kEof, 1}});
      writeThrough(before_, [this, recno] {
        file_->writeAt(recordOffset(recno), writeBuf_.data(), writeBuf_.size());
        writeHeaderCount(recno);
        if (syncJournal_) syncFiles();
      });
      count_ = recno;
    }
    rec.setRecno(recno);
    rec.setBase(rec.data());  // the row is now as the new record holds it
    notifyCommit(c);
    if (autoLock) unlockAppend();
    return recno;
  } catch (...) {
    if (autoLock) unlockAppend();
    throw;
  }
}

void Table::rewriteRecord(std::uint32_t recno, const char* oldRec, const char* newRec, ChangeKind kind) {
  lockedReads_.erase(recno);
  if (batching_ && !memoWrites_.empty()) {
    // Memo blocks rewritten in place would have to be read back through the
    // batch, and committing what came before early would break the order in
    // which a BatchGroup commits its tables.
    memoWrites_.clear();
    throw Error(ErrorCode::Invalid,
                "table " + name(path_) +
                    ": a memo rewritten in place cannot be part of a batch; save it outside the "
                    "batch");
  }
  const RecordChange c{kind, recno, oldRec, newRec};
  if (batching_) {
    notifyPrepare(c);
    const std::size_t len = header_.recordLength;
    writeThrough({}, [&] {
      if (recno >= batchFirst_) {
        std::memcpy(pending_.data() + std::size_t(recno - batchFirst_) * len, newRec, len);
        return;
      }
      batchOld_.try_emplace(recno, oldRec, len);  // the first rewrite's old bytes: what the file holds
      batchNew_[recno].assign(newRec, len);
    });
    notifyCommit(c);
    return;
  }
  try {
    notifyPrepare(c);
  } catch (...) {
    memoWrites_.clear();
    throw;
  }
  const std::size_t len = header_.recordLength;
  if (exclusive_) {
    if (!pending_.empty() && recno >= pendingFirst_)
      std::memcpy(pending_.data() + std::size_t(recno - pendingFirst_) * len, newRec, len);
    else
      file_->writeAt(recordOffset(recno), newRec, len);
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
      std::memcpy(cache_.data() + std::size_t(recno - cacheFirst_) * len, newRec, len);
    headerDirty_ = true;
    notifyCommit(c);
    return;
  }
  // The memo blocks rewritten in place, the record and the date, each with
  // what it held, so that a change cut short can be put back whole.
  before_.clear();
  for (const MemoFile::InPlace& w : memoWrites_)
    before_.push_back({JournalFile::Memo, w.off, w.before.data(), w.before.size()});
  before_.push_back({JournalFile::Table, recordOffset(recno), oldRec, len});
  // Only the last-update date: the record count belongs to whoever holds
  // the append lock, and rewriting it here could undo another's append.
  char date[3], oldDate[3];
  const bool stamp = !dateStamped_;
  if (stamp) {
    stampDate(date, today());
    head_.read(1, oldDate, 3);
    before_.push_back({JournalFile::Table, 1, oldDate, 3});
  }
  try {
    writeThrough(before_, [&] {
      for (const MemoFile::InPlace& w : memoWrites_)
        memo_->file().writeAt(w.off, w.bytes.data(), w.bytes.size());
      memoTouched_ = memoTouched_ || !memoWrites_.empty();
      file_->writeAt(recordOffset(recno), newRec, len);
      if (stamp) head_.write(1, date, 3);
      if (syncJournal_) syncFiles();
    });
  } catch (...) {
    memoWrites_.clear();
    throw;
  }
  memoWrites_.clear();
  dateStamped_ = dateStamped_ || stamp;
  notifyCommit(c);
}

void Table::syncFiles(bool together) {
  inParallel(together, {[this] { file_->sync(); },
                        [this] {
                          if (memo_ && memoTouched_) memo_->file().sync();
                        }});
  memoTouched_ = false;
}

void Table::syncFolder() { env_->syncDir(path_); }

void Table::withRecordLock(std::uint32_t recno, const std::function<void(const char* old)>& write) {
  if (readOnly_) throw Error(ErrorCode::Invalid, "table " + name(path_) + " is open read-only");
  // A record this batch appended is the batch's alone until its commit:
  // nobody else can read it, so its lock (and the look at the journal that
  // comes with a lock, round trips on a share) would keep nobody out.
  const bool ownAppend = batching_ && recno >= batchFirst_ && recno <= count_;
  const bool autoLock = !ownAppend && !recordLockedHere(recno);
  if (autoLock) lockRecord(recno);
  try {
    std::vector<char> old(static_cast<std::size_t>(header_.recordLength));
    readRecord(recno, old.data());
    write(old.data());
  } catch (...) {
    if (autoLock) unlockRecord(recno);
    throw;
  }
  // A batch's rewrite reaches the file at its commit: nobody may read the
  // record or build on it meanwhile.
  if (autoLock && batching_ && batchNew_.count(recno))
    batchLocks_.push_back(recno);
  else if (autoLock)
    unlockRecord(recno);
}

void Table::update(std::uint32_t recno, Row& rec) {
  withRecordLock(recno, [&](const char* old) {
    Row next(rec);
    // Shared, a row read from this very record writes what it changed since.
    if (!exclusive_ && rec.base() && rec.recno() == recno) {
      const MergedRecord merged = mergeRecord(*this, rec, old);
      if (!merged.changed) {
        rec.load(old);
        rec.setRecno(recno);
        return;
      }
      next.load(merged.record.data());
      for (const auto& [f, content] : merged.memos) next.memos_[static_cast<std::size_t>(f)] = content;
    }
    recordBeingWritten_ = recno;
    try {
      writeMemos(next, old);
    } catch (...) {
      memoWrites_.clear();
      throw;
    }
    rewriteRecord(recno, old, next.data(), ChangeKind::Update);
    rec = next;
    rec.setRecno(recno);
    rec.setBase(rec.data());
  });
}

void Table::setDeleted(std::uint32_t recno, bool deleted) {
  withRecordLock(recno, [&](const char* old) {
    std::vector<char> next(old, old + header_.recordLength);
    next[0] = deleted ? '*' : ' ';
    if (next[0] != old[0])
      rewriteRecord(recno, old, next.data(), deleted ? ChangeKind::Delete : ChangeKind::Recall);
  });
}

void Table::zap() {
  if (!exclusive_) throw Error(ErrorCode::Invalid, "zap needs table " + name(path_) + " opened exclusively");
  pending_.clear();
  headerDirty_ = false;
  cacheCount_ = 0;
  const char eof = '\x1A';
  file_->truncate(header_.headerLength);
  file_->writeAt(header_.headerLength, &eof, 1);
  count_ = 0;
  writeHeaderCount(0);
  if (memo_) memo_->reset();
  if (structural_) structural_->rebuilt(*this);
  for (IndexHook* h : hooks_) h->rebuilt(*this);
}

// Pack writes the new table and memo file beside the old ones (names ending
// in kPackTemp), then a marker (kPackMarker): from there on the new files
// are the table. They take the table's names (the old memo file kept aside
// until the new table has its name, so a failed rename can be taken back),
// the index is built over them, and the marker goes. A run that dies before
// the marker leaves the old files in use and the new ones as leftovers,
// which the next pack removes; one that dies after it is finished by
// whoever opens the table next (finishPack).
void Table::pack() { packWith(nullptr); }
void Table::pack(const std::vector<TagDef>& tags) { packWith(&tags); }

void Table::packWith(const std::vector<TagDef>* tags) {
  if (!exclusive_) throw Error(ErrorCode::Invalid, "pack needs table " + name(path_) + " opened exclusively");
  flush();
  const QString tmp = path_ + kPackTemp;
  const QString marker = path_ + kPackMarker;
  const QString memoFinal = memo_ ? memoPath() : QString();
  const QString memoTmp = memoFinal + kPackTemp;
  const QString memoOld = memoFinal + kPackOld;
  const auto removeTemporaries = [&] {
    try {
      env_->remove(tmp);
      if (memo_) env_->remove(memoTmp);
      env_->remove(marker);
    } catch (const Error&) {
      // Left-over temporaries do no harm; the next pack removes them.
    }
  };
  removeTemporaries();
  std::unique_ptr<File> nf;
  std::unique_ptr<MemoFile> nm;
  std::uint32_t kept = 0;
  try {
    // The last shared change's journal, done for good: once the packed
    // files have the names, it must never be found unfinished (its
    // generation is still the index's until the index is rebuilt).
    if (structural_) {
      if (auto journal = Journal::open(*env_, StructuralIndex::pathFor(*this), true, false)) {
        if (journal->hot())
          throw Error(ErrorCode::Invalid, "table " + name(path_) + " has a change to put back");
        journal->done(true);
      }
    }
    std::tie(nf, nm, kept) = writePacked(tmp, memoTmp);
    // The new files and their names on the disk before the marker makes
    // them the table; the marker on the disk before the first rename.
    syncFolder();
    env_->create(marker)->sync();
    syncFolder();
    if (nm) env_->rename(memoFinal, memoOld);
  } catch (...) {
    removeTemporaries();
    throw;
  }
  try {
    if (nm) env_->rename(memoTmp, memoFinal);
    env_->rename(tmp, path_);
  } catch (...) {
    try {
      if (nm) env_->rename(memoOld, memoFinal);
      removeTemporaries();
    } catch (const Error&) {
      // The marker stays: the next open finishes the pack instead.
    }
    throw;
  }
  syncFolder();
  if (nm) {
    try {
      env_->remove(memoOld);
    } catch (const Error&) {
    }
  }
  file_ = std::move(nf);
  head_.attach(*file_, exclusive_ ? 0 : 8);
  if (nm) {
    memo_ = std::move(nm);
    retryMemoLocks();
  }
  header_.recordCount = kept;
  count_ = kept;
  cacheCount_ = 0;
  if (tags)
    StructuralIndex::create(*this, *tags);
  else if (structural_)
    structural_->rebuilt(*this);
  for (IndexHook* h : hooks_) h->rebuilt(*this);
  env_->remove(marker);
  syncFolder();
}

void Table::finishPack(const QString& path, const OpenOptions& options) {
  Env& env = options.env ? *options.env : *standardEnv();
  const LockSettings& locks = options.locks;
  const QString marker = path + kPackMarker;
  for (;;) {
    // The table to oneself: the writer of the marker is gone, and others
    // opening now wait here.
    std::unique_ptr<File> held = env.open(path, OpenMode::ReadWrite);
    for (int a = 1; !held->tryLock(kOpenModeLockOffset, 1, LockKind::Exclusive); ++a) {
      if (locks.attempts >= 0 && a >= locks.attempts)
        throw Error(ErrorCode::Locked, "table " + name(path) + " is in use by another user");
      env.sleepMs(std::max(1, locks.delay * 10));
    }
    if (!env.exists(marker)) return;     // finished by another
    if (!held->namedBy(path)) continue;  // the packed file took the name meanwhile
    // Both cases: one may be missing while a pack moves it.
    for (const QString& memo : memoCandidatesFor(path)) {
      if (env.exists(memo + kPackTemp)) env.rename(memo + kPackTemp, memo);
      if (env.exists(memo + kPackOld)) env.remove(memo + kPackOld);
    }
    if (env.exists(path + kPackTemp)) {
      env.rename(path + kPackTemp, path);
      env.syncDir(path);
      continue;  // the packed table has the name now: hold it instead
    }
    env.syncDir(path);
    held.reset();
    // The index, built over the packed records: read leniently, since the
    // old one describes records that are gone, and rebuilt whatever the
    // opener asked for, so no open leaves the packed table behind an index
    // of the old one.
    OpenOptions o = options;
    o.exclusive = true;
    o.readOnly = false;
    o.structuralIndex = false;
    std::unique_ptr<Table> t = openTable(path, o);
    if (!env.exists(marker)) return;
    std::unique_ptr<StructuralIndex> index;
    try {
      index = StructuralIndex::open(*t);
    } catch (const Error& e) {
      // A directory that cannot be read stops every open with the index
      // and sends the user to the maintenance, which builds it anew.
      if (e.code() != ErrorCode::Corrupt) throw;
    }
    if (index) index->reindex(*t);
    t->close();
    env.remove(marker);
    env.syncDir(path);
    return;
  }
}

std::tuple<std::unique_ptr<File>, std::unique_ptr<MemoFile>, std::uint32_t> Table::writePacked(
    const QString& tmp, const QString& memoTmp) {
  std::unique_ptr<File> nf = env_->create(tmp);
  std::unique_ptr<MemoFile> nm;
  if (memo_) {
    auto mf = env_->create(memoTmp);
    MemoFile::initialize(*mf, memo_->blockSize());
    nm = std::make_unique<MemoFile>(std::move(mf), true);
  }
  // The original header bytes are kept as they are (backlink, reserved bytes).
  std::string head(header_.headerLength, '\0');
  file_->readExact(0, head.data(), head.size());
  std::uint32_t kept = 0;
  std::string out;
  const std::size_t len = header_.recordLength;
  const std::uint64_t base = header_.headerLength;
  Scanner scan(*this);
  while (scan.next()) {
    if (scan.record()[0] == '*') continue;
    std::string rec(scan.record(), len);
    for (int f : memoFields_) {
      const FieldDef& d = field(f);
      const std::uint32_t block = field::memoBlock(rec.data() + d.offset, d.width);
      if (block == 0) continue;
      std::uint32_t type = kMemoTypeText;
      const QByteArray content = memo_->read(block, &type);
      field::putMemoBlock(rec.data() + d.offset, d.width, nm->write(content, type, 0));
    }
    out += rec;
    ++kept;
    if (out.size() >= kAppendBufferBytes) {
      nf->writeAt(base + std::uint64_t(kept) * len - out.size(), out.data(), out.size());
      out.clear();
    }
  }
  out.push_back('\x1A');
  nf->writeAt(base + std::uint64_t(kept) * len - (out.size() - 1), out.data(), out.size());
  stampDate(head.data() + 1, QDate::currentDate());
  putLe32(head.data() + 4, kept);
  nf->writeAt(0, head.data(), head.size());
  if (nm) {
    nm->flush();
    nm->file().sync();
  }
  nf->sync();
  // Hold the new file exclusively before it takes the table's name, so no
  // other process can open it in between.
  if (!nf->tryLock(kOpenModeLockOffset, 1, LockKind::Exclusive))
    throw Error(ErrorCode::Locked, "cannot lock the packed copy of " + name(path_));
  return {std::move(nf), std::move(nm), kept};
}

// ------------------------------------------------------------------- Scanner

Scanner::Scanner(Table& table, std::uint32_t first, std::size_t blockBytes)
    : table_(table), claimed_(table.recordCount()), count_(claimed_), recno_(first == 0 ? 0 : first - 1) {
  table.flush();
  perBlock_ = static_cast<std::uint32_t>(
      std::max<std::size_t>(1, blockBytes / static_cast<std::size_t>(table.recordLength())));
  buf_.resize(std::size_t(perBlock_) * static_cast<std::size_t>(table.recordLength()));
}

bool Scanner::next() {
  if (recno_ >= count_) return false;
  ++recno_;
  if (recno_ >= blockFirst_ + blockCount_ || recno_ < blockFirst_) {
    const std::uint32_t n = std::min(perBlock_, count_ - recno_ + 1);
    const std::size_t len = static_cast<std::size_t>(table_.recordLength());
    const std::size_t got =
        table_.file().readAt(std::uint64_t(table_.headerLength()) + std::uint64_t(recno_ - 1) * len,
                             buf_.data(), std::size_t(n) * len);
    blockFirst_ = recno_;
    blockCount_ = static_cast<std::uint32_t>(got / len);
    if (blockCount_ == 0) {
      count_ = recno_ - 1;
      return false;
    }
  }
  cur_ = buf_.data() + std::size_t(recno_ - blockFirst_) * static_cast<std::size_t>(table_.recordLength());
  return true;
}

void Scanner::requireWhole() const {
  if (count_ < claimed_)
    throw Error(ErrorCode::Corrupt, "table " + name(table_.path()) + " claims " + std::to_string(claimed_) +
                                        " records but the file holds only " + std::to_string(count_));
}

}  // namespace velm::xbase
