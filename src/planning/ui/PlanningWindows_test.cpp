// The planned-request windows as staff use them on a practice database.
#include "planning/ui/PlanningWindows.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>
#include <vector>

#include "directory/ui/DirectoryWindows.h"
#include "planning/Editor.h"
#include "planning/Generation.h"
#include "planning/Schedule.h"
#include "planning/ui/TSHC_REQ.h"
#include "planning/ui/TShc1er.h"
#include "planning/ui/TShc_Cal.h"
#include "planning/ui/TShc_edDef.h"
#include "widgets/datepicker.h"
#include "platform/cp1252.h"
#include "platform/dates.h"
#include "platform/settings.h"
#include "requests/RequestList.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "requests/ui/TClientRequestNew.h"
#include "schema/datafolder.h"
#include "services/ui/ServiceWindows.h"
#include "services/ui/TServices.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/richmemo.h"

namespace velm::planning {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;
using testing::onModal;
using testing::pick;

// A row of a table of the practice folder, by field name.
struct StoredRow {
  std::map<std::string, QString> fields;
  QString operator[](const char* f) const {
    auto it = fields.find(f);
    return it == fields.end() ? QString() : it->second;
  }
};

std::vector<StoredRow> rowsOf(const QString& data, const char* table,
                              const std::function<bool(const StoredRow&)>& keep = {}) {
  auto t = xbase::Table::open(schema::fileIn(data, table));
  std::vector<StoredRow> out;
  for (xbase::Scanner s(*t); s.next();) {
    if (s.view().deleted()) continue;
    StoredRow r;
    for (int i = 0; i < t->fieldCount(); ++i) r.fields[t->field(i).name] = s.view().text(i).trimmed();
    if (!keep || keep(r)) out.push_back(std::move(r));
  }
  return out;
}

StoredRow scheduleOf(const QString& data, const QString& service, const QString& no1) {
  const auto rows = rowsOf(data, (service + "SCH.dbf").toLatin1().constData(),
                           [&](const StoredRow& r) { return r["NO1"] == no1; });
  return rows.empty() ? StoredRow{} : rows.front();
}

std::vector<StoredRow> generatedFrom(const QString& data, const QString& service, const QString& no1) {
  return rowsOf(data, (service + "REQ.dbf").toLatin1().constData(),
                [&](const StoredRow& r) { return r["SCHEDU_NO"] == no1; });
}

QString ymd(DayCount d) { return platform::dateOf(d).toString(Qt::ISODate); }

class AsStaff : public testing::WindowTest {
 protected:
  void logIn(const QString& clientNum) {
    requests::registerRequestWindows();
    directory::registerDirectoryWindows();
    services::registerServiceWindows();
    registerPlanningWindows();
    requests::requestListFilter() = requests::RequestListFilter{};
    ASSERT_TRUE(startPracticeAndLogIn(clientNum, &data));
    menu = windows().get<shell::TMain>(windowName::Main);
    editor = windows().get<TShc_edDef>(windowName::Shc_edDef);
    list = windows().get<TShc1er>(windowName::Shc1er);
    detail = windows().get<TSHC_REQ>(windowName::SHC_REQ);
    ASSERT_TRUE(menu && editor && list && detail);
  }
  // The planned-request action of the menu.
  void openPlannedRequests() {
    menu->GroupeMouseMove(1);
    menu->ActionClick(4);
  }
  // The list's current row moved to schedule `no1`.
  void selectSchedule(const QString& no1) { ASSERT_TRUE(editor->CBTSchedule.locate({"NO1"}, {no1})); }
  // A director's planned-request list, and the detail of its schedule
  // `no1` opened from it; returns the service.
  QString openDetailAsDirector(const QString& no1) {
    logIn("00000006");
    openPlannedRequests();
    selectSchedule(no1);
    list->B_REQ_SHC->click();
    return appState().CodeService;
  }
  // The rows the list shows.
  int listed() {
    list->Grid_Schedule1->datasetModel()->reload();
    return list->Grid_Schedule1->datasetModel()->rowCount();
  }
  QString today() const { return QDate::currentDate().toString(Qt::ISODate); }
  QString openUnplannedRequestAsDirector();
  void saveThenClose(bool changedAfterSave);

