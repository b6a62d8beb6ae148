/*
 * Builds the buttons and labels the directory's windows share, each created with the parent that
 * owns and shows it.
 */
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


}  // namespace velm::directory
