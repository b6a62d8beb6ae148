/*
 * Drives the service list, the service card and the first-run company dialog through the window
 * registry, against a data folder built fresh for each test. SetUp points the shared app state at
 * that folder, registers the shell and service windows and creates the three, so every test starts
 * from the same single service, A01. A modal card is handled by an onModal callback that is set
 * before the click or exec that opens it. Scripted answers to questions are queued before the
 * action that asks them. Results are read back from the app state, the service table and the files
 * each service owns.
 */
#include "services/ui/ServiceWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "report/engine.h"
#include "requests/WindowContracts.h"
#include "schema/datafolder.h"
#include "services/FirstRun.h"
#include "services/ServiceTables.h"
#include "services/WindowContracts.h"
#include "services/ui/TEnregistrement.h"
#include "services/ui/TServices.h"
#include "services/ui/TServices_2.h"
#include "widgets/editmask.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testpdf.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "xbase/table.h"

namespace velm::services {
namespace {

using shell::appState;
using shell::windows;
using testing::onModal;
namespace windowName = shell::windowName;

// A window of a later subsystem that opens a service's tables.
class ServiceStandIn : public QWidget, public shell::ServiceTarget {
 public:
  // Only records the code it was handed, so a test can check which service the list passed on and
  // that the window was shown.
  void openForService(const QString& code) override { opened = code; }
  QString opened;
};
class ModalStandIn : public QDialog, public shell::ServiceTarget {
 public:
  void openForService(const QString& code) override {
    opened = code;
    // Accepting from a zero-delay timer closes the dialog once the event loop turns, so a modal
    // exec on it returns with no user.
    QTimer::singleShot(0, this, &QDialog::accept);
  }
  QString opened;
};
class TransferStandIn : public QWidget, public shell::RequestTransfer {
 public:
  // Records the code the list hands over, in place of the window that receives a request transfer.
  void transferRequestTo(const QString& code) override { target = code; }
  QString target;
};

class ServiceWindows : public testing::WindowTest {
 protected:
  // Status A is set so that administrator-only actions work; the pick test later sets D to see one
  // refused.
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::buildDataFolder(folder);
    shell::AppState& s = appState();
    s.CheminData = folder;
    s.UsagerWindows = "jdoe";
    s.NomOrdinateur = "STATION2";
    s.StatutUsager = "A";
    // The shell windows are registered before the service windows, then the three service windows
    // are created; a failed create stops SetUp through the ASSERT.
    shell::registerShellWindows();
    registerServiceWindows();
    for (const char* name : {windowName::Services, windowName::Services_2, windowName::Enregistrement})
      ASSERT_TRUE(windows().create(name)) << name;
  }
  TServices* list() const { return windows().get<TServices>(windowName::Services); }
  TServices_2* card() const { return windows().get<TServices_2>(windowName::Services_2); }
  // Closing first makes show go through the open path again. As the tests use it, code 2 is the
  // management list, while 4, 5, 1, 6 and 3 hand the picked service to another window.
  void openList(int code) {
    list()->close();
    appState().CodeEcran = code;
    appState().FreshOpen = true;
    list()->prepareForMenu(31);
    list()->show();
  }
  // Fills a new service's card as a user does and saves it.
  static void fillNew(TServices_2* c, const char* code, const char* name) {
    QTest::keyClicks(c->E_Code, code);
    QTest::keyClicks(c->E_Descrip, name);
    // The company is chosen by the start of its text, whatever its row. activated is emitted by
    // hand because setCurrentIndex alone does not send it, and the card reacts to that signal.
    c->DBLookupComboCompagny->setCurrentIndex(
        c->DBLookupComboCompagny->findText("Organisation", Qt::MatchStartsWith));
    emit c->DBLookupComboCompagny->activated(c->DBLookupComboCompagny->currentIndex());
  }
  // Writes rows straight into services.dbf, outside the card's dataset. For example, i = 7 gives
  // code "S07" and the name "Service 7".
  void addServiceRows(int n) {
    auto t = xbase::Table::open(folder + "services.dbf");
    for (int i = 0; i < n; ++i) {
      xbase::Row r(*t);
      r.setText(t->requireField("CODE_SER"), QStringLiteral("S%1").arg(i, 2, 10, QChar('0')));
      r.setText(t->requireField("SERVIC_NAM"), QStringLiteral("Service %1").arg(i));
      t->append(r);
    }
  }