  QString data;
  shell::TMain* menu = nullptr;
  TShc_edDef* editor = nullptr;
  TShc1er* list = nullptr;
  TSHC_REQ* detail = nullptr;
};

// A director plans a weekly request from the request he is typing in the
// new-request window, previews it, saves and closes: today's request is
// generated at once and shows in his staff list, and the window starts a
// blank entry. From the planned-request list he then lowers its frequency to
// every other week, which keeps the last generated date.
TEST_F(AsStaff, ADirectorPlansAWeeklyRequestAndLowersItsFrequency) {
  logIn("00000006");
  shell::AppState& s = appState();
  ASSERT_EQ(s.StatutUsager, "D");
  const QString service = s.CodeService;
  const int weekday = QDate::currentDate().dayOfWeek() % 7;  // 0 Sunday

  menu->GroupeMouseMove(1);
  menu->ActionClick(1);
  auto* entry = windows().get<requests::TClientRequestNew>(windowName::ClientRequestNew);
  ASSERT_TRUE(entry && entry->isVisible());
  ASSERT_TRUE(pick(entry->DBLookupClient));
  ASSERT_TRUE(pick(entry->DBLookupService, "CODE_SER", service));
  if (entry->wwDBLookupCombo1->lookupModel()->rowCount() == 0)
    QTest::mouseClick(entry->wwCheckLocation, Qt::LeftButton);
  ASSERT_TRUE(pick(entry->wwDBLookupCombo1));
  entry->MObjet->setFocus();
  QTest::keyClicks(entry->MObjet, "Water the plants");
  entry->DBRichDemande->setFocus();

  onModal([&](QWidget* w) {
    auto* e = qobject_cast<TShc_edDef*>(w);
    ASSERT_TRUE(e);
    EXPECT_TRUE(testing::textsFit(e));
    EXPECT_EQ(e->mode(), ScheduleMode::New);
    EXPECT_TRUE(e->kinds_->button(Daily)->isChecked());
    EXPECT_EQ(e->L_Obj->text(), "Water the plants");
    e->kinds_->button(Weekly)->click();
    EXPECT_TRUE(e->Jour[0]->isVisible());
    EXPECT_FALSE(e->FinSemaine->isVisible());
    e->Jour[static_cast<std::size_t>(weekday)]->click();
    onModal([&](QWidget* c) {
      auto* cal = qobject_cast<TShc_Cal*>(c);
      ASSERT_TRUE(cal);
      EXPECT_EQ(cal->TxtDateSch[0]->text(), platform::formatDateTime(u"mmmm d, yyyy ", platform::today()));
      EXPECT_EQ(cal->TxtDateSch[1]->text(),
                platform::formatDateTime(u"mmmm d, yyyy ", platform::today() + 7));
      EXPECT_EQ(cal->TxtDateSch_6->text(), "(...)");
      cal->accept();
    });
    e->VoirSch->click();
    dialogs.answerYes();  // Would you like to save this periodicity?
    e->B_OK->click();
  });
  entry->TB_Sch->click();
  EXPECT_EQ(dialogs.lastText(), "Would you like to save this periodicity?");
  EXPECT_FALSE(editor->CBTSchedule.isOpen());
  EXPECT_TRUE(entry->isVisible());
  EXPECT_TRUE(entry->MObjet->text().isEmpty());  // a blank entry
  entry->TB_Exit->click();
  ASSERT_TRUE(menu->isVisible());

  // The practice service has three schedules: this one is the fourth.
  const StoredRow planned = scheduleOf(data, service, "000004");
  ASSERT_EQ(planned["OBJET"], "Water the plants");
  EXPECT_EQ(planned["DIF_SCHED"], "2");
  EXPECT_EQ(planned["DATE_SCHE"], today());
  const auto generated = generatedFrom(data, service, "000004");
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated[0]["DATEREQ"], today());
  EXPECT_EQ(platform::settings::SharedSettings(data).lastGeneration(service),
            QByteArray::number(QDate::currentDate().toJulianDay()));

  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* staffList = windows().get<requests::TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(staffList && staffList->isVisible());
  bool inStaffList = false;
  for (int r = 0; r < staffList->gridModel()->rowCount() && !inStaffList; ++r)
    inStaffList = staffList->gridModel()->text(r, "NO1") == generated[0]["NO1"];
  EXPECT_TRUE(inStaffList);
  staffList->close();

