/*
 * Finds the INI files behind the settings: the data folder's shared file, the per-user file, the
 * local USERS.INI and the OLD.INI marker. It reads typed values from them and changes them through
 * IniFile::update with a change callback. Each class keeps only the path resolved when it was
 * built. An empty path makes reads return their defaults and writes fail with "no settings file".
 * Text crosses the file boundary as Windows-1252, while passwords are kept as raw bytes. Writers
 * set a stored flag inside the callback and report success only when both the file update and
 * every write in it succeeded.
 */
#include "platform/settings.h"

#include <QFileInfo>

#include "platform/cp1252.h"
#include "platform/paths.h"

namespace velm::platform::settings {

namespace {

QByteArray bytes(const QString& text) { return cp1252::fromUnicode(text); }
QString text(const QByteArray& bytes) { return cp1252::toUnicode(bytes); }

// An empty IniFile makes every read fall back to its default.
IniFile readFile(const QString& path) { return path.isEmpty() ? IniFile() : IniFile::load(path); }

bool updateFile(const QString& path, const std::function<void(IniFile&)>& change, QString* error = nullptr) {
  // The path is empty when the constructor could not resolve it, for instance because of an unsafe
  // user name.
  if (path.isEmpty()) {
    if (error) *error = QStringLiteral("no settings file");
    return false;
  }
  return IniFile::update(path, change, error);
}

}  // namespace

// The service code is wrapped in one blank on each side, so "A01" becomes the key " A01 ".
QByteArray schUpdateKey(const QString& serviceCode) { return ' ' + bytes(serviceCode) + ' '; }

// The data folder's settings keep their names (they are replaced by a
// rename to the same name): found once per process, as its tables are.
std::optional<QString> sharedSettingsPath(const QString& cheminData) {
  // resolveKnownPath looks on disk once per process and then answers from what it found.
  return resolveKnownPath(cheminData, u"INI\\!Velmor.INI");
}

std::optional<QString> userSettingsPath(const QString& cheminData, const QString& usagerWindows) {
  // An unsafe user name gives nullopt, so the object reads defaults and refuses writes.
  if (!isSafeName(usagerWindows)) return std::nullopt;
  return resolveKnownPath(cheminData, QStringLiteral("INI\\") + usagerWindows + QStringLiteral(".INI"));
}

std::optional<QString> usersIniPath(const QString& disqueLocal) {
  // This goes through resolvePath and looks at the disk on every call, without the per-process
  // cache.
  return resolvePath(disqueLocal, u"Velmor\\INI\\USERS.INI");
}

std::optional<QString> oldMarkerPath(const QString& disqueData) {
  return resolvePath(disqueData, u"Velmor\\DATA5\\OLD.INI");
}

// The comparison is byte by byte, so "2.1" counts as newer than "2.0".
bool isNewerVersion(const QByteArray& stored) { return stored > QByteArray(kProgramVersion); }

// ---- shared settings

SharedSettings::SharedSettings(const QString& cheminData)
    : path_(sharedSettingsPath(cheminData).value_or(QString())) {}

IniFile SharedSettings::read() const { return readFile(path_); }

bool SharedSettings::update(const std::function<void(IniFile&)>& change, QString* error) {
  return updateFile(path_, change, error);
}

namespace {

LanguageValues readLanguage(const IniFile& ini, const char* section, const LanguageValues& defaults) {
  LanguageValues v;
  v.noLang = ini.readInteger(section, kNoLang, defaults.noLang);
  v.vlmLang = text(ini.readString(section, kVLMLang, bytes(defaults.vlmLang)));
  v.telFormat = text(ini.readString(section, kTelFormat, bytes(defaults.telFormat)));
  return v;
}

bool writeLanguageTo(IniFile& ini, const char* section, const LanguageValues& v) {
  // The single & runs all three writes even after one fails, where && would skip the rest.
  return ini.writeInteger(section, kNoLang, v.noLang) & ini.writeString(section, kVLMLang, bytes(v.vlmLang)) &
         ini.writeString(section, kTelFormat, bytes(v.telFormat));
}

}  // namespace

LanguageValues SharedSettings::language() const {
  return readLanguage(read(), kInstallation, LanguageValues());
}

bool SharedSettings::writeLanguage(const LanguageValues& values) {
  bool stored = false;
  // stored is set inside the callback, and the result is true only if the file update and each
  // write succeeded.
  return update([&](IniFile& ini) { stored = writeLanguageTo(ini, kInstallation, values); }) && stored;
}

namespace {

QByteArray versionIn(const IniFile& ini) { return ini.readString(kInstallation, kVersion, kProgramVersion); }
// The key as written by hand too: "SyncWrites=0" or "SyncWrites = 0" turn
// syncing off as "SyncWrites =0" does.
bool syncWritesIn(const IniFile& ini) {
  // The exact key is tried first, then any key that matches after trimming regardless of case. Any
  // value other than "0" after trimming, and an absent key, mean syncing stays on.
  if (ini.hasKey(kInstallation, kSyncWrites))
    return ini.readString(kInstallation, kSyncWrites, "1").trimmed() != "0";
  const QByteArray wanted = QByteArray(kSyncWrites).trimmed();
  for (const QByteArray& key : ini.keys(kInstallation))
    if (key.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
      return ini.readString(kInstallation, key, "1").trimmed() != "0";
  return true;
}

}  // namespace

QByteArray SharedSettings::installedVersion() const { return versionIn(read()); }

bool SharedSettings::syncWrites() const { return syncWritesIn(read()); }

SharedSettings::InstallationValues SharedSettings::installation() const {
  const IniFile ini = read();
  // The file is read once for all three values.
  return {readLanguage(ini, kInstallation, LanguageValues()), versionIn(ini), syncWritesIn(ini)};
}

bool SharedSettings::raiseVersion() {
  return update([](IniFile& ini) {
    // A version newer than this program's is left as it is. An equal one is written again, which
    // changes nothing.
    if (!isNewerVersion(versionIn(ini)))
      ini.writeString(kInstallation, kVersion, kProgramVersion);
  });
}

QByteArray SharedSettings::lastGeneration(const QString& serviceCode) const {
  // "0" stands for a service that was never generated.
  return read().readString(kSchUpdate, schUpdateKey(serviceCode), "0");
}

bool SharedSettings::writeLastGeneration(const QString& serviceCode, qint64 julianDay) {
  bool stored = false;
  return update([&](IniFile& ini) {
           stored = ini.writeString(kSchUpdate, schUpdateKey(serviceCode), QByteArray::number(julianDay));
         }) &&
         stored;
}

bool SharedSettings::claimDailyGeneration(const QString& serviceCode, qint64 julianDay, QString* error) {
  const QByteArray key = schUpdateKey(serviceCode);
  const QByteArray today = QByteArray::number(julianDay);
  bool claimed = false;
  const bool written = update(
      [&](IniFile& ini) {
        // Set on every run of the change: update may run it twice.
        claimed = ini.readString(kSchUpdate, key, "0") != today && ini.writeString(kSchUpdate, key, today);
      },
      error);
  // Both the file write and the claim must hold, and the reason for a failed write goes to error.
  return written && claimed;
}

Pop3Values SharedSettings::pop3() const {
  const IniFile ini = read();
  Pop3Values v;
  v.serverName = text(ini.readString(kPop3, kServerName, ""));
  v.serverPort = ini.readInteger(kPop3, kServerPort, kDefaultPop3Port);
  v.serverUser = text(ini.readString(kPop3, kServerUser, ""));
  // The password is kept as raw bytes, without the Windows-1252 conversion the other fields get.
  v.serverPassword = ini.readString(kPop3, kServerPassword, "");
  v.emailReceiveForm = text(ini.readString(kPop3, kEmailReceiveForm, ""));
  v.emailSendFormError = text(ini.readString(kPop3, kEmailSendFormError, ""));
  v.security = text(ini.readString(kPop3, kPOP3Security, kSecurityAutomatic));
  return v;
}

SmtpValues SharedSettings::smtp() const {
  const IniFile ini = read();
  SmtpValues v;
  v.serverName = text(ini.readString(kSmtp, kServerName, ""));
  v.serverPort = ini.readInteger(kSmtp, kServerPort, kDefaultSmtpPort);
  v.serverUser = text(ini.readString(kSmtp, kServerUser, ""));
  v.serverPassword = ini.readString(kSmtp, kServerPassword, "");
  v.authenticationType = ini.readInteger(kSmtp, kSMTPAuthenticationType, 0);
  v.security = text(ini.readString(kSmtp, kSMTPSecurity, kSecurityAutomatic));
  v.caFile = text(ini.readString(kSmtp, kCAFile, ""));
  return v;
}

namespace {

bool writePort(IniFile& ini, const char* section, const QString& typed, int port) {
  // A port text the user typed is stored as written; an empty one stores the integer port.
  return typed.isEmpty() ? ini.writeInteger(section, kServerPort, port)
                         : ini.writeString(section, kServerPort, cp1252::fromUnicode(typed));
}

}  // namespace

bool SharedSettings::writeMailServers(const Pop3Values& pop3, const SmtpValues& smtp) {
  bool stored = false;
  return update([&](IniFile& ini) {
           // Each & runs every write, so one failed write does not leave later fields out.
           stored = ini.writeString(kPop3, kServerName, bytes(pop3.serverName)) &
                    writePort(ini, kPop3, pop3.serverPortText, pop3.serverPort) &
                    ini.writeString(kPop3, kServerUser, bytes(pop3.serverUser)) &
                    ini.writeString(kPop3, kServerPassword, pop3.serverPassword) &
                    ini.writeString(kPop3, kEmailReceiveForm, bytes(pop3.emailReceiveForm)) &
                    ini.writeString(kPop3, kEmailSendFormError, bytes(pop3.emailSendFormError)) &
                    ini.writeString(kSmtp, kServerName, bytes(smtp.serverName)) &
                    writePort(ini, kSmtp, smtp.serverPortText, smtp.serverPort) &
                    ini.writeString(kSmtp, kServerUser, bytes(smtp.serverUser)) &
                    ini.writeString(kSmtp, kServerPassword, smtp.serverPassword) &
                    ini.writeInteger(kSmtp, kSMTPAuthenticationType, smtp.authenticationType) &
                    ini.writeString(kSmtp, kSMTPSecurity, bytes(smtp.security)) &
                    ini.writeString(kPop3, kPOP3Security, bytes(pop3.security)) &
                    ini.writeString(kSmtp, kCAFile, bytes(smtp.caFile));
         }) &&
         stored;
}

RezuzezovValues SharedSettings::rezuzezov() const {
  const IniFile ini = read();
  RezuzezovValues v;
  // Each of the three values falls back to kDefaultRezuzezov on its own.
  v.version = text(ini.readString(kRezuzezov, kVersion, kDefaultRezuzezov));
  v.computer = text(ini.readString(kRezuzezov, kComputer, kDefaultRezuzezov));
  v.lastRead = text(ini.readString(kRezuzezov, kLastRead, kDefaultRezuzezov));
  return v;
}

bool SharedSettings::writeRezuzezovStart(const QString& version, const QString& computer) {
  bool stored = false;
  return update([&](IniFile& ini) {
           stored = ini.writeString(kRezuzezov, kVersion, bytes(version)) &
                    ini.writeString(kRezuzezov, kComputer, bytes(computer));
         }) &&
         stored;
}

bool SharedSettings::writeRezuzezovLastRead(const QString& lastRead) {
  bool stored = false;
  // This writes only LastRead, leaving the Version and Computer set by writeRezuzezovStart.
  return update([&](IniFile& ini) { stored = ini.writeString(kRezuzezov, kLastRead, bytes(lastRead)); }) &&
         stored;
}

// ---- per-user settings

UserSettings::UserSettings(const QString& cheminData, const QString& usagerWindows)
    : path_(userSettingsPath(cheminData, usagerWindows).value_or(QString())) {}

UserValues UserSettings::read(const LanguageValues& inForce) const {
  const IniFile ini = readFile(path_);
  UserValues v;
  v.top = ini.readInteger(kScreen, kTop, 0);
  v.left = ini.readInteger(kScreen, kLeft, 0);
  // Grouping by company defaults to on, and showing all localisations defaults to off.
  v.byCompagny = ini.readBool(kUserVar, kByCompagny, true);
  v.localisationAll = ini.readBool(kUserVar, kLocalisationAll, false);
  // Each language value falls back to inForce on its own. A user who set only VLMLang therefore
  // keeps the NoLang and TelFormat in force.
  v.language = readLanguage(ini, kLang, inForce);
  return v;
}

bool UserSettings::writeOnClose(const UserCloseValues& v) {
  bool stored = false;
  return updateFile(path_,
                    [&](IniFile& ini) {
                      stored = ini.writeBool(kScreen, kMaximized, v.maximized);
                      // Position and size are written only for a window that is not maximized, so
                      // the last normal geometry stays for restoring.
                      if (!v.maximized) {
                        stored &= ini.writeInteger(kScreen, kTop, v.top) &
                                  ini.writeInteger(kScreen, kLeft, v.left) &
                                  ini.writeInteger(kScreen, kHeight, v.height) &
                                  ini.writeInteger(kScreen, kWidth, v.width);
                      }
                      // stored accumulates with &=, so a failed window write is not hidden by
                      // later successes.
                      stored &= ini.writeBool(kUserVar, kByCompagny, v.byCompagny) &
                                ini.writeBool(kUserVar, kLocalisationAll, v.localisationAll) &
                                writeLanguageTo(ini, kLang, v.language);
                    }) &&
         stored;
}

std::optional<QString> UserSettings::emailListBy() const {
  // The key ends in a blank, and an absent key gives nullopt, which is distinct from an empty
  // value.
  const auto v = readFile(path_).value("EMail", "By ");
  if (!v) return std::nullopt;
  return text(*v);
}

bool UserSettings::writeEmailListBy(const QString& value) {
  bool stored = false;
  // The same key with its trailing blank is written back.
  return updateFile(path_, [&](IniFile& ini) { stored = ini.writeString("EMail", "By ", bytes(value)); }) &&
         stored;
}

// ---- USERS.INI

LocalUsers::LocalUsers(const QString& disqueLocal) : path_(usersIniPath(disqueLocal).value_or(QString())) {}

QString LocalUsers::lastClient(const QString& computerName) const {
  // The computer name is the key, and an empty text comes back when it has none.
  return text(readFile(path_).readString(kComputerUser, bytes(computerName), ""));
}

QString LocalUsers::networkDrive(const QString& usagerWindows) const {
  return text(readFile(path_).readString(kNetWorkDrive, bytes(usagerWindows), ""));
}

bool LocalUsers::recordLogin(const QString& computerName, const QString& noClientChoisi,
                             const QString& usagerWindows, const QString& disqueData) {
  bool stored = false;
  return updateFile(path_,
                    [&](IniFile& ini) {
                      // Both sections are written in one update: the client chosen for this
                      // computer, and the data drive for this Windows user.
                      stored = ini.writeString(kComputerUser, bytes(computerName), bytes(noClientChoisi)) &
                               ini.writeString(kNetWorkDrive, bytes(usagerWindows), bytes(disqueData));
                    }) &&
         stored;
}

// ---- OLD.INI

OldInstallationMarker::OldInstallationMarker(const QString& disqueData)
    : path_(oldMarkerPath(disqueData).value_or(QString())) {}

// An unresolved path means no marker, and a folder of that name does not count.
bool OldInstallationMarker::exists() const { return !path_.isEmpty() && QFileInfo(path_).isFile(); }

bool OldInstallationMarker::write() {
  bool stored = false;
  // The database version is recorded under OldVersion, keyed DATA.
  return updateFile(path_,
                    [&](IniFile& ini) { stored = ini.writeString(kOldVersion, kDATA, kDatabaseVersion); }) &&
         stored;
}

}  // namespace velm::platform::settings
