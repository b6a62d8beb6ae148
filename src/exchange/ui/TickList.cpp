#include "exchange/ui/TickList.h"

#include <QBrush>

#include "directory/Places.h"
#include "xbase/dataset.h"
#include "xbase/table.h"

namespace velm::exchange {

struct TickList::TableRows {
  std::unique_ptr<xbase::Table> table;
  std::vector<std::uint32_t> recnos;
  QHash<std::uint32_t, int> rows;
  std::vector<int> fields;
  mutable int cachedRow = -1;
  mutable std::unique_ptr<xbase::Row> cached;
};

TickList::TickList(QObject* parent) : QAbstractTableModel(parent) {}
TickList::~TickList() = default;

void TickList::setColumns(const QList<ListColumn>& columns, bool tickColumn) {
  beginResetModel();
  columns_ = columns;
  tickColumn_ = tickColumn;
  if (table_) {
    table_->fields.clear();
    for (const ListColumn& c : columns_)
      table_->fields.push_back(table_->table->fieldIndex(c.field.toStdString()));
  }
  endResetModel();
}

void TickList::setRows(int count, std::function<QString(int, int)> cell) {
  beginResetModel();
  table_.reset();
  count_ = count;
  cell_ = std::move(cell);
  ticked_.clear();
  tickedSet_.clear();
  marked_.clear();
  endResetModel();
}

void TickList::setTable(const QString& folder, const char* table, const QString& tag,
                        std::shared_ptr<const xbase::Condition> filter) {
  auto rows = std::make_unique<TableRows>();
  {
    xbase::Dataset d;
    d.setDatabasePath(folder);
    d.setTableName(QString::fromLatin1(table));
    d.open();
    d.setIndexTag(tag);
    if (filter) d.setFilter(std::move(filter));
    for (d.first(); !d.eof(); d.next()) rows->recnos.push_back(d.recno());
    d.close();
  }
  rows->table = directory::openShared(folder, table);
  for (std::size_t i = 0; i < rows->recnos.size(); ++i)
    rows->rows.insert(rows->recnos[i], static_cast<int>(i));
  for (const ListColumn& c : columns_) rows->fields.push_back(rows->table->fieldIndex(c.field.toStdString()));
  TableRows* r = rows.get();
  setRows(static_cast<int>(r->recnos.size()), [this, r](int row, int col) {
    if (r->cachedRow != row) {
      if (!r->cached) r->cached = std::make_unique<xbase::Row>(*r->table);
      r->table->readRecord(r->recnos[static_cast<std::size_t>(row)], *r->cached);
      r->cachedRow = row;
    }
    const int f = r->fields[static_cast<std::size_t>(col)];
    if (f < 0) return QString();
    const QString format = dateFormats_.value(columns_[col].field);
    return format.isEmpty() ? r->cached->text(f) : r->cached->dateTime(f).toString(format);
  });
  table_ = std::move(rows);
}

void TickList::clearRows() { setRows(0, {}); }

std::uint32_t TickList::recnoAt(int row) const {
  return table_ && row >= 0 && row < count_ ? table_->recnos[static_cast<std::size_t>(row)] : 0;
}

int TickList::rowOfRecno(std::uint32_t recno) const { return table_ ? table_->rows.value(recno, -1) : -1; }

void TickList::toggle(int row) {
  if (row < 0 || row >= count_) return;
  if (tickedSet_.remove(row)) {
    std::erase(ticked_, row);
  } else {
    tickedSet_.insert(row);
    ticked_.push_back(row);
  }
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TickList::tickAll() {
  beginResetModel();
  for (int r = 0; r < count_; ++r)
    if (!tickedSet_.contains(r)) {
      tickedSet_.insert(r);
      ticked_.push_back(r);
    }
  endResetModel();
}

void TickList::untickAll() {
  beginResetModel();
  ticked_.clear();
  tickedSet_.clear();
  endResetModel();
}

void TickList::setMarked(const QSet<int>& rows) {
  beginResetModel();
  marked_ = rows;
  endResetModel();
}

int TickList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }
int TickList::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + (tickColumn_ ? 1 : 0);
}

QVariant TickList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  const int col = index.column() - (tickColumn_ ? 1 : 0);
  const bool on = tickedSet_.contains(index.row()) || marked_.contains(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return col < 0 || !cell_ ? QVariant() : QVariant(cell_(index.row(), col));
    case Qt::CheckStateRole:
      return col < 0 ? QVariant(tickedSet_.contains(index.row()) ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::AccessibleTextRole:
      // The tick box, as a screen reader says it: it shows no text.
      if (col < 0) return tickedSet_.contains(index.row()) ? QStringLiteral("Selected") : QStringLiteral("Not selected");
      return {};
    case Qt::BackgroundRole:
      if (col < 0 && kindColour_.isValid()) return QBrush(kindColour_);
      return on ? QVariant(QBrush(kTickedRowColour)) : QVariant();
    case Qt::ForegroundRole:
      return on ? QVariant(QBrush(Qt::black)) : QVariant();
    default:
      return {};
  }
}

QVariant TickList::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  const int col = section - (tickColumn_ ? 1 : 0);
  if (col < 0) return QStringLiteral("Selection");
  return col < static_cast<int>(columns_.size()) ? columns_[col].title : QString();
}

}  // namespace velm::exchange
