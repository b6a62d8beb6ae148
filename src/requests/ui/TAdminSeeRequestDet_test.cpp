#include "requests/ui/TAdminSeeRequestDet.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "directory/ui/DirectoryWindows.h"
#include "planning/WindowContracts.h"
#include "report/engine.h"
#include "testing/testpdf.h"
#include "requests/RequestTransfer.h"
#include "requests/ui/RequestGrid.h"
#include "testing/RequestListSteps.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "rtf/rtf.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "services/ui/ServiceWindows.h"
#include "services/ui/TServices.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"
#include "widgets/richmemo.h"

namespace velm::requests {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

// Appends one request to A01's table with the given SEE_REQ state, priority 2, a fixed requester
// number and the assignee's last name, which stays empty by default. The tests that follow expect
// the first appended row to be numbered 000001, shown as "A01000001". DATEREQTIM is set two days
// back so the request is older than today.
void addRequest(const QString& folder, int state, const char* assignee = "") {
  auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  xbase::Row r(*t);
  r.setText(t->requireField("CLIENT_NUM"), "00000020");
  r.setText(t->requireField("L_NAME"), "Tremblay");
  r.setText(t->requireField("F_NAME"), "Anne");
  r.setText(t->requireField("CODE_SERV"), "A01");
  r.setText(t->requireField("OBJET"), "Leaking tap");
  r.setText(t->requireField("ASSIGN_L_N"), QString::fromLatin1(assignee));
  r.setDate(t->requireField("DATEREQ"), QDate::currentDate());
  r.setDateTime(t->requireField("DATEREQTIM"), QDate::currentDate().addDays(-2), QTime(8, 0));
  r.setNumber(t->requireField("SEE_REQ"), state);
  r.setNumber(t->requireField("PRIORITY"), 2);
  schema::appendRequest(*t, r);
}

// Rewrites text fields of record 1 in place. Every caller appends that row first; field values are
// Latin-1 literals, so an empty string clears the field.
void setFields(const QString& folder, std::initializer_list<std::pair<const char*, const char*>> fields) {
  auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  xbase::Row r(*t);
  t->readRecord(1, r);
  for (auto [field, value] : fields) r.setText(t->requireField(field), QString::fromLatin1(value));
  t->update(1, r);
}

// The model bank as the detail sees it: it copies what the detail's editors
// hold, marks the request with whether the model was kept and posts it, as
// the bank does once its model window closes.
class BankStandIn : public QWidget, public shell::ModelBankCommands {
 public:
  // Reads both texts through the registry's RequestDetailTexts view of the detail, so it gets what
  // the editors hold rather than what is stored. It then writes RESOLUTION and posts the row. The
  // final edit() reopens the row for editing after the post, and the tests below check that this
  // round trip neither marks the detail modified nor makes its later save raise a question.
  void copyIntoBank(xbase::Dataset& request) override {
    auto* texts = windows().as<shell::RequestDetailTexts>(windowName::AdminSeeRequestDet);
    description = texts ? texts->descriptionText() : QByteArray();
    action = texts ? texts->actionText() : QByteArray();
    request.edit();
    request.setLogical("RESOLUTION", modelKept);
    request.post();
    request.edit();
    ++copies;
  }
  // Written as RESOLUTION on each copy; true unless a test sets it otherwise.
  bool modelKept = true;
  void consultFromDetail() override { ++consults; }
  void detailClosed() override { ++closings; }
  QByteArray description, action;
  // Counters the tests compare after triggering the detail's bank commands and closing it.
  int copies = 0, consults = 0, closings = 0;
};

// The read-only request detail, counting what it was asked to show.
class ViewerStandIn : public QWidget, public shell::RequestViewer {
 public:
  // Records the service, request and requester numbers that the application state holds at the
  // moment of the call. The detail must therefore set those three fields before it asks for the
  // showing.
  void showRequest() override {
    const shell::AppState& s = appState();
    shown << s.CodeServiceDetail + "/" + s.NoDemandeDetail + "/" + s.NoClientDetail;
  }
  QStringList shown;
};

// The planned-request detail, counting what it was asked to show.
class PlannedViewerStandIn : public QWidget, public shell::PlannedRequestViewer {
 public:
  // Records the service code and planned-request number it was asked for, joined with a slash.
  void showPlannedRequest(const QString& serviceCode, const QString& no1) override {
    shown << serviceCode + "/" + no1;
  }
  QStringList shown;
};

// Counts its showings and closes at once.
class Shown : public QDialog {
 public:
  int shown = 0;

 protected:
  void showEvent(QShowEvent* e) override {
    ++shown;
    QDialog::showEvent(e);
    // The accept is posted with a zero delay rather than called here, so the showing completes and
    // a modal exec() returns without any input.
    QTimer::singleShot(0, this, &QDialog::accept);
  }
};

class RequestDetail : public testing::WindowTest {
 protected:
  // Runs before each test. It builds the tables first, then adds staff row 00000031 with status E
  // in service A01, which is the employee the assignment tests pick. It points the application
  // state at the folder and service and creates both windows. The list filter is reset so no
  // filter left by an earlier test can hide rows.
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::buildDataFolder(folder);
    testing::appendTextRow(folder, "statusem",
                           {{"CLIENT_NUM", "00000031"},
                            {"STATUS", "E"},
                            {"CODE_SERV", "A01"},
                            {"L_NAME", "Gagnon"},
                            {"F_NAME", "Luc"},
                            {"SERVICE_NA", "Buildings"}});
    shell::AppState& s = appState();
    s.CheminData = folder;
    s.CodeService = s.CodeServiceDemande = "A01";
    s.NoClient = s.SelectedEmployee = "00000042";
    registerRequestWindows();
    windows().create(windowName::AdminSeeRequestDet);
    windows().create(windowName::AdminReqtSee);
    requestListFilter() = RequestListFilter{};
  }
  TAdminReqtSee* list() const { return windows().get<TAdminReqtSee>(windowName::AdminReqtSee); }
  TAdminSeeRequestDet* detail() const {
    return windows().get<TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  }
  // The role letter goes into StatutUsager before prepareForMenu, and FreshOpen is set, so the
  // list prepares itself the way a menu opening does.
  void openList(const char* role) {
    appState().StatutUsager = QString::fromLatin1(role);
    appState().FreshOpen = true;
    list()->prepareForMenu(12);
    list()->show();
  }
  // The first request of the list, opened by a double click.
  void openFirst() {
    // Making row 0 current before the double-click is what gives the detail its CurrentRequest.
    list()->DBGridReq->setCurrentIndex(list()->gridModel()->index(0, 0));
    list()->DBGridReqDblClick();
  }
  // The first request opened by a director of the requester 00000020, to
  // print with the templates of `reports` (under the sources).
  void openForPrinting(const char* reports) {
    // DisqueLocal set to the source tree makes the template folder `reports` resolve under the
    // sources. The user's first and last names are printed as the sender, and NoClientDetail names
    // the requester row to bind.
    shell::AppState& s = appState();
    s.DisqueLocal = testing::sourceDir() + "/";
    s.DossierRapports = QString::fromLatin1(reports);
    s.PrenomUsager = "Marc";
    s.NomUsager = "Director";
    s.NoClientDetail = "00000020";
    openList("D");
    openFirst();
  }
  // Opens its own dataset on the table file, so it returns only what a save wrote to disk, never
  // the list dataset's unsaved edits.
  double stored(const char* field) {
    xbase::Dataset d;
    d.setDatabasePath(folder);
    d.setTableName("A01REQ");
    d.open();
    d.first();
    return DatasetRow(d).number(field);
  }
  // Trimmed, because fixed-width text fields come back padded.
  QString storedText(const char* field) {
    xbase::Dataset d;
    d.setDatabasePath(folder);
    d.setTableName("A01REQ");
    d.open();
    d.first();
    return d.text(field).trimmed();
  }
  QString folder;
};

