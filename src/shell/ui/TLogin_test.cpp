#include "shell/ui/TLogin.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/vlmfonctions.h"
#include "schema/datafolder.h"
#include "schema/demo.h"
#include "schema/schema.h"
#include "shell/core/AppState.h"
#include "shell/core/Login.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TAboutBox.h"
#include "shell/ui/TChoisirLangue.h"
#include "shell/ui/TFormCopierFichiers.h"
#include "shell/ui/TMain.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "widgets/mailhelp.h"
#include "xbase/cdx_index.h"
#include "xbase/table.h"

namespace velm::shell {
namespace {

// A data folder with people of every role, written through the table engine.
struct Person {
  const char* num;
  const char* last;
  const char* first;
  const char* password;
};
const Person kPeople[] = {{"00000005", "Admin", "Ada", "ALPHA"},
                          {"00000006", "Boss", "Bea", "BRAVO"},
                          {"00000009", "Client", "Cal", "CHARLIE"},
                          {"00000010", "Twice", "Tom", "TANGO"}};

// A table with its structural index, as a data folder holds it.
std::unique_ptr<xbase::Table> makeTable(const QString& folder, const char* name) {
  std::vector<xbase::FieldDef> fields;
  for (const auto& f : schema::findTable(name)->fields)
    fields.emplace_back(f.name, f.type, f.width, f.decimals);
  auto t = xbase::Table::create(folder + "/" + name + ".dbf", fields);
  xbase::StructuralIndex::create(*t, schema::findTable(name)->tags);
  return t;
}

void writePeople(const QString& folder, const char* verData = "DB2") {
  QDir().mkpath(folder);
  {
    auto t = makeTable(folder, "clients");
    for (const Person& p : kPeople) {
      xbase::Row r(*t);
      r.setText(t->requireField("CLIENT_NUM"), p.num);
      r.setText(t->requireField("L_NAME"), p.last);
      r.setText(t->requireField("F_NAME"), p.first);
      r.setText(t->requireField("COMPAGNY"), "Org");
      r.setBytes(
          t->requireField("PASSWORD"),
          platform::CrypteChaine(platform::NettoieChaine(QByteArray(p.password)), "KTVBWX731").toStdString());
      t->append(r);
    }
  }
  {
    auto t = makeTable(folder, "statusem");
    const std::tuple<const char*, const char*, const char*, const char*> rows[] = {
        {"00000005", "A", "", ""},
        {"00000006", "D", "A01", "Buildings"},
        {"00000010", "D", "B02", "Software"},
        {"00000010", "E", "A01", "Buildings"}};
    for (const auto& [num, status, code, name] : rows) {
      xbase::Row r(*t);
      r.setText(t->requireField("CLIENT_NUM"), num);
      r.setText(t->requireField("STATUS"), status);
      r.setText(t->requireField("CODE_SERV"), code);
      r.setText(t->requireField("SERVICE_NA"), name);
      t->append(r);
    }
  }
  {
    auto t = makeTable(folder, "enregist");
    xbase::Row r(*t);
    r.setText(t->requireField("COMPAGNY"), "Org");
    r.setText(t->requireField("VER_DATA"), verData);
    t->append(r);
  }
  testing::writeFile(folder + "/REQUEST.DBF", QByteArray());
}

// Messages as a real message box shows them: the event loop runs while one
// is up.
class ModalMessages : public platform::ScriptedDialogs {
 public:
  void message(platform::DialogKind kind, const QString& text, const QString& title) override {
    ScriptedDialogs::message(kind, text, title);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

class Shell : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    local = root() + "local/";
    share = root() + "share/";
    QDir().mkpath(local + "Velmor/Report/EN/Letter");
    testing::writeFile(local + "Velmor/Report/EN/Letter/ClientReq.frf", "template");
    QDir().mkpath(share);
  }
  platform::DriveTable drives() const { return platform::DriveTable({local, share}); }
  TLogin* login() const { return windows().get<TLogin>(windowName::Login); }
  TMain* mainWindow() const { return windows().get<TMain>(windowName::Main); }

