#include "requests/ui/TAdminSeeRequestDet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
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

#include "report/engine.h"
#include "report/testpdf.h"
#include "requests/RequestTransfer.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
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

void setFields(const QString& folder, std::initializer_list<std::pair<const char*, const char*>> fields) {
  auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  xbase::Row r(*t);
  t->readRecord(1, r);
  for (auto [field, value] : fields) r.setText(t->requireField(field), QString::fromLatin1(value));
  t->update(1, r);
}

// Counts its showings and closes at once.
class Shown : public QDialog {
 public:
  int shown = 0;

 protected:
  void showEvent(QShowEvent* e) override {
    ++shown;
    QDialog::showEvent(e);
    QTimer::singleShot(0, this, &QDialog::accept);
  }
};

class RequestDetail : public testing::WindowTest {
 protected:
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
  void openList(const char* role) {
    appState().StatutUsager = QString::fromLatin1(role);
    appState().FreshOpen = true;
    list()->prepareForMenu(12);
    list()->show();
  }
  // The first request of the list, opened by a double click.
  void openFirst() {
    list()->DBGridReq->setCurrentIndex(list()->gridModel()->index(0, 0));
    list()->DBGridReqDblClick();
  }
  double stored(const char* field) {
    xbase::Dataset d;
    d.setDatabasePath(folder);
    d.setTableName("A01REQ");
    d.open();
    d.first();
    return DatasetRow(d).number(field);
  }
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
  EXPECT_EQ(testing::unnamedControls(detail()), QStringList());
  EXPECT_TRUE(testing::textsFit(detail()));
  EXPECT_TRUE(windows().as<shell::RequestDetailLayout>(windowName::AdminSeeRequestDet));
  detail()->close();
  EXPECT_TRUE(list()->isVisible());
}

TEST_F(RequestDetail, NeverOpensWithoutARequest) {
  openList("D");
  detail()->show();
  QTest::qWait(0);
  QApplication::processEvents();
  EXPECT_FALSE(detail()->isVisible());
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RequestDetail, ADirectorsOpeningMarksItSeenAndLaysItOutForAssignment) {
  addRequest(folder, 1);
  openList("D");
  openFirst();
  EXPECT_EQ(stored("SEE_REQ"), 3);
  EXPECT_FALSE(detail()->isModified());
  EXPECT_TRUE(detail()->DBComboFourInt->isVisible());
  EXPECT_TRUE(detail()->DBComboPriority->isVisible());
  EXPECT_FALSE(detail()->TB_Fourn_Ext->isVisible());
  EXPECT_TRUE(detail()->TB_Transfert->isVisible());
  // A hidden button's shortcut is gone with it.
  EXPECT_FALSE(detail()->fournisseur1->isVisible());
  EXPECT_EQ(detail()->L_CodSer->text(), "A01000001");
  detail()->close();  // nothing changed: nothing asked
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RequestDetail, AnEmployeeChosenThenDiscardedLeavesTheStoredRow) {
  addRequest(folder, 3);
  openList("D");
  openFirst();
  ASSERT_TRUE(detail()->DBComboFourInt->selectValue("00000031"));
  emit detail()->DBComboFourInt->closeUp(true);
  EXPECT_EQ(list()->CBQRequest.text("ASS_LF_NUM").trimmed(), "00000031");
  EXPECT_EQ(DatasetRow(list()->CBQRequest).number("SEE_REQ"), 5);
  EXPECT_EQ(detail()->DBL_NAME->text(), "Gagnon Luc,   ");
  EXPECT_TRUE(detail()->BT_Fourn_Int->isVisible());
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
  detail()->DB_Time->setValue(1);
  detail()->DBSpinTimeDoM->setValue(50);
  detail()->SpiTra_M->setValue(20);
  EXPECT_EQ(detail()->L_TimeTot->text(), "2      hour(s)    10             min.");
  detail()->TB_Save->click();
  EXPECT_EQ(storedText("COMMENT"), "Washer changed");
  EXPECT_EQ(stored("TIME_TOTAL"), 2);
  EXPECT_EQ(stored("TIME_TOTMI"), 10);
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
  detail()->DateTimePickExec->setDate(day.addDays(-1));
  detail()->DateTimePickExecCloseUp();
  EXPECT_TRUE(detail()->SpinHour->isVisible());
  detail()->SpinHour->setCurrentIndex(14);
  detail()->SpinMinute->setCurrentIndex(6);
  detail()->SpinHourCloseUp();
  const xbase::DateTime exec = DatasetRow(list()->CBQRequest).moment("DATE_EXEC");
  EXPECT_EQ(exec.julian, day.addDays(-1).toJulianDay());
  EXPECT_EQ(exec.millis, (14 * 3600 + 30 * 60) * 1000 + 1);
  dialogs.answerYes();
  detail()->close();
  EXPECT_EQ(stored("SEE_REQ"), 7);
  EXPECT_GT(stored("TIME_REQ"), 0);  // minutes from the entry, written by the closing save
}

