/*
 * Google Test cases drive the staff request list window through its widgets, its slots and the
 * shared request-list filter, then read the grid model, the app state, the message boxes shown and
 * the request table on disk. The RequestList fixture builds a fresh data folder for service A01,
 * fills AppState, registers the request windows, creates the list and resets the filter. open()
 * then sets the role letter and FreshOpen before prepareForMenu and show; that order matters
 * because the opening reads both. addRequests appends rows straight to a service's REQ table, and
 * liveRows counts the rows of A01 that are not deleted. The fixtures built on
 * RequestListOnThePractice log in on a practice database, and RequestListInALanguage also starts
 * in a working language.
 */
#include "requests/ui/TAdminReqtSee.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <functional>

#include "platform/dates.h"
#include "report/engine.h"
#include "testing/testpdf.h"
#include "requests/ui/RequestGrid.h"
#include "testing/RequestListSteps.h"
#include "requests/ui/RequestReports.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "schema/demo.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"

namespace velm::requests {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

// One request row for addRequests. The defaults give client 00000020, state 1, priority 2, charge
// 1, today's date and an empty assignee, object, company and supplier; each test overrides only
// what it needs with designated initializers.
struct Request {
  const char* client = "00000020";
  int state = 1;
  int priority = 2;
  const char* assignee = "";
  const char* object = "";
  QDate date = QDate::currentDate();
  const char* company = "";
  const char* supplier = "";
  int charge = 1;
};

// Appends each Request to the service's table through schema::appendRequest. NO1 is never set
// here, yet the tests read 000001, 000002 and so on in the order the rows were added. L_NAME is
// "Client " plus the last two digits of the client number, so "00000020" gives "Client 20".
void addRequests(const QString& folder, const char* service, std::initializer_list<Request> requests) {
  // The file name comes from the service code: "A01" opens A01REQ.dbf, and "B2" opens B2REQ.dbf,
  // which the B2 test creates first with createServiceTables.
  auto t = xbase::Table::open(schema::fileIn(folder, std::string(service) + "REQ.dbf"));
  for (const Request& q : requests) {
    xbase::Row r(*t);
    r.setText(t->requireField("CLIENT_NUM"), QString::fromLatin1(q.client));
    r.setText(t->requireField("L_NAME"),
              QStringLiteral("Client %1").arg(QString::fromLatin1(q.client).right(2)));
    r.setText(t->requireField("ASS_LF_NUM"), QString::fromLatin1(q.assignee));
    r.setText(t->requireField("OBJET"), QString::fromLatin1(q.object));
    // CODE_SERV holds the code of the service whose table receives the row.
    r.setText(t->requireField("CODE_SERV"), QString::fromLatin1(service));
    r.setDate(t->requireField("DATEREQ"), q.date);
    r.setNumber(t->requireField("SEE_REQ"), q.state);
    r.setNumber(t->requireField("PRIORITY"), q.priority);
    r.setNumber(t->requireField("CHARGE"), q.charge);
    r.setText(t->requireField("NO_COMPAGN"), QString::fromLatin1(q.company));
    r.setText(t->requireField("SUPPLI_NUM"), QString::fromLatin1(q.supplier));
    schema::appendRequest(*t, r);
  }
}

// Counts the A01 rows whose deleted flag is clear. A deleted row is still scanned but not counted,
// so the count drops after each confirmed deletion.
int liveRows(const QString& folder) {
  auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  int n = 0;
  // The bool adds 0 or 1.
  for (xbase::Scanner s(*t); s.next();) n += !s.view().deleted();
  return n;
}

// The detail window stands in here until it is built: a window that counts
// its showings.
class DetailStandIn : public QDialog {
 public:
  // Counts showEvent calls, so a test can compare it with how many times the list opened the
  // detail.
  int shown = 0;

 protected:
  // A modal showing is accepted on the next event-loop turn, so the list's modal opening returns
  // and the test goes on. A non-modal showing stays open.
  void showEvent(QShowEvent* e) override {
    ++shown;
    QDialog::showEvent(e);
    if (isModal()) QTimer::singleShot(0, this, &QDialog::accept);
  }
};

// Each test gets an empty data folder under root(), service A01 named Buildings, client and
// selected employee 00000042, a newly created list and a reset filter.
class RequestList : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::buildDataFolder(folder);
    shell::AppState& s = appState();
    s.CheminData = folder;
    // The current service and the requests' service are both A01.
    s.CodeService = s.CodeServiceDemande = "A01";
    s.NomService = "Buildings";
    s.CompagnieService = "Velmorant Inc.";
    // 00000042 is also the assignee that the role tests give their rows, so an employee opening
    // the list sees them.
    s.NoClient = s.SelectedEmployee = "00000042";
    registerRequestWindows();
    // The list is only created here; open() shows it.
    windows().create(windowName::AdminReqtSee);
    // requestListFilter() is shared state, and its mode, keys, dates and changed flag would
    // otherwise carry from one test into the next.
    requestListFilter() = RequestListFilter{};
  }
  TAdminReqtSee* list() const { return windows().get<TAdminReqtSee>(windowName::AdminReqtSee); }
  // The role must be set and FreshOpen raised before prepareForMenu, so the list takes that role's
  // layout and the filters of a fresh opening.
  void open(const char* role) {
    appState().StatutUsager = QString::fromLatin1(role);
    appState().FreshOpen = true;
    list()->prepareForMenu(12);
    list()->show();
  }
  // Returns one field's text for each row the model holds, in grid order. The model reads a screen
  // at a time, so this covers only the rows fetched so far.
  QStringList column(const char* field) {
    QStringList out;
    for (int r = 0; r < list()->gridModel()->rowCount(); ++r) out << list()->gridModel()->text(r, field);
    return out;
  }
  // Registers a counting dialog under the detail window's name, so the list's openings of the
  // detail reach it instead of the real window.
  DetailStandIn* detail() {
    auto* d = new DetailStandIn;
    windows().add(windowName::AdminSeeRequestDet, d);
    return d;
  }

  QString folder;
};

