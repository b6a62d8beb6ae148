#pragma once
// Keys as people type them: text as one key event (QTest::keyClicks aborts
// on characters outside ASCII, which people type all the time), and the
// keys a text box takes on other platforms.
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace velm::testing {

inline void typeText(QWidget* w, const QString& text) {
  QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text, Qt::NoModifier);
}

// `box` claims every Ctrl+letter as its own editing key, as line edits do on
// X11 (Ctrl+E to the end of the line, Ctrl+K, Ctrl+U), whatever platform the
// test runs on; until `box` goes or the object returned is deleted.
inline QObject* claimCtrlKeys(QWidget* box) {
  class Claims : public QObject {
   public:
    using QObject::QObject;

   protected:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() != QEvent::ShortcutOverride) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      if (!(key->modifiers() & Qt::ControlModifier)) return false;
      key->accept();
      return true;
    }
  };
  auto* claims = new Claims(box);
  box->installEventFilter(claims);
  return claims;
}

}  // namespace velm::testing
