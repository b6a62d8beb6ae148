#include "requests/ui/TClientRequestNew.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "planning/WindowContracts.h"
#include "requests/RequestList.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TClientSeeReqest1er.h"
#include "rtf/rtf.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/RequestListSteps.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/assistive.h"
#include "testing/textfit.h"
#include "testing/typing.h"
#include "widgets/datagrid.h"
#include "widgets/redx.h"
#include "widgets/richmemo.h"

namespace velm::requests {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

using velm::testing::pick;

std::map<std::string, QString> savedRow(const QString& folder, const QString& code, const QString& no1) {
  auto t = xbase::Table::open(schema::fileIn(folder, code.toStdString() + "REQ.dbf"));
  std::map<std::string, QString> out;
  for (xbase::Scanner s(*t); s.next();) {
    if (s.view().deleted() || s.view().text(t->requireField("NO1")) != no1) continue;
    for (int f = 0; f < t->fieldCount(); ++f) out[t->field(f).name] = s.view().text(f).trimmed();
  }
  return out;
}

// The read-only person card, as far as the window asks it.
class CardStandIn : public QWidget, public shell::PersonCardViewer {
 public:
  void showPersonCard() override {
    shown << appState().NoClientFicheDet + (appState().FicheEmploye ? " employee" : " client");
  }
  QStringList shown;
};

// The periodicity editor, as far as the window asks it.
class PlannerStandIn : public QWidget, public shell::RequestPlanner {
 public:
  bool planFromNewRequest(const schema::MemoryRow& s) override {
    seeds.push_back(s);
    return save;
  }
  std::vector<schema::MemoryRow> seeds;
  bool save = true;
};

class NewRequestWindow : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::DataFolderOptions o;
    o.services = {{"A01", "Buildings"}, {"B02", "Finances"}};
    schema::buildDataFolder(folder, o);
    addNewRequestParties(folder);
    testing::appendTextRow(folder, "statusem",
                           {{"CLIENT_NUM", "00000061"},
                            {"STATUS", "E"},
                            {"CODE_SERV", "A01"},
                            {"SERVICE_NA", "Buildings"},
                            {"L_NAME", "Roy"},
                            {"F_NAME", "Paul"},
                            {"COMPAGNY", "Velmorant Inc."}});
    testing::appendTextRow(folder, "statusem",
                           {{"CLIENT_NUM", "00000060"},
                            {"STATUS", "E"},
                            {"CODE_SERV", "B02"},
                            {"SERVICE_NA", "Finances"},
                            {"L_NAME", "Boss"},
                            {"F_NAME", "Anne"}});
    shell::AppState& s = appState();
    s.CheminData = folder;
    s.NoClient = "00000060";
    s.NomUsager = "Boss";
    s.PrenomUsager = "Anne";
    s.StatutUsager = "D";
    s.CodeEcran = 7;  // from the staff list: closing shows nothing else
    registerRequestWindows();
    windows().create(windowName::ClientRequestNew);
  }
  TClientRequestNew* w() const { return windows().get<TClientRequestNew>(windowName::ClientRequestNew); }
  // Client, service A01, workplace and object, as a staff member types them.
  void typeRequest(const char* objet = "leak") {
    ASSERT_TRUE(pick(w()->DBLookupClient, "CLIENT_NUM", "00000050"));
    ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "A01"));
    ASSERT_TRUE(pick(w()->wwDBLookupCombo1, "LOC_NO_AUT", "0000050"));
    w()->MObjet->setFocus();
    QTest::keyClicks(w()->MObjet, objet);
    w()->DBRichDemande->setFocus();
  }
  QString folder;
};