// The list reads a screen at a time; Ctrl+End selects the last of 123 rows
// in one press, Ctrl+Home the first, and the current request follows.
TEST_F(RequestList, CtrlEndAndCtrlHomeReachTheEndsInOnePress) {
  // 123 rows, more than one read brings in, so Ctrl+End has to fetch the rest of them.
  for (int i = 0; i < 123; ++i) addRequests(folder, "A01", {Request{}});
  open("D");
  RequestGrid* grid = list()->DBGridReq;
  RequestGridModel* m = list()->gridModel();
  // If the first read already held every row, the key presses below would prove nothing about
  // fetching.
  ASSERT_LT(m->rowCount(), 123) << "the list reads a screen at a time";
  grid->setFocus();
  const auto current = [&] { return m->text(grid->currentIndex().row(), "NO1").toStdString(); };
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  // The grid lists newest first, so its last row is the first request added.
  EXPECT_EQ(current(), "000001");  // the newest first, the oldest last
  // CBQRequest follows the grid's current row.
  EXPECT_EQ(list()->CBQRequest.text("NO1").toStdString(), "000001");
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(current(), "000002");
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(current(), "000123");
  EXPECT_EQ(list()->CBQRequest.text("NO1").toStdString(), "000123");
  // Up from the first row of the last screen reads the rows before it.
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  // Ctrl+End stands on row index 122. Eighty presses of Up bring it to index 42, which holds 123 -
  // 42 = 000081 when numbered newest first.
  for (int i = 0; i < 80; ++i) QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(current(), "000081");
}

// Checks four things: the list is registered under its window name, every control has a name, the
// texts fit their controls, and the service label joins NomService and CompagnieService.
TEST_F(RequestList, IsRegisteredWithNamedControlsAndFittingTexts) {
  open("D");
  EXPECT_EQ(list()->objectName(), windowName::AdminReqtSee);
  EXPECT_EQ(testing::unnamedControls(list()), QStringList());
  EXPECT_TRUE(testing::textsFit(list()));
  EXPECT_EQ(list()->EService->text(), "Buildings   (Velmorant Inc. )");
  EXPECT_TRUE(windows().as<shell::MenuTarget>(windowName::AdminReqtSee));
  EXPECT_TRUE(windows().as<shell::RequestListRefresh>(windowName::AdminReqtSee));
}

// The Billable column shows a box and no text: a screen reader says
// whether the request is billable, and reads every cell in sight.
TEST_F(RequestList, TheBillableBoxIsReadAsBillableOrNot) {
  // Charge 1 and charge 0 give one billable request and one that is not.
  addRequests(folder, "A01", {{.object = "paid", .charge = 1}, {.object = "free", .charge = 0}});
  open("D");
  const RequestGridModel* model = list()->gridModel();
  ASSERT_EQ(model->rowCount(), 2);
  int charge = -1;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == "Billable") charge = c;
  ASSERT_GE(charge, 0);
  QStringList said;
  for (int r = 0; r < model->rowCount(); ++r)
    said << model->text(r, "OBJET").trimmed() + ": " +
                model->index(r, charge).data(Qt::AccessibleTextRole).toString();
  // Sorted because the grid's newest-first order is not what this test checks.
  said.sort();
  EXPECT_EQ(said.join(", ").toStdString(), "free: Not billable, paid: Billable");
  // windowFaults names problems found in the window's controls; none are expected.
  const testing::WindowFaults faults = testing::windowFaults(list());
  EXPECT_TRUE(faults.names.isEmpty()) << faults.names.join("\n").toStdString();
}

TEST_F(RequestList, TheServiceListOpensItOnThePickedService) {
  // A second service with its own tables, so the list has another service to switch to.
  schema::createServiceTables(folder, "B2", schema::TagSet::SavePath);
  addRequests(folder, "A01", {{.object = "in A01"}});
  addRequests(folder, "B2", {{.object = "in B2"}, {.object = "in B2"}});
  open("A");
  // An administrator opening on A01 sees only its single request.
  ASSERT_EQ(list()->gridModel()->rowCount(), 1);
  list()->hide();

  auto* target = windows().as<shell::ServiceTarget>(windowName::AdminReqtSee);
  ASSERT_TRUE(target);
  // openForService makes B2 the current service in AppState and lists its requests with the
  // filters of a fresh opening.
  target->openForService("B2");
  list()->show();
  EXPECT_EQ(appState().CodeService, "B2");
  ASSERT_EQ(list()->gridModel()->rowCount(), 2);
  EXPECT_EQ(column("OBJET"), QStringList({"in B2", "in B2"}));
}

// The foreground colour of a row depends on its state, its priority and the role. D and A colour
// alike, R and E colour alike, and the two pairs differ only on the state-3 row.
TEST_F(RequestList, RowColoursFollowTheRole) {
  addRequests(folder, "A01",
              {{.state = 1, .assignee = "00000042"},
               {.state = 3, .assignee = "00000042"},
               {.state = 5, .priority = 0, .assignee = "00000042"},
               {.state = 7, .priority = 0, .assignee = "00000042"}});
  // "none" is a default QColor: the row is given no foreground colour.
  const QColor blue(0x57, 0x9F, 0xF9), none, red(Qt::red);
  // Newest first: states 7, 5, 3, 1.
  const struct {
    const char* role;
    std::vector<QColor> colours;
  } cases[] = {
      {"D", {none, red, none, blue}},
      {"A", {none, red, none, blue}},
      {"R", {none, red, blue, blue}},
      {"E", {none, red, blue, blue}},
  };
  // Each role reopens with FreshOpen and closes at the end, so the next role starts from a fresh
  // opening.
  for (const auto& c : cases) {
    open(c.role);
    RequestGridModel* m = list()->gridModel();
    ASSERT_EQ(m->rowCount(), 4) << c.role;
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(m->data(m->index(r, 0), Qt::ForegroundRole).value<QColor>(), c.colours[std::size_t(r)])
          << c.role << " row " << r;
    list()->close();
  }
}

