/*
 * Feeds the staff list's grid from a RequestWalk over the list's table in batches, through the
 * hooks BatchRowModel calls as the view scrolls. Column fields are looked up once into fields_,
 * when the columns are set and on each reload, and data() reads rows through those indexes. A
 * restart puts a new walk in place and keeps the old one in previous_, so undoRestart can bring it
 * back. RequestGrid is a read-only, one-row view that turns Enter, Insert, Delete and Escape into
 * signals and reports each change of the current row, including after a reset.
 */
#include "requests/ui/RequestGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <utility>

#include "platform/dates.h"
#include "widgets/datagrid.h"
#include "widgets/windowkeys.h"
#include "xbase/fieldtext.h"

namespace velm::requests {

using xbase::FieldKind;

RequestGridModel::RequestGridModel(xbase::Dataset& list, QObject* parent)
    : BatchRowModel(parent), list_(list) {}

RequestGridModel::~RequestGridModel() = default;

void RequestGridModel::setColumns(std::vector<ListColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  fields_.clear();
  // Indexes are looked up only while the table is open; reload looks them up again.
  if (list_.isOpen())
    for (const ListColumn& c : columns_) fields_.push_back(list_.fieldIndex(c.field));
  endResetModel();
}

void RequestGridModel::setRowColour(std::function<QColor(const xbase::RowView&)> colour) {
  colour_ = std::move(colour);
  // Every cell is marked changed so the rows on screen repaint in the new colours; with no rows,
  // index(-1, …) would be invalid, so nothing is sent.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void RequestGridModel::reload(const ListQuery& query) {
  beginResetModel();
  dropRows();
  fields_.clear();
  walk_.reset();
  previous_.reset();
  // If opening the walk or the first batch throws, the reset is still ended before the error goes
  // on, so the view is not left inside a reset.
  try {
    if (list_.isOpen()) {
      for (const ListColumn& c : columns_) fields_.push_back(list_.fieldIndex(c.field));
      query_ = query;
      walk_ = std::make_unique<RequestWalk>(list_.table(), query);
      takeFirstBatch();
    }
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
}

void RequestGridModel::clear() {
  beginResetModel();
  dropRows();
  walk_.reset();
  previous_.reset();
  query_.reset();
  endResetModel();
}

xbase::Result<widgets::BatchRowModel::Rows> RequestGridModel::nextRows(int count, bool& atEnd) {
  // With no walk the batch is empty and the end flag is left as the caller set it.
  if (!walk_) return Rows{};
  auto rows = walk_->next(count);
  atEnd = walk_->atEnd();
  return rows;
}

xbase::Result<widgets::BatchRowModel::Rows> RequestGridModel::priorRows(int count, bool& atStart) {
  if (!walk_) return Rows{};
  auto rows = walk_->prior(count);
  atStart = walk_->atStart();
  return rows;
}

bool RequestGridModel::restartAtStart() {
  if (!query_ || !list_.isOpen()) return false;
  // The new walk goes in and the old one moves to previous_ in one step.
  previous_ = std::exchange(walk_, std::make_unique<RequestWalk>(list_.table(), *query_));
  return true;
}

bool RequestGridModel::restartAtEnd() {
  if (!query_ || !list_.isOpen()) return false;
  auto walk = std::make_unique<RequestWalk>(list_.table(), *query_);
  // A failed start throws before the swap, so the current walk stays in place.
  walk->startAtEnd().orThrow();
  previous_ = std::exchange(walk_, std::move(walk));
  return true;
}

bool RequestGridModel::undoRestart() {
  // Works once per restart: previous_ is emptied by the move.
  if (!previous_) return false;
  walk_ = std::move(previous_);
  return true;
}

int RequestGridModel::columnCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has columns.
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString RequestGridModel::text(int row, const char* field) const {
  return xbase::textOrEmpty(rowAt(row), field);
}

QVariant RequestGridModel::data(const QModelIndex& index, int role) const {
  const xbase::RowView* r = rowAt(index.row());
  if (!r || index.column() < 0 || index.column() >= columnCount()) return {};
  const int f = fields_[static_cast<std::size_t>(index.column())];
  // A column whose field is not in the table shows nothing.
  if (f < 0) return {};
  // The CHARGE column is a check box: no text, checked only when the value is 1.
  const bool charge = qstrcmp(columns_[static_cast<std::size_t>(index.column())].field, "CHARGE") == 0;
  switch (role) {
    case Qt::DisplayRole: {
      if (charge) return {};
      const FieldKind kind = r->table().kind(f);
      if (kind == FieldKind::Date || kind == FieldKind::DateTime) {
        const QDate d = r->date(f);
        // For example, a date of 3 March shows in the form "mmm-dd"; an empty date shows blank.
        return d.isValid() ? platform::formatDateTime(u"mmm-dd", platform::toDayCount(d)) : QString();
      }
      return r->text(f);
    }
    case Qt::CheckStateRole:
      if (!charge) return {};
      return r->integer(f) == 1 ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleTextRole:
      // The box shows no text; a screen reader says what it means.
      if (!charge) return {};
      return r->integer(f) == 1 ? QStringLiteral("Billable") : QStringLiteral("Not billable");
    case Qt::ForegroundRole: {
      if (!colour_) return {};
      const QColor c = colour_(*r);
      // An invalid colour from the callback leaves the grid's own text colour.
      return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
      return {};
  }
}

QVariant RequestGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
    return QString::fromLatin1(columns_[static_cast<std::size_t>(section)].title);
  // Vertical headers and other roles go to the base model.
  return BatchRowModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------- RequestGrid

RequestGrid::RequestGrid(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  widgets::tabLeaves(this);
}

void RequestGrid::setGridModel(RequestGridModel* model) {
  model_ = model;
  setModel(model);
  widgets::fetchBeforeOnScroll(this, model);
  widgets::reachEndsByKeys(this, model);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &RequestGrid::rowChanged);
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    // After each reset the first row becomes current, and rowChanged is sent even when there is no
    // row, so the window can update its buttons.
    if (model_->rowCount() > 0) setCurrentIndex(model_->index(0, 0));
    emit rowChanged();
  });
}

void RequestGrid::applyColumnWidths() {
  if (!model_) return;
  const auto& columns = model_->columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const QString title = model_->headerData(static_cast<int>(i), Qt::Horizontal, Qt::DisplayRole).toString();
    // Each column is sized from its width in characters and its title.
    setColumnWidth(static_cast<int>(i), widgets::columnWidth(this, columns[i].widthChars, title));
  }
  widgets::keepColumnsInSight(this);
}

void RequestGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // These keys go to the window as signals and do not reach QTableView; all other keys keep the
    // view's own handling.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit enterPressed();
      return;
    case Qt::Key_Insert:
      emit insertPressed();
      return;
    case Qt::Key_Delete:
      emit deletePressed();
      return;
    case Qt::Key_Escape:
      emit escapePressed();
      return;
    default:
      QTableView::keyPressEvent(event);
  }
}

}  // namespace velm::requests
