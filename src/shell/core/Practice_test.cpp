/*
 * Exercises practice mode against a temporary folder tree with separate local, shared and program
 * roots. Recorder logs each PracticeEffects call as a string, so a test can compare the exact
 * sequence a choice makes and see which calls were skipped. The cases cover how example folders
 * are found (developer marker, language, letter case) and the settings an example brings. They
 * also cover choosing the shared data without reading settings, the rollback when an INI folder
 * cannot be made, and an example that has gone since it was offered.
 */
#include "shell/core/Practice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "shell/core/Language.h"
#include "testing/testutil.h"

namespace velm::shell {
namespace {

// Records what a choice does to the other windows, in order.
struct Recorder : PracticeEffects {
  explicit Recorder(AppState& s) : state(s) {}
  void leaveMenu() override { calls << "leaveMenu"; }
  void setPracticeNote(const QString& text) override { calls << "note:" + text; }
  void applyLanguage(int noLangue) override {
    calls << QStringLiteral("language:%1").arg(noLangue);
    // The language is also applied to the state, so tests can see what it sets, such as FormatTel
    // and CodeLangue.
    shell::applyLanguage(state, noLangue);
  }
  void setDatabasePaths(const QString& folder) override { calls << "paths:" + folder; }
  schema::Outcome resetLogin() override {
    calls << "resetLogin";
    // An empty Outcome is success, so every choice made with Recorder gets past the login reset.
    return {};
  }
  void hideServiceChoice() override { calls << "hideServiceChoice"; }
  void error(const QString& text) override { calls << "error:" + text; }
  AppState& state;
  QStringList calls;
};

class Practice : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() + "/";
    s.DisqueLocal = root + "local/";
    s.DisqueData = root + "share/";
    s.CheminProgramme = root + "prog/";
    // The user name picks the settings file read from an example's ini folder;
    // ExampleReadsItsOwnSettingsFile puts ALICE.ini there for it.
    s.UsagerWindows = "alice";
    QDir().mkpath(s.DisqueLocal);
    QDir().mkpath(s.CheminProgramme);
    // dataFolderUnder resolves to Velmor/DATA53/ under the shared root (ServerReadsNoSettings
    // checks this), so that folder is made ahead.
    QDir().mkpath(s.DisqueData + "Velmor/DATA53");
    s.CheminData = AppState::dataFolderUnder(s.DisqueData);
  }
  // A file under the local root, its folders made.
  void put(const QString& relative, const QByteArray& bytes = "x") {
    const QString path = s.DisqueLocal + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    testing::writeFile(path, bytes);
  }
  // Makes example n present in the plain, non-developer layout by giving its folder a REQUEST.DBF.
  void example(int n) { put(QStringLiteral("Velmor/DataDemo/Demo%1/REQUEST.DBF").arg(n)); }

  QTemporaryDir dir;
  QString root;
  AppState s;
};

