/*
 * Drives the main menu through its public slots, its mouse and keyboard events and the shared
 * application state, and checks what each role sees, what each action dispatches and what closing
 * writes. The MainMenuWindow fixture fills the application state with a user, a service and
 * companies, builds one TMain and registers it as "Main", so dispatched keys can find module
 * windows the tests register by name. Each test enters a role through enterAs before hovering or
 * clicking. The daily generation hook and the structure tool runner are replaced inside tests and
 * put back afterwards. The last test starts the whole program on a practice database and logs in
 * as each role.
 */
#include "shell/ui/TMain.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <optional>
#include <set>

#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/ini.h"
#include "schema/datafolder.h"
#include "schema/demo.h"
#include "shell/core/AppState.h"
#include "shell/core/MainMenu.h"
#include "shell/core/MenuRules.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TLogin.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "xbase/env.h"

namespace velm::shell {

// A module window of a later issue, standing in to see what the menu hands
// over to it.
class FakeModule : public QWidget, public MenuTarget {
  Q_OBJECT
 public:
  // Records every key in arrival order, so a test sees both that the menu prepared the window and
  // how often; DoubleClickDispatchesOnce depends on the count being one.
  void prepareForMenu(int key) override { keys.push_back(key); }
  // Empty means the menu never handed this window a key.
  std::vector<int> keys;
};

// The user card, standing in with its all-workplaces check.
class FakeCard : public QWidget, public AllWorkplacesChoice {
  Q_OBJECT
 public:
  // The flag the test sets; ClosingWritesTheUserSettings expects it written as "1" under USER VAR
  // when the menu closes.
  bool LocalisationAll() const override { return checked; }
  bool checked = false;
};

namespace {

// The places of the action pictures on the 734 x 552 background.
const std::map<int, QPoint> kFourColumn = {{1, {144, 135}}, {2, {183, 231}}, {3, {243, 324}},
                                           {4, {321, 411}}, {5, {424, 231}}, {6, {424, 135}}};
// Used only for the director's group 1, which shows seven actions: places 2 and 3 move and place 7
// goes between them, while places 1, 4, 5 and 6 keep the same points as in kFourColumn, which has
// no place 7.
const std::map<int, QPoint> kFiveRows = {{1, {144, 135}}, {2, {174, 204}}, {7, {210, 273}}, {3, {261, 342}},
                                         {4, {321, 411}}, {5, {424, 231}}, {6, {424, 135}}};

// role -> group -> (action -> place)
using RoleTable = std::map<int, std::map<int, int>>;
// The place is not always the action's number: the receptionist's group 1 puts action 6 in place 3
// and action 5 in place 4, and the administrator's action 5 sits in place 6. The requester 'C' is
// absent because his actions are group pictures, checked in RequesterGroupsAreHisActions.
const std::map<char, RoleTable> kVisible = {
    {'R', {{1, {{1, 1}, {2, 2}, {6, 3}, {5, 4}}}, {2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}}}},
    {'E', {{1, {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}}}, {2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}}}},
    {'D',
     {{1, {{1, 1}, {2, 2}, {7, 7}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
      {2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {3, {{2, 2}, {3, 3}}}}},
    {'A',
     {{1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}}},
      {2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {3, {{1, 1}, {2, 2}, {3, 3}}},
      {4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}}}},
};

// Each test gets its own menu on a temporary folder, with the service "Buildings" of "Org" and the
// user's company "Acme" that the status lines in RoleTexts are built from.
class MainMenuWindow : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The INI folder must exist before any test reads or writes the shared or the user's settings
    // file under it.
    ASSERT_TRUE(QDir().mkpath(root() + "INI"));
    AppState& s = appState();
    s.CheminData = root();
    s.UsagerWindows = "tester";
    s.NomService = "Buildings";
    s.CompagnieService = "Org";
    s.CompagnieUsager = "Acme";
    // Registered as "Main" so the menu is found through the registry's contracts and so
    // EcranAppelant can be compared with that name after a dispatch.
    menu = new TMain;
    windows().add("Main", menu);
  }
  void TearDown() override {
    // Puts back a hook that returns an empty report, so a lambda that captured a finished test's
    // locals by reference is never called by a later test.
    plannedRequestGeneration() = [](AppState&, GenerationProgress&) { return GenerationReport{}; };
    WindowTest::TearDown();
  }
  // Resets any fixed group and opens with no services and no choice, so the menu is laid out at
  // once. The service code matters to the daily generation: a new code with a staff role runs it
  // again.
  void enterAs(char role, const QString& service = {}) {
    AppState& s = appState();
    s.StatutUsager = QString(QChar(role));
    s.CodeService = s.CodeServiceDemande = service;
    s.GroupeVerrouille = 0;
    menu->opened({}, false);
  }
  // The dispatcher looks windows up by name, so a key leading to this name reaches the returned
  // window.
  FakeModule* module(const QString& name) {
    auto* w = new FakeModule;
    windows().add(name, w);
    return w;
  }
  // Group numbers 1 to 4 whose normal picture is visible.
  std::set<int> visibleGroups() const {
    std::set<int> g;
    for (int i = 0; i < 4; ++i)
      if (menu->btGroupe[i].E->isVisible()) g.insert(i + 1);
    return g;
  }
  // Maps each visible action (1 to 7) to the place whose point equals its picture's position, or
  // to 0 when none matches, so a misplaced action fails the comparison instead of being dropped.
  // Each action's caption must sit 40 pixels to the right of its picture and the description 18
  // pixels below the caption.
  std::map<int, int> visibleActions(const std::map<int, QPoint>& places) const {
    std::map<int, int> shown;
    for (int a = 1; a <= 7; ++a) {
      if (!menu->btAction[a - 1].E->isVisible()) continue;
      EXPECT_TRUE(menu->laAction[a - 1]->isVisible()) << a;
      const QPoint at = menu->btAction[a - 1].E->pos();
      int place = 0;
      for (const auto& [p, point] : places)
        if (point == at) place = p;
      shown[a] = place;
      EXPECT_EQ(menu->laAction[a - 1]->pos(), at + QPoint(40, 0)) << a;
      EXPECT_EQ(menu->laActionTxt[a - 1]->pos(), at + QPoint(40, 18)) << a;
    }
    return shown;
  }

  TMain* menu = nullptr;
};