  // Picks a person in the list and presses OK with the password, as a user would.
  void pick(int i, const QString& password) {
    TLogin* l = login();
    l->ComboClient->setCurrentIndex(i);
    emit l->ComboClient->activated(i);
    QTest::keyClicks(l->EPassword, password);
    QTest::mouseClick(l->btOK, Qt::LeftButton);
  }
  void logIn(const char* lastName, const char* password) {
    ASSERT_TRUE(login() && login()->isVisible());
    const int i = login()->ComboClient->findText(QString(lastName), Qt::MatchStartsWith);
    ASSERT_GE(i, 0) << lastName;
    pick(i, password);
  }
  void logInAs(const char* clientNum, const QString& password) {
    ASSERT_TRUE(login() && login()->isVisible());
    const int i = login()->findPerson(clientNum);
    ASSERT_GE(i, 0) << clientNum;
    pick(i, password);
  }

  QString local, share;
};

// Tab goes through the login as it reads: the list's order choices above
// the name box, the box, the password, then OK.
TEST_F(Shell, TabGoesThroughTheLoginInReadingOrder) {
  layOutPractice(root() + "p/");
  ASSERT_TRUE(startProgram(root() + "p/"));
  TLogin* l = login();
  ASSERT_TRUE(l && l->isVisible());
  QApplication::setActiveWindow(l);
  ASSERT_TRUE(QTest::qWaitForWindowActive(l));
  QCoreApplication::processEvents();  // the window's controls put in reading order
  QStringList round;
  for (int i = 0; i < 20; ++i) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f);
    if (f->parentWidget() == l->ComboClient) f = l->ComboClient;
    if (round.contains(f->objectName())) break;
    round << f->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // From the name box, where the login starts: the list's order, then the
  // password and OK.
  const QStringList reading = {"ComboClient", "L_L_Name", "L_Comp", "EPassword", "btOK"};
  QStringList seen;
  for (const QString& name : round)
    if (reading.contains(name)) seen << name;
  ASSERT_EQ(round.value(0), "ComboClient") << round.join(", ").toStdString();
  EXPECT_EQ(seen.join(", ").toStdString(), reading.join(", ").toStdString())
      << round.join(", ").toStdString();
}

TEST_F(Shell, StartsAndLogsInByRole) {
  writePeople(share + "Velmor/DATA53");
  // The splash is up while the windows are created.
  bool splashSeen = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "SplashScreen" && w->isVisible()) splashSeen = true;
  });
  watch.start();
  ASSERT_TRUE(startUp({drives(), dir.path()}));
  watch.stop();
  EXPECT_TRUE(splashSeen);
  EXPECT_EQ(appState().DisqueData, share);
  EXPECT_EQ(appState().DisqueLocal, local);
  ASSERT_TRUE(login()->isVisible());
  EXPECT_EQ(login()->ComboClient->count(), 4);
  EXPECT_EQ(login()->ComboClient->itemText(0), "Admin Ada ( Org )");

  // A wrong password keeps the window and says so.
  logIn("Boss", "nope");
  EXPECT_EQ(dialogs.lastText(), "Your password is not valid or was not entered!");
  EXPECT_TRUE(login()->isVisible());
  EXPECT_EQ(login()->EPassword->selectedText(), "NOPE");

  // The edit upper-cases what is typed; the director reaches the main window.
  login()->EPassword->clear();
  QTest::keyClicks(login()->EPassword, "bravo");
  EXPECT_EQ(login()->EPassword->text(), "BRAVO");
  QTest::mouseClick(login()->btOK, Qt::LeftButton);
  ASSERT_TRUE(mainWindow()->isVisible());
  EXPECT_FALSE(login()->isVisible());
  EXPECT_EQ(appState().StatutUsager, "D");
  EXPECT_EQ(appState().CodeService, "A01");
  EXPECT_FALSE(mainWindow()->DBLookupService->isVisible());

  // Back at the login, a requester.
  mainWindow()->hide();
  login()->show();
  logIn("Client", "charlie");
  ASSERT_TRUE(mainWindow()->isVisible());
  EXPECT_EQ(appState().StatutUsager, "C");
  EXPECT_EQ(appState().CodeServiceDetail, "Request");

  // The pick is remembered for this computer.
  const auto users = platform::IniFile::load(local + "Velmor/INI/USERS.INI");
  EXPECT_EQ(users.readString("Computer User", appState().NomOrdinateur.toUtf8(), ""), "00000009");
}

