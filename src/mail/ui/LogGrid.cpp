#include "mail/ui/LogGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "platform/dates.h"

namespace velm::mail {

using xbase::FieldKind;

LogGridModel::LogGridModel(LogList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

void LogGridModel::setColumns(QList<LogColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  fields_.clear();
  if (list_.isOpen())
    for (const LogColumn& c : columns_) fields_.push_back(list_.table().fieldIndex(c.field));
  endResetModel();
}

void LogGridModel::reload() {
  beginResetModel();
  rows_.clear();
  fields_.clear();
  exhausted_ = true;
  try {
    if (list_.isOpen()) {
      for (const LogColumn& c : columns_) fields_.push_back(list_.table().fieldIndex(c.field));
      rows_ = list_.next(kBatch);
      exhausted_ = list_.atEnd();
    }
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
}

void LogGridModel::clear() {
  beginResetModel();
  rows_.clear();
  exhausted_ = true;
  endResetModel();
}

void LogGridModel::removeRecno(std::uint32_t recno) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->recno() != recno) continue;
    beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
    endRemoveRows();
    return;
  }
}

bool LogGridModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !exhausted_; }

void LogGridModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || exhausted_) return;
  std::vector<std::unique_ptr<xbase::Row>> more;
  try {
    more = list_.next(kBatch);
    exhausted_ = list_.atEnd();
  } catch (const std::exception&) {
    // Asked from inside the view: the list stops here; the next order or
    // lookup chosen shows the fault.
    exhausted_ = true;
  }
  if (more.empty()) return;
  beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(more.size()) - 1);
  for (auto& r : more) rows_.push_back(std::move(r));
  endInsertRows();
}

int LogGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LogGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

const xbase::Row* LogGridModel::rowAt(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].get() : nullptr;
}

std::uint32_t LogGridModel::recnoAt(int row) const {
  const xbase::Row* r = rowAt(row);
  return r ? r->recno() : 0;
}

QString LogGridModel::text(int row, int column) const {
  const xbase::Row* r = rowAt(row);
  if (!r || column < 0 || column >= static_cast<int>(fields_.size())) return {};
  const int f = fields_[static_cast<std::size_t>(column)];
  if (f < 0) return {};
  const FieldKind kind = r->table().kind(f);
  if (kind == FieldKind::DateTime || kind == FieldKind::Date) {
    const QDateTime moment = r->dateTime(f);
    // In the window's short date and long time formats.
    return moment.isValid() ? platform::dateTimeToStr(platform::toDayCount(moment)) : QString();
  }
  return r->text(f);
}

QVariant LogGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return text(index.row(), index.column());
}

QVariant LogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
    return QString::fromLatin1(columns_[section].title);
  return QAbstractTableModel::headerData(section, orientation, role);
}

// ----------------------------------------------------------------- LogGrid

LogGrid::LogGrid(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  verticalHeader()->hide();
}

void LogGrid::setGridModel(LogGridModel* model) {
  model_ = model;
  setModel(model);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &LogGrid::rowChanged);
}

void LogGrid::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier)) {
    emit deletePressed();
    return event->accept();
  }
  QTableView::keyPressEvent(event);
}

// ---------------------------------------------------------------- MailView

MailView::MailView(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setReadOnly(true);
}

// An empty answer, not a null one: a null one lets the document read the
// file itself.
QVariant MailView::loadResource(int, const QUrl&) { return QVariant(QByteArray()); }

void MailView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier)) {
    emit deletePressed();
    return event->accept();
  }
  QTextBrowser::keyPressEvent(event);
}

}  // namespace velm::mail
