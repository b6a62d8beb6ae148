#include "widgets/datagrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <optional>
#include <utility>

#include "platform/cp1252.h"
#include "platform/dates.h"
#include "widgets/linematch.h"
#include "platform/dialogs.h"
#include "widgets/windowkeys.h"
#include "widgets/faulttext.h"
#include "xbase/tag_ordering.h"

namespace velm::widgets {

using xbase::DatasetState;
using xbase::FieldKind;

namespace {
// The rows a walk listed are the dataset's table's: a dataset closed or
// opened again since lists rows of a table that is gone, until the reload
// that follows.
bool listing(const xbase::RowWalk* walk, const DataLink* link) {
  return walk && link && link->active() && &link->dataset()->table() == &walk->table();
}

bool browsing(const DataLink* link) {
  return link && link->active() && link->dataset()->state() == DatasetState::Browse;
}
}  // namespace

// ------------------------------------------------------------ DatasetModel

DatasetModel::DatasetModel(DataLink* link, QList<GridColumn> columns, QObject* parent, int batch)
    : BatchRowModel(parent), link_(link), columns_(std::move(columns)) {
  // A screen at a time: the view asks for more as long as its rows do not
  // fill it.
  setBatchSize(batch);
  connect(link, &DataLink::rowsChanged, this, [this] {
    // A dataset closed: its table is gone, and the rows listed go with it now.
    if (link_ && !link_->active() && (walk_ || rowCount() > 0)) {
      beginResetModel();
      dropRows();
      walk_.reset();
      endResetModel();
    }
    scheduleReload();
  });
  connect(link, &DataLink::recordChanged, this, &DatasetModel::recordChanged);
  connect(link, &DataLink::fieldChanged, this, &DatasetModel::recordChanged);
  connect(link, &DataLink::stateChanged, this, [this](DatasetState s) {
    if (s == DatasetState::Browse && reloadPending_) scheduleReload();
  });
  reload();
}

DatasetModel::~DatasetModel() = default;

void DatasetModel::scheduleReload() {
  reloadPending_ = true;
  // Never in the middle of the dataset's own work (a post tells us from
  // inside a move), and never while a record is being edited: walking the
  // rows would post it.
  QTimer::singleShot(0, this, [this] {
    if (!reloadPending_ || !(browsing(link_) || !link_ || !link_->active())) return;
    reload();
  });
}

void DatasetModel::settle() {
  if (reloadPending_ && (browsing(link_) || !link_ || !link_->active())) reload();
}

std::unique_ptr<xbase::RowWalk> DatasetModel::newWalk() const { return walkOver(narrowing_); }

std::unique_ptr<xbase::RowWalk> DatasetModel::walkOver(const QByteArray& folded) const {
  xbase::Dataset& ds = *link_->dataset();
  std::unique_ptr<xbase::Ordering> order;
  if (!folded.isEmpty()) {
    // Only the entries that may start the line, found by seeks.
    const LineKey key = soughtKey();
    if (key.tag) order = std::make_unique<FoldedPrefixOrdering>(ds.table(), *key.tag, folded, key.keyBytes);
  }
  if (!order && ds.ordering()) order = ds.ordering()->clone();
  return std::make_unique<xbase::RowWalk>(ds.table(), std::move(order), ds.filter(), ds.showsDeleted());
}

LineKey DatasetModel::soughtKey() const {
  // A number may start a row anywhere in the order.
  if (!numberField_.isEmpty() || !link_ || !link_->active()) return {};
  return lineKey(*link_->dataset(), lineFields());
}

bool DatasetModel::lineMatches(const xbase::RowView& row, const QByteArray& folded) const {
  if (lineStartsWith(lineOf(row), folded)) return true;
  if (numberField_.isEmpty() || !link_ || !link_->active()) return false;
  const int field = link_->dataset()->fieldIndex(numberField_.toStdString());
  return field >= 0 && lineStartsWith(fieldText(row, field).trimmed(), folded);
}

std::vector<std::unique_ptr<xbase::Row>> DatasetModel::keepNarrowed(
    std::vector<std::unique_ptr<xbase::Row>> rows) const {
  if (narrowing_.isEmpty()) return rows;
  std::erase_if(rows, [&](const std::unique_ptr<xbase::Row>& r) { return !lineMatches(*r, narrowing_); });
  return rows;
}

xbase::Result<BatchRowModel::Rows> DatasetModel::nextRows(int count, bool& atEnd) {
  return stepRows(count, true, atEnd);
}

xbase::Result<BatchRowModel::Rows> DatasetModel::priorRows(int count, bool& atStart) {
  return stepRows(count, false, atStart);
}

xbase::Result<BatchRowModel::Rows> DatasetModel::stepRows(int count, bool forward, bool& atLast) {
  if (!listing(walk_.get(), link_)) return Rows{};
  Rows rows;
  // A narrowed list leaves out the rows whose line goes on otherwise.
  do {
    auto step = forward ? walk_->next(count) : walk_->prior(count);
    if (!step) {
      if (rows.empty()) return step.error();
      // The rows found so far are given; the refused step is asked again next.
      atLast = false;
      return rows;
    }
    for (auto& r : keepNarrowed(std::move(step).value())) rows.push_back(std::move(r));
  } while (static_cast<int>(rows.size()) < count && !(forward ? walk_->atEnd() : walk_->atStart()));
  atLast = forward ? walk_->atEnd() : walk_->atStart();
  return rows;
}

QString DatasetModel::lineOf(const xbase::RowView& row) const {
  QStringList parts;
  for (const int field : fields_)
    if (field >= 0) parts << fieldText(row, field).trimmed();
  return parts.join(QLatin1Char(' '));
}

QStringList DatasetModel::lineFields() const {
  if (!lineFields_.isEmpty()) return lineFields_;
  QStringList fields;
  for (const GridColumn& c : columns_) fields << c.field;
  return fields;
}

std::vector<std::uint32_t> DatasetModel::matchLine(const QString& typed, int limit) {
  const QByteArray folded = matchFold(typed);
  if (folded.isEmpty() || limit <= 0 || !browsing(link_)) return {};
  return toldOtherwise(std::vector<std::uint32_t>{}, [&] {
    std::vector<std::uint32_t> found;
    auto walk = walkOver(folded);
    // Sought in an index, the rows read are those that match (on a share each
    // costs a read); without one, the rows are read in turn, a batch at a time.
    const bool sought = soughtKey().tag != nullptr;
    const int batch = sought ? limit : std::max(limit, batchSize());
    while (static_cast<int>(found.size()) < limit && !walk->atEnd()) {
      for (const auto& r : walk->next(batch).orThrow()) {
        if (!lineMatches(*r, folded)) continue;
        found.push_back(r->recno());
        if (static_cast<int>(found.size()) == limit) break;
      }
    }
    return found;
  });
}

void DatasetModel::narrowTo(const QString& typed) {
  const QByteArray folded = matchFold(typed);
  if (folded == narrowing_) return;
  narrowing_ = folded;
  reload();
}

int DatasetModel::showFirst() {
  if (!browsing(link_) || !listing(walk_.get(), link_)) return -1;
  return toldOtherwise(-1, [&] {
    if (canFetchBefore()) relistOn(newWalk(), 0);
    return rowCount() > 0 ? 0 : -1;
  });
}

int DatasetModel::showLast() {
  if (!browsing(link_) || !listing(walk_.get(), link_)) return -1;
  return toldOtherwise(-1, [&] {
    if (!exhausted()) {
      auto walk = newWalk();
      walk->startAtEnd().orThrow();
      // A screen of rows before the last, as showRecord lists them.
      relistOn(std::move(walk), batchSize());
    }
    return rowCount() - 1;
  });
}

void DatasetModel::reload() {
  // Nobody waits for a reload: a list the tables refused stays empty and
  // says why.
  toldOtherwise(true, [&] {
    relist();
    return true;
  });
}

void DatasetModel::relist() {
  beginResetModel();
  reloadPending_ = false;
  dropRows();
  walk_.reset();
  fields_.clear();
  bool moved = false;
  if (browsing(link_)) {
    xbase::Dataset& ds = *link_->dataset();
    for (const GridColumn& c : columns_) fields_.push_back(ds.fieldIndex(c.field.toStdString()));
    try {
      walk_ = newWalk();
      takeFirstBatch();
      // A narrowed list shows the rows that match, wherever the dataset stands.
      const std::uint32_t current = narrowing_.isEmpty() ? ds.recno() : 0;
      if (current && rowOf(current) < 0) {
        if (!exhausted() && walk_->startAt(current).orThrow()) {
          takeBatchesAround(batchSize());
        } else {
          // The record the controls showed is no longer listed: they go to
          // the first row, as the rows start.
          walk_ = newWalk();
          takeFirstBatch();
          DataLink::Quiet quiet(link_);
          ds.first();
          moved = true;
        }
      } else if (!current && narrowing_.isEmpty() && rowCount() > 0) {
        // A dataset on no record while it shows rows: it goes to the first.
        DataLink::Quiet quiet(link_);
        ds.first();
        moved = true;
      }
    } catch (...) {
      dropRows();
      walk_.reset();
      shownRecno_ = 0;
      endResetModel();
      throw;
    }
  }
  shownRecno_ = browsing(link_) ? link_->dataset()->recno() : 0;
  endResetModel();
  if (moved) emit link_->recordChanged();
}

void DatasetModel::relistOn(std::unique_ptr<xbase::RowWalk> walk, int before, int count) {
  previous_ = std::exchange(walk_, std::move(walk));
  relistAround(before, count);
  previous_.reset();
}

bool DatasetModel::undoRestart() {
  if (!previous_) return false;
  walk_ = std::move(previous_);
  return true;
}

int DatasetModel::showRecord(std::uint32_t recno) {
  if (recno == 0) return -1;
  const int row = rowOf(recno);
  if (row >= 0 || !browsing(link_) || !listing(walk_.get(), link_)) return row;
  if (exhausted() && !canFetchBefore()) return -1;
  return toldOtherwise(-1, [&] {
    auto walk = newWalk();
    if (!walk->startAt(recno).orThrow()) return -1;
    // A screen of rows before the record too: a view that scrolls to it
    // shows it at the bottom, under the rows that lead to it.
    relistOn(std::move(walk), batchSize());
    return rowOf(recno);
  });
}

void DatasetModel::recordChanged() {
  if (!link_ || !link_->active()) return;
  xbase::Dataset& ds = *link_->dataset();
  const std::uint32_t recno = ds.recno();
  // The current record as the dataset read it: the row shows what is
  // stored now, at no cost.
  if (ds.state() == DatasetState::Browse) {
    const int row = rowOf(recno);
    if (row >= 0) replaceRow(row, std::make_unique<xbase::Row>(ds.current()));
  }
  for (const std::uint32_t r : {shownRecno_, recno}) {
    const int row = rowOf(r);
    if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  shownRecno_ = recno;
}

void DatasetModel::setRowColours(RowColourHook hook) {
  colours_ = std::move(hook);
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

const xbase::RowView* DatasetModel::rowView(int row) const {
  if (!listing(walk_.get(), link_)) return nullptr;
  const xbase::Row* r = rowAt(row);
  if (!r) return nullptr;
  xbase::Dataset& ds = *link_->dataset();
  // The record being edited shows its pending values.
  if (r->recno() == ds.recno() && ds.state() == DatasetState::Edit) return &ds.current();
  return r;
}

QString DatasetModel::text(int row, int column) const {
  if (column < 0 || column >= static_cast<int>(fields_.size())) return {};
  const int field = fields_[static_cast<std::size_t>(column)];
  const xbase::RowView* view = field >= 0 ? rowView(row) : nullptr;
  return view ? fieldText(*view, field) : QString();
}

QString DatasetModel::shownText(int row, int column) const {
  if (column < 0 || column >= static_cast<int>(fields_.size()) || !link_ || !link_->active()) return {};
  const int field = fields_[static_cast<std::size_t>(column)];
  const FieldKind kind = field >= 0 ? link_->dataset()->table().kind(field) : FieldKind::Character;
  // A date as the working language writes it, not as the table stores it.
  if (kind != FieldKind::Date && kind != FieldKind::DateTime)
    return platform::shownStoredDate(text(row, column));
  const xbase::RowView* view = rowView(row);
  return view ? platform::shownDate(QDateTime(view->date(field), QTime(0, 0)), false) : QString();
}

QString DatasetModel::fieldValue(int row, const QString& field) const {
  if (!link_ || !link_->active()) return {};
  const int f = link_->dataset()->fieldIndex(field.toStdString());
  const xbase::RowView* view = f >= 0 ? rowView(row) : nullptr;
  return view ? fieldText(*view, f) : QString();
}

int DatasetModel::findPrefix(int column, const QString& prefix) {
  if (prefix.isEmpty() || column < 0 || column >= columns_.size()) return -1;
  if (!browsing(link_) || !listing(walk_.get(), link_)) return -1;
  xbase::Dataset& ds = *link_->dataset();
  const xbase::IndexTag* tag = ds.ordering() ? ds.ordering()->indexTag() : nullptr;
  const auto lead = tag ? xbase::keyLead(*tag) : std::nullopt;
  const int field = ds.fieldIndex(columns_[column].field.toStdString());
  std::string key = cp1252::fromUnicodeStd(prefix);
  cp1252::upperInPlace(key.data(), key.size());
  // The order sorts by the column, upper-cased, or as written when no other
  // case of the prefix exists (digits): the rows that start so follow each
  // other from where a seek of the prefix lands, from the highest in a
  // descending order.
  if (lead && (lead->upper || xbase::caseless(key)) && field >= 0 &&
      ds.table().kind(field) == FieldKind::Character &&
      QString::fromStdString(lead->field).compare(columns_[column].field, Qt::CaseInsensitive) == 0) {
    key.resize(std::min<std::size_t>(key.size(), static_cast<std::size_t>(ds.table().field(field).width)));
    const std::uint32_t found = toldOtherwise(0u, [&] {
      auto walk = newWalk();
      walk->startAtKey(key).orThrow();
      auto first = walk->next(1).orThrow();
      if (first.empty() || !fieldText(*first.front(), field).startsWith(prefix, Qt::CaseInsensitive)) return 0u;
      return first.front()->recno();
    });
    return found ? showRecord(found) : -1;
  }
  // Any other order: the rows in turn.
  return field < 0 ? -1 : firstRowWhere([&](const xbase::RowView& r) {
    return fieldText(r, field).startsWith(prefix, Qt::CaseInsensitive);
  });
}

int DatasetModel::findValue(const QString& fieldName, const QString& value, bool alone) {
  const QString want = value.trimmed();
  if (want.isEmpty()) return -1;
  if (!browsing(link_) || !listing(walk_.get(), link_)) return -1;
  const int field = link_->dataset()->fieldIndex(fieldName.toStdString());
  if (field < 0) return -1;
  const auto holds = [&](const xbase::RowView& r) { return fieldText(r, field).trimmed() == want; };
  for (int row = 0; row < rowCount(); ++row) {
    const xbase::RowView* r = rowView(row);
    if (r && holds(*r)) return row;
  }
  if (exhausted() && !canFetchBefore()) return -1;
  const std::optional<int> sought = toldOtherwise(std::optional<int>(-1), [&]() -> std::optional<int> {
    // The seek, the walk placed on its find and the rows listed around it
    // share one read lock of the index: on a share, a lock, a look at the
    // index's change count and an unlock where each took its own.
    xbase::IndexReadLock lock(link_->dataset()->table());
    xbase::Row record(link_->dataset()->table());
    const std::optional<std::uint32_t> found =
        xbase::seekValue(*link_->dataset(), fieldName.toStdString(), want, &record);
    if (!found) return std::nullopt;
    if (!*found) return -1;
    if (rowOf(*found) >= 0) return rowOf(*found);
    auto walk = newWalk();
    // The record the seek read, a moment ago under the same lock.
    if (!walk->startAt(record).orThrow()) return -1;
    // A screen of rows before the record too, as showRecord lists them,
    // unless its row is asked alone.
    if (alone)
      relistOn(std::move(walk), 0, 1);
    else
      relistOn(std::move(walk), batchSize());
    return rowOf(*found);
  });
  if (sought) return *sought;
  // No index leads with the field: the rows in turn.
  return firstRowWhere(holds);
}

int DatasetModel::firstRowWhere(const std::function<bool(const xbase::RowView&)>& match) {
  if (!canFetchBefore()) {
    // The rows from the first are listed: on through them, listing more (a
    // refused read stops there, and the user is told).
    for (int row = 0;; ++row) {
      if (row == rowCount()) {
        if (!moreToRead()) return -1;
        readMore();
        if (row == rowCount()) return -1;
      }
      const xbase::RowView* r = rowView(row);
      if (r && match(*r)) return row;
    }
  }
  // The list starts in the middle: a walk of its own from the first row.
  const std::uint32_t found = toldOtherwise(0u, [&]() -> std::uint32_t {
    auto walk = newWalk();
    while (!walk->atEnd())
      for (const auto& r : walk->next(batchSize()).orThrow())
        if (match(*r)) return r->recno();
    return 0;
  });
  return found ? showRecord(found) : -1;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return shownText(index.row(), index.column());
    case Qt::EditRole:  // what an editable combo box shows
      return text(index.row(), index.column());
    case Qt::TextAlignmentRole: {
      const int field = fields_[static_cast<std::size_t>(index.column())];
      if (field < 0 || !link_ || !link_->active()) return {};
      const FieldKind kind = link_->dataset()->table().kind(field);
      const bool number = kind == FieldKind::Numeric || kind == FieldKind::Integer ||
                          kind == FieldKind::Currency || kind == FieldKind::Double;
      return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
      if (!colours_) return {};
      const xbase::RowView* view = rowView(index.row());
      if (!view) return {};
      const RowColours c = colours_(*view);
      const QColor& colour = role == Qt::ForegroundRole ? c.text : c.background;
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
      return {};
  }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size()) {
    return columns_[section].title;
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

int headerWidth(const QTableView* view, const QString& title) {
  const QHeaderView* header = view->horizontalHeader();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  // Over the columns of a selected row the header draws its titles bold.
  QFont font = header->font();
  if (header->highlightSections()) font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + 2 * margin + 2;
}

int columnWidth(const QTableView* view, int widthChars, const QString& title) {
  const int digit = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  // The cell's text has a margin on each side, as the view draws it.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  // Never narrower than its title: a cut title names no column.
  return std::max(widthChars * digit + 2 * margin + 2, headerWidth(view, title));
}

void applyColumnWidths(QTableView* view, const QList<GridColumn>& columns) {
  for (int i = 0; i < columns.size(); ++i) view->setColumnWidth(i, columnWidth(view, columns[i].widthChars, columns[i].title));
  keepColumnsInSight(view);
}

void keepColumnsInSight(QTableView* view) {
  QHeaderView* header = view->horizontalHeader();
  const int chrome = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 2;
  // A list wider than a screen gives up what its widest column has beyond
  // twenty characters (a long free text ends in an ellipsis there), so that
  // no column hides behind horizontal scrolling, its header off the screen.
  if (header->length() + chrome > kWidestGrid) {
    int widest = -1;
    for (int c = 0; c < header->count(); ++c)
      if (!header->isSectionHidden(c) && (widest < 0 || header->sectionSize(c) > header->sectionSize(widest)))
        widest = c;
    if (widest >= 0) {
      const QString title = view->model() ? view->model()->headerData(widest, Qt::Horizontal).toString() : QString();
      const int floor = columnWidth(view, 20, title);
      const int over = header->length() + chrome - kWidestGrid;
      view->setColumnWidth(widest, std::max(header->sectionSize(widest) - over, floor));
    }
  }
  const int all = header->length() + chrome;
  // A list still wider than a screen scrolls; one that fits shows every column.
  if (all > kWidestGrid || view->minimumWidth() >= all) return;
  view->setMinimumWidth(all);
  // A shown window grows now, and stays on its screen.
  QWidget* window = view->window();
  if (!window->isVisible()) return;
  if (window->layout()) window->layout()->activate();
  keepOnScreen(window);
}

// ---------------------------------------------------------------- DataGrid

namespace {
// The scroll bar's thumb dragged to either end of a list read a screen at a
// time reaches that end of the list, not of the rows read so far.
void reachEndsOnDrag(QAbstractItemView* view, DatasetModel* model) {
  QScrollBar* bar = view->verticalScrollBar();
  QObject::connect(bar, &QAbstractSlider::actionTriggered, model, [view, model, bar](int action) {
    if (action != QAbstractSlider::SliderMove) return;
    const bool last = bar->sliderPosition() == bar->maximum();
    if (!last && bar->sliderPosition() != bar->minimum()) return;
    if (last ? model->exhausted() : !model->canFetchBefore()) return;
    QTimer::singleShot(0, model, [view, model, last] {
      if (view->model() != model) return;
      const int row = last ? model->showLast() : model->showFirst();
      if (row >= 0) view->scrollTo(model->index(row, 0), last ? QAbstractItemView::PositionAtBottom
                                                               : QAbstractItemView::PositionAtTop);
    });
  });
}
}  // namespace

void sizeGridToRows(DataGrid* grid, const GridHeightRule& rule) {
  // A table opened just now is listed by the grid only once the event loop
  // runs: count its rows now, not the none listed yet.
  if (grid->datasetModel()) grid->datasetModel()->settle();
  const int rows = grid->datasetModel() ? grid->datasetModel()->rowCount() : 0;
  // The rule's pixels were rows of its own height: the grid shows as many
  // of its own rows, however tall its font and style make them.
  const int meant = std::max((gridHeight(rows, rule) - rule.extra) / std::max(rule.perRow, 1), 1);
  const QHeaderView* header = grid->horizontalHeader();
  int height = 2 * grid->frameWidth() + meant * grid->verticalHeader()->defaultSectionSize();
  if (!header->isHidden()) height += header->sizeHint().height();
  // Columns wider than the grid bring a scroll bar that must not cover a row.
  if (header->length() > grid->width() - 2 * grid->frameWidth())
    height += grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
  grid->setFixedHeight(height);
  // What the window's layout meant to show, for the checks of window tests.
  grid->setProperty("velmRowsAsked", gridRowsAsked(rows, rule));
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  tabLeaves(this);
}

void DataGrid::setDataLink(DataLink* link, const QList<GridColumn>& columns) {
  delete model_;
  model_ = new DatasetModel(link, columns, this);
  setModel(model_);
  applyColumnWidths(this, columns);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { moveDataset(current); });
  connect(link, &DataLink::recordChanged, this, [this] { followDataset(); });
  // Rows listed anew (a search lists those around its find): the grid
  // stands on the dataset's record if they hold it.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { followDataset(false); });
  fetchBeforeOnScroll(this, model_);
  reachEndsOnDrag(this, model_);
  followDataset();
}

void DataGrid::followDataset(bool reach) {
  DataLink* link = model_ ? model_->link() : nullptr;
  // Nobody chosen by a search: no row stands for the dataset's record.
  if (!link || !link->active() || nobody_) return;
  // A record the rows listed do not reach (the dataset sought it): the rows around it.
  const std::uint32_t recno = link->dataset()->recno();
  const int row = reach ? model_->showRecord(recno) : model_->rowOf(recno);
  if (row < 0) return;
  syncing_ = true;
  setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)));
  syncing_ = false;
}

