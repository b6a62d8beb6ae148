#pragma once
// Edits the service windows build alike, named for assistive tools (buttons
// come from directory/ui/Controls.h).
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace velm::services {

QLineEdit* namedEdit(QWidget* parent, const char* name, const QString& accessibleName);
// A card's heading: bold, a size above the fields.
QLabel* headingLabel(QWidget* parent, const char* name);
// Tiles `bitmap` (a file) over the window, as the windows paint their backgrounds.
void tileBitmap(QWidget* window, const QString& bitmap);
// The bitmap of the user's role, from the program folder.
QString roleBitmap();

}  // namespace velm::services