  openPlannedRequests();
  ASSERT_TRUE(list->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(testing::textsFit(list));
  EXPECT_EQ(listed(), 4);
  selectSchedule("000004");
  onModal([&](QWidget* w) {
    auto* e = qobject_cast<TShc_edDef*>(w);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->mode(), ScheduleMode::Modify);
    EXPECT_TRUE(e->kinds_->button(Weekly)->isChecked());
    e->BFreq->setValue(2);
    dialogs.answerYes();
    e->B_OK->click();
  });
  list->B_ReSchedule->click();
  EXPECT_EQ(dialogs.lastText(), "Would you like to save the new\r\nparameters of the periodicity? ");
  const StoredRow lowered = scheduleOf(data, service, "000004");
  EXPECT_EQ(lowered["SH_DATE"], "2");
  EXPECT_EQ(lowered["DATE_SCHE"], today());                      // kept
  EXPECT_EQ(lowered["SH_D_COMP"], ymd(platform::today() + 13));  // two weeks on, a day ahead
  EXPECT_EQ(generatedFrom(data, service, "000004").size(), 1u);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(listed(), 4);

  list->BTQuitter->click();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(editor->CBTSchedule.isOpen());
}

// An administrator picks a service in the service list and re-plans one of
// its schedules to start today: the close generates the service whose
// schedule table was edited and claims that service's day, whichever
// service the hand-over value of the request windows still names.
TEST_F(AsStaff, AnAdministratorReplansAScheduleOfThePickedService) {
  logIn("00000005");
  shell::AppState& s = appState();
  openPlannedRequests();
  auto* services = windows().get<services::TServices>(windowName::Services);
  ASSERT_TRUE(services && services->isVisible());
  const QModelIndex second = services->DBGrid1->model()->index(1, 0);
  services->DBGrid1->setCurrentIndex(second);
  emit services->DBGrid1->doubleClicked(second);
  ASSERT_TRUE(list->isVisible());
  EXPECT_FALSE(services->isVisible());
  const QString picked = editor->scheduleService();
  ASSERT_EQ(picked, s.CodeService);
  const QString other = picked == "A01" ? "B01" : "A01";
  s.CodeServiceDemande = other;
  platform::settings::SharedSettings shared(data);
  const QByteArray otherDay = shared.lastGeneration(other);

  selectSchedule("000002");  // monthly, from next month
  onModal([&](QWidget* w) {
    auto* e = qobject_cast<TShc_edDef*>(w);
    ASSERT_TRUE(e);
    e->kinds_->button(Daily)->click();
    e->FinSemaine->click();
    e->ScD_Debut->setDate(QDate::currentDate());
    e->DBNJoursAvant->setValue(0);  // today's occurrence only
    dialogs.answerYes();
    e->B_OK->click();
  });
  list->B_ReSchedule->click();
  const auto generated = generatedFrom(data, picked, "000002");
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated[0]["DATEREQ"], today());
  EXPECT_TRUE(generatedFrom(data, other, "000002").empty());
  EXPECT_EQ(shared.lastGeneration(picked), QByteArray::number(QDate::currentDate().toJulianDay()));
  EXPECT_EQ(shared.lastGeneration(other), otherDay);

  list->close();
  EXPECT_TRUE(services->isVisible());  // an administrator goes back to the service list
}

