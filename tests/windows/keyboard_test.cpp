// A director works a request with the keyboard alone, as a person who uses no
// mouse does: from the menu he files a request, finds it in the staff list,
// opens it, assigns it and saves it. Every step is a key sent to the control
// that has the focus; nothing is clicked or set by the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "requests/ui/TClientRequestNew.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "widgets/datagrid.h"
#include "widgets/richmemo.h"
#include "xbase/table.h"

namespace velm {
namespace {

using shell::windows;
namespace windowName = shell::windowName;

class KeyboardAlone : public testing::WindowTest {
 protected:
  static QWidget* focused() { return QApplication::focusWidget(); }

  // The control that has the focus, or its combo box.
  static QWidget* control() {
    QWidget* w = focused();
    if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget())) w = w->parentWidget();
    return w;
  }

  static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ASSERT_TRUE(focused()) << "no control has the focus";
    QTest::keyClick(focused(), Qt::Key(key), mods);
    QCoreApplication::processEvents();
  }

  static void type(const QString& text) {
    ASSERT_TRUE(focused());
    // A letter outside ASCII is typed as its text (QTest's key table has none).
    for (QChar c : text) {
      if (c.unicode() < 128)
        QTest::keyClick(focused(), c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }

  // Presses Tab until `target` has the focus; a round without it fails.
  static ::testing::AssertionResult tabTo(const QWidget* target) {
    QStringList passed;
    for (int i = 0; i < 80; ++i) {
      if (control() == target) return ::testing::AssertionSuccess();
      if (!focused()) return ::testing::AssertionFailure() << "the focus left the window";
      passed << focused()->objectName();
      QTest::keyClick(focused(), Qt::Key_Tab);
      // As the event loop runs between two keys a person presses.
      QCoreApplication::processEvents();
    }
    return ::testing::AssertionFailure()
           << target->objectName().toStdString() << " never reached by Tab; went through "
           << passed.join(", ").toStdString();
  }

  // Makes `w` the active window, as it is once it shows on a desktop.
  static void activate(QWidget* w) {
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The window's own start (its first control) or the first in Tab order.
    if (!focused() || focused()->window() != w) QTest::keyClick(w, Qt::Key_Tab);
  }
};

// The first row of `box` whose whole line no other line begins with: typing
// it picks that one person (a line that begins another one lists both).
int oneOfAKind(const widgets::LookupCombo* box) {
  const int rows = box->lookupModel()->rowCount();
  for (int r = 0; r < rows; ++r) {
    const QString line = box->shownText(r).trimmed();
    int alike = 0;
    for (int o = 0; o < rows; ++o) alike += box->shownText(o).trimmed().startsWith(line, Qt::CaseInsensitive);
    if (alike == 1 && !line.isEmpty()) return r;
  }
  return -1;
}

TEST_F(KeyboardAlone, ADirectorFilesARequestFindsItInTheStaffListAssignsAndSavesIt) {
  requests::registerRequestWindows();
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn("00000006", &data));  // the first service's director
  ASSERT_EQ(shell::appState().StatutUsager, "D");
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  activate(menu);

  // The menu: the requests group, then its staff list.
  ASSERT_TRUE(tabTo(menu->findChild<QWidget*>("btGroupe1E")));
  ASSERT_TRUE(tabTo(menu->findChild<QWidget*>("btAction2E")));
  press(Qt::Key_Return);
  auto* list = windows().get<requests::TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(list && list->isVisible());
  activate(list);

  // New request: the client and the service typed and taken by Enter, the
  // workplace from its list by the arrow, the object and the description
  // typed, sent.
  QString number;
  ASSERT_TRUE(tabTo(list->BT_NewReq));
  testing::onModal([&](QWidget* shown) {
    auto* form = qobject_cast<requests::TClientRequestNew*>(shown);
    ASSERT_TRUE(form);
    activate(form);
    // Herself, by her whole name: a namesake Tremblay stands beside her.
    const QString name = QStringLiteral("Tremblay Marie");
    ASSERT_TRUE(tabTo(form->DBLookupClient));
    type(name);
    press(Qt::Key_Return);
    ASSERT_EQ(form->DBLookupClient->value().trimmed(), "00000006")
        << name.toStdString() << " was not taken; the box holds " << form->DBLookupClient->currentText().toStdString();
    // His own service, typed.
    auto* services = form->DBLookupService->lookupModel();
    const int own = services->findValue("CODE_SER", shell::appState().CodeService);
    ASSERT_GE(own, 0);
    ASSERT_TRUE(tabTo(form->DBLookupService));
    type(services->text(own, 0).trimmed());
    press(Qt::Key_Return);
    ASSERT_EQ(form->DBLookupService->value(), shell::appState().CodeService);
    if (form->wwDBLookupCombo1->isVisible() && form->wwDBLookupCombo1->isEnabled()) {
      ASSERT_TRUE(tabTo(form->wwDBLookupCombo1));
      press(Qt::Key_Down);
    }
    ASSERT_TRUE(tabTo(form->MObjet));
    type("door will not close");
    ASSERT_TRUE(tabTo(form->DBRichDemande));
    type("Since Monday.");
    press(Qt::Key_Tab);  // leaves the description, typing no tab into it
    EXPECT_EQ(form->DBRichDemande->toPlainText(), "Since Monday.");
    ASSERT_TRUE(tabTo(form->TB_Expedition));
    press(Qt::Key_Space);
    number = form->lastSaved();
    ASSERT_FALSE(number.isEmpty()) << dialogs.lastText().toStdString();
    press(Qt::Key_Escape);
  });
  press(Qt::Key_Space);
  ASSERT_FALSE(number.isEmpty());
  ASSERT_TRUE(list->isVisible());
  activate(list);

  // Found at the head of the list, opened by Enter.
  ASSERT_TRUE(tabTo(list->DBGridReq));
  ASSERT_EQ(list->gridModel()->text(list->DBGridReq->currentIndex().row(), "NO1"), number);
  // Assigned to an employee of his list, his name typed, and saved.
  QString employee;
  testing::onModal([&](QWidget* shown) {
    auto* detail = qobject_cast<requests::TAdminSeeRequestDet*>(shown);
    ASSERT_TRUE(detail);
    activate(detail);
    const int row = oneOfAKind(detail->DBComboFourInt);
    ASSERT_GE(row, 0);
    const QString name = detail->DBComboFourInt->shownText(row).trimmed();
    employee = detail->DBComboFourInt->lookupModel()->fieldValue(row, "CLIENT_NUM").trimmed();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(tabTo(detail->DBComboFourInt));
    type(name);
    press(Qt::Key_Return);  // taken: the box empties, the name shows beside it
    EXPECT_TRUE(detail->DBL_NAME->isVisible());
    ASSERT_TRUE(tabTo(detail->TB_Save));
    press(Qt::Key_Space);
    press(Qt::Key_Escape);
  });
  press(Qt::Key_Return);
  ASSERT_FALSE(employee.isEmpty());

  auto t =
      xbase::Table::open(schema::fileIn(data, (shell::appState().CodeService + "REQ.dbf").toStdString()));
  bool found = false;
  for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
    xbase::Row row(*t);
    t->readRecord(r, row);
    if (row.text(t->requireField("NO1")).trimmed() != number) continue;
    found = true;
    EXPECT_EQ(row.text(t->requireField("OBJET")).trimmed(), "Door will not close");
    EXPECT_EQ(row.text(t->requireField("ASS_LF_NUM")).trimmed(), employee);
  }
  EXPECT_TRUE(found) << "request " << number.toStdString() << " not stored";
}

}  // namespace
}  // namespace velm
