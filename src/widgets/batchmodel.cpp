#include "widgets/batchmodel.h"

namespace velm::widgets {

int BatchRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

bool BatchRowModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !exhausted_; }

void BatchRowModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || exhausted_) return;
  std::vector<std::unique_ptr<xbase::Row>> more;
  try {
    bool atEnd = true;
    more = nextRows(kBatch, atEnd);
    exhausted_ = atEnd;
  } catch (const std::exception&) {
    // Asked from inside the view: the rows stop here; the window's next
    // reload shows the fault.
    exhausted_ = true;
  }
  if (more.empty()) return;
  beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(more.size()) - 1);
  for (auto& r : more) rows_.push_back(std::move(r));
  endInsertRows();
}

const xbase::Row* BatchRowModel::rowAt(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].get() : nullptr;
}

std::uint32_t BatchRowModel::recnoAt(int row) const {
  const xbase::Row* r = rowAt(row);
  return r ? r->recno() : 0;
}

int BatchRowModel::rowOf(std::uint32_t recno) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->recno() == recno) return static_cast<int>(i);
  return -1;
}

void BatchRowModel::removeRecno(std::uint32_t recno) {
  const int row = rowOf(recno);
  if (row < 0) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void BatchRowModel::showRecord(const xbase::Row& record) {
  const int row = rowOf(record.recno());
  if (row < 0) return;
  *rows_[static_cast<std::size_t>(row)] = record;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void BatchRowModel::takeFirstBatch() {
  rows_.clear();
  exhausted_ = true;
  bool atEnd = true;
  rows_ = nextRows(kBatch, atEnd);
  exhausted_ = atEnd;
}

void BatchRowModel::dropRows() {
  rows_.clear();
  exhausted_ = true;
}

}  // namespace velm::widgets
