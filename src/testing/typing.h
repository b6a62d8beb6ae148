#pragma once
// Text typed into a control as one key event: QTest::keyClicks aborts on
// characters outside ASCII, which people type all the time.
#include <QString>
#include <QTest>
#include <QWidget>

namespace velm::testing {

inline void typeText(QWidget* w, const QString& text) {
  QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text, Qt::NoModifier);
}

}  // namespace velm::testing
