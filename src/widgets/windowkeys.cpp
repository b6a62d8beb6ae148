/*
 * Adds keyboard behaviour to windows through Qt event filters. Filters on single controls
 * capitalise a line edit's first letter when the focus leaves it and turn Ctrl+Tab into a tab
 * character. Filters on qApp handle Escape, Enter and Ctrl/Alt letter shortcuts across the
 * application. The shared WindowEscape filter keeps one action per window, set by setWindowEscape
 * and by WindowKeys::setOnEscape. Each WindowKeys object sees every key press in the application
 * but acts only when the focused control lies in its own window. Actions stored per widget are
 * dropped when that widget is destroyed.
 */
#include "widgets/windowkeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QTextEdit>

#include "platform/cp1252.h"

namespace velm::widgets {

QString capitalizeFirst(const QString& text) {
  if (text.isEmpty()) return text;
  unsigned char byte = 0;
  // Text whose first character is outside the code page is returned unchanged. For example "émile"
  // maps to a byte, is upper-cased and becomes "Émile".
  if (!cp1252::fromChar(text.front(), &byte)) return text;
  QString result = text;
  result[0] = cp1252::toChar(cp1252::upper(byte));
  return result;
}

namespace {
class CapitalizeOnLeave : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      // The cast holds because this filter is only installed by capitalizeOnLeave, which takes a
      // QLineEdit.
      auto* edit = static_cast<QLineEdit*>(watched);
      const QString text = capitalizeFirst(edit->text());
      if (text != edit->text()) {
        // setText moves the cursor to the end, so the position is saved here and put back
        // afterwards.
        const int cursor = edit->cursorPosition();
        // As if typed, so bindings and change handlers see it.
        edit->setText(text);
        // setText sets the modified flag to false and emits only textChanged, not textEdited, so
        // both are restored by hand.
        edit->setModified(true);
        emit edit->textEdited(text);
        edit->setCursorPosition(cursor);
      }
    }
    // Returns false so the edit still gets its own focus-out handling after the text has changed.
    return false;
  }
};
// The next control in the tab order that takes the focus from the keyboard.
void focusNext(QWidget* from) {
  // The walk stops when the chain comes back round to `from`. If no control qualifies, the focus
  // stays where it is.
  for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
    if (w->window() == from->window() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
        w->isEnabled() && !w->focusProxy()) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}
// Ctrl+Tab types a tab character into a text box whose Tab moves the focus.
template <class Edit>
class TabCharacter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only Ctrl alone (keypad flag aside) counts. Ctrl+Shift+Tab and plain Tab fall through to the
    // edit's focus handling.
    if (key->key() != Qt::Key_Tab || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
      return false;
    auto* edit = static_cast<Edit*>(watched);
    // A read-only box still swallows Ctrl+Tab, so the key does nothing there rather than moving
    // the focus.
    if (!edit->isReadOnly()) edit->insertPlainText(QStringLiteral("\t"));
    return true;
  }
};
}  // namespace

// With tab navigation off, Tab leaves the grid; the arrow keys still move the current cell.
void tabLeaves(QAbstractItemView* view) { view->setTabKeyNavigation(false); }

void tabLeaves(QTextEdit* edit) {
  edit->setTabChangesFocus(true);
  // The filter is parented to the edit, so it is deleted along with the edit.
  edit->installEventFilter(new TabCharacter<QTextEdit>(edit));
}

void tabLeaves(QPlainTextEdit* edit) {
  edit->setTabChangesFocus(true);
  edit->installEventFilter(new TabCharacter<QPlainTextEdit>(edit));
}

void capitalizeOnLeave(QLineEdit* edit) { edit->installEventFilter(new CapitalizeOnLeave(edit)); }

namespace {

class WindowEscape : public QObject {
 public:
  using QObject::QObject;

  void set(QWidget* window, std::function<void()> action) {
    // The destroyed hook is connected only on the first set for a window. It removes the entry so
    // that a later widget at the same address cannot inherit the action.
    if (!actions_.contains(window))
      connect(window, &QObject::destroyed, this, [this, window] { actions_.remove(window); });
    actions_.insert(window, std::move(action));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // On qApp this sees every key press. It acts only when the receiver is the window itself,
    // which happens when no control has the focus or the focused control leaves the key unaccepted
    // and it propagates up.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier)) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !window->isVisible() || !ownWindow(window)) return false;
    if (auto it = actions_.find(window); it != actions_.end()) {
      // A window registered with an empty action still has Escape consumed, so the key does
      // nothing there.
      if (*it) (*it)();
    } else {
      window->close();
    }
    return true;
  }

 private:
  // The program's windows, not Qt's own dialogs nor pop-ups.
  static bool ownWindow(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
    // Only classes in the velm namespace match. Qt's own dialogs keep their Escape handling.
    return QLatin1String(window->metaObject()->className()).startsWith(QLatin1String("velm::"));
  }

  QHash<const QWidget*, std::function<void()>> actions_;
};

WindowEscape* windowEscape() {
  // Created on first use and parented to qApp, so a QApplication must already exist.
  static WindowEscape* filter = new WindowEscape(qApp);
  return filter;
}

}  // namespace

