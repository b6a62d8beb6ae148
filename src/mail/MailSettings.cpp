/*
 * Moves mail server settings between the form's text fields and shell::MailConfig, tells whether
 * the form holds unsaved edits, and writes them to the shared settings file. configFrom parses the
 * port texts and falls back to defaults. differs compares through configFrom, so a port typed " 25
 * " equals a stored 25. saveMailSettings checks both passwords with refusedPassword, scrambles
 * them with platform::CrypteChaine and the given key, then writes the POP3 and SMTP values through
 * SharedSettings.
 */
#include "mail/MailSettings.h"

#include "platform/cp1252.h"
#include "platform/ini.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"

namespace velm::mail {

namespace keys = platform::settings;

namespace {

int portOf(const QString& typed, int def) {
  bool ok = false;
  // Text that toInt rejects (empty, letters, beyond int) gives def, so "abc" gives the default and
  // " 110 " gives 110. No range is checked, so "0" or "-1" is kept.
  const int port = typed.trimmed().toInt(&ok);
  return ok ? port : def;
}

QByteArray scrambled(const QString& password, const QByteArray& key) {
  // An empty password stays empty instead of being scrambled.
  return password.isEmpty() ? QByteArray() : platform::CrypteChaine(cp1252::fromUnicode(password), key);
}

}  // namespace

MailSettingsForm formFrom(const shell::MailConfig& c) {
  MailSettingsForm f;
  f.pop3Server = c.ServeurPop3;
  f.pop3Port = QString::number(c.PortPop3);
  f.pop3User = c.UsagerPop3;
  f.pop3Password = c.MotPassePop3;
  f.address1 = c.AdresseReceptionFormulaire;
  f.address2 = c.AdresseErreurFormulaire;
  f.smtpServer = c.ServeurSmtp;
  f.smtpPort = QString::number(c.PortSmtp);
  f.smtpUser = c.UsagerSmtp;
  f.smtpPassword = c.MotPasseSmtp;
  f.authType = c.TypeAuthentificationSmtp;
  f.smtpSecurity = c.SecuriteSmtp;
  f.pop3Security = c.SecuritePop3;
  f.caFile = c.FichierCA;
  return f;
}

shell::MailConfig configFrom(const MailSettingsForm& f) {
  shell::MailConfig c;
  c.ServeurPop3 = f.pop3Server;
  c.PortPop3 = portOf(f.pop3Port, keys::kDefaultPop3Port);
  c.UsagerPop3 = f.pop3User;
  c.MotPassePop3 = f.pop3Password;
  c.AdresseReceptionFormulaire = f.address1;
  c.AdresseErreurFormulaire = f.address2;
  c.ServeurSmtp = f.smtpServer;
  c.PortSmtp = portOf(f.smtpPort, keys::kDefaultSmtpPort);
  c.UsagerSmtp = f.smtpUser;
  c.MotPasseSmtp = f.smtpPassword;
  c.TypeAuthentificationSmtp = f.authType;
  c.SecuriteSmtp = f.smtpSecurity;
  c.SecuritePop3 = f.pop3Security;
  c.FichierCA = f.caFile;
  return c;
}

// A port that cannot be parsed compares as its default, so it counts as no change when the stored
// port is that default.
bool differs(const MailSettingsForm& f, const shell::MailConfig& c) {
  const shell::MailConfig typed = configFrom(f);
  return typed.ServeurPop3 != c.ServeurPop3 || typed.PortPop3 != c.PortPop3 ||
         typed.UsagerPop3 != c.UsagerPop3 || typed.MotPassePop3 != c.MotPassePop3 ||
         typed.AdresseReceptionFormulaire != c.AdresseReceptionFormulaire ||
         typed.AdresseErreurFormulaire != c.AdresseErreurFormulaire || typed.ServeurSmtp != c.ServeurSmtp ||
         typed.PortSmtp != c.PortSmtp || typed.UsagerSmtp != c.UsagerSmtp ||
         typed.MotPasseSmtp != c.MotPasseSmtp ||
         typed.TypeAuthentificationSmtp != c.TypeAuthentificationSmtp ||
         typed.SecuriteSmtp != c.SecuriteSmtp || typed.SecuritePop3 != c.SecuritePop3 ||
         typed.FichierCA != c.FichierCA;
}

std::optional<QString> refusedPassword(const QString& password, const QByteArray& key) {
  // An empty password is accepted because it is stored empty.
  if (password.isEmpty()) return std::nullopt;
  bool lossless = true;
  // lossless turns false when the password holds characters cp1252 cannot encode.
  const QByteArray bytes = cp1252::fromUnicode(password, &lossless);
  const QByteArray stored = platform::CrypteChaine(bytes, key);
  // Read back as the settings file would give it.
  platform::IniFile ini;
  // Writes the scrambled bytes into a local IniFile under a throwaway section and key and reads
  // them back, to see what a later read would return.
  const bool written = ini.writeString("S", "K ", stored);
  const QByteArray back = platform::DecrypteChaine(ini.readString("S", "K ", ""), key);
  // Accepted only when every character encoded, the write succeeded, scrambling kept the length,
  // no CR or LF would split the line, and decrypting gives the original bytes.
  if (lossless && written && stored.size() == bytes.size() && !stored.contains('\r') &&
      !stored.contains('\n') && back == bytes)
    return std::nullopt;
  return QStringLiteral(
      "This password cannot be stored: once scrambled it could not be read back.\r\n"
      "Please choose another password.");
}

MailSettingsSave saveMailSettings(const QString& cheminData, const MailSettingsForm& f,
                                  const QByteArray& key) {
  MailSettingsSave r;
  // The POP3 password is checked first, and the first refusal returns its message before anything
  // is written.
  for (const QString* password : {&f.pop3Password, &f.smtpPassword}) {
    if (const auto refused = refusedPassword(*password, key)) {
      r.message = *refused;
      return r;
    }
  }
  keys::Pop3Values pop3;
  pop3.serverName = f.pop3Server;
  // The port is stored as the typed text, not as configFrom's parsed number.
  pop3.serverPortText = f.pop3Port;
  pop3.serverUser = f.pop3User;
  pop3.serverPassword = scrambled(f.pop3Password, key);
  pop3.emailReceiveForm = f.address1;
  pop3.emailSendFormError = f.address2;
  pop3.security = shell::mailSecurityText(f.pop3Security);
  keys::SmtpValues smtp;
  smtp.serverName = f.smtpServer;
  smtp.serverPortText = f.smtpPort;
  smtp.serverUser = f.smtpUser;
  smtp.serverPassword = scrambled(f.smtpPassword, key);
  smtp.authenticationType = f.authType;
  smtp.security = shell::mailSecurityText(f.smtpSecurity);
  smtp.caFile = f.caFile;
  keys::SharedSettings shared(cheminData);
  r.saved = shared.writeMailServers(pop3, smtp);
  // A message is set only on failure, naming the settings file's path.
  if (!r.saved) r.message = QStringLiteral("The settings file cannot be written:\r\n%1").arg(shared.path());
  return r;
}

}  // namespace velm::mail