void DataGrid::moveDataset(const QModelIndex& current) {
  DataLink* link = model_ ? model_->link() : nullptr;
  if (syncing_ || !current.isValid() || !link || !link->active()) return;
  // The person chose a row.
  nobody_ = false;
  xbase::Dataset& ds = *link->dataset();
  const std::uint32_t recno = model_->recnoAt(current.row());
  if (recno == ds.recno() && ds.state() != DatasetState::Insert) return;
  try {
    // The control being edited passes its text; the move posts it.
    link->updateRecord();
    if (!ds.gotoBookmark(recno)) model_->scheduleReload();
  } catch (const std::exception& e) {
    platform::dialogs().error(faultText(e));
    QTimer::singleShot(0, this, [this] { followDataset(); });
  }
}

DataGrid::Found DataGrid::search(const QString& typed) {
  if (!model_ || !model_->link() || !model_->link()->active()) return Found::Empty;
  const auto listEvery = [this] {
    if (!model_->narrowed()) return;
    model_->narrowTo({});
    followDataset();
  };
  if (typed.trimmed().isEmpty()) {
    nobody_ = false;
    listEvery();
    return Found::Empty;
  }
  const std::vector<std::uint32_t> found = model_->matchLine(typed, 2);
  if (found.size() == 1) {
    nobody_ = false;
    listEvery();
    xbase::Dataset& ds = *model_->link()->dataset();
    try {
      model_->link()->updateRecord();
      if (ds.recno() != found.front()) ds.gotoBookmark(found.front());
    } catch (const std::exception& e) {
      platform::dialogs().error(faultText(e));
    }
    followDataset();
    return Found::One;
  }
  nobody_ = true;
  model_->narrowTo(typed);
  syncing_ = true;
  clearSelection();
  setCurrentIndex({});
  syncing_ = false;
  return found.empty() ? Found::None : Found::Several;
}

