#include "widgets/storabletext.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "widgets/richmemo.h"

namespace velm::widgets {

namespace {

// What a person calls the box: its accessible name, else its label's text.
QString boxName(QWidget* control) {
  if (!control->accessibleName().isEmpty()) return control->accessibleName();
  for (const QLabel* l : control->window()->findChildren<QLabel*>())
    if (l->buddy() == control) return QString(l->text()).remove(u'&').trimmed();
  return control->objectName();
}

// The characters shown one by one, each between quotes.
QString listed(const QString& characters) {
  QStringList out;
  for (qsizetype i = 0; i < characters.size(); ++i) {
    const qsizetype n = characters[i].isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
    out << u'"' + characters.mid(i, n) + u'"';
    i += n - 1;
  }
  return out.join(QStringLiteral(", "));
}

// A box whose text is typed by a person and written as it stands.
bool typedBox(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) return false;
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
  if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly() && !qobject_cast<const RichMemo*>(w);
  return false;
}

// Shown, or on a page of the window not in front (a tab behind another):
// what was typed there is saved too.
bool inWindow(const QWidget* w, const QWidget* window) {
  for (const QWidget* c = w; c && c != window; c = c->parentWidget()) {
    const QWidget* p = c->parentWidget();
    if (c->isHidden() && !(p && qobject_cast<const QStackedWidget*>(p))) return false;
  }
  return true;
}

// Brings the page that holds `w` to the front.
void bringForward(QWidget* w) {
  for (QWidget* c = w; c && !c->isWindow(); c = c->parentWidget())
    if (auto* pages = qobject_cast<QStackedWidget*>(c->parentWidget())) {
      if (auto* tabs = qobject_cast<QTabWidget*>(pages->parentWidget()))
        tabs->setCurrentWidget(c);
      else
        pages->setCurrentWidget(c);
    }
}

}  // namespace

QString unstorableTextMessage(const QString& characters, const QString& box) {
  return QStringLiteral("These characters of \"%1\" cannot be stored: %2.\r\n"
                        "Replace them, then save again.")
      .arg(box, listed(characters));
}

bool textStorable(QWidget* control) {
  QString text;
  if (auto* e = qobject_cast<QLineEdit*>(control))
    text = e->text();
  else if (auto* e = qobject_cast<QPlainTextEdit*>(control))
    text = e->toPlainText();
  else if (auto* e = qobject_cast<QTextEdit*>(control); e && !qobject_cast<RichMemo*>(control))
    text = e->toPlainText();
  const QString bad = cp1252::unstorable(text);
  if (bad.isEmpty()) return true;
  platform::dialogs().warning(unstorableTextMessage(bad, boxName(control)));
  const qsizetype at = text.indexOf(bad.left(bad.front().isHighSurrogate() ? 2 : 1));
  const qsizetype length = bad.front().isHighSurrogate() ? 2 : 1;
  bringForward(control);
  control->setFocus(Qt::OtherFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(control)) {
    e->setSelection(static_cast<int>(at), static_cast<int>(length));
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(control)) {
    QTextCursor c = e->textCursor();
    c.setPosition(static_cast<int>(at));
    c.setPosition(static_cast<int>(at + length), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
  } else if (auto* e = qobject_cast<QTextEdit*>(control)) {
    QTextCursor c = e->textCursor();
    c.setPosition(static_cast<int>(at));
    c.setPosition(static_cast<int>(at + length), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
  }
  return false;
}

bool textsStorable(QWidget* window) {
  QList<QWidget*> boxes;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->window() == window && inWindow(w, window) && w->isEnabled() && typedBox(w)) boxes << w;
  // In the order Tab goes through them, so the first one named is the first one met.
  QList<QWidget*> ordered;
  for (QWidget* w = window->nextInFocusChain(); w && w != window && ordered.size() < boxes.size();
       w = w->nextInFocusChain())
    if (boxes.contains(w) && !ordered.contains(w)) ordered << w;
  for (QWidget* w : boxes)
    if (!ordered.contains(w)) ordered << w;
  for (QWidget* w : ordered)
    if (!textStorable(w)) return false;
  return true;
}

}  // namespace velm::widgets
