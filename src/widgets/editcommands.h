#pragma once
// The Edit menu of a window: cut, copy and paste on the text that has the
// focus (a line, a rich-text box, an editable combo box), with the standard
// keys; a read-only text copies but neither cuts nor takes a paste.
class QMenuBar;
class QAction;

namespace velm::widgets {

void clipboardCut();
void clipboardCopy();
void clipboardPaste();

struct EditCommands {
  QAction *cut, *copy, *paste;
};
// Adds "&Edit" with "Cu&t", "&Copy" and "&Paste" to `menus`.
EditCommands addEditMenu(QMenuBar* menus);

}  // namespace velm::widgets
