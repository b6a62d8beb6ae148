#pragma once
// The mail-server settings window's rules: its edits from the process-wide
// values, whether they changed, and the save into sections Pop3 and Smtp of
// the shared settings file. Nothing typed is validated except a password
// whose scrambled form could not be read back.
#include <QByteArray>
#include <QString>
#include <optional>

#include "shell/core/MailConfig.h"

namespace velm::mail {

// The edits as typed.
struct MailSettingsForm {
  QString pop3Server, pop3Port, pop3User, pop3Password, address1, address2;
  QString smtpServer, smtpPort, smtpUser, smtpPassword;
  int authType = 0;  // 0 "None", 1 "Simple Login"
  shell::MailSecurity smtpSecurity = shell::MailSecurity::Automatic;
  shell::MailSecurity pop3Security = shell::MailSecurity::Automatic;
  QString caFile;
};

// The edits the window shows for the process-wide values (ports in decimal).
MailSettingsForm formFrom(const shell::MailConfig& config);
// The process-wide values a save leaves: a port that is not a number counts
// as 110 (POP3) or 25 (SMTP).
shell::MailConfig configFrom(const MailSettingsForm& form);
// True when an edit differs from its process-wide value (ports compared as
// numbers with the same defaults).
bool differs(const MailSettingsForm& form, const shell::MailConfig& config);

// Why `password` cannot be stored: its scrambled form holds a zero byte (the
// scrambling ends there), a CR or a LF (the line ends there), or otherwise
// does not read back as typed. nullopt when it can.
std::optional<QString> refusedPassword(const QString& password, const QByteArray& key);

struct MailSettingsSave {
  bool saved = false;
  QString message;  // why not
};

// Writes the eleven keys (ports as typed, passwords scrambled, an empty one
// empty), the security keys and the CA file into `CheminData` +
// "INI/!Velmor.INI". Refused whole when a password cannot be stored.
MailSettingsSave saveMailSettings(const QString& cheminData, const MailSettingsForm& form,
                                  const QByteArray& key);

}  // namespace velm::mail
