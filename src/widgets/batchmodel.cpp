/*
 * Lists a table's rows in a Qt model by reading them in batches from a walk that a subclass
 * supplies. nextRows appends after the last row and priorRows prepends before the first. The flags
 * exhausted_, atStart_ and stalled_ decide whether a view, a scroll or a key may read again. A
 * read refused while scrolling stalls the model until the user has been told through tellWhenDone.
 * A jump to either end can restart the walk, which relists the rows as a removal and then an
 * insertion between relistStarting and relistDone.
 */
#include "widgets/batchmodel.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "platform/dialogs.h"
#include "widgets/faulttext.h"

namespace velm::widgets {

int BatchRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

bool BatchRowModel::canFetchMore(const QModelIndex& parent) const {
  // Reading waits while views are kept out, the walk has ended, or a refused read is still being
  // told.
  return !parent.isValid() && !viewsKept_ && moreToRead();
}

void BatchRowModel::stall(const xbase::Error& error) {
  stalled_ = true;
  // Until the callback clears stalled_, moreToRead() is false, so neither canFetchMore nor
  // readMore asks the walk again.
  tellWhenDone(this, error, [this] { stalled_ = false; });
}

void BatchRowModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) readMore();
}

void BatchRowModel::readMore() {
  if (!moreToRead()) return;
  bool atEnd = true;
  auto more = nextRows(batch_, atEnd);
  // A refused read leaves exhausted_ as it was, so once the stall clears the next scroll reads the
  // same rows again.
  if (!more) return stall(more.error());
  exhausted_ = atEnd;
  if (more.value().empty()) return;
  // Appends at the end: with 64 rows listed and 64 more read, rows 64 to 127 are inserted.
  beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(more.value().size()) - 1);
  for (auto& r : more.value()) rows_.push_back(std::move(r));
  endInsertRows();
}

const xbase::Row* BatchRowModel::rowAt(int row) const {
  // Out of range, including the -1 that rowOf gives, returns null and never touches rows_.
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].get() : nullptr;
}

std::uint32_t BatchRowModel::recnoAt(int row) const {
  const xbase::Row* r = rowAt(row);
  return r ? r->recno() : 0;
}

