// A new user on a fresh machine: nothing on the shared drive yet, the
// delivered database on the local installation. He installs, creates the
// first service, logs in as its administrator, nominates a director and
// creates a supplier.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "directory/ui/DirectoryWindows.h"
#include "directory/ui/TPoste.h"
#include "directory/ui/TSupplier.h"
#include "directory/ui/TSupplier2.h"
#include "platform/drives.h"
#include "platform/ini.h"
#include "schema/datafolder.h"
#include "services/FirstRun.h"
#include "services/ServiceTables.h"
#include "services/ui/ServiceWindows.h"
#include "services/ui/TEnregistrement.h"
#include "services/ui/TServices.h"
#include "services/ui/TServices_2.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TFormCopierFichiers.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/editmask.h"
#include "xbase/table.h"

namespace velm::services {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

// Sets up a local drive with report templates under both paper sizes and an empty share, with the
// directory and service windows registered so startUp can open them.
class AsANewUser : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // local and share are the two drives passed to startUp in its drive table, local first.
    local = root() + "local/";
    share = root() + "share/";
    for (const char* paper : {"Letter", "A4"}) {
      QDir().mkpath(local + "Velmor/Report/EN/" + paper);
      testing::writeFile(local + "Velmor/Report/EN/" + paper + "/ClientReq.frf", "template");
    }
    QDir().mkpath(share);
    directory::registerDirectoryWindows();
    registerServiceWindows();
  }
  shell::TLogin* login() const { return windows().get<shell::TLogin>(windowName::Login); }
  shell::TMain* menu() const { return windows().get<shell::TMain>(windowName::Main); }
  // Picks the person in the login list by client number, emits activated as a user's choice would,
  // types the password and clicks OK. The test fails if the person is not listed.
  void logInAs(const char* clientNum, const QString& password) {
    ASSERT_TRUE(login() && login()->isVisible());
    const int i = login()->findPerson(clientNum);
    ASSERT_GE(i, 0) << clientNum;
    login()->ComboClient->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt raises only on user interaction, so the
    // signal is emitted here for the window's handler.
    emit login()->ComboClient->activated(i);
    QTest::keyClicks(login()->EPassword, password);
    QTest::mouseClick(login()->btOK, Qt::LeftButton);
  }
  // Answers each modal window once, as it comes up. A step that opens
  // another modal window does so from a fresh call, so that this poll (which
  // does not run again inside itself) sees the next one.
  void answerModals(std::function<void(QWidget*)> step) {
    // A timer is used because a modal window's exec blocks the test's own code, while this timer
    // still fires inside that modal loop.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [this, step] {
      QWidget* w = QApplication::activeModalWidget();
      // handled keeps every window already answered, so a dialog still up after its step is not
      // answered twice.
      if (!w || !w->isVisible() || handled.contains(w)) return;
      handled.insert(w);
      step(w);
    });
    poll.start();
  }
  // Fills the first service card with a description and the company whose name starts with Maple,
  // then saves and clicks OK.
  static void fillFirstServiceAndSave(TServices_2* c) {
    QTest::keyClicks(c->E_Descrip, "general services");
    c->DBLookupComboCompagny->setCurrentIndex(
        c->DBLookupComboCompagny->findText("Maple", Qt::MatchStartsWith));
    emit c->DBLookupComboCompagny->activated(c->DBLookupComboCompagny->currentIndex());
    QTest::mouseClick(c->BSave, Qt::LeftButton);
    QTest::mouseClick(c->B_OK1, Qt::LeftButton);
  }

  QString local, share;
  QTimer poll;
  QSet<QWidget*> handled;
};

