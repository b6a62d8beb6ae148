#pragma once
// A table model whose rows come from a walk over a table a batch at a time,
// as the view scrolls to them: a list of a hundred thousand records reads
// the first screen's and nothing more. The subclass names the walk and
// shows the rows.
#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

#include "xbase/table.h"

namespace velm::widgets {

class BatchRowModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  static constexpr int kBatch = 64;

  int rowCount(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  bool exhausted() const { return exhausted_; }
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

 protected:
  // The walk's next `count` rows; `atEnd` says whether it has no more after
  // them. Throws the engine's errors.
  virtual std::vector<std::unique_ptr<xbase::Row>> nextRows(int count, bool& atEnd) = 0;
  // Between beginResetModel and endResetModel: the walk's first batch in
  // place of the rows. Throws the engine's errors.
  void takeFirstBatch();
  // Between beginResetModel and endResetModel: no rows and nothing to fetch.
  void dropRows();

 private:
  std::vector<std::unique_ptr<xbase::Row>> rows_;
  bool exhausted_ = true;
};

}  // namespace velm::widgets
