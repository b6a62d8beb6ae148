#pragma once
// The mail-server settings of the installation, as the main program and the
// messenger use them: read from the shared settings file with the stored
// passwords unscrambled, and checked before anything is sent.
//
// The clear passwords live only in MailConfig; nothing here writes them to a
// log or into a message.
#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/ini.h"

namespace velm::shell {

// How a mail server's connection is protected (keys "SMTPSecurity " and
// "POP3Security "). Automatic: TLS from the first byte on the protocol's
// TLS port (465, 995), otherwise STARTTLS, required whenever a password is
// sent and taken when offered otherwise. None: plain text, only when chosen.
enum class MailSecurity { Automatic, StartTls, Implicit, None };

MailSecurity parseMailSecurity(const QString& stored);
QString mailSecurityText(MailSecurity security);

struct MailConfig {
  QString ServeurPop3;
  int PortPop3 = 110;
  QString UsagerPop3;
  QString MotPassePop3;
  QString ServeurSmtp;
  int PortSmtp = 25;
  QString UsagerSmtp;
  QString MotPasseSmtp;
  int TypeAuthentificationSmtp = 0;  // 0: no authentication; 1: simple login
  QString AdresseReceptionFormulaire;
  QString AdresseErreurFormulaire;
  MailSecurity SecuriteSmtp = MailSecurity::Automatic;
  MailSecurity SecuritePop3 = MailSecurity::Automatic;
  // Certificates of both servers are checked against this file when it is
  // set, else against the system's store.
  QString FichierCA;
};

struct MailConfigRead {
  MailConfig config;
  // Not empty when a stored port was not a whole number and its default was
  // used instead; the caller shows it.
  QString warning;
};

// Reads the mail-server settings of one parsed shared settings file;
// `mailKey` unscrambles the passwords.
MailConfigRead ReadSMTPConfig(const platform::IniFile& shared, const QByteArray& mailKey);
// The same from `CheminData` + "INI\!Velmor.INI" with the installation's
// mail key. A missing file gives the defaults.
MailConfigRead ReadSMTPConfig(const QString& cheminData);

// The settings of this process. ReadSMTPConfig does not touch them: the
// caller replaces them whole with the result, so they are never left half
// read.
MailConfig& mailConfig();

enum class EmailAddressCheck { Valid, BadAt, BadDot };

// The first "@" stands at position 2 or later and, in the text after it, the
// first "." stands at position 2 or later and is not its last character.
EmailAddressCheck checkEmailAddress(const QString& address);
bool EmailAddressIsValid(const QString& address);

// The warning to show before sending, or nullopt when the SMTP settings are
// complete and every non-empty address is well formed. Stops at the first
// failure: server, account, password, then the addresses in order.
std::optional<QString> CheckEMailSMTP(const MailConfig& config, const QString& first = {},
                                      const QString& second = {}, const QString& third = {});

}  // namespace velm::shell