void installWindowEscape() {
  // This flag is separate from the filter's creation because setWindowEscape may create the filter
  // before it is installed.
  static bool installed = false;
  if (installed) return;
  installed = true;
  qApp->installEventFilter(windowEscape());
}

void setWindowEscape(QWidget* window, std::function<void()> action) { windowEscape()->set(window, std::move(action)); }

namespace {

// The keys a text box keeps whatever its window's shortcuts say.
bool editingKey(const QKeyEvent* key) {
  // Matching uses the platform's standard bindings, so on every platform Ctrl+C and the like stay
  // with the text box.
  for (const QKeySequence::StandardKey k : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                            QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
    if (key->matches(k)) return true;
  return false;
}

// Window and application contexts always reach, because windowTakes only looks at one window's
// actions. The other contexts depend on where the focus sits relative to the owner.
bool reaches(Qt::ShortcutContext context, const QWidget* owner, const QWidget* focus) {
  switch (context) {
    case Qt::WindowShortcut:
    case Qt::ApplicationShortcut:
      return true;
    case Qt::WidgetWithChildrenShortcut:
      return owner && (owner == focus || owner->isAncestorOf(focus));
    case Qt::WidgetShortcut:
      return owner == focus;
  }
  return false;
}

// An enabled action or shortcut of `window` that `keys` would trigger with
// the focus on `focus`.
bool windowTakes(QWidget* window, const QWidget* focus, const QKeySequence& keys) {
  QList<QAction*> actions = window->actions();
  actions += window->findChildren<QAction*>();
  for (const QAction* a : actions) {
    if (!a->isEnabled() || !a->isVisible() || !a->shortcuts().contains(keys)) continue;
    // An action whose parent is not a widget has a null owner. It then reaches only under window
    // or application context.
    if (reaches(a->shortcutContext(), qobject_cast<const QWidget*>(a->parent()), focus)) return true;
  }
  for (const QShortcut* s : window->findChildren<QShortcut*>())
    if (s->isEnabled() && s->keys().contains(keys) &&
        reaches(s->context(), qobject_cast<const QWidget*>(s->parent()), focus))
      return true;
  return false;
}

class WindowShortcutsFirst : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int k = key->key();
    // Only letters and digits combined with Ctrl, Alt or Meta are considered. For example, Ctrl+E
    // in a line edit normally claims the override; when the window has an action on Ctrl+E,
    // ignoring the override hands the key to that action.
    const bool letterOrDigit = (k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9);
    if (!letterOrDigit || !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
        editingKey(key))
      return false;
    QWidget* focus = QApplication::focusWidget();
    auto* control = static_cast<QWidget*>(watched);
    if (!focus || control->window() != focus->window()) return false;
    if (!windowTakes(focus->window(), focus, QKeySequence(QKeyCombination(mods, Qt::Key(k))))) return false;
    // Not the box's: the shortcut map gives the key to the window's command.
    key->ignore();
    return true;
  }
};

}  // namespace

void installWindowShortcuts() {
  static WindowShortcutsFirst* filter = nullptr;
  if (filter) return;
  filter = new WindowShortcutsFirst(qApp);
  qApp->installEventFilter(filter);
}

// The filter is installed on qApp, not on the window, so key presses to every control pass through
// it; the focus check below narrows them to this window.
WindowKeys::WindowKeys(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

void WindowKeys::setOnEscape(std::function<void()> action) {
  onEscape_ = std::move(action);
  // The same action is also registered with WindowEscape, so Escape reaching the window itself
  // does what Escape does in its controls.
  setWindowEscape(window_, onEscape_);
}

void WindowKeys::setOnEnter(QWidget* control, std::function<void()> action) {
  onEnter_.insert(control, std::move(action));
  connect(control, &QObject::destroyed, this, [this, control] { onEnter_.remove(control); });
}

bool WindowKeys::movesOnEnter(const QWidget* control) {
  // A combo box whose list is open keeps Enter for choosing an item.
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return !combo->view()->isVisible();
  return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
         qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* control = static_cast<QWidget*>(watched);
  // Only the first delivery: a key the control ignores comes back here for
  // each parent it propagates to.
  if (control != QApplication::focusWidget() || control->window() != window_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Any modifier except the keypad flag lets the key through, so keypad Enter still counts.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;

  if (key->key() == Qt::Key_Escape) {
    if (onEscape_) {
      onEscape_();
    } else {
      window_->close();
    }
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // The line edit inside an editable combo box or spin box stands for it.
    QWidget* owner = control;
    // Example: in an editable combo box the inner QLineEdit has the focus. Its parent is the
    // combo, so an action set with setOnEnter(combo) is found.
    if (auto* parent = control->parentWidget();
        parent && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent))) {
      owner = parent;
    }
    if (auto it = onEnter_.find(owner); it != onEnter_.end()) {
      it.value()();
      return true;
    }
    if (movesOnEnter(owner)) {
      // The walk starts from the focused inner control. Next in the chain is the control after the
      // combo or spin box.
      focusNext(control);
      return true;
    }
  }
  return false;
}

}  // namespace velm::widgets