TEST_F(Shell, ALostHashOrUnreadableRolesStopTheLoginWithTheirMessage) {
  const QString data = share + "Velmor/DATA53/";
  writePeople(data);
  ASSERT_TRUE(startUp({drives(), dir.path()}));
  logIn("Boss", "bravo");  // his password moves to passhash
  ASSERT_TRUE(mainWindow()->isVisible());
  mainWindow()->hide();
  login()->show();

  // His hash gone, neither an empty field nor his old password lets him in.
  for (const char* ext : {".dbf", ".cdx", ".cdx-journal"}) QFile::remove(data + "passhash" + ext);
  for (const char* typed : {"", "bravo"}) {
    dialogs.clear();
    login()->EPassword->clear();
    logIn("Boss", typed);
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(kHashLostMessage)}) << typed;
    EXPECT_FALSE(mainWindow()->isVisible()) << typed;
    EXPECT_TRUE(login()->isVisible());
  }
  EXPECT_FALSE(QFileInfo::exists(data + "passhash.dbf"));  // no empty-password hash stored

  // A cut roles table: the director is not let in as a requester.
  QFile status(data + "statusem.dbf");
  ASSERT_TRUE(status.resize(status.size() / 2));
  dialogs.clear();
  login()->EPassword->clear();
  const int twice = login()->ComboClient->findText("Twice", Qt::MatchStartsWith);
  login()->ComboClient->setCurrentIndex(twice);
  emit login()->ComboClient->activated(twice);  // the pick says it
  ASSERT_EQ(dialogs.texts().size(), 1);
  const QString damaged = dialogs.lastText();
  EXPECT_TRUE(damaged.contains("damaged")) << damaged.toStdString();
  // Picked in the drop-down with the mouse, as a user picks, and with the
  // keyboard (typed, then Enter), the message box running the event loop
  // while it is up: told once each time.
  for (const bool mouse : {true, false}) {
    SCOPED_TRACE(mouse ? "mouse" : "keyboard");
    ModalMessages modal;
    const platform::ScopedDialogs shown(modal);
    QComboBox* box = login()->ComboClient;
    box->setCurrentIndex(-1);
    if (mouse) {
      box->showPopup();
      QAbstractItemView* view = box->view();
      const QModelIndex at = view->model()->index(twice, box->modelColumn());
      view->scrollTo(at);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
    } else {
      box->setFocus();
      box->lineEdit()->clear();
      QTest::keyClicks(box, "Twice");
      QTest::keyClick(box, Qt::Key_Return);
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(modal.texts(), QStringList{damaged});
  }
  // Chosen again by the keyboard (no pick runs), with his right password.
  login()->ComboClient->setCurrentIndex(twice);
  QTest::keyClicks(login()->EPassword, "tango");
  QTest::mouseClick(login()->btOK, Qt::LeftButton);
  EXPECT_FALSE(mainWindow()->isVisible());
  ASSERT_EQ(dialogs.texts().size(), 2);
  EXPECT_EQ(dialogs.lastText(), damaged);  // the same fault stops the OK
  EXPECT_NE(appState().CodeServiceDetail, "Request");
}

// A new user's first run on the installation scripts/run.sh lays out: the
// delivered database on the local root, a practice database as the shared data.
TEST_F(Shell, PracticeDatabaseDirectorThenRequester) {
  seedDelivered(local + "Velmor/ZodeR");
  seedPractice(share + "Velmor/DATA53");
  ASSERT_TRUE(startUp({drives(), dir.path()}));
  const QString password = QString::fromLatin1(schema::kDemoPassword).toLower();

  logInAs("00000006", password);  // the first service's director
  ASSERT_TRUE(mainWindow()->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().StatutUsager, "D");
  EXPECT_FALSE(appState().CodeService.isEmpty());
  EXPECT_FALSE(appState().LigneOrganisation.isEmpty());

  mainWindow()->hide();
  login()->show();
  logInAs("00000018", password);  // a requester of a customer company
  ASSERT_TRUE(mainWindow()->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().StatutUsager, "C");
  EXPECT_EQ(appState().CodeServiceDetail, "Request");

  // The two passwords became hashes; the indexes of what was written still
  // agree with their tables.
  for (const char* name : {"clients.dbf", "passhash.dbf"}) {
    auto t = xbase::Table::open(share + "Velmor/DATA53/" + name);
    auto* index = xbase::StructuralIndex::of(*t);
    ASSERT_TRUE(index) << name;
    EXPECT_EQ(index->check(*t), "") << name;
  }
  EXPECT_EQ(xbase::Table::open(share + "Velmor/DATA53/passhash.dbf")->recordCount(), 2u);
}