// For E and R the delete button is hidden. The button's slot, the menu action and the Delete key
// each neither ask for confirmation nor delete anything.
TEST_F(RequestList, OnlyDirectorsAndAdministratorsDeleteFromAnyPath) {
  addRequests(folder, "A01", {{.assignee = "00000042"}, {.assignee = "00000042"}, {.assignee = "00000042"}});
  for (const char* role : {"E", "R"}) {
    open(role);
    EXPECT_FALSE(list()->B_Del->isVisible()) << role;
    list()->B_DelClick();
    list()->Deltem->trigger();
    QTest::keyClick(list()->DBGridReq, Qt::Key_Delete);
    // dialogs records every message box shown; an empty record means the refusal comes before the
    // confirmation question.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << role;  // not even asked
    EXPECT_EQ(liveRows(folder), 3) << role;
    list()->close();
  }
  open("D");
  EXPECT_TRUE(list()->B_Del->isVisible());
  // The queued No answers the confirmation, so all three rows stay.
  dialogs.answerNo();
  QTest::keyClick(list()->DBGridReq, Qt::Key_Delete);
  EXPECT_EQ(dialogs.lastText(), kDeleteQuestion);
  EXPECT_EQ(liveRows(folder), 3);
  // The second row: the list keeps its query and stands on the next one.
  list()->DBGridReq->setCurrentIndex(list()->gridModel()->index(1, 0));
  dialogs.answerYes();
  list()->B_Del->click();
  EXPECT_EQ(liveRows(folder), 2);
  EXPECT_EQ(column("NO1"), QStringList({"000003", "000001"}));
  dialogs.answerYes();
  // The role changes without reopening the list, and the deletion through the action still goes
  // through with A set.
  appState().StatutUsager = "A";
  list()->Deltem->trigger();
  EXPECT_EQ(liveRows(folder), 1);
  // Every queued answer was used, so each of the three deletions asked exactly once.
  EXPECT_TRUE(dialogs.allAnswersUsed());
}

// With no rows, the double click, the button, the action, Enter and delete all do nothing: no
// detail shown, no dialog, and EcranAppelant left empty.
TEST_F(RequestList, AnEmptyListOpensAndDeletesNothing) {
  DetailStandIn* d = detail();
  open("D");
  ASSERT_EQ(list()->gridModel()->rowCount(), 0);
  QTest::mouseDClick(list()->DBGridReq->viewport(), Qt::LeftButton);
  list()->B_See_Request->click();
  list()->VoirReq->trigger();
  QTest::keyClick(list()->DBGridReq, Qt::Key_Return);
  list()->B_Del->click();
  EXPECT_EQ(d->shown, 0);
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_TRUE(appState().EcranAppelant.isEmpty());
}

TEST_F(RequestList, TheDetailOpensOnTheCurrentRequest) {
  // Newest first: index 0 is 000002 with client 00000022, and index 1 is 000001 with client
  // 00000021.
  addRequests(folder, "A01", {{.client = "00000021"}, {.client = "00000022"}});
  DetailStandIn* d = detail();
  open("D");
  list()->DBGridReq->setCurrentIndex(list()->gridModel()->index(1, 0));
  // Enter: modal, the hand-over value left alone.
  appState().EcranAppelant = "Main";
  QTest::keyClick(list()->DBGridReq, Qt::Key_Return);
  EXPECT_EQ(d->shown, 1);
  EXPECT_EQ(appState().EcranAppelant, "Main");
  // NoDemandeDetail and NoClientDetail carry the current row's numbers over to the detail.
  EXPECT_EQ(appState().NoDemandeDetail, "000001");
  EXPECT_EQ(appState().NoClientDetail, "00000021");
  // A double click: not modal, the request in edit state for the detail.
  list()->DBGridReq->setCurrentIndex(list()->gridModel()->index(0, 0));
  list()->DBGridReqDblClick();
  EXPECT_EQ(d->shown, 2);
  EXPECT_EQ(appState().EcranAppelant, windowName::AdminReqtSee);
  EXPECT_EQ(list()->CBQRequest.state(), xbase::DatasetState::Edit);
  EXPECT_EQ(list()->CBQRequest.text("NO1"), "000002");
  // cancel ends the edit state that the double click began.
  list()->CBQRequest.cancel();
}

