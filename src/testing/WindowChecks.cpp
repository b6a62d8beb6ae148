#include "testing/WindowChecks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "widgets/datagrid.h"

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

::testing::AssertionResult pick(widgets::LookupCombo* box, const char* field, const QString& value) {
  widgets::DatasetModel* m = box->lookupModel();
  const int r = field ? m->findValue(QString::fromLatin1(field), value) : (m->rowCount() > 0 ? 0 : -1);
  if (r >= 0) {
    box->setCurrentIndex(r);
    box->showPopup();
    box->hidePopup();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << box->objectName().toStdString() << " lists no such row (" << m->rowCount() << " rows)";
}

}  // namespace velm::testing
