/*
 * Keeps a table's structural index (the .cdx beside its .dbf) in step with its records, over the
 * raw-key CdxFile layer. attach compiles each tag's key and FOR expressions into an IndexTag, and
 * keyOf and seekKey turn records and seek values into the tag's raw keys. A record change goes
 * through prepare, which applies it under the index's write lock and keeps undo entries. In shared
 * mode the lock stays held until writeWith commits it with the table's own writes, or abandon
 * drops it. Creating, reindexing and adding tags rewrite the whole file under a temporary name and
 * rename it over the old one.
 */
#include "xbase/cdx_index.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

namespace velm::xbase {

namespace {

// Strips blanks only, not tabs; an all-blank string gives an empty one.
std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// True when the whole expression is one DESCEND( ... ) call.
bool wholeDescend(const std::string& expr) {
  const std::string t = upperAscii(trimmed(expr));
  // rfind at position 0 is a prefix test; the closing parenthesis must also be the last character.
  if (t.rfind("DESCEND", 0) != 0 || t.back() != ')') return false;
  // 7 is the length of "DESCEND"; blanks may stand before its parenthesis.
  std::size_t i = 7;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i >= t.size() || t[i] != '(') return false;
  // Parentheses inside quoted strings are not counted. The call must close exactly at the end, so
  // "DESCEND(A)+DESCEND(B)" is false: depth first returns to zero at the tenth character, not the
  // last.
  int depth = 0;
  char quote = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i == t.size() - 1;
    }
  }
  return false;
}

// Logical keys are stored as 'T' or 'F' bytes (see seekKey), so they take blank padding like
// character keys.
CdxKeyKind kindOf(Type t) {
  return t == Type::Character || t == Type::Logical ? CdxKeyKind::Character : CdxKeyKind::Binary;
}

std::string tableName(const Table& t) { return QFileInfo(t.path()).fileName().toStdString(); }

void requireExclusive(const Table& t, const char* what) {
  if (!t.exclusive())
    throw Error(ErrorCode::Locked,
                std::string(what) + " needs table " + tableName(t) + " opened exclusively");
}

// Keys of every record for a set of tags, gathered in one pass.
struct Gathered {
  std::vector<std::uint8_t> keys;
  std::vector<std::uint32_t> recnos;
};

// One scan of the table fills every tag's key list. Room for one key per record is reserved up
// front, and a record that fails a tag's FOR clause gives back its bytes.
std::vector<Gathered> gather(Table& table, const std::vector<const IndexTag*>& tags) {
  std::vector<Gathered> out(tags.size());
  const std::uint32_t count = table.recordCount();
  for (std::size_t i = 0; i < tags.size(); ++i) {
    out[i].keys.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(tags[i]->keyLen()));
    out[i].recnos.reserve(count);
  }
  Scanner scan(table);
  while (scan.next()) {
    const RowView row = scan.view();
    for (std::size_t i = 0; i < tags.size(); ++i) {
      Gathered& g = out[i];
      const std::size_t at = g.keys.size();
      g.keys.resize(at + static_cast<std::size_t>(tags[i]->keyLen()));
      // keyOf writes straight into the space just added; on false the resize below takes it back.
      if (tags[i]->keyOf(row, g.keys.data() + at))
        g.recnos.push_back(scan.recno());
      else
        g.keys.resize(at);
    }
  }
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // After this sort, equal keys stand together in rising record number.
    cdxSortEntries(tags[i]->keyLen(), out[i].keys, out[i].recnos);
    if (!tags[i]->info().unique) continue;
    // One entry per key: the lowest record number, as a build over existing
    // records gives.
    Gathered& g = out[i];
    const auto kl = static_cast<std::size_t>(tags[i]->keyLen());
    std::size_t w = 0;
    for (std::size_t r = 0; r < g.recnos.size(); ++r) {
      // Compares with the last entry kept, not the previous input. Sorted A/3, A/5, B/2 becomes
      // A/3, B/2.
      if (w > 0 && std::memcmp(g.keys.data() + (w - 1) * kl, g.keys.data() + r * kl, kl) == 0) continue;
      if (w != r) std::memcpy(g.keys.data() + w * kl, g.keys.data() + r * kl, kl);
      g.recnos[w++] = g.recnos[r];
    }
    g.recnos.resize(w);
    g.keys.resize(w * kl);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- IndexTag

