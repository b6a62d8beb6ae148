// The maintenance action as an administrator meets it: the structure tool
// (our velmgen in the installation's TOOLS folder), the warning, the window
// that repairs as it opens, one action at a time, and the way back to the
// login.
#include "shell/ui/TMaintenanceForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "maintenance/ui/DictionaryList.h"
#include "platform/ini.h"
#include "schema/datafolder.h"
#include "schema/dictionary.h"
#include "schema/seed.h"
#include "shell/core/AppState.h"
#include "shell/core/MainMenu.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/TChoisirLangue.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "xbase/table.h"

namespace velm::shell {
namespace {

class Maintenance : public testing::WindowTest {
 protected:
  // The structure tool of the local installation: the program's own velmgen.
  void installTool() {
    const QString tools = root() + "local/Velmor/TOOLS/";
    ASSERT_TRUE(QDir().mkpath(tools));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELM_BINARY_DIR "/src/schema/velmgen"), tools + "velmgen"));
  }

  static TMaintenanceForm* form() { return windows().get<TMaintenanceForm>(windowName::MaintenanceForm); }

  // Runs `step` once between two tables of the next operation.
  static void onNextTable(std::function<void()> step) {
    auto* list = form()->CBDataDictionary1;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(list, &maintenance::DictionaryList::tableDone, [once, step] {
      QObject::disconnect(*once);
      step();
    });
  }
};

TEST_F(Maintenance, TheAdministratorsMaintenanceEndToEnd) {
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn(QString::fromLatin1(schema::kFirstAdministrator), &data));
  installTool();
  AppState& s = appState();
  testing::writeFile(s.CheminProgramme + "!Developpeur.ini", "");
  // An index damaged since the last run.
  ASSERT_TRUE(QFile(schema::fileIn(data, "supplier.cdx")).resize(600));
  ASSERT_EQ(schema::DataDictionary(data, {*schema::findTable("supplier")}).inspect("supplier").state,
            schema::TableState::IndexNeedsRepair);

  auto* menu = windows().get<TMain>(windowName::Main);
  auto* login = windows().get<TLogin>(windowName::Login);
  bool shown = false;
  // Once the repairs of the opening are done, in the window's own loop.
  QObject::connect(
      form(), &TMaintenanceForm::opened, form(),
      [&] {
        TMaintenanceForm* f = form();
        ASSERT_TRUE(f && f->isVisible());
        shown = true;
        EXPECT_EQ(dialogs.texts(), QStringList{kMaintenanceWarning});  // the warning, before the tool ran
        EXPECT_EQ(f->windowTitle(), "Maintenance of shared files (database)");
        EXPECT_EQ(f->CBDataDictionary1->title(), "Select files");
        EXPECT_EQ(f->BtReconstruct->text(), "&Reconstruct");
        // The warning sends the user to buttons this window has, and to no other.
        QStringList captions;
        for (const QPushButton* b : f->findChildren<QPushButton*>()) captions << b->text().remove(u'&');
        for (const QString& named : QStringList{"Compress", "Re-Index", "Reconstruct"}) {
          EXPECT_TRUE(kMaintenanceWarning.contains(named)) << named.toStdString();
          EXPECT_TRUE(captions.contains(named)) << named.toStdString();
        }
        EXPECT_FALSE(captions.contains("Create"));
        EXPECT_FALSE(kMaintenanceWarning.contains("Create"));
        // Repaired as it opened, nothing left ticked.
        EXPECT_EQ(schema::DataDictionary::load(data, data + "STRU.TXT").inspect("supplier").state,
                  schema::TableState::Sound);
        EXPECT_TRUE(f->CBDataDictionary1->ticked().empty());
        EXPECT_EQ(f->actionNumber(), 0);

        // Compress while a rebuild runs: the busy message names the rebuild.
        f->CBDataDictionary1->tick({"supplier", "comp_cli", "location"});
        onNextTable([f] {
          EXPECT_EQ(f->actionNumber(), 5);
          f->BtCompress->click();
        });
        dialogs.clear();
        f->BtReconstruct->click();
        EXPECT_EQ(dialogs.texts(), QStringList{TMaintenanceForm::busyText(5)});
        EXPECT_TRUE(dialogs.lastText().contains("Reconstruire"));
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(login->EPassword->text().isEmpty());

        // The language chooser takes the focus: the window goes.
        QTimer::singleShot(0, [] {
          if (auto* chooser = qobject_cast<TChoisirLangue*>(QApplication::activeModalWidget()))
            chooser->reject();
        });
        f->commands->Langue1->trigger();
        EXPECT_FALSE(f->isVisible());
      },
      Qt::QueuedConnection);
  menu->GroupeMouseMove(4);
  menu->ActionClick(3);
  ASSERT_TRUE(shown);

  EXPECT_TRUE(login->isVisible());
  EXPECT_FALSE(menu->isVisible());
  // Kept for the developer, and its copy beside the program.
  EXPECT_TRUE(QFile::exists(data + "STRU.TXT"));
  EXPECT_EQ(testing::readFile(s.CheminProgramme + "STRU.TXT"), testing::readFile(data + "STRU.TXT"));
  const platform::IniFile ini = platform::IniFile::load(root() + "local/Velmor/TOOLS/TAMBERFIX.INI");
  EXPECT_EQ(ini.value("General", "DataPath"), data.chopped(1).toLocal8Bit());
  EXPECT_EQ(ini.value("General", "CodePage"), "2");
  EXPECT_TRUE(QFile::exists(root() + "local/Velmor/TOOLS/STRU32.INI"));
  EXPECT_EQ(schema::DataDictionary::load(data, data + "STRU.TXT").needingRepair(),
            std::vector<std::string>{});
}

// Quitting while an action runs shows the busy message and ends the window
// once the action has returned; a table another user holds is named and the
// others are done.
TEST_F(Maintenance, QuitWaitsForTheRunningAction) {
  AppState& s = appState();
  s.CheminData = seedDelivered(root() + "data");
  createWindows({windowName::Login, windowName::Main, windowName::MaintenanceForm});
  TMaintenanceForm* f = form();
  f->show();
  ASSERT_EQ(f->CBDataDictionary1->list()->count(), int(schema::tables().size()));
  // Another workstation has clients open: its lock, no table of this program.
  auto held = xbase::Env::posix()->open(schema::fileIn(s.CheminData, "clients.dbf"), xbase::OpenMode::ReadWrite);
  ASSERT_TRUE(held->tryLock(xbase::kOpenModeLockOffset, 1, xbase::LockKind::Shared));

  f->CBDataDictionary1->tick({"clients", "services", "supplier"});
  onNextTable([f] { f->BtQuit->click(); });
  f->BtCompress->click();
  ASSERT_EQ(dialogs.texts().size(), 2);
  EXPECT_EQ(dialogs.texts()[0], TMaintenanceForm::busyText(3));
  EXPECT_TRUE(dialogs.texts()[1].contains("clients is in use by another user"));
  EXPECT_TRUE(f->CBDataDictionary1->messagePanel()->text().contains("1 of 3 tables failed"));
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->actionNumber(), 0);
  EXPECT_FALSE(windows().get<TMain>(windowName::Main)->btGroupe[2].visible());
}

}  // namespace
}  // namespace velm::shell