TEST_F(RequestDetail, IsRegisteredWithNamedControlsAndFittingTexts) {
  addRequest(folder, 1);
  openList("D");
  openFirst();
  ASSERT_TRUE(detail()->isVisible());
  EXPECT_FALSE(list()->isVisible());  // the detail stands in its place
  // Each control must carry an object name, and every text must fit its control.
  EXPECT_EQ(testing::unnamedControls(detail()), QStringList());
  EXPECT_TRUE(testing::textsFit(detail()));
  EXPECT_TRUE(windows().as<shell::RequestDetailLayout>(windowName::AdminSeeRequestDet));
  detail()->close();
  EXPECT_TRUE(list()->isVisible());
}

// The list holds no request, so the detail has no current row; its showing must be undone without
// any message.
TEST_F(RequestDetail, NeverOpensWithoutARequest) {
  openList("D");
  detail()->show();
  // Lets any event posted during the showing run before visibility is checked.
  QTest::qWait(0);
  QApplication::processEvents();
  EXPECT_FALSE(detail()->isVisible());
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RequestDetail, ADirectorsOpeningMarksItSeenAndLaysItOutForAssignment) {
  addRequest(folder, 1);
  openList("D");
  openFirst();
  // A director's opening moves state 1 to 3 and stores it at once, yet the detail is not marked
  // modified, so closing asks nothing.
  EXPECT_EQ(stored("SEE_REQ"), 3);
  EXPECT_FALSE(detail()->isModified());
  EXPECT_TRUE(detail()->DBComboFourInt->isVisible());
  EXPECT_TRUE(detail()->DBComboPriority->isVisible());
  EXPECT_FALSE(detail()->TB_Fourn_Ext->isVisible());
  EXPECT_TRUE(detail()->TB_Transfert->isVisible());
  // A hidden button's shortcut is gone with it.
  EXPECT_FALSE(detail()->fournisseur1->isVisible());
  // The service code followed by the request number: "A01" + "000001".
  EXPECT_EQ(detail()->L_CodSer->text(), "A01000001");
  detail()->close();  // nothing changed: nothing asked
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RequestDetail, AnEmployeeChosenThenDiscardedLeavesTheStoredRow) {
  addRequest(folder, 3);
  openList("D");
  openFirst();
  // selectValue then closeUp(true) imitates a user's pick in the staff list.
  ASSERT_TRUE(detail()->DBComboFourInt->selectValue("00000031"));
  emit detail()->DBComboFourInt->closeUp(true);
  // The pick reaches the list's edited row (assignee number, and state 3 becomes 5) but not the
  // file.
  EXPECT_EQ(list()->CBQRequest.text("ASS_LF_NUM").trimmed(), "00000031");
  EXPECT_EQ(DatasetRow(list()->CBQRequest).number("SEE_REQ"), 5);
  // The staff row's last name, two spaces, then the first name, with a comma and trailing spaces.
  EXPECT_EQ(detail()->DBL_NAME->text(), "Gagnon Luc,   ");
  EXPECT_TRUE(detail()->BT_Fourn_Int->isVisible());
  // The No answer to the close question discards the edit, so the file keeps state 3 and no
  // assignee.
  dialogs.answerNo();
  detail()->close();
  EXPECT_EQ(dialogs.lastText(), kCloseQuestion);
  EXPECT_EQ(stored("SEE_REQ"), 3);
  EXPECT_EQ(storedText("ASS_LF_NUM"), "");
}

TEST_F(RequestDetail, TextBeingTypedReachesTheRowOnSave) {
  addRequest(folder, 3, "Gagnon");
  openList("D");
  openFirst();
  // Typed and not left: the save hands the text over first.
  detail()->RichComent->setFocus();
  QTest::keyClicks(detail()->RichComent, "Washer changed");
  // Work time of 1 h 50 plus travel of 0 h 20, with travel hours left at 0, makes 60 + 50 + 20 =
  // 130 minutes, shown as 2 h 10.
  detail()->DB_Time->setValue(1);
  detail()->DBSpinTimeDoM->setValue(50);
  detail()->SpiTra_M->setValue(20);
  EXPECT_EQ(detail()->L_TimeTot->text(), "2      hour(s)    10             min.");
  detail()->TB_Save->click();
  EXPECT_TRUE(storedText("COMMENT").contains("Washer changed")) << storedText("COMMENT").toStdString();
  // The total is stored split into hours (TIME_TOTAL = 2) and minutes (TIME_TOTMI = 10).
  EXPECT_EQ(stored("TIME_TOTAL"), 2);
  EXPECT_EQ(stored("TIME_TOTMI"), 10);
  // Saving a state 3 row that carries an assignee's name stores state 5.
  EXPECT_EQ(stored("SEE_REQ"), 5);
  EXPECT_FALSE(detail()->isModified());
  detail()->close();
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RequestDetail, AnExecutionDateChosenFinishesItWhenClosingSaves) {
  addRequest(folder, 5, "Gagnon");
  openList("D");
  openFirst();
  const QDate day = QDate::currentDate();
  // setDate followed by the close-up slot stands in for picking a day from the calendar; the hour
  // list is shown only afterwards.
  detail()->DateTimePickExec->setDate(day.addDays(-1));
  detail()->DateTimePickExecCloseUp();
  EXPECT_TRUE(detail()->SpinHour->isVisible());
  // The expected value below takes hour index 14 as 14 h and minute index 6 as 30 min.
  detail()->SpinHour->setCurrentIndex(14);
  detail()->SpinMinute->setCurrentIndex(6);
  detail()->SpinHourCloseUp();
  const xbase::DateTime exec = DatasetRow(list()->CBQRequest).moment("DATE_EXEC");
  EXPECT_EQ(exec.julian, day.addDays(-1).toJulianDay());
  // 14 × 3600 + 30 × 60 = 52,200 s, so 52,200,000 ms plus 1, which is the millisecond value the
  // detail stores.
  EXPECT_EQ(exec.millis, (14 * 3600 + 30 * 60) * 1000 + 1);
  // Yes to the close question saves, and the stored state becomes 7.
  dialogs.answerYes();
  detail()->close();
  EXPECT_EQ(stored("SEE_REQ"), 7);
  EXPECT_GT(stored("TIME_REQ"), 0);  // minutes from the entry, written by the closing save
}