bool IndexTag::keyOf(const Record& rec, std::uint8_t* out) const {
  // A tag whose expressions could not be compiled fails at first use rather than at open.
  if (!problem_.empty()) throw Error(ErrorCode::Invalid, "index tag " + name() + ": " + problem_);
  if (filter_ && !filter_->matches(rec)) return false;
  const int exprLen = key_->keyLength();
  // Fast path: the expression is exactly as wide as the stored key.
  if (exprLen == keyLen()) {
    key_->evalKey(rec, out);
    return true;
  }
  // Otherwise the key is cut or blank-padded to keyLen. With keyLen 10, a 12-byte result keeps its
  // first 10 bytes, and an 8-byte one gets 2 blanks.
  scratch_.resize(static_cast<std::size_t>(exprLen));
  key_->evalKey(rec, scratch_.data());
  const auto n = static_cast<std::size_t>(std::min(exprLen, keyLen()));
  std::memcpy(out, scratch_.data(), n);
  std::memset(out + n, ' ', static_cast<std::size_t>(keyLen()) - n);
  return true;
}

std::vector<std::uint8_t> IndexTag::seekKey(const Value& v) const {
  std::vector<std::uint8_t> k;
  switch (keyType_) {
    case Type::Character: {
      // The text is cut to keyLen but not padded, so a shorter value seeks a prefix.
      k.assign(v.text.begin(), v.text.end());
      if (k.size() > static_cast<std::size_t>(keyLen())) k.resize(static_cast<std::size_t>(keyLen()));
      break;
    }
    case Type::Logical:
      k.push_back(v.logical ? 'T' : 'F');
      break;
    case Type::Numeric:
    case Type::Date:
    case Type::DateTime: {
      double n = v.number;
      if (v.type == Type::Date) n = v.julian;
      // A date-time adds the day fraction; 43200000 ms (noon) adds 0.5.
      if (v.type == Type::DateTime) n = v.julian + static_cast<double>(v.millis) / 86400000.0;
      k.resize(8);
      encodeNumericKey(n, k.data());
      break;
    }
  }
  // Only when the whole key expression is one DESCEND() call, every byte of the seek key is
  // inverted.
  if (descendKey_)
    for (auto& b : k) b = static_cast<std::uint8_t>(~b);
  return k;
}

// ---------------------------------------------------------------- StructuralIndex

StructuralIndex::~StructuralIndex() = default;

QString StructuralIndex::pathFor(const Table& table) { return pathFor(table.env(), table.path()); }

namespace {

// The names the .cdx beside `dbf` may have, in the cases writers use, and
// the one a new index takes.
struct IndexNames {
  std::array<QString, 3> existing;
  QString fresh;
};

// A dot counts as the extension only after the last slash, so "a.b/t" has none. The new name is
// upper-case only when the extension has letters, all upper-case: "DBF" gives .CDX, "dbf" or "123"
// give .cdx.
IndexNames indexNamesFor(const QString& dbf) {
  const int dot = dbf.lastIndexOf('.');
  const int slash = dbf.lastIndexOf('/');
  const QString base = dot > slash ? dbf.left(dot) : dbf;
  const QString ext = dot > slash ? dbf.mid(dot + 1) : QString();
  const bool upperExt = ext == ext.toUpper() && ext != ext.toLower();
  return {{base + QStringLiteral(".cdx"), base + QStringLiteral(".CDX"), base + QStringLiteral(".Cdx")},
          base + (upperExt ? QStringLiteral(".CDX") : QStringLiteral(".cdx"))};
}

// The .cdx beside `dbf` that exists, or (found false) the name a new one takes.
QString indexPathFor(Env& env, const QString& dbf, bool& found) {
  // Existing names are tried in the order .cdx, .CDX, .Cdx; the first that exists wins.
  const IndexNames names = indexNamesFor(dbf);
  found = true;
  for (const QString& name : names.existing)
    if (env.exists(name)) return name;
  found = false;
  return names.fresh;
}

}  // namespace

QString StructuralIndex::pathFor(Env& env, const QString& dbf) {
  bool found = false;
  return indexPathFor(env, dbf, found);
}

