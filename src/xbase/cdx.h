#pragma once
// Compound (CDX) index files: a tag directory and one B-tree of compact pages
// per tag, readable and writable by other FoxPro-compatible engines.
//
// This layer knows raw keys only: a key is exactly keyLen bytes, already
// encoded (character keys blank-padded, numeric and date keys as ordered
// doubles). Evaluating key expressions belongs to the layer above.
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "xbase/cdx_page.h"
#include "xbase/cdx_pager.h"
#include "xbase/env.h"
#include "xbase/journal.h"

namespace velm::xbase {

// What trailing counts in leaves stand for: blanks for character keys, zero
// bytes for numeric, date and date-time keys. Not stored in the file, so the
// opener says it (the expression's type decides).
enum class CdxKeyKind { Character, Binary };

struct CdxTagInfo {
  std::string name;     // up to 10 characters, stored upper-case
  std::string keyExpr;  // cp1252 bytes as stored
  std::string forExpr;  // empty when the tag has no FOR clause
  int keyLen = 0;
  bool unique = false;
  bool descending = false;
};

class CdxFile;

// Upper-cases the ASCII letters of a name (tag names, key expressions);
// other bytes stay as they are.
std::string upperAscii(std::string s);

class CdxTag {
 public:
  const CdxTagInfo& info() const { return info_; }
  const std::string& name() const { return info_.name; }
  int keyLen() const { return info_.keyLen; }
  CdxKeyKind kind() const { return kind_; }
  void setKind(CdxKeyKind kind);
  CdxFile& file() const { return *file_; }

  // The tree in ascending key order; DESCENDING only changes how cursors
  // walk it. Keys are keyLen bytes. Insert of an entry already present does
  // nothing; remove returns false when the entry is absent.
  void insert(const std::uint8_t* key, std::uint32_t recno);
  bool remove(const std::uint8_t* key, std::uint32_t recno);
  // True when some entry has exactly this key (UNIQUE tags keep one).
  bool hasKey(const std::uint8_t* key);
  // Replaces every entry. `keys` holds n keys back to back, sorted with
  // their record numbers (see cdxSortEntries); pages are filled completely.
  void build(const std::uint8_t* keys, const std::uint32_t* recnos, std::size_t n);
  // Walks the whole tree and checks its structure (order, interior keys,
  // sibling links, equal depth, no page twice); returns the entry count or
  // throws Error(Corrupt) naming the fault.
  std::uint64_t verify();
  // Why the tag's header cannot be used (a root outside the file, a key
  // length out of range); empty when it can. A damaged tag still has its
  // name and expressions, so it can be rebuilt.
  const std::string& damage() const { return damage_; }
  // The record holding `key`, 0 when none (the lowest numbered one).
  std::uint32_t findKey(const std::uint8_t* key);

 private:
  friend class CdxFile;
  friend class CdxCursor;
  struct Pos {
    cdx::Node* leaf = nullptr;
    int idx = 0;
  };
  CdxTag(CdxFile* file, std::uint32_t header);
  std::uint8_t pad() const { return kind_ == CdxKeyKind::Character ? ' ' : 0; }
  cdx::Node* node(std::uint32_t off);
  cdx::Node* rootNode();
  // First entry with key[0:len] >= p (cmpRecno: with (key, recno) >= (p, recno)).
  Pos lowerBound(const std::uint8_t* p, int len, const std::uint32_t* recno);
  // First entry with key[0:len] > p.
  Pos upperBound(const std::uint8_t* p, int len);
  // Last entry with key[0:len] <= p.
  Pos lastAtMost(const std::uint8_t* p, int len);
  Pos firstPos();
  Pos lastPos();
  bool stepForward(Pos& pos, int& hops);
  bool stepBack(Pos& pos, int& hops);
  void fixMaxUpwards(std::vector<std::pair<cdx::Node*, int>>& path, std::size_t level,
                     const cdx::Node* child);
  void linkAfter(cdx::Node* left, cdx::Node* added);  // sibling links of a new right neighbour
  void splitLeaf(std::vector<std::pair<cdx::Node*, int>>& path, cdx::Node* leaf, bool appending);
  // Splits at the right edge (keys in rising order): the lower half moves to
  // `added`, `old` keeps the upper half and its page.
  void keepRightEdge(std::vector<std::pair<cdx::Node*, int>>& path, std::size_t level, cdx::Node* old,
                     cdx::Node* added);
  // The last node of each level, root to leaf.
  void collectRightEdge(std::vector<cdx::Node*>& out);
  // Moves those n nodes to the pages from `base` on; their old pages go to `freed`.
  void moveRightEdge(cdx::Node* const* edge, std::size_t n, std::uint32_t base,
                     std::vector<std::uint32_t>& freed);
  void relinkLeft(cdx::Node* n);  // n's left neighbour points to n
  void insertIntoParent(std::vector<std::pair<cdx::Node*, int>>& path, std::size_t level, cdx::Node* left,
                        cdx::Node* right);
  void removeChild(std::vector<std::pair<cdx::Node*, int>>& path, std::size_t level);
  void tryMergeLeaf(std::vector<std::pair<cdx::Node*, int>>& path, cdx::Node* leaf);
  void collectPages(std::uint32_t off, int depth, std::vector<std::uint32_t>& out);
  void readHeader();
  void setRoot(std::uint32_t root, int keyLen);
  void writeRoot();