  QString folder;
};

// Checks the names and text fit of every window, covering the list in codes 1 to 6, the card in
// modes N, M, D and P, and the first-run dialog.
TEST_F(ServiceWindows, RegisteredWithNamedControlsAndFittingTextsInEveryMode) {
  for (const char* name : {windowName::Services, windowName::Services_2, windowName::Enregistrement}) {
    auto* w = qobject_cast<QWidget*>(windows().find(name));
    ASSERT_TRUE(w) << name;
    EXPECT_EQ(w->objectName(), name);
    EXPECT_EQ(testing::unnamedControls(w), QStringList()) << name;
  }
  for (int code = 1; code <= 6; ++code) {
    SCOPED_TRACE(code);
    openList(code);
    EXPECT_TRUE(testing::textsFit(list()));
  }
  for (const char* mode : {"N", "M", "D", "P"}) {
    SCOPED_TRACE(mode);
    // The card reads its mode from ModeEdition when it opens, so the mode is set before each exec.
    appState().ModeEdition = mode;
    onModal([&](QWidget* w) {
      EXPECT_TRUE(testing::textsFit(w));
      card()->BExit->click();
      if (w->isVisible()) w->hide();  // P has no way out but a service
    });
    card()->exec();
  }
  onModal([&](QWidget* w) {
    EXPECT_TRUE(testing::textsFit(w));
    // Left unfinished, the card asks whether to quit; No keeps it, marked.
    dialogs.answerNo();
    w->close();
    // Closing with the fields empty asks the first-run quit question, and the queued No makes it
    // refuse the close.
    EXPECT_EQ(dialogs.lastText(), kFirstRunQuit);
    auto* card = qobject_cast<TEnregistrement*>(w);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(w->findChild<QLabel*>("XPassword")->isVisible());
    EXPECT_TRUE(w->findChild<QLabel*>("XFax")->isVisible());
    EXPECT_TRUE(testing::faultless(w));
    // Each field shows a typical value whole: a telephone number with its
    // brackets, thirty characters of a company or an address.
    const QFontMetrics fm(card->MaskTel->font());
    EXPECT_GE(card->MaskTel->width(), fm.horizontalAdvance("(514) 555-0100"));
    EXPECT_GE(card->MaskFax->width(), fm.horizontalAdvance("(514) 555-0100"));
    for (QLineEdit* e : {card->E_Compagny, card->E_Adress, card->E_Function})
      EXPECT_GE(e->width(), fm.horizontalAdvance(QString(30, u'x'))) << e->objectName().toStdString();
    w->hide();
  });
  // Runs the first-run dialog modally so that the callback above inspects it, then hides it to end
  // the exec.
  windows().get<QDialog>(windowName::Enregistrement)->exec();
}

TEST_F(ServiceWindows, TheManagementListTakesItsFirstServiceAndSizesItsGrid) {
  openList(2);
  EXPECT_EQ(list()->StaticTitre->text(), "Administration of services");
  for (QPushButton* b :
       {list()->B_New, list()->BModify, list()->B_Delete, list()->B_Imprime, list()->B_Appercu})
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
  for (QPushButton* b :
       {list()->B_OK, list()->BtTransert, list()->TB_ADMIN_SERV, list()->TB_Gestion_Sche, list()->BT_Resolve})
    EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
  // Opening the list selects the first row of the table built by SetUp and publishes it in the app
  // state.
  EXPECT_EQ(appState().CodeService, "A01");
  EXPECT_EQ(appState().NomService, "Buildings");
  EXPECT_TRUE(appState().RechercheDansDemandes);
  // At least four rows high (the rule's 95 pixels), up to seventeen (342).
  const int row = list()->DBGrid1->verticalHeader()->defaultSectionSize();
  const int opened = list()->DBGrid1->height();
  // With only A01 in the table, one row is in sight, yet the grid keeps at least four rows of
  // height.
  EXPECT_EQ(testing::rowsInSight(list()->DBGrid1), 1);
  EXPECT_GE(opened, 4 * row);
  int height = opened;
  // The added rows add up: 1 + 2 gives 3 rows in sight, then + 7 gives 10, then + 6 gives 16,
  // still under the upper bound.
  for (auto [added, rows] : {std::pair{2, 3}, {7, 10}, {6, 16}}) {
    addServiceRows(added);
    list()->close();
    // The card's dataset is closed so that reopening the list reads the rows written directly into
    // the file.
    card()->TableService.close();
    openList(2);
    EXPECT_EQ(testing::rowsInSight(list()->DBGrid1), rows);
    height = list()->DBGrid1->height();
  }
  // Even at sixteen rows the grid stays below eighteen rows of height plus a margin.
  EXPECT_LT(height, 18 * row + 80);
  // Shown again without FreshOpen: the grid and the row stay as they were.
  card()->TableService.last();
  const QString last = card()->TableService.text("CODE_SER");
  list()->hide();
  // Without FreshOpen, show must neither resize the grid nor move back to the first row.
  appState().FreshOpen = false;
  list()->show();
  EXPECT_EQ(list()->DBGrid1->height(), height);
  EXPECT_EQ(appState().CodeService, last);
}

// Adds a service from the list, first refused for empty fields and then saved, and checks its row
// and its fifteen files.
TEST_F(ServiceWindows, ANewServiceFromTheListIsCreatedWithItsTables) {
  openList(2);
  onModal([&](QWidget* w) {
    auto* c = qobject_cast<TServices_2*>(w);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->windowTitle(), "Add a service");
    // Only the code: the other two are marked, nothing is made.
    QTest::keyClicks(c->E_Code, "b2");
    c->BSave->click();
    // The refusal names the empty fields, and only their red marks are shown.
    EXPECT_EQ(dialogs.lastText(), "The fields marked with a red X\r\nmust not be empty!\r\n");
    EXPECT_TRUE(c->XDescrip->isVisible());
    EXPECT_TRUE(c->XCompa->isVisible());
    EXPECT_FALSE(c->XCode->isVisible());
    EXPECT_EQ(c->mode(), CardMode::New);
    EXPECT_TRUE(serviceFiles(folder, "B2").isEmpty());
    c->E_Code->clear();
    // The code and name are typed in lower case; the row later holds "B02" and "Finances", so the
    // save upper-cases the code and capitalises the name.
    fillNew(c, "b02", "finances");
    c->DBCheckFacturable->setChecked(true);
    c->BSave->click();
    // After a save the card stays open in Modify mode with the code locked, so a second save edits
    // the same row.
    EXPECT_EQ(c->mode(), CardMode::Modify);
    EXPECT_EQ(c->windowTitle(), "Modify the service");
    EXPECT_FALSE(c->E_Code->isEnabled());
    EXPECT_TRUE(c->E_Comp->text().startsWith("Organisation"));
    c->B_OK1->click();
  });
  list()->B_New->click();
  EXPECT_EQ(serviceFiles(folder, "B02").size(), 15);  // five files of each table
  // Two rows: A01 from SetUp plus the new B02.
  EXPECT_EQ(card()->TableService.recordCount(), 2u);
  EXPECT_EQ(card()->TableService.text("CODE_SER"), "B02");
  EXPECT_EQ(card()->TableService.text("SERVIC_NAM"), "Finances");
  EXPECT_EQ(card()->TableService.text("FACTURABLE"), "T");
  QCoreApplication::processEvents();  // the grid lists its dataset's rows again
  EXPECT_EQ(list()->DBGrid1->model()->rowCount(), 2);
}