TEST_F(RequestDetail, AReceptionistOnlyLooks) {
  addRequest(folder, 5, "Gagnon");
  auto* bank = new BankStandIn;
  windows().add(windowName::Resolve, bank);
  openList("R");
  openFirst();
  // The model bank's button is hidden, and its shortcut with it.
  EXPECT_FALSE(detail()->TB_Req_Type->isVisible());
  // Shortcuts reach the window's actions only while it is the active window.
  QApplication::setActiveWindow(detail());
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail()));
  // Ctrl+R is the model bank's shortcut. With the button hidden for a receptionist, the key must
  // not reach the bank.
  QTest::keyClick(detail(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(bank->copies, 0);
  EXPECT_FALSE(detail()->FileSaveItem->isEnabled());
  EXPECT_TRUE(detail()->RichComent->isReadOnly());
  EXPECT_FALSE(detail()->DB_Time->isEnabled());
  EXPECT_FALSE(detail()->DBComboPriority->isVisible());
  // A receptionist's opening leaves the stored state as it was.
  EXPECT_EQ(stored("SEE_REQ"), 5);
  detail()->close();

  // An employee on his open request reaches the bank by the same shortcut.
  appState().StatutUsager = "E";
  // The list is shown again under the new role letter before the same request is opened.
  list()->show();
  openFirst();
  ASSERT_TRUE(detail()->TB_Req_Type->isVisible());
  QApplication::setActiveWindow(detail());
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail()));
  QTest::keyClick(detail(), Qt::Key_R, Qt::ControlModifier);
  // As an employee, the bank's button is visible and the same key makes exactly one copy.
  EXPECT_EQ(bank->copies, 1);
  detail()->close();
}

TEST_F(RequestDetail, TheWorkOrderPrintsTheRequestItsRequesterAndItsOwnSupplier) {
  testing::appendTextRow(folder, "clients",
                         {{"CLIENT_NUM", "00000020"},
                          {"L_NAME", "Tremblay"},
                          {"F_NAME", "Anne"},
                          {"PHONE_EXT", "417"},
                          {"EMAIL", "anne@example.org"}});
  testing::appendTextRow(folder, "supplier",
                         {{"SUP_NUM", "S01"}, {"SUPPL_NAME", "Other Co"}, {"CITY", "Hull"}});
  testing::appendTextRow(
      folder, "supplier",
      {{"SUP_NUM", "S77"}, {"SUPPL_NAME", "Plumbers Co"}, {"ADRESS", "12 Pipe Road"}, {"CITY", "Laval"}});
  addRequest(folder, 5);
  {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    t->readRecord(1, r);
    r.setText(t->requireField("SUPPLI_NUM"), "S77");
    r.setText(t->requireField("SUPLI_NAME"), "Plumbers Co");
    // Priority 1 is what the work order prints as "Urgent", one of the texts expected below.
    r.setNumber(t->requireField("PRIORITY"), 1);
    r.setMemoText(t->requireField("DESCRIPTIO"), "The kitchen tap drips");
    t->update(1, r);
  }
  shell::AppState& s = appState();
  s.NomService = "Buildings";
  openForPrinting("data/report/EN/Letter/");
  // Both templates are prepared from the same detail, internal first, and each is exported to its
  // own PDF and read back as text.
  for (bool external : {false, true}) {
    report::Report r;
    ASSERT_TRUE(detail()->prepareWorkOrder(r, external));
    const QString pdf = root() + (external ? "external.pdf" : "internal.pdf");
    QString error;
    ASSERT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
    const QString text = testing::pdf::text(pdf);
    for (const char* expected :
         {"A01000001", "Leaking tap", "The kitchen tap drips", "Urgent", "Anne Tremblay", "417",
          "anne@example.org", "Marc Director", "Buildings", "Plumbers Co"})
      EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << external << " " << expected << "\n"
                                                                << text.toStdString();
    // The supplier's street address appears only on the external work order.
    EXPECT_EQ(text.contains("12 Pipe Road"), external);
    EXPECT_FALSE(text.contains("Other Co"));
  }
  // A missing template is named and nothing is made.
  s.DossierRapports = "nowhere/";
  report::Report r;
  EXPECT_FALSE(detail()->prepareWorkOrder(r, false));
  EXPECT_TRUE(dialogs.lastText().contains(kInternalWorkOrder)) << dialogs.lastText().toStdString();
  detail()->close();
}

// A French work order of a request assigned to an employee: his staff
// row's company is printed as his company, never as a supplier, and the
// sender's telephone is written as the requester's is.
TEST_F(RequestDetail, AFrenchWorkOrderNamesAnEmployeesCompanyAndWritesTheSendersTelephone) {
  testing::appendTextRow(folder, "clients",
                         {{"CLIENT_NUM", "00000020"},
                          {"L_NAME", "Tremblay"},
                          {"F_NAME", "Anne"},
                          {"PHONE_OFFI", "4185550517"}});
  addRequest(folder, 5, "Gagnon");
  {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    t->readRecord(1, r);
    // The request is assigned to staff row 00000031, and SUPLI_NAME holds a company name rather
    // than a supplier's.
    r.setText(t->requireField("ASS_LF_NUM"), "00000031");
    r.setText(t->requireField("ASSIGN_F_N"), "Luc");
    r.setText(t->requireField("SUPLI_NAME"), QStringLiteral("Services g\u00e9n\u00e9raux d'Outremont"));
    t->update(1, r);
  }
  appState().TelUsager = "4185550547";
  appState().PosteUsager = "22";
  openForPrinting("data/report/FR/Letter/");
  report::Report r;
  ASSERT_TRUE(detail()->prepareWorkOrder(r, false));
  const QString pdf = root() + "employee.pdf";
  QString error;
  ASSERT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
  const QString text = testing::pdf::text(pdf);
  // The sender's ten digits come out with the area code in parentheses and the extension after a
  // space; the requester's number is written the same way, and the raw digits never appear.
  EXPECT_TRUE(text.contains("(418) 555-0547 22")) << text.toStdString();
  EXPECT_TRUE(text.contains("(418) 555-0517")) << text.toStdString();
  EXPECT_FALSE(text.contains("4185550547")) << text.toStdString();
  int named = 0;
  // Exactly one line names the company, and that line carries the company label, not the supplier
  // label.
  for (const QString& line : text.split(u'\n'))
    if (line.contains("Outremont")) {
      ++named;
      EXPECT_TRUE(line.contains("Compagnie :")) << line.toStdString();
      EXPECT_FALSE(line.contains("Fournisseur")) << line.toStdString();
    }
  EXPECT_EQ(named, 1) << text.toStdString();
  detail()->close();
}