TEST_F(MainMenuWindow, EachRoleSeesItsGroupsAndActionsInTheirPlaces) {
  for (const auto& [role, groups] : kVisible) {
    SCOPED_TRACE(role);
    enterAs(role);
    std::set<int> expectedGroups;
    for (const auto& [g, actions] : groups) expectedGroups.insert(g);
    EXPECT_EQ(visibleGroups(), expectedGroups);
    EXPECT_TRUE(menu->txtStatut->isVisible());
    for (const auto& [g, actions] : groups) {
      SCOPED_TRACE(g);
      menu->GroupeMouseMove(g);
      // The current group is kept as the group times ten: hovering group 3 gives 30.
      EXPECT_EQ(appState().GroupeCourant, g * 10);
      EXPECT_TRUE(menu->btGroupe[g - 1].A->isVisible());
      // Only the director's group 1 is in five rows; every other group uses the four-column
      // places.
      const bool five = role == 'D' && g == 1;
      EXPECT_EQ(visibleActions(five ? kFiveRows : kFourColumn), actions);
    }
  }
}

// Captions keep their "\r\n" line breaks; a null group3 means that caption is not checked for the
// role.
TEST_F(MainMenuWindow, RoleTexts) {
  const struct {
    char role;
    const char* status;
    const char* group1;
    const char* group3;
  } cases[] = {
      {'C', "Client : Acme", "Create a \r\nnew work\r\norder", "Edit your\r\ncontact information"},
      {'R', "Receptionist : Buildings, Org", "Work order\r\nmanagement", nullptr},
      {'E', "Employee : Buildings, Org", "Work order\r\nmanagement", nullptr},
      {'D', "Director : Buildings, Org", "Work order\r\nmanagement", "Service\r\nadministration"},
      {'A', "Velmorant administrator ", "Work order\r\nmanagement", "Services\r\nadministration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    enterAs(c.role);
    EXPECT_EQ(menu->txtStatut->text(), c.status);
    EXPECT_EQ(menu->LaGroupe[0]->text(), c.group1);
    if (c.group3) {
      EXPECT_EQ(menu->LaGroupe[2]->text(), c.group3);
    }
    // The fourth group's caption shows for the administrator alone.
    EXPECT_EQ(menu->LaGroupe[3]->isVisible(), c.role == 'A');
    if (c.role == 'A') {
      EXPECT_EQ(menu->LaGroupe[3]->text(), "System\r\nadminstration");
    }
    // Group 1 and its first action are highlighted after the layout.
    EXPECT_EQ(menu->LaGroupe[0]->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    // Highlight colours: cyan for the current group and blue for the current action; an action
    // that is not highlighted is dark blue, as StaffHoverLockAndDispatch checks.
    EXPECT_EQ(menu->laAction[0]->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(appState().GroupeCourant, 10);
    EXPECT_EQ(appState().ActionCourante, 1);
  }
  // The director's action 7 of group 1 and 3 of group 3.
  enterAs('D');
  // Arrays are indexed by action minus one, so index 6 is action 7.
  EXPECT_EQ(menu->laAction[6]->text(), "Internet requests");
  EXPECT_EQ(menu->laActionTxt[6]->text(), "Recover the Requests provided in\r\nthe forms on the website.");
  menu->GroupeMouseMove(3);
  EXPECT_EQ(menu->laAction[2]->text(), "External suppliers");
}

// A requester gets no action pictures at all; only the captions of actions 2 and 3 show, and
// action 4's stays hidden.
TEST_F(MainMenuWindow, RequesterGroupsAreHisActions) {
  enterAs('C');
  for (int a = 0; a < 7; ++a) EXPECT_FALSE(menu->btAction[a].E->isVisible()) << a;
  EXPECT_EQ(menu->laAction[1]->text(), "Consult your requests");
  EXPECT_TRUE(menu->laAction[2]->isVisible());
  EXPECT_FALSE(menu->laAction[3]->isVisible());

  FakeModule* own = nullptr;
  // The window is built by the factory only when it is dispatched, so own staying null means
  // nothing was opened.
  windows().setFactory(windowName::ClientSeeReqest1er, [&] {
    own = new FakeModule;
    return own;
  });
  // A click on group 2's picture dispatches key 22: his own requests.
  QTest::mouseClick(menu->btGroupe[1].E, Qt::LeftButton);
  // The key is the current group plus the action: clicking group 2's picture gives 22, as group
  // 1's action 2 gives 12 below.
  ASSERT_TRUE(own);
  EXPECT_EQ(own->keys, std::vector<int>{22});
  EXPECT_TRUE(own->isVisible());
  EXPECT_FALSE(menu->isVisible());
  // The hand-over values the opened window reads: the calling window's name and a screen code of
  // 0.
  EXPECT_EQ(appState().EcranAppelant, "Main");
  EXPECT_EQ(appState().CodeEcran, 0);
}

TEST_F(MainMenuWindow, StaffHoverLockAndDispatch) {
  FakeModule* clients = module(windowName::AdminClient1er);
  FakeModule* resolve = module(windowName::Resolve);
  enterAs('R');
  // A known position, so the top and left handed over to the module can be compared with it.
  menu->move(200, 150);

  // A click fixes group 2; the mouse over group 1 changes nothing until the
  // group is released by a second click.
  menu->GroupeClick(2);
  // A click fixes the group and shows its clicked picture.
  EXPECT_EQ(appState().GroupeVerrouille, 2);
  EXPECT_TRUE(menu->btGroupe[1].C->isVisible());
  EXPECT_EQ(appState().GroupeCourant, 20);
  // While group 2 is fixed, hovering group 1 leaves the current group at 20.
  menu->GroupeMouseMove(1);
  EXPECT_EQ(appState().GroupeCourant, 20);
  // A second click on the same group releases it and hides the clicked picture.
  menu->GroupeClick(2);
  EXPECT_EQ(appState().GroupeVerrouille, 0);
  EXPECT_FALSE(menu->btGroupe[1].C->isVisible());
  menu->GroupeMouseMove(1);
  EXPECT_EQ(appState().GroupeCourant, 10);

  // Hover an action, then the background.
  menu->ActionMouseMove(2);
  // Hovering an action makes it current and shows its highlighted picture in blue.
  EXPECT_EQ(appState().ActionCourante, 2);
  EXPECT_TRUE(menu->btAction[1].A->isVisible());
  EXPECT_EQ(menu->laAction[1]->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  // The background clears the current action to 0 and puts its caption back to dark blue.
  menu->FondMouseMove();
  EXPECT_EQ(appState().ActionCourante, 0);
  EXPECT_FALSE(menu->btAction[1].A->isVisible());
  EXPECT_EQ(menu->laAction[1]->palette().color(QPalette::WindowText), QColor(0, 0, 128));

  // A receptionist's group 1 shows no action 3: it is never dispatched.
  menu->ActionClick(3);
  // The receptionist's group 1 shows actions 1, 2, 5 and 6 only, so the click on action 3 hands
  // the Resolve window nothing.
  EXPECT_TRUE(resolve->keys.empty());
  EXPECT_FALSE(resolve->isVisible());
  EXPECT_TRUE(menu->isVisible());

  // A window of a later issue that is not built: nothing opens, the menu stays.
  menu->ActionClick(2);  // key 12
  // Key 12 has no registered window here, so the menu stays visible.
  EXPECT_TRUE(menu->isVisible());

  // Key 22 opens the client list with the menu's position handed over.
  menu->GroupeMouseMove(2);
  // After hovering group 2, action 2 gives key 22, the client list registered at the start of the
  // test.
  menu->ActionClick(2);
  EXPECT_EQ(clients->keys, std::vector<int>{22});
  EXPECT_TRUE(clients->isVisible());
  EXPECT_FALSE(menu->isVisible());
  // The menu's own position is handed over so the module can open where the menu was.
  EXPECT_EQ(appState().HautFenetre, menu->y());
  EXPECT_EQ(appState().GaucheFenetre, menu->x());
  EXPECT_EQ(appState().EcranAppelant, "Main");
}

// A screen reader names every picture of the menu by its caption, and the
// keyboard reaches them: Tab moves as the mouse does, Enter clicks.
TEST_F(MainMenuWindow, PicturesAreNamedAndReachedByTheKeyboard) {
  FakeModule* clients = module(windowName::AdminClient1er);
  enterAs('R');
  // The menu must be the active window for focus events and key clicks to reach its pictures.
  QApplication::setActiveWindow(menu);
  // The name a screen reader announces for a widget.
  const auto spoken = [](QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
  };
  EXPECT_EQ(spoken(menu->btExit.E), "Exit");
  EXPECT_EQ(spoken(menu->btMinimize.E), "Minimize");
  EXPECT_EQ(spoken(menu->btHelp.E), "Help");
  EXPECT_EQ(spoken(menu->DBLookupService), "Service");
  for (int g = 0; g < 4; ++g) {
    if (!menu->btGroupe[g].E->isVisible()) continue;
    // A group's name is its caption with the "\r\n" breaks collapsed to single spaces.
    EXPECT_EQ(spoken(menu->btGroupe[g].E), menu->LaGroupe[g]->text().simplified()) << g;
    EXPECT_FALSE(spoken(menu->btGroupe[g].E).isEmpty()) << g;
  }
  menu->GroupeMouseMove(2);
  for (int a = 0; a < 7; ++a) {
    if (menu->btAction[a].E->isVisible()) {
      // An action's name is its caption unchanged.
      EXPECT_EQ(spoken(menu->btAction[a].E), menu->laAction[a]->text()) << a;
    }
  }

  // Group 1's picture takes the focus, then group 2's, then Enter on action
  // 2 opens it.
  for (int g : {0, 1}) {
    // Focus arriving by Tab acts as the mouse does: the current group becomes 10, then 20.
    EXPECT_TRUE(menu->btGroupe[g].E->focusPolicy() & Qt::TabFocus);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(menu->btGroupe[g].E, &in);
    EXPECT_EQ(appState().GroupeCourant, (g + 1) * 10);
  }
  // Return on group 2's action 2 dispatches key 22, as a click would.
  QTest::keyClick(menu->btAction[1].E, Qt::Key_Return);
  EXPECT_EQ(clients->keys, std::vector<int>{22});
  EXPECT_TRUE(clients->isVisible());
}

TEST_F(MainMenuWindow, InternetRequestsNeedTheMessenger) {
  FakeModule* transfer = module(windowName::FTPForm);
  enterAs('D');
  // Key 17 without the messenger's version in the shared settings: a warning, the transfer window
  // stays closed and the menu stays open.
  menu->ActionClick(7);
  EXPECT_TRUE(dialogs.lastText().startsWith("The last version of the messenger Velcourier has not been started"));
  EXPECT_FALSE(transfer->isVisible());
  EXPECT_TRUE(menu->isVisible());

  // With this version written in the shared settings file, action 7 opens the transfer window
  // without any message.
  testing::writeFile(dir.path() + "/INI/!Velmor.INI", "[Rezuzezov]\r\nVersion =5.3.3\r\n");
  dialogs.clear();
  menu->ActionMouseMove(1);
  menu->ActionClick(7);
  EXPECT_TRUE(dialogs.texts().isEmpty());
  EXPECT_TRUE(transfer->isVisible());
  // The dispatch marks the opened window as freshly opened.
  EXPECT_TRUE(appState().FreshOpen);
}

TEST_F(MainMenuWindow, MaintenanceNeedsTheStructureTool) {
  AppState& s = appState();
  // Both folders are under the temporary folder, so the tool looked for is the local disk's
  // "Velmor/TOOLS/velmgen".
  s.DisqueLocal = dir.path() + "/local/";
  s.CheminProgramme = dir.path() + "/program/";
  FakeModule* login = module(windowName::Login);
  enterAs('A');
  menu->GroupeMouseMove(4);
  // Group 4's action 3 is the maintenance; without the tool folder it warns about missing folders
  // and the menu stays.
  menu->ActionClick(3);
  EXPECT_TRUE(dialogs.lastText().startsWith("The flowing folders are not found or incomplete :"));
  EXPECT_TRUE(menu->isVisible());

  const QString tool = s.DisqueLocal + "Velmor/TOOLS/velmgen";
  QDir().mkpath(s.DisqueLocal + "Velmor/TOOLS");
  testing::writeFile(tool, "#!/bin/sh\n");
  // The tool must be executable to be found and run.
  QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);
  QStringList runs;
  // The real runner is kept and put back right after the click, so the later parts of this test
  // run the tool as a process of its own.
  const TMain::StructureToolRun program = TMain::structureToolRun();
  TMain::structureToolRun() = [&](const QString& t, const QString& data) {
    runs << t;
    testing::writeFile(data + "STRU.TXT", "structure");
  };
  menu->ActionClick(3);
  TMain::structureToolRun() = program;
  EXPECT_EQ(runs, QStringList{tool});
  EXPECT_FALSE(QFile::exists(s.CheminData + "STRU.TXT"));  // no developer marker
  // After the maintenance the user must log in again: the login shows and the menu is hidden with
  // its groups cleared.
  EXPECT_TRUE(login->isVisible());                         // the user logs in again
  EXPECT_FALSE(menu->isVisible());
  EXPECT_FALSE(menu->btGroupe[0].E->isVisible());

  // The tool as a process of its own: while it runs a modal notice over the
  // menu says why it waits (it is not frozen without a word); its structure
  // file is taken once it ends.
  testing::writeFile(tool,
                     "#!/bin/sh\ni=0\nwhile [ ! -f \"$2go\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                     "printf structure > \"$2STRU.TXT\"\n");
  // The script waits for a "go" file in the data folder given as its second argument, at most 1200
  // times 0.05 s, that is 60 seconds, then writes STRU.TXT there.
  login->hide();
  enterAs('A');
  menu->GroupeMouseMove(4);
  bool told = false;
  // A zero-delay timer fires only once an event loop runs while the menu waits for the tool; it
  // checks the notice is the active modal widget, then writes "go" to let the script end.
  QTimer::singleShot(0, menu, [&] {
    const auto* notice = menu->findChild<QProgressDialog*>("StructureToolRunning");
    told = notice && notice->isVisible() && notice->labelText() == kStructureToolRunning &&
           QApplication::activeModalWidget() == notice;
    testing::writeFile(appState().CheminData + "go", "");
  });
  menu->ActionClick(3);
  EXPECT_TRUE(told);
  // The script wrote its structure file, so the missing-file information is not shown.
  EXPECT_NE(dialogs.lastText(), noStructureFileText(appState().CheminData));
  EXPECT_TRUE(login->isVisible());
  // Removes the release file and makes the tool a script that writes nothing, for the last part.
  QFile::remove(appState().CheminData + "go");
  testing::writeFile(tool, "#!/bin/sh\n");

  // Without a structure file after the tool: the information, then the login.
  login->hide();
  // No structure file after the run: the information names the data folder in native separators,
  // then the login shows.
  enterAs('A');
  menu->GroupeMouseMove(4);
  menu->ActionClick(3);
  EXPECT_EQ(dialogs.lastText(), noStructureFileText(appState().CheminData));
  EXPECT_TRUE(dialogs.lastText().contains(QDir::toNativeSeparators(appState().CheminData)));
  EXPECT_TRUE(login->isVisible());
}

// Group 4's action 6; answering No to the question about the mail servers keeps the forms window
// closed and the menu open.
TEST_F(MainMenuWindow, OnlineFormsAskForTheMailSettings) {
  FakeModule* forms = module(windowName::FTPGestForm);
  enterAs('A');
  menu->GroupeMouseMove(4);
  dialogs.answerNo();
  menu->ActionClick(6);
  EXPECT_TRUE(dialogs.lastText().startsWith("You must complet the setup of POP3 and SMTP server"));
  EXPECT_FALSE(forms->isVisible());
  EXPECT_TRUE(menu->isVisible());
}

TEST_F(MainMenuWindow, DailyTriggerGeneratesOnceWithItsProgress) {
  QStringList runs;
  bool barShown = false;
  // Records each run's service code and checks, after one step of three, that the bar shows 1 and
  // the given text.
  plannedRequestGeneration() = [&](AppState& s, GenerationProgress& progress) {
    runs << s.CodeServiceDemande;
    EXPECT_TRUE(progress.menuVisible());
    progress.begin(3, "Generate the planned requests!");
    progress.step();
    barShown = menu->ProgressBarSch->isVisible() && menu->ProgressBarSch->value() == 1 &&
               menu->ProgressBarSchTxt->text() == "Generate the planned requests!";
    progress.end();
    return GenerationReport{3, {}, false};
  };
  // The first director entry for A01 runs the generation; the bar is hidden again once it ends.
  enterAs('D', "A01");
  EXPECT_TRUE(barShown);
  EXPECT_FALSE(menu->ProgressBarSch->isVisible());
  // The same code again does not run; the requester with B02 runs nothing either, so B02 is still
  // new when the employee enters with it.
  enterAs('D', "A01");
  enterAs('C', "B02");
  EXPECT_EQ(runs, QStringList{"A01"});
  enterAs('E', "B02");
  EXPECT_EQ(runs, (QStringList{"A01", "B02"}));
  EXPECT_TRUE(menu->btGroupe[0].E->isVisible());  // the menu is laid out after the generation
}

// A table that fails the generation half-way: the menu is laid out, then
// says why the day's requests were not all generated.
TEST_F(MainMenuWindow, DailyTriggerFailureIsShownOverTheMenu) {
  // The run fails with a locked table; one warning naming that table is expected, over a menu
  // already laid out.
  plannedRequestGeneration() = [](AppState&, GenerationProgress&) -> GenerationReport {
    throw xbase::Error(xbase::ErrorCode::Locked, "table A01SCH.dbf is opened exclusively by another user");
  };
  enterAs('D', "A01");
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastKind(), platform::DialogKind::Warning);
  EXPECT_TRUE(dialogs.lastText().startsWith("The shared table A01SCH.dbf is in use by another workstation"));
  EXPECT_TRUE(menu->btGroupe[0].E->isVisible());
}

// Rows the run skipped are told once, as news rather than a failure; a run
// with nothing to tell is silent.
TEST_F(MainMenuWindow, DailyTriggerReportIsShownOnce) {
  // An empty message shows nothing; a message shows as information when the third field is false
  // and as a warning when it is true, its text unchanged.
  const struct {
    GenerationReport report;
    std::optional<platform::DialogKind> kind;
  } cases[] = {
      {{2, {}, false}, std::nullopt},
      {{2, "These planned requests were not generated:\r\n000007: it names no service", false},
       platform::DialogKind::Information},
      {{1, "The generation of the planned requests stopped", true}, platform::DialogKind::Warning},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    plannedRequestGeneration() = [&](AppState&, GenerationProgress&) { return c.report; };
    dialogs.clear();
    // A new service code for each case (S0, S1, S2), so a run already made today never skips the
    // case.
    enterAs('D', QString("S%1").arg(n++));
    if (!c.kind) {
      EXPECT_TRUE(dialogs.shown().empty());
      continue;
    }
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.lastKind(), *c.kind);
    EXPECT_EQ(dialogs.lastText(), c.report.message);
    EXPECT_TRUE(menu->btGroupe[0].E->isVisible());
  }
}

// Settings that cannot be written: the message names the file's folder.
TEST_F(MainMenuWindow, DailyTriggerSettingsFailureIsShown) {
  // A data folder that does not exist, so the settings cannot be written; exactly one message must
  // say so and name that folder.
  appState().CheminData = root() + "nowhere/";
  enterAs('D', "A01");
  const QStringList texts = dialogs.texts();
  ASSERT_EQ(texts.filter("The planned requests of today were not generated").size(), 1)
      << texts.join('|').toStdString();
  EXPECT_TRUE(texts.filter("The planned requests").first().contains("nowhere"));
  EXPECT_TRUE(menu->btGroupe[0].E->isVisible());
}

// Two clicks on an action queued before the first one runs: the window is
// prepared and opened once.
TEST_F(MainMenuWindow, DoubleClickDispatchesOnce) {
  FakeModule* clients = module(windowName::AdminClient1er);
  enterAs('R');
  menu->GroupeMouseMove(2);
  QLabel* picture = menu->btAction[1].E;
  ASSERT_TRUE(picture->isVisible());
  const QPointF at(4, 4);
  // Both releases are queued before either is handled, and processEvents then delivers them in one
  // go; the window must still receive key 22 once.
  for (int i = 0; i < 2; ++i)
    QCoreApplication::postEvent(
        picture, new QMouseEvent(QEvent::MouseButtonRelease, at, picture->mapToGlobal(at), Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier));
  QCoreApplication::processEvents();
  EXPECT_EQ(clients->keys, std::vector<int>{22});
  EXPECT_TRUE(clients->isVisible());
  EXPECT_FALSE(menu->isVisible());
}

TEST_F(MainMenuWindow, ServiceChoiceLaysOutTheChosenRole) {
  // Rows of one person with two services; the role, service name, company and service code are
  // taken from these fields.
  StatusRow a{"00000010", "D", "", "Software", "", "", "Org", "", "B02"};
  StatusRow b{"00000010", "E", "", "Buildings", "", "", "Org", "", "A01"};
  appState().StatutUsager = "D";
  // With a choice, the list shows and no group picture appears until a service is picked.
  menu->opened({a, b}, true);
  EXPECT_TRUE(menu->DBLookupService->isVisible());
  EXPECT_FALSE(menu->btGroupe[0].E->isVisible());
  menu->DBLookupService->setCurrentIndex(1);
  // Picking the second row takes its role "E" and code "A01" and lays out the employee's two
  // groups.
  emit menu->DBLookupService->activated(1);
  EXPECT_EQ(appState().StatutUsager, "E");
  EXPECT_EQ(appState().CodeService, "A01");
  EXPECT_EQ(visibleGroups(), (std::set<int>{1, 2}));
  EXPECT_EQ(menu->DBLookupService->currentText(), "Buildings,  Org (E )");
  // The chosen service can be read in the box but not edited.
  EXPECT_TRUE(menu->DBLookupService->lineEdit()->isReadOnly());
  menu->hideServiceChoice();
  EXPECT_FALSE(menu->LService->isVisible());
}

TEST_F(MainMenuWindow, ShowingPlacesTheMenu) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  AppState& s = appState();
  const struct {
    int top, left;
    bool centredV, centredH;
  } cases[] = {{1, 1, true, true}, {100, 60, false, false}, {screen.height() - 24, 60, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    menu->hide();
    s.HautFenetre = c.top;
    s.GaucheFenetre = c.left;
    menu->show();
    const QRect f = menu->frameGeometry();
    // Centred means half the space left: (screen height minus frame height) divided by 2.
    EXPECT_EQ(f.y(), c.centredV ? (screen.height() - f.height()) / 2 : c.top);
    EXPECT_EQ(f.x(), c.centredH ? (screen.width() - f.width()) / 2 : c.left);
  }
  EXPECT_EQ(menu->windowTitle(), "Main menu");
  EXPECT_EQ(menu->LService->text(), " Select the service :");
  EXPECT_EQ(menu->ProgressBarSchTxt->text(), "Generates the planned requests");
}

// A long service name and company are shown whole, from their start, inside
// the window and clear of the box's label.
TEST_F(MainMenuWindow, TheChosenServiceShowsWhole) {
  // A long name with accented letters used both as service and company.
  const QString name = QStringLiteral("Services g\u00e9n\u00e9raux d'Outremont");
  StatusRow a{"00000010", "D", "", name, "", "", name, "", "B02"};
  StatusRow b{"00000010", "E", "", "Buildings", "", "", "Org", "", "A01"};
  for (int chosen : {0, 1}) {
    SCOPED_TRACE(chosen);
    appState().StatutUsager = "D";
    menu->opened({a, b}, true);
    menu->DBLookupService->setCurrentIndex(chosen);
    emit menu->DBLookupService->activated(chosen);
    QLineEdit* e = menu->DBLookupService->lineEdit();
    ASSERT_TRUE(e->text().startsWith(chosen == 0 ? name : "Buildings")) << e->text().toStdString();
    // The whole text plus 8 pixels fits the edit's width, and the cursor at 0 keeps its start in
    // view.
    EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()) + 8, e->width()) << e->text().toStdString();
    EXPECT_EQ(e->cursorPosition(), 0);
    EXPECT_TRUE(menu->rect().contains(menu->DBLookupService->geometry()));
    EXPECT_GE(menu->LService->x(), 0);
    // The label starts inside the window and ends at or left of the box.
    EXPECT_LE(menu->LService->geometry().right(), menu->DBLookupService->x());
  }
}

