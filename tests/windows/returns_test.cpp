// A window closed returns to the window that opened it, whatever was pressed
// in it before: its printing, its note, its language, its help and about
// box, a save, a button that opened another window (in another mode of a
// window already open) and came back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "directory/ui/TAdminClient1er.h"
#include "directory/ui/TClientFiche.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "requests/ui/TClientRequestNew.h"
#include "services/ui/TServices.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/TMain.h"
#include "testing/ProgramWindows.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/assistive.h"
#include "widgets/datagrid.h"

namespace velm {
namespace {

using shell::windows;
namespace windowName = shell::windowName;

class WindowsReturn : public testing::WindowTest {
 protected:
  // Runs `press`, closing every modal window it opens (a preview, a print
  // or language chooser, the about box, an editor) as soon as it shows.
  static void closingModals(const std::function<void()>& press) {
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      if (auto* d = qobject_cast<QDialog*>(modal))
        d->reject();
      else
        modal->close();
    });
    closer.start();
    press();
    closer.stop();
    QCoreApplication::processEvents();
  }
};

TEST_F(WindowsReturn, APersonCardClosedAfterItsButtonsBringsThePeopleListBack) {
  testing::registerProgramWindows();
  useDeliveredReports({"FicheClient.frf", "ListClient.frf", "FicheClientMain.frf"});
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  menu->GroupeMouseMove(2);
  menu->ActionClick(2);
  auto* list = windows().get<directory::TAdminClient1er>(windowName::AdminClient1er);
  auto* card = windows().get<directory::TClientFiche>(windowName::ClientFiche);
  ASSERT_TRUE(list && card && list->isVisible());
  const std::pair<const char*, std::function<void()>> presses[] = {
      {"nothing", [] {}},
      {"list: card",
       [&] {
         card->hide();
         list->show();
         list->TB_FicheClient->click();
         list->B_Prev->click();
         list->B_Imprime->click();
         dialogs.answerNo();
         list->B_Delete->click();
         list->B_New->click();
         card->B_Exit->click();
         list->BModify->click();
       }},
      {"preview", [&] { card->B_Prev->click(); }},
      {"print", [&] { card->B_Print->click(); }},
      {"note", [&] { card->B_Note->click(); }},
      {"save",
       [&] {
         ASSERT_TRUE(testing::setTextAsAssistiveTool(card->DBEFunction, "Buyer"));
         card->BSave->click();
       }},
      {"about", [&] { card->Commands->HelpAboutItem->trigger(); }},
      {"language", [&] { card->Commands->Langue1->trigger(); }},
      {"help", [&] { card->Commands->btHelp->click(); }},
      {"minimise",
       [&] {
         card->Commands->btMinimize->click();
         card->showNormal();
       }},
  };
  const std::pair<const char*, std::function<void()>> closings[] = {
      {"Close", [&] { card->B_Exit->click(); }},
      {"Exit", [&] { card->Exit1->trigger(); }},
      {"close box", [&] { card->close(); }},
      {"Escape",
       [&] {
         QApplication::setActiveWindow(card);
         if (QApplication::focusWidget())
           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         else
           QTest::keyClick(card->windowHandle(), Qt::Key_Escape);
       }},
      {"Escape, no control at work",
       [&] {
         QApplication::setActiveWindow(card);
         if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
         QTest::keyClick(card->windowHandle(), Qt::Key_Escape);
       }},
  };
  for (const auto& [what, press] : presses) {
    for (const auto& [how, closing] : closings) {
      SCOPED_TRACE(std::string(what) + ", then " + how);
      ASSERT_TRUE(list->isVisible()) << testing::shownWindows().join(", ").toStdString();
      ASSERT_TRUE(testing::setTextAsAssistiveTool(list->IncrementalSearch, "Roy Sylvie"));
      list->BModify->click();
      ASSERT_TRUE(card->isVisible());
      EXPECT_FALSE(list->isVisible());
      closingModals(press);
      dialogs.answerNo();  // whatever is left unsaved
      closing();
      EXPECT_FALSE(card->isVisible());
      EXPECT_TRUE(list->isVisible()) << "shown: " << testing::shownWindows().join(", ").toStdString();
      if (card->isVisible()) card->hide();
      if (!list->isVisible()) list->show();
    }
  }
}