TEST_F(Practice, DetectsTheExamples) {
  struct Case {
    const char* name;
    QStringList files;
    bool marker;
    int noLangue;
    const char* example1;  // expected folder below the local root, "" when not offered
    const char* example2;
  };
  const Case cases[] = {
      {"none", {}, false, 6, "", ""},
      {"only Demo2", {"Velmor/DataDemo/Demo2/REQUEST.DBF"}, false, 6, "", "Velmor/DataDemo/Demo2/"},
      {"developer, English",
       {"Velmor/DataDemo/EN/Demo1/REQUEST.DBF", "Velmor/DataDemo/EN/Demo2/REQUEST.DBF",
        "Velmor/DataDemo/FR/Demo1/REQUEST.DBF", "Velmor/DataDemo/Demo1/REQUEST.DBF"},
       true,
       7,
       "Velmor/DataDemo/EN/Demo1/",
       "Velmor/DataDemo/EN/Demo2/"},
      {"developer, French",
       {"Velmor/DataDemo/EN/Demo1/REQUEST.DBF", "Velmor/DataDemo/FR/Demo1/REQUEST.DBF",
        "Velmor/DataDemo/FR/Demo2/REQUEST.DBF"},
       true,
       2,
       "Velmor/DataDemo/FR/Demo1/",
       "Velmor/DataDemo/FR/Demo2/"},
      {"index 5 is French",
       {"Velmor/DataDemo/FR/Demo2/REQUEST.DBF"},
       true,
       5,
       "",
       "Velmor/DataDemo/FR/Demo2/"},
      {"developer ignores the plain folders", {"Velmor/DataDemo/Demo1/REQUEST.DBF"}, true, 6, "", ""},
      {"no REQUEST.DBF",
       {"Velmor/DataDemo/Demo1/clients.dbf", "Velmor/DataDemo/Demo2/REQUEST.DBF/x"},
       false,
       6,
       "",
       ""},
      {"any case", {"velmor/datademo/demo1/Request.dbf"}, false, 6, "velmor/datademo/demo1/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty local root and no marker, so files from the previous case
    // cannot be found.
    QDir(s.DisqueLocal).removeRecursively();
    QDir().mkpath(s.DisqueLocal);
    QFile::remove(s.CheminProgramme + "!Developpeur.ini");
    for (const QString& f : c.files) put(f);
    // The marker is written with a different letter case from the name removed above and still
    // counts, so its lookup ignores case.
    if (c.marker) testing::writeFile(s.CheminProgramme + "!developpeur.INI", "");
    s.NoLangue = c.noLangue;

    // An empty expected name means the example is not offered, and exampleFolder then gives an
    // empty string.
    auto expected = [&](const char* folder) { return *folder ? s.DisqueLocal + folder : QString(); };
    EXPECT_EQ(exampleFolder(s, 1), expected(c.example1));
    EXPECT_EQ(exampleFolder(s, 2), expected(c.example2));
    const PracticeOffer offer = practiceOffer(s);
    EXPECT_EQ(offer.example1, *c.example1 != 0);
    EXPECT_EQ(offer.example2, *c.example2 != 0);
    QFile::remove(s.CheminProgramme + "!developpeur.INI");
  }
  EXPECT_EQ(exampleFolderName(2, true, 7), "Velmor\\DataDemo\\EN\\Demo2\\");
  EXPECT_EQ(exampleFolderName(1, false, 7), "Velmor\\DataDemo\\Demo1\\");
}

// Demo2 has no ALICE.ini, so reading the settings gives the defaults (Top and Left 0, ListeParNom
// true, LocalisationAll false) whatever the state held before.
TEST_F(Practice, ExampleWithoutSettingsFileTakesTheDefaults) {
  example(2);
  s.HautFenetre = 50;
  s.GaucheFenetre = 60;
  s.ListeParNom = false;
  s.LocalisationAll = true;
  s.NoLangue = 7;
  Recorder fx(s);
  ASSERT_TRUE(chooseExample(s, 2, fx));

  const QString folder = s.DisqueLocal + "Velmor/DataDemo/Demo2/";
  EXPECT_EQ(s.CheminData, folder);
  EXPECT_EQ(s.HautFenetre, 0);
  EXPECT_EQ(s.GaucheFenetre, 0);
  EXPECT_TRUE(s.ListeParNom);
  EXPECT_FALSE(s.LocalisationAll);
  EXPECT_EQ(s.FormatTel, "E");  // the language applied
  EXPECT_TRUE(QFileInfo(folder + "INI").isDir());
  // The order matters: menu left, note set, language applied, then paths set, login reset and the
  // service choice hidden last.
  EXPECT_EQ(fx.calls, QStringList({"leaveMenu", "note:Practice with\r\nexample number 2", "language:7",
                                   "paths:" + folder, "resetLogin", "hideServiceChoice"}));
  // CheminData now lies under the local root, not the shared data.
  EXPECT_FALSE(s.sharedDataInUse());
}

TEST_F(Practice, ExampleReadsItsOwnSettingsFile) {
  example(1);
  // The user's file in that example, in another case; its language section
  // is not the practice window's to read.
  put("Velmor/DataDemo/Demo1/ini/ALICE.ini",
      "[Screen]\r\nTop =12\r\nLeft =34\r\n[USER VAR]\r\nByCompagny =0\r\nLocalisationAll =1\r\n"
      "[Lang]\r\nNoLang =1\r\n");
  s.NoLangue = 6;
  Recorder fx(s);
  ASSERT_TRUE(chooseExample(s, 1, fx));
  EXPECT_EQ(s.HautFenetre, 12);
  EXPECT_EQ(s.GaucheFenetre, 34);
  EXPECT_FALSE(s.ListeParNom);
  EXPECT_TRUE(s.LocalisationAll);
  // NoLangue stays at 6 though the file says 1, and CodeLangue EN comes from applying 6.
  EXPECT_EQ(s.NoLangue, 6);
  EXPECT_EQ(s.CodeLangue, "EN");
  // The existing folder is used as it is, not doubled in another case.
  EXPECT_FALSE(QFileInfo::exists(s.CheminData + "INI"));
  EXPECT_TRUE(fx.calls.contains("paths:" + s.CheminData));
}

TEST_F(Practice, ServerReadsNoSettings) {
  example(1);
  Recorder toExample(s);
  // First moving to example 1 means the server choice really has to move back to the shared
  // folder.
  ASSERT_TRUE(chooseExample(s, 1, toExample));
  // A settings file on the shared data that must not be read.
  QDir().mkpath(s.DisqueData + "Velmor/DATA53/INI");
  // This file would give Top 7, so HautFenetre keeping 40 shows it was not read.
  testing::writeFile(s.DisqueData + "Velmor/DATA53/INI/alice.INI", "[Screen]\r\nTop =7\r\n");
  s.HautFenetre = 40;
  s.GaucheFenetre = 41;
  s.ListeParNom = false;

  Recorder fx(s);
  ASSERT_TRUE(chooseServer(s, fx));
  EXPECT_EQ(s.CheminData, s.DisqueData + "Velmor/DATA53/");
  EXPECT_TRUE(s.sharedDataInUse());
  EXPECT_EQ(s.HautFenetre, 40);
  EXPECT_EQ(s.GaucheFenetre, 41);
  EXPECT_FALSE(s.ListeParNom);
  // The note is emptied ("note:" with no text) and no language call is made.
  EXPECT_EQ(fx.calls,
            QStringList({"leaveMenu", "note:", "paths:" + s.CheminData, "resetLogin", "hideServiceChoice"}));
}

// The new folder's INI cannot be made (a file is in its way): the error is
// shown and the user stays on the folder he was on, with its values.
TEST_F(Practice, FailedIniPutsThePreviousFolderBack) {
  example(1);
  example(2);
  // A file named INI where the folder should be makes the INI step fail for Demo2.
  put("Velmor/DataDemo/Demo2/INI", "not a folder");
  struct Start {
    const char* name;
    int onExample;  // 0: the shared data
    const char* note;
  };
  // Runs from both starting points, so the rollback is shown to restore either the empty note or
  // example 1's.
  for (const Start& start : {Start{"from the shared data", 0, ""},
                             Start{"from example 1", 1, "Practice with\r\nexample number 1"}}) {
    SCOPED_TRACE(start.name);
    s.CheminData = AppState::dataFolderUnder(s.DisqueData);
    if (start.onExample) {
      Recorder fx(s);
      ASSERT_TRUE(chooseExample(s, start.onExample, fx));
    }
    s.HautFenetre = 5;
    s.GaucheFenetre = 6;
    s.ListeParNom = false;
    s.LocalisationAll = true;
    const AppState before = s;

    Recorder fx(s);
    // Demo2 is offered (its REQUEST.DBF exists), so the choice gets past the offer check and fails
    // only at the INI folder.
    EXPECT_FALSE(chooseExample(s, 2, fx));
    EXPECT_EQ(s.CheminData, before.CheminData);
    EXPECT_EQ(s.HautFenetre, 5);
    EXPECT_EQ(s.GaucheFenetre, 6);
    EXPECT_FALSE(s.ListeParNom);
    EXPECT_TRUE(s.LocalisationAll);
    EXPECT_EQ(s.DossierRapports, before.DossierRapports);
    const QString folder = s.DisqueLocal + "Velmor/DataDemo/Demo2/";
    EXPECT_EQ(fx.calls.last(), "error:Cannot create " + folder + "INI");
    EXPECT_EQ(fx.calls.filter("paths:").size(), 0);  // the components never moved
    // The last note set is the one the user started with, because the rollback sets the note for
    // the restored folder.
    EXPECT_EQ(fx.calls.filter("note:").last(), QString("note:") + start.note);
  }
}

// No example files exist, so exampleFolder gives an empty string and chooseExample returns before
// changing the state or calling any effect.
TEST_F(Practice, AnExampleGoneSinceChangesNothing) {
  Recorder fx(s);
  const QString before = s.CheminData;
  EXPECT_FALSE(chooseExample(s, 1, fx));
  EXPECT_EQ(s.CheminData, before);
  EXPECT_TRUE(fx.calls.isEmpty());
}

}  // namespace
}  // namespace velm::shell