TEST_F(MainMenuWindow, PracticeModeReachesTheMenuThroughItsContracts) {
  EXPECT_FALSE(menu->NotePratiquer->isVisible());
  enterAs('R');
  auto* reset = windows().as<MenuResetTarget>(windowName::Main);
  ASSERT_TRUE(reset);
  ASSERT_TRUE(windows().as<DataFolderClient>(windowName::Main));
  // The practice note is reached only through the menu's reset contract and shows the text as
  // given.
  reset->setPracticeNote("Practice with\r\nexample number 1");
  EXPECT_TRUE(menu->NotePratiquer->isVisible());
  EXPECT_EQ(menu->TxtNotePratiquer->text(), "Practice with\r\nexample number 1");
  // Leaving the menu hides the groups and the status line.
  reset->leaveMenu();
  EXPECT_FALSE(menu->btGroupe[0].E->isVisible());
  EXPECT_FALSE(menu->txtStatut->isVisible());
  menu->DBLookupService->show();
  reset->hideServiceChoice();
  EXPECT_FALSE(menu->DBLookupService->isVisible());
  // An empty note hides its text.
  reset->setPracticeNote(QString());
  EXPECT_FALSE(menu->TxtNotePratiquer->isVisible());

  appState().StatutUsager = "R";
  appState().CheminProgramme = "/opt/velmor/";
  // The receptionist's background is the program folder plus "Recept.BMP", also kept in
  // FichierFond for the module windows.
  EXPECT_EQ(TMain::CouleurEcran(), "/opt/velmor/Recept.BMP");
  EXPECT_EQ(appState().FichierFond, "/opt/velmor/Recept.BMP");
}

