/*
 * Tests for reading the mail settings and checking them before sending. Each test builds the
 * settings text inline and reads it through readFrom, which parses it and reads with one fixed
 * key. Passwords are scrambled with CrypteChaine under that same key, so a passing test shows the
 * read turns them back into clear text. The cases cover missing sections, every key, ports that
 * are not numbers, the security keys and CA file, the path-based overload with the installation's
 * key, the @ and . positions of an address, and the order in which CheckEMailSMTP reports
 * failures.
 */
#include "shell/core/MailConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/installation.h"
#include "platform/vlmfonctions.h"

namespace velm::shell {
namespace {

using platform::IniFile;

// The same key scrambles the test passwords and is handed to ReadSMTPConfig; if the two differed,
// the passwords would not come back clear.
const QByteArray kKey = "TQad58Mu";

// Parses the raw settings bytes, then reads them with kKey, so every test can give its file as one
// literal.
MailConfigRead readFrom(const QByteArray& ini) { return ReadSMTPConfig(IniFile::parse(ini), kKey); }

TEST(ReadSMTPConfig, MissingSectionsGiveDefaults) {
  // The second file has only a Pop3 section, which shows that Pop3 keys never fill the Smtp fields
  // or add a warning.
  for (const QByteArray& ini : {QByteArray(), QByteArray("[Pop3]\r\nServerName =pop.example.org\r\n")}) {
    const MailConfigRead r = readFrom(ini);
    EXPECT_EQ(r.config.PortSmtp, 25);
    EXPECT_EQ(r.config.PortPop3, 110);
    EXPECT_EQ(r.config.TypeAuthentificationSmtp, 0);
    EXPECT_TRUE(r.config.ServeurSmtp.isEmpty());
    EXPECT_TRUE(r.warning.isEmpty());
    // With no SMTP server the first failure reported is the server, with nothing after "= "
    // because the value is empty.
    EXPECT_TRUE(CheckEMailSMTP(r.config)->startsWith("Outgoing email server SMTP : = \r\n\r\n"));
  }
}

// Every stored key carries a trailing blank ("ServerName ="); the last line of the text checks
// that the same name without the blank is read as a different key.
TEST(ReadSMTPConfig, ReadsEveryKeyAndUnscramblesPasswords) {
  const QByteArray ini =
      "[Pop3]\r\nServerName =pop.example.org\r\nServerPort =995\r\nServerUser =forms\r\n"
      "ServerPassword =" +
      platform::CrypteChaine("pop secret", kKey) +
      "\r\nEmailReceiveForm =forms@example.org\r\nEmailSendFormError =errors@example.org\r\n"
      "[Smtp]\r\nServerName =smtp.example.org\r\nServerPort = 587 \r\nServerUser =sender\r\n"
      "ServerPassword =" +
      platform::CrypteChaine("smtp secret", kKey) +
      "\r\nSMTPAuthenticationType =1\r\n"
      // The key without its trailing blank is another key.
      "ServerName=wrong.example.org\r\n";
  const MailConfigRead r = readFrom(ini);
  const MailConfig& c = r.config;
  EXPECT_TRUE(r.warning.isEmpty());
  EXPECT_EQ(c.ServeurPop3, "pop.example.org");
  EXPECT_EQ(c.PortPop3, 995);
  EXPECT_EQ(c.UsagerPop3, "forms");
  EXPECT_EQ(c.MotPassePop3, "pop secret");
  EXPECT_EQ(c.AdresseReceptionFormulaire, "forms@example.org");
  EXPECT_EQ(c.AdresseErreurFormulaire, "errors@example.org");
  EXPECT_EQ(c.ServeurSmtp, "smtp.example.org");
  // The stored text is " 587 " with blanks around it, and it still reads as 587.
  EXPECT_EQ(c.PortSmtp, 587);
  EXPECT_EQ(c.UsagerSmtp, "sender");
  EXPECT_EQ(c.MotPasseSmtp, "smtp secret");
  EXPECT_EQ(c.TypeAuthentificationSmtp, 1);
  // A server, an account, a password and type 1 pass the check when no addresses are given.
  EXPECT_EQ(CheckEMailSMTP(c), std::nullopt);
}

// "11O" ends in the letter O, so it is not a number, and an empty port is not one either; both
// fall back to 110 and 25.
TEST(ReadSMTPConfig, PortThatIsNotANumberGivesDefaultWithWarning) {
  const MailConfigRead r = readFrom(
      "[Pop3]\r\nServerName =pop\r\nServerPort =11O\r\nServerUser =u\r\n"
      "[Smtp]\r\nServerName =smtp\r\nServerPort =\r\nServerUser =s\r\n");
  EXPECT_EQ(r.config.PortPop3, 110);
  EXPECT_EQ(r.config.PortSmtp, 25);
  // The warning quotes the bad text exactly and names the section it came from.
  EXPECT_TRUE(r.warning.contains("\"11O\"")) << r.warning.toStdString();
  EXPECT_TRUE(r.warning.contains("Smtp")) << r.warning.toStdString();
  // The keys after the bad ports are still read.
  EXPECT_EQ(r.config.UsagerPop3, "u");
  EXPECT_EQ(r.config.UsagerSmtp, "s");
}

// Absent keys give Automatic for both servers and no CA file.
TEST(ReadSMTPConfig, SecurityKeysAndCaFile) {
  EXPECT_EQ(readFrom("").config.SecuriteSmtp, MailSecurity::Automatic);
  EXPECT_EQ(readFrom("").config.SecuritePop3, MailSecurity::Automatic);
  EXPECT_TRUE(readFrom("").config.FichierCA.isEmpty());
  struct Case {
    const char* stored;
    MailSecurity expected;
  } cases[] = {{"STARTTLS", MailSecurity::StartTls}, {"starttls", MailSecurity::StartTls},
               {"TLS", MailSecurity::Implicit},      {"None", MailSecurity::None},
               {"Auto", MailSecurity::Automatic},    {"SSLv3", MailSecurity::Automatic}};
  for (const Case& c : cases) {
    const MailConfig r =
        readFrom(QByteArray("[Smtp]\r\nSMTPSecurity =") + c.stored +
                 "\r\nCAFile =/etc/velm/ca.pem\r\n[Pop3]\r\nPOP3Security =" + c.stored + "\r\n")
            .config;
    EXPECT_EQ(r.SecuriteSmtp, c.expected) << c.stored;
    EXPECT_EQ(r.SecuritePop3, c.expected) << c.stored;
    EXPECT_EQ(r.FichierCA, "/etc/velm/ca.pem");
    // Writing each value as text and parsing it back gives the same value. This covers Automatic,
    // which is also what "Auto" and the unknown "SSLv3" produce.
    EXPECT_EQ(parseMailSecurity(mailSecurityText(c.expected)), c.expected);
  }
  // The keys of one section are not read from the other.
  const MailConfig crossed =
      readFrom("[Pop3]\r\nSMTPSecurity =None\r\n[Smtp]\r\nPOP3Security =None\r\n").config;
  // SMTPSecurity under [Pop3] and POP3Security under [Smtp] are ignored, so both servers stay
  // Automatic.
  EXPECT_EQ(crossed.SecuriteSmtp, MailSecurity::Automatic);
  EXPECT_EQ(crossed.SecuritePop3, MailSecurity::Automatic);
}

// The overload that takes a path reads CheminData + "INI/!Velmor.INI" and takes its key from the
// current installation's [Scrambling] MailPasswordKey. The password is scrambled with "OtherKey"
// to show that kKey plays no part here.
TEST(ReadSMTPConfig, ReadsTheSharedFileWithTheInstallationKey) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("INI"));
  QFile f(dir.filePath("INI/!Velmor.INI"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Smtp]\r\nServerPassword =" + platform::CrypteChaine("secret", "OtherKey") + "\r\n");
  f.close();
  platform::Installation::setCurrent(
      platform::Installation(IniFile::parse("[Scrambling]\r\nMailPasswordKey=OtherKey\r\n")));
  const MailConfigRead r = ReadSMTPConfig(dir.path() + "/");
  // The default installation is restored before the checks, so a later test does not unscramble
  // with "OtherKey".
  platform::Installation::setCurrent(platform::Installation());
  EXPECT_EQ(r.config.MotPasseSmtp, "secret");
  // The file has no port line, so the default 25 stays.
  EXPECT_EQ(r.config.PortSmtp, 25);
}

TEST(EmailAddressIsValid, PositionsOfAtAndDot) {
  struct Case {
    const char* address;
    EmailAddressCheck expected;
  } cases[] = {
      {"a@b.c", EmailAddressCheck::Valid},   {"first.last@mail.example.org", EmailAddressCheck::Valid},
      {"a@b.c.", EmailAddressCheck::Valid},  // only the first "." after the "@" counts
      {"@b.c", EmailAddressCheck::BadAt},    {"ab.c", EmailAddressCheck::BadAt},
      {"", EmailAddressCheck::BadAt},        {"a@.bc", EmailAddressCheck::BadDot},
      {"a@bc.", EmailAddressCheck::BadDot},  {"a@bc", EmailAddressCheck::BadDot},
      {"a@b@c.d", EmailAddressCheck::Valid},  // the text after the first "@" is "b@c.d"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkEmailAddress(c.address), c.expected) << c.address;
    EXPECT_EQ(EmailAddressIsValid(c.address), c.expected == EmailAddressCheck::Valid) << c.address;
  }
}

// The smallest settings that pass CheckEMailSMTP when simple-login authentication is on.
MailConfig completeSmtp() {
  MailConfig c;
  c.ServeurSmtp = "smtp.example.org";
  c.UsagerSmtp = "sender";
  c.MotPasseSmtp = "secret";
  c.TypeAuthentificationSmtp = 1;
  return c;
}

TEST(CheckEMailSMTP, ReportsTheFirstFailureInOrder) {
  const QString ask =
      "\r\n\r\nAsk your Velmorant administrator\r\nto configure the SMTP parameters.\r\n\r\n"
      "Button : System administration / Administrators\r\nMenu :   Configuration / Email server.";
  MailConfig noServer = completeSmtp();
  noServer.ServeurSmtp.clear();
  noServer.UsagerSmtp.clear();
  // The server is missing, the account is missing and the address is bad, yet only the server is
  // reported, because it is checked first.
  EXPECT_EQ(CheckEMailSMTP(noServer, "bad"), "Outgoing email server SMTP : = " + ask);
  MailConfig noUser = completeSmtp();
  noUser.UsagerSmtp.clear();
  noUser.MotPasseSmtp.clear();
  // The account is checked before the password, so clearing both reports only the account.
  EXPECT_EQ(CheckEMailSMTP(noUser), "Account : SMTP = " + ask);
  MailConfig noPassword = completeSmtp();
  noPassword.MotPasseSmtp.clear();
  EXPECT_EQ(CheckEMailSMTP(noPassword), "Password : SMTP = " + ask);
  // A server without authentication needs neither account nor password.
  MailConfig open = completeSmtp();
  open.TypeAuthentificationSmtp = 0;
  // The clearing adds up: the second round has neither password nor account, and type 0 still
  // passes.
  for (QString* cleared : {&open.MotPasseSmtp, &open.UsagerSmtp}) {
    cleared->clear();
    EXPECT_EQ(CheckEMailSMTP(open), std::nullopt);
  }

  const MailConfig ok = completeSmtp();
  EXPECT_EQ(CheckEMailSMTP(ok, "", "", ""), std::nullopt);
  EXPECT_EQ(CheckEMailSMTP(ok, "a@b.c", "", "x@y.z"), std::nullopt);
  // The empty first address is skipped and the second, "@b.c", fails on its @, so the bad third
  // address "a@bc" is never reached.
  EXPECT_EQ(CheckEMailSMTP(ok, "", "@b.c", "a@bc"),
            "Email address is NOT VALID !\r\n@b.c\r\n\r\nThe \"@\" character will be included in the email "
            "address");
  // "a@bc." fails on its trailing dot, so the third address is not checked.
  EXPECT_EQ(CheckEMailSMTP(ok, "a@b.c", "a@bc.", "@b.c"),
            "Email address is NOT VALID !\r\na@bc.\r\n\r\nThe \".\" character will be included in the email "
            "address");
}

}  // namespace
}  // namespace velm::shell