// Switching to mode C shows the red X and keeps the rows until a client is chosen. Refreshing and
// printing both refuse with their messages until then.
TEST_F(RequestList, AModeWaitsForItsKeyThenRunsAtOnce) {
  addRequests(folder, "A01", {{.client = "00000005"}, {.client = "00000020"}, {.client = "00000005"}});
  open("D");
  ASSERT_EQ(list()->gridModel()->rowCount(), 3);
  list()->ComboSelect->setCurrentIndex(list()->ComboSelect->findData("C"));
  list()->ComboSelectCloseUp();
  EXPECT_FALSE(list()->XSelect->isHidden());
  EXPECT_EQ(list()->gridModel()->rowCount(), 3);  // the rows stay until a key is chosen
  list()->BTree->click();
  EXPECT_EQ(dialogs.lastText(), "The fields marked with a red X\r\nmust not be empty!\r\n");
  dialogs.clear();
  list()->B_Imprime->click();
  EXPECT_EQ(dialogs.lastText(), "You must select a client\r\nbefore printing the report!");

  // selectValue picks the key, and the emitted closeUp(true) acts as the drop-down closing on a
  // choice, which runs the query.
  ASSERT_TRUE(list()->wwDBLookupCLient->selectValue("00000005"));
  emit list()->wwDBLookupCLient->closeUp(true);
  EXPECT_TRUE(list()->XSelect->isHidden());
  // The filter keeps the client key as asserted, with its trailing space.
  EXPECT_EQ(requestListFilter().SelectedClient, "00000005 ");
  // Requests 1 and 3 have client 00000005; newest first they are 000003 and 000001.
  EXPECT_EQ(column("NO1"), QStringList({"000003", "000001"}));

  // A box changed is applied by the next refresh only.
  QTest::mouseClick(list()->CheckBNonAssgn, Qt::LeftButton);
  EXPECT_TRUE(requestListFilter().FiltersChanged);
  EXPECT_EQ(list()->gridModel()->rowCount(), 2);
  // Trier1 runs the query again and clears FiltersChanged.
  list()->Trier1->trigger();
  EXPECT_FALSE(requestListFilter().FiltersChanged);
  EXPECT_EQ(list()->gridModel()->rowCount(), 0);  // state 1 is unassigned

  // "All the requests" runs at once and forgets the key.
  list()->ComboSelect->setCurrentIndex(list()->ComboSelect->findData("T"));
  list()->ComboSelectCloseUp();
  EXPECT_TRUE(requestListFilter().SelectedClient.isEmpty());
}

// The filter dates are date pickers that can be empty: emptied (here as an
// assistive tool sets a value, below the first plausible date) they bound
// nothing and never hold an implausible date.
TEST_F(RequestList, AnEmptiedFilterDateShowsEmptyAndBoundsNothing) {
  // Requests dated five years back, today and five years ahead. The opening range runs from one
  // year back to twelve months ahead, so only today's request, 000002, is listed.
  const QDate today = QDate::currentDate();
  addRequests(folder, "A01", {{.date = today.addYears(-5)}, {.date = today}, {.date = today.addYears(5)}});
  open("D");
  widgets::DatePicker* from = list()->DatePickDebut;
  widgets::DatePicker* to = list()->DateTimePickerEnd;
  EXPECT_EQ(from->value(), today.addYears(-1));
  EXPECT_EQ(to->value(), today.addMonths(12));
  list()->Trier1->trigger();
  EXPECT_EQ(column("NO1"), QStringList({"000002"}));

  // The picker empties instead of holding the date. The filter's VDEBUT becomes invalid and
  // FiltersChanged is set.
  from->setDate(QDate(1752, 9, 15));
  EXPECT_TRUE(from->isEmpty());
  EXPECT_EQ(from->text().trimmed(), "");
  // The accessible value is empty too, so a screen reader announces no date.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(from);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(QAccessible::Value).trimmed(), "");
  EXPECT_FALSE(requestListFilter().VDEBUT.isValid());
  EXPECT_TRUE(requestListFilter().FiltersChanged);
  list()->Trier1->trigger();
  // With no lower bound, the request from five years back (000001) is listed as well.
  EXPECT_EQ(column("NO1"), QStringList({"000002", "000001"}));

  // The picker's minimum date also empties the upper bound.
  to->setDate(to->minimumDate());
  EXPECT_FALSE(requestListFilter().VFIN.isValid());
  list()->Trier1->trigger();
  EXPECT_EQ(column("NO1"), QStringList({"000003", "000002", "000001"}));

  // Entered empty, a picker starts at today and a key moves from there.
  from->setFocus();
  // Up from an empty picker starts at today and moves one step. The step is not checked, so the
  // date is only bounded to within a year.
  QTest::keyClick(from, Qt::Key_Up);
  EXPECT_GE(requestListFilter().VDEBUT, today);
  EXPECT_LE(requestListFilter().VDEBUT, today.addYears(1));
}

// One client and one supplier whose lookups show a text composed from several columns, with the
// spacing and commas asserted below.
TEST_F(RequestList, AChosenRowShowsItsComposedText) {
  testing::appendTextRow(
      folder, "clients",
      {{"CLIENT_NUM", "00000077"}, {"L_NAME", "Tremblay"}, {"F_NAME", "Anne"}, {"COMPAGNY", "Acme"}});
  testing::appendTextRow(folder, "supplier",
                         {{"SUP_NUM", "S77"}, {"SUPPL_NAME", "Plumbers Co"}, {"CITY", "Laval"}});
  open("D");
  const struct {
    const char* mode;
    widgets::LookupCombo* combo;
    const char* key;
    const char* shown;
  } cases[] = {
      {"C", list()->wwDBLookupCLient, "00000077", "Tremblay  Anne,     Acme"},
      {"F", list()->DBLookupForniseur, "S77", "Plumbers Co,  Laval"},
  };
  for (const auto& c : cases) {
    list()->ComboSelect->setCurrentIndex(list()->ComboSelect->findData(c.mode));
    list()->ComboSelectCloseUp();
    ASSERT_TRUE(c.combo->selectValue(c.key)) << c.mode;
    emit c.combo->closeUp(true);
    EXPECT_EQ(c.combo->currentText(), c.shown) << c.mode;
    EXPECT_TRUE(list()->XSelect->isHidden()) << c.mode;
    // Leaving the box keeps the composed text, not the first column.
    list()->DBGridReq->setFocus();
    c.combo->setFocus();
    list()->DBGridReq->setFocus();
    EXPECT_EQ(c.combo->currentText(), c.shown) << c.mode;
  }
}

