#include "testing/WindowChecks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace velm::testing {

void onModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_TRUE(w);
    act(w);
    if (QApplication::activeModalWidget() == w) {
      ADD_FAILURE() << "left open: " << w->objectName().toStdString();
      w->hide();
    }
  });
}

}  // namespace velm::testing
