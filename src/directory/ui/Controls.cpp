#include "directory/ui/Controls.h"

#include <QLabel>
#include <QPushButton>

#include "widgets/datagrid.h"

namespace velm::directory {

QPushButton* namedButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QLabel* buddyLabel(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

void searchFirstColumn(widgets::DataGrid* grid, const QString& text) {
  if (text.isEmpty() || !grid->datasetModel()) return;
  const int row = grid->datasetModel()->findPrefix(0, text);
  if (row >= 0) grid->setCurrentIndex(grid->datasetModel()->index(row, 0));
}

}  // namespace velm::directory