void DataGrid::reachEnd(bool last) {
  if (!model_) return;
  const int row = last ? model_->showLast() : model_->showFirst();
  if (row < 0) return;
  setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)));
  scrollTo(currentIndex());
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
  // The list reads a screen at a time: its ends are read when reached.
  if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
      (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
    reachEnd(event->key() == Qt::Key_End);
    return event->accept();
  }
  if (event->modifiers() & ~Qt::KeypadModifier) return QTableView::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Insert:
      emit insertPressed();
      return event->accept();
    case Qt::Key_Delete:
      emit deletePressed();
      return event->accept();
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit enterPressed();
      return event->accept();
    case Qt::Key_Up:
    case Qt::Key_PageUp:
      // Moving up past the first row listed: the rows before it come first
      // (the current row keeps its record).
      if (model_ && model_->canFetchBefore()) {
        const int page = event->key() == Qt::Key_PageUp ? viewport()->height() / std::max(1, rowHeight(0)) : 1;
        if (currentIndex().row() < page) model_->fetchBefore();
      }
      QTableView::keyPressEvent(event);
      return;
    default:
      QTableView::keyPressEvent(event);
  }
}

// ------------------------------------------------------------- LookupCombo

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent), grid_(new QTableView) {
  setMaxVisibleItems(kScreenRows);
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  // The combo box would take, on Enter or on leaving it, the first row
  // listed whose text is the one typed: a namesake further on never. The
  // text is taken by resolveText instead.
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setView(grid_);
  grid_->installEventFilter(this);
  // The box takes the focus from a click or from Tab, never from a wheel
  // turned over it on its way through the window (the combo box's own
  // policy): the wheel scrolls what holds the box.
  setFocusPolicy(Qt::StrongFocus);
  // A row chosen in the open list, by a click on it or Enter: the combo box
  // tells it right after the list hides.
  connect(this, &QComboBox::activated, this, [this] { chosenInList_ = true; });
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { keyed_ = true; });
  connect(lineEdit(), &QLineEdit::textEdited, this, &LookupCombo::search);
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
    if (!takesSetText_ || searching_ || resetting_ || selecting_ || relisting_ || popupOpen_) return;
    // A key's change is told as edited right after: only another is taken.
    keyed_ = false;
    if (std::exchange(setTextPending_, true)) return;
    QTimer::singleShot(0, this, &LookupCombo::textSet);
  });
  // A box emptied by the program has no choice left: nothing shown, nothing applied.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0 && !searching_ && !resetting_ && !selecting_) {
      committed_ = 0;
      committedValue_.clear();
      settledText_.clear();
    }
  });
}

