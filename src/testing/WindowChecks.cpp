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
  for (int r = 0; r < m->rowCount(); ++r) {
    if (field && m->fieldValue(r, field).trimmed() != value) continue;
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
