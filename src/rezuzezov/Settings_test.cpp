/*
 * Tests the countdown texts and ticking, the delay table, how the messenger's INI file stores Freq
 * and AdrData, where that file is looked for, what a check reads of the shared mail settings, and
 * how the data folder is found.
 */
#include "rezuzezov/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "testing/testutil.h"

namespace velm::rezuzezov {
namespace {

// 24 * 3600 - 1 = 86399 s is the longest value a full 24-hour delay shows after one tick: 23 h, 59
// min, 59 s.
TEST(Countdown, Labels) {
  struct Case {
    int remaining;
    const char *hour, *min, *sec;
  } cases[] = {
      {4 * 60 + 59, "0 Hrs ", ": 04 min ", ": 59 sec"}, {24 * 3600 - 1, "23 Hrs ", ": 59 min ", ": 59 sec"},
      {3600, "1 Hrs ", ": 00 min ", ": 00 sec"},        {0, "0 Hrs ", ": 00 min ", ": 00 sec"},
      {-5, "0 Hrs ", ": 00 min ", ": 00 sec"},
  };
  for (const Case& c : cases) {
    const CountdownLabels l = countdownLabels(c.remaining);
    EXPECT_EQ(l.hour, c.hour) << c.remaining;
    EXPECT_EQ(l.min, c.min) << c.remaining;
    EXPECT_EQ(l.sec, c.sec) << c.remaining;
  }
}

// delayMinutes(9) is 1440 minutes, which is 86400 s; one tick leaves 86399. With 5 minutes (300
// s), ticks 1 to 299 are not due and tick 300 is.
TEST(Countdown, TicksToAChecksAtZeroOrBelow) {
  Countdown c;
  c.setDelayMinutes(delayMinutes(9));
  EXPECT_FALSE(c.tick());
  EXPECT_EQ(c.labels().hour, "23 Hrs ");
  EXPECT_EQ(c.labels().min, ": 59 min ");
  EXPECT_EQ(c.labels().sec, ": 59 sec");
  c.setDelayMinutes(5);
  c.restart();
  for (int i = 0; i < 299; ++i) ASSERT_FALSE(c.tick());
  EXPECT_TRUE(c.tick());
  // A check still running at zero: the next seconds are still due, never skipped.
  EXPECT_TRUE(c.tick());
  EXPECT_EQ(c.labels().sec, ": 00 sec");
}

TEST(Delays, TableAndOutOfRange) {
  EXPECT_EQ(delayTexts().size(), 10);
  EXPECT_EQ(delayTexts()[5], "1:30 hours");
  EXPECT_EQ(delayMinutes(5), 90);
  EXPECT_EQ(delayMinutes(10), 5);
  EXPECT_EQ(delayMinutes(-1), 5);
}

TEST(MessengerSettings, FreqOutsideTheListReadsZero) {
  QTemporaryDir dir;
  const QString path = dir.filePath("!Rezuzezov.INI");
  MessengerSettings s(path);
  EXPECT_EQ(s.freq(), 0);
  // "x" is no number and reads 0 like the out-of-range values, so the combo always gets an index
  // from 0 to 9.
  for (const auto& [stored, read] : {std::pair{"9", 9}, {"10", 0}, {"-1", 0}, {"x", 0}, {"3", 3}}) {
    testing::writeFile(path, QByteArray("[Server]\r\nFreq =") + stored + "\r\n");
    EXPECT_EQ(s.freq(), read) << stored;
  }
  ASSERT_TRUE(s.writeFreq(7));
  ASSERT_TRUE(s.writeAdrData("/data/Velmor/DATA53/"));
  // The key names end in a space, hence "Freq =" and "AdrData =". The existing Freq line keeps its
  // place, AdrData is appended, and lines end in CRLF.
  EXPECT_EQ(testing::readFile(path), "[Server]\r\nFreq =7\r\nAdrData =/data/Velmor/DATA53/\r\n");
  EXPECT_EQ(s.adrData(), "/data/Velmor/DATA53/");
}

TEST(MessengerSettings, BesideTheProgramElseInTheConfigurationFolder) {
  QTemporaryDir program;
  // No INI file is beside the program yet, so the path falls back to the configuration folder.
  const QString elsewhere = settingsPath(program.path());
  EXPECT_FALSE(elsewhere.startsWith(program.path()));
  EXPECT_TRUE(elsewhere.endsWith("Velmorant/!Rezuzezov.INI"));
  // The lower-case name is still found, and it is returned as spelled on disk.
  testing::writeFile(program.filePath("!rezuzezov.ini"), "");
  EXPECT_EQ(settingsPath(program.path()), program.filePath("!rezuzezov.ini"));
}

TEST(CheckSettings, PortSecurityAndCertificates) {
  QTemporaryDir data;
  QDir(data.path()).mkdir("INI");
  const QString ini = data.filePath("INI/!Velmor.INI");
  // The shared settings are read from INI/!Velmor.INI under the data folder.
  testing::writeFile(ini, "[Pop3]\r\nServerName =mail.example.org\r\nServerUser =forms\r\n");
  CheckSettings s = readCheckSettings(data.path());
  EXPECT_EQ(s.pop3.port, 110);  // no port gives 110
  EXPECT_EQ(s.pop3.host, "mail.example.org");
  EXPECT_EQ(s.pop3.security, net::Pop3Security::StartTlsIfOffered);
  EXPECT_TRUE(s.warning.isEmpty());
  testing::writeFile(
      ini, "[Pop3]\r\nServerPort =99x\r\nPOP3Security =STARTTLS\r\n[Smtp]\r\nCAFile =/etc/ca.pem\r\n");
  s = readCheckSettings(data.path());
  EXPECT_EQ(s.pop3.port, 110);
  EXPECT_FALSE(s.warning.isEmpty());
  EXPECT_EQ(s.pop3.security, net::Pop3Security::StartTlsRequired);
  EXPECT_EQ(s.pop3.caFile, "/etc/ca.pem");
  using shell::MailSecurity;
  EXPECT_EQ(pop3Security(MailSecurity::Automatic, 995), net::Pop3Security::Pop3s);
  EXPECT_EQ(pop3Security(MailSecurity::None, 110), net::Pop3Security::None);
  EXPECT_EQ(pop3Security(MailSecurity::Implicit, 110), net::Pop3Security::Pop3s);
  EXPECT_EQ(pop3Security(MailSecurity::Automatic, 110), net::Pop3Security::StartTlsIfOffered);
}

TEST(DataFolder, MarkSearchAndChosenFile) {
  QTemporaryDir root;
  QDir(root.path()).mkpath("Velmor/Data53");
  testing::writeFile(root.filePath("Velmor/Data53/request.dbf"), "");
  // Searching finds request.dbf in lower case under a folder spelled "Data53", and the result gets
  // a trailing "/".
  EXPECT_EQ(searchDataFolder(platform::DriveTable({root.path()})), root.filePath("Velmor/Data53") + "/");
  EXPECT_EQ(searchDataFolder(platform::DriveTable(QStringList())), "");
  // isDataFolder goes by Inter.dbf only, so the REQUEST marker alone is not enough. Once INTER.DBF
  // exists, a folder path with a trailing "/" is accepted too.
  EXPECT_FALSE(isDataFolder(root.filePath("Velmor/Data53")));
  testing::writeFile(root.filePath("Velmor/Data53/INTER.DBF"), "");
  EXPECT_TRUE(isDataFolder(root.filePath("Velmor/Data53/")));
  EXPECT_EQ(folderOfFile("/a/b/Inter.dbf"), "/a/b/");
}

}  // namespace
}  // namespace velm::rezuzezov
