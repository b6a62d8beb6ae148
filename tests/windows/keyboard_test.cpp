// A director works a request with the keyboard alone, as a person who uses no
// mouse does: from the menu he files a request, finds it in the staff list,
// opens it, assigns it and saves it. Every step is a key sent to the control
// that has the focus; nothing is clicked or set by the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "directory/ui/TPoste.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "requests/ui/TClientRequestNew.h"
#include "requests/ui/TResolve.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/MenuRules.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TMain.h"
#include "testing/ProgramWindows.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/textfit.h"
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

  // The staff list opened from the menu by keys: the requests group, then
  // its staff list. Null when it does not open.
  static requests::TAdminReqtSee* openStaffList(shell::TMain* menu) {
    activate(menu);
    EXPECT_TRUE(tabTo(menu->findChild<QWidget*>("btGroupe1E")));
    EXPECT_TRUE(tabTo(menu->findChild<QWidget*>("btAction2E")));
    press(Qt::Key_Return);
    auto* list = windows().get<requests::TAdminReqtSee>(windowName::AdminReqtSee);
    if (!list || !list->isVisible()) return nullptr;
    activate(list);
    return list;
  }

  // A key as the window system hands it to `window`: to its control that
  // has the focus, or to the window itself when none has.
  static void pressIn(QWidget* window, int key) {
    QTest::keyClick(window->windowHandle(), Qt::Key(key));
    QCoreApplication::processEvents();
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
  auto* list = openStaffList(windows().get<shell::TMain>(windowName::Main));
  ASSERT_TRUE(list);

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
        << name.toStdString() << " was not taken; the box holds "
        << form->DBLookupClient->currentText().toStdString();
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

// Work orders management, Show request, then Escape before anything in the
// new window is clicked: the detail closes as its Close does and the list
// comes back; the program goes on.
TEST_F(KeyboardAlone, EscapeInTheRequestDetailWithNoControlAtWorkBringsTheListBack) {
  requests::registerRequestWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  auto* list = openStaffList(menu);
  ASSERT_TRUE(list);
  ASSERT_GT(list->gridModel()->rowCount(), 0);
  ASSERT_TRUE(tabTo(list->B_See_Request));
  press(Qt::Key_Space);
  auto* detail = windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(detail && detail->isVisible());
  QApplication::setActiveWindow(detail);
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail));
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  ASSERT_FALSE(QApplication::focusWidget());

  pressIn(detail, Qt::Key_Escape);
  EXPECT_FALSE(detail->isVisible());
  EXPECT_TRUE(list->isVisible()) << "shown: " << testing::shownWindows().join(", ").toStdString();
  EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed()) << "the program would end with its last window";

  // The list's own Escape, with no control at work either, brings the menu.
  activate(list);
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  pressIn(list, Qt::Key_Escape);
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(menu->isVisible()) << "shown: " << testing::shownWindows().join(", ").toStdString();
  // Escape in the menu never ends the program, on a control or not.
  activate(menu);
  press(Qt::Key_Escape);
  EXPECT_TRUE(menu->isVisible());
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  pressIn(menu, Qt::Key_Escape);
  EXPECT_TRUE(menu->isVisible());
}

// Work orders management, a request shown (by its button, and by Enter in
// the list, which opens it over the list alone), the action taken typed,
// the model bank consulted by Ctrl+D, then Escape in the bank: the bank
// closes as its Close does, the request stays with what was typed, and
// nothing is asked.
TEST_F(KeyboardAlone, EscapeInTheModelBankClosesTheBankAlone) {
  requests::registerRequestWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* list = openStaffList(windows().get<shell::TMain>(windowName::Main));
  ASSERT_TRUE(list);
  ASSERT_GT(list->gridModel()->rowCount(), 0);
  auto* detail = windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  auto* bank = windows().get<requests::TResolve>(windowName::Resolve);
  ASSERT_TRUE(detail && bank);
  const auto consultAndEscape = [&](const char* how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(detail->isVisible());
    activate(detail);
    ASSERT_TRUE(tabTo(detail->RichComent));
    type("Hinge replaced");
    press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(bank->isVisible()) << "shown: " << testing::shownWindows().join(", ").toStdString();
    QCoreApplication::processEvents();
    // The keys go where the window system sends them: to the window it
    // has given the focus.
    QWindow* keys = QGuiApplication::focusWindow();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys, bank->windowHandle()) << "the keys go to " << keys->objectName().toStdString();
    dialogs.clear();
    QTest::keyClick(keys, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bank->isVisible());
    EXPECT_TRUE(detail->isVisible()) << "shown: " << testing::shownWindows().join(", ").toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(" / ").toStdString();
    EXPECT_TRUE(detail->RichComent->toPlainText().contains("Hinge replaced"));
    // And the request's own Escape then asks about what was typed.
    if (detail->isVisible()) {
      activate(detail);
      dialogs.answerNo();
      detail->close();
    }
  };
  ASSERT_TRUE(tabTo(list->B_See_Request));
  press(Qt::Key_Space);
  consultAndEscape("Show request");

  activate(list);
  ASSERT_TRUE(tabTo(list->DBGridReq));
  bool consulted = false;
  testing::onModal([&](QWidget* shown) {
    ASSERT_EQ(shown, detail);
    consultAndEscape("Enter in the list");
    consulted = true;
  });
  press(Qt::Key_Return);
  EXPECT_TRUE(consulted);
}

