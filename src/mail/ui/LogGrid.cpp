/*
 * Shows the mail log in a grid and a sent mail's page. LogGridModel feeds BatchRowModel with rows
 * taken from the LogList in batches, maps each column to a field index found by name, and formats
 * date fields. LogGrid is a read-only single-row table that reports row moves and the Delete key.
 * MailView shows a page while loading only http(s) images in the background. It caches them by
 * address across pages, tracks fetches under way and failures, and caps new fetches per page.
 */
#include "mail/ui/LogGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextDocument>

#include "platform/dates.h"
#include "widgets/windowkeys.h"

namespace velm::mail {

using xbase::FieldKind;

// Keeps a reference, so the list must outlive the model.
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
  // The reset is ended even when the engine throws, so views are not left inside a reset; the
  // error still reaches the caller.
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

xbase::Result<widgets::BatchRowModel::Rows> LogGridModel::nextRows(int count, bool& atEnd) {
  return xbase::caught([&] {
    auto rows = list_.next(count);
    // Read after the move, so it describes the list's position past these rows.
    atEnd = list_.atEnd();
    return rows;
  });
}

xbase::Result<widgets::BatchRowModel::Rows> LogGridModel::priorRows(int count, bool& atStart) {
  return xbase::caught([&] {
    auto rows = list_.prior(count);
    atStart = list_.atStart();
    return rows;
  });
}

bool LogGridModel::restartAtStart() {
  // A closed list answers false and is not moved.
  if (!list_.isOpen()) return false;
  list_.restart();
  return true;
}

bool LogGridModel::restartAtEnd() {
  if (!list_.isOpen()) return false;
  list_.startAtEnd();
  return true;
}

int LogGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString LogGridModel::text(int row, int column) const {
  const xbase::Row* r = rowAt(row);
  if (!r || column < 0 || column >= static_cast<int>(fields_.size())) return {};
  const int f = fields_[static_cast<std::size_t>(column)];
  // A column whose field name is not in the table gives an empty cell.
  if (f < 0) return {};
  const FieldKind kind = r->table().kind(f);
  // Date and date-time fields take the same path; a blank or invalid value gives an empty cell.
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
  widgets::tabLeaves(this);
}

void LogGrid::setGridModel(LogGridModel* model) {
  model_ = model;
  setModel(model);
  // Must follow setModel, which makes the selection model connected below.
  widgets::reachEndsByKeys(this, model);
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &LogGrid::rowChanged);
}

void LogGrid::keyPressEvent(QKeyEvent* event) {
  // Delete with no modifier other than the keypad one, so the keypad's Delete also counts; other
  // combinations go to the table.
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

void MailView::setPage(const QString& html) {
  // Failures are cleared so an earlier page's missing pictures are asked for again; fetched
  // pictures stay cached across pages.
  failed_.clear();
  askedOnPage_ = 0;
  setHtml(html);
}

namespace {

bool webAddress(const QUrl& url) {
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

}  // namespace

// Never a null answer: a null one lets the document read the file itself.
QVariant MailView::loadResource(int type, const QUrl& name) {
  if (type != QTextDocument::ImageResource || !webAddress(name)) return QVariant(QByteArray());
  if (const auto known = pictures_.constFind(name); known != pictures_.constEnd()) return *known;
  // An address is fetched once while pending, not again after failing on this page, and at most
  // kMaxPicturesPerPage new addresses per page.
  if (!pending_.contains(name) && !failed_.contains(name) && askedOnPage_ < kMaxPicturesPerPage) {
    ++askedOnPage_;
    fetch(name);
  }
  return QVariant(QByteArray());
}

void MailView::fetch(const QUrl& address) {
  // Made on the first fetch and owned by the view.
  if (!net_) net_ = new QNetworkAccessManager(this);
  QNetworkRequest request(address);
  request.setTransferTimeout(kPictureTimeout);
  // Never from https to http, and not without end.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = net_->get(request);
  pending_.insert(address);
  // Aborting ends the reply with an error, which fetched() records as a failure.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxPictureBytes) reply->abort();
  });
  // The requested address, not the reply's, is the key for pending_, failed_ and pictures_.
  connect(reply, &QNetworkReply::finished, this, [this, reply, address] { fetched(reply, address); });
}

void MailView::fetched(QNetworkReply* reply, const QUrl& address) {
  // Deferred, since this runs from the reply's own finished signal.
  reply->deleteLater();
  pending_.remove(address);
  QImage picture;
  if (reply->error() == QNetworkReply::NoError) {
    const QByteArray bytes = reply->readAll();
    // A body over the limit leaves the picture null, so it counts as failed like one that does not
    // decode.
    if (bytes.size() <= kMaxPictureBytes) picture.loadFromData(bytes);
  }
  if (picture.isNull()) {
    failed_.insert(address);
    emit pictureDone(address, false);
    return;
  }
  pictures_.insert(address, picture);
  // The page shown now may hold it: lay it out again with the picture.
  document()->addResource(QTextDocument::ImageResource, address, picture);
  // Marking the whole document dirty makes it lay out again with the picture's size.
  document()->markContentsDirty(0, document()->characterCount());
  viewport()->update();
  emit pictureDone(address, true);
}

void MailView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier)) {
    emit deletePressed();
    return event->accept();
  }
  QTextBrowser::keyPressEvent(event);
}

}  // namespace velm::mail
