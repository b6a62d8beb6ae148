/*
 * Reads and writes the messenger's own INI file, turns a delay index into minutes and countdown
 * texts, finds the data folder, and builds the POP3 settings of a check from the shared mail
 * settings. Every read loads the INI file again, so a value written by one call is seen by the
 * next. INI values pass through cp1252 both ways. The write methods create the settings folder
 * first, since the fallback location may not exist yet.
 */
#include "rezuzezov/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/cp1252.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"
#include "shell/core/MailConfig.h"

namespace velm::rezuzezov {

namespace {
constexpr char16_t kSettingsName[] = u"!Rezuzezov.INI";
}

QString settingsPath(const QString& programFolder) {
  // The file beside the program wins only when it is a regular file. The test shows that a name
  // differing only in case is found, and is returned as it is spelled on disk.
  if (auto beside = platform::childPath(programFolder, kSettingsName); beside && QFileInfo(*beside).isFile())
    return *beside;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // This fallback path is returned whether or not the file exists there yet; the write methods
  // create its folder.
  return QDir(config).filePath(QStringLiteral("Velmorant/") + QString::fromUtf16(kSettingsName));
}

QString MessengerSettings::adrData() const {
  // A missing key reads as an empty string. An empty string is no data folder, so the caller goes
  // on to search the drives.
  return cp1252::toUnicode(platform::IniFile::load(path_).readString(kServerSection, kAdrData, ""));
}

bool MessengerSettings::writeAdrData(const QString& folder) {
  // The result of mkpath is not checked: a folder that cannot be made shows up as update returning
  // false.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  return platform::IniFile::update(path_, [&](platform::IniFile& ini) {
    ini.writeString(kServerSection, kAdrData, cp1252::fromUnicode(folder));
  });
}

int MessengerSettings::freq() const {
  const int f = platform::IniFile::load(path_).readInteger(kServerSection, kFreq, 0);
  // A stored value outside the ten delays reads as 0. For example "10" or "-1" gives 0, which is
  // the 5-minute delay.
  return f >= 0 && f < int(kDelayMinutes.size()) ? f : 0;
}

// No range check here: the index is written as given, and freq() clamps it when it is read back.
bool MessengerSettings::writeFreq(int index) {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  return platform::IniFile::update(
      path_, [&](platform::IniFile& ini) { ini.writeInteger(kServerSection, kFreq, index); });
}

// For example index 5 gives 90 minutes, while 10 or -1 gives kDelayMinutes[0], which is 5.
int delayMinutes(int index) {
  return index >= 0 && index < int(kDelayMinutes.size()) ? kDelayMinutes[std::size_t(index)]
                                                         : kDelayMinutes[0];
}

// The order follows kDelayMinutes, so the combo index is the delay index: "1:30 hours" sits at 5,
// beside 90 minutes.
QStringList delayTexts() {
  const QString minutes = QStringLiteral("Minutes"), hour = QStringLiteral("hour"),
                hours = QStringLiteral("hours");
  return {QStringLiteral("5 ") + minutes,  QStringLiteral("15 ") + minutes, QStringLiteral("30 ") + minutes,
          QStringLiteral("45 ") + minutes, QStringLiteral("1 ") + hour,     QStringLiteral("1:30 ") + hours,
          QStringLiteral("2 ") + hours,    QStringLiteral("6 ") + hours,    QStringLiteral("12 ") + hours,
          QStringLiteral("24 ") + hours};
}

CountdownLabels countdownLabels(int remaining) {
  // An overdue countdown (remaining below zero) shows all zeros, never negative numbers.
  if (remaining < 0) remaining = 0;
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // Hours are not padded; minutes and seconds are padded to two digits. For 299 s: 299/3600 = 0,
  // 299%3600/60 = 4, 299%60 = 59, giving "0 Hrs ", ": 04 min ", ": 59 sec".
  return {QString::number(remaining / 3600) + QStringLiteral(" Hrs "),
          QStringLiteral(": ") + two(remaining % 3600 / 60) + QStringLiteral(" min "),
          QStringLiteral(": ") + two(remaining % 3600 % 60) + QStringLiteral(" sec")};
}

CountdownLabels Countdown::labels() const { return countdownLabels(remaining()); }

bool isDataFolder(const QString& folder) {
  return !folder.isEmpty() && platform::fileExistsUnder(folder, u"Inter.dbf");
}

QString searchDataFolder(const platform::DriveTable& drives) {
  // Empty when no root of the table holds the marker file.
  const QString root = platform::TrouveDisque(u"Velmor\\DATA53\\REQUEST.DBF", 2, drives);
  if (root.isEmpty()) return {};
  // The test shows a folder on disk spelled "Velmor/Data53" is found, and is returned with that
  // spelling.
  const auto folder = platform::resolvePath(root, u"Velmor\\DATA53");
  return folder ? withSeparator(*folder) : QString();
}

QString folderOfFile(const QString& filePath) {
  // The last separator of either kind is taken, so "C:\a/b\x.dbf" gives "C:\a/b\". A bare file
  // name with no separator gives an empty string.
  const qsizetype cut = std::max(filePath.lastIndexOf(u'/'), filePath.lastIndexOf(u'\\'));
  return cut < 0 ? QString() : filePath.left(cut + 1);
}

QString withSeparator(const QString& folder) {
  // An empty folder stays empty, so "nothing found" is never turned into "/".
  if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
  return folder + u'/';
}

net::Pop3Security pop3Security(shell::MailSecurity security, int port) {
  switch (security) {
    case shell::MailSecurity::None:
      return net::Pop3Security::None;
    case shell::MailSecurity::StartTls:
      return net::Pop3Security::StartTlsRequired;
    case shell::MailSecurity::Implicit:
      return net::Pop3Security::Pop3s;
    case shell::MailSecurity::Automatic:
      break;
  }
  // The mailbox takes STLS whenever the server offers it.
  return port == 995 ? net::Pop3Security::Pop3s : net::Pop3Security::StartTlsIfOffered;
}

CheckSettings readCheckSettings(const QString& dataFolder) {
  CheckSettings s;
  // The test shows that a missing or non-numeric port reads as 110; a non-numeric port also sets
  // the warning.
  const shell::MailConfigRead read = shell::ReadSMTPConfig(dataFolder);
  s.warning = read.warning;
  s.pop3.host = read.config.ServeurPop3;
  s.pop3.port = quint16(read.config.PortPop3);
  s.pop3.user = read.config.UsagerPop3;
  s.pop3.password = read.config.MotPassePop3;
  // The security is chosen from the port after it has been narrowed to quint16.
  s.pop3.security = pop3Security(read.config.SecuritePop3, s.pop3.port);
  s.pop3.caFile = read.config.FichierCA;
  return s;
}

}  // namespace velm::rezuzezov
