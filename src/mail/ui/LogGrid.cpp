#include "mail/ui/LogGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "platform/dates.h"

namespace velm::mail {

using xbase::FieldKind;

LogGridModel::LogGridModel(LogList& list, QObject* parent) : BatchRowModel(parent), list_(list) {}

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
  dropRows();
  fields_.clear();
  try {
    if (list_.isOpen()) {
      for (const LogColumn& c : columns_) fields_.push_back(list_.table().fieldIndex(c.field));
      takeFirstBatch();
    }
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
}

void LogGridModel::clear() {
  beginResetModel();
  dropRows();
  endResetModel();
}

std::vector<std::unique_ptr<xbase::Row>> LogGridModel::nextRows(int count, bool& atEnd) {
  auto rows = list_.next(count);
  atEnd = list_.atEnd();
  return rows;
}

int LogGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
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
  return BatchRowModel::headerData(section, orientation, role);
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