TEST_F(MainMenuWindow, ClosingWritesTheUserSettings) {
  AppState& s = appState();
  s.ListeParNom = false;
  s.NoLangue = 7;
  s.CodeLangue = "EN";
  s.FormatTel = "E";
  s.HautFenetre = 120;
  s.GaucheFenetre = 90;
  auto* card = new FakeCard;
  card->checked = true;
  windows().add(windowName::ClientFiche, card);
  enterAs('R');
  // The stored top 120 and left 90 place the frame's corner at (90, 120) when the menu shows.
  ASSERT_EQ(menu->frameGeometry().topLeft(), QPoint(90, 120));
  QTest::mouseClick(menu->btExit.E, Qt::LeftButton);
  EXPECT_FALSE(menu->isVisible());
  // The exit click already asked the program to quit, so the loop returns 0 at once.
  EXPECT_EQ(QApplication::exec(), 0);  // the program ends as soon as its loop runs

  // The user's settings file is named after the user "tester"; its keys are read with a trailing
  // space, as written.
  const platform::IniFile user = platform::IniFile::load(dir.path() + "/INI/tester.INI");
  EXPECT_EQ(user.readString("Screen", "Maximized ", ""), "0");
  EXPECT_EQ(user.readString("Screen", "Top ", ""), "120");
  EXPECT_EQ(user.readString("Screen", "Left ", ""), "90");
  EXPECT_EQ(user.readInteger("Screen", "Width ", 0), menu->frameGeometry().width());
  EXPECT_EQ(user.readString("USER VAR", "ByCompagny ", ""), "0");
  // The card's check is written and also copied into the application state.
  EXPECT_EQ(user.readString("USER VAR", "LocalisationAll ", ""), "1");  // the card's check
  EXPECT_TRUE(appState().LocalisationAll);
  EXPECT_EQ(user.readString("Lang", "NoLang ", ""), "7");
  EXPECT_EQ(user.readString("Lang", "TelFormat ", ""), "E");
  const platform::IniFile shared = platform::IniFile::load(dir.path() + "/INI/!Velmor.INI");
  // The shared settings file gets the installation version on closing.
  EXPECT_EQ(shared.readString("Installation", "Version ", ""), "5.3.3");
}

