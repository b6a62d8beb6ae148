#include "widgets/windowkeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include "platform/cp1252.h"

namespace velm::widgets {

QString capitalizeFirst(const QString& text) {
  if (text.isEmpty()) return text;
  unsigned char byte = 0;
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
      auto* edit = static_cast<QLineEdit*>(watched);
      const QString text = capitalizeFirst(edit->text());
      if (text != edit->text()) {
        const int cursor = edit->cursorPosition();
        // As if typed, so bindings and change handlers see it.
        edit->setText(text);
        edit->setModified(true);
        emit edit->textEdited(text);
        edit->setCursorPosition(cursor);
      }
    }
    return false;
  }
};
// The next control in the tab order that takes the focus from the keyboard.
void focusNext(QWidget* from) {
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
    if (key->key() != Qt::Key_Tab || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
      return false;
    auto* edit = static_cast<Edit*>(watched);
    if (!edit->isReadOnly()) edit->insertPlainText(QStringLiteral("\t"));
    return true;
  }
};
}  // namespace

void tabLeaves(QAbstractItemView* view) { view->setTabKeyNavigation(false); }

void tabLeaves(QTextEdit* edit) {
  edit->setTabChangesFocus(true);
  edit->installEventFilter(new TabCharacter<QTextEdit>(edit));
}

void tabLeaves(QPlainTextEdit* edit) {
  edit->setTabChangesFocus(true);
  edit->installEventFilter(new TabCharacter<QPlainTextEdit>(edit));
}

void capitalizeOnLeave(QLineEdit* edit) { edit->installEventFilter(new CapitalizeOnLeave(edit)); }

WindowKeys::WindowKeys(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

void WindowKeys::setOnEnter(QWidget* control, std::function<void()> action) {
  onEnter_.insert(control, std::move(action));
  connect(control, &QObject::destroyed, this, [this, control] { onEnter_.remove(control); });
}

bool WindowKeys::movesOnEnter(const QWidget* control) {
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
    if (auto* parent = control->parentWidget();
        parent && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent))) {
      owner = parent;
    }
    if (auto it = onEnter_.find(owner); it != onEnter_.end()) {
      it.value()();
      return true;
    }
    if (movesOnEnter(owner)) {
      focusNext(control);
      return true;
    }
  }
  return false;
}

}  // namespace velm::widgets