// The periodicity editor follows its buttons' state however it changes:
// an assistive tool's Toggle action or a check set by the program lays the
// window out and saves the kind shown, as a click does.
TEST_F(AsStaff, ThePeriodicityFollowsButtonsToggledWithoutAClick) {
  logIn("00000006");
  const QString service = appState().CodeService;
  openPlannedRequests();
  selectSchedule("000002");
  onModal([&](QWidget* w) {
    auto* e = qobject_cast<TShc_edDef*>(w);
    ASSERT_TRUE(e);
    e->kinds_->button(Daily)->setChecked(true);
    EXPECT_TRUE(e->FinSemaine->isVisible());
    EXPECT_FALSE(e->Jour[0]->isVisible());
    QAccessibleInterface* weekly = QAccessible::queryAccessibleInterface(e->kinds_->button(Weekly));
    ASSERT_TRUE(weekly && weekly->actionInterface());
    ASSERT_TRUE(weekly->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    weekly->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(e->kinds_->button(Weekly)->isChecked());
    EXPECT_TRUE(e->Jour[0]->isVisible());
    EXPECT_FALSE(e->FinSemaine->isVisible());
    for (QCheckBox* day : e->Jour) day->setChecked(false);
    QAccessibleInterface* tuesday = QAccessible::queryAccessibleInterface(e->Jour[2]);
    ASSERT_TRUE(tuesday && tuesday->actionInterface());
    tuesday->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(e->Jour[2]->isChecked());
    dialogs.answerYes();
    e->B_OK->click();
  });
  list->B_ReSchedule->click();
  const StoredRow planned = scheduleOf(data, service, "000002");
  EXPECT_EQ(planned["DIF_SCHED"], QString::number(Weekly));
  EXPECT_EQ(planned["RANG_HEBD"], QString::number(maskOfDays({false, false, true, false, false, false, false})));
}

// The start and end pickers show the stored dates; emptied (as an assistive
// tool sets a value below the first plausible date) they show nothing and
// the save says which date is missing instead of storing an implausible one.
TEST_F(AsStaff, AnEmptiedStartOrEndDateIsAskedForNeverStored) {
  logIn("00000006");
  const QString service = appState().CodeService;
  openPlannedRequests();
  selectSchedule("000002");
  const StoredRow before = scheduleOf(data, service, "000002");
  const QDate end = QDate::currentDate().addDays(40);
  QDate start;
  onModal([&](QWidget* w) {
    auto* e = qobject_cast<TShc_edDef*>(w);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ScD_Debut->value().toString(Qt::ISODate), before["DATEREQDEB"]);
    e->ScD_Debut->setDate(QDate(1752, 9, 14));
    EXPECT_TRUE(e->ScD_Debut->isEmpty());
    EXPECT_EQ(e->ScD_Debut->text().trimmed(), "");
    dialogs.clear();
    e->BSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Please choose a starting date.\r\n"});
    EXPECT_EQ(scheduleOf(data, service, "000002")["DATEREQDEB"], before["DATEREQDEB"]);

    // Entered empty, the picker starts at today and a key moves from there.
    e->ScD_Debut->setFocus();
    QTest::keyClick(e->ScD_Debut, Qt::Key_Up);
    start = e->ScD_Debut->value();
    EXPECT_GT(start, QDate::currentDate());
    EXPECT_LE(start, QDate::currentDate().addYears(1));

    if (!e->BtPasDeFin->isChecked()) e->BtPasDeFin->click();
    ASSERT_TRUE(e->ScD_Fin->isVisible());
    e->ScD_Fin->setDate(QDate(1800, 1, 1));
    EXPECT_EQ(e->ScD_Fin->text().trimmed(), "");
    dialogs.clear();
    e->BSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Please choose an ending date.\r\n"});

    e->ScD_Fin->setDate(end);
    dialogs.answerYes();
    e->B_OK->click();
  });
  list->B_ReSchedule->click();
  const StoredRow planned = scheduleOf(data, service, "000002");
  EXPECT_EQ(planned["DATEREQDEB"], start.toString(Qt::ISODate));
  EXPECT_EQ(planned["DATEREQFIN"], end.toString(Qt::ISODate));
}

// A director plans a request of his staff list from its detail: only the
// confirmed save marks the request with the new schedule's number, and the
// detail then opens that planned request.
// A director's staff detail opened on an open request not yet planned;
// returns its number.
QString AsStaff::openUnplannedRequestAsDirector() {
  logIn("00000006");
  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* staffList = windows().get<requests::TAdminReqtSee>(windowName::AdminReqtSee);
  if (!staffList || !staffList->isVisible()) return {};
  requests::RequestGridModel* m = staffList->gridModel();
  int row = -1;
  for (int r = 0; r < m->rowCount() && row < 0; ++r)
    if (m->text(r, "SCHEDU_NO").isEmpty() && m->text(r, "SEE_REQ") != "7") row = r;
  if (row < 0) return {};
  staffList->DBGridReq->setCurrentIndex(m->index(row, 0));
  QTest::mouseClick(staffList->B_See_Request, Qt::LeftButton);
  auto* staffDetail = windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  if (!staffDetail || !staffDetail->isVisible()) return {};
  return m->text(row, "NO1");
}