TEST_F(NewRequestWindow, IsRegisteredWithNamedControlsAndFittingTexts) {
  w()->show();
  EXPECT_EQ(testing::unnamedControls(w()), QStringList());
  EXPECT_TRUE(testing::textsFit(w()));
  EXPECT_TRUE(windows().as<shell::DataFolderClient>(windowName::ClientRequestNew));
  // A director sees the schedule button, not yet the dispatch controls.
  EXPECT_TRUE(w()->TB_Sch->isVisible());
  EXPECT_FALSE(w()->DBComboPriority->isVisible());
  EXPECT_TRUE(w()->DBLookupClient->isVisible());
  EXPECT_FALSE(w()->LookupCbComp->isVisible());
  w()->close();
  EXPECT_FALSE(w()->isVisible());
  EXPECT_TRUE(dialogs.shown().isEmpty()) << "an untouched window closes without a question";
}

// The director's own service shows the dispatch controls; one where he is
// an employee hides them; the description box follows.
TEST_F(NewRequestWindow, TheServiceChoiceFollowsTheDirectorsRoleInIt) {
  w()->show();
  ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "A01"));
  EXPECT_TRUE(w()->DBComboPriority->isVisible());
  EXPECT_EQ(w()->DBComboPriority->currentText(), "Normal");
  EXPECT_TRUE(w()->DBComboFourInt->isVisible());
  EXPECT_EQ(w()->DBRichDemande->height(), 172);
  QStringList staff;
  for (int r = 0; r < w()->DBComboFourInt->lookupModel()->rowCount(); ++r)
    staff << w()->DBComboFourInt->lookupModel()->fieldValue(r, "CLIENT_NUM").trimmed();
  staff.sort();
  EXPECT_EQ(staff, QStringList({"00000060", "00000061"}));
  ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "B02"));
  EXPECT_FALSE(w()->DBComboPriority->isVisible());
  EXPECT_FALSE(w()->TB_Sch->isVisible());
  EXPECT_EQ(w()->DBRichDemande->height(), 172);
}

TEST_F(NewRequestWindow, AStaffMemberMustNameTheClient) {
  w()->show();
  ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "A01"));
  appState().NoCompagnieClient = "0000000050";
  w()->CheckLocalisationClick();
  ASSERT_TRUE(pick(w()->wwDBLookupCombo1));
  QTest::keyClicks(w()->MObjet, "leak");
  w()->TB_Expedition->click();
  EXPECT_EQ(dialogs.lastText(), widgets::kRedXMessage);
  EXPECT_TRUE(w()->XClient->isVisible());
  EXPECT_FALSE(w()->XService->isVisible());
  EXPECT_TRUE(w()->lastSaved().isEmpty());
}

// What the fields show is what is saved, however it came into them: a client
// typed and taken by Enter (without opening the list), an object set by an
// assistive tool without a keystroke.
TEST_F(NewRequestWindow, ATypedClientAndAnObjectSetWithoutKeysAreSaved) {
  w()->show();
  w()->DBLookupClient->setFocus();
  QTest::keyClicks(w()->DBLookupClient, "gag");
  QTest::keyClick(w()->DBLookupClient, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w()->requester().clientNum == "00000050"; }, 10000))
      << "the typed client never became the requester";
  EXPECT_TRUE(w()->LF_Name->text().contains("Gagnon"));
  ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "A01"));
  ASSERT_TRUE(pick(w()->wwDBLookupCombo1, "LOC_NO_AUT", "0000050"));
  ASSERT_TRUE(testing::setTextAsAssistiveTool(w()->MObjet, "leak"));
  w()->FileSendItem->trigger();
  ASSERT_EQ(w()->lastSaved(), "000001") << dialogs.lastText().toStdString();
  const auto row = savedRow(folder, "A01", "000001");
  EXPECT_EQ(row.at("CLIENT_NUM"), "00000050");
  EXPECT_EQ(row.at("L_NAME"), "Gagnon");
  EXPECT_EQ(row.at("OBJET"), "Leak");

  // A client set in the box without its close-up (as a tool would set it)
  // is still the one saved, and the header names him.
  ASSERT_TRUE(w()->DBLookupClient->selectValue("00000050"));
  EXPECT_TRUE(w()->requester().isEmpty());
  ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "A01"));
  ASSERT_TRUE(pick(w()->wwDBLookupCombo1, "LOC_NO_AUT", "0000050"));
  ASSERT_TRUE(testing::setTextAsAssistiveTool(w()->MObjet, "Second"));
  w()->FileSendItem->trigger();
  ASSERT_EQ(w()->lastSaved(), "000002") << dialogs.lastText().toStdString();
  EXPECT_EQ(savedRow(folder, "A01", "000002").at("CLIENT_NUM"), "00000050");
  // The sends left no scratch row in the shared scratch table, not even a
  // deleted one for every later walk of it to read past.
  EXPECT_EQ(xbase::Table::open(schema::fileIn(folder, "reqtmp.dbf"))->recordCount(), 0u);
}

