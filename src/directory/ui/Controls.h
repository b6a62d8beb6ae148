#pragma once
// Small pieces the directory's windows build alike.
#include <QLineEdit>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace velm::widgets {
class DataGrid;
}

namespace velm::directory {

// A push button named for the registry of controls and for assistive tools
// (its text without the mnemonic), which Enter in a dialog does not press.
QPushButton* namedButton(QWidget* parent, const char* name, const QString& text);

// An edit (a line edit or a masked one) named for the registry of controls,
// and for assistive tools by its label's text without the colon.
template <class Edit = QLineEdit>
Edit* namedEdit(QWidget* parent, const char* name, const QString& label) {
  auto* e = new Edit(parent);
  e->setObjectName(name);
  e->setAccessibleName(QString(label).remove(':').trimmed());
  return e;
}

// The label of a control, whose mnemonic moves the focus to it.
QLabel* buddyLabel(QWidget* parent, const QString& text, QWidget* buddy);


}  // namespace velm::directory