TEST_F(AsStaff, ADirectorPlansARequestFromItsDetail) {
  const QString number = openUnplannedRequestAsDirector();
  ASSERT_FALSE(number.isEmpty());
  const QString service = appState().CodeService;
  auto* staffDetail = windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  const auto requestRow = [&] {
    return rowsOf(data, (service + "REQ.dbf").toLatin1().constData(),
                  [&](const StoredRow& r) { return r["NO1"] == number; })
        .front();
  };

  // Declined: nothing stored, the request unmarked.
  onModal([&](QWidget* w) {
    auto* e = qobject_cast<TShc_edDef*>(w);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->mode(), ScheduleMode::FromRequest);
    EXPECT_EQ(e->L_No->text(), "000004");
    e->FinSemaine->click();
    dialogs.answerNo();
    e->B_OK->click();
  });
  staffDetail->ScheduleItem->trigger();
  EXPECT_EQ(dialogs.lastText(), "Would you like to save the new periodicity?");
  EXPECT_TRUE(scheduleOf(data, service, "000004").fields.empty());
  EXPECT_TRUE(requestRow()["SCHEDU_NO"].isEmpty());

  onModal([&](QWidget* w) {
    auto* e = qobject_cast<TShc_edDef*>(w);
    ASSERT_TRUE(e);
    e->FinSemaine->click();
    dialogs.answerYes();
    e->B_OK->click();
  });
  staffDetail->ScheduleItem->trigger();
  const StoredRow request = requestRow();
  EXPECT_EQ(request["SCHEDU_NO"], "000004");
  EXPECT_EQ(request["SCHEDULE"], "1");
  const StoredRow planned = scheduleOf(data, service, "000004");
  EXPECT_EQ(planned["OBJET"], request["OBJET"]);
  EXPECT_EQ(planned["CLIENT_NUM"], request["CLIENT_NUM"]);
  EXPECT_EQ(planned["DATEREQDEB"], today());
  EXPECT_TRUE(staffDetail->isVisible());

  staffDetail->SeeScheduleItem->trigger();
  ASSERT_TRUE(detail->isVisible());
  EXPECT_EQ(detail->DBText8->text(), "000004");
  detail->close();
  EXPECT_TRUE(staffDetail->isVisible());

  // The plan was stored with the request: leaving asks nothing.
  const int shown = dialogs.shown().size();
  staffDetail->FileExitItem->trigger();
  EXPECT_FALSE(staffDetail->isVisible());
  EXPECT_EQ(dialogs.shown().size(), shown) << dialogs.lastText().toStdString();
  EXPECT_EQ(requestRow()["SCHEDU_NO"], "000004");
}

// Saved with the Save button, the periodicity is not asked about again on
// closing unless it changed after the save; either way one planned request
// is stored, as last saved.
void AsStaff::saveThenClose(bool changedAfterSave) {
  const QString number = openUnplannedRequestAsDirector();
  ASSERT_FALSE(number.isEmpty());
  const QString service = appState().CodeService;
  auto* staffDetail = windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  const auto schedules = [&] { return rowsOf(data, (service + "SCH.dbf").toLatin1().constData()).size(); };
  const std::size_t before = schedules();
  onModal([&](QWidget* w) {
    auto* e = qobject_cast<TShc_edDef*>(w);
    ASSERT_TRUE(e);
    dialogs.answerYes();
    e->BSave->click();
    if (changedAfterSave) {
      e->FinSemaine->click();
      dialogs.answerYes();
    }
    e->B_OK->click();
  });
  dialogs.clear();
  staffDetail->ScheduleItem->trigger();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(dialogs.texts().filter("periodicity").size(), changedAfterSave ? 2 : 1) << dialogs.texts().join(" | ").toStdString();
  EXPECT_TRUE(dialogs.allAnswersUsed());
  EXPECT_EQ(schedules(), before + 1);
  const QString no1 = rowsOf(data, (service + "REQ.dbf").toLatin1().constData(),
                             [&](const StoredRow& r) { return r["NO1"] == number; })
                          .front()["SCHEDU_NO"];
  ASSERT_FALSE(no1.isEmpty());
  // The change made after the save was stored by the second one.
  EXPECT_EQ(scheduleOf(data, service, no1)["SEM_5_7"] == "T", changedAfterSave);
}