TEST_F(RequestDetail, TheTransferredCopyIsTheOneTheRowNames) {
  addRequest(folder, 7);
  // Z09 has no row in the services table, so the detail reports the service as deleted.
  setFields(folder, {{"TR_NO_SERV", "Z09"}, {"TR_NUM_REQ", "000004"}, {"TR_NAM_SER", "Gone"}});
  auto* copy = new ViewerStandIn;
  windows().add(windowName::ClientSeeRequestDet, copy);
  openList("D");
  openFirst();
  EXPECT_TRUE(detail()->BtSeeTrans->isVisible());
  EXPECT_EQ(detail()->L_Terminer->text(), "Transferred to:");
  appState().CodeServiceDetail = "B02";  // left by an earlier transfer
  appState().NoDemandeDetail = "000009";
  detail()->BtSeeTrans->click();
  // The application state takes the row's transfer service and number before the check, even
  // though nothing is shown.
  EXPECT_EQ(appState().CodeServiceDetail, "Z09");
  EXPECT_EQ(appState().NoDemandeDetail, "000004");
  EXPECT_EQ(dialogs.lastText(),
            "This service has been deleted!\r\n Hence, you cannot access these work orders anymore.");
  EXPECT_TRUE(copy->shown.isEmpty());
  detail()->close();

  // With the detail's own service, A01, as the transfer target, the viewer is asked for the
  // transferred copy along with the row's requester number.
  setFields(folder, {{"TR_NO_SERV", "A01"}});
  list()->show();
  openFirst();
  detail()->SeeTransferItem->trigger();
  EXPECT_EQ(copy->shown, QStringList{"A01/000004/00000020"});
  detail()->close();
}

TEST_F(RequestDetail, ATransferIntoItsOwnServiceShowsBothRowsAndLocksTheRequest) {
  addRequest(folder, 5, "Gagnon");
  openList("D");
  openFirst();
  auto* transfer = windows().as<shell::RequestTransfer>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(transfer);
  // Transferring into its own service appends a copy to A01's table, which takes the next number,
  // 000002.
  transfer->transferRequestTo("A01");
  // An open request goes without a question.
  EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().CodeServiceDetail, "A01");
  EXPECT_EQ(appState().NoDemandeDetail, "000002");
  // The list now shows two rows but keeps the original request current.
  EXPECT_EQ(list()->gridModel()->rowCount(), 2);        // the list shows the copy
  EXPECT_EQ(list()->CBQRequest.text("NO1"), "000001");  // and stays on the request
  // The original is stored with state 7 and becomes read-only in the detail.
  EXPECT_EQ(stored("SEE_REQ"), 7);
  EXPECT_TRUE(detail()->BtSeeTrans->isVisible());
  EXPECT_TRUE(detail()->RichComent->isReadOnly());
  // Transferred already: refused, nothing asked.
  transfer->transferRequestTo("A01");
  // The refusal names the service and number of the existing copy.
  EXPECT_EQ(dialogs.lastText(), QString::fromLatin1(kAlreadyTransferredMessage).arg("A01", "000002"));
  EXPECT_EQ(list()->gridModel()->rowCount(), 2);
  // Cleared so that the check after the close sees only what the closing asked.
  dialogs.clear();
  detail()->close();
  EXPECT_TRUE(dialogs.shown().isEmpty());  // nothing left to save
}

// Replaces the memo text of record 1, the request's description.
void setDescription(const QString& folder, const char* text) {
  auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  xbase::Row r(*t);
  t->readRecord(1, r);
  r.setMemoText(t->requireField("DESCRIPTIO"), QString::fromLatin1(text));
  t->update(1, r);
}

// The bank takes what the editors hold, saved or not; its post of the
// request does not make the detail's own save look like another
// workstation's, and a model's action copied back is saved with the request.
TEST_F(RequestDetail, TheModelBankTakesTheEditorsTextsAndClosesWithTheDetail) {
  addRequest(folder, 5, "Gagnon");
  setDescription(folder, "The kitchen tap drips");
  auto* bank = new BankStandIn;
  windows().add(windowName::Resolve, bank);
  openList("D");
  openFirst();
  detail()->RichComent->setFocus();
  QTest::keyClicks(detail()->RichComent, "Washer changed");
  // The bank action hands over the editors' texts, the typed and unsaved one included.
  detail()->TransfertReqType1->trigger();
  ASSERT_EQ(bank->copies, 1);
  EXPECT_TRUE(bank->description.contains("The kitchen tap drips"));
  EXPECT_TRUE(bank->action.contains("Washer changed"));

  // Text copied back from the bank counts as an edit, and a save then stores it without any
  // question.
  detail()->replaceActionText("{\\rtf1 Seal replaced}");
  EXPECT_TRUE(detail()->isModified());
  detail()->TB_Save->click();
  EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
  EXPECT_TRUE(storedText("COMMENT").contains("Seal replaced"));

  // The consult command and the detail's closing each reach the bank once.
  detail()->ChercheResoudre1->trigger();
  EXPECT_EQ(bank->consults, 1);
  detail()->close();
  EXPECT_EQ(bank->closings, 1);
}

// The bank's own mark is no edit of the user's: leaving asks only about
// what was typed here.
TEST_F(RequestDetail, PuttingIntoTheModelBankLeavesNothingToAskAbout) {
  addRequest(folder, 5, "Gagnon");
  auto* bank = new BankStandIn;
  bank->modelKept = false;  // the model window's save question answered No
  windows().add(windowName::Resolve, bank);
  openList("D");
  openFirst();
  // Cleared so that only the closing's dialogs are counted.
  dialogs.clear();
  detail()->TransfertReqType1->trigger();
  ASSERT_EQ(bank->copies, 1);
  // The bank's RESOLUTION mark and post leave the detail unmodified.
  EXPECT_FALSE(detail()->isModified());
  detail()->close();
  EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();

  // Typed before the copy: the question stays.
  openFirst();
  detail()->RichComent->setFocus();
  QTest::keyClicks(detail()->RichComent, "Washer changed");
  detail()->TransfertReqType1->trigger();
  EXPECT_EQ(bank->copies, 2);
  EXPECT_TRUE(detail()->isModified());
  dialogs.answerNo();
  detail()->close();
  EXPECT_EQ(dialogs.lastText(), kCloseQuestion);
}