// Another open of the table changes A01 while the card holds it. The save must detect this, offer
// a reload and write nothing of the user's.
TEST_F(ServiceWindows, AServiceRenamedElsewhereIsNamedAndReloadedNeverOverwritten) {
  openList(2);
  // Reads the billable flag from the file itself, not from the card's dataset, so it sees what is
  // really stored.
  const auto billableNow = [&] {
    auto t = xbase::Table::open(folder + "services.dbf");
    for (xbase::Scanner s(*t); s.next();)
      if (s.view().text(t->requireField("CODE_SER")) == "A01")
        return s.view().text(t->requireField("FACTURABLE")) == "T";
    return false;
  };
  const bool billable = billableNow();
  // Queued for the reload question that the conflicting save asks.
  dialogs.answerYes();
  onModal([&](QWidget* w) {
    auto* c = qobject_cast<TServices_2*>(w);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->E_Code->text(), "A01");
    {
      // Another station, with its own open of the table, renames the service.
      xbase::Dataset other;
      other.setDatabasePath(folder);
      other.setTableName("services");
      other.open();
      ASSERT_TRUE(other.locate({"CODE_SER"}, {"A01"}));
      other.edit();
      other.setText("SERVIC_NAM", "Maintenance");
      other.post();
    }
    c->E_Descrip->setText("Upkeep");
    c->BSave->click();
    EXPECT_EQ(dialogs.lastText(),
              "This service has been changed at another workstation since you opened it:\r\n\r\n"
              "Service name\r\n\r\nYour changes have not been saved.\r\n\r\n"
              "Would you like to reload it? Your changes will be lost.");
    // After the reload the card shows the other station's name and the stored billable flag, and
    // drops the typed "Upkeep".
    EXPECT_EQ(c->E_Descrip->text(), "Maintenance");
    EXPECT_EQ(c->DBCheckFacturable->isChecked(), billable);
    c->B_OK1->click();
  });
  list()->BModify->click();
  // The queued Yes was used, so the reload question really was asked.
  EXPECT_TRUE(dialogs.allAnswersUsed());
  EXPECT_EQ(billableNow(), billable);
  auto t = xbase::Table::open(folder + "services.dbf");
  for (xbase::Scanner s(*t); s.next();) {
    if (s.view().text(t->requireField("CODE_SER")) == "A01") {
      // The stored name is the other station's, so the card's save did not overwrite it.
      EXPECT_EQ(s.view().text(t->requireField("SERVIC_NAM")), "Maintenance");
    }
  }
}

