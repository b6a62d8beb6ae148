/*
 * Tests for the main menu helpers against a temporary data folder. The fixture creates the
 * folder's INI subfolder, points CheminData at it with a trailing slash and sets a fixed Windows
 * user, whose per-user file is INI/<user>.INI beside the shared !Velmor.INI. Each test then writes
 * or reads those files directly and compares them with what the helpers produce or leave.
 */
#include "shell/core/MainMenu.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/dialogs.h"
#include "platform/ini.h"
#include "testing/testutil.h"

namespace velm::shell {
namespace {

using platform::IniFile;
using platform::ScriptedDialogs;

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    // The INI folder is created first so that both settings files can be written in it; CheminData
    // ends with "/" because the helpers add file names straight after it.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/INI"));
    s.CheminData = dir.path() + "/";
    s.UsagerWindows = "marie";
  }
  QString shared() const { return dir.path() + "/INI/!Velmor.INI"; }
  QString user() const { return dir.path() + "/INI/marie.INI"; }

  QTemporaryDir dir;
  AppState s;
};

// Screen 1000 and window 600 centre at 200. Stored values from 2 up to 975 are kept, while 0, 1,
// 976 and −40 are centred.
TEST(MenuEdge, StoredOrCentred) {
  const struct {
    int stored, screen, window, edge;
  } cases[] = {{0, 1000, 600, 200},   {1, 1000, 600, 200},   {2, 1000, 600, 2},    {975, 1000, 600, 975},
               {976, 1000, 600, 200}, {-40, 1000, 600, 200}, {300, 1000, 600, 300}};
  for (const auto& c : cases) EXPECT_EQ(menuEdge(c.stored, c.screen, c.window), c.edge) << c.stored;
}

TEST_F(Menu, ClosingWritesTheUserFileAndRaisesTheVersion) {
  s.ListeParNom = false;
  s.LocalisationAll = false;
  s.NoLangue = 2;
  s.CodeLangue = "FR";
  s.FormatTel = "E";
  // The geometry is given in the struct's order: maximized, top, left, height, width.
  const ClosingWrites w = writeClosingSettings(s, {false, 120, 80, 574, 740}, true);
  EXPECT_TRUE(w.userSettings);
  EXPECT_TRUE(w.version);
  EXPECT_TRUE(s.LocalisationAll);  // takes the card's check

  const QByteArray file = testing::readFile(user());
  for (const char* line :
       {"[Screen]\r\n", "Maximized =0\r\n", "Top =120\r\n", "Left =80\r\n", "Height =574\r\n",
        "Width =740\r\n", "[USER VAR]\r\n", "ByCompagny =0\r\n", "LocalisationAll =1\r\n", "[Lang]\r\n",
        "NoLang =2\r\n", "VLMLang =FR\r\n", "TelFormat =E\r\n"})
    EXPECT_TRUE(file.contains(line)) << line << "\n" << file.toStdString();
  // The shared file had no version, so closing writes this program's version, 5.3.3.
  EXPECT_EQ(IniFile::load(shared()).readString("Installation", "Version ", "none"), "5.3.3");

  // Maximized: the flag, and the last position stays.
  writeClosingSettings(s, {true, 0, 0, 0, 0});
  const IniFile again = IniFile::load(user());
  EXPECT_EQ(again.readString("Screen", "Maximized ", ""), "1");
  EXPECT_EQ(again.readString("Screen", "Top ", ""), "120");
  EXPECT_EQ(again.readString("USER VAR", "LocalisationAll ", ""), "1");  // the state in force without a card
}

TEST_F(Menu, ClosingKeepsANewerInstalledVersion) {
  // Each pair is the stored version and the version after closing. Here 5.3.10 ranks below 5.3.3
  // and 5.3.2 is older, so both are replaced, while 5.4 and 6.0 are kept as newer.
  const std::pair<const char*, const char*> cases[] = {
      {"5.3.10", "5.3.3"}, {"5.3.2", "5.3.3"}, {"5.3.3", "5.3.3"}, {"5.4", "5.4"}, {"6.0", "6.0"}};
  for (const auto& [storedVersion, after] : cases) {
    SCOPED_TRACE(storedVersion);
    testing::writeFile(shared(), QByteArray("[Installation]\r\nVersion =") + storedVersion + "\r\n");
    writeClosingSettings(s, {});
    EXPECT_EQ(IniFile::load(shared()).readString("Installation", "Version ", "none"), after);
  }
}