// A new request whose object holds a character the tables cannot hold: the
// window names it before anything is stored, and the object box takes the
// focus on it; changed, the request is stored as typed.
TEST_F(KeyboardAlone, AnObjectTheTablesCannotHoldIsNamedBeforeItIsStored) {
  requests::registerRequestWindows();
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn("00000006", &data));
  auto* list = openStaffList(windows().get<shell::TMain>(windowName::Main));
  ASSERT_TRUE(list);
  ASSERT_TRUE(tabTo(list->BT_NewReq));
  QString number;
  testing::onModal([&](QWidget* shown) {
    auto* form = qobject_cast<requests::TClientRequestNew*>(shown);
    ASSERT_TRUE(form);
    activate(form);
    ASSERT_TRUE(testing::pick(form->DBLookupClient, "CLIENT_NUM", "00000006"));
    ASSERT_TRUE(testing::pick(form->DBLookupService, "CODE_SER", shell::appState().CodeService));
    if (form->wwDBLookupCombo1->isVisible() && form->wwDBLookupCombo1->isEnabled()) {
      ASSERT_TRUE(testing::pick(form->wwDBLookupCombo1));
    }
    activate(form);
    form->MObjet->setFocus();
    type(QString::fromUtf8("Serrure bloquée au 2ᵉ étage"));
    ASSERT_TRUE(tabTo(form->DBRichDemande));
    type("Depuis lundi.");
    ASSERT_TRUE(tabTo(form->TB_Expedition));
    dialogs.clear();
    press(Qt::Key_Space);
    EXPECT_TRUE(form->lastSaved().isEmpty()) << "stored as " << form->lastSaved().toStdString();
    EXPECT_EQ(dialogs.texts(),
              QStringList{QString::fromUtf8("These characters of \"Object\" cannot be stored: \"ᵉ\".\r\n"
                                            "Replace them, then save again.")});
    EXPECT_EQ(focused(), form->MObjet);
    EXPECT_EQ(form->MObjet->selectedText(), QString::fromUtf8("ᵉ"));
    // Typed over, as a person does with the character selected.
    type("e");
    ASSERT_TRUE(tabTo(form->TB_Expedition));
    press(Qt::Key_Space);
    number = form->lastSaved();
    if (form->isVisible()) press(Qt::Key_Escape);
  });
  press(Qt::Key_Space);
  ASSERT_FALSE(number.isEmpty()) << dialogs.texts().join(" / ").toStdString();
  auto t =
      xbase::Table::open(schema::fileIn(data, (shell::appState().CodeService + "REQ.dbf").toStdString()));
  QStringList objects;
  for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
    xbase::Row row(*t);
    t->readRecord(r, row);
    if (row.text(t->requireField("NO1")).trimmed() == number)
      objects << row.text(t->requireField("OBJET")).trimmed();
  }
  EXPECT_EQ(objects, QStringList{QString::fromUtf8("Serrure bloquée au 2e étage")});
}

// Service staff: a person of the list made a director by the keyboard, then
// Tab: the focus goes on to "Remove the director" below the button, as the
// window reads, not down to the employees' and receptionists' lists first;
// and the whole window still reads in order.
TEST_F(KeyboardAlone, AfterAddingADirectorTabGoesOnToRemoveTheDirector) {
  testing::registerProgramWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  auto* staff = windows().get<directory::TPoste>(windowName::Poste);
  ASSERT_TRUE(staff);
  menu->GroupeMouseMove(3);
  menu->ActionClick(2);
  ASSERT_TRUE(staff->isVisible()) << testing::shownWindows().join(", ").toStdString();
  activate(staff);
  ASSERT_TRUE(staff->B_Dir->isEnabled()) << "the director may not change his staff";
  ASSERT_TRUE(tabTo(staff->DBGridClient));
  press(Qt::Key_Down);
  ASSERT_TRUE(tabTo(staff->B_Dir));
  dialogs.clear();
  press(Qt::Key_Space);
  // As the event loop runs between two keys a person presses.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  if (control() != staff->B_Dir) {
    ASSERT_TRUE(tabTo(staff->B_Dir));
  }
  press(Qt::Key_Tab);
  EXPECT_EQ(control(), staff->B_Dir_Del)
      << "went to " << (control() ? control()->objectName().toStdString() : "nothing");
  const QStringList traps = testing::tabTraps(staff);
  EXPECT_TRUE(traps.isEmpty()) << traps.join("\n").toStdString();
  staff->close();
}

