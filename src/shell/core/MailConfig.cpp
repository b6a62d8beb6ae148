/*
 * Reads the mail server settings from the shared settings INI and checks that a configured server
 * can send to given addresses. ReadSMTPConfig fills a MailConfig for POP3 and SMTP, decrypting
 * both passwords with the installation's mail key. Unreadable ports fall back to defaults and add
 * a line to the result's warning. Security modes go to and from their stored text through
 * parseMailSecurity and mailSecurityText. CheckEMailSMTP then tests the server, the login account
 * and the recipients in that order and returns the first problem as a message, or nullopt when
 * there is none.
 */
#include "shell/core/MailConfig.h"

#include "platform/cp1252.h"
#include "platform/installation.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"

namespace velm::shell {

namespace keys = platform::settings;

namespace {

QString text(const QByteArray& bytes) { return cp1252::toUnicode(bytes); }

// A missing key reads as an empty string, which gives an empty QString.
QString readText(const platform::IniFile& ini, const char* section, const char* key) {
  return text(ini.readString(section, key, ""));
}

QString readPassword(const platform::IniFile& ini, const char* section, const QByteArray& mailKey) {
  // The stored value is decrypted with mailKey before conversion; a missing key decrypts what
  // readString gives, an empty value.
  return text(platform::DecrypteChaine(ini.readString(section, keys::kServerPassword, ""), mailKey));
}

// A missing key gives the default silently; a stored value that is not a
// whole number gives it too, with a warning naming the key, never silently.
int readPort(const platform::IniFile& ini, const char* section, int def, QString* warning) {
  // warning must not be null. Several bad ports are joined with CRLF, e.g. "abc" for POP3 and "x"
  // for SMTP give two lines, each naming its default.
  const std::optional<QByteArray> stored = ini.value(section, keys::kServerPort);
  if (!stored) return def;
  bool ok = false;
  // Trimming lets " 587 " read as 587.
  const int port = stored->trimmed().toInt(&ok);
  if (ok) return port;
  if (!warning->isEmpty()) *warning += QStringLiteral("\r\n");
  *warning += QStringLiteral("The %1 server port \"%2\" is not a number; %3 is used.")
                  .arg(QString::fromLatin1(section), text(*stored))
                  .arg(def);
  return def;
}

const QString kAskAdministrator = QStringLiteral(
    "Ask your Velmorant administrator\r\nto configure the SMTP parameters.\r\n\r\n"
    "Button : System administration / Administrators\r\nMenu :   Configuration / Email server.");

QString missingSetting(const QString& label, const QString& value) {
  return label + value + QStringLiteral("\r\n\r\n") + kAskAdministrator;
}

}  // namespace

MailSecurity parseMailSecurity(const QString& stored) {
  // The comparison ignores case, so " starttls " and the stored StartTLS name give the same mode;
  // an empty or unknown value means Automatic.
  const QString s = stored.trimmed();
  if (s.compare(QLatin1String(keys::kSecurityStartTls), Qt::CaseInsensitive) == 0)
    return MailSecurity::StartTls;
  if (s.compare(QLatin1String(keys::kSecurityImplicit), Qt::CaseInsensitive) == 0)
    return MailSecurity::Implicit;
  if (s.compare(QLatin1String(keys::kSecurityNone), Qt::CaseInsensitive) == 0) return MailSecurity::None;
  return MailSecurity::Automatic;
}

QString mailSecurityText(MailSecurity security) {
  // Each named mode gives the same constant that parseMailSecurity recognises. Automatic leaves
  // the switch and gets kSecurityAutomatic.
  switch (security) {
    case MailSecurity::StartTls:
      return QLatin1String(keys::kSecurityStartTls);
    case MailSecurity::Implicit:
      return QLatin1String(keys::kSecurityImplicit);
    case MailSecurity::None:
      return QLatin1String(keys::kSecurityNone);
    case MailSecurity::Automatic:
      break;
  }
  return QLatin1String(keys::kSecurityAutomatic);
}

MailConfigRead ReadSMTPConfig(const platform::IniFile& ini, const QByteArray& mailKey) {
  MailConfigRead r;
  MailConfig& c = r.config;
  c.ServeurPop3 = readText(ini, keys::kPop3, keys::kServerName);
  c.PortPop3 = readPort(ini, keys::kPop3, keys::kDefaultPop3Port, &r.warning);
  c.UsagerPop3 = readText(ini, keys::kPop3, keys::kServerUser);
  c.MotPassePop3 = readPassword(ini, keys::kPop3, mailKey);
  c.ServeurSmtp = readText(ini, keys::kSmtp, keys::kServerName);
  c.PortSmtp = readPort(ini, keys::kSmtp, keys::kDefaultSmtpPort, &r.warning);
  c.UsagerSmtp = readText(ini, keys::kSmtp, keys::kServerUser);
  c.MotPasseSmtp = readPassword(ini, keys::kSmtp, mailKey);
  // The authentication type defaults to 0; only 1 makes CheckEMailSMTP ask for an account and a
  // password.
  c.TypeAuthentificationSmtp = ini.readInteger(keys::kSmtp, keys::kSMTPAuthenticationType, 0);
  // Both form addresses are read from the POP3 section, and the CA file from the SMTP section.
  c.AdresseReceptionFormulaire = readText(ini, keys::kPop3, keys::kEmailReceiveForm);
  c.AdresseErreurFormulaire = readText(ini, keys::kPop3, keys::kEmailSendFormError);
  c.SecuriteSmtp = parseMailSecurity(readText(ini, keys::kSmtp, keys::kSMTPSecurity));
  c.SecuritePop3 = parseMailSecurity(readText(ini, keys::kPop3, keys::kPOP3Security));
  c.FichierCA = readText(ini, keys::kSmtp, keys::kCAFile);
  return r;
}

MailConfigRead ReadSMTPConfig(const QString& cheminData) {
  const std::optional<QString> path = keys::sharedSettingsPath(cheminData);
  // Without a settings path, an empty IniFile gives every default with no port warning, because a
  // missing port is silent.
  const platform::IniFile ini = path ? platform::IniFile::load(*path) : platform::IniFile();
  return ReadSMTPConfig(ini, platform::Installation::current().mailPasswordKey());
}

MailConfig& mailConfig() {
  // One configuration shared by every caller, built on first use. Nothing here fills it: callers
  // assign into it.
  static MailConfig config;
  return config;
}

EmailAddressCheck checkEmailAddress(const QString& address) {
  const qsizetype at = address.indexOf(u'@');
  // No '@' gives -1 and a leading '@' gives 0, so both are BadAt, e.g. "@mail.org".
  if (at < 1) return EmailAddressCheck::BadAt;
  const QStringView domain = QStringView(address).mid(at + 1);
  const qsizetype dot = domain.indexOf(u'.');
  if (dot < 1 || dot == domain.size() - 1) return EmailAddressCheck::BadDot;
  return EmailAddressCheck::Valid;
}

bool EmailAddressIsValid(const QString& address) {
  return checkEmailAddress(address) == EmailAddressCheck::Valid;
}

std::optional<QString> CheckEMailSMTP(const MailConfig& c, const QString& first, const QString& second,
                                      const QString& third) {
  if (c.ServeurSmtp.isEmpty())
    return missingSetting(QStringLiteral("Outgoing email server SMTP : = "), c.ServeurSmtp);
  // The account and its password serve only a server that asks for a login.
  const bool login = c.TypeAuthentificationSmtp == 1;
  if (login && c.UsagerSmtp.isEmpty())
    return missingSetting(QStringLiteral("Account : SMTP = "), c.UsagerSmtp);
  // The value shown is empty here, so the password never reaches the message.
  if (login && c.MotPasseSmtp.isEmpty())
    return missingSetting(QStringLiteral("Password : SMTP = "), QString());
  // Empty addresses are skipped; the first invalid one stops the check and names the missing
  // character, '@' or '.'.
  for (const QString* address : {&first, &second, &third}) {
    if (address->isEmpty()) continue;
    const EmailAddressCheck check = checkEmailAddress(*address);
    if (check == EmailAddressCheck::Valid) continue;
    const QString character = check == EmailAddressCheck::BadAt ? QStringLiteral("@") : QStringLiteral(".");
    return QStringLiteral("Email address is NOT VALID !\r\n") + *address +
           QStringLiteral("\r\n\r\nThe \"%1\" character will be included in the email address")
               .arg(character);
  }
  return std::nullopt;
}

}  // namespace velm::shell
