/*
 * Tests the staff window (TPoste) and the system administrators window (TPosteAdminSyst) on a
 * seeded practice database, clicking their buttons directly and then reading the staff rows back
 * from the data folder with staffRows. The fixture seeds the folder and points AppState at it. It
 * registers the shell and directory windows and puts StandIn widgets under the names of the menu,
 * the service list and the client request window, so each test can see which of them a closing
 * window shows again. openPoste writes the user, the service and the caller into AppState and only
 * then shows the window, which is how each test picks who opens it and from where. The report
 * fixtures copy the delivered templates in and compare the text of the exported PDF.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "directory/Staff.h"
#include "directory/WindowContracts.h"
#include "directory/ui/DirectoryWindows.h"
#include "directory/ui/TPoste.h"
#include "directory/ui/TPosteAdminSyst.h"
#include "testing/testpdf.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Startup.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/hints.h"

namespace velm::directory {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;
using testing::onModal;

// A window that another window shows again when it closes, and whose staff
// lookup it reads again.
class StandIn : public QWidget, public shell::StaffLookupClient {
 public:
  // Counts the calls so that ClosingReturnsToTheCaller can tell which caller has its staff lookup
  // refreshed when the staff window closes.
  void refreshStaff() override { ++refreshed; }
  int refreshed = 0;
};

// The practice database: administrator "00000005"; service A01 ("Buildings
// and grounds") with director "00000006", receptionist "00000007" and
// employees "00000008" and "00000009"; director "00000010" of B01.
class StaffWindows : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    folder = seedPractice(root() + "data");
    appState().CheminData = folder;
    shell::registerShellWindows();
    registerDirectoryWindows();
    for (const char* name : {windowName::Main, windowName::Services, windowName::ClientRequestNew}) {
      auto* w = new StandIn;
      w->setObjectName(name);
      windows().add(name, w);
    }
    windows().create(windowName::Poste);
  }
  TPoste* poste() const { return windows().get<TPoste>(windowName::Poste); }
  StandIn* standIn(const char* name) const { return dynamic_cast<StandIn*>(windows().find(name)); }

  // The staff window of A01 as `user` opens it from the menu.
  void openPoste(const QString& user, const QString& caller = windowName::Poste) {
    shell::AppState& s = appState();
    s.NoClient = user;
    s.CodeService = s.NoService = "A01";
    s.NomService = "Buildings and grounds";
    s.CompagnieService = "Organisation";
    s.EcranAppelant = caller;
    poste()->show();
  }
  // Moves the persons list (TableClient) to the person, and returns false when no row matches, so
  // tests can ASSERT on it before clicking a nomination button.
  bool pickPerson(const QString& clientNum) {
    return poste()->TableClient.locate({"CLIENT_NUM"}, {clientNum});
  }
  // "STATUS" of every live row of `clientNum` in A01, in physical order.
  QString lettersInA01(const QString& clientNum) {
    QString out;
    const auto all = staffRows(folder);
    for (const shell::StatusRow& r : all.value())
      if (r.CLIENT_NUM == clientNum && r.CODE_SERV == "A01") out += r.STATUS;
    return out;
  }
  // Walks the window's own dataset from first to eof, so the dataset's cursor is left past its
  // last row.
  QStringList names(xbase::Dataset& list) {
    QStringList out;
    for (list.first(); !list.eof(); list.next()) out << list.text("L_NAME");
    return out;
  }

  QString folder;
};

TEST_F(StaffWindows, ShowsTheServicesStaffWithNamedControlsAndFittingTexts) {
  openPoste("00000006");
  EXPECT_EQ(poste()->L_Service->text(), "Buildings and grounds  (Organisation)");
  EXPECT_EQ(names(poste()->TableDirecteur), QStringList{"Tremblay"});
  EXPECT_EQ(names(poste()->TableRecept), QStringList{"Gagnon"});
  EXPECT_EQ(names(poste()->TableEmploye), (QStringList{QString::fromUtf8("Côté"), "Roy"}));
  // 41 is the number of persons in the practice database's client table, all of them offered for
  // nomination.
  EXPECT_EQ(poste()->TableClient.recordCount(), 41u);
  EXPECT_EQ(testing::unnamedControls(poste()), QStringList());
  EXPECT_TRUE(testing::textsFit(poste()));
  EXPECT_TRUE(poste()->B_Dir->isEnabled());
}

// Administrator 05 and A01's director 06 may change the staff; the receptionist 07, the employee
// 08, B01's director 10 and 00000030 may not. Each user gets all six add and remove buttons in the
// same state, while B_Prev stays enabled for everyone. The window is closed between users so that
// the next openPoste shows it afresh.
TEST_F(StaffWindows, OnlyAnAdministratorOrTheServicesDirectorMayChangeIt) {
  const struct {
    const char* user;
    bool may;
  } users[] = {{"00000005", true},  {"00000006", true},  {"00000007", false},
               {"00000008", false}, {"00000010", false}, {"00000030", false}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.user);
    openPoste(u.user);
    EXPECT_EQ(poste()->mayChange(), u.may);
    for (QPushButton* b : {poste()->B_Dir, poste()->B_Dir_Del, poste()->B_Empl, poste()->B_Del_Empl,
                           poste()->B_Recept, poste()->B_Del_Recept})
      EXPECT_EQ(b->isEnabled(), u.may) << b->objectName().toStdString();
    EXPECT_TRUE(poste()->B_Prev->isEnabled());
    poste()->close();
  }
}

// Made director, 00000030 joins Tremblay in the directors list, and the list's cursor moves to
// him.
TEST_F(StaffWindows, ADirectorNominatesMovesAndRemovesAPerson) {
  openPoste("00000006");
  ASSERT_TRUE(pickPerson("00000030"));
  poste()->B_Dir->click();
  EXPECT_EQ(lettersInA01("00000030"), "D");
  EXPECT_EQ(poste()->TableDirecteur.recordCount(), 2u);
  EXPECT_EQ(poste()->TableDirecteur.text("CLIENT_NUM"), "00000030");  // the list stands on him

  // The same person as employee: his director row goes.
  ASSERT_TRUE(pickPerson("00000030"));
  // Naming him employee replaces his director row instead of adding one. His letters go from "D"
  // to "E", the directors list drops back to 1 row and the employees list grows from 2 to 3.
  poste()->B_Empl->click();
  EXPECT_EQ(lettersInA01("00000030"), "E");
  EXPECT_EQ(poste()->TableDirecteur.recordCount(), 1u);
  EXPECT_EQ(poste()->TableEmploye.recordCount(), 3u);

  // Twice receptionist: one row and the message.
  ASSERT_TRUE(pickPerson("00000030"));
  // The second click adds no row; instead it shows kAlreadyReceptionistMessage in a box titled
  // "Message".
  poste()->B_Recept->click();
  poste()->B_Recept->click();
  EXPECT_EQ(lettersInA01("00000030"), "R");
  EXPECT_EQ(dialogs.lastText(), kAlreadyReceptionistMessage);
  EXPECT_EQ(dialogs.shown().back().title, "Message");

  // Removing acts on the receptionist list's current row.
  ASSERT_TRUE(poste()->TableRecept.locate({"CLIENT_NUM"}, {"00000030"}));
  // TableRecept was moved onto him above, because removal acts on that list's current row.
  // Afterwards he has no A01 row left, and the persons list still stands on him.
  poste()->B_Del_Recept->click();
  EXPECT_EQ(lettersInA01("00000030"), "");
  EXPECT_EQ(names(poste()->TableRecept), QStringList{"Gagnon"});
  EXPECT_EQ(poste()->TableClient.text("CLIENT_NUM"), "00000030");  // the persons list on him
}

TEST_F(StaffWindows, TheStaffListLastUsedNamesThePerson) {
  openPoste("00000005");
  // The receptionist grid takes the focus and its cursor is put on 00000007. Clicking B_Dir moves
  // the focus to the button, yet the nominee comes from the list that had the focus last, not from
  // TableClient.
  QApplication::setActiveWindow(poste());
  poste()->DBGridRecept->setFocus();
  ASSERT_TRUE(poste()->TableRecept.locate({"CLIENT_NUM"}, {"00000007"}));
  poste()->B_Dir->click();  // the button takes the focus; the receptionist list was last
  EXPECT_EQ(lettersInA01("00000007"), "D");
}

// The Poste name returns to the menu, Services to the service list and ClientRequestNew to that
// window. Only ClientRequestNew has refreshStaff called. Its counter runs on across the loop, so
// the 0 expected in the first two cases is checked before its own turn. TableStatusAll is closed
// after every exit.
TEST_F(StaffWindows, ClosingReturnsToTheCaller) {
  const struct {
    const char* caller;
    const char* shown;
    int refreshed;
  } cases[] = {{windowName::Poste, windowName::Main, 0},
               {windowName::Services, windowName::Services, 0},
               {windowName::ClientRequestNew, windowName::ClientRequestNew, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    for (const char* name : {windowName::Main, windowName::Services, windowName::ClientRequestNew})
      standIn(name)->hide();
    openPoste("00000006", c.caller);
    poste()->B_Exit->click();
    EXPECT_FALSE(poste()->isVisible());
    EXPECT_FALSE(poste()->TableStatusAll.isOpen());
    EXPECT_TRUE(standIn(c.shown)->isVisible());
    EXPECT_EQ(standIn(windowName::ClientRequestNew)->refreshed, c.refreshed);
  }
}

class AdministratorWindow : public StaffWindows {
 protected:
  void SetUp() override {
    StaffWindows::SetUp();
    // The administrators window is created after StaffWindows::SetUp, so the staff window also
    // exists, and it is shown as administrator 05.
    admin = qobject_cast<TPosteAdminSyst*>(windows().create(windowName::PosteAdminSyst));
    ASSERT_TRUE(admin);
    appState().NoClient = "00000005";
    admin->show();
  }
  TPosteAdminSyst* admin = nullptr;
};

TEST_F(AdministratorWindow, AddsAndRemovesButKeepsTheLast) {
  EXPECT_EQ(testing::unnamedControls(admin), QStringList());
  EXPECT_TRUE(testing::textsFit(admin));
  // The practice database has a single administrator. Removing him is refused with
  // kLastAdministratorMessage, and the count stays at 1.
  ASSERT_EQ(admin->TableAdmin.recordCount(), 1u);
  admin->B_Admin_Del->click();
  EXPECT_EQ(dialogs.lastText(), kLastAdministratorMessage);
  EXPECT_EQ(admin->TableAdmin.recordCount(), 1u);

  ASSERT_TRUE(admin->TableClient.locate({"CLIENT_NUM"}, {"00000006"}));
  // The new administrator is taken from TableClient's current row, and the administrators list
  // moves onto him. A second click on the same person gives kAlreadyAdministratorMessage.
  admin->B_Admin->click();
  EXPECT_EQ(admin->TableAdmin.recordCount(), 2u);
  EXPECT_EQ(admin->TableAdmin.text("CLIENT_NUM"), "00000006");
  admin->B_Admin->click();
  EXPECT_EQ(dialogs.lastText(), kAlreadyAdministratorMessage);

  // The row chosen in the administrators list is the one removed.
  ASSERT_TRUE(admin->TableAdmin.locate({"CLIENT_NUM"}, {"00000005"}));
  // With two administrators, removing the located one (05) is allowed and leaves 06.
  admin->B_Admin_Del->click();
  EXPECT_EQ(admin->TableAdmin.recordCount(), 1u);
  EXPECT_EQ(admin->TableAdmin.text("CLIENT_NUM"), "00000006");
  admin->close();
  EXPECT_TRUE(standIn(windowName::Main)->isVisible());
}

TEST_F(AdministratorWindow, BothWindowsTakeTheHintsAndTheRolesPicture) {
  const QString program = root() + "program/";
  QDir().mkpath(program);
  // An 8×8 BMP named Admin.BMP is written into the program folder set in AppState, with
  // StatutUsager "A". The administrators window is closed first, so that it opens again under
  // these settings.
  QImage(8, 8, QImage::Format_RGB32).save(program + "Admin.BMP", "BMP");
  appState().CheminProgramme = program;
  appState().StatutUsager = "A";
  admin->close();
  // Both pointers are cast to QWidget* so that the initializer list has a single element type. For
  // each window, the hints must go to its ModuleCommands status bar, and the window must have a
  // direct child named velmTiledBackground.
  for (QWidget* w : {static_cast<QWidget*>(admin), static_cast<QWidget*>(poste())}) {
    SCOPED_TRACE(w->objectName().toStdString());
    if (w == poste())
      openPoste("00000005");
    else
      admin->show();
    auto* commands = w->findChild<shell::ModuleCommands*>();
    ASSERT_TRUE(commands);
    EXPECT_EQ(widgets::HintDisplay::instance().target(), commands->StatusBar);
    EXPECT_TRUE(w->findChild<QObject*>("velmTiledBackground", Qt::FindDirectChildrenOnly));
  }
  EXPECT_TRUE(admin->Serveurdecouriel1->isVisible());  // beside the language, in Setup
}

TEST_F(AdministratorWindow, AnyoneElseSeesItReadOnly) {
  // Reopened for director 06, who is not an administrator, the window refuses changes and disables
  // both buttons.
  admin->close();
  appState().NoClient = "00000006";
  admin->show();
  EXPECT_FALSE(admin->mayChange());
  EXPECT_FALSE(admin->B_Admin->isEnabled());
  EXPECT_FALSE(admin->B_Admin_Del->isEnabled());
}

// The delivered templates of the working language, where the program finds them.
class StaffReports : public AdministratorWindow {
 protected:
  void SetUp() override {
    AdministratorWindow::SetUp();
    useDeliveredReports({"ListStatus.frf", "ListStatusAdmin.frf"});
  }
  // Exports the prepared report to a PDF under the test root, fails the test with the exporter's
  // error if that goes wrong, and returns the text read back from the file.
  QString pdfText(report::Report& r, const QString& name) {
    const QString pdf = root() + name + ".pdf";
    QString error;
    EXPECT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
    return testing::pdf::text(pdf);
  }
};

TEST_F(StaffReports, TheServicesStaffAndTheAdministrators) {
  // A01's report lists its director, its receptionist and an employee, but not Bouchard, who is
  // the director of another service. The administrators' report carries its heading and no A01
  // staff name.
  openPoste("00000006");
  ASSERT_TRUE(poste()->prepareReport());
  const QString staff = pdfText(poste()->frReport1.report, "staff");
  for (const char* name : {"Tremblay", "Gagnon", "Roy"}) EXPECT_TRUE(staff.contains(name)) << name;
  EXPECT_FALSE(staff.contains("Bouchard")) << "director of another service\n" << staff.toStdString();

  ASSERT_TRUE(admin->prepareReport());
  const QString admins = pdfText(admin->frReport1.report, "admins");
  EXPECT_TRUE(admins.contains("System administrators")) << admins.toStdString();
  EXPECT_FALSE(admins.contains("Tremblay"));
}

}  // namespace
}  // namespace velm::directory
