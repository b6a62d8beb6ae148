// The practice database's people typed into the boxes that look them up, as
// a new user types them: whole or in part, with or without accents, in any
// case, with namesakes beside them. The one person the text names is
// picked; several are listed for a choice; nobody is picked otherwise.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <vector>

#include "directory/ui/DirectoryWindows.h"
#include "directory/ui/TAdminClient1er.h"
#include "directory/ui/TClientFiche.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "requests/ui/TClientRequestNew.h"
#include "schema/datafolder.h"
#include "schema/demo.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/BulkRows.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/assistive.h"
#include "testing/testutil.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"
#include "widgets/redx.h"
#include "xbase/table.h"
#include "xbase/tag_ordering.h"

namespace velm::requests {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;
using People = std::vector<std::string>;

// Typed as a person types: keys for plain letters, their text for accented ones.
void typeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 128)
      QTest::keyClick(w, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

std::string num(const QString& clientNum) { return clientNum.trimmed().toStdString(); }

// Every row a lookup lists, by CLIENT_NUM, sorted.
People listed(widgets::DatasetModel* m) {
  while (m->moreToRead()) m->readMore();
  People out;
  for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->fieldValue(r, "CLIENT_NUM").trimmed().toStdString());
  std::sort(out.begin(), out.end());
  return out;
}

// `notches` of the wheel over the box's text, then over its arrow: each
// part of the box takes the wheel its own way.
void wheelOver(widgets::LookupCombo* box, int notches) {
  testing::turnWheel(box, notches);
  testing::turnWheel(box, notches, QPoint(box->width() - 4, box->height() / 2));
}

// The drop-down closed and every row listed again.
void closeList(widgets::LookupCombo* box) {
  if (box->view()->isVisible()) box->hidePopup();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible() && !box->lookupModel()->narrowed(); }));
}

struct Case {
  const char* typed;
  // One: the person picked. Several: those listed, nobody picked. None: nobody.
  People people;
  // The box the case is for (the whole line of each box goes on differently);
  // null for all three.
  const char* only = nullptr;
};

// The practice database (demo 1, English): its namesakes are Tremblay Jean
// 26 and Marie 06; Bouchard Nathalie 30 and Pierre 10; Bélanger Julie 38 and
// Éric 18; Côté Hélène 05, Jean 09 and Luc 29; Roy Louis 08 and Sylvie 28;
// Morin Luc 12 and Sophie 32; Gagnon Isabelle 07 and Pierre 27 beside Gagné
// Sophie 15 and Éric 35; Bergeron Daniel 20 and Josée 40; Lavoie André 33
// and Nathalie 13.
const Case kCases[] = {
    {"Tremblay Marie", {"00000006"}},
    {"tremblay marie", {"00000006"}},
    {"TREMBLAY", {"00000006", "00000026"}},
    {"Tremblay", {"00000006", "00000026"}},  // as the Client box's first column shows both
    {"Tremblay Mario", {}},
    {"Bouchard Pierre", {"00000010"}},
    {"Bouchard", {"00000010", "00000030"}},
    {"Bélanger Éric", {"00000018"}},
    {"belanger eric", {"00000018"}},
    {"Belanger", {"00000018", "00000038"}},
    {"Cote", {"00000005", "00000009", "00000029"}},
    {"côté", {"00000005", "00000009", "00000029"}},
    {"Côté", {"00000005", "00000009", "00000029"}},
    {"cote luc", {"00000029"}},
    {"Roy S", {"00000028"}},
    {"Roy", {"00000008", "00000028"}},
    {"Morin Sophie", {"00000032"}},
    {"Gagnon P", {"00000027"}},
    {"Gagne", {"00000015", "00000035"}},
    {"Gagne Eric", {"00000035"}},
    {"Bergeron J", {"00000040"}},
    {"Lavoie A", {"00000033"}},
    {"Zzz", {}},
    // A prefix of the whole line, as each box shows it.
    {"Côté Luc ( Fire", {"00000029"}, "login"},
    {"Cote Luc, Fire Department", {"00000029"}, "client"},
    {"Côté Luc 1023 Fire", {"00000029"}, "people"},
    {"Côté Luc 1024", {}, "people"},
};

class LookupsAsANewUser : public testing::WindowTest {
 protected:
  // The program started on the practice database with `more` people
  // beside its own ("Zephyr" and a number), the login shown.
  void start(int more = 0) {
    const QString local = root() + "local/", share = root() + "share/";
    QDir().mkpath(local + "Velmor/Report/EN/Letter");
    testing::writeFile(local + "Velmor/Report/EN/Letter/ClientReq.frf", "template");
    seedDelivered(local + "Velmor/ZodeR");
    data = seedPractice(share + "Velmor/DATA53");
    if (more > 0)
      testing::appendInBulk(schema::fileIn(data, "clients.dbf"), more, [](xbase::Table& t, xbase::Row& r, int n) {
        r.setText(t.requireField("CLIENT_NUM"), QString::number(10000000 + n));
        r.setText(t.requireField("L_NAME"), QStringLiteral("Zephyr"));
        r.setText(t.requireField("F_NAME"), QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        r.setText(t.requireField("COMPAGNY"), QStringLiteral("Autre"));
      });
    directory::registerDirectoryWindows();
    registerRequestWindows();
    ASSERT_TRUE(shell::startUp({platform::DriveTable({local, share}), dir.path()}));
    login = windows().get<shell::TLogin>(windowName::Login);
    menu = windows().get<shell::TMain>(windowName::Main);
    ASSERT_TRUE(login && menu && login->isVisible());
  }

  // The people in name order, as the index holds them (not as a box lists them).
  People byName() const {
    auto t = xbase::Table::open(schema::fileIn(data, "clients.dbf"));
    auto order = xbase::TagOrdering::over(*t, "NOM_PRE");
    People out;
    xbase::Row r(*t);
    for (std::uint32_t recno = order->first(); recno; recno = order->next()) {
      t->readRecord(recno, r);
      if (!r.deleted()) out.push_back(r.text(t->requireField("CLIENT_NUM")).trimmed().toStdString());
    }
    return out;
  }

  // Logs Tremblay Marie (a director) in, her name typed whole.
  void logInAsDirector() {
    login->ComboClient->setFocus();
    typeText(login->ComboClient, "Tremblay Marie");
    QTest::keyClick(login->ComboClient, Qt::Key_Return);
    QTest::keyClicks(login->EPassword, "demo");
    QTest::keyClick(login->EPassword, Qt::Key_Return);
    ASSERT_TRUE(menu->isVisible()) << dialogs.lastText().toStdString();
  }

  // The people list opened from the menu; null when it does not show.
  directory::TAdminClient1er* openPeopleList() {
    menu->GroupeMouseMove(2);
    menu->ActionClick(2);
    auto* list = windows().get<directory::TAdminClient1er>(windowName::AdminClient1er);
    card = windows().get<directory::TClientFiche>(windowName::ClientFiche);
    return list && list->isVisible() && card ? list : nullptr;
  }

  // The new request window opened from the menu and active; null when it
  // does not show.
  TClientRequestNew* openNewRequest() {
    menu->GroupeMouseMove(1);
    menu->ActionClick(1);
    auto* w = windows().get<TClientRequestNew>(windowName::ClientRequestNew);
    if (!w || !w->isVisible()) return nullptr;
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
  }

  static bool casesFor(const Case& c, const char* box) { return !c.only || QLatin1String(c.only) == box; }

  QString data;
  shell::TLogin* login = nullptr;
  shell::TMain* menu = nullptr;
  directory::TClientFiche* card = nullptr;
};

TEST_F(LookupsAsANewUser, TheOnePersonTypedIsPickedSeveralAreListedNobodyOtherwise) {
  start();
  // The login's name box: typed, then Enter.
  widgets::LookupCombo* names = login->ComboClient;
  auto* noName = login->findChild<QLabel*>("XClient");
  ASSERT_TRUE(noName);
  for (const Case& c : kCases) {
    if (!casesFor(c, "login")) continue;
    SCOPED_TRACE(std::string("login: ") + c.typed);
    names->setFocus();
    typeText(names, QString::fromUtf8(c.typed));
    QTest::keyClick(names, Qt::Key_Return);
    const auto person = login->currentPerson();
    ASSERT_TRUE(person.ok());
    if (c.people.size() == 1) {
      ASSERT_TRUE(person.value());
      EXPECT_EQ(num(person.value()->CLIENT_NUM), c.people.front());
      EXPECT_EQ(num(appState().NoClientChoisi), c.people.front());
      EXPECT_EQ(login->focusWidget(), login->EPassword) << "Enter moves to the password";
      EXPECT_FALSE(noName->isVisible());
    } else {
      EXPECT_FALSE(person.value()) << "picked " << person.value()->L_NAME.toStdString();
      EXPECT_EQ(names->view()->isVisible(), c.people.size() > 1);
      if (c.people.size() > 1) {
        EXPECT_EQ(listed(names->lookupModel()), c.people);
      }
      EXPECT_EQ(noName->isVisible(), c.people.empty());
    }
    closeList(names);
    names->setFocus();
    QTest::keyClick(names, Qt::Key_Escape);
    ASSERT_TRUE(names->currentText().isEmpty());
  }

  // A name that is nobody is refused at OK, the shared password or not.
  names->setFocus();
  typeText(names, "Zzz");
  QTest::keyClick(names, Qt::Key_Tab);
  QTest::qWait(0);
  QTest::keyClicks(login->EPassword, "demo");
  QTest::mouseClick(login->btOK, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), "Select your name in the list!");
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(noName->isVisible());