TEST_F(AsANewUser, InstallsCreatesTheFirstServiceAndLogsInAsItsAdministrator) {
  // The delivered database sits on the local installation while the share stays empty, so startUp
  // goes through the copy window before anything else.
  seedDelivered(local + "Velmor/ZodeR");
  QStringList seen;
  answerModals([&](QWidget* w) {
    seen << w->objectName();
    if (auto* copy = qobject_cast<shell::TFormCopierFichiers*>(w)) {
      // Named, and every control reached by Tab (the panel lies over the
      // drive list by design until a drive is chosen).
      const testing::WindowFaults faults = testing::windowFaults(copy);
      EXPECT_EQ(faults.names, QStringList());
      EXPECT_EQ(faults.keys, QStringList());
      // Chooses the drive at index 1, then Next and OK. The data folder ends up on the share, as
      // checked after startUp.
      copy->DriveComboBox->setCurrentIndex(1);
      emit copy->DriveComboBox->activated(1);
      QTest::mouseClick(copy->btSuivant, Qt::LeftButton);
      QTest::mouseClick(copy->BtOk, Qt::LeftButton);
      return;
    }
    if (auto* card = qobject_cast<TEnregistrement*>(w)) {
      EXPECT_TRUE(testing::faultless(card));
      // OK with the card half filled: the marks and the question; No stays.
      QTest::keyClicks(card->E_Compagny, "maple works");
      // No is queued, so the question raised by OK on a half-filled card is declined and the card
      // stays open for the remaining fields.
      dialogs.answerNo();
      QTest::mouseClick(card->B_OK, Qt::LeftButton);
      EXPECT_EQ(dialogs.lastText(), kFirstRunQuit);
      EXPECT_TRUE(card->isVisible());
      for (auto [edit, text] : {std::pair{card->E_Adress, "12 rue haute"},
                                {card->E_City, "québec"},
                                {card->E_Country, "canada"},
                                {card->E_LName, "tremblay"},
                                {card->E_FName, "marie"},
                                {card->E_Password, "maple 7"},
                                {card->E_Confirm, "MAPLE 7"}}) {
        edit->setFocus();
        // The é is removed before typing, so the city goes in as qubec, and the organisation line
        // later reads Qubec.
        QTest::keyClicks(edit, QString::fromUtf8(text).remove(u'é'));
      }
      for (auto [edit, digits] : {std::pair{card->MaskTel, "4185550100"}, {card->MaskFax, "4185550199"}}) {
        edit->setCursorPosition(0);  // where a click or a Tab leaves it
        QTest::keyClicks(edit, digits);
      }
      // Language index 7, which the installation's INI must later hold.
      card->ComboLangue->setCurrentIndex(7);
      emit card->ComboLangue->activated(7);
      // Seeds, then the service card comes up.
      QTimer::singleShot(0, card, [card] { QTest::mouseClick(card->B_OK, Qt::LeftButton); });
      return;
    }
    if (auto* c = qobject_cast<TServices_2*>(w)) {
      EXPECT_EQ(c->windowTitle(), "Create a first service");
      EXPECT_FALSE(c->BExit->isVisible());
      fillFirstServiceAndSave(c);
      return;
    }
    ADD_FAILURE() << "unexpected window " << w->objectName().toStdString();
    // An unexpected window is hidden so startUp can go on.
    w->hide();
  });
  // startUp returns only after every modal step above has been answered.
  ASSERT_TRUE(shell::startUp({platform::DriveTable({local, share}), dir.path()}));
  poll.stop();
  // The three modal windows must come up in this order, each once.
  EXPECT_EQ(seen, QStringList({"FormCopierFichiers", windowName::Enregistrement, windowName::Services_2}));
  EXPECT_EQ(dialogs.lastText(), kFirstRunDone) << dialogs.lastText().toStdString();

  const QString data = share + "Velmor/DATA53/";
  EXPECT_EQ(appState().CheminData, data);
  EXPECT_EQ(serviceFiles(data, "A01").size(), 15);  // DBF, FPT, CDX, its journal and TBK of each table
  EXPECT_FALSE(hasNoService(data).value());
  EXPECT_TRUE(hasOrganisation(data).value());
  // The card's language is the installation's.
  EXPECT_EQ(platform::IniFile::load(data + "INI/!Velmor.INI").readInteger("Installation", "NoLang ", -1), 7);

  logInAs(schema::kFirstAdministrator, "maple 7");
  ASSERT_TRUE(menu()->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().StatutUsager, "A");
  // The company and the city get a capital first letter although they were typed in lower case;
  // the street stays as typed.
  EXPECT_EQ(appState().LigneOrganisation, "Maple works, 12 rue haute, Qubec.");

  // The administrator's menu opens the services he manages.
  menu()->GroupeMouseMove(3);
  menu()->ActionClick(1);
  auto* list = windows().get<TServices>(windowName::Services);
  ASSERT_TRUE(list && list->isVisible());
  EXPECT_EQ(list->StaticTitre->text(), "Administration of services");
  // Opening the list puts the application state on A01, with the service name given a capital
  // first letter.
  EXPECT_EQ(appState().CodeService, "A01");
  EXPECT_EQ(appState().NomService, "General services");
  list->close();
  EXPECT_TRUE(menu()->isVisible());

  // The staff of the new service: the list in its staff mode, then the
  // staff window, where the administrator makes himself its director.
  menu()->GroupeMouseMove(3);
  menu()->ActionClick(2);
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(list->StaticTitre->text(), "Select the service for which you wish to administer the staff");
  // This button hands over to the staff window and hides the list.
  QTest::mouseClick(list->TB_ADMIN_SERV, Qt::LeftButton);
  auto* poste = windows().get<directory::TPoste>(windowName::Poste);
  ASSERT_TRUE(poste && poste->isVisible());
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(poste->mayChange());
  // Incremental search by last name lands on the administrator's client row.
  QTest::keyClicks(poste->IncrementalSearch, "Tremblay");
  ASSERT_EQ(poste->TableClient.text("CLIENT_NUM"), schema::kFirstAdministrator);
  QTest::mouseClick(poste->B_Dir, Qt::LeftButton);
  EXPECT_EQ(poste->TableDirecteur.recordCount(), 1u);
  {
    auto t = xbase::Table::open(data + "statusem.dbf");
    QStringList roles;
    for (xbase::Scanner sc(*t); sc.next();)
      if (!sc.view().deleted())
        roles << sc.view().text(t->requireField("STATUS")) + sc.view().text(t->requireField("CODE_SERV"));
    roles.sort();
    // Each entry is STATUS followed by CODE_SERV: A is the administrator's row with no service
    // code, and DA01 is the new director row for A01.
    EXPECT_EQ(roles, QStringList({"A", "DA01"}));
  }
  QTest::mouseClick(poste->B_Exit, Qt::LeftButton);
  ASSERT_TRUE(list->isVisible());  // back to the list it came from
  list->close();
  ASSERT_TRUE(menu()->isVisible());

  // A supplier.
  menu()->GroupeMouseMove(3);
  menu()->ActionClick(3);
  auto* suppliers = windows().get<directory::TSupplier>(windowName::Supplier);
  ASSERT_TRUE(suppliers && suppliers->isVisible());
  // The supplier card is modal, so its steps are queued before B_New opens it.
  testing::onModal([&](QWidget* w) {
    auto* card = qobject_cast<directory::TSupplier2*>(w);
    ASSERT_TRUE(card);
    QTest::keyClicks(card->E_No_Fourn, "s-12");
    QTest::keyClicks(card->DBECompagny, "acme glazing");
    QTest::keyClicks(card->DBECity, "sherbrooke");
    QTest::mouseClick(card->BSave, Qt::LeftButton);
    QTest::mouseClick(card->B_Exit, Qt::LeftButton);
  });
  suppliers->B_New->click();
  EXPECT_EQ(suppliers->TableSupplier.recordCount(), 1u);
  EXPECT_EQ(suppliers->TableSupplier.text("SUPPL_NAME"), "Acme glazing");
  // The first supplier gets number 00000001 and a name with a capital first letter.
  EXPECT_EQ(suppliers->TableSupplier.text("SUP_NUM"), "00000001");
  QTest::mouseClick(suppliers->B_Exit, Qt::LeftButton);
  EXPECT_TRUE(menu()->isVisible());
}

