#pragma once
// Text that goes to a table is Windows-1252: a character the code page cannot
// hold would be stored as "?". Before a window saves, the boxes a person
// types into are checked in one place, so that he is told which characters
// cannot be stored and changes them himself, rather than finding "2? étage"
// in the request later.
#include <QString>

class QWidget;

namespace velm::widgets {

// The warning: the characters, and the box they were typed in.
QString unstorableTextMessage(const QString& characters, const QString& box);

// Whether `control` (a line edit, a plain text box or a text box that
// stores plain text) holds only what the tables can store. Otherwise the
// warning is shown, the control takes the focus with the first character
// that cannot be stored selected, and false is returned: the window saves
// nothing. A box that stores rich text is always storable (RTF holds any
// character).
bool textStorable(QWidget* control);

// textStorable for every box of `window` that a person can type into
// (shown, enabled, not read-only), in Tab order; false at the first that
// is not. Every window calls it before it writes what was typed.
bool textsStorable(QWidget* window);

}  // namespace velm::widgets