std::unique_ptr<StructuralIndex> StructuralIndex::open(Table& table) {
  // Opened straight away under each name it may have: a missing index is
  // the open's NotFound, not a look-up first (a round trip on a share).
  std::unique_ptr<File> file;
  for (const QString& name : indexNamesFor(table.path()).existing) {
    try {
      file = table.env().open(name, table.readOnly() ? OpenMode::ReadOnly : OpenMode::ReadWrite);
      break;
    } catch (const Error& e) {
      // NotFound only moves on to the next name; any other error ends the open.
      if (e.code() != ErrorCode::NotFound) throw;
    }
  }
  // No index under any name is not an error: the table has none.
  if (!file) return nullptr;
  const auto access = table.exclusive() ? CdxFile::Access::Exclusive : CdxFile::Access::Shared;
  std::unique_ptr<StructuralIndex> idx(new StructuralIndex);
  // An inspecting table opens without putting back a half-done change.
  idx->attach(table, CdxFile::open(table.env(), std::move(file), access, table.readOnly(), !table.inspecting()));
  return idx;
}

std::unique_ptr<StructuralIndex> StructuralIndex::openSound(Table& table) {
  std::unique_ptr<StructuralIndex> idx = open(table);
  if (idx)
    for (const CdxTag* t : idx->file_->tags())
      if (!t->damage().empty()) throw Error(ErrorCode::Corrupt, t->damage());
  return idx;
}

StructuralIndex* StructuralIndex::of(Table& table) {
  // Null when the table has no structural index or one of another kind.
  return dynamic_cast<StructuralIndex*>(table.structuralIndex());
}

void StructuralIndex::attach(Table& table, std::unique_ptr<CdxFile> file) {
  path_ = file->path();
  file_ = std::move(file);
  // The journal gets bare file names; the table's files sit in the index's folder. An empty memo
  // name means no memo file.
  file_->setJournal(
      QFileInfo(table.path()).fileName().toStdString(),
      table.hasMemoFile() ? QFileInfo(table.memoPath()).fileName().toStdString() : std::string(),
      table.syncJournal());
  tags_.clear();
  for (CdxTag* c : file_->tags()) {
    auto t = std::make_unique<IndexTag>();
    t->cdx_ = c;
    t->info_ = c->info();
    t->descendKey_ = wholeDescend(c->info().keyExpr);
    try {
      // Compile errors are kept in problem_ instead of thrown, so the index still opens and a
      // damaged tag fails only when keyOf uses it.
      t->key_ = Expression::parse(c->info().keyExpr, table);
      t->keyType_ = t->key_->type();
      if (!c->info().forExpr.empty()) {
        t->filter_ = Expression::parse(c->info().forExpr, table);
        if (t->filter_->type() != Type::Logical) t->problem_ = "FOR expression is not logical";
      }
      // A key of varying width (TRIM(), IIF()) was cut or padded to the tag's
      // length by its writer; a fixed one must fit exactly.
      if (t->key_->keyLength() < 1)
        t->problem_ = "key expression has no bounded length";
      else if (t->key_->keyLength() != c->keyLen() &&
               (t->keyType_ != Type::Character || t->key_->fixedWidth()))
        t->problem_ = "key length " + std::to_string(c->keyLen()) + " does not match the key expression (" +
                      std::to_string(t->key_->keyLength()) + ")";
    } catch (const Error& e) {
      t->problem_ = e.what();
    }
    // The key's type decides blank or zero padding in the tag's leaves.
    c->setKind(kindOf(t->keyType_));
    tags_.push_back(std::move(t));
  }
}

IndexTag* StructuralIndex::tag(const std::string& name) const {
  // Stored tag names are upper-case, so upper-casing the argument makes the look-up
  // case-insensitive.
  const std::string up = upperAscii(name);
  for (const auto& t : tags_)
    if (t->name() == up) return t.get();
  return nullptr;
}

// Definitions in tag order: what reindex and addTag feed back to redefine.
std::vector<TagDef> StructuralIndex::definitions() const {
  std::vector<TagDef> out;
  for (const auto& t : tags_) {
    const CdxTagInfo& i = t->info();
    out.push_back({i.name, i.keyExpr, i.forExpr, i.unique, i.descending});
  }
  return out;
}