int BatchRowModel::rowOf(std::uint32_t recno) const {
  // A linear scan over the fetched rows only; the first match wins.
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
  // The assignment below writes into the Row already held, so the pointer stays and only that
  // row's cells are signalled as changed.
  const int row = rowOf(record.recno());
  if (row < 0) return;
  *rows_[static_cast<std::size_t>(row)] = record;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void BatchRowModel::takeFirstBatch(int count) {
  // The flags are reset before reading so that, if orThrow throws, the list is empty with nothing
  // to fetch.
  rows_.clear();
  exhausted_ = true;
  atStart_ = true;
  stalled_ = false;
  bool atEnd = true;
  rows_ = nextRows(count < 0 ? batch_ : count, atEnd).orThrow();
  exhausted_ = atEnd;
}

void BatchRowModel::dropRows() {
  stalled_ = false;
  rows_.clear();
  exhausted_ = true;
  atStart_ = true;
}

void BatchRowModel::takeBatchesAround(int before, int count) {
  if (count < 0) count = batch_;
  // With count 64 and a walk that ends after 20 rows, the step below raises before by 44, so up to
  // 84 rows come first.
  takeFirstBatch(count);
  // A walk that ends soon takes more rows before, so that the rows still
  // fill a view and it can scroll up to the others.
  if (exhausted_) before += std::max(0, count - rowCount());
  bool atStart = true;
  auto prior = priorRows(before, atStart).orThrow();
  atStart_ = atStart;
  // priorRows gives the nearest row first; reversed, the rows come before the current ones in list
  // order.
  std::reverse(prior.begin(), prior.end());
  for (auto& r : rows_) prior.push_back(std::move(r));
  rows_ = std::move(prior);
}

void BatchRowModel::relistAround(int before, int count) {
  emit relistStarting();
  // The destructor emits relistDone on every way out, including the rethrow below.
  struct Done {
    BatchRowModel* model;
    ~Done() { emit model->relistDone(); }
  } done{this};
  Rows old;
  // Kept so that a refused relist can restore the old walk's position as well as its rows.
  const bool wasExhausted = exhausted_, wasAtStart = atStart_;
  if (rowCount() > 0) {
    beginRemoveRows({}, 0, rowCount() - 1);
    old = std::move(rows_);
    // Nothing to fetch either until the new rows are in: whoever follows the
    // removal and asks for more (a view, a proxy) would read the new walk's
    // rows into a list about to be replaced.
    dropRows();
    endRemoveRows();
  }
  auto rows = std::move(rows_);
  try {
    takeBatchesAround(before, count);
  } catch (...) {
    // Refused: the list shows what it showed, walked on by its old walk.
    dropRows();
    // When the old walk cannot be put back, the list stays empty with nothing to fetch.
    if (undoRestart()) {
      if (!old.empty()) {
        beginInsertRows({}, 0, static_cast<int>(old.size()) - 1);
        rows_ = std::move(old);
        endInsertRows();
      }
      exhausted_ = wasExhausted;
      atStart_ = wasAtStart;
    }
    // The error goes on to the caller, such as the toldOtherwise wrappers in showFirst and
    // showLast.
    throw;
  }
  // takeBatchesAround filled rows_ without signals; swapping them out leaves rows_ empty, so
  // beginInsertRows starts from the count of 0 that views last heard.
  std::swap(rows, rows_);
  if (rows.empty()) return;
  beginInsertRows({}, 0, static_cast<int>(rows.size()) - 1);
  rows_ = std::move(rows);
  endInsertRows();
}

int BatchRowModel::showFirst() {
  return toldOtherwise(-1, [&] {
    // Only a walk started in the middle needs a restart; otherwise row 0 is already the first. A
    // subclass that cannot restart leaves the rows as they are.
    if (canFetchBefore() && restartAtStart()) relistAround(0);
    return rowCount() > 0 ? 0 : -1;
  });
}

int BatchRowModel::showLast() {
  return toldOtherwise(-1, [&] {
    // When the end cannot be restarted, batches are read one after another until the walk ends; a
    // refused read stalls and ends the loop, and the last row read is returned.
    if (!exhausted()) {
      if (restartAtEnd()) {
        // A screen of rows before the last, as a search lists them.
        relistAround(batchSize());
      } else {
        while (moreToRead()) readMore();
      }
    }
    // -1 when no rows are listed.
    return rowCount() - 1;
  });
}

int BatchRowModel::fetchBefore() {
  // Nothing lies before the first row, or a refused read is still being told.
  if (atStart_ || stalled_) return 0;
  bool atStart = true;
  auto before = priorRows(batch_, atStart);
  if (!before) {
    stall(before.error());
    return 0;
  }
  atStart_ = atStart;
  Rows more = std::move(before).value();
  if (more.empty()) return 0;
  const int n = static_cast<int>(more.size());
  beginInsertRows({}, 0, n - 1);
  std::reverse(more.begin(), more.end());
  for (auto& r : rows_) more.push_back(std::move(r));
  rows_ = std::move(more);
  endInsertRows();
  // The count lets callers keep the rows that were in sight where they were.
  return n;
}

void BatchRowModel::replaceRow(int row, std::unique_ptr<xbase::Row> fresh) {
  if (row < 0 || row >= rowCount() || !fresh) return;
  rows_[static_cast<std::size_t>(row)] = std::move(fresh);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void fetchBeforeOnScroll(QAbstractItemView* view, BatchRowModel* model) {
  QScrollBar* bar = view->verticalScrollBar();
  // The user's scrolling only: a reset or a search that puts the view at
  // the top is no reason to read.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, model, [view, model, bar] {
    // Acts only when the action has left the slider at its top.
    if (bar->sliderPosition() != bar->minimum()) return;
    // Once the scroll bar has taken its new place.
    QTimer::singleShot(0, model, [view, model, bar] {
      // By then the view may show another model or have moved away from the top.
      if (view->model() != model || bar->value() != bar->minimum()) return;
      // In ScrollPerItem mode the bar counts rows; otherwise it counts pixels, so 64 new rows of
      // 20 pixels move it by 1280.
      const int n = model->fetchBefore();
      // The rows shown stay where they were; the new ones lie above them.
      if (n > 0)
        bar->setValue(bar->value() + (view->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                                          ? n
                                          : n * view->sizeHintForRow(0)));
    });
  });
}

}  // namespace velm::widgets

namespace velm::widgets {

namespace {

class EndsByKeys : public QObject {
 public:
  // Parented to the view, the filter is deleted with it.
  EndsByKeys(QAbstractItemView* view, BatchRowModel* model) : QObject(view), view_(view), model_(model) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The filter stays on the view when the view is given another model, and it then does nothing.
    if (event->type() != QEvent::KeyPress || view_->model() != model_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Keypad Home and End count as the plain keys.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    if (mods == Qt::ControlModifier && (k == Qt::Key_Home || k == Qt::Key_End)) {
      const int row = k == Qt::Key_End ? model_->showLast() : model_->showFirst();
      if (row >= 0) {
        // Keeps the current column, or uses column 0 when no index is current.
        view_->setCurrentIndex(model_->index(row, std::max(view_->currentIndex().column(), 0)));
        view_->scrollTo(view_->currentIndex());
      }
      // The key is eaten even when the list is empty, so the view does not act on it as well.
      return true;
    }
    if (mods == Qt::NoModifier && (k == Qt::Key_Up || k == Qt::Key_PageUp) && model_->canFetchBefore()) {
      const int rowHeight = std::max(1, view_->sizeHintForRow(0));
      // A page is the rows that fit: a 400-pixel viewport with 20-pixel rows gives 20, so Page Up
      // from any of the first 20 rows reads first.
      const int page = k == Qt::Key_PageUp ? std::max(1, view_->viewport()->height() / rowHeight) : 1;
      if (view_->currentIndex().row() < page) model_->fetchBefore();
    }
    // The view still handles the key; the rows inserted above move the current row down, so Up
    // lands on the row just read.
    return false;
  }

 private:
  QAbstractItemView* view_;
  BatchRowModel* model_;
};

}  // namespace

void reachEndsByKeys(QAbstractItemView* view, BatchRowModel* model) {
  view->installEventFilter(new EndsByKeys(view, model));
}

}  // namespace velm::widgets