// Closing a new card checks its fields like a save does, refuses an existing code, and then asks
// whether to create the service.
TEST_F(ServiceWindows, ClosingANewServiceCardChecksOffersAndRefusesTheFirstServiceLeft) {
  openList(2);
  onModal([&](QWidget* w) {
    auto* c = qobject_cast<TServices_2*>(w);
    QTest::keyClicks(c->E_Descrip, "Finances");
    c->close();
    EXPECT_EQ(dialogs.lastText(), "The fields marked with a red X\r\nmust not be empty!\r\n");
    ASSERT_TRUE(c->isVisible());
    c->E_Descrip->clear();
    fillNew(c, "a01", "Garden");
    c->close();  // the code of the service already there
    // "a01" is taken as A01, which already exists, so the code's mark is shown and the card stays
    // open.
    EXPECT_EQ(dialogs.lastText(), kCodeExists);
    EXPECT_TRUE(c->XCode->isVisible());
    ASSERT_TRUE(c->isVisible());
    c->E_Code->setText("C03");
    // The No answers the create question on close, so the card leaves without writing a row or
    // files.
    dialogs.answerNo();
    c->close();  // declined: the card closes without a service
  });
  list()->B_New->click();
  EXPECT_TRUE(serviceFiles(folder, "C03").isEmpty());
  EXPECT_EQ(card()->TableService.recordCount(), 1u);

  onModal([&](QWidget* w) {
    auto* c = qobject_cast<TServices_2*>(w);
    fillNew(c, "c03", "Garden");
    // Yes on close creates the service exactly as BSave would.
    dialogs.answerYes();
    c->close();  // created on the way out, with the same full tag set
  });
  list()->B_New->click();
  EXPECT_EQ(serviceFiles(folder, "C03").size(), 15);
  EXPECT_EQ(card()->TableService.recordCount(), 2u);
}