// A key typed in a lookup and taken by Enter or by leaving the box, without
// opening its list, is the key the list filters on.
TEST_F(RequestList, AKeyTypedInALookupIsTheOneListedOn) {
  // Two companies, one client, two suppliers and four requests spread over them.
  testing::appendTextRow(folder, "comp_cli", {{"CUST_NUM", "00000001"}, {"CUST_NAME", "Acme"}});
  testing::appendTextRow(folder, "comp_cli", {{"CUST_NUM", "00000002"}, {"CUST_NAME", "Firefly"}});
  testing::appendTextRow(folder, "clients",
                         {{"CLIENT_NUM", "00000077"}, {"L_NAME", "Bouchard"}, {"F_NAME", "Nicole"}});
  testing::appendTextRow(folder, "supplier", {{"SUP_NUM", "S77"}, {"SUPPL_NAME", "Clear Water"}});
  testing::appendTextRow(folder, "supplier", {{"SUP_NUM", "S78"}, {"SUPPL_NAME", "Summit"}});
  addRequests(folder, "A01",
              {{.company = "00000002"},
               {.company = "00000002", .supplier = "S78"},
               {.client = "00000077", .company = "00000001"},
               {.company = "00000001", .supplier = "S77"}});
  open("D");
  // The window must be active for focus and typed keys to reach the lookup.
  QApplication::setActiveWindow(list());
  ASSERT_TRUE(QTest::qWaitForWindowActive(list()));
  ASSERT_EQ(list()->gridModel()->rowCount(), 4);
  const struct {
    const char* mode;
    widgets::LookupCombo* combo;
    const char* typed;
    Qt::Key key;  // Qt::Key_unknown: the focus leaves the box
    int rows;
  } cases[] = {
      {"K", list()->DBLookupCompagny, "Fire", Qt::Key_Return, 2},
      {"K", list()->DBLookupCompagny, "Ac", Qt::Key_unknown, 2},
      {"C", list()->wwDBLookupCLient, "Bouchard", Qt::Key_Return, 1},
      {"F", list()->DBLookupForniseur, "Clear", Qt::Key_unknown, 1},
      {"F", list()->DBLookupForniseur, "Summ", Qt::Key_Return, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.typed);
    list()->ComboSelect->setCurrentIndex(list()->ComboSelect->findData(c.mode));
    list()->ComboSelectCloseUp();
    c.combo->setFocus();
    QTest::keyClicks(c.combo, c.typed);
    // Key_unknown moves the focus to the mode box, which leaves the lookup.
    if (c.key == Qt::Key_unknown)
      list()->ComboSelect->setFocus();
    else
      QTest::keyClick(c.combo, c.key);
    // Taking a typed key can finish later than the key press, so the test waits up to ten seconds
    // for the red X to hide.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->XSelect->isHidden(); }, 10000))
        << "the typed key was never taken";
    EXPECT_FALSE(c.combo->value().isEmpty());
    // The query runs on the key that was taken.
    list()->BTree->click();
    EXPECT_EQ(list()->gridModel()->rowCount(), c.rows);
  }
}

TEST_F(RequestList, ARefreshOnAnEmployeeHandsHimToThePeopleWindows) {
  // Staff record for employee 00000031 of A01, the name the employee lookup composes.
  testing::appendTextRow(folder, "statusem",
                         {{"CLIENT_NUM", "00000031"},
                          {"STATUS", "E"},
                          {"CODE_SERV", "A01"},
                          {"L_NAME", "Gagnon"},
                          {"F_NAME", "Luc"}});
  // One state-3 request assigned to 00000031 and one to 00000042, so mode E for 00000031 lists
  // only 000001.
  addRequests(folder, "A01", {{.state = 3, .assignee = "00000031"}, {.state = 3, .assignee = "00000042"}});
  open("D");
  appState().NoClientFicheDet = "00000001";
  list()->ComboSelect->setCurrentIndex(list()->ComboSelect->findData("E"));
  list()->ComboSelectCloseUp();
  ASSERT_TRUE(list()->DBLookupEmploye->selectValue("00000031"));
  emit list()->DBLookupEmploye->closeUp(true);
  EXPECT_EQ(list()->DBLookupEmploye->currentText(), "Gagnon  Luc,  ");
  EXPECT_EQ(appState().NoClientFicheDet, "00000001");  // the close-up alone hands nothing over
  // The refresh in mode E hands the chosen employee to NoClientFicheDet.
  list()->TrRequete();
  EXPECT_EQ(column("NO1"), QStringList({"000001"}));
  EXPECT_EQ(appState().NoClientFicheDet, "00000031");
  // Another mode leaves it alone.
  appState().NoClientFicheDet = "00000001";
  list()->ComboSelect->setCurrentIndex(list()->ComboSelect->findData("T"));
  list()->ComboSelectCloseUp();
  list()->TrRequete();
  EXPECT_EQ(appState().NoClientFicheDet, "00000001");
}

// Escape keeps the list open when pressed in the mode box or a lookup, and closes it from a check
// box or the grid.
TEST_F(RequestList, EscapeClosesTheListExceptFromTheModeAndTheLookups) {
  open("D");
  list()->ComboSelect->setCurrentIndex(list()->ComboSelect->findData("C"));
  list()->ComboSelectCloseUp();
  // Returns false when the window cannot be activated or focused, so the assertion reports that
  // rather than a key sent to the wrong widget.
  const auto escapeFrom = [this](QWidget* w) {
    list()->show();
    QApplication::setActiveWindow(list());
    if (!QTest::qWaitForWindowActive(list())) return false;
    w->setFocus();
    if (QApplication::focusWidget() != w) return false;
    QTest::keyClick(w, Qt::Key_Escape);
    return true;
  };
  for (QWidget* w : std::initializer_list<QWidget*>{list()->ComboSelect, list()->wwDBLookupCLient}) {
    ASSERT_TRUE(escapeFrom(w)) << w->objectName().toStdString();
    EXPECT_TRUE(list()->isVisible()) << w->objectName().toStdString();
  }
  for (QWidget* w : std::initializer_list<QWidget*>{list()->CHKUrgent, list()->DBGridReq}) {
    ASSERT_TRUE(escapeFrom(w)) << w->objectName().toStdString();
    EXPECT_FALSE(list()->isVisible()) << w->objectName().toStdString();
  }
}

