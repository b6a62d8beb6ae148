#pragma once
// The rows a dataset shows (its order, its filter, deleted records hidden or
// not) walked apart from its cursor, a batch at a time, in either direction
// from any record: a grid or a drop-down lists the screen it shows and
// nothing more, and a search lands on the row an index seek finds.
//
// Each batch reads the order's entries under one read lock of the index,
// then the records they name in runs of neighbouring numbers, one read per
// run. A filter that admits few rows makes the batches grow, so the reads
// grow in size rather than in number. A filter that requires a field to hold
// a value an index tag leads with (a company's workplaces) walks only the
// records the tag holds under it, sorted in the walk's order: its first
// screen costs the same at any size of table.
//
// A step that the engine refuses (the index held by another station past
// the wait limit, a read that fails) gives back the engine's error instead
// of throwing it. A step refused leaves the walk as it was: asked again, it
// goes on from there, no row lost or given twice. A start refused leaves the
// walk at its first row, or where it stood.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "xbase/dataset.h"
#include "xbase/result.h"

namespace velm::xbase {

class RowWalk {
 public:
  using Rows = std::vector<std::unique_ptr<Row>>;

  // `order` null: physical order. The walk starts at the first row.
  RowWalk(Table& table, std::unique_ptr<Ordering> order, std::shared_ptr<const Condition> filter,
          bool showDeleted);
  ~RowWalk();
  RowWalk(const RowWalk&) = delete;
  RowWalk& operator=(const RowWalk&) = delete;

  // Forward rows start with `recno`, backward ones just before it. False
  // (and the walk at the first row) when the record is not among the rows.
  Result<bool> startAt(std::uint32_t recno);
  // The same at a record the caller read moments ago (under the index lock
  // it still holds): not read again.
  Result<bool> startAt(const Row& record);
  // Forward rows start with the first entry whose key begins with `key` or
  // would follow it (key bytes as the order's index stores them), backward
  // rows just before it. Only for an index order.
  Result<void> startAtKey(std::string_view key);
  // No rows forward; backward rows start with the last one.
  Result<void> startAtEnd();

  // Up to `count` more rows after the ones given (fewer at the end).
  Result<Rows> next(int count);
  // Up to `count` more rows before the ones given, the nearest first.
  Result<Rows> prior(int count);
  bool atEnd() const { return ahead_.end && ahead_.pending.empty() && ahead_.unread.empty(); }
  bool atStart() const { return behind_.end && behind_.pending.empty() && behind_.unread.empty(); }

  Table& table() const { return table_; }

 private:
  struct Side {
    std::unique_ptr<Ordering> order;  // null in physical order
    std::uint32_t recno = 0;          // physical order: the last record read
    std::uint32_t first = 0;          // the first entry still to give, taken before stepping
    bool started = false, end = false;
    std::uint32_t batch = 0;  // entries a read takes; 0 until the first one
    std::deque<std::unique_ptr<Row>> pending;
    // Entries stepped over whose records a failed read did not give yet.
    std::vector<std::uint32_t> unread;
  };
  Rows take(Side& side, bool forward, int count);
  void readBatch(Side& side, bool forward);
  bool placeAt(std::uint32_t recno, const Row* read = nullptr);
  void placeAtKey(std::string_view key);
  bool visible(const char* record, std::uint32_t recno) const;
  void reset();
  // Before the first read: a filter that requires a value an index finds
  // walks the records holding it instead of the whole order.
  void prepare();

  Table& table_;
  std::shared_ptr<const Condition> filter_;
  bool showDeleted_;
  bool indexOrder_;
  bool prepared_ = false;
  // The rows the index found, read already to sort them (by number).
  std::unordered_map<std::uint32_t, std::string> found_;
  Side ahead_, behind_;
};

// The first visible record of `dataset` (filter and deleted records
// honoured) whose `field` holds `value` exactly (trailing blanks ignored),
// found through an index tag whose key starts with the field; nullopt when
// the table has no such tag (the caller walks the rows instead), 0 when no
// visible record holds the value. `record`, when given, gets the record found.
std::optional<std::uint32_t> seekValue(Dataset& dataset, std::string_view field, const QString& value,
                                       Row* record = nullptr);

}  // namespace velm::xbase