TEST_F(AsStaff, APeriodicitySavedIsNotAskedAboutAgainOnClosing) { saveThenClose(false); }
TEST_F(AsStaff, APeriodicityChangedAfterItsSaveIsAskedAboutOnClosing) { saveThenClose(true); }

// The detail of a planned request opened from the list: its periodicity
// read out; the assignee switched and the close answered No leaves the row
// as stored, and the list comes back on the same schedule.
TEST_F(AsStaff, TheDetailSwitchedAndClosedWithNoLeavesTheRow) {
  const QString service = openDetailAsDirector("000001");
  ASSERT_TRUE(detail->isVisible());
  const StoredRow before = scheduleOf(data, service, "000001");
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(testing::textsFit(detail));
  EXPECT_EQ(detail->DBText8->text(), "000001");
  EXPECT_EQ(detail->L_Heading->text(), "Weekly periodicity :");
  EXPECT_EQ(detail->L_Frequency->text(), "Every lundi on each 1 week(s)");
  EXPECT_EQ(detail->L_FinishesValue->text(), "No end ");

  detail->DBComboFourEmpl->setCurrentIndex(1);
  emit detail->DBComboFourEmpl->activated(1);
  EXPECT_TRUE(detail->DBComboFouExt->isVisible());
  EXPECT_EQ(detail->edits().valueOr("SEE_REQ", schema::MemoryRow{}).number, 1);
  dialogs.answerNo();
  detail->close();
  EXPECT_EQ(dialogs.lastText(), "Would you like to save the modifications\r\nbefore quitting?");
  EXPECT_EQ(scheduleOf(data, service, "000001").fields, before.fields);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(editor->CBTSchedule.text("NO1").trimmed(), "000001");
}

// Each planned request's detail shows its stored assignee in the employee
// box (name and first name), or nothing when it has none: never the row
// the pick list happens to stand on.
// The detail shown again after its tables were closed (as the program
// closes them when another window takes over), and after the events of the
// reopened staff list have been handled, still shows the stored assignee.
TEST_F(AsStaff, TheDetailShowsTheStoredAssigneeEveryTimeItOpens) {
  logIn("00000006");
  const QString service = appState().CodeService;
  const QByteArray table = (service + "SCH.dbf").toLatin1();
  openPlannedRequests();
  const StoredRow first = scheduleOf(data, service, "000001");
  ASSERT_FALSE(first["ASS_LF_NUM"].isEmpty());
  const QString name = first["ASSIGN_L_N"] + ", " + first["ASSIGN_F_N"];
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) detail->closeTables();
    if (round == 2) QCoreApplication::processEvents();
    selectSchedule("000001");
    list->B_REQ_SHC->click();
    ASSERT_TRUE(detail->isVisible());
    EXPECT_TRUE(detail->DBComboFourInt->currentText().startsWith(name))
        << detail->DBComboFourInt->currentText().toStdString();
    QCoreApplication::processEvents();  // what a screen reader's queries let run
    EXPECT_TRUE(detail->DBComboFourInt->currentText().startsWith(name))
        << detail->DBComboFourInt->currentText().toStdString();
    detail->close();
  }
}

