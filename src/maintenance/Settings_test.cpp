#include "maintenance/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/ini.h"
#include "testing/testutil.h"

namespace velm::maintenance {
namespace {

using platform::IniFile;

// The main program's data folder on one drive, its installation on another:
// both files get the folder without its last character; only the
// maintenance program's gets a code page; other sections and keys stay.
TEST(ToolSettings, BothFilesWrittenInOrderKeepingTheirOtherLines) {
  QTemporaryDir root;
  const QString tools = root.filePath("C/Velmor/TOOLS");
  ASSERT_TRUE(QDir().mkpath(tools));
  const QString data = root.filePath("D/Velmor/DATA53/");
  testing::writeFile(tools + "/stru32.ini", "[Window]\r\nLeft=10\r\n[General]\r\nDataPath=old\r\nMine=1\r\n");
  ASSERT_TRUE(writeToolSettings(tools, data));

  const QString folder = root.filePath("D/Velmor/DATA53");
  const IniFile stru = IniFile::load(tools + "/stru32.ini");  // the name found as it is on disk
  EXPECT_EQ(stru.keys(kGeneral),
            (QList<QByteArray>{"DataPath", "Mine", "IndexPath", "StruFile", "FoxProVersion"}));
  EXPECT_EQ(stru.value("Window", "Left"), "10");
  EXPECT_EQ(stru.value(kGeneral, "DataPath"), folder.toLocal8Bit());
  EXPECT_FALSE(stru.hasKey(kGeneral, "CodePage"));
  EXPECT_EQ(QDir(tools).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
            (QStringList{"stru32.ini", "TAMBERFIX.INI"}));

  const IniFile tamb = IniFile::load(tools + "/TAMBERFIX.INI");
  EXPECT_EQ(tamb.keys(kGeneral),
            (QList<QByteArray>{"DataPath", "IndexPath", "StruFile", "FoxProVersion", "CodePage"}));
  EXPECT_EQ(tamb.value(kGeneral, "IndexPath"), folder.toLocal8Bit());
  EXPECT_EQ(tamb.value(kGeneral, "StruFile"), (data + "STRU.TXT").toLocal8Bit());
  EXPECT_EQ(tamb.value(kGeneral, "FoxProVersion"), "1");
  EXPECT_EQ(tamb.value(kGeneral, "CodePage"), "2");

  EXPECT_FALSE(writeToolSettings(root.filePath("nosuch"), data));
}

TEST(TamberfixSettings, DefaultsAndTheMainProgramsSettings) {
  QTemporaryDir root;
  const QString program = root.filePath("Tamberfix");
  const QString ini = settingsPathFor(program);
  EXPECT_EQ(ini, root.filePath("Tamberfix.ini"));

  // No settings file: the program's folder, version 2.6, code page none.
  TamberfixSettings none = readTamberfixSettings(ini, root.path());
  EXPECT_EQ(none.DataPath, root.path() + "/");
  EXPECT_EQ(none.IndexPath, root.path() + "/");
  EXPECT_EQ(none.StruFile, root.path() + "/STRU.TXT");
  EngineChoice c = engineChoiceFrom(none);
  EXPECT_EQ(c.version, 1);
  EXPECT_EQ(c.codePageShown, 0);
  EXPECT_FALSE(c.codePageEnabled);
  EXPECT_EQ(c.codePageInForce, 0);

  // The main program's file, in its upper-case name: 2.6 and "None" shown,
  // 1252 in force, and 0 written back on exit.
  ASSERT_TRUE(writeToolSettings(root.path(), root.filePath("data/")));
  EXPECT_EQ(settingsPathFor(program), root.filePath("TAMBERFIX.INI"));
  TamberfixSettings main = readTamberfixSettings(settingsPathFor(program), root.path());
  EXPECT_EQ(main.DataPath, root.filePath("data"));
  c = engineChoiceFrom(main);
  EXPECT_EQ(c.version, 1);
  EXPECT_EQ(c.codePageShown, 0);
  EXPECT_FALSE(c.codePageEnabled);
  EXPECT_EQ(c.codePageInForce, 1252);
  main.CodePage = c.codePageShown;
  main.FoxProVersion = c.version;
  ASSERT_TRUE(writeTamberfixSettings(settingsPathFor(program), main));
  const IniFile written = IniFile::load(root.filePath("TAMBERFIX.INI"));
  EXPECT_EQ(written.value(kGeneral, "CodePage"), "0");
  EXPECT_EQ(written.keys(kGeneral).size(), 5);

  // Version 3.0 frees the list; a code page chosen there is in force.
  chooseVersion(c, 2);
  EXPECT_TRUE(c.codePageEnabled);
  chooseCodePage(c, 1);
  EXPECT_EQ(c.codePageInForce, 437);
  chooseVersion(c, 0);
  EXPECT_EQ(c.codePageShown, 0);
  EXPECT_EQ(c.codePageInForce, 437);  // the engine keeps it
  chooseCodePage(c, 7);               // no such entry: nothing changes in the engine
  EXPECT_EQ(c.codePageInForce, 437);
}

TEST(TamberfixSettings, LoadingChecksFoldersAndFileAndAddsTheSlash) {
  QTemporaryDir root;
  ASSERT_TRUE(QDir(root.path()).mkpath("data"));
  testing::writeFile(root.filePath("data/STRU.TXT"), "x");
  const struct {
    QString data, index, stru, message;
  } cases[] = {
      {root.filePath("data"), root.filePath("data"), root.filePath("data/STRU.TXT"), ""},
      {root.filePath("none"), root.filePath("data"), root.filePath("data/STRU.TXT"),
       "Directory " + root.filePath("none") + "/ does not exist."},
      {root.filePath("data/"), root.filePath("idx"), root.filePath("data/STRU.TXT"),
       "Directory " + root.filePath("idx") + "/ does not exist."},
      {root.filePath("data"), root.filePath("data"), root.filePath("data/NONE.TXT"),
       "File " + root.filePath("data/NONE.TXT") + " does not exist."},
  };
  for (const auto& c : cases) {
    LoadPaths p{c.data, c.index, c.stru};
    EXPECT_EQ(prepareLoad(p).value_or(""), c.message);
    EXPECT_TRUE(p.data.endsWith('/'));
    EXPECT_TRUE(p.index.endsWith('/'));
  }
}

}  // namespace
}  // namespace velm::maintenance