void LookupCombo::setLookup(DataLink* lookup, const QList<GridColumn>& columns, const QString& valueField) {
  setLookup(new DatasetModel(lookup, columns, nullptr, kScreenRows), valueField);
}

void LookupCombo::setLookup(DatasetModel* model, const QString& valueField) {
  valueField_ = valueField;
  // The combo box deletes a model it owns when another replaces it; a
  // second lookup must not delete it again.
  QPointer<DatasetModel> old = model_;
  model_ = model;
  model_->setParent(this);
  model_->setBatchSize(kScreenRows);
  // The closed box's list is read by its keys and when it drops down.
  model_->keepViewsFromReading(!popupOpen_);
  setModel(model_);
  if (old != model_) delete old.data();
  setModelColumn(0);
  applyColumnWidths(grid_, model_->columns());
  fetchBeforeOnScroll(grid_, model_);
  reachEndsOnDrag(grid_, model_);
  // The rows go for a moment while the lookup lists them again: the choice
  // stays, and is shown again after.
  // The choice is kept by its value, not its row: the rows listed again may
  // come in another order (another index tag) or another number.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting_ = true; });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    resetting_ = false;
    // A list narrowed to the rows a text matches shows them; the text stays.
    if (model_->narrowed()) return;
    showBoundValue();
    if (!data_ && currentIndex() >= 0) setEditText(shownText(currentIndex()));
    if (committed_) settledText_ = currentText();
  });
  // So do they while the rows around a found one are listed, and the box
  // stays on the row it showed, or on none: the combo box would take the
  // first row listed in its place.
  connect(model_, &BatchRowModel::relistStarting, this, [this] {
    relisting_ = true;
    resetting_ = true;
    holdShown();
  });
  connect(model_, &BatchRowModel::relistDone, this, [this] {
    relisting_ = false;
    resetting_ = false;
    putShownBack();
  });
  for (const auto before : {&QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsAboutToBeInserted})
    connect(model_, before, this, [this] {
      if (relisting_) return;
      resetting_ = true;
      holdShown();
    });
  for (const auto after : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
    connect(model_, after, this, [this] {
      if (relisting_) return;
      resetting_ = false;
      putShownBack();
    });
  committed_ = 0;
  committedValue_.clear();
  settledText_.clear();
  showBoundValue();
}

