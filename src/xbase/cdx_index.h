#pragma once
// A table's structural compound index: the .cdx beside the .dbf, opened by
// Table::open with the table (unless its options say not to), its tags' keys
// computed by the expression engine and kept current on every append,
// update, delete and recall.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/tag_def.h"

namespace velm::xbase {

// One tag with its compiled key and FOR expressions.
class IndexTag {
 public:
  CdxTag& cdx() const { return *cdx_; }
  const std::string& name() const { return info_.name; }
  const CdxTagInfo& info() const { return info_; }
  int keyLen() const { return info_.keyLen; }
  // Type of the key's value (of x for DESCEND(x)); Character when the key
  // expression cannot be compiled.
  Type keyType() const { return keyType_; }
  // The key expression is DESCEND(x) as a whole.
  bool descendKey() const { return descendKey_; }
  // Why keys cannot be computed (an expression that does not compile, a key
  // length that disagrees with the expression); empty when they can.
  const std::string& problem() const { return problem_; }

  // The record's key (keyLen() bytes); false when the FOR clause leaves the
  // record out. Throws Error(Invalid) when problem() is not empty.
  bool keyOf(const Record& rec, std::uint8_t* out) const;
  // The key a program seeks with, from the plain value (DESCEND() applied
  // for a DESCEND(x) key). Character values may be shorter than the key
  // (a partial seek); longer ones are cut.
  std::vector<std::uint8_t> seekKey(const Value& value) const;

 private:
  friend class StructuralIndex;
  CdxTag* cdx_ = nullptr;
  CdxTagInfo info_;
  std::optional<Expression> key_;
  std::optional<Expression> filter_;
  Type keyType_ = Type::Character;
  bool descendKey_ = false;
  std::string problem_;
  mutable std::vector<std::uint8_t> scratch_;  // keys of varying width
};

class StructuralIndex : public IndexHook {
 public:
  ~StructuralIndex() override;

  // The .cdx of a table (same folder and base name, either case); the
  // lower-case name when there is none yet.
  static QString pathFor(const Table& table);
  static QString pathFor(Env& env, const QString& dbfPath);
  // The table's structural index read for inspection or repair, or null when
  // it has no .cdx. A .cdx whose tag directory cannot be read throws
  // Error(Corrupt); a tag that cannot be read is kept, to be named and
  // rebuilt, and throws only when used.
  static std::unique_ptr<StructuralIndex> open(Table& table);
  // The index a table opens with: as open(), but any tag that cannot be read
  // throws Error(Corrupt) naming the file and the fault, so a damaged index
  // stops the open rather than a later write.
  static std::unique_ptr<StructuralIndex> openSound(Table& table);
  // Writes a new structural index with these tags over the table's records
  // (the table must be open exclusively), replacing any, and gives it to the
  // table: its writes keep it current from now on.
  static StructuralIndex& create(Table& table, const std::vector<TagDef>& tags);
  // The structural index a table opened with, or null.
  static StructuralIndex* of(Table& table);

  CdxFile& file() { return *file_; }
  const std::vector<std::unique_ptr<IndexTag>>& tags() const { return tags_; }
  IndexTag* tag(const std::string& name) const;  // case-insensitive
  std::vector<TagDef> definitions() const;

  // Adds a tag built over the table's records / removes one (exclusive use).
  IndexTag& addTag(Table& table, const TagDef& def);
  void deleteTag(Table& table, const std::string& name);
  // Rebuilds every tag from the records into a new file swapped in for the
  // old one (exclusive use).
  void reindex(Table& table);
  // Every tag against the table: each record exactly once under its key, in
  // order, FOR honoured, one entry per key in UNIQUE tags. Empty when sound,
  // else the first fault.
  std::string check(Table& table);

  void prepare(Table& table, const RecordChange& change) override;
  // Table::beginBatch and its end: the batch's changes are made in this
  // process under read locks, kept with the records they came from, and
  // written under the write lock at the commit.
  void beginBatch(Table& table);
  void commitBatch(const std::vector<BeforeImage>& before, const std::function<void()>& write, DoneTurn turn = {});
  void lockForCommit();  // CdxPager::lockForCommit
  bool tryLockForCommit();
  void letGoCommitLock();
  void abandonBatch();
  bool writeWith(Table& table, const std::vector<BeforeImage>& before,
                 const std::function<void()>& write) override;
  void abandon(Table& table) override;
  void locked(Table& table) override;
  void rebuilt(Table& table) override;
  void flush(Table& table) override;
  void close(Table& table) override;
  void forgetOverwritten(Table& table) override;

 private:
  StructuralIndex() = default;
  void attach(Table& table, std::unique_ptr<CdxFile> file);
  void redefine(Table& table, const std::vector<TagDef>& defs);
  // The lowest record other than `skip` whose key in `tag` is `key`; 0 if none.
  static std::uint32_t nextHolder(Table& table, const IndexTag& tag, const std::vector<std::uint8_t>& key,
                                  std::uint32_t skip);
  static std::unique_ptr<CdxFile> writeFile(Table& table, const QString& path,
                                            const std::vector<TagDef>& defs);
  // The tree changes of one record change; with `keepUndo` what they did is
  // noted in undo_ to be taken back should a later one fail.
  void apply(Table& table, const RecordChange& change, bool keepUndo);

  QString path_;
  std::unique_ptr<CdxFile> file_;
  // Scratch of prepare(), kept to spare an allocation per record.
  struct Undo {
    CdxTag* tag;
    bool inserted;
    std::size_t keyAt;  // in undoKeys_
    std::uint32_t recno;
  };
  std::vector<Undo> undo_;
  std::vector<std::uint8_t> undoKeys_;
  std::vector<std::uint8_t> oldKey_, newKey_;
  bool held_ = false;  // shared mode: prepare()'s change waits for the table's writes
  // The changes of the batch in hand, made again should another user's
  // change leave the pages they were made on stale.
  struct Logged {
    ChangeKind kind;
    std::uint32_t recno;
    bool hasOld;
    std::string oldRecord, newRecord;
  };
  std::vector<Logged> batchLog_;
  std::vector<std::unique_ptr<IndexTag>> tags_;
};

// The index's read lock held over a walk: each step inside it takes the lock
// again without a call to the system. Nothing when the table has no index.
class IndexReadLock {
 public:
  explicit IndexReadLock(Table& table) : index_(StructuralIndex::of(table)) {
    if (index_) index_->file().lock(false);
  }
  ~IndexReadLock() {
    if (index_) index_->file().unlock();
  }
  IndexReadLock(const IndexReadLock&) = delete;
  IndexReadLock& operator=(const IndexReadLock&) = delete;

 private:
  StructuralIndex* index_;
};

// Gives `dst` a structural index with the tags of `src`'s, built over dst's
// records (dst open exclusively). Nothing happens when src has none.
void copyStructuralIndex(Table& src, Table& dst);

}  // namespace velm::xbase