TEST_F(AsStaff, TheDetailShowsTheStoredAssigneeOrNothing) {
  logIn("00000006");
  const QString service = appState().CodeService;
  const QByteArray table = (service + "SCH.dbf").toLatin1();
  {
    // The last planned request unassigned, as a director may leave one.
    auto t = xbase::Table::open(schema::fileIn(data, table.constData()));
    xbase::Row r(*t);
    t->readRecord(t->recordCount(), r);
    for (const char* f : {"ASS_LF_NUM", "ASSIGN_L_N", "ASSIGN_F_N", "SUPPLI_NUM", "SUPLI_NAME"})
      r.setText(t->requireField(f), "");
    t->update(t->recordCount(), r);
  }
  openPlannedRequests();
  bool someAssigned = false, someNot = false;
  for (const StoredRow& row : rowsOf(data, table.constData())) {
    SCOPED_TRACE(row["NO1"].toStdString());
    if (!row["SUPPLI_NUM"].isEmpty()) continue;
    selectSchedule(row["NO1"]);
    list->B_REQ_SHC->click();
    ASSERT_TRUE(detail->isVisible());
    const QString shown = detail->DBComboFourInt->currentText();
    if (row["ASS_LF_NUM"].isEmpty()) {
      someNot = true;
      EXPECT_EQ(shown, "");
      EXPECT_EQ(detail->DBComboFourInt->currentIndex(), -1);
    } else {
      someAssigned = true;
      EXPECT_TRUE(shown.startsWith(row["ASSIGN_L_N"] + ", " + row["ASSIGN_F_N"])) << shown.toStdString();
    }
    const int asked = dialogs.shown().size();
    detail->close();
    EXPECT_EQ(dialogs.shown().size(), asked) << "nothing was edited";
  }
  EXPECT_TRUE(someAssigned);
  EXPECT_TRUE(someNot);
}

// Every command the planned-request windows show acts: the list's Show
// opens the detail and Sort reads the selection again (a planned request
// another workstation added shows); the detail's Exit closes it and its Edit
// menu copies the focused text. No report prints planned requests: no print
// command is offered.
TEST_F(AsStaff, EveryCommandOfTheListAndTheDetailActs) {
  logIn("00000006");
  const QString service = appState().CodeService;
  openPlannedRequests();
  ASSERT_TRUE(list->isVisible());
  EXPECT_FALSE(list->ApercuItem->isVisible());
  EXPECT_FALSE(list->PrintItem->isVisible());
  const int before = listed();
  {
    // Another workstation plans one more: a copy of the first row.
    auto t = xbase::Table::open(schema::fileIn(data, (service + "SCH.dbf").toLatin1().constData()));
    xbase::Row r(*t);
    t->readRecord(1, r);
    r.setText(t->requireField("NO1"), "000099");
    t->append(r);
  }
  list->SortItem->trigger();
  EXPECT_EQ(listed(), before + 1);
  list->BTree->click();
  EXPECT_EQ(listed(), before + 1);
  EXPECT_TRUE(list->isVisible());

  selectSchedule("000099");
  list->ShowItem->trigger();
  ASSERT_TRUE(detail->isVisible());
  EXPECT_EQ(detail->DBText8->text(), "000099");
  for (QAction* a : detail->findChildren<QAction*>())
    EXPECT_FALSE(a->text().contains("Print") || a->text().contains("printing")) << a->text().toStdString();
  QApplication::setActiveWindow(detail);
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail));
  detail->EObjet->setFocus();
  detail->EObjet->selectAll();
  detail->CopyItem->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), detail->EObjet->text());
  detail->TB_Copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), detail->EObjet->text());
  const int asked = dialogs.shown().size();
  QAction* exitItem = nullptr;
  for (QAction* a : detail->findChildren<QAction*>())
    if (a->text() == "&Exit") exitItem = a;
  ASSERT_TRUE(exitItem);
  EXPECT_EQ(exitItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  exitItem->trigger();
  EXPECT_FALSE(detail->isVisible());
  EXPECT_EQ(dialogs.shown().size(), asked) << "nothing was edited";
  EXPECT_TRUE(list->isVisible());
}

class NoBar : public shell::GenerationProgress {
 public:
  bool menuVisible() const override { return false; }
  void begin(int, const QString&) override {}
  void step() override {}
  void end() override {}
};

