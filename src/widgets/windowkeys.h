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

class WindowKeys : public QObject {
  Q_OBJECT
 public:
  // Watches the key presses of `window`'s controls; lives as long as it.
  explicit WindowKeys(QWidget* window);

  // What Escape does; closes the window unless set.
  void setOnEscape(std::function<void()> action) { onEscape_ = std::move(action); }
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