// "S&end" on Ctrl+E works from the box the person is typing in, however the
// box would use the key (on X11 a text box takes Ctrl+E to the end of its
// line), and decides a client name typed there as the button does.
TEST_F(NewRequestWindow, CtrlESendsFromTheBoxBeingTypedIn) {
  w()->show();
  const std::pair<const char*, QWidget*> boxes[] = {
      {"client", w()->DBLookupClient}, {"object", w()->MObjet}, {"description", w()->DBRichDemande}};
  int sent = 0;
  for (const auto& [name, box] : boxes) {
    SCOPED_TRACE(name);
    QApplication::setActiveWindow(w());
    w()->DBLookupClient->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "gagnon");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "A01"));
    ASSERT_TRUE(pick(w()->wwDBLookupCombo1, "LOC_NO_AUT", "0000050"));
    QApplication::setActiveWindow(w());
    w()->MObjet->setFocus();
    QTest::keyClicks(w()->MObjet, name);
    box->setFocus();
    QWidget* typing = QApplication::focusWidget();
    ASSERT_TRUE(typing == box || box->isAncestorOf(typing));
    // The name typed again, not taken by Enter or Tab.
    if (box == w()->DBLookupClient) {
      w()->DBLookupClient->lineEdit()->selectAll();
      QTest::keyClicks(typing, "gagnon marc");
    }
    testing::claimCtrlKeys(typing);
    QTest::keyClick(typing, Qt::Key_E, Qt::ControlModifier);
    const QString no1 = QStringLiteral("%1").arg(++sent, 6, 10, QLatin1Char('0'));
    ASSERT_EQ(w()->lastSaved(), no1) << dialogs.lastText().toStdString();
    const auto row = savedRow(folder, "A01", no1);
    EXPECT_EQ(row.at("CLIENT_NUM"), "00000050");
    EXPECT_EQ(row.at("OBJET").toLower(), name);
  }
}

// A description brought past its limit, pasted or set by an assistive tool,
// is cut at the box at once (what it shows is what Send saves), with the
// notice once.
TEST_F(NewRequestWindow, ALongDescriptionPastedOrSetIsCutAtTheBoxWithTheNotice) {
  w()->show();
  const QString text(30000, u'd');
  const std::pair<const char*, std::function<bool()>> ways[] = {
      {"pasted",
       [&] {
         QApplication::clipboard()->setText(text);
         w()->DBRichDemande->paste();
         return true;
       }},
      {"set by an assistive tool", [&] { return testing::setTextAsAssistiveTool(w()->DBRichDemande, text); }},
  };
  int sent = 0;
  for (const auto& [how, bring] : ways) {
    SCOPED_TRACE(how);
    typeRequest();
    const qsizetype told = dialogs.texts().count(widgets::kMemoTooLong);
    ASSERT_TRUE(bring());
    QCoreApplication::processEvents();
    EXPECT_EQ(w()->DBRichDemande->visibleLength(), widgets::kMemoWarnLength);
    EXPECT_EQ(dialogs.texts().count(widgets::kMemoTooLong) - told, 1);
    w()->FileSendItem->trigger();
    const QString no1 = QString("%1").arg(++sent, 6, 10, QChar('0'));
    ASSERT_EQ(w()->lastSaved(), no1) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.texts().count(widgets::kMemoTooLong) - told, 1) << "told again at Send";
    const auto row = savedRow(folder, "A01", no1);
    EXPECT_EQ(rtf::toText(row.at("DESCRIPTIO").toLatin1()).size(), widgets::kMemoWarnLength);
  }
}