void LookupCombo::bindTo(DataLink* data, const QString& dataField) {
  data_ = data;
  dataField_ = dataField;
  connect(data, &DataLink::recordChanged, this, &LookupCombo::showBoundValue);
  showBoundValue();
}

bool LookupCombo::selectValue(const QString& value) {
  int found = -1;
  if (model_ && !value.isEmpty()) {
    // A list narrowed to a text lists every row again.
    if (model_->narrowed()) {
      selecting_ = true;
      model_->narrowTo({});
      selecting_ = false;
    }
    // Finding the row may list the rows around it: the box is set below.
    // A closed box shows its row alone; the list reads the rows around it
    // when it drops down.
    selecting_ = true;
    found = model_->findValue(valueField_, value, !popupOpen_);
    selecting_ = false;
  }
  searching_ = true;
  setCurrentIndex(found);
  if (found < 0) setEditText({});
  searching_ = false;
  declinedText_.clear();
  committed_ = found >= 0 ? model_->recnoAt(found) : 0;
  committedValue_ = found >= 0 ? model_->fieldValue(found, valueField_).trimmed() : QString();
  settledText_ = found >= 0 ? currentText() : QString();
  unmatched_ = false;
  return found >= 0;
}

void LookupCombo::showBoundValue() {
  if (selecting_) return;
  if (!data_) {
    // The combo box shows its first row by itself; only a choice is shown.
    selectValue(committed_ ? committedValue_ : QString());
    return;
  }
  QString v;
  if (data_->active() &&
      (!data_->dataset()->isEmpty() || data_->dataset()->state() == DatasetState::Insert)) {
    v = data_->dataset()->text(dataField_.toStdString()).trimmed();
  }
  selectValue(v);
}