std::unique_ptr<CdxFile> StructuralIndex::writeFile(Table& table, const QString& path,
                                                    const std::vector<TagDef>& defs) {
  std::vector<std::unique_ptr<IndexTag>> compiled;
  std::vector<const IndexTag*> list;
  std::vector<CdxTagInfo> infos;
  for (const TagDef& d : defs) {
    auto t = std::make_unique<IndexTag>();
    const std::string name = upperAscii(d.name);
    // Every definition is compiled and checked before any record is read or any file is made, so a
    // bad tag leaves nothing behind.
    try {
      t->key_ = Expression::parse(d.key, table);
      if (!d.forExpr.empty()) t->filter_ = Expression::parse(d.forExpr, table);
    } catch (const Error& e) {
      throw Error(ErrorCode::Invalid, "index tag " + name + ": " + e.what());
    }
    if (t->filter_ && t->filter_->type() != Type::Logical)
      throw Error(ErrorCode::Invalid, "index tag " + name + ": FOR expression is not logical");
    const int keyLen = t->key_->keyLength();
    // The length bound comes from the page format (cdx::kMaxKeyLen).
    if (keyLen < 1 || keyLen > cdx::kMaxKeyLen)
      throw Error(ErrorCode::Invalid,
                  "index tag " + name + ": key expression '" + d.key + "' is not 1 to 240 bytes long");
    t->keyType_ = t->key_->type();
    t->info_ = {name, d.key, d.forExpr, keyLen, d.unique, d.descending};
    infos.push_back(t->info_);
    list.push_back(t.get());
    compiled.push_back(std::move(t));
  }
  // One table scan serves all tags.
  std::vector<Gathered> keys = gather(table, list);
  auto file = CdxFile::create(table.env(), path, CdxFile::Access::Exclusive);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    CdxTag& tag = file->addTag(infos[i], kindOf(compiled[i]->keyType_));
    tag.build(keys[i].keys.data(), keys[i].recnos.data(), keys[i].recnos.size());
    // Each tag's gathered keys are freed once built, so only the remaining tags' lists stay in
    // memory.
    keys[i] = Gathered();
  }
  // On the disk before it takes the index's name: a power cut after the
  // rename must not leave a name over pages that never got there.
  file->sync();
  return file;
}

StructuralIndex& StructuralIndex::create(Table& table, const std::vector<TagDef>& tags) {
  requireExclusive(table, "creating an index");
  // A table that already has an index gets it rewritten in place.
  if (StructuralIndex* cur = of(table)) {
    cur->redefine(table, tags);
    return *cur;
  }
  std::unique_ptr<StructuralIndex> idx(new StructuralIndex);
  idx->path_ = pathFor(table);
  idx->redefine(table, tags);
  // Mark the table as having a structural index (header byte 28).
  char flags = 0;
  // Read-modify-write of the flag byte, keeping its other bits.
  table.file().readExact(28, &flags, 1);
  flags = static_cast<char>(flags | kFlagStructuralIndex);
  table.file().writeAt(28, &flags, 1);
  StructuralIndex& own = *idx;
  table.structural_ = std::move(idx);
  return own;
}

void StructuralIndex::redefine(Table& table, const std::vector<TagDef>& defs) {
  // A new file written beside the old one and renamed over it: a failure
  // half-way leaves the old index as it was.
  const QString tmp = path_ + QStringLiteral(".tmp");
  // The temporary file is closed before it is renamed.
  writeFile(table, tmp, defs).reset();
  // The old tags and file are dropped before the rename puts the new file at their path.
  tags_.clear();
  file_.reset();
  table.env().rename(tmp, path_);
  // Makes the rename itself reach the disk.
  table.env().syncDir(path_);
  // The journal comes with the index, so shared users find it at their open
  // and none has to look for it at every lock. The table is ours alone here:
  // making it cannot empty a journal in use.
  Journal::open(table.env(), path_, true, true);
  // Reopened exclusive; requireExclusive in each caller guarantees the table is too.
  attach(table, CdxFile::open(table.env(), path_, CdxFile::Access::Exclusive));
}

void StructuralIndex::reindex(Table& table) {
  requireExclusive(table, "reindexing");
  redefine(table, definitions());
}