// Many people: the list reads the screen it shows, typing seeks through
// the index, the other order keeps the person chosen, and the previous
// user comes back chosen when the window shows again.
TEST_F(Shell, TheListReadsAScreenAtATimeAndTypingFindsThroughTheIndex) {
  const QString data = share + "Velmor/DATA53/";
  writePeople(data);
  {
    auto t = xbase::Table::open(data + "clients.dbf");
    for (int i = 0; i < 300; ++i) {
      xbase::Row r(*t);
      r.setText(t->requireField("CLIENT_NUM"), QString("%1").arg(1000 + i, 8, 10, QChar('0')));
      r.setText(t->requireField("L_NAME"), QString("Person%1").arg(i, 3, 10, QChar('0')));
      r.setText(t->requireField("COMPAGNY"), i == 299 ? "Aardvark Ltd" : "Zulu Inc");
      r.setDeleted(i == 150);
      t->append(r);
    }
  }
  ASSERT_TRUE(startUp({drives(), dir.path()}));
  auto* combo = login()->ComboClient;
  EXPECT_LT(combo->count(), 100);  // a screen, not the 303 people
  EXPECT_EQ(combo->itemText(0), "Admin Ada ( Org )");
  EXPECT_GE(login()->findPerson("00001299"), 0);  // the last by name, found by a seek
  EXPECT_LT(login()->findPerson("00001150"), 0);  // deleted

  // Typed letters offer the one person whose line starts so (the deleted
  // Person150 is no one); Enter picks him.
  combo->setFocus();
  QTest::keyClicks(combo, "person15");  // Person151 to Person159: none offered
  EXPECT_EQ(combo->currentText(), "person15");
  EXPECT_EQ(combo->lineEdit()->selectedText(), "");
  QTest::keyClicks(combo, "1");
  EXPECT_EQ(combo->currentText(), "Person151  ( Zulu Inc )");
  EXPECT_EQ(combo->lineEdit()->selectedText(), "  ( Zulu Inc )");
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(appState().NoClientChoisi, "00001151");
  EXPECT_EQ(combo->currentText(), "Person151  ( Zulu Inc )");

  // A text typed over the name picks nobody.
  combo->setEditText("Person151x");
  dialogs.clear();
  QTest::mouseClick(login()->btOK, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), "Select your name in the list!");

  // By company, the same person stays chosen, in that order's layout.
  logInAs("00001299", "");
  ASSERT_TRUE(mainWindow()->isVisible()) << dialogs.lastText().toStdString();
  mainWindow()->hide();
  login()->show();
  EXPECT_EQ(combo->currentText(), "Person299  ( Aardvark Ltd )");  // the previous user, chosen again
  login()->L_CompClick();
  EXPECT_EQ(combo->currentText(), "Aardvark Ltd,     Person299");
  EXPECT_EQ(combo->itemText(0), "Aardvark Ltd,     Person299");
  const auto chosen = login()->currentPerson();
  ASSERT_TRUE(chosen && chosen.value());
  EXPECT_EQ(chosen.value()->CLIENT_NUM, "00001299");
}

TEST_F(Shell, TwoServicesOfferTheChoice) {
  writePeople(share + "Velmor/DATA53");
  ASSERT_TRUE(startUp({drives(), dir.path()}));
  logIn("Twice", "tango");
  ASSERT_TRUE(mainWindow()->isVisible());
  ASSERT_TRUE(mainWindow()->DBLookupService->isVisible());
  EXPECT_EQ(appState().CodeService, "B02");  // the second in service order until he chooses
  mainWindow()->DBLookupService->setCurrentIndex(0);
  emit mainWindow()->DBLookupService->activated(0);
  EXPECT_EQ(appState().CodeService, "A01");
  EXPECT_EQ(appState().StatutUsager, "E");
}

TEST_F(Shell, AnotherStructureVersionEnds) {
  writePeople(share + "Velmor/DATA53", "DB3");
  ASSERT_TRUE(startUp({drives(), dir.path()}));
  EXPECT_TRUE(dialogs.lastText().startsWith("The data bases structure has been modified!"));
  EXPECT_FALSE(login()->isVisible());
  EXPECT_EQ(QApplication::exec(), 0);  // the program ends as soon as its loop runs
}

