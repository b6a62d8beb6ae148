#pragma once
// Keyboard and editing habits shared by the windows: Enter in an edit moves
// to the next control, Escape closes the window (or cancels, where the window
// says so), and leaving a name or address edit turns its first letter to
// upper case.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractItemView;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace velm::widgets {

// The text with its first character upper-cased inside Windows-1252 (so "é"
// becomes "É" and "ß" stays); empty text and characters outside the code
// page are left alone.
QString capitalizeFirst(const QString& text);

// Turns the first letter of `edit` to upper case whenever the focus leaves
// it; runs before the edit's own focus-out handling, so a binding that writes
// the text on leaving writes the capitalised text.
void capitalizeOnLeave(QLineEdit* edit);

// Tab and Shift+Tab leave a grid or a text box for the next or the previous
// control, as from any other control of a window: a grid moves its current
// row with the arrows, and a text box that can be typed into takes Ctrl+Tab
// for a tab character.
void tabLeaves(QAbstractItemView* view);
void tabLeaves(QTextEdit* edit);
void tabLeaves(QPlainTextEdit* edit);

// Escape that reaches one of the program's windows itself (no control of it
// has the focus, or the one that has it lets the key by) does what the window
// says with setWindowEscape, and otherwise closes the window as its close box
// does. Never QDialog's reject: that hides a dialog without the window's own
// close handling, so the window it came from would not come back, and Qt
// would take the hidden program for one whose last window closed. Qt's own
// dialogs (message boxes, progress notices) keep their Escape. Call once the
// QApplication exists; calling it again does nothing.
void installWindowEscape();
// What Escape reaching `window` itself does in place of closing it (a window
// whose close ends the program asks first, or does nothing). A window with
// WindowKeys does what Escape does in its controls.
void setWindowEscape(QWidget* window, std::function<void()> action);

// A window's own shortcuts (Ctrl or Alt with a letter or digit: "S&end" on
// Ctrl+E, Exit on Ctrl+Q) work from its text boxes and lookup boxes too,
// though a box claims the key for its editing (on X11 a line edit takes
// Ctrl+E to the end of the line, Ctrl+K and Ctrl+U delete). Copy, cut,
// paste, undo, redo and select-all stay with the box, as do the keys that
// move or delete without Ctrl or Alt. Call once the QApplication exists;
// calling it again does nothing.
void installWindowShortcuts();

class WindowKeys : public QObject {
  Q_OBJECT
 public:
  // Watches the key presses of `window`'s controls; lives as long as it.
  explicit WindowKeys(QWidget* window);

  // What Escape does, in the controls and in the window itself; closes the
  // window unless set.
  void setOnEscape(std::function<void()> action);
  // What Enter does in one control instead of moving to the next.
  void setOnEnter(QWidget* control, std::function<void()> action);

  // Enter moves on from line edits, spin boxes and date editors, combo boxes,
  // check boxes and radio buttons; buttons, text areas and grids keep Enter.
  static bool movesOnEnter(const QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<void()> onEscape_;
  QHash<const QWidget*, std::function<void()>> onEnter_;
};

}  // namespace velm::widgets
