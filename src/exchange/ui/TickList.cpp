/*
 * A table model for the tick lists. Rows come either from a cell function given to setRows, or
 * from an xbase table that setTable opens and reads kBatch rows at a time through a RowWalk, as
 * the view calls canFetchMore and fetchMore. Ticks are kept twice, in ticked_ in the order made
 * and in tickedSet_ for lookups; with marked_ they colour rows, and every new set of rows goes
 * through resetRows, which drops them all. For table rows, rowOf maps record numbers to row
 * positions, so removeRecnos and rowOfRecno work without reading the table again.
 */
#include "exchange/ui/TickList.h"

#include <QBrush>
#include <algorithm>

#include "platform/dates.h"
#include "widgets/faulttext.h"
#include "xbase/dataset.h"
#include "xbase/table.h"
#include "xbase/walk.h"

namespace velm::exchange {

namespace {
// About a screen of the list at a time; the view asks for more as it needs.
constexpr int kBatch = 32;
}  // namespace

// A table's rows, read a batch at a time as the view scrolls to them.
struct TickList::TableRows {
  // The opened dataset, kept alive as long as the walk reads from it.
  xbase::Dataset data;
  std::unique_ptr<xbase::RowWalk> walk;
  // Rows read so far, in walk order; the position is the model's row.
  std::vector<std::unique_ptr<xbase::Row>> rows;
  // Record number to index in rows; it must be rebuilt whenever rows shift.
  QHash<std::uint32_t, int> rowOf;
  // Field index for each ListColumn; a negative one shows an empty cell.
  std::vector<int> fields;
  bool stopped = false;  // a read refused: no more rows until the user is told
};

TickList::TickList(QObject* parent) : QAbstractTableModel(parent) {}
TickList::~TickList() = default;

// When a table is already loaded, the field indexes are worked out again so its cells follow the
// new columns.
void TickList::setColumns(const QList<ListColumn>& columns, bool tickColumn) {
  beginResetModel();
  columns_ = columns;
  tickColumn_ = tickColumn;
  if (table_) {
    table_->fields.clear();
    for (const ListColumn& c : columns_)
      table_->fields.push_back(table_->data.fieldIndex(c.field.toStdString()));
  }
  endResetModel();
}

void TickList::setRows(int count, std::function<QString(int, int)> cell) {
  resetRows(count, std::move(cell), nullptr);
}

// The new table replaces and frees the old one. Ticks and marks are dropped because their row
// numbers no longer name the same rows.
void TickList::resetRows(int count, std::function<QString(int, int)> cell, std::unique_ptr<TableRows> table) {
  beginResetModel();
  table_ = std::move(table);
  count_ = count;
  cell_ = std::move(cell);
  ticked_.clear();
  tickedSet_.clear();
  marked_.clear();
  endResetModel();
}

// The first batch is read here, and orThrow makes a failed read throw. The rows reach the model
// only in resetRows, so a throw leaves the previous rows in place.
void TickList::setTable(const QString& folder, const char* table, const QString& tag,
                        std::shared_ptr<const xbase::Condition> filter) {
  auto rows = std::make_unique<TableRows>();
  xbase::Dataset& d = rows->data;
  d.setDatabasePath(folder);
  d.setTableName(QString::fromLatin1(table));
  d.open();
  d.setIndexTag(tag);
  if (filter) d.setFilter(std::move(filter));
  rows->walk = std::make_unique<xbase::RowWalk>(d.table(), d.ordering() ? d.ordering()->clone() : nullptr,
                                                d.filter(), false);
  for (const ListColumn& c : columns_) rows->fields.push_back(d.fieldIndex(c.field.toStdString()));
  // A raw pointer for the cell reader: resetRows hands ownership to table_, and cell_ and table_
  // are always replaced together.
  TableRows* r = rows.get();
  for (auto& row : r->walk->next(kBatch).orThrow()) {
    r->rowOf.insert(row->recno(), static_cast<int>(r->rows.size()));
    r->rows.push_back(std::move(row));
  }
  const int count = static_cast<int>(r->rows.size());
  resetRows(
      count,
      [this, r](int row, int col) {
        const xbase::Row& shown = *r->rows[static_cast<std::size_t>(row)];
        const int f = r->fields[static_cast<std::size_t>(col)];
        if (f < 0) return QString();
        // A date as the working language writes it, not as it is stored.
        switch (shown.table().kind(f)) {
          case xbase::FieldKind::Date:
            return platform::shownDate(QDateTime(shown.date(f), QTime(0, 0)), false);
          case xbase::FieldKind::DateTime:
            return platform::shownDate(shown.dateTime(f), true);
          default:
            return platform::shownStoredDate(shown.text(f));
        }
      },
      std::move(rows));
}

// Only the top level has children. It is false while a refused read is pending and once the walk
// reaches its end.
bool TickList::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && table_ && !table_->stopped && !table_->walk->atEnd();
}