  CdxFile* file_;
  CdxPager* pager_;  // the file's: every page goes through it
  std::uint32_t header_;
  std::uint32_t root_ = 0;
  CdxTagInfo info_;
  CdxKeyKind kind_ = CdxKeyKind::Character;
  std::string damage_;
  std::vector<std::pair<cdx::Node*, int>> path_;
  std::vector<std::uint8_t> splitKeys_;  // scratch of splitLeaf
  std::vector<std::uint32_t> splitRecnos_;
  bool risingEdge_ = false;  // its last leaf split was at the right edge
};

// A position in one tag, walking in the tag's order: a DESCENDING tag walks
// from its highest key down, equal keys by record number descending.
// Survives changes to the index: after one it finds its entry again (or the
// next one when its entry went away).
class CdxCursor {
 public:
  explicit CdxCursor(CdxTag& tag) : tag_(&tag) {}
  CdxTag& tag() const { return *tag_; }

  bool first();
  bool last();
  bool next();
  bool prior();
  // Exact seek of a key prefix (len <= keyLen; shorter is a partial seek on
  // character keys). On a miss the cursor is at EOF, or with soft on the
  // entry that would follow the key in walking order.
  bool seek(const std::uint8_t* key, int len, bool soft = false);
  // Positions on the entry (key, recno); false (and at EOF) when absent.
  bool find(const std::uint8_t* key, std::uint32_t recno);
  // Restricts walking to keys between top and bottom (prefixes, in walking
  // order, both included). Empty vectors clear one side.
  void setScope(std::vector<std::uint8_t> top, std::vector<std::uint8_t> bottom);
  void clearScope() { setScope({}, {}); }

  bool valid() const { return state_ == State::On; }
  bool eof() const { return state_ == State::Eof; }
  bool bof() const { return state_ == State::Bof; }
  std::uint32_t recno() const { return recno_; }
  const std::uint8_t* key() const { return key_.data(); }

 private:
  enum class State { None, On, Bof, Eof };
  bool desc() const;
  bool load(const CdxTag::Pos& pos);
  bool inScope() const;
  bool settle(bool ok, State miss);
  bool revalidate();
  bool move(bool forward);
  bool seekWalk(const std::uint8_t* key, int len, bool soft);

  CdxTag* tag_;
  CdxTag::Pos pos_;
  std::uint64_t epoch_ = 0;
  State state_ = State::None;
  std::vector<std::uint8_t> key_;
  std::uint32_t recno_ = 0;
  std::vector<std::uint8_t> top_, bottom_;
  int hops_ = 0;
};

// The tags of one index file: its directory (a B-tree of tag names) and a
// B-tree per tag, over the file's pager.
class CdxFile final : private CdxPager::Client {
 public:
  using Access = CdxPager::Access;

