/*
 * Tests the requester's list and detail windows on a data folder built for each test with three
 * services, in which the current user is client "00000005" with status "C". `add` appends a
 * request row to one service's REQ table. `openList` creates a list window that is deleted when it
 * closes. `whileShown` queues a step that runs once the detail is on screen and then rejects the
 * detail, which lets `showRequest` return. The `RequesterAsANewUser` tests start instead from a
 * practice database, log in through the start-up path and reach the list from the main menu.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "directory/ui/DirectoryWindows.h"
#include "report/engine.h"
#include "testing/testpdf.h"
#include "requests/WindowContracts.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TClientSeeReqest1er.h"
#include "requests/ui/TClientSeeRequestDet.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/MenuRules.h"
#include "shell/ui/Startup.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"

namespace velm::requests {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

// Field values for one filed request. The defaults are the fixture's own client, the subject
// "Leak" and SEE_REQ 1, and the supplier and transfer fields are left empty.
struct Filed {
  const char* client = "00000005";
  const char* objet = "Leak";
  const char* supliName = "";
  int state = 1;
  const char* trService = "";
  const char* trNo1 = "";
  const char* supNum = "";
};

class RequesterWindows : public testing::WindowTest {
 protected:
  // The order matters: the data folder exists before the app state points to it, and the windows
  // are registered before the detail is created from the registry.
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::DataFolderOptions o;
    o.services = {{"A01", "Buildings"}, {"B02", "Finances"}, {"C03", "Software"}};
    schema::buildDataFolder(folder, o);
    shell::AppState& s = appState();
    s.CheminData = folder;
    s.NoClient = "00000005";
    s.StatutUsager = "C";
    registerRequestWindows();
    windows().create(windowName::ClientSeeRequestDet);
  }
  // Opens the service's "<code>REQ.dbf", fills one row and returns what `appendRequest` gives
  // back. TR_NAM_SER is filled only when a transfer service is set, so trService "C03" gives
  // "Service C03". TIME_TOTAL 1 and TIME_TOTMI 5 are the values the transfer test later expects to
  // see as "1 H. 05 min.".
  QString add(const char* code, const Filed& f) {
    auto t = xbase::Table::open(schema::fileIn(folder, std::string(code) + "REQ.dbf"));
    xbase::Row r(*t);
    const auto set = [&](const char* field, const QString& v) { r.setText(t->requireField(field), v); };
    set("CLIENT_NUM", f.client);
    set("OBJET", f.objet);
    set("CODE_SERV", code);
    set("SERVICE", QStringLiteral("Service ") + code);
    set("COMP_SERV", "Velmorant Inc.");
    set("SUPLI_NAME", f.supliName);
    set("SUPPLI_NUM", f.supNum);
    set("TR_NO_SERV", f.trService);
    set("TR_NUM_REQ", f.trNo1);
    set("TR_NAM_SER", f.trService[0] ? QStringLiteral("Service ") + f.trService : QString());
    r.setNumber(t->requireField("SEE_REQ"), f.state);
    r.setNumber(t->requireField("TIME_TOTAL"), 1);
    r.setNumber(t->requireField("TIME_TOTMI"), 5);
    return QString::fromStdString(schema::appendRequest(*t, r));
  }
  TClientSeeRequestDet* detail() const {
    return windows().get<TClientSeeRequestDet>(windowName::ClientSeeRequestDet);
  }
  // With WA_DeleteOnClose set, each `openList` gets a new list window instead of reusing a closed
  // one.
  TClientSeeReqest1er* openList() {
    auto* list = qobject_cast<TClientSeeReqest1er*>(windows().create(windowName::ClientSeeReqest1er));
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
    return list;
  }
  // `selectValue` only sets the combo, so the close-up handler is called directly, as it would be
  // when the user closes the drop-down.
  void choose(TClientSeeReqest1er* list, const QString& code) {
    ASSERT_TRUE(list->DBLookupComboBox1->selectValue(code));
    list->DBLookupComboBox1CloseUp();
  }
  // Each grid row is rendered as "NO1 OBJET", for example "000001 Mine".
  QStringList listed(TClientSeeReqest1er* list) {
    QStringList out;
    widgets::DatasetModel* m = list->DBGridReq->datasetModel();
    for (int r = 0; r < m->rowCount(); ++r) out << m->fieldValue(r, "NO1") + " " + m->fieldValue(r, "OBJET");
    return out;
  }
  // Runs `step` once the detail is shown modally, then closes it.
  void whileShown(std::function<void()> step) {
    // A zero-delay timer fires only once an event loop runs, which here is the loop the detail
    // runs while it is shown. The context object is the detail, so the step is dropped if the
    // detail is gone. `reject` ends that loop.
    QTimer::singleShot(0, detail(), [this, step] {
      EXPECT_TRUE(detail()->isVisible());
      step();
      detail()->reject();
    });
  }

  QString folder;
};

TEST_F(RequesterWindows, AreRegisteredWithNamedControlsAndFittingTexts) {
  TClientSeeReqest1er* list = openList();
  EXPECT_EQ(list->objectName(), windowName::ClientSeeReqest1er);
  EXPECT_EQ(testing::unnamedControls(list), QStringList());
  EXPECT_TRUE(testing::faultless(list));
  detail()->show();  // laid out, as when it is shown modally
  EXPECT_EQ(testing::unnamedControls(detail()), QStringList());
  EXPECT_TRUE(testing::textsFit(detail()));
  detail()->hide();
  EXPECT_TRUE(windows().as<shell::RequestViewer>(windowName::ClientSeeRequestDet));
  list->close();
}

// A staff member ("D") files one request and another client files one in the same service. Only
// his own appears. The service values stored in the app state before the list opened must be the
// same after it closes.
TEST_F(RequesterWindows, AStaffMemberSeesOnlyHisOwnRequestsAndGetsHisServiceValuesBack) {
  appState().StatutUsager = "D";
  add("A01", {.objet = "Mine"});
  add("A01", {.client = "00000009", .objet = "His service's work"});
  shell::AppState& s = appState();
  s.CodeServiceDetail = "B02";
  s.NomService = "Finances";
  s.CompagnieService = "Own company";
  s.NoDemandeDetail = "000042";
  TClientSeeReqest1er* list = openList();
  EXPECT_FALSE(list->B_See_Request->isVisible());
  list->B_See_RequestClick();
  EXPECT_EQ(dialogs.lastText(), kSelectServiceText);
  choose(list, "A01");
  EXPECT_EQ(listed(list), QStringList({"000001 Mine"}));
  EXPECT_TRUE(list->B_See_Request->isVisible());
  whileShown([this] { EXPECT_EQ(detail()->EObjet->text(), "Mine"); });
  list->B_See_RequestClick();
  EXPECT_EQ(s.CodeEcran, 15);
  list->close();
  EXPECT_EQ(s.CodeServiceDetail, "B02");
  EXPECT_EQ(s.NomService, "Finances");
  EXPECT_EQ(s.CompagnieService, "Own company");
  EXPECT_EQ(s.NoDemandeDetail, "000042");
}

// A chain of transfers: A01 000001 goes to B02 000001, which goes to C03 000001, and C03 has no
// further transfer, so BtTrans is hidden at the end. The second pass opens A01 000002, whose
// transfer target Z09 is not one of the folder's services.
TEST_F(RequesterWindows, ATwoStepTransferIsFollowedAndADeletedServiceIsTold) {
  add("C03", {.objet = "Third"});
  add("B02", {.objet = "Second", .trService = "C03", .trNo1 = "000001"});
  add("A01", {.objet = "First", .trService = "B02", .trNo1 = "000001"});
  add("A01", {.objet = "To a gone service", .trService = "Z09", .trNo1 = "000001"});
  shell::AppState& s = appState();
  s.CodeServiceDetail = "A01";
  s.NoDemandeDetail = "000001";
  whileShown([this] {
    EXPECT_TRUE(detail()->BtTrans->isVisible());
    EXPECT_EQ(detail()->ETotal->text(), "1 H. 05 min.");
    EXPECT_FALSE(detail()->EPriority->isVisible());  // not for a requester
    QTest::mouseClick(detail()->BtTrans, Qt::LeftButton);
    EXPECT_EQ(detail()->EObjet->text(), "Second");
    EXPECT_EQ(detail()->ENumero->text(), "B02000001");
    QTest::mouseClick(detail()->B_Trans, Qt::LeftButton);
    EXPECT_EQ(detail()->EObjet->text(), "Third");
    EXPECT_FALSE(detail()->BtTrans->isVisible());
    EXPECT_EQ(detail()->L_Terminer->text(), "Finished on :");
  });
  detail()->showRequest();

  s.NoDemandeDetail = "000002";
  whileShown([this] {
    QTest::mouseClick(detail()->BtTrans, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), kServiceDeletedText);
    EXPECT_EQ(detail()->EObjet->text(), "To a gone service");
  });
  detail()->showRequest();
}

// Staff see the supplier of a request assigned outside: its card from the
// button and the menu item (Ctrl+F), or the message when it is gone.
TEST_F(RequesterWindows, TheSupplierCardOpensOrIsToldGone) {
  // The directory windows are registered so that the supplier card exists. The card has to be a
  // QDialog because the test rejects it.
  directory::registerDirectoryWindows();
  auto* card = qobject_cast<QDialog*>(windows().create(windowName::FicheFournisDet));
  ASSERT_TRUE(card);
  testing::appendTextRow(folder, "supplier", {{"SUP_NUM", "00000001"}, {"SUPPL_NAME", "Clear Water"}});
  add("A01", {.objet = "Pipes", .supliName = "Clear Water", .supNum = "00000001"});
  add("A01", {.objet = "Roof", .supliName = "Gone Ltd", .supNum = "00000099"});
  shell::AppState& s = appState();
  s.StatutUsager = "D";
  s.CodeServiceDetail = "A01";
  // Request 000001 names a supplier that exists in the supplier table; 000002 names number
  // 00000099, which is not there. Each request is tried once from the button and once from the
  // menu item.
  for (const char* no1 : {"000001", "000002"}) {
    const bool known = QLatin1String(no1) == QLatin1String("000001");
    s.NoDemandeDetail = no1;
    for (bool byMenu : {false, true}) {
      SCOPED_TRACE(std::string(no1) + (byMenu ? " menu" : " button"));
      bool cardShown = false;
      dialogs.clear();
      whileShown([&] {
        ASSERT_TRUE(detail()->TB_Fournisseur->isVisible());
        ASSERT_TRUE(detail()->TB_Fournisseur->isEnabled());
        ASSERT_TRUE(detail()->VoirFicheFourniseur->isEnabled());
        // The card is shown inside the detail's own loop, so its check is queued on a second timer
        // that is bound to the card.
        if (known)
          QTimer::singleShot(0, card, [&] {
            cardShown = card->isVisible();
            card->reject();
          });
        if (byMenu)
          detail()->VoirFicheFourniseur->trigger();
        else
          detail()->TB_Fournisseur->click();
      });
      detail()->showRequest();
      EXPECT_EQ(cardShown, known);
      EXPECT_EQ(dialogs.texts(), known ? QStringList{}
                                       : QStringList{"The information of the external supplier has been deleted!"});
    }
  }
}

// No request 000077 exists, so only the missing-request message appears and the detail stays
// hidden. It also must not show the other client's row.
TEST_F(RequesterWindows, ARequestThatCannotBeLocatedShowsOnlyAMessage) {
  add("A01", {.client = "00000009", .objet = "Someone else's"});
  appState().CodeServiceDetail = "A01";
  appState().NoDemandeDetail = "000077";
  detail()->showRequest();  // would block if shown
  EXPECT_EQ(dialogs.lastText(), kRequestMissingText);
  EXPECT_FALSE(detail()->isVisible());
  EXPECT_NE(detail()->EObjet->text(), "Someone else's");
}

// Reports are read from the source tree's "data/report/EN/Letter/". The PDF is exported while the
// detail is shown, and its text must contain the service name together with the service's
// COMP_SERV company.
TEST_F(RequesterWindows, ThePrintHeadsWithTheServicesOwnCompany) {
  add("A01", {.objet = "Leaking tap", .supliName = "Pumps Ltd", .state = 5});
  shell::AppState& s = appState();
  s.DisqueLocal = testing::sourceDir() + "/";
  s.DossierRapports = "data/report/EN/Letter/";
  s.CodeServiceDetail = "A01";
  s.NoDemandeDetail = "000001";
  const QString pdf = root() + "request.pdf";
  whileShown([&] {
    report::Report r;
    ASSERT_TRUE(detail()->prepareReport(r));
    QString error;
    ASSERT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
  });
  detail()->showRequest();
  const QString text = testing::pdf::text(pdf);
  EXPECT_TRUE(text.contains("Leaking tap")) << text.toStdString();
  EXPECT_TRUE(text.contains("Service A01 (Velmorant Inc.)")) << text.toStdString();
}

// A new user on a practice database opens his requests from the menu and
// one of them read-only.
using RequesterAsANewUser = testing::WindowTest;

// On the practice database, client "00000018" opens the list from group 2 of the main menu, which
// hides the menu.
TEST_F(RequesterAsANewUser, ARequesterOpensHisListFromTheMenuAndOneRequestReadOnly) {
  registerRequestWindows();
  const QString requester = "00000018";
  ASSERT_TRUE(startPracticeAndLogIn(requester));
  ASSERT_EQ(appState().StatutUsager, "C");
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  menu->GroupeClick(2);
  auto* list = qobject_cast<TClientSeeReqest1er*>(windows().find(windowName::ClientSeeReqest1er));
  ASSERT_TRUE(list && list->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(list->wwDBEClient->text().contains("Tel.:")) << list->wwDBEClient->text().toStdString();

  // The first service holding his requests.
  widgets::DatasetModel* services = list->DBLookupComboBox1->lookupModel();
  widgets::DatasetModel* rows = list->DBGridReq->datasetModel();
  // Services are tried in lookup order until one lists rows. Every row must then belong to the
  // requester, with NO1 strictly decreasing from row to row.
  for (int r = 0; r < services->rowCount() && rows->rowCount() == 0; ++r) {
    ASSERT_TRUE(list->DBLookupComboBox1->selectValue(services->fieldValue(r, "CODE_SER")));
    list->DBLookupComboBox1CloseUp();
  }
  ASSERT_GT(rows->rowCount(), 0) << "the practice requester has filed requests";
  for (int r = 0; r < rows->rowCount(); ++r) {
    EXPECT_EQ(rows->fieldValue(r, "CLIENT_NUM"), requester);
    if (r > 0) {
      EXPECT_GT(rows->fieldValue(r - 1, "NO1"), rows->fieldValue(r, "NO1"));
    }
  }
  const QString objet = rows->fieldValue(0, "OBJET");
  auto* detail = windows().get<TClientSeeRequestDet>(windowName::ClientSeeRequestDet);
  ASSERT_TRUE(detail);
  // This runs inside the detail's loop. Escape must close it, so after the double-click returns
  // the detail is hidden again.
  QTimer::singleShot(0, detail, [&] {
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->EObjet->text(), objet);
    EXPECT_TRUE(detail->EObjet->isReadOnly());
    // As a new user meets it: read-only fields reported read-only, every
    // control named, texts whole, the frame on the screen.
    const testing::WindowFaults faults = testing::windowFaults(detail);
    EXPECT_TRUE(faults.empty()) << faults.all().join("\n").toStdString();
    EXPECT_FALSE(detail->EPriority->isVisible());
    EXPECT_TRUE(detail->EClient->text().contains(detail->TableRequest.text("L_NAME")));
    QTest::keyClick(detail, Qt::Key_Escape);
  });
  list->DBGridReq->setCurrentIndex(rows->index(0, 0));
  list->DBGridReqDblClick();
  EXPECT_FALSE(detail->isVisible());
  list->close();
  EXPECT_TRUE(menu->isVisible());
}

// "Consult your requests", in every role that has it: Escape in the service
// box, or in the grid once a service is chosen, closes the list and the
// menu comes back.
TEST_F(RequesterAsANewUser, EscapeInTheServiceBoxOrTheGridClosesTheList) {
  registerRequestWindows();
  // Each person gets a new folder, new windows and a blank app state. A person who is neither a
  // requester nor allowed action 16 by `canDispatch` is skipped.
  for (const char* person : {"00000005", "00000006", "00000007", "00000008", "00000018"}) {
    SCOPED_TRACE(person);
    shell::destroyWindows();
    appState() = shell::AppState{};
    registerRequestWindows();
    const QString base = root() + person + "/";
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(startPracticeAndLogInUnder(base, person));
    auto* menu = windows().get<shell::TMain>(windowName::Main);
    const bool requester = appState().role() == u'C';
    if (!requester && !shell::canDispatch(appState().role(), 16)) continue;
    // Requesters open the list with `GroupeClick(2)`; the other roles hover group 1 and click
    // action 6.
    const auto open = [&] {
      if (requester) {
        menu->GroupeClick(2);
      } else {
        menu->GroupeMouseMove(1);
        menu->ActionClick(6);
      }
      auto* list = qobject_cast<TClientSeeReqest1er*>(windows().find(windowName::ClientSeeReqest1er));
      if (list) {
        QApplication::setActiveWindow(list);
        EXPECT_TRUE(QTest::qWaitForWindowActive(list));
      }
      return list;
    };
    // The control must hold the focus first, or Escape would reach another widget. `processEvents`
    // then lets the close take effect.
    const auto escapeIn = [&](QWidget* control) {
      ASSERT_TRUE(QApplication::focusWidget() == control ||
                  (control && control->isAncestorOf(QApplication::focusWidget())));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QCoreApplication::processEvents();
    };

    // A new list for each visit, deleted once closed.
    QPointer<TClientSeeReqest1er> list = open();
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_TRUE(list->DBLookupComboBox1->hasFocus());
    escapeIn(list->DBLookupComboBox1);
    EXPECT_TRUE(!list || !list->isVisible());
    EXPECT_TRUE(menu->isVisible());

    list = open();
    ASSERT_TRUE(list && list->isVisible());
    widgets::DatasetModel* services = list->DBLookupComboBox1->lookupModel();
    ASSERT_GT(services->rowCount(), 0);
    ASSERT_TRUE(list->DBLookupComboBox1->selectValue(services->fieldValue(0, "CODE_SER")));
    list->DBLookupComboBox1CloseUp();
    ASSERT_TRUE(list->DBGridReq->hasFocus());
    escapeIn(list->DBGridReq);
    EXPECT_TRUE(!list || !list->isVisible());
    EXPECT_TRUE(menu->isVisible());
  }
}

}  // namespace
}  // namespace velm::requests