// Station A types a request for a person whom station B (another process)
// deletes meanwhile: A's Send finds her gone, says so and saves nothing; the
// typed request stays on the screen.
TEST_F(NewRequestWindow, ARequesterDeletedByAnotherStationBeforeSendIsRefused) {
  w()->show();
  typeRequest();
  ASSERT_EQ(w()->requester().clientNum, "00000050");
  const pid_t station = fork();
  ASSERT_GE(station, 0);
  if (station == 0) {
    int status = 1;
    try {
      xbase::Dataset clients;
      clients.setDatabasePath(folder);
      clients.setTableName("clients");
      clients.open();
      if (clients.locate({"CLIENT_NUM"}, {"00000050"})) {
        clients.remove();
        status = 0;
      }
    } catch (const std::exception&) {
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(station, &status, 0), station);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other station deleted nobody";
  w()->FileSendItem->trigger();
  EXPECT_EQ(dialogs.lastText(), kRequesterGoneMessage);
  EXPECT_TRUE(w()->lastSaved().isEmpty());
  EXPECT_EQ(xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"))->recordCount(), 0u);
  EXPECT_EQ(w()->MObjet->text().toLower(), "leak");
}

// A name that is no one in the list is shown as typed but chosen by no one:
// the window says so and saves nothing.
TEST_F(NewRequestWindow, ATypedNameThatIsNoOneSavesNothing) {
  w()->show();
  w()->DBLookupClient->setFocus();
  QTest::keyClicks(w()->DBLookupClient, "Zorro");
  QTest::keyClick(w()->DBLookupClient, Qt::Key_Return);
  ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "A01"));
  appState().NoCompagnieClient = "0000000050";
  w()->CheckLocalisationClick();
  ASSERT_TRUE(pick(w()->wwDBLookupCombo1, "LOC_NO_AUT", "0000050"));
  ASSERT_TRUE(testing::setTextAsAssistiveTool(w()->MObjet, "leak"));
  w()->FileSendItem->trigger();
  EXPECT_EQ(dialogs.lastText(), widgets::kRedXMessage);
  EXPECT_TRUE(w()->XClient->isVisible());
  EXPECT_TRUE(w()->lastSaved().isEmpty());
  EXPECT_EQ(xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"))->recordCount(), 0u);
}

// A client chosen by company is the requester, and a look at the employee's
// card does not change that; the header names him.
TEST_F(NewRequestWindow, AClientChosenByCompanySavesWithAnEmployeeAssigned) {
  w()->show();
  QTest::mouseClick(w()->CheckCom_L_Nane, Qt::LeftButton);
  ASSERT_TRUE(w()->LookupCbComp->isVisible());
  ASSERT_TRUE(pick(w()->LookupCbComp, "CLIENT_NUM", "00000050"));
  EXPECT_EQ(w()->LF_Name->text(), "  Acme (Gagnon, Marc) Tel.: (514) 555-1234");
  ASSERT_TRUE(pick(w()->DBLookupService, "CODE_SER", "A01"));
  ASSERT_TRUE(pick(w()->wwDBLookupCombo1, "LOC_NO_AUT", "0000050"));
  w()->MObjet->setFocus();
  QTest::keyClicks(w()->MObjet, "leak");
  w()->DBRichDemande->setFocus();
  ASSERT_TRUE(pick(w()->DBComboFourInt, "CLIENT_NUM", "00000061"));
  EXPECT_TRUE(w()->TB_FicheEmpl->isVisible());
  auto* card = new CardStandIn;
  windows().add(windowName::ClientFicheDet, card);
  w()->TB_FicheEmpl->click();
  w()->TB_FicheClient->click();
  EXPECT_EQ(card->shown, QStringList({"00000061 employee", "00000050 client"}));
  EXPECT_EQ(w()->requester().clientNum, "00000050");
  w()->TB_Expedition->click();
  ASSERT_EQ(w()->lastSaved(), "000001") << dialogs.lastText().toStdString();
  const auto row = savedRow(folder, "A01", "000001");
  EXPECT_EQ(row.at("CLIENT_NUM"), "00000050");
  EXPECT_EQ(row.at("COMPAGNY"), "Acme");
  EXPECT_EQ(row.at("OBJET"), "Leak");  // the first letter raised on leaving
  EXPECT_EQ(row.at("ASS_LF_NUM"), "00000061");
  EXPECT_EQ(row.at("SEE_REQ"), "5");
  EXPECT_EQ(row.at("OTHE_LNAME"), "Boss");
  EXPECT_EQ(row.at("PRIORITY"), "2");
  // Ready for the next one.
  EXPECT_TRUE(w()->MObjet->text().isEmpty());
  EXPECT_TRUE(w()->LookupCbComp->value().isEmpty());
  EXPECT_FALSE(w()->DBComboPriority->isVisible());
}

TEST_F(NewRequestWindow, ClosingAsksAboutWhatWasTyped) {
  w()->show();
  // Only the description: incomplete; No keeps the window open.
  QTest::keyClicks(w()->DBRichDemande, "x");
  dialogs.answerNo();
  w()->TB_Exit->click();
  EXPECT_EQ(dialogs.lastText(), kNewRequestQuitQuestion);
  EXPECT_TRUE(w()->isVisible());
  // Complete: Yes saves it, without anything else shown.
  typeRequest();
  dialogs.clear();
  dialogs.answerYes();
  QTest::keyClick(w()->MObjet, Qt::Key_Escape);
  EXPECT_FALSE(w()->isVisible());
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(), kNewRequestSaveQuestion);
  EXPECT_EQ(savedRow(folder, "A01", "000001").at("OBJET"), "Leak");
}