  // The director Tremblay Marie, typed whole beside her namesake, opens her
  // own session.
  names->setFocus();
  QTest::keyClick(names, Qt::Key_Escape);
  typeText(names, "Tremblay Marie");
  QTest::keyClick(names, Qt::Key_Return);
  QTest::keyClicks(login->EPassword, "demo");
  QTest::keyClick(login->EPassword, Qt::Key_Return);
  ASSERT_TRUE(menu->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().NoClient, "00000006");
  EXPECT_EQ(appState().StatutUsager, "D");

  // The new request's Client box, list closed: typed, then Enter.
  menu->GroupeMouseMove(1);
  menu->ActionClick(1);
  auto* w = windows().get<TClientRequestNew>(windowName::ClientRequestNew);
  ASSERT_TRUE(w && w->isVisible());
  widgets::LookupCombo* client = w->DBLookupClient;
  for (const Case& c : kCases) {
    if (!casesFor(c, "client")) continue;
    SCOPED_TRACE(std::string("client: ") + c.typed);
    client->selectValue({});
    w->XClient->hide();
    client->setFocus();
    typeText(client, QString::fromUtf8(c.typed));
    QTest::keyClick(client, Qt::Key_Return);
    QTest::qWait(0);
    if (c.people.size() == 1) {
      EXPECT_EQ(num(client->value()), c.people.front());
      EXPECT_EQ(num(w->requester().clientNum), c.people.front());
      EXPECT_FALSE(w->XClient->isVisible());
    } else {
      EXPECT_TRUE(client->value().isEmpty()) << "picked " << client->value().toStdString();
      EXPECT_EQ(client->view()->isVisible(), c.people.size() > 1);
      if (c.people.size() > 1) {
        EXPECT_EQ(listed(client->lookupModel()), c.people);
      }
      EXPECT_EQ(w->XClient->isVisible(), c.people.empty());
    }
    closeList(client);
  }

  // Tremblay Marie, her name set whole by an assistive tool (no key, no
  // Enter) before it moves on, is the one the request is filed under; a text
  // that names several people sends nothing until one is chosen.
  client->selectValue({});
  client->setFocus();
  ASSERT_TRUE(testing::setTextAsAssistiveTool(client->lineEdit(), "Tremblay Marie"));
  w->DBLookupService->setFocus();
  QTest::qWait(0);
  EXPECT_EQ(num(w->requester().clientNum), "00000006");
  ASSERT_TRUE(testing::pick(w->DBLookupService, "CODE_SER", appState().CodeService) || testing::pick(w->DBLookupService));
  if (w->wwDBLookupCombo1->lookupModel()->rowCount() == 0) QTest::mouseClick(w->wwCheckLocation, Qt::LeftButton);
  ASSERT_TRUE(testing::pick(w->wwDBLookupCombo1));
  ASSERT_TRUE(testing::setTextAsAssistiveTool(w->MObjet, "leak"));
  w->FileSendItem->trigger();
  ASSERT_FALSE(w->lastSaved().isEmpty()) << dialogs.lastText().toStdString();
  {
    auto t = xbase::Table::open(schema::fileIn(data, (appState().CodeServiceSaisie + "REQ.dbf").toStdString()));
    xbase::Row r(*t);
    t->readRecord(t->recordCount(), r);
    EXPECT_EQ(r.text(t->requireField("CLIENT_NUM")).trimmed(), "00000006");
    EXPECT_EQ(r.text(t->requireField("F_NAME")).trimmed(), "Marie");
  }
  const std::size_t before = dialogs.shown().size();
  client->selectValue({});
  client->setFocus();
  typeText(client, "Belanger");
  ASSERT_TRUE(testing::pick(w->DBLookupService, "CODE_SER", appState().CodeService) || testing::pick(w->DBLookupService));
  ASSERT_TRUE(testing::pick(w->wwDBLookupCombo1));
  ASSERT_TRUE(testing::setTextAsAssistiveTool(w->MObjet, "leak"));
  const QString saved = w->lastSaved();
  w->FileSendItem->trigger();
  EXPECT_EQ(w->lastSaved(), saved) << "sent without a client chosen";
  EXPECT_TRUE(client->view()->isVisible());
  EXPECT_EQ(listed(client->lookupModel()), (People{"00000018", "00000038"}));
  closeList(client);
  EXPECT_EQ(static_cast<std::size_t>(dialogs.shown().size()), before);
  dialogs.answerYes();  // quit without saving what is left
  w->close();