// The report is built directly from the list's query set, the filter and AppState. A preview
// writes the full month, weekday, day and year with a trailing space; a print writes the short
// "mmm-dd" form.
TEST_F(RequestList, APreviewWritesTheListDatesInFullAPrintInShort) {
  open("D");
  RequestListFilter& f = requestListFilter();
  f.VDEBUT = QDate(2025, 12, 12);
  f.VFIN = QDate(2026, 12, 12);
  const RequestListReport preview(list()->CBQRequest, f, appState(), true);
  EXPECT_EQ(preview.variable("VDEBUT").toString(), "December Friday 12, 2025 ");
  EXPECT_EQ(preview.variable("VFIN").toString(), "December Saturday 12, 2026 ");
  const RequestListReport print(list()->CBQRequest, f, appState(), false);
  EXPECT_EQ(print.variable("VDEBUT").toString(), "Dec-12");
  EXPECT_EQ(print.variable("VFIN").toString(), "Dec-12");
}

// The period line of the list's report names months and days in the
// report's language, as its "Printed on" line does: in full in a preview,
// the list's "mmm-dd" on paper.
TEST_F(RequestList, TheReportsPeriodIsWrittenInItsLanguage) {
  // One row so the report has content; DisqueLocal points at the sources, where the report
  // templates are found.
  addRequests(folder, "A01", {{.object = "Leaking tap"}});
  appState().DisqueLocal = testing::sourceDir() + "/";
  open("D");
  const struct {
    const char* language;
    bool preview;
    const char* period;
  } cases[] = {
      {"EN", true, "From December Sunday 14, 2025 to December Tuesday 14, 2027"},
      {"EN", false, "From Dec-14 to Dec-14"},
      {"FR", true, "Du décembre dimanche 14, 2025 au décembre mardi 14, 2027"},
      {"FR", false, "Du déc.-14 au déc.-14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.preview ? " preview" : " print"));
    // The template folder sets the report's language, EN or FR, and so the language of the period
    // line.
    appState().DossierRapports = QString("data/report/%1/Letter/").arg(c.language);
    requestListFilter().VDEBUT = QDate(2025, 12, 14);
    requestListFilter().VFIN = QDate(2027, 12, 14);
    report::Report r;
    // Full report, previewed or printed as each case says.
    ASSERT_TRUE(list()->prepareReport(r, true, c.preview));
    const QString pdf = root() + "period.pdf";
    QString error;
    ASSERT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
    // simplified collapses whitespace, so trailing spaces and line breaks in the PDF text do not
    // matter.
    const QString text = testing::pdf::text(pdf).simplified();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.period))) << text.toStdString();
  }
}

// Hidden and shown again without a fresh opening, the list keeps mode C, its client key and the
// visible lookup.
TEST_F(RequestList, ShownAgainWithoutAFreshOpeningItKeepsItsSelection) {
  addRequests(folder, "A01", {{.client = "00000005"}, {.client = "00000020"}});
  open("D");
  list()->ComboSelect->setCurrentIndex(list()->ComboSelect->findData("C"));
  list()->ComboSelectCloseUp();
  ASSERT_TRUE(list()->wwDBLookupCLient->selectValue("00000005"));
  emit list()->wwDBLookupCLient->closeUp(true);
  ASSERT_EQ(column("NO1"), QStringList({"000001"}));
  // The detail hides the list and shows it again.
  list()->hide();
  list()->show();
  EXPECT_EQ(requestListFilter().SelectionMode, "C");
  EXPECT_EQ(list()->ComboSelect->currentData().toString(), "C");
  EXPECT_TRUE(list()->wwDBLookupCLient->isVisible());
  list()->TrRequete();
  EXPECT_EQ(column("NO1"), QStringList({"000001"}));
  // A code the planned-request list left runs nothing: the rows stay.
  requestListFilter().SelectionMode = "Z";
  windows().as<shell::RequestListRefresh>(windowName::AdminReqtSee)->TrRequete();
  EXPECT_EQ(column("NO1"), QStringList({"000001"}));
}

TEST_F(RequestList, TheLastPriorityBoxCannotBeUnticked) {
  // Opened with role R. Clicking the first three priority boxes leaves CHKReject as the only box
  // ticked.
  open("R");
  for (QCheckBox* b : {list()->CHKImmediat, list()->CHKUrgent, list()->CHKNormale})
    QTest::mouseClick(b, Qt::LeftButton);
  // Unticking that last box shows kOnePriorityText, the box stays ticked and VREJECT1 keeps 3.
  QTest::mouseClick(list()->CHKReject, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), kOnePriorityText);
  EXPECT_TRUE(list()->CHKReject->isChecked());
  EXPECT_EQ(requestListFilter().VREJECT1, 3);
}

