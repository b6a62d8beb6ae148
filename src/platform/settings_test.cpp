/*
 * Exercises the settings classes against real files in a fresh temporary folder for each test, so
 * no test sees another's files. Each test writes a file or leaves it absent, reads it through
 * SharedSettings, UserSettings, LocalUsers or OldInstallationMarker, and compares the values or
 * the exact bytes of the file. Those exact bytes pin the on-disk layout: CRLF line ends, a blank
 * line between sections, keys with their trailing blank, and entries kept in the order they were
 * first written.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/vlmfonctions.h"
#include "testing/testutil.h"

namespace vs = velm::platform::settings;
using velm::testing::readFile;
using velm::testing::writeFile;

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // root_ and data_ end with a separator, as the callers hold them; only the two INI folders are
    // created, so Velmor/DATA5 stays absent for the marker test.
    root_ = dir_.path() + "/";
    data_ = root_ + "Velmor/DATA53/";
    QDir().mkpath(data_ + "INI");
    QDir().mkpath(root_ + "Velmor/INI");
  }
  QTemporaryDir dir_;
  QString root_, data_;
};

// "NoLang=2" lacks the blank, so it is another key and noLang keeps its default 6, while "VLMLang
// =FR" matches; the keys that are absent fall back to "A" and "5.3.3".
TEST_F(Settings, InstallationLanguageNeedsTheBlankInItsKey) {
  writeFile(data_ + "INI/!Velmor.INI", "[Installation]\r\nNoLang=2\r\nVLMLang =FR\r\n");
  const vs::SharedSettings shared(data_);
  const vs::LanguageValues lang = shared.language();
  EXPECT_EQ(lang.noLang, 6);
  EXPECT_EQ(lang.vlmLang, "FR");
  EXPECT_EQ(lang.telFormat, "A");
  EXPECT_EQ(shared.installedVersion(), "5.3.3");
}

TEST_F(Settings, VersionIsRaisedButANewerOneKept) {
  struct Case {
    const char* stored;  // nullptr: no key
    const char* after;
    bool newer;
  } const cases[] = {{nullptr, "5.3.3", false}, {"5.3.10", "5.3.3", false}, {"5.3.3", "5.3.3", false},
                     {"6.0", "6.0", true},      {"5.4", "5.4", true},       {"5.2.9", "5.3.3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    // Rewriting the file on every case keeps a version raised in one case from leaking into the
    // next.
    writeFile(data_ + "INI/!Velmor.INI",
              c.stored ? "[Installation]\r\nVersion =" + QByteArray(c.stored) + "\r\n" : QByteArray());
    vs::SharedSettings shared(data_);
    EXPECT_EQ(vs::isNewerVersion(shared.installedVersion()), c.newer);
    // raiseVersion succeeds even when it keeps a newer stored version and writes nothing new.
    ASSERT_TRUE(shared.raiseVersion());
    EXPECT_EQ(shared.installedVersion(), c.after);
  }
}

// The first claim for a day finds the default "0" and wins, a second claim on the same day loses,
// writing B02 leaves A01 alone, and the next day wins again.
TEST_F(Settings, DailyKeysPerServiceFramedByBlanks) {
  vs::SharedSettings shared(data_);
  EXPECT_EQ(shared.lastGeneration("A01"), "0");
  EXPECT_TRUE(shared.claimDailyGeneration("A01", 2451545));
  EXPECT_FALSE(shared.claimDailyGeneration("A01", 2451545));  // already done today
  ASSERT_TRUE(shared.writeLastGeneration("B02", 2451000));
  EXPECT_TRUE(shared.claimDailyGeneration("A01", 2451546));
  // A01 keeps its first position after being rewritten, and the code is looked up whatever its
  // case ("b02").
  EXPECT_EQ(readFile(shared.path()), "[SchUpdate]\r\n A01 =2451546\r\n B02 =2451000\r\n");
  EXPECT_EQ(shared.lastGeneration("b02"), "2451000");
}

TEST_F(Settings, MailServersAndMessengerKeys) {
  vs::SharedSettings shared(data_);
  // With no file at all, the defaults 25, 110 and " " come back.
  const vs::SmtpValues none = shared.smtp();
  EXPECT_EQ(none.serverPort, 25);
  EXPECT_EQ(none.authenticationType, 0);
  EXPECT_EQ(shared.pop3().serverPort, 110);
  EXPECT_EQ(shared.rezuzezov().version, " ");

  vs::Pop3Values pop3;
  pop3.serverName = "pop.example.org";
  // The plain texts hold '=' and bytes above 127, so the scrambled bytes must survive the round
  // trip through the file before DecrypteChaine restores them exactly.
  pop3.serverPassword = velm::platform::CrypteChaine("s3cret=\xE9", "TQad58Mu");
  pop3.emailReceiveForm = "forms@example.org";
  vs::SmtpValues smtp;
  smtp.serverName = "smtp.example.org";
  smtp.serverPort = 587;
  smtp.serverUser = u"élise"_qs;
  smtp.serverPassword = velm::platform::CrypteChaine("pa\x81ss", "TQad58Mu");
  smtp.authenticationType = 1;
  ASSERT_TRUE(shared.writeMailServers(pop3, smtp));
  ASSERT_TRUE(shared.writeRezuzezovStart("5.3.3", "SERVER1"));

  const vs::Pop3Values p = shared.pop3();
  EXPECT_EQ(p.serverName, pop3.serverName);
  EXPECT_EQ(velm::platform::DecrypteChaine(p.serverPassword, "TQad58Mu"), "s3cret=\xE9");
  EXPECT_EQ(p.emailReceiveForm, pop3.emailReceiveForm);
  const vs::SmtpValues s = shared.smtp();
  EXPECT_EQ(s.serverPort, 587);
  EXPECT_EQ(s.serverUser, smtp.serverUser);
  EXPECT_EQ(velm::platform::DecrypteChaine(s.serverPassword, "TQad58Mu"), "pa\x81ss");
  EXPECT_EQ(s.authenticationType, 1);
  EXPECT_EQ(shared.rezuzezov().version, "5.3.3");
  EXPECT_EQ(shared.rezuzezov().computer, "SERVER1");
  // The user name is written one byte per character (\xE9), not as UTF-8.
  EXPECT_TRUE(readFile(shared.path()).contains("\r\nServerUser =\xE9lise\r\n"));
  EXPECT_EQ(s.security, "Auto");
  EXPECT_EQ(p.security, "Auto");

  // A port typed as letters is kept as typed; the security keys and the CA file.
  smtp.serverPortText = "abc";
  smtp.security = "STARTTLS";
  smtp.caFile = "/etc/velm/ca.pem";
  pop3.security = "TLS";
  ASSERT_TRUE(shared.writeMailServers(pop3, smtp));
  const QByteArray file = readFile(shared.path());
  // The typed text "abc" replaces the numeric port 587 in the file.
  EXPECT_TRUE(file.contains("[Smtp]\r\nServerName =smtp.example.org\r\nServerPort =abc\r\n"))
      << file.constData();
  EXPECT_EQ(shared.smtp().security, "STARTTLS");
  EXPECT_EQ(shared.smtp().caFile, "/etc/velm/ca.pem");
  EXPECT_EQ(shared.pop3().security, "TLS");
}

TEST_F(Settings, PerUserFileDefaultsAndClose) {
  vs::UserSettings user(data_, "alice");
  vs::LanguageValues inForce{1, "FR", "A"};
  const vs::UserValues fresh = user.read(inForce);
  EXPECT_EQ(fresh.top, 0);
  EXPECT_EQ(fresh.left, 0);
  EXPECT_TRUE(fresh.byCompagny);
  EXPECT_FALSE(fresh.localisationAll);
  EXPECT_EQ(fresh.language.noLang, 1);
  EXPECT_EQ(fresh.language.vlmLang, "FR");

  // Aggregate order: maximized, top, left, height, width, byCompagny, localisationAll, language.
  vs::UserCloseValues close{false, 120, 80, 600, 800, false, true, {7, "EN", "E"}};
  ASSERT_TRUE(user.writeOnClose(close));
  close.maximized = true;
  close.top = close.left = 5;
  ASSERT_TRUE(user.writeOnClose(close));
  // The second, maximized close sets Maximized =1 but leaves the geometry of the first close (120,
  // 80, 600, 800), so the top and left of 5 never reach the file; booleans are stored as 0 and 1.
  EXPECT_EQ(readFile(data_ + "INI/alice.INI"),
            "[Screen]\r\nMaximized =1\r\nTop =120\r\nLeft =80\r\nHeight =600\r\nWidth =800\r\n\r\n"
            "[USER VAR]\r\nByCompagny =0\r\nLocalisationAll =1\r\n\r\n"
            "[Lang]\r\nNoLang =7\r\nVLMLang =EN\r\nTelFormat =E\r\n");
  const vs::UserValues back = user.read(inForce);
  EXPECT_EQ(back.top, 120);
  EXPECT_FALSE(back.byCompagny);
  EXPECT_EQ(back.language.telFormat, "E");

  // A user name that would leave the folder names no file.
  vs::UserSettings escape(data_, "../../x");
  // With no path, writes fail instead of creating a file elsewhere.
  EXPECT_TRUE(escape.path().isEmpty());
  EXPECT_FALSE(escape.writeOnClose(close));
}

TEST_F(Settings, PerUserMailListChoice) {
  vs::UserSettings user(data_, "alice");
  EXPECT_EQ(user.emailListBy(), std::nullopt);  // never chosen
  // A close with default values writes no EMail section, and a later close keeps one that was
  // written, because each write rewrites only its own keys.
  ASSERT_TRUE(user.writeOnClose({}));
  EXPECT_EQ(user.emailListBy(), std::nullopt);  // the close leaves it alone
  ASSERT_TRUE(user.writeEmailListBy("Cl"));
  EXPECT_EQ(user.emailListBy(), QString("Cl"));
  EXPECT_TRUE(readFile(data_ + "INI/alice.INI").contains("[EMail]\r\nBy =Cl\r\n"));
  ASSERT_TRUE(user.writeOnClose({}));
  EXPECT_EQ(user.emailListBy(), QString("Cl"));
  EXPECT_FALSE(vs::UserSettings(data_, "../../x").writeEmailListBy("Co"));
}

TEST_F(Settings, UsersIniFoundInAnyCaseAndWrittenPerLogin) {
  // The file exists in lower case: the path must resolve to it rather than create USERS.INI beside
  // it.
  writeFile(root_ + "Velmor/INI/users.ini", "[Computer User]\r\nPC2=00000009\r\n");
  vs::LocalUsers users(root_);
  EXPECT_EQ(users.path(), root_ + "Velmor/INI/users.ini");
  ASSERT_TRUE(users.recordLogin("PC1", "00000005", "alice", "/mnt/share/"));
  EXPECT_EQ(users.lastClient("pc1"), "00000005");
  EXPECT_EQ(users.lastClient("PC2"), "00000009");
  EXPECT_EQ(users.networkDrive("ALICE"), "/mnt/share/");
  EXPECT_EQ(users.networkDrive("bob"), "");
  // These keys carry no trailing blank; lookups ignore case ("pc1", "ALICE") but keys are stored
  // as given, and PC2 stays ahead of the added PC1.
  EXPECT_EQ(readFile(users.path()),
            "[Computer User]\r\nPC2=00000009\r\nPC1=00000005\r\n\r\n[NetWorkDrive]\r\nalice=/mnt/share/\r\n");
}

TEST_F(Settings, OldInstallationMarker) {
  vs::OldInstallationMarker missingFolder(root_);
  // Without the DATA5 folder the marker neither exists nor can be written, and writing creates no
  // folder.
  EXPECT_FALSE(missingFolder.exists());
  EXPECT_FALSE(missingFolder.write());
  EXPECT_FALSE(QFileInfo::exists(root_ + "Velmor/DATA5"));

  // A folder named "data5" in lower case is found, and the marker is written into it.
  QDir().mkpath(root_ + "Velmor/data5");
  vs::OldInstallationMarker marker(root_);
  ASSERT_TRUE(marker.write());
  EXPECT_TRUE(vs::OldInstallationMarker(root_).exists());
  EXPECT_EQ(readFile(root_ + "Velmor/data5/OLD.INI"), "[Old version]\r\nDATA=DB2\r\n");
}

}  // namespace
