#pragma once
// Small pieces the directory's windows build alike.
#include <QString>

class QPushButton;
class QWidget;

namespace velm::widgets {
class DataGrid;
}

namespace velm::directory {

// A push button named for the registry of controls and for assistive tools
// (its text without the mnemonic), which Enter in a dialog does not press.
QPushButton* namedButton(QWidget* parent, const char* name, const QString& text);

// The incremental search of a list: the first row whose first column starts
// with `text` becomes current.
void searchFirstColumn(widgets::DataGrid* grid, const QString& text);

}  // namespace velm::directory