TEST_F(RequestDetail, TheSupplierCardOpensOnTheRequestsOwnSupplier) {
  directory::registerDirectoryWindows();
  windows().create(windowName::FicheFournisDet);
  testing::appendTextRow(folder, "supplier", {{"SUP_NUM", "S77"}, {"SUPPL_NAME", "Plumbers Co"}});
  addRequest(folder, 5);
  // Lowercase s77 still matches S77; S99 names no supplier; the empty value names none at all.
  for (const char* supplier : {"s77", "S99", ""}) {
    SCOPED_TRACE(supplier);
    setFields(folder, {{"SUPPLI_NUM", supplier}, {"SUPLI_NAME", "Plumbers Co"}});
    dialogs.clear();
    openList("D");
    openFirst();
    // The card is expected only when the stored number matches S77 ignoring case.
    const bool known = QString(supplier).toUpper() == "S77";
    bool shown = false;
    if (known)
      testing::onModal([&](QWidget* w) {
        shown = w->objectName() == windowName::FicheFournisDet;
        qobject_cast<QDialog*>(w)->reject();
      });
    detail()->fournisseur1->trigger();
    // The stored number is handed over as it stands, even when it names no supplier or is empty.
    EXPECT_EQ(appState().NoFournisseurFiche, supplier);
    EXPECT_EQ(shown, known);
    if (!known) {
      ASSERT_EQ(dialogs.shown().size(), 1);
      EXPECT_EQ(dialogs.lastText(),
                "You must select the external supplier\r\n before viewing its information!");
      EXPECT_EQ(dialogs.shown().back().title, "Message");
    }
    detail()->close();
  }
}

TEST_F(RequestDetail, APlannedRequestDeletedMeanwhileIsSaidAndNothingOpens) {
  addRequest(folder, 5, "Gagnon");
  // Planned request 000009 has no row in A01SCH yet, so asking for it reports it as deleted.
  setFields(folder, {{"SCHEDU_NO", "000009"}});
  auto* planned = new PlannedViewerStandIn;
  windows().add(windowName::SHC_REQ, planned);
  openList("D");
  openFirst();
  detail()->SeeScheduleItem->trigger();
  EXPECT_EQ(dialogs.lastText(), "This periodical request has been deleted!");
  EXPECT_TRUE(planned->shown.isEmpty());
  // Once the row exists, the viewer receives the service and the planned number, while
  // NoDemandeDetail keeps the request's own number.
  testing::appendTextRow(folder, "A01SCH", {{"NO1", "000009"}});
  dialogs.clear();
  detail()->SeeScheduleItem->trigger();
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_EQ(planned->shown, QStringList{"A01/000009"});
  EXPECT_EQ(appState().NoDemandeDetail, "000001");
  detail()->close();
}

// Entering the picker offers today without writing; the hour list's value
// check keeps the chosen date and hour and takes the minute list's minutes.
TEST_F(RequestDetail, TheExecutionMomentKeepsItsDateThroughTheHourListsValueCheck) {
  addRequest(folder, 5, "Gagnon");
  openList("D");
  openFirst();
  QApplication::setActiveWindow(detail());
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail()));
  const QDate today = QDate::currentDate();
  // Focusing the picker shows today, but the row's DATE_EXEC stays empty (Julian day 0).
  detail()->DateTimePickExec->setFocus();
  EXPECT_EQ(detail()->DateTimePickExec->date(), today);
  const auto exec = [&] { return DatasetRow(list()->CBQRequest).moment("DATE_EXEC"); };
  EXPECT_EQ(exec().julian, 0);

  const QDate day = today.addDays(-3);
  detail()->DateTimePickExec->setDate(day);
  detail()->DateTimePickExecCloseUp();
  // Hour 14 is chosen first with minute index 0; the minute is then set to index 6 and the
  // close-up runs again, giving 14:30.
  detail()->SpinHour->setCurrentIndex(14);
  detail()->SpinHourCloseUp();
  detail()->SpinMinute->setCurrentIndex(6);
  detail()->SpinHourCloseUp();
  EXPECT_EQ(exec().millis, (14 * 3600 + 30 * 60) * 1000 + 1);
  // Minute index 9 is 45 min. Changing the hour list's index runs its value check, which keeps the
  // date and hour 14 and takes 45 from the minute list: (14 × 3600 + 45 × 60) × 1000 + 1 =
  // 53,100,001 ms.
  detail()->SpinMinute->setCurrentIndex(9);
  detail()->SpinHour->setCurrentIndex(16);  // being edited: the value check
  EXPECT_EQ(exec().julian, day.toJulianDay());
  EXPECT_EQ(exec().millis, (14 * 3600 + 45 * 60) * 1000 + 1);
  dialogs.answerNo();
  detail()->close();
}

// An open request has no execution date: the picker shows none, a click in a
// calendar left on its lowest page stores nothing, and keys sent to the
// picker before it had the focus start from today.
TEST_F(RequestDetail, AnOpenRequestsPickerShowsNoDateAndStoresNoImplausibleOne) {
  addRequest(folder, 5, "Gagnon");
  openList("D");
  openFirst();
  widgets::DatePicker* picker = detail()->DateTimePickExec;
  ASSERT_TRUE(picker->isVisibleTo(detail()));
  EXPECT_EQ(picker->text().trimmed(), "");
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(picker);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(QAccessible::Value).trimmed(), "");
  const auto exec = [&] { return DatasetRow(list()->CBQRequest).moment("DATE_EXEC"); };

  // A click on a day of the calendar's lowest page must not write a date, change the state or mark
  // the detail modified.
  emit picker->calendarWidget()->clicked(QDate(1752, 9, 15));
  EXPECT_EQ(exec().julian, 0);
  EXPECT_EQ(DatasetRow(list()->CBQRequest).number("SEE_REQ"), 5);
  EXPECT_FALSE(detail()->isModified());

  // Up, pressed before a date exists, starts from today, so the stored date lies after today and
  // within a year of it.
  QTest::keyClick(picker, Qt::Key_Up);
  const QDate chosen = QDate::fromJulianDay(exec().julian);
  EXPECT_GT(chosen, QDate::currentDate());
  EXPECT_LE(chosen, QDate::currentDate().addYears(1));
  EXPECT_EQ(picker->value(), chosen);
  dialogs.answerNo();
  detail()->close();
}