  static std::unique_ptr<CdxFile> open(Env& env, const QString& path, Access access, bool readOnly = false);
  // The same over `file`, the index at its path, opened by the caller (for
  // writing unless readOnly).
  // With `recover` false (read-only inspection), a change a writer that
  // stopped left half-done is not put back: the index is read as it is.
  static std::unique_ptr<CdxFile> open(Env& env, std::unique_ptr<File> file, Access access,
                                       bool readOnly = false, bool recover = true);
  static std::unique_ptr<CdxFile> create(Env& env, const QString& path, Access access);
  // The tags of the file `pager` holds.
  static std::unique_ptr<CdxFile> over(std::unique_ptr<CdxPager> pager);
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  const QString& path() const { return pager_->path(); }
  Access access() const { return pager_->access(); }
  CdxPager& pager() const { return *pager_; }
  // Tags in the order they were created (their headers' order in the file).
  std::vector<CdxTag*> tags() const;
  CdxTag* tag(const std::string& name) const;  // case-insensitive; null if absent
  CdxTag& addTag(const CdxTagInfo& info, CdxKeyKind kind);
  void deleteTag(const std::string& name);
  void flush() { pager_->flush(); }
  // flush() and the file's data to the disk.
  void sync() { pager_->sync(); }

  // The CDX lock (one byte at 0x7FFFFFFE). Reentrant; operations take it
  // themselves in shared mode, callers take it around a group of changes
  // (all tags of one record) so the group is seen whole.
  void lock(bool write = true) { pager_->lock(write); }
  void unlock() { pager_->unlock(); }
  class Lock {
   public:
    explicit Lock(CdxFile& f, bool write = true) : f_(f), uncaught_(std::uncaught_exceptions()) {
      f_.lock(write);
    }
    // The group's changes are written here (shared mode): a failure to
    // write them throws, unless an exception is already on its way.
    ~Lock() noexcept(false) {
      if (std::uncaught_exceptions() > uncaught_) {
        try {
          f_.unlock();
        } catch (...) {
        }
        return;
      }
      f_.unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CdxFile& f_;
    int uncaught_;
  };
  static constexpr std::uint64_t kLockOffset = CdxPager::kLockOffset;
  // How long lock() retries before giving up with Error(Locked).
  void setLockTimeoutMs(int ms) { pager_->setLockTimeoutMs(ms); }

  // Shared mode: every change goes through the journal beside the index
  // (see journal.h). The names of the table's files (in the index's folder)
  // go to the journal with the change; with `sync` the journal reaches the
  // disk before the pages, and the files before the journal is marked done.
  void setJournal(std::string tableFile, std::string memoFile, bool sync) {
    pager_->setJournal(std::move(tableFile), std::move(memoFile), sync);
  }
  // Ends the change begun by lock(true), when that lock is the outermost,
  // together with the table's own writes: `before` holds what they
  // overwrite, `write` makes them once the index pages are out and before
  // the change count. In exclusive mode, or inside an enclosing lock, the
  // table writes at once and the index when its pages are written anyway.
  void commit(const std::vector<BeforeImage>& before, const std::function<void()>& write) {
    pager_->commit(before, write);
  }
  // Drops the change of the outermost lock(true) unwritten and unlocks.
  void discard() { pager_->discard(); }
  // Wipes the before-images the journal holds of changes already done
  // (under the write lock, a hot journal put back first).
  void wipeJournal() { pager_->wipeJournal(); }
  // Puts back what a writer that died in the middle of a change left, when
  // there is anything (it waits for the index lock then).
  void recover() { pager_->recover(); }
  // The same for the index at `path` without opening it (its directory may
  // be damaged): for users that open a table without its index.
  static void rollBackJournal(Env& env, const QString& path) { CdxPager::rollBackJournal(env, path); }
  // How many half-done changes this index put back (at its open or its
  // locks): each may have put back the table's header too.
  std::uint32_t rollbacks() const { return pager_->rollbacks(); }

 private:
  friend class CdxTag;
  explicit CdxFile(std::unique_ptr<CdxPager> pager);
  void loadDirectory();
  void reload(const std::uint8_t* head) override;
  void layOutRightEdges();

  std::unique_ptr<CdxPager> pager_;
  std::unique_ptr<CdxTag> dir_;
  std::vector<std::unique_ptr<CdxTag>> tags_;
  // Scratch of layOutRightEdges.
  std::vector<cdx::Node*> edgeNodes_;
  std::vector<std::pair<CdxTag*, std::size_t>> edgeOwners_;
  std::vector<std::uint32_t> edgeFreed_;
};

// Sorts n entries (keys back to back, keyLen each) by key, then record
// number, in place: the order build() wants.
void cdxSortEntries(int keyLen, std::vector<std::uint8_t>& keys, std::vector<std::uint32_t>& recnos);

}  // namespace velm::xbase