void LookupCombo::keepText(const QString& text, int cursor) {
  if (currentText() == text) return;
  if (cursor < 0) cursor = lineEdit()->cursorPosition();
  searching_ = true;
  setEditText(text);
  searching_ = false;
  lineEdit()->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
}

void LookupCombo::holdShown() {
  if (held_) return;
  QLineEdit* edit = lineEdit();
  held_ = Shown{model_ ? model_->recnoAt(currentIndex()) : 0, currentText(), edit->cursorPosition(),
                edit->selectionStart(), static_cast<int>(edit->selectedText().size())};
}

void LookupCombo::putShownBack() {
  if (!held_ || !model_) return;
  const Shown shown = *std::exchange(held_, std::nullopt);
  const int row = shown.recno ? model_->rowOf(shown.recno) : -1;
  if (currentIndex() != row) {
    searching_ = true;
    setCurrentIndex(row);
    searching_ = false;
  }
  if (currentText() == shown.text) return;
  keepText(shown.text, shown.cursor);
  if (shown.selectionLength > 0) lineEdit()->setSelection(shown.selectionStart, shown.selectionLength);
}

void LookupCombo::standOn(std::uint32_t recno, const QString& text) {
  int row = -1;
  if (recno) {
    selecting_ = true;
    row = model_->showRecord(recno);
    selecting_ = false;
  }
  searching_ = true;
  setCurrentIndex(row);
  searching_ = false;
  keepText(text);
}

QString LookupCombo::lineText(int row) const {
  if (shown_) return shown_(row);
  const xbase::Row* r = model_ ? model_->rowAt(row) : nullptr;
  return r ? model_->lineOf(*r) : QString();
}

void LookupCombo::search(const QString& typed) {
  if (!model_ || searching_ || popupOpen_) return;
  unmatched_ = false;
  declinedText_.clear();
  // Rows listed anew may change the box's text: it is put back as typed.
  const int cursor = lineEdit()->cursorPosition();
  if (model_->narrowed()) {
    selecting_ = true;
    model_->narrowTo({});
    selecting_ = false;
    keepText(typed, cursor);
  }
  // Two rows at most: one is offered, several are for the list to show.
  const std::vector<std::uint32_t> found = typed.trimmed().isEmpty() ? std::vector<std::uint32_t>{}
                                                                     : model_->matchLine(typed, 2);
  if (found.size() != 1) return;
  selecting_ = true;
  const int row = model_->showRecord(found.front());
  selecting_ = false;
  const QString full = row >= 0 ? shownText(row) : QString();
  // The one row that matches is offered, its rest selected, so that typing
  // on replaces it; a text that does not start it as written is left alone
  // (Enter takes the row all the same).
  if (row < 0 || !full.startsWith(typed, Qt::CaseInsensitive) || full.size() == typed.size()) {
    keepText(typed, cursor);
    return;
  }
  searching_ = true;
  setCurrentIndex(row);
  lineEdit()->setText(full);
  lineEdit()->setSelection(static_cast<int>(typed.size()), static_cast<int>(full.size() - typed.size()));
  searching_ = false;
}