// The action text holds what its notice says: a paste of thirty thousand
// characters keeps ten thousand, says so, and the table holds what is shown.
TEST_F(RequestDetail, TheActionTextKeepsWhatItsNoticeSays) {
  addRequest(folder, 5, "Gagnon");
  openList("D");
  openFirst();
  detail()->RichComent->setFocus();
  // 30,000 characters pasted: one notice is shown, and the memo keeps kMemoWarnLength of them.
  QApplication::clipboard()->setText(QString(30000, u'w'));
  detail()->RichComent->paste();
  EXPECT_EQ(dialogs.texts().count(widgets::kMemoTooLong), 1);
  EXPECT_EQ(detail()->RichComent->visibleLength(), widgets::kMemoWarnLength);
  detail()->TB_Save->click();
  // The stored RTF, turned back into plain text, has exactly the length the editor showed.
  EXPECT_EQ(rtf::toText(storedText("COMMENT").toLatin1()).size(), widgets::kMemoWarnLength);
  detail()->close();
}

// Back from the detail, the list shows the request as it was saved there,
// without a new query.
TEST_F(RequestDetail, TheListShowsTheRowAsSavedOnceTheDetailCloses) {
  addRequest(folder, 1, "Gagnon");
  openList("D");
  ASSERT_EQ(list()->gridModel()->text(0, "SEE_REQ"), "1");
  // The list marks an unread row by its foreground colour, so a change of colour shows the new
  // state.
  const auto colour = [&] {
    return list()->gridModel()->data(list()->gridModel()->index(0, 0), Qt::ForegroundRole);
  };
  const QVariant unread = colour();
  ASSERT_TRUE(unread.isValid());
  openFirst();
  // The date is only set, without the close-up; the save still stores state 7.
  detail()->DateTimePickExec->setDate(QDate::currentDate().addDays(-1));
  detail()->TB_Save->click();
  ASSERT_EQ(stored("SEE_REQ"), 7);
  detail()->close();
  EXPECT_TRUE(list()->isVisible());
  // The list's grid shows the saved state and colour without being queried again.
  EXPECT_EQ(list()->gridModel()->text(0, "SEE_REQ"), "7");
  EXPECT_NE(colour(), unread) << "still shown as not viewed";
}