// Four requests, the second finished (state 7). Ticking CheckBTerminer and refreshing drops it
// from the list and so from the report, which prints the other three newest first with their
// total.
TEST_F(RequestList, AListReportPrintsTheListedRowsAndTheirTotal) {
  addRequests(folder, "A01",
              {{.object = "Leaking tap"},
               {.state = 7, .object = "Painted hall"},
               {.object = "Broken window"},
               {.object = "Door lock"}});
  appState().DisqueLocal = testing::sourceDir() + "/";
  appState().DossierRapports = "data/report/EN/Letter/";
  open("D");
  // Finished requests left out of the list, and so of its report.
  QTest::mouseClick(list()->CheckBTerminer, Qt::LeftButton);
  list()->TrRequete();
  // Rows are 000004, 000003 and 000001, so index 1 makes 000003 current.
  list()->DBGridReq->setCurrentIndex(list()->gridModel()->index(1, 0));
  report::Report r;
  ASSERT_TRUE(list()->prepareReport(r, true));
  const QString pdf = root() + "list.pdf";
  QString error;
  ASSERT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
  const QString text = testing::pdf::text(pdf);
  EXPECT_TRUE(text.contains("Full report of all the requests")) << text.toStdString();
  EXPECT_TRUE(text.contains("Service: Buildings (Velmorant Inc.)")) << text.toStdString();
  const qsizetype door = text.indexOf("Door lock"), window = text.indexOf("Broken window"),
                  tap = text.indexOf("Leaking tap");
  ASSERT_GE(door, 0);
  EXPECT_LT(door, window);  // newest first, as listed
  EXPECT_LT(window, tap);
  EXPECT_FALSE(text.contains("Painted hall"));
  EXPECT_TRUE(text.contains("Total: 3 request(s)")) << text.toStdString();
  // The report reads its rows separately, so reading them does not move the current request.
  EXPECT_EQ(list()->CBQRequest.text("NO1"), "000003");  // the current request stays
}

// The report folder exists but is empty, so prepareReport fails, loads nothing and names the
// missing template in its message.
TEST_F(RequestList, AMissingTemplateIsNamedAndNothingIsPrinted) {
  addRequests(folder, "A01", {{}});
  appState().DisqueLocal = root();
  appState().DossierRapports = "Velmor/Report/EN/Letter/";
  QDir().mkpath(root() + appState().DossierRapports);
  open("D");
  report::Report r;
  // The short report (full false) looks for RapReqAbr1.frf.
  EXPECT_FALSE(list()->prepareReport(r, false));
  EXPECT_FALSE(r.isLoaded());
  EXPECT_TRUE(dialogs.lastText().contains("RapReqAbr1.frf")) << dialogs.lastText().toStdString();
}

// A new user on a practice database logs in, opens the list from the menu
// and narrows it.
using RequestListAsANewUser = RequestListOnThePractice;

TEST_F(RequestListAsANewUser, AnEmployeeListsHisOwnRequestsAndFiltersThem) {
  // An employee of the first service.
  const QString employee = "00000008";
  // openRequestList opens the list for the given person and role letter and leaves it in list_.
  ASSERT_TRUE(openRequestList(employee, "E"));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  TAdminReqtSee* list = list_;
  // The menu stays hidden while the list is open and comes back when it closes.
  EXPECT_FALSE(menu->isVisible());
  // An employee opens in mode TE, his own requests.
  EXPECT_EQ(list->ComboSelect->currentData().toString(), "TE");
  EXPECT_FALSE(list->B_Del->isVisible());
  EXPECT_TRUE(list->CheckBAssigne->isHidden());
  RequestGridModel* m = list->gridModel();
  while (m->canFetchMore({})) m->fetchMore({});
  ASSERT_GT(m->rowCount(), 0);
  QStringList states;
  for (int r = 0; r < m->rowCount(); ++r) {
    EXPECT_EQ(m->text(r, "ASS_LF_NUM"), employee);
    states << m->text(r, "SEE_REQ");
  }
  ASSERT_TRUE(states.contains("7")) << "the practice employee has finished requests";

  // Only what he has not finished yet.
  QTest::mouseClick(list->CheckBTerminer, Qt::LeftButton);
  QTest::mouseClick(list->BTree, Qt::LeftButton);
  while (m->canFetchMore({})) m->fetchMore({});
  ASSERT_GT(m->rowCount(), 0);
  for (int r = 0; r < m->rowCount(); ++r) {
    EXPECT_EQ(m->text(r, "ASS_LF_NUM"), employee);
    EXPECT_NE(m->text(r, "SEE_REQ"), "7");
    if (r > 0) {
      // NO1 is zero-padded, so comparing the strings orders them like numbers; newest first means
      // strictly decreasing.
      EXPECT_GT(m->text(r - 1, "NO1"), m->text(r, "NO1"));
    }
  }
  list->close();
  EXPECT_TRUE(menu->isVisible());
}

