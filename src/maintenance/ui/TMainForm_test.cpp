/*
 * Drives the maintenance window end to end against a data folder built in a temporary directory,
 * clicking its buttons as a user would. The fixture installs ScriptedDialogs through
 * ScopedDialogs, so error and file dialogs are recorded instead of shown. program names a file
 * inside the temporary root, so the window's settings file is read and written there too.
 */
#include "maintenance/ui/TMainForm.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "maintenance/ui/DictionaryList.h"
#include "maintenance/ui/TDirDlg.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "schema/datafolder.h"
#include "xbase/table.h"

namespace velm::maintenance {
namespace {

class TamberfixWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    program = root.filePath("Tamberfix");
    data = root.filePath("data/");
    schema::buildDataFolder(data);
  }

  std::unique_ptr<xbase::Table> open(const std::string& table) {
    xbase::OpenOptions o;
    o.locks.attempts = 1;
    return xbase::Table::open(schema::fileIn(data, table + ".dbf"), o);
  }

  QTemporaryDir root;
  QString program, data;
  platform::ScriptedDialogs dialogs;
  platform::ScopedDialogs installed{dialogs};
};

// As the main program left it: loads, ticks the damaged index, packs the
// ticked table, and writes its five keys back on exit.
TEST_F(TamberfixWindow, LoadsPacksAndWritesItsKeysOnExit) {
  // The settings file has to exist before the window is built, because the constructor reads it.
  ASSERT_TRUE(writeToolSettings(root.path(), data));
  std::uint32_t companies = 0;
  {
    auto t = open("comp_cli");
    companies = t->recordCount();
    ASSERT_GT(companies, 0u);
    // Deleting record 1 gives Pack something to remove; the count is checked as companies - 1 once
    // the window is gone.
    t->setDeleted(1, true);
  }
  QFile cdx(schema::fileIn(data, "supplier.cdx"));
  // Cutting supplier.cdx to 600 bytes damages its index, which is why loading ticks supplier and
  // nothing else.
  ASSERT_TRUE(cdx.resize(600));

  {
    TMainForm w(program);
    w.show();
    EXPECT_EQ(w.windowTitle(), "CodeBase Components II: Database Maintenance");
    EXPECT_EQ(w.DataPathEdit->text(), root.filePath("data"));
    // "Version 2.6" is combo index 1, which is later expected back as FoxProVersion "1".
    EXPECT_EQ(w.FoxProVersionCombo->currentText(), "Version 2.6");
    EXPECT_EQ(w.CodePageCombo->currentText(), "None");
    EXPECT_FALSE(w.CodePageCombo->isEnabled());
    // The combo shows "None" and is disabled, while the engine's code page in force is 1252.
    EXPECT_EQ(w.engine().codePageInForce, 1252);

    w.LoadButton->click();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(w.DataPathEdit->text(), data);  // the slash added
    EXPECT_EQ(w.CBDataDictionary->ticked(), std::vector<std::string>{"supplier"});
    EXPECT_GT(w.CBDataDictionary->list()->count(), 10);

    // Reindex runs on the ticked supplier, then the ticks are replaced by comp_cli for Pack.
    w.ReindexButton->click();
    w.UnTagButton->click();
    w.CBDataDictionary->tick({"comp_cli"});
    w.PackButton->click();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_TRUE(w.CBDataDictionary->messagePanel()->text().startsWith("Done"));
    // close() goes through closeEvent, which writes the settings; the scope then destroys the
    // window before the tables are reopened.
    w.close();
  }
  EXPECT_EQ(open("comp_cli")->recordCount(), companies - 1);
  EXPECT_TRUE(schema::DataDictionary::load(data, data + "STRU.TXT").needingRepair().empty());

  const platform::IniFile ini = platform::IniFile::load(root.filePath("TAMBERFIX.INI"));
  EXPECT_EQ(ini.keys(kGeneral),
            (QList<QByteArray>{"DataPath", "IndexPath", "StruFile", "FoxProVersion", "CodePage"}));
  EXPECT_EQ(ini.value(kGeneral, "DataPath"), data.toLocal8Bit());
  EXPECT_EQ(ini.value(kGeneral, "CodePage"), "0");
  EXPECT_EQ(ini.value(kGeneral, "FoxProVersion"), "1");
}

TEST_F(TamberfixWindow, BrowsingOpensOnTheEditsFolderAndMissingPathsAreNamed) {
  QStringList starts;
  const TDirDlg::Picker saved = TDirDlg::picker();
  TDirDlg::picker() = [&](QWidget*, const QString& caption, const QString& start) {
    EXPECT_EQ(caption, "Select Directory ...");
    starts << start;
    // The first browse answers OK with a folder that has no trailing slash; every later call
    // answers Cancel with an empty string.
    return starts.size() == 1 ? root.filePath("data") : QString();
  };
  {
    TMainForm w(program);
    w.DataPathEdit->setText(data + "Temp");
    w.DataPathBrowseButton->click();
    EXPECT_EQ(w.DataPathEdit->text(), data);  // OK: the folder chosen, with its slash
    // Neither gone nor gone/deeper exists, so Execute walks up to the data folder, which becomes
    // the second start recorded.
    w.IndexPathEdit->setText(data + "gone/deeper");
    w.IndexPathBrowseButton->click();  // Cancel: unchanged
    EXPECT_EQ(w.IndexPathEdit->text(), data + "gone/deeper");
    EXPECT_EQ(starts, (QStringList{data + "Temp", root.filePath("data")}));

    w.LoadButton->click();
    // The error names the index path with a slash appended by the load's path preparation.
    EXPECT_EQ(dialogs.lastText(), "Directory " + data + "gone/deeper/ does not exist.");
    // Copying the data path makes the index path valid, so the next failure comes from the
    // structure file.
    w.CopyDPathButton->click();
    w.StruFileEdit->setText(data + "none.txt");
    w.LoadButton->click();
    EXPECT_EQ(dialogs.lastText(), "File " + data + "none.txt does not exist.");
    EXPECT_EQ(w.CBDataDictionary->list()->count(), 0);

    dialogs.chooseFile(data + "STRU.TXT");
    w.StruFileBrowseButton->click();
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(dialogs.fileRequests()[0].title, "Select File");
    EXPECT_EQ(dialogs.fileRequests()[0].fileName, "none.txt");
    EXPECT_EQ(w.StruFileEdit->text(), data + "STRU.TXT");
  }
  // The picker is shared static state, so it is put back for the tests that follow.
  TDirDlg::picker() = saved;
}

}  // namespace
}  // namespace velm::maintenance