// With an empty service table and mode P, the card must create A01 and offers no way to leave
// without it.
TEST_F(ServiceWindows, TheFirstServiceCannotBeLeftUncreated) {
  // A01's tables are gone with its row: the first service is again to make.
  for (const QString& f : serviceFiles(folder, "A01")) QFile::remove(f);
  QFile::remove(folder + "services.dbf");
  QFile::remove(folder + "services.cdx");
  // Rebuilds services.dbf empty from the schema, and the card's table is reopened on it.
  schema::createTable(folder, *schema::findTable("services"));
  ASSERT_TRUE(card()->openServices());
  appState().ModeEdition = "P";
  onModal([&](QWidget* w) {
    auto* c = qobject_cast<TServices_2*>(w);
    EXPECT_EQ(c->windowTitle(), "Create a first service");
    EXPECT_FALSE(c->BExit->isVisible());
    EXPECT_EQ(c->E_Code->text(), "A01");
    EXPECT_FALSE(c->E_Code->isEnabled());
    QTest::keyClicks(c->E_Descrip, "General services");
    c->DBLookupComboCompagny->setCurrentIndex(0);
    emit c->DBLookupComboCompagny->activated(0);
    dialogs.answerNo();
    c->close();
    // The close is refused with this notice, and the card stays open.
    EXPECT_EQ(dialogs.lastText(),
              "The creation of the first service is required !\r\n\r\nYou must save this first service "
              "\"A01\"\r\nbefore quitting this module.\r\n");
    ASSERT_TRUE(c->isVisible());
    // Escape goes through the same checks as close, so it is refused as well.
    QTest::keyClick(c->E_Descrip, Qt::Key_Escape);  // Escape takes the same way
    ASSERT_TRUE(c->isVisible());
    dialogs.answerYes();
    c->B_OK1->click();
  });
  // Escape asks again: answered No above, then Yes on OK.
  dialogs.answerNo();
  card()->exec();
  // Saving the first service creates its fifteen files and its single row.
  EXPECT_EQ(serviceFiles(folder, "A01").size(), 15);
  EXPECT_EQ(card()->TableService.recordCount(), 1u);
  EXPECT_EQ(card()->TableService.text("SERVIC_NAM"), "General services");
}

// A delete is refused while one of the service's tables is held open; once it is released, the
// delete moves the files to Temp.
TEST_F(ServiceWindows, DeletingAServiceInUseIsRefusedThenArchives) {
  openList(2);
  card()->TableService.table().setLockSettings({1, 1});  // a table in use is refused at once
  const QStringList files = serviceFiles(folder, "A01");
  // Holding one of A01's tables open keeps the service in use.
  auto busy = xbase::Table::open(folder + "A01REQ.dbf");
  onModal([&](QWidget* w) {
    auto* c = qobject_cast<TServices_2*>(w);
    EXPECT_EQ(c->windowTitle(), "Delete the service");
    EXPECT_EQ(c->L_Titre->text(), "Would you like to delete this service?");
    EXPECT_TRUE(c->E_Descrip->isReadOnly());
    EXPECT_FALSE(c->BSave->isVisible());
    dialogs.answerYes();
    c->B_OK1->click();
  });
  list()->B_Delete->click();
  // The next-to-last dialog is the warning before the delete, and the last is the refusal.
  EXPECT_TRUE(
      dialogs.shown().at(dialogs.shown().size() - 2).text.startsWith(" WARNING! All the work orders"));
  EXPECT_TRUE(dialogs.lastText().startsWith("The service A01 cannot be deleted now:"));
  // Refused: every file is still in place and the row is kept.
  EXPECT_EQ(serviceFiles(folder, "A01"), files);
  EXPECT_EQ(card()->TableService.recordCount(), 1u);

  busy->close();
  onModal([&](QWidget* w) {
    dialogs.answerYes();
    qobject_cast<TServices_2*>(w)->B_OK1->click();
  });
  list()->B_Delete->click();
  EXPECT_TRUE(serviceFiles(folder, "A01").isEmpty());
  // Deleted files are moved to Temp/<code>, the same count as before, and are not erased.
  EXPECT_EQ(QDir(folder + "Temp/A01").entryList(QDir::Files).size(), files.size());
  EXPECT_TRUE(card()->TableService.isEmpty());
  list()->B_Delete->click();  // nothing left: no card
}