// In the staff detail, an employee picked by his typed name and Tab: the
// focus goes on to the control after the picker, as Tab does from it
// empty, not to the billable box further down.
TEST_F(KeyboardAlone, TabAfterAnEmployeePickedByNameGoesToTheNextControl) {
  requests::registerRequestWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* list = openStaffList(windows().get<shell::TMain>(windowName::Main));
  ASSERT_TRUE(list);
  ASSERT_TRUE(tabTo(list->DBGridReq));
  testing::onModal([&](QWidget* shown) {
    auto* detail = qobject_cast<requests::TAdminSeeRequestDet*>(shown);
    ASSERT_TRUE(detail);
    activate(detail);
    ASSERT_TRUE(tabTo(detail->DBComboFourInt));
    press(Qt::Key_Tab);
    QWidget* next = control();
    ASSERT_NE(next, detail->DBComboFourInt);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(control(), detail->DBComboFourInt);
    const int row = oneOfAKind(detail->DBComboFourInt);
    ASSERT_GE(row, 0);
    type(detail->DBComboFourInt->shownText(row).trimmed());
    press(Qt::Key_Tab);
    EXPECT_TRUE(detail->DBL_NAME->isVisible()) << "nobody picked";
    EXPECT_EQ(control(), next) << "went to "
                               << (control() ? control()->objectName().toStdString() : "nothing")
                               << " instead of " << next->objectName().toStdString();
    detail->reject();
  });
  press(Qt::Key_Return);
}

// What has the focus in the menu: an action by its dispatch key (a
// requester's groups are his actions), a group by its number, another
// control by its name.
QString menuItem(const shell::TMain* menu) {
  const QWidget* f = QApplication::focusWidget();
  if (f && f->parentWidget() == menu->DBLookupService) f = menu->DBLookupService;
  const bool requester = shell::appState().role() == u'C';
  for (int g = 0; g < 4; ++g)
    if (f == menu->btGroupe[g].E)
      return requester ? QString("action %1").arg((g + 1) * 11) : QString("group %1").arg(g + 1);
  for (int a = 0; a < 7; ++a)
    if (f == menu->btAction[a].E) return QString("action %1").arg(shell::appState().GroupeCourant + a + 1);
  return f ? f->objectName() : QStringLiteral("nothing");
}

// The menu by Tab and Shift+Tab in every role: both go through the same
// items in one order, whatever group shows, and reach every action of the
// role; Return opens the action that has the focus.
TEST_F(KeyboardAlone, TabAndShiftTabReachEveryActionOfTheMenuInOneOrder) {
  testing::registerProgramWindows();
  for (const char* person : {"00000005", "00000006", "00000007", "00000008", "00000018"}) {
    SCOPED_TRACE(person);
    shell::destroyWindows();
    shell::appState() = shell::AppState{};
    testing::registerProgramWindows();
    const QString base = root() + person + "/";
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(startPracticeAndLogInUnder(base, person));
    auto* menu = windows().get<shell::TMain>(windowName::Main);
    activate(menu);
    const QChar role = shell::appState().role();

    QStringList forward;
    const QString first = menuItem(menu);
    do {
      ASSERT_LT(forward.size(), 60) << "Tab never came back to " << first.toStdString() << ": "
                                    << forward.join(", ").toStdString();
      forward << menuItem(menu);
      press(Qt::Key_Tab);
    } while (menuItem(menu) != first);
    QStringList backward;
    do {
      ASSERT_LT(backward.size(), 60) << "Shift+Tab never came back to " << first.toStdString();
      press(Qt::Key_Tab, Qt::ShiftModifier);
      backward.prepend(menuItem(menu));
    } while (menuItem(menu) != first);
    EXPECT_EQ(backward.join(", ").toStdString(), forward.join(", ").toStdString())
        << "Shift+Tab, read backwards, and Tab";
    EXPECT_EQ(QSet<QString>(forward.begin(), forward.end()).size(), forward.size())
        << forward.join(", ").toStdString();
    for (const shell::MenuGroup& g : shell::visibleGroups(role)) {
      if (g.actions.empty()) {
        EXPECT_TRUE(forward.contains(QString("action %1").arg(g.group * 11)))
            << forward.join(", ").toStdString();
      }
      for (const shell::MenuAction& a : g.actions)
        EXPECT_TRUE(forward.contains(QString("action %1").arg(shell::dispatchKey(g.group, a.action))))
            << "action " << shell::dispatchKey(g.group, a.action)
            << " not reached: " << forward.join(", ").toStdString();
    }
  }
}

TEST_F(KeyboardAlone, ReturnOpensTheActionThatHasTheFocus) {
  testing::registerProgramWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  const QChar role = shell::appState().role();
  // The staff list, his own requests, the resolver, the schedules and the
  // Internet requests.
  for (int key : {12, 16, 13, 14, 17}) {
    SCOPED_TRACE(key);
    const auto row = shell::dispatchRow(role, key);
    ASSERT_TRUE(row);
    activate(menu);
    const QString item = QString("action %1").arg(key);
    for (int i = 0; i < 60 && menuItem(menu) != item; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(menuItem(menu), item);
    press(Qt::Key_Return);
    auto* opened = windows().get<QWidget>(row->window);
    ASSERT_TRUE(opened && opened->isVisible())
        << row->window << " not opened; shown: " << testing::shownWindows().join(", ").toStdString();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(menu->isMinimized());
    opened->close();
    ASSERT_TRUE(menu->isVisible());
  }
}

}  // namespace
}  // namespace velm
