#pragma once
// What the import and export windows build alike.
#include <QColor>
#include <QString>
#include <functional>

class QComboBox;
class QPushButton;
class QTableView;
class QWidget;

namespace velm::exchange {

class TickList;

// A button named for the registry of controls and, by its text without the
// mnemonic, for assistive tools; `hint` is "short| long".
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint = {});
// The kind list: "Clients", "Customer companies", "External suppliers".
QComboBox* kindList(QWidget* parent, const QString& hint = {});
// A read-only list over `model`, its columns sized by their characters.
QTableView* listView(QWidget* parent, const char* name, const QString& accessible, TickList* model);
void sizeColumns(QTableView* view);
// The clicks of a list with a tick column: a click on a row's tick box, or a
// double click elsewhere on the row, runs `toggleCurrent` once. A double
// click on the tick box is the click that already ticked it and a second
// press: it toggles once, not twice.
void tickOnClicks(QTableView* view, std::function<void()> toggleCurrent);
// Kind colours of the lists (red-green-blue values of the system's format).
QColor kindColour(int kind);

}  // namespace velm::exchange
