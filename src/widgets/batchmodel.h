#pragma once
// A table model whose rows come from a walk over a table a batch at a time,
// as the view scrolls to them: a list of a hundred thousand records reads
// the first screen's and nothing more. A walk that starts at a record in
// the middle (a search's) lists the rows around it, and the rows before
// come as the view scrolls up to them. The subclass names the walk and
// shows the rows.
#include <QAbstractTableModel>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "xbase/result.h"
#include "xbase/table.h"

class QAbstractItemView;

namespace velm::widgets {

class BatchRowModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  using Rows = std::vector<std::unique_ptr<xbase::Row>>;

  static constexpr int kBatch = 64;
  // Rows read at a time; kBatch unless set.
  int batchSize() const { return batch_; }
  void setBatchSize(int rows) { batch_ = std::max(rows, 1); }

  int rowCount(const QModelIndex& parent = {}) const override;
  // What a view asks as it scrolls: readMore(), unless views are kept from it.
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // Whether the walk has rows after those listed, and the next batch of them.
  bool moreToRead() const { return !exhausted_ && !stalled_; }
  void readMore();
  // A view no one sees (a closed drop-down's) still asks for more rows when
  // its last one would be in sight: on a share each row is a read. Kept from
  // it, the rows are read only by those who call readMore().
  void keepViewsFromReading(bool kept) { viewsKept_ = kept; }

  bool exhausted() const { return exhausted_; }
  // Rows before the first one listed: the walk started in the middle.
  bool canFetchBefore() const { return !atStart_; }
  // Lists up to a batch of the rows before the first one; returns how many.
  int fetchBefore();
  const xbase::Row* rowAt(int row) const;
  // 0 for no such row.
  std::uint32_t recnoAt(int row) const;
  // -1 when the record is not among the rows fetched.
  int rowOf(std::uint32_t recno) const;
  // Drops the record's row, if fetched.
  void removeRecno(std::uint32_t recno);
  // Shows `record` (as another window saved it) in place of the fetched row
  // of the same record number, if fetched.
  void showRecord(const xbase::Row& record);
  // The first and the last row of the list, the rows at that end read when
  // they are not listed (the rows read so far are not the whole list);
  // -1 when it has none.
  virtual int showFirst();
  virtual int showLast();

 signals:
  // Around the rows replaced by relistAround: between the two, the rows are
  // removed, then the new ones inserted, and a view that follows the removal
  // alone would lose the row it stood on.
  void relistStarting();
  void relistDone();

 protected:
  // The walk's next `count` rows; `atEnd` says whether it has no more after
  // them. A read the engine refused gives its error back: the rows read
  // while the view scrolls stop there, the user is told (once the view is
  // done with its own work) and the next scroll reads them again.
  virtual xbase::Result<Rows> nextRows(int count, bool& atEnd) = 0;
  // The `count` rows before the first one given, the nearest first;
  // `atStart` says whether there are none before them.
  virtual xbase::Result<Rows> priorRows(int count, bool& atStart) {
    (void)count;
    atStart = true;
    return Rows{};
  }
  // A new walk of the same rows from their start, or from their end (no
  // rows forward, the prior ones from the last); false when the walk cannot
  // start there: the end is then reached by reading on.
  virtual bool restartAtStart() { return false; }
  virtual bool restartAtEnd() { return false; }
  // Between beginResetModel and endResetModel: the walk's first batch (or
  // its first `count` rows) in place of the rows. Throws the engine's errors.
  void takeFirstBatch(int count = -1);
  // The same for a walk started in the middle: up to `before` rows before
  // its start, then a batch (or `count` rows) from it on.
  void takeBatchesAround(int before, int count = -1);
  // Outside a reset: the rows replaced by those of a walk started in the
  // middle, as takeBatchesAround lists them; rows removed and inserted, so
  // that whoever follows resets (to show a value again) is left alone.
  // Rows the engine refused leave the rows listed as they were, where the
  // walk that listed them can be put back (and throw).
  void relistAround(int before, int count = -1);
  // The walk of the rows listed back in place of the one started for a
  // relist whose rows were refused; false where it cannot be (the list is
  // then left empty, as a reload that fails leaves it).
  virtual bool undoRestart() { return false; }
  // A fetched row read again.
  void replaceRow(int row, std::unique_ptr<xbase::Row> fresh);
  // Between beginResetModel and endResetModel: no rows and nothing to fetch.
  void dropRows();

 private:
  // A read refused while the view scrolled: no more is asked until the
  // user has been told.
  void stall(const xbase::Error& error);

  std::vector<std::unique_ptr<xbase::Row>> rows_;
  bool stalled_ = false;
  bool viewsKept_ = false;
  bool exhausted_ = true;
  bool atStart_ = true;
  int batch_ = kBatch;
};

// Lists the rows before as the user scrolls `view` up to the first row of
// `model`, keeping in sight the rows it showed.
void fetchBeforeOnScroll(QAbstractItemView* view, BatchRowModel* model);

// Ctrl+Home and Ctrl+End in `view` go to the first and the last row of
// `model` in one press, reading that end; Up and Page Up from the first row
// listed read the rows before it.
void reachEndsByKeys(QAbstractItemView* view, BatchRowModel* model);

}  // namespace velm::widgets