  // The people list's Search: each text as typed, key by key.
  ASSERT_TRUE(menu->isVisible());
  auto* list = openPeopleList();
  ASSERT_TRUE(list);
  widgets::DataGrid* grid = list->DBGridClient;
  for (const Case& c : kCases) {
    if (!casesFor(c, "people")) continue;
    SCOPED_TRACE(std::string("people: ") + c.typed);
    list->IncrementalSearch->clear();
    list->IncrementalSearch->setFocus();
    typeText(list->IncrementalSearch, QString::fromUtf8(c.typed));
    if (c.people.size() == 1) {
      EXPECT_TRUE(grid->hasChoice());
      EXPECT_EQ(num(card->TClient.text("CLIENT_NUM")), c.people.front());
      EXPECT_EQ(num(grid->datasetModel()->fieldValue(grid->currentIndex().row(), "CLIENT_NUM")), c.people.front());
    } else {
      EXPECT_FALSE(grid->hasChoice());
      EXPECT_FALSE(grid->currentIndex().isValid());
      EXPECT_EQ(listed(grid->datasetModel()), c.people);
    }
  }
  // Bergeron J is Bergeron Josée, the one Delete asks about; a text that
  // names several people deletes nobody.
  list->IncrementalSearch->clear();
  typeText(list->IncrementalSearch, "Bergeron J");
  dialogs.answerNo();
  list->B_Delete->click();
  EXPECT_TRUE(dialogs.lastText().contains("Bergeron")) << dialogs.lastText().toStdString();
  EXPECT_TRUE(dialogs.lastText().contains(QString::fromUtf8("Josée"))) << dialogs.lastText().toStdString();
  list->IncrementalSearch->clear();
  typeText(list->IncrementalSearch, "Bergeron");
  const auto asked = dialogs.shown().size();
  list->B_Delete->click();
  list->BModify->click();
  EXPECT_EQ(dialogs.shown().size(), asked);
  EXPECT_TRUE(list->isVisible()) << "Modify opened a card on nobody";
}

// Each box driven by keys over more people than a screen lists: Up and Down
// in the closed box, Home, End and the pages in the open list, reaching the
// first and the last person of the whole list, not of the rows read so far.
TEST_F(LookupsAsANewUser, KeysReachEveryRowOfEachBox) {
  start(300);
  const People order = byName();
  ASSERT_GT(order.size(), 300u);
  const auto at = [&](const std::string& person) {
    return static_cast<int>(std::find(order.begin(), order.end(), person) - order.begin());
  };

  // The login's name box.
  widgets::LookupCombo* names = login->ComboClient;
  const auto shownPerson = [&] {
    const auto p = login->currentPerson();
    return p.ok() && p.value() ? num(p.value()->CLIENT_NUM) : std::string();
  };
  names->setFocus();
  for (int i = 0; i < 3; ++i) QTest::keyClick(names, Qt::Key_Down);
  EXPECT_EQ(shownPerson(), order[2]);
  QTest::keyClick(names, Qt::Key_Up);
  EXPECT_EQ(shownPerson(), order[1]);
  QTest::keyClick(names, Qt::Key_PageDown);
  EXPECT_GT(at(shownPerson()), 2);
  QTest::keyClick(names, Qt::Key_PageUp);
  EXPECT_EQ(shownPerson(), order[1]);
  QTest::keyClick(names, Qt::Key_Return);
  EXPECT_EQ(num(appState().NoClientChoisi), order[1]);
  EXPECT_EQ(login->focusWidget(), login->EPassword);
  const auto chooseInList = [&](widgets::LookupCombo* box, std::initializer_list<Qt::Key> keys) {
    box->setFocus();
    box->showPopup();
    for (Qt::Key k : keys) QTest::keyClick(box->view(), k);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTest::qWait(0);
  };
  chooseInList(names, {Qt::Key_End});
  EXPECT_EQ(num(appState().NoClientChoisi), order.back());
  chooseInList(names, {Qt::Key_Home});
  EXPECT_EQ(num(appState().NoClientChoisi), order.front());
  chooseInList(names, {Qt::Key_Home, Qt::Key_PageDown});
  EXPECT_GT(at(num(appState().NoClientChoisi)), 1);
  chooseInList(names, {Qt::Key_End, Qt::Key_PageUp});
  EXPECT_LT(at(num(appState().NoClientChoisi)), static_cast<int>(order.size()) - 2);
  EXPECT_GT(at(num(appState().NoClientChoisi)), 200);

  names->setFocus();
  QTest::keyClick(names, Qt::Key_Escape);
  logInAsDirector();

  // The new request's Client box.
  menu->GroupeMouseMove(1);
  menu->ActionClick(1);
  auto* w = windows().get<TClientRequestNew>(windowName::ClientRequestNew);
  ASSERT_TRUE(w && w->isVisible());
  widgets::LookupCombo* client = w->DBLookupClient;
  client->selectValue({});
  client->setFocus();
  for (int i = 0; i < 3; ++i) QTest::keyClick(client, Qt::Key_Down);
  QTest::keyClick(client, Qt::Key_Up);
  QTest::keyClick(client, Qt::Key_Return);
  QTest::qWait(0);
  EXPECT_EQ(num(client->value()), order[1]);
  EXPECT_EQ(num(w->requester().clientNum), order[1]);
  chooseInList(client, {Qt::Key_End});
  EXPECT_EQ(num(client->value()), order.back());
  EXPECT_EQ(num(w->requester().clientNum), order.back());
  chooseInList(client, {Qt::Key_Home});
  EXPECT_EQ(num(client->value()), order.front());
  chooseInList(client, {Qt::Key_Home, Qt::Key_PageDown});
  EXPECT_GT(at(num(client->value())), 1);
  dialogs.answerYes();  // quit without saving what is left
  w->close();

  // The people list.
  auto* list = openPeopleList();
  ASSERT_TRUE(list);
  widgets::DataGrid* grid = list->DBGridClient;
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(num(card->TClient.text("CLIENT_NUM")), order.back());
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(num(card->TClient.text("CLIENT_NUM")), order.front());
  QTest::keyClick(grid, Qt::Key_PageDown);
  EXPECT_GT(at(num(card->TClient.text("CLIENT_NUM"))), 1);
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_FALSE(list->isVisible()) << "Enter opens the person's card";
}