TEST_F(NewRequestWindow, EraseStartsAFreshRequestWithNothingToAskAbout) {
  w()->show();
  typeRequest();
  ASSERT_TRUE(pick(w()->DBComboFourInt, "CLIENT_NUM", "00000061"));
  w()->TB_Annul->click();
  EXPECT_TRUE(w()->MObjet->text().isEmpty());
  EXPECT_TRUE(w()->DBLookupService->value().isEmpty());
  EXPECT_TRUE(w()->DBLookupClient->value().isEmpty());
  EXPECT_FALSE(w()->DBComboFourInt->isVisible());
  EXPECT_EQ(w()->DBRichDemande->height(), 180);
  w()->close();
  EXPECT_FALSE(w()->isVisible());
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_EQ(xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"))->recordCount(), 0u);
}

// The schedule button seeds a planned request from what was typed; the
// request itself is not saved, and a saved schedule starts a fresh one.
TEST_F(NewRequestWindow, TheScheduleButtonHandsTheTypedRequestToThePlanner) {
  auto* planner = new PlannerStandIn;
  windows().add(windowName::Shc_edDef, planner);
  w()->show();
  w()->TB_Sch->click();  // nothing typed: nothing asked
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_TRUE(planner->seeds.empty());
  typeRequest();
  ASSERT_TRUE(pick(w()->DBComboFourInt, "CLIENT_NUM", "00000061"));
  planner->save = false;  // dropped in the editor: the request stays as typed
  w()->TB_Sch->click();
  ASSERT_EQ(planner->seeds.size(), 1u);
  EXPECT_EQ(w()->MObjet->text(), "leak");
  planner->save = true;
  w()->TB_Sch->click();
  ASSERT_EQ(planner->seeds.size(), 2u);
  const schema::MemoryRow& seed = planner->seeds.back();
  EXPECT_EQ(appState().ModeSchedule, 1);
  EXPECT_EQ(seed.text("CLIENT_NUM"), "00000050");
  EXPECT_EQ(seed.text("CODE_SERV"), "A01");
  EXPECT_EQ(seed.text("OBJET"), "Leak");
  EXPECT_EQ(seed.text("ASS_LF_NUM"), "00000061");
  EXPECT_EQ(seed.text("OTHE_LNAME"), "Boss");
  EXPECT_EQ(seed.text("NO1"), "");
  EXPECT_TRUE(w()->MObjet->text().isEmpty());
  EXPECT_TRUE(w()->DBLookupService->value().isEmpty());
  EXPECT_EQ(xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"))->recordCount(), 0u);
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A new user on a practice database files a request from the menu and finds
// it in his own list.
using NewRequestAsANewUser = testing::WindowTest;

TEST_F(NewRequestAsANewUser, ARequesterFilesARequestAndSeesItInHisList) {
  registerRequestWindows();
  const QString requester = "00000018";
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn(requester, &data));
  ASSERT_EQ(appState().StatutUsager, "C");
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  menu->GroupeClick(1);
  auto* w = windows().get<TClientRequestNew>(windowName::ClientRequestNew);
  ASSERT_TRUE(w && w->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_FALSE(w->DBLookupClient->isVisible());
  EXPECT_TRUE(w->LF_Name->text().startsWith("  ")) << w->LF_Name->text().toStdString();

  ASSERT_TRUE(pick(w->DBLookupService));
  const QString code = w->DBLookupService->value();
  if (w->wwDBLookupCombo1->lookupModel()->rowCount() == 0)
    QTest::mouseClick(w->wwCheckLocation, Qt::LeftButton);
  ASSERT_TRUE(pick(w->wwDBLookupCombo1));
  w->MObjet->setFocus();
  QTest::keyClicks(w->MObjet, "the heating is off");
  QTest::keyClicks(w->DBRichDemande, "Since this morning.");
  w->TB_Expedition->click();
  const QString number = w->lastSaved();
  ASSERT_FALSE(number.isEmpty()) << dialogs.lastText().toStdString();
  EXPECT_TRUE(w->DBLookupService->value().isEmpty());
  QTest::keyClick(w->DBLookupService, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(menu->isVisible());

  menu->GroupeClick(2);
  auto* list = qobject_cast<TClientSeeReqest1er*>(windows().find(windowName::ClientSeeReqest1er));
  ASSERT_TRUE(list && list->isVisible());
  ASSERT_TRUE(list->DBLookupComboBox1->selectValue(code));
  list->DBLookupComboBox1CloseUp();
  widgets::DatasetModel* rows = list->DBGridReq->datasetModel();
  ASSERT_GT(rows->rowCount(), 0);
  // Newest first: his new request heads the list.
  EXPECT_EQ(rows->fieldValue(0, "NO1").trimmed(), number);
  EXPECT_EQ(rows->fieldValue(0, "OBJET").trimmed(), "The heating is off");
  EXPECT_EQ(rows->fieldValue(0, "CLIENT_NUM").trimmed(), requester);
  EXPECT_EQ(rows->fieldValue(0, "PRIORITY").trimmed(), "2");
  // His finished requests say when as dates, every column whole.
  int finished = 0;
  for (int r = 0; r < rows->rowCount(); ++r) finished += !rows->fieldValue(r, "DATE_EXEC").isEmpty();
  EXPECT_GT(finished, 0) << "the practice requester has finished requests";
  EXPECT_TRUE(testing::faultless(list));
  list->close();
}

TEST_F(NewRequestAsANewUser, ADirectorAssignsANewRequestAndSeesItInTheStaffListAtOnce) {
  registerRequestWindows();
  requestListFilter() = RequestListFilter{};
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn("00000006", &data));  // the first service's director
  ASSERT_EQ(appState().StatutUsager, "D");
  const QString service = appState().CodeService;
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* list = windows().get<TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(list && list->isVisible());
  QString number, employee;
  testing::onModal([&](QWidget* shown) {
    auto* w = qobject_cast<TClientRequestNew*>(shown);
    ASSERT_TRUE(w);
    ASSERT_TRUE(pick(w->DBLookupClient));
    ASSERT_TRUE(pick(w->DBLookupService, "CODE_SER", service));
    ASSERT_TRUE(w->DBComboFourInt->isVisible()) << "a director dispatches in his own service";
    if (w->wwDBLookupCombo1->lookupModel()->rowCount() == 0)
      QTest::mouseClick(w->wwCheckLocation, Qt::LeftButton);
    ASSERT_TRUE(pick(w->wwDBLookupCombo1));
    w->MObjet->setFocus();
    QTest::keyClicks(w->MObjet, "broken lock");
    w->DBRichDemande->setFocus();
    ASSERT_TRUE(pick(w->DBComboFourInt));
    employee = w->DBComboFourInt->value();
    w->TB_Expedition->click();
    number = w->lastSaved();
    w->TB_Exit->click();
  });
  QTest::mouseClick(list->BT_NewReq, Qt::LeftButton);
  ASSERT_FALSE(number.isEmpty()) << dialogs.lastText().toStdString();
  EXPECT_TRUE(list->isVisible());
  // The list ran its query again: the new request is its first row.
  RequestGridModel* m = list->gridModel();
  ASSERT_GT(m->rowCount(), 0);
  EXPECT_EQ(m->text(0, "NO1"), number);
  EXPECT_EQ(m->text(0, "ASS_LF_NUM"), employee);
  EXPECT_EQ(m->text(0, "SEE_REQ"), "5");
  EXPECT_EQ(m->text(0, "OBJET"), "Broken lock");
  list->close();
  EXPECT_TRUE(menu->isVisible());
}

// A director on a practice database files a request as a new user would:
// the client typed and taken by Enter without opening the list, the object
// dictated (set without a key); the saved row names that client and holds
// that object.
TEST_F(NewRequestAsANewUser, ADirectorsTypedClientAndDictatedObjectAreSaved) {
  registerRequestWindows();
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn("00000006", &data));
  ASSERT_EQ(appState().StatutUsager, "D");
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  menu->GroupeMouseMove(1);
  menu->ActionClick(1);
  auto* w = windows().get<TClientRequestNew>(windowName::ClientRequestNew);
  ASSERT_TRUE(w && w->isVisible());
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  // A practice client typed by his last and first names (a namesake shares
  // the last one), written in plain letters.
  widgets::DatasetModel* clients = w->DBLookupClient->lookupModel();
  QString lastName, typed, clientNum;
  for (int r = 0; r < clients->rowCount() && clientNum.isEmpty(); ++r) {
    const QString name = clients->fieldValue(r, "L_NAME").trimmed();
    const QString whole = name + " " + clients->fieldValue(r, "F_NAME").trimmed();
    if (!name.isEmpty() && whole.toLatin1() == whole.toUtf8()) {
      lastName = name;
      typed = whole;
      clientNum = clients->fieldValue(r, "CLIENT_NUM").trimmed();
    }
  }
  ASSERT_FALSE(clientNum.isEmpty());

  w->DBLookupClient->setFocus();
  QTest::keyClicks(w->DBLookupClient, typed);
  QTest::keyClick(w->DBLookupClient, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->requester().clientNum == clientNum; }, 10000))
      << "the typed client never became the requester";
  EXPECT_TRUE(w->LF_Name->text().contains(lastName)) << w->LF_Name->text().toStdString();
  ASSERT_TRUE(pick(w->DBLookupService, "CODE_SER", appState().CodeService) || pick(w->DBLookupService));
  if (w->wwDBLookupCombo1->lookupModel()->rowCount() == 0)
    QTest::mouseClick(w->wwCheckLocation, Qt::LeftButton);
  ASSERT_TRUE(pick(w->wwDBLookupCombo1));
  ASSERT_TRUE(testing::setTextAsAssistiveTool(w->MObjet, "dictated leak"));
  w->FileSendItem->trigger();
  ASSERT_FALSE(w->lastSaved().isEmpty()) << dialogs.lastText().toStdString();
  const auto row = savedRow(data, appState().CodeServiceSaisie, w->lastSaved());
  EXPECT_EQ(row.at("CLIENT_NUM"), clientNum);
  EXPECT_EQ(row.at("L_NAME"), lastName);
  EXPECT_EQ(row.at("OBJET"), "Dictated leak");
}

}  // namespace
}  // namespace velm::requests
