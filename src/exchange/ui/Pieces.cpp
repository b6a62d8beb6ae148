#include "exchange/ui/Pieces.h"

#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <numeric>
#include <vector>

#include "exchange/ui/TickList.h"
#include "widgets/datagrid.h"
#include "widgets/hints.h"
#include "widgets/windowkeys.h"

namespace velm::exchange {

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  if (!hint.isEmpty()) widgets::setHint(b, hint);
  return b;
}

QComboBox* kindList(QWidget* parent, const QString& hint) {
  auto* c = new QComboBox(parent);
  c->setObjectName("DBComTypeImp");
  c->setAccessibleName(QStringLiteral("Kind"));
  c->addItems({QStringLiteral("Clients"), QStringLiteral("Customer companies"),
               QStringLiteral("External suppliers")});
  if (!hint.isEmpty()) widgets::setHint(c, hint);
  return c;
}

namespace {

// The list reads its rows a batch at a time as it scrolls, so Ctrl+End
// would stop at the last row read: the rows are read on to the end first
// (a read refused on the way stops there, and the user is told).
class EndReadsOn : public QObject {
 public:
  EndReadsOn(QTableView* view, TickList* model) : QObject(view), view_(view), model_(model) {
    view->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_End || k->modifiers() != Qt::ControlModifier || view_->model() != model_) return false;
    model_->fetchAll();
    return false;  // the view then moves to the last row as it stands
  }

 private:
  QTableView* view_;
  TickList* model_;
};

}  // namespace

QTableView* listView(QWidget* parent, const char* name, const QString& accessible, TickList* model) {
  auto* v = new QTableView(parent);
  v->setObjectName(name);
  v->setAccessibleName(accessible);
  v->setModel(model);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
  v->verticalHeader()->hide();
  widgets::tabLeaves(v);
  new EndReadsOn(v, model);
  return v;
}

namespace {

// The room a list's viewport has beyond its columns' own widths goes first
// to the columns whose texts in sight are cut, as far as they need, then
// what is left to the last column; again at every resize, so a list laid
// out wider later (a step that hides its neighbours) uses its width.
class ColumnRoom : public QObject {
 public:
  explicit ColumnRoom(QTableView* view) : QObject(view), view_(view) {
    view->viewport()->installEventFilter(this);
  }
  void setBase(std::vector<int> base) {
    base_ = std::move(base);
    fit();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) fit();
    return false;
  }

 private:
  void fit() {
    const int n = static_cast<int>(base_.size());
    if (fitting_ || n == 0 || !view_->model() || view_->model()->columnCount() != n) return;
    fitting_ = true;
    std::vector<int> widths = base_;
    int room = view_->viewport()->width() - std::accumulate(base_.begin(), base_.end(), 0);
    if (room > 0) {
      std::vector<int> need(static_cast<std::size_t>(n));
      for (int c = 0; c < n; ++c)
        need[static_cast<std::size_t>(c)] =
            std::max(0, static_cast<QAbstractItemView*>(view_)->sizeHintForColumn(c) - base_[static_cast<std::size_t>(c)]);
      const int wanted = std::accumulate(need.begin(), need.end(), 0);
      for (int c = 0; c < n && wanted > 0; ++c) {
        const auto i = static_cast<std::size_t>(c);
        widths[i] += wanted <= room ? need[i] : static_cast<int>(qint64(need[i]) * room / wanted);
      }
      room -= std::min(room, wanted);
      widths.back() += room;
    }
    for (int c = 0; c < n; ++c) view_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    fitting_ = false;
  }

  QTableView* view_;
  std::vector<int> base_;
  bool fitting_ = false;
};

}  // namespace

void sizeColumns(QTableView* view) {
  auto* model = qobject_cast<TickList*>(view->model());
  if (!model) return;
  const int ch = view->fontMetrics().averageCharWidth();
  const int offset = model->columnCount() - static_cast<int>(model->columns().size());
  // Never narrower than its title (the tick column's "Selection" too).
  const auto title = [&](int column) {
    return widgets::headerWidth(view, model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
  };
  if (offset) view->setColumnWidth(0, std::max(8 * ch, title(0)));
  for (int i = 0; i < static_cast<int>(model->columns().size()); ++i)
    view->setColumnWidth(i + offset, std::max(model->columns()[i].widthChars * ch + 8, title(i + offset)));
  widgets::keepColumnsInSight(view);
  // The rows just listed laid out now, not at the next turn of the event
  // loop: the scroll bar that reaches them is there as the window shows.
  view->doItemsLayout();
  std::vector<int> base;
  for (int c = 0; c < model->columnCount(); ++c) base.push_back(view->columnWidth(c));
  ColumnRoom* room = nullptr;
  for (QObject* o : view->children())
    if (auto* r = dynamic_cast<ColumnRoom*>(o)) room = r;
  if (!room) room = new ColumnRoom(view);
  room->setBase(std::move(base));
}

void tickOnClicks(QTableView* view, std::function<void()> toggleCurrent) {
  QObject::connect(view, &QTableView::clicked, view, [toggleCurrent](const QModelIndex& i) {
    if (i.column() == 0) toggleCurrent();
  });
  QObject::connect(view, &QTableView::doubleClicked, view, [toggleCurrent](const QModelIndex& i) {
    if (i.column() != 0) toggleCurrent();
  });
}

QColor kindColour(int kind) {
  // Values of the system's colour format: blue in the high byte, red low.
  const int value = kind == 0 ? 12423524 : kind == 1 ? 16705204 : 111;
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace velm::exchange