// A director on a practice database narrows the list to a company typed in
// its lookup (never picked from the drop-down), finishes an open request of
// it in the detail and finds the list showing it as saved.
TEST_F(RequestListAsANewUser, ADirectorNarrowsToATypedCompanyAndFinishesARequest) {
  QString data;
  // A director opening; data receives the practice data folder for reading the table afterwards.
  ASSERT_TRUE(openRequestList("00000006", "D", &data));
  TAdminReqtSee* list = list_;
  QApplication::setActiveWindow(list);
  ASSERT_TRUE(QTest::qWaitForWindowActive(list));
  RequestGridModel* m = list->gridModel();
  const auto fetchAll = [m] {
    while (m->canFetchMore({})) m->fetchMore({});
  };
  fetchAll();
  // The company of an assigned, unfinished request, and how many it has.
  QString company;
  // The first assigned, unfinished (state 5) request that has a company.
  for (int r = 0; r < m->rowCount() && company.isEmpty(); ++r)
    if (m->text(r, "SEE_REQ") == "5" && !m->text(r, "NO_COMPAGN").trimmed().isEmpty())
      company = m->text(r, "NO_COMPAGN").trimmed();
  ASSERT_FALSE(company.isEmpty()) << "the practice database has assigned requests of companies";
  int expected = 0;
  // Counts every listed row of that company, whatever its state.
  for (int r = 0; r < m->rowCount(); ++r) expected += m->text(r, "NO_COMPAGN").trimmed() == company;

  list->ComboSelect->setCurrentIndex(list->ComboSelect->findData("K"));
  list->ComboSelectCloseUp();
  widgets::LookupCombo* lookup = list->DBLookupCompagny;
  QString name;
  // The company's name comes from the lookup's own rows, matching CUST_NUM to give CUST_NAME.
  for (int r = 0; r < lookup->lookupModel()->rowCount(); ++r)
    if (lookup->lookupModel()->fieldValue(r, "CUST_NUM").trimmed() == company)
      name = lookup->lookupModel()->fieldValue(r, "CUST_NAME").trimmed();
  ASSERT_FALSE(name.isEmpty());
  lookup->setFocus();
  QTest::keyClicks(lookup, name);
  // Tab leaves the box after typing, which takes the typed name as the key.
  QTest::keyClick(lookup, Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->XSelect->isHidden(); }, 10000))
      << "the typed company was never taken";
  QTest::mouseClick(list->BTree, Qt::LeftButton);
  fetchAll();
  EXPECT_EQ(m->rowCount(), expected);
  int open = -1;
  for (int r = 0; r < m->rowCount(); ++r) {
    EXPECT_EQ(m->text(r, "NO_COMPAGN").trimmed(), company);
    if (open < 0 && m->text(r, "SEE_REQ") == "5") open = r;
  }
  ASSERT_GE(open, 0);

  // The record number identifies the request after it is saved; rowOf maps it back to a grid row.
  const std::uint32_t recno = m->recnoAt(open);
  const QString no1 = m->text(open, "NO1");
  list->DBGridReq->setCurrentIndex(m->index(open, 0));
  list->DBGridReqDblClick();
  auto* detail = windows().get<TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(detail && detail->isVisible());
  ASSERT_TRUE(detail->DateTimePickExec->isVisible());
  EXPECT_EQ(detail->DateTimePickExec->text().trimmed(), "") << "an open request shows no execution date";
  const QDate yesterday = QDate::currentDate().addDays(-1);
  // An execution date entered and saved makes the request finished (state 7).
  detail->DateTimePickExec->setDate(yesterday);
  detail->TB_Save->click();
  detail->close();
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(m->text(m->rowOf(recno), "SEE_REQ"), "7") << "the list still shows the request unfinished";

  // Reads the table directly, so the check covers what reached the file and not only the grid.
  auto t = xbase::Table::open(schema::fileIn(data, "A01REQ.dbf"));
  xbase::Row stored(*t);
  t->readRecord(recno, stored);
  EXPECT_EQ(stored.text(t->requireField("NO1")), no1);
  EXPECT_EQ(stored.text(t->requireField("SEE_REQ")), "7");
  EXPECT_EQ(stored.date(t->requireField("DATE_EXEC")), yesterday);
}

// After a start in a working language, the list's date boxes and its grid
// name the months in it, in one form (the day and the month's short name).
class RequestListInALanguage : public RequestListOnThePractice {
 protected:
  // Opens the list in a language. Each non-empty date box must name its own month from `months`
  // and none from `other`, and so must every grid cell shaped like a short date; at least one box
  // and one such cell are required.
  void expectMonthsNamedIn(int noLang, const std::array<QString, 12>& months,
                           const std::array<QString, 12>& other) {
    ASSERT_TRUE(openRequestList("00000006", "D", nullptr, withLanguage(noLang)));
    // Returns the 1-based month whose name appears as a whole word, bounded by the text's start or
    // end, a space or a hyphen; 0 when none does.
    const auto monthOf = [](const std::array<QString, 12>& names, const QString& text) {
      for (int m = 0; m < 12; ++m)
        if (text.contains(QRegularExpression("(^|[ -])" + QRegularExpression::escape(names[m]) + "($|[ -])")))
          return m + 1;
      return 0;
    };
    int boxes = 0;
    for (widgets::DatePicker* box : {list_->DatePickDebut, list_->DateTimePickerEnd}) {
      if (box->isEmpty()) continue;
      ++boxes;
      EXPECT_EQ(monthOf(months, box->text()), box->value().month()) << box->text().toStdString();
      EXPECT_EQ(monthOf(other, box->text()), 0) << box->text().toStdString();
    }
    EXPECT_GT(boxes, 0);
    RequestGridModel* m = list_->gridModel();
    int dates = 0;
    for (int r = 0; r < m->rowCount(); ++r)
      for (int col = 0; col < m->columnCount(); ++col) {
        const QString shown = m->index(r, col).data().toString();
        // Keeps only cells of the form non-space text, hyphen, two digits, the list's short dates.
        if (!QRegularExpression("^\\S+-\\d\\d$").match(shown).hasMatch()) continue;
        ++dates;
        EXPECT_GT(monthOf(months, shown), 0) << shown.toStdString();
        EXPECT_EQ(monthOf(other, shown), 0) << shown.toStdString();
      }
    EXPECT_GT(dates, 0);
    list_->close();
  }
};

TEST_F(RequestListInALanguage, FrenchCanadaNamesTheMonthsInFrench) {
  // French short month names are expected, and English ones must not appear.
  expectMonthsNamedIn(1, platform::DateFormats::french().shortMonthNames,
                      platform::DateFormats::english().shortMonthNames);
}

TEST_F(RequestListInALanguage, EnglishUsaNamesTheMonthsInEnglish) {
  // English short month names are expected, and French ones must not appear.
  expectMonthsNamedIn(6, platform::DateFormats::english().shortMonthNames,
                      platform::DateFormats::french().shortMonthNames);
}

}  // namespace
}  // namespace velm::requests