// The program started on a practice database as run.sh lays it out; each role
// logs in and finds its menu; the menu's exit writes the user's settings.
using MainMenuAsANewUser = testing::WindowTest;

TEST_F(MainMenuAsANewUser, EachRoleAfterLoginThenClosing) {
  const QString local = root() + "local/", share = root() + "share/";
  QDir().mkpath(local + "Velmor/Report/EN/Letter");
  testing::writeFile(local + "Velmor/Report/EN/Letter/ClientReq.frf", "template");
  seedDelivered(local + "Velmor/ZodeR");
  seedPractice(share + "Velmor/DATA53");
  // Starts the program on a local and a shared drive, with the temporary folder as the program's
  // folder.
  ASSERT_TRUE(startUp({platform::DriveTable({local, share}), dir.path()}));
  auto* login = windows().get<TLogin>(windowName::Login);
  auto* menu = windows().get<TMain>(windowName::Main);
  ASSERT_TRUE(login && menu);

  // The administrator is found by the start of his name; for each other role the first person of
  // that role is taken.
  const struct {
    const char* name;  // the start of the person's line in the list
    char role;
    std::set<int> groups;
  } people[] = {{"C\u00f4t\u00e9", 'A', {1, 2, 3, 4}},
                {nullptr, 'D', {1, 2, 3}},
                {nullptr, 'R', {1, 2}},
                {nullptr, 'E', {1, 2}}};
  for (const auto& p : people) {
    SCOPED_TRACE(p.role);
    if (!login->isVisible()) {
      menu->hide();
      login->show();
    }
    int i = -1;
    if (p.name) {
      i = login->ComboClient->findText(QString::fromUtf8(p.name), Qt::MatchStartsWith);
    } else {
      // The first person of the role in the list.
      // The whole list, not only its first screen.
      while (login->ComboClient->lookupModel()->moreToRead()) login->ComboClient->lookupModel()->readMore();
      // Chooses each row in turn until the chosen person's role matches; the whole list is read
      // first so people past its first screen are found.
      for (int k = 0; k < login->ComboClient->count() && i < 0; ++k) {
        login->ComboClient->setCurrentIndex(k);
        emit login->ComboClient->activated(k);
        if (appState().StatutUsager == QString(QChar(p.role))) i = k;
      }
    }
    ASSERT_GE(i, 0);
    login->ComboClient->setCurrentIndex(i);
    emit login->ComboClient->activated(i);
    // The demo password typed in lower case must still let the menu open.
    QTest::keyClicks(login->EPassword, QString::fromLatin1(schema::kDemoPassword).toLower());
    QTest::mouseClick(login->btOK, Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible()) << dialogs.lastText().toStdString();
    // A person with several services takes the first one.
    if (menu->DBLookupService->isVisible()) {
      menu->DBLookupService->setCurrentIndex(0);
      emit menu->DBLookupService->activated(0);
    }
    EXPECT_EQ(appState().StatutUsager, QString(QChar(p.role)));
    std::set<int> shown;
    for (int g = 0; g < 4; ++g)
      if (menu->btGroupe[g].E->isVisible()) shown.insert(g + 1);
    EXPECT_EQ(shown, p.groups);
    EXPECT_TRUE(menu->txtStatut->isVisible());
  }

  // A position of its own, so the written top 110 and left 70 come from this window and not from
  // earlier settings.
  menu->move(70, 110);
  QTest::mouseClick(menu->btExit.E, Qt::LeftButton);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_FALSE(login->isVisible());
  EXPECT_EQ(QApplication::exec(), 0);
  // The user's settings file is written in the INI folder of the shared practice data folder.
  const auto user = platform::IniFile::load(share + "Velmor/DATA53/INI/" + appState().UsagerWindows + ".INI");
  EXPECT_EQ(user.readString("Screen", "Top ", ""), "110");
  EXPECT_EQ(user.readString("Screen", "Left ", ""), "70");
  EXPECT_EQ(user.readString("USER VAR", "ByCompagny ", ""), "1");
}

}  // namespace
}  // namespace velm::shell

#include "TMain_test.moc"