// While the detail is open another workstation's generation advances the
// schedule; the detail's save writes the object it changed and keeps the
// dates the generation moved.
TEST_F(AsStaff, ASaveKeepsWhatAGenerationAdvancedMeanwhile) {
  const QString service = openDetailAsDirector("000001");
  ASSERT_TRUE(detail->isVisible());
  const StoredRow before = scheduleOf(data, service, "000001");

  // Generated from a second process on the day after its first Monday.
  const DayCount start = platform::toDayCount(QDate::fromString(before["DATEREQDEB"], Qt::ISODate));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NoBar bar;
    const GenerationResult r = GenereSchedule(data, service, start + 1.5, bar);
    _exit(r.error.isEmpty() && r.written >= 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const StoredRow advanced = scheduleOf(data, service, "000001");
  ASSERT_NE(advanced["DATE_SCHE"], before["DATE_SCHE"]);

  detail->EObjet->setText("Check the fire extinguishers");
  emit detail->EObjet->textEdited(detail->EObjet->text());
  detail->TB_Save->click();
  const StoredRow saved = scheduleOf(data, service, "000001");
  EXPECT_EQ(saved["OBJET"], "Check the fire extinguishers");
  EXPECT_EQ(saved["DATE_SCHE"], advanced["DATE_SCHE"]);
  EXPECT_EQ(saved["SH_D_COMP"], advanced["SH_D_COMP"]);
  detail->close();  // nothing left to save: no question
  EXPECT_TRUE(list->isVisible());
}

// Back at the menu from the planned requests (Ctrl+R on a row, Ctrl+Q in its
// detail, Close), the windows hold none of the tables they opened: another
// program's maintenance opens them exclusively and packs them.
TEST_F(AsStaff, ClosedPlannedRequestWindowsLeaveTheirTablesToTheMaintenance) {
  logIn("00000006");
  openPlannedRequests();
  ASSERT_TRUE(list->isVisible());
  selectSchedule("000001");
  const auto keys = [](QWidget* w, Qt::Key key) {
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, key, Qt::ControlModifier);
  };
  keys(list, Qt::Key_R);
  ASSERT_TRUE(detail->isVisible());
  keys(detail, Qt::Key_Q);
  ASSERT_FALSE(detail->isVisible());
  ASSERT_TRUE(list->isVisible());
  // The list's own lookups too: its employee and supplier selections.
  for (const char* mode : {"E", "F"}) {
    const int i = list->ComboSelect->findData(QString::fromLatin1(mode));
    if (i < 0) continue;
    list->ComboSelect->setCurrentIndex(i);
    list->ComboSelectCloseUp();
  }
  list->BTQuitter->click();
  ASSERT_FALSE(list->isVisible());
  ASSERT_TRUE(menu->isVisible());

  EXPECT_EQ(testing::tablesHeldFromAnotherProcess(data, {"statusem", "supplier"}).join(", ").toStdString(), "");
}

// Deleting asks first and deletes only a row the selection shows.
TEST_F(AsStaff, SelectionsAndDeletion) {
  logIn("00000006");
  const QString service = appState().CodeService;
  openPlannedRequests();
  const auto shown = [&] { return listed(); };
  EXPECT_EQ(shown(), 3);
  const auto pickSelection = [&](const char* code) {
    list->ComboSelect->setCurrentIndex(list->ComboSelect->findData(QString::fromLatin1(code)));
    emit list->ComboSelect->activated(list->ComboSelect->currentIndex());
  };
  pickSelection("X");
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(editor->CBTSchedule.text("NO1").trimmed(), "000003");
  pickSelection("Z");  // nothing finished
  EXPECT_EQ(shown(), 0);
  dialogs.answerYes();
  list->B_Supp->click();
  EXPECT_EQ(dialogs.lastText(), "Would you like to delete this periodical request?");
  EXPECT_EQ(rowsOf(data, (service + "SCH.dbf").toLatin1().constData()).size(), 3u);
  pickSelection("T");
  EXPECT_EQ(shown(), 3);
  pickSelection("C");  // a keyed selection waits for its key
  EXPECT_TRUE(list->wwDBLookupCLient->isVisible());
  EXPECT_EQ(shown(), 3);
  const QString client = scheduleOf(data, service, "000001")["CLIENT_NUM"];
  const auto his = rowsOf(data, (service + "SCH.dbf").toLatin1().constData(),
                          [&](const StoredRow& r) { return r["CLIENT_NUM"] == client; });
  list->wwDBLookupCLient->lookupModel()->reload();
  ASSERT_TRUE(pick(list->wwDBLookupCLient, "CLIENT_NUM", client));
  EXPECT_EQ(list->keys().client, client);
  EXPECT_EQ(shown(), static_cast<int>(his.size()));
  pickSelection("X");
  dialogs.answerYes();
  list->B_Supp->click();
  EXPECT_TRUE(scheduleOf(data, service, "000003").fields.empty());
  EXPECT_EQ(generatedFrom(data, service, "000001").size(), 2u);  // generated requests stay
}

}  // namespace
}  // namespace velm::planning