// The share already holds a data folder seeded as after a first run but with no service, so the
// tests start at the login window.
class WithoutService : public AsANewUser {
 protected:
  void SetUp() override {
    AsANewUser::SetUp();
    data = seedDelivered(share + "Velmor/DATA53");
    schema::CompanyCard card = schema::DataFolderOptions::defaultCard();
    card.company = "Maple works";
    // Seeds the company card, the administrator's password pine and the creating user and
    // computer.
    ASSERT_TRUE(seedFirstRun(data, card, "pine", {"admin", "PC1", {2460000, 0}}));
    ASSERT_TRUE(shell::startUp({platform::DriveTable({local, share}), dir.path()}));
  }
  QString data;
};

TEST_F(WithoutService, AnAdministratorWhoDeclinesReachesHisMenu) {
  // No is queued for the question asked at login about creating a first service.
  dialogs.answerNo();
  logInAs(schema::kFirstAdministrator, "pine");
  ASSERT_TRUE(menu()->isVisible());
  EXPECT_EQ(dialogs.lastText(),
            "Your organisation has no service yet.\r\n\r\nWould you like to create the first service now?");
  EXPECT_TRUE(hasNoService(data).value());
}

TEST_F(WithoutService, AnAdministratorCreatesTheFirstServiceOnLoggingIn) {
  // Yes brings up the first-service card, which answerModals fills and saves.
  dialogs.answerYes();
  answerModals([&](QWidget* w) {
    auto* c = qobject_cast<TServices_2*>(w);
    EXPECT_TRUE(c);
    if (c) fillFirstServiceAndSave(c);
  });
  logInAs(schema::kFirstAdministrator, "pine");
  poll.stop();
  ASSERT_TRUE(menu()->isVisible());
  EXPECT_EQ(serviceFiles(data, "A01").size(), 15);  // DBF, FPT, CDX, its journal and TBK of each table
  EXPECT_FALSE(hasNoService(data).value());
}

}  // namespace
}  // namespace velm::services