// A finished request is locked: its times are shown as stored, readable on
// the silver of a locked field.
TEST_F(RequestDetail, AFinishedRequestShowsItsStoredTimes) {
  addRequest(folder, 7, "Gagnon");
  {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    t->readRecord(1, r);
    // Stored times of 2 h 35 work and 1 h 10 travel, which the locked spin boxes must show
    // unchanged.
    for (auto [field, value] : {std::pair{"TIME_DO", 2}, {"TIME_DO_M", 35}, {"TIME_TRAVE", 1}, {"TIME_TRA_M", 10}})
      r.setNumber(t->requireField(field), value);
    t->update(1, r);
  }
  // The luminance contrast of two colours, 1 to 21.
  const auto contrast = [](const QColor& a, const QColor& b) {
    const auto lum = [](const QColor& c) {
      // Each channel is converted to linear light and the channels are weighted into a luminance.
      // The ratio adds 0.05 to both sides: black on white gives (1 + 0.05) / (0 + 0.05) = 21.
      const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  openList("D");
  openFirst();
  ASSERT_TRUE(detail()->isVisible());
  const std::pair<QSpinBox*, const char*> shown[] = {
      {detail()->DB_Time, "2"}, {detail()->DBSpinTimeDoM, "35"}, {detail()->DB_TimeDeplace, "1"}, {detail()->SpiTra_M, "10"}};
  for (auto [box, text] : shown) {
    SCOPED_TRACE(box->objectName().toStdString());
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isEnabled());  // locked
    EXPECT_EQ(box->text(), text);
    const QPalette p = box->palette();
    // A locked box's disabled text on its disabled base must reach a ratio of at least 4.5.
    EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Disabled, QPalette::Base)), 4.5)
        << p.color(QPalette::Disabled, QPalette::Text).name().toStdString() << " on "
        << p.color(QPalette::Disabled, QPalette::Base).name().toStdString();
  }
  detail()->close();
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The requester's telephone as the working language writes telephones.
TEST_F(RequestDetail, TheRequestersTelephoneIsWrittenAsTheLanguageWritesIt) {
  testing::appendTextRow(folder, "clients",
                         {{"CLIENT_NUM", "00000020"}, {"L_NAME", "Tremblay"}, {"F_NAME", "Anne"},
                          {"PHONE_OFFI", "6135551017"}, {"PHONE_EXT", "217"}});
  addRequest(folder, 3);
  const struct {
    const char *format, *shown;
  } cases[] = {{"A", "(613) 555-1017, ext.: 217"}, {"E", "61 35 55 10 17, ext.: 217"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    appState().FormatTel = QString::fromLatin1(c.format);
    openList("D");
    openFirst();
    ASSERT_TRUE(detail()->isVisible());
    EXPECT_EQ(detail()->DBTel->text(), c.shown);
    detail()->close();
  }
}

TEST_F(RequestDetail, RequesterTransferOriginAndWorkplaceCompanyLabels) {
  testing::appendTextRow(
      folder, "comp_cli",
      {{"CUST_NUM", "C1"}, {"CUST_NAME", "Acme"}, {"ADRESS", "1 Main St"}, {"CITY", "Hull"}});
  addRequest(folder, 5, "Gagnon");
  const struct {
    const char *otherName, *fromService, *company;
    const char *requestedBy, *address, *companyName;
  } cases[] = {
      {"", "", "", "", "Not found", ""},
      {"Roy", "", "C1", "Roy  Marie", "1 Main St  (Hull)", "Acme"},
      {"", "Grounds", "C9", "", "Not found", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.otherName + std::string("/") + c.fromService + "/" + c.company);
    // The first name and the providing company are filled only in the cases that set a name or a
    // service.
    setFields(folder, {{"OTHE_LNAME", c.otherName},
                       {"OTHE_FNAME", *c.otherName ? "Marie" : ""},
                       {"TR_PROVSNA", c.fromService},
                       {"TR_PROCOMP", *c.fromService ? "Org" : ""},
                       {"LOC_COMPNO", c.company}});
    openList("D");
    openFirst();
    EXPECT_EQ(detail()->LabelDemanderPar->isVisible(), *c.otherName != 0);
    EXPECT_EQ(detail()->AskLName->text(), QString(c.requestedBy).isEmpty() ? "  " : c.requestedBy);
    for (QLabel* l : {detail()->LTransf_par, detail()->DBETrans_Par, detail()->DBText7})
      EXPECT_EQ(l->isVisible(), *c.fromService != 0) << l->objectName().toStdString();
    EXPECT_EQ(detail()->DBETrans_Par->text(), c.fromService);
    EXPECT_EQ(detail()->L_AdressLoca->text(), c.address);
    EXPECT_EQ(detail()->ECompagnie->text(), c.companyName);
    detail()->close();
  }
}

// Cut, copy and paste act on the focused text (a read-only one keeps its
// text); a double-click opens the full editor, whose OK writes back.
TEST_F(RequestDetail, ClipboardCommandsAndTheFullEditorEditTheFocusedText) {
  addRequest(folder, 5, "Gagnon");
  setDescription(folder, "The kitchen tap drips");
  openList("D");
  openFirst();
  QApplication::setActiveWindow(detail());
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail()));
  QApplication::clipboard()->clear();
  widgets::RichMemo* description = detail()->wwDBRichEdit1;
  description->setFocus();
  description->selectAll();
  // TB_Copier acts as the cut button: on the read-only description the text stays, while on the
  // action text further down it empties the text.
  detail()->TB_Copier->click();
  EXPECT_TRUE(description->toPlainText().contains("The kitchen tap drips"));
  // TB_Copy puts the selected description on the clipboard, and TB_Paste then fills the focused
  // action text with it.
  detail()->TB_Copy->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "The kitchen tap drips");
  widgets::RichMemo* action = detail()->RichComent;
  action->setFocus();
  detail()->TB_Paste->click();
  EXPECT_EQ(action->toPlainText(), "The kitchen tap drips");
  action->selectAll();
  detail()->TB_Copier->click();
  EXPECT_EQ(action->toPlainText(), "");

  // When the full editor opens, text is typed into it and it is accepted from a zero-delay timer,
  // after its own event loop has started.
  QObject::connect(action, &widgets::RichMemo::editorOpened, action, [](widgets::RichEditDialog* editor) {
    QTimer::singleShot(0, editor, [editor] {
      QTest::keyClicks(editor->editor(), "Seal replaced");
      editor->accept();
    });
  });
  // A double-click on the viewport opens the editor, and its OK writes "Seal replaced" back into
  // the action text.
  QTest::mouseDClick(action->viewport(), Qt::LeftButton);
  EXPECT_EQ(action->toPlainText(), "Seal replaced");
  detail()->TB_Save->click();
  EXPECT_TRUE(storedText("COMMENT").contains("Seal replaced"));
  detail()->close();
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The transfer as it is clicked: the detail's transfer command, the service
// list in its transfer mode, another service chosen and the list's transfer
// button. The copy lands there, the list is closed, and the detail shows the
// request transferred.
TEST_F(RequestDetail, ATransferClickedThroughTheServiceList) {
  services::registerServiceWindows();
  windows().create(windowName::Services);
  windows().create(windowName::Services_2);
  // Creates B02's tables so the transfer has a target table to append to.
  schema::createServiceTables(folder, "B02", schema::TagSet::SavePath);
  testing::appendTextRow(folder, "services",
                         {{"CODE_SER", "A01"}, {"SERVIC_NAM", "Buildings"}, {"COMPAGNY", "Org"}});
  testing::appendTextRow(folder, "services",
                         {{"CODE_SER", "B02"}, {"SERVIC_NAM", "Grounds"}, {"COMPAGNY", "Org"}});
  addRequest(folder, 5, "Gagnon");
  openList("D");
  openFirst();
  auto* serviceList = windows().get<services::TServices>(windowName::Services);
  const auto transferToGrounds = [&] {
    detail()->TB_Transfert->click();
    ASSERT_TRUE(serviceList && serviceList->isVisible());
    EXPECT_TRUE(serviceList->BtTransert->isVisible());
    widgets::DatasetModel* m = serviceList->DBGrid1->datasetModel();
    int grounds = -1;
    // Finds B02 by its code, whatever order the grid shows the services in.
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->fieldValue(r, "CODE_SER").trimmed() == "B02") grounds = r;
    ASSERT_GE(grounds, 0);
    serviceList->DBGrid1->setCurrentIndex(m->index(grounds, 0));
    // The list's transfer button sends the code to the detail's transferRequestTo.
    QTest::mouseClick(serviceList->BtTransert, Qt::LeftButton);
  };
  transferToGrounds();

  EXPECT_FALSE(serviceList->isVisible());
  EXPECT_TRUE(detail()->isVisible());
  EXPECT_TRUE(detail()->BtSeeTrans->isVisible());
  EXPECT_EQ(appState().CodeServiceDetail, "B02");
  EXPECT_EQ(appState().NoDemandeDetail, "000001");
  EXPECT_EQ(stored("SEE_REQ"), 7);
  EXPECT_EQ(storedText("TR_NO_SERV"), "B02");
  // The copy lands in B02's table, so A01's list still has one row.
  EXPECT_EQ(list()->gridModel()->rowCount(), 1);  // the copy is not in the list's service
  xbase::Dataset copy;
  copy.setDatabasePath(folder);
  copy.setTableName("B02REQ");
  copy.open();
  ASSERT_EQ(copy.recordCount(), 1u);
  copy.first();
  EXPECT_EQ(copy.text("OBJET").trimmed(), "Leaking tap");
  // The copy refers back to the original's number and carries no assignee.
  EXPECT_EQ(copy.text("TR_PROVNUR").trimmed(), "000001");
  EXPECT_EQ(copy.text("ASSIGN_L_N").trimmed(), "");
  // Gone: no second transfer and nothing to save offered here; the model
  // bank and the planning stay, as for every finished request.
  EXPECT_TRUE(detail()->TB_Transfert->isHidden());
  EXPECT_FALSE(detail()->TB_Save->isEnabled());
  EXPECT_FALSE(detail()->TB_Req_Type->isHidden());
  EXPECT_FALSE(detail()->BT_Schedule->isHidden());
  // Ctrl+S with save disabled does nothing, so closing finds nothing to ask about.
  QTest::keyClick(detail(), Qt::Key_S, Qt::ControlModifier);
  detail()->close();
  EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();

  // Opened again, it has the layout of a transferred request, whose transfer
  // button stays; used, it is refused and no second copy is made.
  openFirst();
  ASSERT_TRUE(detail()->isVisible());
  // Reopened, the transferred request's layout enables save again, unlike the state straight after
  // the transfer.
  EXPECT_TRUE(detail()->TB_Save->isEnabled());
  ASSERT_FALSE(detail()->TB_Transfert->isHidden());
  transferToGrounds();
  // The only dialog is the refusal, a warning naming the existing copy, and B02 still holds one
  // record.
  EXPECT_EQ(dialogs.texts(),
            QStringList{QString::fromLatin1(kAlreadyTransferredMessage).arg("B02", "000001")});
  EXPECT_EQ(dialogs.lastKind(), platform::DialogKind::Warning);
  copy.refresh();
  EXPECT_EQ(copy.recordCount(), 1u);
  EXPECT_EQ(storedText("TR_NUM_REQ"), "000001");
  detail()->close();
}