LookupCombo::Match LookupCombo::resolveText(bool told) { return take(told ? Tell::Now : Tell::Never); }

LookupCombo::Match LookupCombo::resolveEnter() { return take(Tell::Now, true); }

void LookupCombo::textSet() {
  setTextPending_ = false;
  if (std::exchange(keyed_, false) || popupOpen_) return;
  take(Tell::Now);
}

LookupCombo::Match LookupCombo::take(Tell how, bool asked) {
  if (!model_) return Match::Empty;
  // Told at once, or (leaving the box) once the focus has settled: the
  // window may move it again.
  const auto tell = [this, how](std::function<void()> what) {
    if (how == Tell::Now)
      what();
    else if (how == Tell::Later)
      QTimer::singleShot(0, this, std::move(what));
  };
  const QString text = currentText();
  if (text.trimmed().isEmpty()) {
    unmatched_ = false;
    uncommit();
    return Match::Empty;
  }
  if (committed_ && text == settledText_) return Match::Picked;
  if (!declinedText_.isEmpty()) {
    // The person closed the list of the rows the text names without
    // choosing one: nobody, until he asks for the list again.
    if (!committed_ && text == declinedText_ && !asked) return Match::Declined;
    declinedText_.clear();
  }
  int row = currentIndex();
  // The row the box was moved to (keys, an offer taken whole) is the one shown.
  if (row < 0 || model_->recnoAt(row) == 0 || (text != shownText(row) && text != lineText(row))) {
    const std::vector<std::uint32_t> found = model_->matchLine(text, 2);
    if (found.size() > 1) {
      // The rows that match, and nobody chosen until the person chooses.
      uncommit();
      unmatched_ = false;
      if (how == Tell::Later) {
        // The list opens in the box left, once the focus has left it.
        QTimer::singleShot(0, this, [this] {
          if (popupOpen_ || hasFocus()) return;
          setFocus();
          resolveText();
        });
        return Match::Several;
      }
      selecting_ = true;
      model_->narrowTo(text);
      selecting_ = false;
      searching_ = true;
      setCurrentIndex(-1);
      searching_ = false;
      keepText(text);
      setFocus();
      showPopup();
      return Match::Several;
    }
    if (found.empty()) {
      uncommit();
      keepText(text);
      unmatched_ = true;
      // Marked however the text is taken.
      if (how == Tell::Later)
        QTimer::singleShot(0, this, [this] { emit unmatched(); });
      else
        emit unmatched();
      return Match::None;
    }
    selecting_ = true;
    row = model_->showRecord(found.front());
    selecting_ = false;
    if (row < 0) return Match::None;
    searching_ = true;
    setCurrentIndex(row);
    searching_ = false;
  }
  unmatched_ = false;
  const bool changed = commit(row);
  keepText(shownText(row));
  settledText_ = currentText();
  if (changed)
    tell([this] {
      emit closeUp(true);
      if (committed_) settledText_ = currentText();
    });
  return Match::Picked;
}

bool LookupCombo::uncommit() {
  const bool had = committed_ != 0;
  committed_ = 0;
  committedValue_.clear();
  settledText_.clear();
  if (had) emit choiceDropped();
  if (data_ && data_->active()) {
    // The bound field holds nobody either.
    try {
      xbase::Dataset& ds = *data_->dataset();
      const int field = ds.fieldIndex(dataField_.toStdString());
      if (had && field >= 0 && !(ds.isEmpty() && ds.state() == DatasetState::Browse)) {
        if (ds.state() == DatasetState::Browse) ds.edit();
        writeFieldText(ds, field, {});
      }
    } catch (const std::exception& e) {
      platform::dialogs().error(faultText(e));
    }
  }
  return had;
}

void LookupCombo::moveBy(int step) {
  if (!model_) return;
  // An empty box stands on no row: Down goes to the first of the list.
  int row = currentText().isEmpty() ? -1 : currentIndex();
  if (row < 0 && committed_ && !currentText().isEmpty()) row = model_->rowOf(committed_);
  if (row < 0 && step < 0) return;
  if (row < 0) {
    selecting_ = true;
    const int first = model_->showFirst();
    selecting_ = false;
    if (first < 0) return;
    row = first - 1;
    step = std::max(step, 1);
  }
  int target = row + step;
  // Beyond the rows listed: the next ones read, the rows before listed above.
  while (target >= model_->rowCount() && model_->moreToRead()) model_->readMore();
  while (target < 0 && model_->canFetchBefore()) {
    const int n = model_->fetchBefore();
    if (n == 0) break;
    target += n;
  }
  if (model_->rowCount() == 0) return;
  target = std::clamp(target, 0, model_->rowCount() - 1);
  if (target == currentIndex() && currentText() == lineText(target)) return;
  searching_ = true;
  setCurrentIndex(target);
  searching_ = false;
  // The whole line: the first column alone may be a namesake's too.
  keepText(lineText(target));
  lineEdit()->selectAll();
}

void LookupCombo::reachEnd(bool last) {
  if (!model_) return;
  selecting_ = true;
  const int row = last ? model_->showLast() : model_->showFirst();
  selecting_ = false;
  if (row < 0) return;
  grid_->setCurrentIndex(model_->index(row, 0));
  grid_->scrollTo(grid_->currentIndex());
}