TEST_F(Shell, NoDataAndNoDeliveredDatabaseEnds) {
  EXPECT_FALSE(startUp({drives(), dir.path()}));
  EXPECT_TRUE(dialogs.lastText().startsWith("The database is not accessible : \"\\Velmor\\ZodeR\"."));
}

TEST_F(Shell, FirstInstallationCopiesTheDeliveredDatabase) {
  writePeople(local + "Velmor/ZodeR");
  bool copied = false;
  // The copy window runs modally inside start-up: answer it once it is up.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* copy = qobject_cast<TFormCopierFichiers*>(QApplication::activeModalWidget());
    if (!copy) return;
    poll.stop();
    // Next before choosing says so.
    QTest::mouseClick(copy->btSuivant, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), "Select a network drive!\r\n");
    // The open list of drives is announced by the box's name.
    copy->DriveComboBox->showPopup();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(copy->DriveComboBox->view());
    EXPECT_EQ(list ? list->text(QAccessible::Name) : QString(), "Drive");
    copy->DriveComboBox->hidePopup();
    copy->DriveComboBox->setCurrentIndex(1);
    emit copy->DriveComboBox->activated(1);
    // While the copy runs (it lets the event loop run between files), a
    // second Next, another drive or Escape starts or ends nothing.
    bool duringCopy = false;
    QTimer::singleShot(0, copy, [&] {
      duringCopy = true;
      EXPECT_FALSE(copy->btSuivant->isEnabled());
      EXPECT_FALSE(copy->DriveComboBox->isEnabled());
      QTest::mouseClick(copy->btSuivant, Qt::LeftButton);
      QTest::keyClick(copy, Qt::Key_Escape);
      EXPECT_TRUE(copy->isVisible());
    });
    QTest::mouseClick(copy->btSuivant, Qt::LeftButton);
    EXPECT_TRUE(duringCopy);
    EXPECT_EQ(copy->ProgressBarDATA->value(), copy->ProgressBarDATA->maximum());
    copied = copy->BtOk->isVisible();
    // The folder named is the one copied to, as its name is written.
    const QString done = copy->LData->text();
    EXPECT_TRUE(done.startsWith("The shared files have been copied to ")) << done.toStdString();
    const QString to = done.mid(QString("The shared files have been copied to ").size()).trimmed();
    EXPECT_TRUE(QFileInfo(to + "/clients.dbf").exists()) << to.toStdString();
    QTest::mouseClick(copy->BtOk, Qt::LeftButton);
  });
  poll.start();
  ASSERT_TRUE(startUp({drives(), dir.path()}));
  EXPECT_TRUE(copied);
  EXPECT_EQ(appState().DisqueData, share);
  EXPECT_TRUE(QFileInfo::exists(share + "Velmor/DATA53/clients.dbf"));
  logIn("Admin", "alpha");
  EXPECT_TRUE(mainWindow()->isVisible());
  EXPECT_EQ(appState().StatutUsager, "A");
}

TEST_F(Shell, LanguageChooser) {
  appState().NoLangue = 6;
  TChoisirLangue chooser;
  chooser.show();
  EXPECT_EQ(chooser.DBComboLangue->count(), 8);
  EXPECT_EQ(chooser.DBComboLangue->currentIndex(), 6);
  // OK with nothing selected is a Cancel.
  chooser.DBComboLangue->setCurrentIndex(-1);
  chooser.B_OkClick();
  EXPECT_EQ(chooser.result(), QDialog::Rejected);
  EXPECT_EQ(appState().NoLangue, 6);

  chooser.show();
  chooser.DBComboLangue->setCurrentIndex(7);
  chooser.B_OkClick();
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
  EXPECT_EQ(appState().NoLangue, 7);
  EXPECT_EQ(appState().FormatTel, "E");
  EXPECT_EQ(appState().DossierRapports, "Velmor/Report/EN/A4/");
  EXPECT_TRUE(widgets::helpFile().endsWith("VELMORANT-EN.HLP"));
}

TEST_F(Shell, AboutBox) {
  appState().CheminData = "/srv/Velmor/DATA53/";
  TAboutBox box;
  box.show();
  EXPECT_EQ(box.windowTitle(), "About Velmorant");
  EXPECT_EQ(box.TxtDirDataBase->text(), "Shared files : /srv/Velmor/DATA53/");
  EXPECT_TRUE(box.L_Tot->text().endsWith(" Bytes"));
  EXPECT_FALSE(box.L_User->text().isEmpty());
}

}  // namespace
}  // namespace velm::shell