TEST_F(Menu, MessengerVersionGate) {
  // It names what makes the action ready: the messenger started once on
  // the data folder, and no installer that nothing ships.
  const QString warning =
      "The last version of the messenger Velcourier has not been started on this data folder!\r\nAsk your "
      "network administrator to start Velcourier (beside Velmorant) once on the shared data folder\r\n\r\n" +
      QDir::toNativeSeparators(s.CheminData) +
      "\r\n\r\npreferably on a server or another permanent station, where it keeps fetching the Internet "
      "requests. It records its version as it starts; then try again.";
  // The file is absent in the first case; the third writes "Version=" without the blank, which is
  // another key, so it warns like a missing version.
  const std::pair<const char*, bool> cases[] = {{nullptr, true},
                                                {"[Rezuzezov]\r\nVersion =5.3.2\r\n", true},
                                                {"[Rezuzezov]\r\nVersion=5.3.3\r\n", true},  // not the key
                                                {"[Rezuzezov]\r\nVersion =5.3.3\r\n", false}};
  for (const auto& [ini, warns] : cases) {
    SCOPED_TRACE(ini ? ini : "no file");
    // The file is removed before each case so that a file from the previous case cannot satisfy
    // this one.
    QFile::remove(shared());
    if (ini) testing::writeFile(shared(), ini);
    const auto w = messengerVersionWarning(s.CheminData);
    EXPECT_EQ(w.has_value(), warns);
    if (w) {
      EXPECT_EQ(*w, warning);
    }
  }
}

TEST_F(Menu, OnlineFormsAskUntilTheMailSettingsAreComplete) {
  const QByteArray complete =
      "[Smtp]\r\nServerName =smtp.example.org\r\nServerUser =sender\r\n"
      "[Pop3]\r\nServerName =pop.example.org\r\nServerUser =forms\r\nEmailReceiveForm =forms@example.org\r\n"
      "EmailSendFormError =errors@example.org\r\n";
  ScriptedDialogs dialogs;
  platform::ScopedDialogs scoped(dialogs);

  // Nothing set: the question; No ends the action.
  EXPECT_EQ(missingOnlineFormSettings(s.CheminData).size(), 6);
  // ScriptedDialogs gives its queued answers in order; one No means the setup callback must not
  // run.
  dialogs.answerNo();
  int setups = 0;
  EXPECT_FALSE(onlineFormsReady(s.CheminData, [&] { ++setups; }));
  EXPECT_EQ(dialogs.texts(), QStringList{kOnlineFormsSetupQuestion});
  EXPECT_EQ(setups, 0);

  // Yes opens the settings window; a first round that leaves one key empty
  // asks again, the second completes them.
  dialogs.clear();
  dialogs.answerYes();
  dialogs.answerYes();
  EXPECT_TRUE(onlineFormsReady(s.CheminData, [&] {
    ++setups;
    testing::writeFile(
        shared(), setups == 1 ? QByteArray(complete).replace("ServerUser =forms", "ServerUser =") : complete);
  }));
  EXPECT_EQ(setups, 2);
  EXPECT_EQ(dialogs.texts().size(), 2);
  EXPECT_TRUE(dialogs.allAnswersUsed());

  // All set: no question. A port written empty is missing again.
  dialogs.clear();
  // With every setting present, an empty callback is fine because the loop never asks.
  EXPECT_TRUE(onlineFormsReady(s.CheminData, {}));
  EXPECT_TRUE(dialogs.texts().isEmpty());
  // A second [Smtp] section with an empty ServerPort is appended; only that port is reported, so
  // the other Smtp keys are still read.
  testing::writeFile(shared(), complete + "[Smtp]\r\nServerPort =\r\n");
  EXPECT_EQ(missingOnlineFormSettings(s.CheminData), QStringList{"Smtp/ServerPort "});
}

// The tool lives in "Velmor/Tools" here and "TOOLS" is resolved to it, and STRU.TXT is found as
// "stru.txt", so both lookups match names regardless of case.
TEST_F(Menu, StructureToolAndFile) {
  s.DisqueLocal = dir.path() + "/local/";
  EXPECT_FALSE(structureToolPath(s.DisqueLocal));
  EXPECT_TRUE(missingToolText(s.DisqueLocal)
                  .endsWith("Reinstall Velmorant and do not delete\r\nthe local data in " + s.DisqueLocal +
                            "Velmor/Tools \r\n"));
  ASSERT_TRUE(QDir().mkpath(s.DisqueLocal + "Velmor/Tools"));
  const QString tool = s.DisqueLocal + "Velmor/Tools/velmgen";
  testing::writeFile(tool, "#!/bin/sh\n");
  EXPECT_FALSE(structureToolPath(s.DisqueLocal));  // not executable
  // Only after the owner's execute permission is added does the tool path come back.
  QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);
  EXPECT_EQ(structureToolPath(s.DisqueLocal), tool);

  EXPECT_FALSE(structureFile(s.CheminData));
  testing::writeFile(s.CheminData + "stru.txt", "x");
  EXPECT_EQ(structureFile(s.CheminData), s.CheminData + "stru.txt");
  EXPECT_FALSE(developerMarker(s.CheminData));
  testing::writeFile(s.CheminData + "!developpeur.INI", "");
  EXPECT_TRUE(developerMarker(s.CheminData));
}

}  // namespace
}  // namespace velm::shell
