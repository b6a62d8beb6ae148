/*
 * Sends the Edit menu's cut, copy and paste to whichever text control has the application's focus.
 * The menu actions call the free clipboard functions. These look up the focus widget, step into an
 * editable combo box's line edit, and pass the command by type to one template that holds the
 * read-only rule. A focus widget of any other type makes the command do nothing.
 */
#include "widgets/editcommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace velm::widgets {

namespace {

enum class Command { Cut, Copy, Paste };

// One body serves the three editor types, which share cut, copy, paste and isReadOnly by name but
// have no common base; copy runs even on a read-only text.
template <class Edit>
void run(Edit* e, Command c) {
  switch (c) {
    case Command::Cut:
      if (!e->isReadOnly()) e->cut();
      return;
    case Command::Copy:
      e->copy();
      return;
    case Command::Paste:
      if (!e->isReadOnly()) e->paste();
      return;
  }
}

void onFocused(Command c) {
  QWidget* w = QApplication::focusWidget();
  // An editable combo box takes the focus itself while its line edit holds the text, so the
  // command goes to the line edit; a non-editable one has none and ends in no match.
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) w = combo->lineEdit();
  if (auto* line = qobject_cast<QLineEdit*>(w))
    run(line, c);
  else if (auto* text = qobject_cast<QTextEdit*>(w))
    run(text, c);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
    run(plain, c);
}

}  // namespace

void clipboardCut() { onFocused(Command::Cut); }
void clipboardCopy() { onFocused(Command::Copy); }
void clipboardPaste() { onFocused(Command::Paste); }

EditCommands addEditMenu(QMenuBar* menus) {
  QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
  EditCommands c{edit->addAction(QStringLiteral("Cu&t")), edit->addAction(QStringLiteral("&Copy")),
                 edit->addAction(QStringLiteral("&Paste"))};
  c.cut->setShortcut(QKeySequence::Cut);
  c.copy->setShortcut(QKeySequence::Copy);
  c.paste->setShortcut(QKeySequence::Paste);
  // With the window context the keys act anywhere in the window that holds this menu bar, not only
  // while the menu is open.
  for (QAction* a : {c.cut, c.copy, c.paste}) a->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(c.cut, &QAction::triggered, [] { clipboardCut(); });
  QObject::connect(c.copy, &QAction::triggered, [] { clipboardCopy(); });
  QObject::connect(c.paste, &QAction::triggered, [] { clipboardPaste(); });
  return c;
}

}  // namespace velm::widgets