// Double-clicking a row in each list mode hands the service code to that mode's window, and the
// tests check what the app state carries along.
TEST_F(ServiceWindows, PicksHandTheServiceToTheWindowsOfEachMode) {
  auto* requests = new ServiceStandIn;
  auto* planned = new ServiceStandIn;
  auto* staff = new ServiceStandIn;
  auto* models = new ModalStandIn;
  auto* detail = new TransferStandIn;
  windows().add(windowName::AdminReqtSee, requests);
  windows().add(windowName::Shc1er, planned);
  windows().add(windowName::Poste, staff);
  windows().add(windowName::Resolve, models);
  windows().add(windowName::AdminSeeRequestDet, detail);
  // The codes are cleared and the model flag is set before each pick, so the checks see only what
  // the pick itself sets.
  const auto pick = [&](int code) {
    openList(code);
    appState().CodeService.clear();
    appState().CodeServiceDemande.clear();
    appState().ModeleDepuisDemande = true;
    list()->DBGrid1DblClick();
  };

  pick(4);
  EXPECT_EQ(requests->opened, "A01");
  EXPECT_TRUE(requests->isVisible());
  EXPECT_FALSE(list()->isVisible());
  EXPECT_EQ(appState().CodeServiceDemande, "A01");
  EXPECT_EQ(appState().CompagnieService, "Organisation");
  // A pick in code 4 clears ModeleDepuisDemande.
  EXPECT_FALSE(appState().ModeleDepuisDemande);
  requests->hide();

  pick(5);
  EXPECT_EQ(planned->opened, "A01");
  EXPECT_TRUE(planned->isVisible() && !list()->isVisible());
  // Code 5 sets FreshOpen, so the receiving window opens afresh.
  EXPECT_TRUE(appState().FreshOpen);
  planned->hide();

  pick(1);
  EXPECT_EQ(staff->opened, "A01");
  // Code 1 records the list as the calling screen.
  EXPECT_EQ(appState().EcranAppelant, "Services");
  EXPECT_TRUE(staff->isVisible() && !list()->isVisible());
  staff->hide();

  pick(6);  // the model bank is modal: the list stays
  EXPECT_EQ(models->opened, "A01");
  EXPECT_TRUE(list()->isVisible());
  EXPECT_EQ(appState().CodeServiceDemande, "A01");
  appState().StatutUsager = "D";
  models->opened.clear();
  // With status D the model bank button does nothing.
  list()->BT_ResolveClick();
  EXPECT_EQ(models->opened, "");  // administrators only

  pick(3);
  EXPECT_EQ(detail->target, "A01");
  EXPECT_FALSE(list()->isVisible());
}

TEST_F(ServiceWindows, TheServiceListAndTheStaffListPrint) {
  // Report layouts are looked up under the local disk, per language and paper, so the two layouts
  // are copied there and DisqueLocal is pointed at the copy.
  const QString to = root() + "local/Velmor/Report/EN/Letter/";
  QDir().mkpath(to);
  for (const char* name : {"ListServices.frf", "ListStatus.frf"})
    ASSERT_TRUE(QFile::copy(testing::sourceDir() + "/data/report/EN/Letter/" + name, to + name)) << name;
  appState().DisqueLocal = root() + "local/";
  // Code 2 prints the service list, which holds the service name; code 1 prints the staff list,
  // which holds the administrator's entry from the data folder.
  for (auto [code, expected] : {std::pair{2, "Buildings"}, {1, "Admin Velmorant"}}) {
    SCOPED_TRACE(code);
    openList(code);
    report::Report r;
    ASSERT_TRUE(list()->prepareReport(r));
    const QString pdf = root() + QString::number(code) + ".pdf";
    QString error;
    ASSERT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
    const QString text = testing::pdf::text(pdf);
    EXPECT_TRUE(text.contains(expected)) << text.toStdString();
  }
}

}  // namespace
}  // namespace velm::services
