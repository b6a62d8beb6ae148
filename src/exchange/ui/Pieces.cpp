#include "exchange/ui/Pieces.h"

#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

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
  return v;
}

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