bool LookupCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress && model_) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    // The list reads a screen at a time: its ends are read when reached.
    if (k == Qt::Key_Home || k == Qt::Key_End) {
      reachEnd(k == Qt::Key_End);
      return true;
    }
    if ((k == Qt::Key_Up || k == Qt::Key_PageUp) && model_->canFetchBefore()) {
      const int page = k == Qt::Key_PageUp ? grid_->viewport()->height() / std::max(1, grid_->rowHeight(0)) : 1;
      if (grid_->currentIndex().row() < page) model_->fetchBefore();
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void LookupCombo::showPopup() {
  if (!popupOpen_) {
    openedOn_ = committed_;
    openedRecno_ = model_ ? model_->recnoAt(currentIndex()) : 0;
    openedText_ = currentText();
    chosenInList_ = false;
  }
  popupOpen_ = true;
  if (model_) {
    listScreenAround(currentIndex());
    model_->keepViewsFromReading(false);
    int width = 0;
    for (int i = 0; i < model_->columnCount(); ++i) width += grid_->columnWidth(i);
    grid_->setMinimumWidth(width + grid_->verticalScrollBar()->sizeHint().width() + 4);
  }
  QComboBox::showPopup();
}

void LookupCombo::listScreenAround(int row) {
  if (row < 0) return;
  // The rows around the one the box shows, read as they are listed: a screen
  // after it and a screen before, as the list shows a row found.
  selecting_ = true;
  while (model_->rowCount() - 1 - row < kScreenRows && model_->moreToRead()) {
    const int had = model_->rowCount();
    model_->readMore();
    if (model_->rowCount() == had) break;
  }
  if (row < kScreenRows) model_->fetchBefore();
  selecting_ = false;
}

void LookupCombo::hidePopup() {
  const QString typed = currentText();
  QComboBox::hidePopup();
  if (!popupOpen_) return;
  popupOpen_ = false;
  if (model_) model_->keepViewsFromReading(true);
  // The drop-down hides before the combo box takes the row chosen in it.
  QTimer::singleShot(0, this, [this, typed] {
    if (!std::exchange(chosenInList_, false)) {
      // Closed without a choice (Escape, a click elsewhere, the list's key):
      // the box holds again what it held when the list opened, whatever row
      // the list or the combo box stood on meanwhile.
      if (model_->narrowed()) {
        selecting_ = true;
        model_->narrowTo({});
        selecting_ = false;
      }
      standOn(openedRecno_, openedText_);
      if (committed_ && openedRecno_ == committed_) settledText_ = currentText();
      // A text of several people, the list of them declined, is nobody's.
      if (!committed_ && !currentText().trimmed().isEmpty()) declinedText_ = currentText();
      emit closeUp(false);
      return;
    }
    declinedText_.clear();
    const int at = currentIndex();
    if (at >= 0) commit(at);
    if (model_->narrowed()) {
      // Every row listed again, the choice kept (by the reset) or the text.
      selecting_ = true;
      model_->narrowTo({});
      selecting_ = false;
      if (committed_) {
        selectValue(committedValue_);
      } else {
        keepText(typed);
      }
    }
    const int row = committed_ ? model_->rowOf(committed_) : -1;
    if (row >= 0) keepText(shownText(row));
    if (committed_) {
      unmatched_ = false;
      settledText_ = currentText();
    }
    emit closeUp(committed_ != openedOn_);
    if (committed_) settledText_ = currentText();
  });
}

void LookupCombo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // The drop-down, or another window, taking the focus is no leaving.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason || popupOpen_)
    return;
  take(Tell::Later);
}

void LookupCombo::keyPressEvent(QKeyEvent* event) {
  if (!popupOpen_ && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Several rows match: the list opens on them and the box keeps the focus.
        if (resolveEnter() == Match::Several) return event->accept();
        break;
      case Qt::Key_Up:
      case Qt::Key_Down:
        moveBy(event->key() == Qt::Key_Down ? 1 : -1);
        return event->accept();
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: {
        const int page = std::max(1, grid_->viewport()->height() / std::max(1, grid_->rowHeight(0)));
        moveBy(event->key() == Qt::Key_PageDown ? page : -page);
        return event->accept();
      }
      default:
        break;
    }
  }
  QComboBox::keyPressEvent(event);
}

// The wheel never chooses: a wheel turned over a closed box, on its way
// through the window, scrolls what holds the box (the combo box's own would
// stand on another row, focused or not); the open list scrolls by itself.
void LookupCombo::wheelEvent(QWheelEvent* event) { event->ignore(); }

QString LookupCombo::shownText(int row) const { return shown_ ? shown_(row) : itemText(row); }

bool LookupCombo::commit(int row) {
  if (!model_ || row < 0) return false;
  const std::uint32_t recno = model_->recnoAt(row);
  if (recno == 0 || recno == committed_) return false;
  committed_ = recno;
  committedValue_ = model_->fieldValue(row, valueField_).trimmed();
  unmatched_ = false;
  try {
    DataLink* lookup = model_->link();
    if (lookup && lookup->active()) lookup->dataset()->gotoBookmark(recno);
    if (data_ && data_->active()) {
      xbase::Dataset& ds = *data_->dataset();
      const int field = ds.fieldIndex(dataField_.toStdString());
      if (field >= 0 && !(ds.isEmpty() && ds.state() == DatasetState::Browse)) {
        if (ds.state() == DatasetState::Browse) ds.edit();
        writeFieldText(ds, field, value());
      }
    }
  } catch (const std::exception& e) {
    platform::dialogs().error(faultText(e));
  }
  return true;
}

}  // namespace velm::widgets