// The login's open list, End pressed (its last screen read), then Escape:
// the box holds again what it held before the list opened, and shows
// nothing else meanwhile; OK logs in that person, or nobody.
TEST_F(LookupsAsANewUser, EscapeInTheOpenListPutsBackWhatTheBoxHeld) {
  start(300);
  const People order = byName();
  widgets::LookupCombo* names = login->ComboClient;
  const auto shownPerson = [&] {
    const auto p = login->currentPerson();
    return p.ok() && p.value() ? num(p.value()->CLIENT_NUM) : std::string();
  };
  const auto highlighted = [&] {
    return num(names->lookupModel()->fieldValue(names->view()->currentIndex().row(), "CLIENT_NUM"));
  };
  // Opens the list by keys, presses `keys` in it, then Escape.
  const auto escapeAfter = [&](std::initializer_list<Qt::Key> keys) {
    QTest::mouseClick(names->lineEdit(), Qt::LeftButton);
    const QString before = names->currentText();
    QTest::keyClick(names, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(names->view()->isVisible());
    for (Qt::Key k : keys) {
      QTest::keyClick(names->view(), k);
      EXPECT_EQ(names->currentText(), before) << "the box shows a row nobody picked";
    }
    QTest::keyClick(names->view(), Qt::Key_Escape);
    QTest::qWait(0);
    EXPECT_FALSE(names->view()->isVisible());
  };

  // Nobody picked yet.
  escapeAfter({Qt::Key_End});
  EXPECT_EQ(names->currentText(), "");
  EXPECT_EQ(shownPerson(), "");
  QTest::keyClicks(login->EPassword, "demo");
  QTest::mouseClick(login->btOK, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), "Select your name in the list!");
  EXPECT_FALSE(menu->isVisible());

  // Tremblay Marie picked: End, Home, a page down, then Escape, each time.
  names->setFocus();
  typeText(names, "Tremblay Marie");
  QTest::keyClick(names, Qt::Key_Return);
  ASSERT_EQ(shownPerson(), "00000006");
  const QString marie = names->currentText();
  for (auto keys : {std::initializer_list<Qt::Key>{Qt::Key_End}, {Qt::Key_Home}, {Qt::Key_End, Qt::Key_PageUp},
                    {Qt::Key_Down, Qt::Key_Down}}) {
    escapeAfter(keys);
    EXPECT_EQ(names->currentText(), marie);
    EXPECT_EQ(shownPerson(), "00000006");
    EXPECT_EQ(num(appState().NoClientChoisi), "00000006");
  }
  // Enter in the list picks the row it shows.
  QTest::keyClick(names, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(names->view(), Qt::Key_End);
  EXPECT_EQ(highlighted(), order.back());
  QTest::keyClick(names->view(), Qt::Key_Return);
  QTest::qWait(0);
  EXPECT_EQ(shownPerson(), order.back());
  EXPECT_EQ(num(appState().NoClientChoisi), order.back());
  escapeAfter({Qt::Key_Home});
  EXPECT_EQ(shownPerson(), order.back());

  // The director again, her password: OK opens her session.
  names->setFocus();
  QTest::keyClick(names, Qt::Key_Escape);
  typeText(names, "Tremblay Marie");
  QTest::keyClick(names, Qt::Key_Return);
  escapeAfter({Qt::Key_End});
  login->EPassword->clear();
  QTest::keyClicks(login->EPassword, "demo");
  QTest::mouseClick(login->btOK, Qt::LeftButton);
  ASSERT_TRUE(menu->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().NoClient, "00000006");
}

// The new request's Client box, list closed: Down and Up show the whole line
// of the row moved to, from the first row of the list when the box is empty,
// and Tab picks that row.
TEST_F(LookupsAsANewUser, TheClosedClientBoxShowsTheWholeLineOfTheRowItMovesTo) {
  start(300);
  const People order = byName();
  logInAsDirector();
  menu->GroupeMouseMove(1);
  menu->ActionClick(1);
  auto* w = windows().get<TClientRequestNew>(windowName::ClientRequestNew);
  ASSERT_TRUE(w && w->isVisible());
  widgets::LookupCombo* client = w->DBLookupClient;
  widgets::DatasetModel* m = client->lookupModel();
  const auto lineOf = [&](const std::string& person) {
    auto t = xbase::Table::open(schema::fileIn(data, "clients.dbf"));
    xbase::Row r(*t);
    for (std::uint32_t recno = 1; recno <= t->recordCount(); ++recno) {
      t->readRecord(recno, r);
      if (num(r.text(t->requireField("CLIENT_NUM"))) == person) return m->lineOf(r);
    }
    return QString();
  };
  // A pick in the middle first: the list is read around it.
  client->setFocus();
  typeText(client, "Roy Sylvie");
  QTest::keyClick(client, Qt::Key_Return);
  QTest::qWait(0);
  ASSERT_EQ(num(w->requester().clientNum), "00000028");
  for (int run = 0; run < 2; ++run) {
    client->setFocus();
    client->lineEdit()->selectAll();
    QTest::keyClick(client->lineEdit(), Qt::Key_Backspace);
    ASSERT_EQ(client->currentText(), "");
    QTest::keyClick(client, Qt::Key_Down);
    EXPECT_EQ(client->currentText(), lineOf(order[0]));
    QTest::keyClick(client, Qt::Key_Down);
    EXPECT_EQ(client->currentText(), lineOf(order[1]));
    QTest::keyClick(client, Qt::Key_Down);
    QTest::keyClick(client, Qt::Key_Up);
    EXPECT_EQ(client->currentText(), lineOf(order[1]));
    QTest::keyClick(client, Qt::Key_Tab);
    QTest::qWait(0);
    EXPECT_EQ(num(client->value()), order[1]);
    EXPECT_EQ(num(w->requester().clientNum), order[1]);
  }
  // A page down then Tab: the row shown is the one picked.
  client->setFocus();
  QTest::keyClick(client, Qt::Key_PageDown);
  const QString shown = client->currentText();
  QTest::keyClick(client, Qt::Key_Tab);
  QTest::qWait(0);
  EXPECT_NE(num(w->requester().clientNum), order[1]);
  EXPECT_EQ(lineOf(num(w->requester().clientNum)), shown);
  dialogs.answerYes();
  w->close();
}

// A name left in the Client box, however it came there, is decided by Send as
// Enter decides it: one person is the requester saved, several open the list,
// none marks the box; nothing is written but for the one person.
TEST_F(LookupsAsANewUser, SendTakesTheNameInTheClientBoxAsEnterWould) {
  start();
  logInAsDirector();
  menu->GroupeMouseMove(1);
  menu->ActionClick(1);
  auto* w = windows().get<TClientRequestNew>(windowName::ClientRequestNew);
  ASSERT_TRUE(w && w->isVisible());
  widgets::LookupCombo* client = w->DBLookupClient;
  const auto lastSavedClient = [&] {
    auto t = xbase::Table::open(schema::fileIn(data, (appState().CodeServiceSaisie + "REQ.dbf").toStdString()));
    xbase::Row r(*t);
    t->readRecord(t->recordCount(), r);
    return num(r.text(t->requireField("CLIENT_NUM")));
  };
  // The service, the workplace and the object first, the client last.
  const auto fillAllButTheClient = [&] {
    ASSERT_TRUE(testing::pick(w->DBLookupService, "CODE_SER", appState().CodeService));
    if (!w->wwCheckLocation->isChecked()) QTest::mouseClick(w->wwCheckLocation, Qt::LeftButton);
    ASSERT_TRUE(testing::pick(w->wwDBLookupCombo1));
    QApplication::setActiveWindow(w);  // back from the drop-downs
    w->MObjet->setFocus();
    QTest::keyClicks(w->MObjet, "leak");
    client->setFocus();
    client->lineEdit()->selectAll();
    QTest::keyClick(client->lineEdit(), Qt::Key_Backspace);
  };
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  const auto send = [&] { QTest::mouseClick(w->TB_Expedition, Qt::LeftButton); };

  struct Way {
    const char* how;
    std::function<void(const QString&)> put;
  };
  const Way ways[] = {
      {"typed", [&](const QString& name) { typeText(client->lineEdit(), name); }},
      {"pasted",
       [&](const QString& name) {
         QApplication::clipboard()->setText(name);
         QTest::keyClick(client->lineEdit(), Qt::Key_V, Qt::ControlModifier);
       }},
      {"set by an assistive tool",
       [&](const QString& name) { ASSERT_TRUE(testing::setTextAsAssistiveTool(client->lineEdit(), name)); }},
  };
  const std::pair<const char*, const char*> names[] = {
      {"Roy Sylvie", "00000028"}, {"Gagnon Pierre", "00000027"}, {"Tremblay Marie", "00000006"}};
  for (const Way& way : ways) {
    for (const auto& [name, person] : names) {
      SCOPED_TRACE(std::string(way.how) + ": " + name);
      fillAllButTheClient();
      way.put(QString::fromUtf8(name));
      const QString saved = w->lastSaved();
      send();
      ASSERT_NE(w->lastSaved(), saved) << dialogs.lastText().toStdString() << " / the box shows "
                                       << client->currentText().toStdString() << ", marked: client "
                                       << w->XClient->isVisible() << ", workplace " << w->XLieu->isVisible();
      EXPECT_EQ(lastSavedClient(), person);
    }
  }

  // A pick replaced by an assistive tool: a name that is nobody is marked,
  // one that names several opens the list; nothing is written.
  for (const auto& [text, several] : {std::pair{"Zzz", false}, std::pair{"Roy", true}}) {
    SCOPED_TRACE(text);
    w->XClient->hide();
    fillAllButTheClient();
    typeText(client->lineEdit(), "Gagnon Pierre");
    ASSERT_EQ(QApplication::focusWidget(), client);
    QTest::keyClick(client, Qt::Key_Return);
    QTest::qWait(0);
    ASSERT_EQ(num(w->requester().clientNum), "00000027");
    ASSERT_TRUE(testing::setTextAsAssistiveTool(client->lineEdit(), text));
    const QString saved = w->lastSaved();
    const auto shown = dialogs.shown().size();
    w->FileSendItem->trigger();
    EXPECT_EQ(w->lastSaved(), saved) << "sent for Gagnon Pierre";
    EXPECT_EQ(client->view()->isVisible(), several);
    EXPECT_EQ(w->XClient->isVisible(), !several);
    EXPECT_EQ(dialogs.shown().size(), shown + (several ? 0 : 1));
    closeList(client);
  }
  dialogs.answerYes();
  w->close();
}

// Ctrl+End and the scroll bar's thumb dragged to the bottom reach the last of
// fifty thousand people at once.
TEST_F(LookupsAsANewUser, CtrlEndAndTheScrollBarReachTheLastOfFiftyThousandPeople) {
  start(50000);
  const People order = byName();
  // The login's list, its last screen read by End, then Escape: the box
  // shows the person picked before and nobody else.
  widgets::LookupCombo* names = login->ComboClient;
  names->setFocus();
  typeText(names, "Tremblay Marie");
  QTest::keyClick(names, Qt::Key_Return);
  const QString marie = names->currentText();
  QTest::keyClick(names, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(names->view(), Qt::Key_End);
  EXPECT_EQ(num(names->lookupModel()->fieldValue(names->view()->currentIndex().row(), "CLIENT_NUM")), order.back());
  EXPECT_EQ(names->currentText(), marie);
  QTest::keyClick(names->view(), Qt::Key_Escape);
  QTest::qWait(0);
  EXPECT_EQ(names->currentText(), marie);
  const auto person = login->currentPerson();
  ASSERT_TRUE(person.ok() && person.value());
  EXPECT_EQ(num(person.value()->CLIENT_NUM), "00000006");
  names->setFocus();
  QTest::keyClick(names, Qt::Key_Escape);
  logInAsDirector();
  auto* list = openPeopleList();
  ASSERT_TRUE(list);
  widgets::DataGrid* grid = list->DBGridClient;
  widgets::DatasetModel* m = grid->datasetModel();
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(num(card->TClient.text("CLIENT_NUM")), order.back());
  EXPECT_EQ(num(m->fieldValue(grid->currentIndex().row(), "CLIENT_NUM")), order.back());
  EXPECT_LT(m->rowCount(), 1000) << "the rows between were read";
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(num(card->TClient.text("CLIENT_NUM")), order.front());

  // The thumb dragged to the bottom, then to the top.
  QScrollBar* bar = grid->verticalScrollBar();
  bar->setSliderPosition(bar->maximum());
  QTest::qWait(0);
  QCoreApplication::processEvents();
  ASSERT_GT(m->rowCount(), 0);
  EXPECT_EQ(num(m->fieldValue(m->rowCount() - 1, "CLIENT_NUM")), order.back());
  EXPECT_TRUE(m->exhausted());
  EXPECT_LT(m->rowCount(), 1000);
  bar->setSliderPosition(bar->minimum());
  QTest::qWait(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(num(m->fieldValue(0, "CLIENT_NUM")), order.front());
  EXPECT_FALSE(m->canFetchBefore());
}

// Enter in a lookup box takes the person (or workgroup) and goes no further:
// in a box already decided, and in its open list, it presses none of the
// window's buttons or commands (OK, Send, Save) and opens no message.
TEST_F(LookupsAsANewUser, EnterInADecidedBoxOrItsListPressesNothingElse) {
  start();
  // Every button and command of `window` that fires meanwhile.
  struct Presses {
    QStringList fired;
    std::vector<QMetaObject::Connection> wired;
    explicit Presses(QWidget* window) {
      for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        wired.push_back(QObject::connect(b, &QAbstractButton::clicked, [this, b] { fired << b->objectName(); }));
      for (QAction* a : window->findChildren<QAction*>())
        wired.push_back(QObject::connect(a, &QAction::triggered, [this, a] { fired << a->text(); }));
    }
    ~Presses() {
      for (const auto& c : wired) QObject::disconnect(c);
    }
  };
  // `box` decided (the staff detail's employee box empties once its pick is
  // written to the request: `kept` false).
  const auto enterTwice = [&](QWidget* window, widgets::LookupCombo* box, const char* what, bool kept = true) {
    SCOPED_TRACE(what);
    ASSERT_NE(box->value().isEmpty(), kept);
    const QString value = box->value();
    const auto messages = dialogs.shown().size();
    Presses presses(window);
    QApplication::setActiveWindow(window);
    box->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(0);
    box->setFocus();
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    // An emptied box's list stands on no row: the person goes down to one.
    if (!box->view()->currentIndex().isValid()) QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_FALSE(box->view()->isVisible());
    if (kept) {
      EXPECT_EQ(box->value(), value);
    }
    EXPECT_EQ(presses.fired.join(", ").toStdString(), "");
    EXPECT_EQ(dialogs.shown().size(), messages) << dialogs.lastText().toStdString();
    EXPECT_TRUE(window->isVisible());
  };

  widgets::LookupCombo* names = login->ComboClient;
  names->setFocus();
  typeText(names, "Tremblay Marie");
  QTest::keyClick(names, Qt::Key_Return);
  enterTwice(login, names, "login");
  QTest::keyClicks(login->EPassword, "demo");
  QTest::keyClick(login->EPassword, Qt::Key_Return);
  ASSERT_TRUE(menu->isVisible()) << dialogs.lastText().toStdString();

  menu->GroupeMouseMove(1);
  menu->ActionClick(1);
  auto* w = windows().get<TClientRequestNew>(windowName::ClientRequestNew);
  ASSERT_TRUE(w && w->isVisible());
  w->DBLookupClient->setFocus();
  typeText(w->DBLookupClient, "Roy Sylvie");
  QTest::keyClick(w->DBLookupClient, Qt::Key_Return);
  QTest::qWait(0);
  enterTwice(w, w->DBLookupClient, "client");
  dialogs.answerYes();  // quit without saving what is left
  w->close();

  auto* list = openPeopleList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(testing::setTextAsAssistiveTool(list->IncrementalSearch, "Roy Sylvie"));
  list->BModify->click();
  ASSERT_TRUE(card->isVisible());
  ASSERT_TRUE(card->wwDBLookDepart->isVisible());
  if (card->wwDBLookDepart->value().isEmpty()) {
    ASSERT_TRUE(testing::pick(card->wwDBLookDepart));
  }
  enterTwice(card, card->wwDBLookDepart, "workgroup");
  dialogs.answerNo();  // nothing saved
  card->B_Exit->click();
  list->close();

  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* requests = windows().get<TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(requests && requests->isVisible());
  ASSERT_GT(requests->gridModel()->rowCount(), 0);
  requests->DBGridReq->setCurrentIndex(requests->gridModel()->index(0, 0));
  QTest::mouseClick(requests->B_See_Request, Qt::LeftButton);
  auto* detail = windows().get<TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(detail && detail->isVisible());
  ASSERT_TRUE(detail->DBComboFourInt->isVisible());
  widgets::LookupCombo* employees = detail->DBComboFourInt;
  ASSERT_GT(employees->lookupModel()->rowCount(), 0);
  ASSERT_TRUE(testing::pick(employees, "CLIENT_NUM", employees->lookupModel()->fieldValue(0, "CLIENT_NUM")));
  enterTwice(detail, employees, "employee", false);
  EXPECT_TRUE(detail->DBL_NAME->isVisible()) << "the employee picked by Enter in the list is assigned";
}

// The mouse as people use it over the login's name box: a wheel turned over
// it on the way through the window, the password box having the focus,
// takes no focus and changes nobody; OK logs in the person picked.
TEST_F(LookupsAsANewUser, TheWheelOverTheLoginsNameBoxChangesNobody) {
  start();
  QApplication::setActiveWindow(login);
  ASSERT_TRUE(QTest::qWaitForWindowActive(login));
  widgets::LookupCombo* names = login->ComboClient;
  names->setFocus();
  typeText(names, "Roy Louis");
  QTest::keyClick(names, Qt::Key_Tab);
  QTest::qWait(0);
  const QString roy = names->currentText();
  ASSERT_EQ(num(appState().NoClientChoisi), "00000008");
  testing::clickAsAPerson(login->EPassword);
  ASSERT_EQ(QApplication::focusWidget(), login->EPassword);
  for (int notch = 0; notch < 2; ++notch) wheelOver(names, -1);
  EXPECT_EQ(QApplication::focusWidget(), login->EPassword) << "the wheel took the focus";
  EXPECT_EQ(names->currentText(), roy);
  QTest::keyClicks(login->EPassword, "demo");
  testing::clickAsAPerson(login->btOK);
  ASSERT_TRUE(menu->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().NoClient, "00000008");
}

// The new request's Client box: the wheel over it changes nobody, whoever has
// the focus; a click that closes the list of namesakes chooses none of them,
// the header names nobody, and Send files nothing but marks the box.
TEST_F(LookupsAsANewUser, TheMouseFilesARequestOnlyUnderThePersonChosen) {
  start();
  logInAsDirector();
  auto* w = openNewRequest();
  ASSERT_TRUE(w);
  widgets::LookupCombo* client = w->DBLookupClient;
  const auto lastSavedClient = [&] {
    auto t =
        xbase::Table::open(schema::fileIn(data, (appState().CodeServiceSaisie + "REQ.dbf").toStdString()));
    xbase::Row r(*t);
    t->readRecord(t->recordCount(), r);
    return num(r.text(t->requireField("CLIENT_NUM")));
  };
  const auto fillAllButTheClient = [&] {
    ASSERT_TRUE(testing::pick(w->DBLookupService, "CODE_SER", appState().CodeService));
    if (!w->wwCheckLocation->isChecked()) testing::clickAsAPerson(w->wwCheckLocation);
    ASSERT_TRUE(testing::pick(w->wwDBLookupCombo1));
    QApplication::setActiveWindow(w);
    testing::clickAsAPerson(w->MObjet);
    QTest::keyClicks(w->MObjet, "leak");
  };
  const auto choose = [&](const char* name) {
    testing::clickAsAPerson(client->lineEdit());
    client->lineEdit()->selectAll();
    QTest::keyClick(client->lineEdit(), Qt::Key_Backspace);
    typeText(client->lineEdit(), name);
    QTest::keyClick(client, Qt::Key_Return);
    QTest::qWait(0);
  };

  // Gagnon Isabelle chosen, a notch over the box as it keeps the focus and
  // as another field has it: the box, the header and Send stay hers.
  fillAllButTheClient();
  choose("Gagnon Isabelle");
  ASSERT_EQ(num(client->value()), "00000007");
  const QString isabelle = client->currentText();
  EXPECT_TRUE(w->LF_Name->text().contains("Gagnon, Isabelle")) << w->LF_Name->text().toStdString();
  for (QWidget* focus : {static_cast<QWidget*>(client), static_cast<QWidget*>(w->MObjet)}) {
    focus->setFocus();
    wheelOver(client, -1);
    wheelOver(client, 1);
    wheelOver(client, -1);
    EXPECT_EQ(client->currentText(), isabelle);
    EXPECT_EQ(num(client->value()), "00000007");
    EXPECT_EQ(QApplication::focusWidget(), focus) << "the wheel took the focus";
  }
  const QString before = w->lastSaved();
  testing::clickAsAPerson(w->TB_Expedition);
  ASSERT_NE(w->lastSaved(), before) << dialogs.lastText().toStdString();
  EXPECT_EQ(lastSavedClient(), "00000007");

  // Bouchard, Return: the list of both; a click in the box's text closes it
  // and chooses neither.
  fillAllButTheClient();
  choose("Gagnon Isabelle");
  ASSERT_TRUE(w->LF_Name->text().contains("Gagnon, Isabelle"));
  choose("Bouchard");
  ASSERT_TRUE(client->view()->isVisible());
  EXPECT_TRUE(client->value().isEmpty());
  EXPECT_EQ(w->LF_Name->text(), "") << "the header names someone Send would not file under";
  testing::clickAsAPerson(client->lineEdit());
  QTest::qWait(0);
  EXPECT_FALSE(client->view()->isVisible());
  EXPECT_EQ(client->currentText(), "Bouchard");
  EXPECT_TRUE(client->value().isEmpty()) << "picked " << client->value().toStdString();
  EXPECT_EQ(w->LF_Name->text(), "");
  const QString saved = w->lastSaved();
  dialogs.clear();
  testing::clickAsAPerson(w->TB_Expedition);
  EXPECT_EQ(w->lastSaved(), saved) << "sent under " << lastSavedClient();
  EXPECT_TRUE(w->XClient->isVisible());
  EXPECT_EQ(dialogs.lastText(), "The fields marked with a red X\r\nmust not be empty!\r\n");
  EXPECT_EQ(lastSavedClient(), "00000007");
  // Typed again, the list comes back; a click on a row in it chooses that row.
  choose("Bouchard");
  ASSERT_TRUE(client->view()->isVisible());
  widgets::DatasetModel* m = client->lookupModel();
  int pierre = -1;
  for (int r = 0; r < m->rowCount(); ++r)
    if (num(m->fieldValue(r, "CLIENT_NUM")) == "00000010") pierre = r;
  ASSERT_GE(pierre, 0);
  const QRect row = client->view()->visualRect(m->index(pierre, 0));
  QTest::mouseClick(client->view()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  QTest::qWait(0);
  EXPECT_FALSE(client->view()->isVisible());
  EXPECT_EQ(num(client->value()), "00000010");
  EXPECT_TRUE(w->LF_Name->text().contains("Bouchard, Pierre")) << w->LF_Name->text().toStdString();
  dialogs.answerYes();
  w->close();
}

// The staff list's "Select the client" box and the staff detail's employee
// box: the wheel changes neither; a click that closes the list of namesakes
// chooses nobody, least of all someone outside it; a name set by an
// assistive tool is taken as it is set, as the list acts on each choice.
TEST_F(LookupsAsANewUser, TheStaffListAndDetailChangeOnlyOnAChoice) {
  start();
  logInAsDirector();
  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* requests = windows().get<TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(requests && requests->isVisible());
  QApplication::setActiveWindow(requests);
  ASSERT_TRUE(QTest::qWaitForWindowActive(requests));
  const auto clientsListed = [&] {
    People out;
    RequestGridModel* g = requests->gridModel();
    while (g->canFetchMore({})) g->fetchMore({});
    for (int r = 0; r < g->rowCount(); ++r) out.push_back(num(g->text(r, "CLIENT_NUM")));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  ASSERT_GT(requests->gridModel()->rowCount(), 0);
  const People asking = clientsListed();

  // The staff detail of the first request: Roy Louis chosen as its employee,
  // a notch over the box, Tab, Save.
  requests->DBGridReq->setCurrentIndex(requests->gridModel()->index(0, 0));
  testing::clickAsAPerson(requests->B_See_Request);
  auto* detail = windows().get<TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(detail && detail->isVisible());
  ASSERT_TRUE(detail->DBComboFourInt->isVisible());
  const QString request = appState().NoDemandeDetail;
  // Every text box it shows is named for assistive tools.
  for (QWidget* box : detail->findChildren<QWidget*>()) {
    if (!box->isVisible() || !(qobject_cast<QLineEdit*>(box) || qobject_cast<QTextEdit*>(box) ||
                               qobject_cast<QPlainTextEdit*>(box) || qobject_cast<QAbstractSpinBox*>(box)))
      continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    EXPECT_TRUE(a && !a->text(QAccessible::Name).isEmpty())
        << box->objectName().toStdString() << " (" << box->metaObject()->className() << ") under "
        << (box->parentWidget() ? box->parentWidget()->objectName().toStdString() : std::string());
  }
  widgets::LookupCombo* employees = detail->DBComboFourInt;
  QApplication::setActiveWindow(detail);
  testing::clickAsAPerson(employees->lineEdit());
  typeText(employees->lineEdit(), "Roy Louis");
  QTest::keyClick(employees, Qt::Key_Return);
  QTest::qWait(0);
  ASSERT_TRUE(detail->DBL_NAME->text().contains("Roy")) << detail->DBL_NAME->text().toStdString();
  employees->setFocus();
  const QString shown = employees->currentText();
  wheelOver(employees, -1);
  EXPECT_EQ(employees->currentText(), shown);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::qWait(0);
  detail->FileSaveItem->trigger();
  QTest::qWait(0);
  {
    auto t = xbase::Table::open(schema::fileIn(data, (appState().CodeService + "REQ.dbf").toStdString()));
    xbase::Row r(*t);
    bool found = false;
    for (std::uint32_t recno = 1; recno <= t->recordCount() && !found; ++recno) {
      t->readRecord(recno, r);
      if (r.text(t->requireField("NO1")).trimmed() != request.trimmed()) continue;
      found = true;
      EXPECT_EQ(r.text(t->requireField("ASS_LF_NUM")).trimmed(), "00000008");
    }
    EXPECT_TRUE(found) << request.toStdString();
  }
  dialogs.answerNo();
  detail->close();
  QTest::qWait(0);

  // "Select the client": a client with requests chosen, a notch over the box.
  requests->ComboSelect->setCurrentIndex(requests->ComboSelect->findData("C"));
  requests->ComboSelectCloseUp();
  widgets::LookupCombo* box = requests->wwDBLookupCLient;
  ASSERT_TRUE(box->isVisible());
  QApplication::setActiveWindow(requests);
  // The first client whose requests the list shows in this mode.
  std::string someone;
  for (const std::string& c : asking) {
    ASSERT_TRUE(testing::pick(box, "CLIENT_NUM", QString::fromStdString(c)));
    if (!clientsListed().empty()) {
      someone = c;
      break;
    }
  }
  ASSERT_EQ(clientsListed(), People{someone});
  const QString chosen = box->currentText();
  for (QWidget* focus : {static_cast<QWidget*>(box), static_cast<QWidget*>(requests->DBGridReq)}) {
    focus->setFocus();
    wheelOver(box, -1);
    wheelOver(box, -1);
    EXPECT_EQ(box->currentText(), chosen);
    EXPECT_EQ(num(box->value()), someone);
    EXPECT_EQ(clientsListed(), People{someone});
  }

  // Gagnon, Return, a click in the box's text: nobody.
  testing::clickAsAPerson(box->lineEdit());
  box->lineEdit()->selectAll();
  QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
  typeText(box->lineEdit(), "Gagnon");
  QTest::keyClick(box, Qt::Key_Return);
  QTest::qWait(0);
  ASSERT_TRUE(box->view()->isVisible());
  EXPECT_EQ(listed(box->lookupModel()), (People{"00000007", "00000027"}));
  testing::clickAsAPerson(box->lineEdit());
  QTest::qWait(0);
  EXPECT_FALSE(box->view()->isVisible());
  EXPECT_EQ(box->currentText(), "Gagnon");
  EXPECT_TRUE(box->value().isEmpty()) << "picked " << box->value().toStdString();
  for (const std::string& c : clientsListed())
    EXPECT_TRUE(c == "00000007" || c == "00000027") << "the list shows the requests of " << c;

  // A name set by an assistive tool, no key pressed after it.
  ASSERT_TRUE(testing::setTextAsAssistiveTool(box->lineEdit(), "Tremblay Marie"));
  QTest::qWait(0);
  EXPECT_EQ(num(box->value()), "00000006");
  for (const std::string& c : clientsListed()) EXPECT_EQ(c, "00000006");
}

// The person card's Company and Workgroup boxes: the wheel over either, the
// focus in a field of the card, changes neither, and Save keeps both.
TEST_F(LookupsAsANewUser, TheWheelOverTheCardsPickersChangesNothingSaved) {
  start();
  logInAsDirector();
  auto* list = openPeopleList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(testing::setTextAsAssistiveTool(list->IncrementalSearch, "Roy Sylvie"));
  list->BModify->click();
  ASSERT_TRUE(card->isVisible());
  QApplication::setActiveWindow(card);
  ASSERT_TRUE(QTest::qWaitForWindowActive(card));
  const auto stored = [&] {
    auto t = xbase::Table::open(schema::fileIn(data, "clients.dbf"));
    xbase::Row r(*t);
    for (std::uint32_t recno = 1; recno <= t->recordCount(); ++recno) {
      t->readRecord(recno, r);
      if (num(r.text(t->requireField("CLIENT_NUM"))) == "00000028")
        return QStringList{r.text(t->requireField("COMP_NUMB")).trimmed(),
                           r.text(t->requireField("DEPARTEMEN")).trimmed()};
    }
    return QStringList{};
  };
  const QStringList before = stored();
  ASSERT_EQ(before.size(), 2);
  for (widgets::LookupCombo* picker : {card->wwDBLookCopagny, card->wwDBLookDepart}) {
    SCOPED_TRACE(picker->objectName().toStdString());
    ASSERT_TRUE(picker->isVisible());
    const QString shown = picker->currentText(), value = picker->value();
    testing::clickAsAPerson(card->DBEFunction);
    for (int notch = 0; notch < 3; ++notch) wheelOver(picker, -1);
    EXPECT_EQ(QApplication::focusWidget(), card->DBEFunction) << "the wheel took the focus";
    EXPECT_EQ(picker->currentText(), shown);
    EXPECT_EQ(picker->value(), value);
  }
  card->BSave->click();
  QTest::qWait(0);
  EXPECT_EQ(stored(), before);
}

// The plain boxes beside the lookups: the priority and kind of assignee, the
// times and the execution date. A wheel turned over any of them while
// another field has the focus takes no focus and changes nothing, and Save
// and Send store what the person set; over a closed combo box it changes
// nothing even with the focus.
TEST_F(LookupsAsANewUser, TheWheelOverPlainBoxesChangesNothingSaved) {
  start();
  logInAsDirector();
  // Over the middle of `box` and over its arrows, down then up.
  const auto turnOver = [](QWidget* box) {
    for (int notches : {-1, 1, 1}) {
      testing::turnWheel(box, notches);
      testing::turnWheel(box, notches, QPoint(box->width() - 4, box->height() / 2));
    }
  };
  const auto lastRow = [&](const QString& table, const QString& request, const QStringList& fields) {
    auto t = xbase::Table::open(schema::fileIn(data, table.toStdString()));
    xbase::Row r(*t);
    QStringList out;
    for (std::uint32_t recno = t->recordCount(); recno >= 1 && out.isEmpty(); --recno) {
      t->readRecord(recno, r);
      if (!request.isEmpty() && r.text(t->requireField("NO1")).trimmed() != request.trimmed()) continue;
      for (const QString& f : fields) out << r.text(t->requireField(f.toStdString())).trimmed();
    }
    return out;
  };

  // A new request, the focus in its object: Send files it at the priority
  // the window set.
  auto* w = openNewRequest();
  ASSERT_TRUE(w);
  ASSERT_TRUE(testing::pick(w->DBLookupService, "CODE_SER", appState().CodeService));
  if (!w->wwCheckLocation->isChecked()) testing::clickAsAPerson(w->wwCheckLocation);
  ASSERT_TRUE(testing::pick(w->wwDBLookupCombo1));
  ASSERT_TRUE(testing::pick(w->DBLookupClient, "CLIENT_NUM", "00000007"));
  QApplication::setActiveWindow(w);
  testing::clickAsAPerson(w->MObjet);
  QTest::keyClicks(w->MObjet, "leak");
  ASSERT_TRUE(w->DBComboPriority->isVisible());
  const QString shown = w->DBComboPriority->currentText();
  for (QComboBox* box : {w->DBComboPriority, w->DBComboFourEmpl}) {
    if (!box->isVisible()) continue;
    const QString before = box->currentText();
    turnOver(box);
    EXPECT_EQ(box->currentText(), before) << box->objectName().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), w->MObjet) << "the wheel took the focus";
  }
  const QString sentBefore = w->lastSaved();
  testing::clickAsAPerson(w->TB_Expedition);
  ASSERT_NE(w->lastSaved(), sentBefore) << dialogs.lastText().toStdString();
  EXPECT_EQ(lastRow(appState().CodeServiceSaisie + "REQ.dbf", {}, {"PRIORITY"}).join("").toStdString(),
            std::to_string(w->DBComboPriority->findText(shown)))
      << "shown " << shown.toStdString();
  dialogs.answerYes();
  w->close();
  QTest::qWait(0);

  // The staff detail of the first request, the focus in the employee box.
  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* requests = windows().get<TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(requests && requests->isVisible());
  QApplication::setActiveWindow(requests);
  requests->DBGridReq->setCurrentIndex(requests->gridModel()->index(0, 0));
  testing::clickAsAPerson(requests->B_See_Request);
  auto* detail = windows().get<TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  ASSERT_TRUE(detail && detail->isVisible());
  QApplication::setActiveWindow(detail);
  ASSERT_TRUE(QTest::qWaitForWindowActive(detail));
  const QString request = appState().NoDemandeDetail;
  const QString table = appState().CodeService + "REQ.dbf";
  const QStringList fields{"PRIORITY", "TIME_DO", "TIME_DO_M", "DATE_EXEC"};
  const QStringList stored = lastRow(table, request, fields);
  ASSERT_EQ(stored.size(), fields.size()) << request.toStdString();
  testing::clickAsAPerson(detail->DBComboFourInt->lineEdit());
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  for (QWidget* box :
       std::initializer_list<QWidget*>{detail->DBComboPriority, detail->DBComboFourEmpl, detail->DB_Time,
                                       detail->DBSpinTimeDoM, detail->DateTimePickExec}) {
    SCOPED_TRACE(box->objectName().toStdString());
    if (!box->isVisible()) continue;
    const QString before = box->property("currentText").toString() + box->property("text").toString();
    turnOver(box);
    EXPECT_EQ(QApplication::focusWidget(), focus) << "the wheel took the focus";
    EXPECT_EQ((box->property("currentText").toString() + box->property("text").toString()).toStdString(),
              before.toStdString());
  }
  // A closed combo box stays as it is even with the focus.
  detail->DBComboPriority->setFocus();
  const int priority = detail->DBComboPriority->currentIndex();
  turnOver(detail->DBComboPriority);
  EXPECT_EQ(detail->DBComboPriority->currentIndex(), priority);
  detail->FileSaveItem->trigger();
  QTest::qWait(0);
  EXPECT_EQ(lastRow(table, request, fields).join(" | ").toStdString(), stored.join(" | ").toStdString());
  dialogs.answerNo();
  detail->close();
}

}  // namespace
}  // namespace velm::requests
