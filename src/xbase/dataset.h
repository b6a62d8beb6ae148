#pragma once
// Datasets: the table components windows bind to. A dataset is a cursor over
// a table, in physical order or in the order of an index (Ordering), with
// the browse/edit/insert states of a data-aware form:
//   - edit() and append() start changing a copy of the current record;
//     post() writes it (taking the record or append lock for the write),
//     cancel() drops it; moving to another record posts first.
//   - deleted records are skipped unless showDeleted is set;
//   - a filter (expression or predicate) hides the records it rejects and
//     lasts until the dataset is closed;
//   - listeners hear of every move, change of state, field change and post.
// QuerySet (a query plus a sort expression) and MemoryDataset (a table that
// lives in memory) offer the same interface.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "xbase/expr.h"
#include "xbase/table.h"

namespace velm::xbase {

class IndexTag;

// An index order a dataset can follow; an index tag implements it. Every
// call returns a record number, or 0 when there is none (past either end, or
// nothing found).
class Ordering {
 public:
  virtual ~Ordering() = default;
  virtual std::uint32_t first() = 0;
  virtual std::uint32_t last() = 0;
  // From the current position.
  virtual std::uint32_t next() = 0;
  virtual std::uint32_t prior() = 0;
  // The first entry whose key starts with `key` (key bytes as the index
  // stores them). With `soft`, the first entry after where the key would be
  // when none matches (returned as a result, 0 past the end).
  virtual std::uint32_t seek(std::string_view key, bool soft = false) = 0;
  // Makes `recno` (whose bytes are `record`) the current position; false
  // when the record is not in this order (a FOR condition rejects it).
  virtual bool position(std::uint32_t recno, const char* record) = 0;
  // A second cursor over the same order, at no position yet.
  virtual std::unique_ptr<Ordering> clone() const = 0;
  // The index tag behind the order; null for an order kept in memory.
  virtual const IndexTag* indexTag() const { return nullptr; }
};

// An order kept in memory: record numbers sorted by key (then record number).
class SortedOrdering : public Ordering {
 public:
  struct Entry {
    std::string key;
    std::uint32_t recno;
  };
  explicit SortedOrdering(std::vector<Entry> entries, bool descending = false);
  std::uint32_t first() override;
  std::uint32_t last() override;
  std::uint32_t next() override;
  std::uint32_t prior() override;
  std::uint32_t seek(std::string_view key, bool soft = false) override;
  bool position(std::uint32_t recno, const char* record) override;
  void remove(std::uint32_t recno);
  std::size_t size() const { return entries_.size(); }
  std::unique_ptr<Ordering> clone() const override;

 private:
  std::uint32_t at(std::ptrdiff_t i);
  std::vector<Entry> entries_;
  std::ptrdiff_t pos_ = -1;
};

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class DatasetEvent {
  Opened,
  Closed,
  Scrolled,      // the current record changed
  StateChanged,
  FieldChanged,  // a field of the edited record was set (field index given)
  Posted,
  Deleted,
  Refreshed,     // the visible set changed (filter, order, refresh)
};

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;  // a field matches when it starts with the value
};

class Dataset {
 public:
  using Listener = std::function<void(DatasetEvent, int field)>;
  using Bookmark = std::uint32_t;  // 0 = none

  Dataset();
  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  // Where tables are found by name, and how they are opened.
  void setDatabasePath(const QString& folder) { folder_ = folder; }
  void setOpenOptions(const OpenOptions& o) { options_ = o; }
  // Re-points the dataset to another table (closing it first); the name is
  // resolved in the database folder without regard to case, ".dbf" optional.
  void setTableName(const QString& name);
  const QString& tableName() const { return tableName_; }

  virtual void open();
  void open(std::unique_ptr<Table> table);
  // open() straight onto the order of `tag` (empty: physical order): the
  // first row read is that order's, not the physical first one as well.
  // With `filterOf`, the filter it makes for the opened table is in place
  // before that read too (null from it: none): one walk finds the first
  // row shown.
  using FilterOf = std::function<std::shared_ptr<const Condition>(const Table&)>;
  void openOrdered(const QString& tag, const FilterOf& filterOf = {});
  // A second cursor over the table `other` holds open (its folder and name
  // taken too), with its own order (`tag`, as openOrdered), filter and
  // position: the files are not opened again. The two share the table's
  // locks, so an edit through one does not keep the other from that row;
  // the table closes with the last of them. Not over a MemoryDataset, whose
  // table lives only as long as it is open.
  void openSharing(const Dataset& other, const QString& tag = {});
  virtual void close();
  bool isOpen() const { return table_ != nullptr; }
  DatasetState state() const { return state_; }
  Table& table();

  // Navigation (each posts a pending edit first).
  void first();
  void last();
  void next();
  void prior();
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool isEmpty() const { return recno_ == 0; }
  std::uint32_t recno() const { return recno_; }
  // The records navigation visits (filter and deleted records honoured).
  std::uint32_t recordCount();
  Bookmark bookmark() const { return recno_; }
  // False when the record is gone or hidden.
  bool gotoBookmark(Bookmark b);
  void refresh();