// A new user on a practice database: a director logs in, opens the list from
// the menu, opens a request, assigns it and saves.
using RequestDetailAsANewUser = RequestListOnThePractice;

TEST_F(RequestDetailAsANewUser, ADirectorAssignsARequestToAnEmployee) {
  QString data;
  // Logs in as a director and opens the list from the menu; `data` receives the practice folder's
  // path.
  ASSERT_TRUE(openRequestList("00000006", "D", &data));  // the first service's director
  TAdminReqtSee* list = list_;
  RequestGridModel* m = list->gridModel();
  // An open request no supplier holds.
  int row = -1;
  // Fetches further pages until it finds a row whose state is not 7 and that no supplier holds, or
  // until the model has no more rows.
  for (;;) {
    for (int r = 0; r < m->rowCount() && row < 0; ++r)
      if (m->text(r, "SEE_REQ") != "7" && m->text(r, "SUPPLI_NUM").isEmpty()) row = r;
    if (row >= 0 || !m->canFetchMore({})) break;
    m->fetchMore({});
  }
  ASSERT_GE(row, 0) << "the practice service has an open request";
  const QString number = m->text(row, "NO1");
  list->DBGridReq->setCurrentIndex(m->index(row, 0));
  QTest::mouseClick(list->B_See_Request, Qt::LeftButton);
  auto* detail = windows().get<TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(detail && detail->isVisible());
  ASSERT_EQ(list->CBQRequest.text("NO1").trimmed(), number);

  widgets::LookupCombo* employees = detail->DBComboFourInt;
  ASSERT_TRUE(employees->isVisible());
  ASSERT_GT(employees->lookupModel()->rowCount(), 0);
  const QString employee = employees->lookupModel()->fieldValue(0, "CLIENT_NUM").trimmed();
  ASSERT_TRUE(employees->selectValue(employee));
  emit employees->closeUp(true);
  // Setting the index alone does not act as a pick, so activated is emitted as well; index 1 is
  // stored as PRIORITY 1.
  detail->DBComboPriority->setCurrentIndex(1);
  emit detail->DBComboPriority->activated(1);
  detail->TB_Save->click();
  detail->close();
  EXPECT_TRUE(list->isVisible());

  // Scans the table file directly, apart from every dataset, to see what the save wrote.
  auto t = xbase::Table::open(schema::fileIn(data, "A01REQ.dbf"));
  bool found = false;
  for (xbase::Scanner s(*t); s.next();) {
    if (s.view().text(t->requireField("NO1")).trimmed() != number) continue;
    found = true;
    EXPECT_EQ(s.view().text(t->requireField("ASS_LF_NUM")).trimmed(), employee);
    EXPECT_EQ(s.view().text(t->requireField("SEE_REQ")).trimmed(), "5");
    // The pick also fills the assignee's last name from the staff row.
    EXPECT_FALSE(s.view().text(t->requireField("ASSIGN_L_N")).trimmed().isEmpty());
    EXPECT_EQ(s.view().text(t->requireField("PRIORITY")).trimmed(), "1");
  }
  EXPECT_TRUE(found);
}

// Back at the menu from the request list and a request's detail, the
// windows hold none of the tables they opened: another program's
// maintenance opens them exclusively and packs them.
TEST_F(RequestDetailAsANewUser, ClosedRequestWindowsLeaveTheirTablesToTheMaintenance) {
  QString data;
  ASSERT_TRUE(openRequestList("00000006", "D", &data));
  TAdminReqtSee* list = list_;
  ASSERT_GT(list->gridModel()->rowCount(), 0);
  list->DBGridReq->setCurrentIndex(list->gridModel()->index(0, 0));
  QTest::mouseClick(list->B_See_Request, Qt::LeftButton);
  auto* detail = windows().get<TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(detail && detail->isVisible());
  detail->close();
  ASSERT_TRUE(list->isVisible());
  list->close();
  ASSERT_TRUE(windows().get<QWidget>(windowName::Main)->isVisible());
  // Each table that another process still finds held is listed, so an empty join means none are
  // held.
  EXPECT_EQ(testing::tablesHeldFromAnotherProcess(data, {"statusem", "supplier", "clients", "comp_cli", "A01REQ"})
                .join(", ")
                .toStdString(),
            "");
}

// A requester's name and company typed on the web show as typed, markup
// included, and no label of the window is left to guess rich text.
TEST_F(RequestDetail, StoredMarkupShowsAsTyped) {
  {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    for (const auto& [field, value] : {std::pair{"CLIENT_NUM", "00000020"},
                                       {"L_NAME", "<script>Roy"},
                                       {"F_NAME", "Anne"},
                                       {"COMPAGNY", "ACME <b>bold"},
                                       {"CODE_SERV", "A01"},
                                       {"OBJET", "<i>Leaking</i> tap"}})
      r.setText(t->requireField(field), QString::fromLatin1(value));
    r.setDate(t->requireField("DATEREQ"), QDate::currentDate());
    r.setDateTime(t->requireField("DATEREQTIM"), QDate::currentDate().addDays(-1), QTime(8, 0));
    r.setNumber(t->requireField("SEE_REQ"), 1);
    r.setNumber(t->requireField("PRIORITY"), 2);
    schema::appendRequest(*t, r);
  }
  openList("D");
  openFirst();
  ASSERT_TRUE(detail()->isVisible());
  QLabel* name = detail()->L_Name;
  // Last name, two spaces, first name, then the company in parentheses, with the markup shown as
  // typed.
  EXPECT_EQ(name->text(), "<script>Roy  Anne (ACME <b>bold)");
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  // The label is wide enough to show the whole name line.
  EXPECT_GE(name->sizeHint().width(), name->fontMetrics().horizontalAdvance(name->text()));
  // Every visible label must declare a text format rather than leave it to auto-detection.
  for (const QLabel* l : detail()->findChildren<QLabel*>()) {
    if (!l->isVisible()) continue;
    EXPECT_NE(l->textFormat(), Qt::AutoText) << l->objectName().toStdString();
  }
  detail()->close();
}

}  // namespace
}  // namespace velm::requests