IndexTag& StructuralIndex::addTag(Table& table, const TagDef& def) {
  requireExclusive(table, "adding an index tag");
  // The duplicate check is case-insensitive, like tag().
  if (tag(def.name)) throw Error(ErrorCode::Invalid, "index tag " + upperAscii(def.name) + " already exists");
  std::vector<TagDef> defs = definitions();
  defs.push_back(def);
  redefine(table, defs);
  // The tag is looked up again: redefine replaced every IndexTag.
  return *tag(def.name);
}

void StructuralIndex::deleteTag(Table& table, const std::string& name) {
  requireExclusive(table, "deleting an index tag");
  IndexTag* t = tag(name);
  if (!t) throw Error(ErrorCode::NotFound, "no index tag " + name);
  const std::string up = t->name();
  // The IndexTag goes first, as it refers to the CdxTag about to be deleted.
  tags_.erase(std::find_if(tags_.begin(), tags_.end(), [t](const auto& p) { return p.get() == t; }));
  file_->deleteTag(up);
  file_->flush();
}

void StructuralIndex::apply(Table& table, const RecordChange& c, bool keepUndo) {
  // Each logged change keeps its key's offset into undoKeys_, so one growing buffer holds all keys
  // of the change.
  auto record = [&](CdxTag& tag, bool inserted, const std::vector<std::uint8_t>& key, std::uint32_t recno) {
    if (!keepUndo) return;
    undo_.push_back({&tag, inserted, undoKeys_.size(), recno});
    undoKeys_.insert(undoKeys_.end(), key.begin(), key.end());
  };
  auto insert = [&](CdxTag& tag, const std::vector<std::uint8_t>& key, std::uint32_t recno) {
    tag.insert(key.data(), recno);
    record(tag, true, key, recno);
  };
  auto remove = [&](CdxTag& tag, const std::vector<std::uint8_t>& key, std::uint32_t recno) {
    // A remove that found nothing is not logged, so undo never inserts what was never there.
    if (tag.remove(key.data(), recno)) record(tag, false, key, recno);
  };
  const RowView now(&table, c.newRecord, c.recno);
  // Member buffers, reused for every tag and call.
  std::vector<std::uint8_t>& oldKey = oldKey_;
  std::vector<std::uint8_t>& newKey = newKey_;
  for (const auto& t : tags_) {
    oldKey.resize(static_cast<std::size_t>(t->keyLen()));
    newKey.resize(static_cast<std::size_t>(t->keyLen()));
    const bool inNew = t->keyOf(now, newKey.data());
    bool inOld = false;
    if (c.oldRecord) {
      inOld = t->keyOf(RowView(&table, c.oldRecord, c.recno), oldKey.data());
      // Unchanged membership and key: this tag needs no work.
      if (inOld == inNew && (!inNew || oldKey == newKey)) continue;
    }
    CdxTag& cdx = t->cdx();
    if (!t->info().unique) {
      if (inOld) remove(cdx, oldKey, c.recno);
      if (inNew) insert(cdx, newKey, c.recno);
      continue;
    }
    // A UNIQUE tag holds each key once, under the lowest record number
    // that has it: what a rebuild over the records gives.
    const bool held = inOld && cdx.findKey(oldKey.data()) == c.recno;
    if (held) remove(cdx, oldKey, c.recno);
    if (inNew) {
      const std::uint32_t holder = cdx.findKey(newKey.data());
      // The lowest record number wins. If record 5 holds K and record 3 takes K, (K,5) is removed
      // and (K,3) inserted; if record 7 takes K, nothing changes.
      if (holder == 0 || holder > c.recno) {
        if (holder) remove(cdx, newKey, holder);
        insert(cdx, newKey, c.recno);
      }
    }
    if (held) {
      // The key this record gave up passes to another record that has it, if any.
      if (const std::uint32_t next = nextHolder(table, *t, oldKey, c.recno)) insert(cdx, oldKey, next);
    }
  }
}