// The person card shares the check of what is typed: a character the tables
// cannot hold, typed into its first text box, is named before anything is
// saved, and the card stays open on that box.
TEST_F(WindowsReturn, ThePersonCardNamesTypedCharactersTheTablesCannotHoldBeforeSaving) {
  testing::registerProgramWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  // Types into the first box a person types in and presses Save.
  const auto typeAndSave = [&](QWidget* card, QAbstractButton* save) {
    QLineEdit* box = nullptr;
    for (QLineEdit* e : card->findChildren<QLineEdit*>())
      if (!box && e->isVisible() && e->isEnabled() && !e->isReadOnly() &&
          !qobject_cast<QComboBox*>(e->parentWidget()))
        box = e;
    ASSERT_TRUE(box);
    box->setText(box->text() + QString::fromUtf8(" 2ᵉ"));
    dialogs.clear();
    save->click();
    ASSERT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(" / ").toStdString();
    EXPECT_TRUE(dialogs.texts().front().contains(QString::fromUtf8("cannot be stored: \"ᵉ\"")))
        << dialogs.texts().front().toStdString();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), box);
  };

  menu->GroupeMouseMove(2);
  menu->ActionClick(2);
  auto* list = windows().get<directory::TAdminClient1er>(windowName::AdminClient1er);
  auto* card = windows().get<directory::TClientFiche>(windowName::ClientFiche);
  ASSERT_TRUE(list && card && list->isVisible());
  list->BModify->click();
  ASSERT_TRUE(card->isVisible());
  QApplication::setActiveWindow(card);
  typeAndSave(card, card->BSave);
  dialogs.answerNo();
  card->B_Exit->click();
  ASSERT_TRUE(list->isVisible());
  list->B_Exit->click();
}

// An administrator's requests of a service: the service list opens the
// request list by a double click; a request's detail there opens the
// service list again for its staff (another mode) and closes it. Closed,
// the request list goes back to the service list as it opened it.
TEST_F(WindowsReturn, TheRequestListGoesBackToTheServiceListThatOpenedIt) {
  testing::registerProgramWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000005"));
  ASSERT_EQ(shell::appState().StatutUsager, "A");
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* services = windows().get<services::TServices>(windowName::Services);
  ASSERT_TRUE(services && services->isVisible()) << testing::shownWindows().join(", ").toStdString();
  const QString heading = services->StaticTitre->text();
  services->DBGrid1DblClick();
  auto* list = windows().get<requests::TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(list && list->isVisible());
  EXPECT_FALSE(services->isVisible());
  ASSERT_GT(list->gridModel()->rowCount(), 0);
  list->DBGridReq->setCurrentIndex(list->gridModel()->index(0, 0));
  list->B_See_Request->click();
  auto* detail = windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(detail && detail->isVisible());
  detail->B_NewClient->click();
  ASSERT_TRUE(services->isVisible());
  EXPECT_NE(services->StaticTitre->text(), heading) << "the staff's service list";
  services->close();
  detail->close();
  ASSERT_TRUE(list->isVisible()) << testing::shownWindows().join(", ").toStdString();
  list->close();
  EXPECT_TRUE(services->isVisible()) << "shown: " << testing::shownWindows().join(", ").toStdString();
  EXPECT_EQ(services->StaticTitre->text(), heading);
  EXPECT_GT(services->DBGrid1->model()->rowCount(), 0) << "the service list shows its services";
}

// A director's new request, opened from the staff list: its staff button
// opens the service's staff (for another screen). Closed, the new request
// goes back to the staff list, not to the menu.
TEST_F(WindowsReturn, TheNewRequestGoesBackToTheStaffListThatOpenedIt) {
  testing::registerProgramWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* list = windows().get<requests::TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(list && list->isVisible());
  bool staffShown = false;
  testing::onModal([&](QWidget* w) {
    auto* form = qobject_cast<requests::TClientRequestNew*>(w);
    ASSERT_TRUE(form);
    auto* staff = windows().get<QWidget>(windowName::Poste);
    ASSERT_TRUE(staff);
    // Modal above the form: closed once it shows.
    testing::onModal([&](QWidget* shown) {
      staffShown = shown == staff;
      shown->close();
    });
    form->B_NewClient->click();
    if (staff->isVisible()) staff->close();
    form->close();
  });
  list->BT_NewReq->click();
  EXPECT_TRUE(staffShown);
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(menu->isVisible()) << "shown: " << testing::shownWindows().join(", ").toStdString();
}

}  // namespace
}  // namespace velm