void TickList::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  auto step = table_->walk->next(kBatch);
  if (!step) {
    // Asked from inside the view's own work: the rows stop until the user
    // has been told, and the next scroll reads them again.
    table_->stopped = true;
    // The callback clears stopped only if the same table is still loaded, so a reset in the
    // meantime never touches freed rows.
    widgets::tellWhenDone(this, step.error(), [this, rows = table_.get()] {
      if (table_.get() == rows) rows->stopped = false;
    });
    return;
  }
  auto more = std::move(step).value();
  if (more.empty()) return;
  // With 32 rows listed and 32 more read, rows 32 to 63 are inserted.
  beginInsertRows({}, count_, count_ + static_cast<int>(more.size()) - 1);
  for (auto& row : more) {
    table_->rowOf.insert(row->recno(), static_cast<int>(table_->rows.size()));
    table_->rows.push_back(std::move(row));
  }
  count_ = static_cast<int>(table_->rows.size());
  endInsertRows();
}

// Breaks when a call adds no rows (a refused read, or an empty batch before atEnd), which would
// otherwise loop forever.
void TickList::fetchAll() {
  while (canFetchMore({})) {
    const int before = count_;
    fetchMore({});
    if (count_ == before) break;
  }
}

// Also drops any table, since resetRows is given none.
void TickList::clearRows() { setRows(0, {}); }

void TickList::removeRecnos(const std::vector<std::uint32_t>& recnos) {
  // Marks and ticks go first because removing rows moves the row numbers they hold. Records not in
  // the list are skipped.
  marked_.clear();
  untickAll();
  if (!table_) return;
  // From the bottom up, so the rows above keep their numbers meanwhile.
  std::vector<int> rows;
  for (std::uint32_t recno : recnos)
    if (const auto it = table_->rowOf.constFind(recno); it != table_->rowOf.constEnd()) rows.push_back(*it);
  // Sorted descending, then deduplicated: rows {3, 7, 3} become {7, 3}, and removing 7 first
  // leaves row 3 where it was.
  std::sort(rows.rbegin(), rows.rend());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int row : rows) {
    beginRemoveRows({}, row, row);
    table_->rows.erase(table_->rows.begin() + row);
    count_ = static_cast<int>(table_->rows.size());
    endRemoveRows();
  }
  // Rebuilt because every row below a removed one moved up.
  table_->rowOf.clear();
  for (std::size_t i = 0; i < table_->rows.size(); ++i)
    table_->rowOf.insert(table_->rows[i]->recno(), static_cast<int>(i));
}

std::uint32_t TickList::recnoAt(int row) const {
  // 0 when there is no table or the row is out of range.
  return table_ && row >= 0 && row < count_ ? table_->rows[static_cast<std::size_t>(row)]->recno() : 0;
}

int TickList::rowOfRecno(std::uint32_t recno) {
  if (!table_) return -1;
  // Further down than the rows listed: the rows up to it are read.
  while (!table_->rowOf.contains(recno) && canFetchMore({})) {
    const int before = count_;
    fetchMore({});
    if (count_ == before) break;
  }
  return table_->rowOf.value(recno, -1);
}

// Out-of-range rows are ignored. A new tick is appended, so ticked_ keeps the order made. The
// whole row is refreshed because its colours change too.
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
  // Every row is ticked, not only those listed so far.
  fetchAll();
  // Rows already ticked keep their place in ticked_; the rest are appended in row order.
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
  // The tick column gives col -1 and is shifted out, so data columns index columns_ from 0.
  const int col = index.column() - (tickColumn_ ? 1 : 0);
  const bool on = tickedSet_.contains(index.row()) || marked_.contains(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return col < 0 || !cell_ ? QVariant() : QVariant(cell_(index.row(), col));
    case Qt::CheckStateRole:
      return col < 0 ? QVariant(tickedSet_.contains(index.row()) ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::AccessibleTextRole:
      // The tick box, as a screen reader says it: it shows no text.
      if (col < 0)
        return tickedSet_.contains(index.row()) ? QStringLiteral("Selected") : QStringLiteral("Not selected");
      return {};
    case Qt::BackgroundRole:
      // The tick column takes the kind colour when one is set, even on a ticked row.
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
  // A section past the columns gets an empty title.
  return col < static_cast<int>(columns_.size()) ? columns_[col].title : QString();
}

}  // namespace velm::exchange