void StructuralIndex::prepare(Table& table, const RecordChange& c) {
  if (!file_) return;
  // Undo entries are for this change only.
  undo_.clear();
  undoKeys_.clear();
  // Shared mode: the lock is held until the table has written the record
  // (writeWith), so one journal covers the index and the table. In a batch
  // it is a read lock, and the change waits in this process for the
  // batch's commit.
  file_->lock(true);
  try {
    apply(table, c, true);
  } catch (...) {
    // The record is not written; take back what this change did.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
      try {
        const std::uint8_t* key = undoKeys_.data() + it->keyAt;
        if (it->inserted)
          it->tag->remove(key, it->recno);
        else
          it->tag->insert(key, it->recno);
      } catch (...) {
      }
    }
    try {
      file_->discard();
    } catch (...) {
    }
    throw;
  }
  // Only shared mode keeps the lock, until writeWith or abandon. In a batch, the old and new
  // records are copied so the batch's commit can apply them again.
  if (file_->access() == CdxFile::Access::Shared) {
    held_ = true;
    if (file_->pager().inBatch())
      batchLog_.push_back({c.kind, c.recno, c.oldRecord != nullptr,
                           c.oldRecord ? std::string(c.oldRecord, static_cast<std::size_t>(table.recordLength()))
                                       : std::string(),
                           std::string(c.newRecord, static_cast<std::size_t>(table.recordLength()))});
  } else {
    file_->unlock();
  }
}

bool StructuralIndex::writeWith(Table&, const std::vector<BeforeImage>& before,
                                const std::function<void()>& write) {
  // False when prepare left no lock held (exclusive mode, or no index file).
  if (!held_) return false;
  held_ = false;
  file_->commit(before, write);
  return true;
}

void StructuralIndex::abandon(Table&) {
  if (!held_) return;
  held_ = false;
  // The record prepare logged last belongs to the change being dropped.
  if (file_->pager().inBatch() && !batchLog_.empty()) batchLog_.pop_back();
  file_->discard();
}

void StructuralIndex::beginBatch(Table& table) {
  if (!file_ || file_->access() != CdxFile::Access::Shared) return;
  batchLog_.clear();
  // The callback applies every logged change again without undo, and reports whether there was
  // any.
  file_->pager().beginBatch([this, &table] {
    for (const Logged& l : batchLog_)
      apply(table, {l.kind, l.recno, l.hasOld ? l.oldRecord.data() : nullptr, l.newRecord.data()}, false);
    return !batchLog_.empty();
  });
}

void StructuralIndex::commitBatch(const std::vector<BeforeImage>& before, const std::function<void()>& write,
                                  DoneTurn turn) {
  // Empties the log however commitBatch ends, exception included.
  struct Clear {
    std::vector<Logged>& log;
    ~Clear() { log.clear(); }
  } clear{batchLog_};
  file_->pager().commitBatch(before, write, turn);
}

void StructuralIndex::lockForCommit() {
  if (file_) file_->pager().lockForCommit();
}

bool StructuralIndex::tryLockForCommit() { return !file_ || file_->pager().tryLockForCommit(); }

void StructuralIndex::letGoCommitLock() {
  if (file_) file_->pager().letGoCommitLock();
}

void StructuralIndex::abandonBatch() {
  // Tells the pager whether any change was logged before it discards the batch.
  const bool changed = !batchLog_.empty();
  batchLog_.clear();
  if (file_) file_->pager().discardBatch(changed);
}

void StructuralIndex::locked(Table&) {
  // A half-done change left by another writer is put back whenever the table is locked.
  if (file_) file_->recover();
}

std::uint32_t StructuralIndex::nextHolder(Table& table, const IndexTag& tag,
                                          const std::vector<std::uint8_t>& key, std::uint32_t skip) {
  // UNIQUE tags are rare and their keys change seldom: a pass over the
  // records costs less than a second index would.
  std::vector<std::uint8_t> k(key.size());
  Scanner scan(table);
  while (scan.next()) {
    // The record giving up the key is skipped.
    if (scan.recno() == skip) continue;
    // keyOf is false for records the FOR clause filters out, so they never take the key.
    if (tag.keyOf(scan.view(), k.data()) && k == key) return scan.recno();
  }
  // 0: no other record has the key, so it leaves the tag.
  return 0;
}

// Needs the table exclusive, as reindex does.
void StructuralIndex::rebuilt(Table& table) { reindex(table); }

void StructuralIndex::flush(Table&) {
  if (file_) file_->flush();
}

void StructuralIndex::close(Table&) {
  if (file_) file_->flush();
  // The tags go before the file, as each refers to its CdxTag.
  tags_.clear();
  file_.reset();
}