  // The current record (the edit buffer while editing or inserting).
  const Row& current() const;
  int fieldIndex(std::string_view name) const;
  QString text(std::string_view field) const;

  // Editing.
  void edit();
  void append();
  // Writes the edited record. An edit writes only the fields changed since
  // edit() read the record (or since the base given to rebaseEdit), onto
  // the record as it stands: Error ChangedElsewhere when another station
  // changed one of them too, and the edit stays as it was.
  void post();
  void cancel();
  // The record as the station read it, when that was before edit() (a
  // window that showed the row and edits it at its save): the edit's
  // changes are counted from there. `record`: the table's record bytes.
  void rebaseEdit(const char* record);
  // Deletes the current record (cancels an insert) and moves to the next one.
  void remove();
  void setText(std::string_view field, const QString& value);
  void setNumber(std::string_view field, double value);
  void setDate(std::string_view field, const QDate& value);
  void setDateTime(std::string_view field, const QDateTime& value);
  void setLogical(std::string_view field, bool value);
  void setMemoText(std::string_view field, const QString& value);
  void setBlank(std::string_view field);
  // Any other change to the edit buffer, then FieldChanged.
  void setField(std::string_view field, const std::function<void(Row&, int)>& set);

  // Filters: an expression over the table's fields or a built condition.
  void setFilter(const QString& expression);
  void setFilter(std::shared_ptr<const Condition> condition);
  void clearFilter();
  bool hasFilter() const { return filter_ != nullptr; }
  const std::shared_ptr<const Condition>& filter() const { return filter_; }
  void setShowDeleted(bool show);
  bool showsDeleted() const { return showDeleted_; }

  // Index order: a tag of the table by name (empty: physical order), or an
  // order given directly.
  void setIndexTag(const QString& tag);
  void setOrdering(std::unique_ptr<Ordering> ordering);
  Ordering* ordering() const { return ordering_.get(); }
  // Seeks in the current order (key bytes as the index stores them). An
  // exact seek that finds nothing leaves the cursor where it was; a soft
  // seek moves to the nearest following record and is true when there is one.
  bool seek(std::string_view key, bool soft = false);

  // Searches from the first visible record for one whose fields equal the
  // values (text form, trailing blanks ignored); becomes current when found.
  bool locate(const std::vector<std::string>& fields, const QStringList& values, const LocateOptions& options = {});

  int addListener(Listener l);
  void removeListener(int id);
  void clearListeners();

 protected:
  // A freshly opened table; QuerySet builds its order here.
  virtual void opened() {}
  void notify(DatasetEvent e, int field = -1);
  bool visible(const char* record, std::uint32_t recno) const;
  std::shared_ptr<Table> table_;

 private:
  void requireOpen() const;
  void requireEditing() const;
  void setState(DatasetState s);
  void postIfEditing();
  void moveBy(bool forward);
  // Loads `recno` as current (0: empty) and tells listeners.
  void moveTo(std::uint32_t recno, bool eof, bool bof);
  // Steps from the current position until a visible record; 0 at the end.
  std::uint32_t step(bool forward, bool fromStart);
  bool readVisible(std::uint32_t recno);
  QString resolvePath() const;
  // Makes `table` the dataset's, on openTag_'s order when one is given.
  void attach(std::shared_ptr<Table> table);
  // The order of the table's tag `tag`; Error(Invalid) when it has none.
  std::unique_ptr<Ordering> tagOrder(const QString& tag) const;
  // The order navigation walks: the index order (null: physical), or, when
  // the filter requires a value an index finds, the records holding it in
  // that order, listed afresh once marked stale and placed on the current
  // record.
  Ordering* walkOrder();
  void rekey() { keyedStale_ = true; }

  QString folder_, tableName_;
  // The order and the filter the next open starts on (openOrdered).
  QString openTag_;
  FilterOf openFilter_;
  OpenOptions options_;
  DatasetState state_ = DatasetState::Inactive;
  std::unique_ptr<Row> row_, edit_, probe_;
  std::uint32_t recno_ = 0;
  bool eof_ = true, bof_ = true;
  bool showDeleted_ = false;
  std::shared_ptr<const Condition> filter_;
  std::unique_ptr<Ordering> ordering_;
  std::unique_ptr<Ordering> keyed_;
  bool keyedStale_ = true;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

// A query over a table: the records matching `query` (an expression; empty
// for all), in the order of `sort` (an expression; empty for physical
// order). Rows can be edited and deleted in place; refresh() runs the query
// again.
class QuerySet : public Dataset {
 public:
  void setQuery(const QString& query) { query_ = query; }
  void setSort(const QString& sort, bool descending = false) {
    sort_ = sort;
    descending_ = descending;
  }
  void requery();

 protected:
  void opened() override;

 private:
  QString query_, sort_;
  bool descending_ = false;
};

// A dataset over a table that lives in memory only, with the given fields.
class MemoryDataset : public Dataset {
 public:
  explicit MemoryDataset(std::vector<FieldDef> fields, std::uint8_t version = kVersionVfp);
  ~MemoryDataset() override;
  void open() override;
  void close() override;

 private:
  std::unique_ptr<Env> env_;
  std::vector<FieldDef> fields_;
  std::uint8_t version_;
};

}  // namespace velm::xbase