TEST_F(RequestDetail, AReceptionistOnlyLooks) {
  addRequest(folder, 5, "Gagnon");
  auto* bank = new Shown;
  windows().add(windowName::Resolve, bank);
  openList("R");
  openFirst();
  // The model bank's button is hidden, and its shortcut with it.
  EXPECT_FALSE(detail()->TB_Req_Type->isVisible());
  QApplication::setActiveWindow(detail());
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail()));
  QTest::keyClick(detail(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(bank->shown, 0);
  EXPECT_FALSE(detail()->FileSaveItem->isEnabled());
  EXPECT_TRUE(detail()->RichComent->isReadOnly());
  EXPECT_FALSE(detail()->DB_Time->isEnabled());
  EXPECT_FALSE(detail()->DBComboPriority->isVisible());
  EXPECT_EQ(stored("SEE_REQ"), 5);
  detail()->close();

  // An employee on his open request reaches the bank by the same shortcut.
  appState().StatutUsager = "E";
  list()->show();
  openFirst();
  ASSERT_TRUE(detail()->TB_Req_Type->isVisible());
  QApplication::setActiveWindow(detail());
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail()));
  QTest::keyClick(detail(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(bank->shown, 1);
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
    r.setNumber(t->requireField("PRIORITY"), 1);
    r.setMemoText(t->requireField("DESCRIPTIO"), "The kitchen tap drips");
    t->update(1, r);
  }
  shell::AppState& s = appState();
  s.DisqueLocal = testing::sourceDir() + "/";
  s.DossierRapports = "data/report/EN/Letter/";
  s.PrenomUsager = "Marc";
  s.NomUsager = "Director";
  s.NomService = "Buildings";
  s.NoClientDetail = "00000020";
  openList("D");
  openFirst();
  for (bool external : {false, true}) {
    report::Report r;
    ASSERT_TRUE(detail()->prepareWorkOrder(r, external));
    const QString pdf = root() + (external ? "external.pdf" : "internal.pdf");
    QString error;
    ASSERT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
    const QString text = report::testpdf::text(pdf);
    for (const char* expected :
         {"A01000001", "Leaking tap", "The kitchen tap drips", "Urgent", "Anne Tremblay", "417",
          "anne@example.org", "Marc Director", "Buildings", "Plumbers Co"})
      EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << external << " " << expected << "\n"
                                                                << text.toStdString();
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

TEST_F(RequestDetail, TheTransferredCopyIsTheOneTheRowNames) {
  addRequest(folder, 7);
  setFields(folder, {{"TR_NO_SERV", "Z09"}, {"TR_NUM_REQ", "000004"}, {"TR_NAM_SER", "Gone"}});
  auto* copy = new Shown;
  windows().add(windowName::ClientSeeRequestDet, copy);
  openList("D");
  openFirst();
  EXPECT_TRUE(detail()->BtSeeTrans->isVisible());
  EXPECT_EQ(detail()->L_Terminer->text(), "Transferred to:");
  appState().CodeServiceDetail = "B02";  // left by an earlier transfer
  appState().NoDemandeDetail = "000009";
  detail()->BtSeeTrans->click();
  EXPECT_EQ(appState().CodeServiceDetail, "Z09");
  EXPECT_EQ(appState().NoDemandeDetail, "000004");
  EXPECT_EQ(dialogs.lastText(),
            "This service has been deleted!\r\n Hence, you cannot access these work orders anymore.");
  EXPECT_EQ(copy->shown, 0);
  detail()->close();

  setFields(folder, {{"TR_NO_SERV", "A01"}});
  list()->show();
  openFirst();
  detail()->SeeTransferItem->trigger();
  EXPECT_EQ(copy->shown, 1);
  detail()->close();
}

TEST_F(RequestDetail, ATransferIntoItsOwnServiceShowsBothRowsAndLocksTheRequest) {
  addRequest(folder, 5, "Gagnon");
  openList("D");
  openFirst();
  auto* transfer = windows().as<shell::RequestTransfer>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(transfer);
  transfer->transferRequestTo("A01");
  // An open request goes without a question.
  EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().CodeServiceDetail, "A01");
  EXPECT_EQ(appState().NoDemandeDetail, "000002");
  EXPECT_EQ(list()->gridModel()->rowCount(), 2);        // the list shows the copy
  EXPECT_EQ(list()->CBQRequest.text("NO1"), "000001");  // and stays on the request
  EXPECT_EQ(stored("SEE_REQ"), 7);
  EXPECT_TRUE(detail()->BtSeeTrans->isVisible());
  EXPECT_TRUE(detail()->RichComent->isReadOnly());
  // Transferred already: asked first, and No leaves it.
  dialogs.answerNo();
  transfer->transferRequestTo("A01");
  EXPECT_EQ(dialogs.lastText(), QString::fromLatin1(kTransferAgainQuestion));
  EXPECT_EQ(list()->gridModel()->rowCount(), 2);
  dialogs.clear();
  detail()->close();
  EXPECT_TRUE(dialogs.shown().isEmpty());  // nothing left to save
}

// A new user on a practice database: a director logs in, opens the list from
// the menu, opens a request, assigns it and saves.
using RequestDetailAsANewUser = testing::WindowTest;

TEST_F(RequestDetailAsANewUser, ADirectorAssignsARequestToAnEmployee) {
  registerRequestWindows();
  requestListFilter() = RequestListFilter{};
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn("00000006", &data));  // the first service's director
  ASSERT_EQ(appState().StatutUsager, "D");
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* list = windows().get<TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(list && list->isVisible());
  RequestGridModel* m = list->gridModel();
  // An open request no supplier holds.
  int row = -1;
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
  detail->DBComboPriority->setCurrentIndex(1);
  emit detail->DBComboPriority->activated(1);
  detail->TB_Save->click();
  detail->close();
  EXPECT_TRUE(list->isVisible());

  auto t = xbase::Table::open(schema::fileIn(data, "A01REQ.dbf"));
  bool found = false;
  for (xbase::Scanner s(*t); s.next();) {
    if (s.view().text(t->requireField("NO1")).trimmed() != number) continue;
    found = true;
    EXPECT_EQ(s.view().text(t->requireField("ASS_LF_NUM")).trimmed(), employee);
    EXPECT_EQ(s.view().text(t->requireField("SEE_REQ")).trimmed(), "5");
    EXPECT_FALSE(s.view().text(t->requireField("ASSIGN_L_N")).trimmed().isEmpty());
    EXPECT_EQ(s.view().text(t->requireField("PRIORITY")).trimmed(), "1");
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace velm::requests