void StructuralIndex::forgetOverwritten(Table&) {
  if (file_) file_->wipeJournal();
}

std::string StructuralIndex::check(Table& table) {
  std::vector<const IndexTag*> list;
  for (const auto& t : tags_) {
    // A tag that failed to compile, or whose tree is broken, ends the check at once; records are
    // compared only when all tags pass.
    if (!t->problem().empty()) return "tag " + t->name() + ": " + t->problem();
    try {
      t->cdx().verify();
    } catch (const Error& e) {
      return "tag " + t->name() + ": " + e.what();
    }
    list.push_back(t.get());
  }
  std::vector<Gathered> expected = gather(table, list);
  const std::uint32_t count = table.recordCount();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const IndexTag& t = *list[i];
    const auto kl = static_cast<std::size_t>(t.keyLen());
    const Gathered& g = expected[i];
    const std::string prefix = "tag " + t.name() + ": ";
    // The tag walked in ascending key order against the expected entries.
    CdxCursor c(t.cdx());
    const bool desc = t.info().descending;
    std::size_t j = 0;
    std::vector<std::uint8_t> prevKey;
    // A DESCENDING tag's cursor walks high to low, so last() and prior() give ascending order, the
    // order of the sorted expected entries.
    for (bool ok = desc ? c.last() : c.first(); ok; ok = desc ? c.prior() : c.next()) {
      const std::uint32_t r = c.recno();
      // Record numbers run from 1 to recordCount.
      if (r == 0 || r > count)
        return prefix + "entry for record " + std::to_string(r) + ", which does not exist";
      // For UNIQUE tags only the key is compared; the record is re-read to confirm it has that
      // key.
      if (t.info().unique) {
        // Any qualifying record with the key may hold it; one entry per key.
        if (!prevKey.empty() && std::memcmp(prevKey.data(), c.key(), kl) == 0)
          return prefix + "two entries for the key of record " + std::to_string(r);
        prevKey.assign(c.key(), c.key() + kl);
        if (j >= g.recnos.size() || std::memcmp(g.keys.data() + j * kl, c.key(), kl) != 0) {
          // Expected key lower than the tag's: an expected entry was skipped.
          if (j < g.recnos.size() && std::memcmp(g.keys.data() + j * kl, c.key(), kl) < 0)
            return prefix + "record " + std::to_string(g.recnos[j]) + " is missing";
          return prefix + "record " + std::to_string(r) + " is under a key it does not have";
        }
        std::vector<std::uint8_t> k(kl);
        std::vector<char> buf(static_cast<std::size_t>(table.recordLength()));
        table.readRecord(r, buf.data());
        if (!t.keyOf(RowView(&table, buf.data(), r), k.data()) || std::memcmp(k.data(), c.key(), kl) != 0)
          return prefix + "record " + std::to_string(r) + " is under a key it does not have";
        ++j;
        continue;
      }
      // A non-UNIQUE entry matches when both key and record number agree.
      if (j < g.recnos.size() && g.recnos[j] == r && std::memcmp(g.keys.data() + j * kl, c.key(), kl) == 0) {
        ++j;
        continue;
      }
      // Name the first difference the way a person would look for it.
      const bool expectedEarlier =
          j < g.recnos.size() && (std::memcmp(g.keys.data() + j * kl, c.key(), kl) < 0 ||
                                  (std::memcmp(g.keys.data() + j * kl, c.key(), kl) == 0 && g.recnos[j] < r));
      if (expectedEarlier)
        return prefix + "record " + std::to_string(g.recnos[j]) + " is missing or out of place";
      return prefix + "record " + std::to_string(r) + " is under a wrong key, out of order or filtered out";
    }
    // Expected entries left after the walk are missing from the tag.
    if (j < g.recnos.size()) return prefix + "record " + std::to_string(g.recnos[j]) + " is missing";
  }
  // Empty: every tag agrees with the records.
  return {};
}

void copyStructuralIndex(Table& src, Table& dst) {
  StructuralIndex* s = StructuralIndex::of(src);
  // Nothing to copy when the source has no index or no tags. create needs the destination opened
  // exclusively and builds keys from its own records.
  if (!s || s->tags().empty()) return;
  StructuralIndex::create(dst, s->definitions());
}

}  // namespace velm::xbase
