#pragma once
// The four settings files of the main program and their keys.
//
// Keys of the shared and per-user files end with one blank that belongs to
// the key ("NoLang " and "NoLang" are two keys); the keys of USERS.INI are
// computer and user names with no blank added. Every read opens the file,
// reads and lets it go; every write is a locked read-modify-write of the
// whole file (ini.h), so the main program and the messenger, or two
// workstations, keep each other's keys.
#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/ini.h"

namespace velm::platform::settings {

// Sections.
inline constexpr char kInstallation[] = "Installation";
inline constexpr char kSchUpdate[] = "SchUpdate";
inline constexpr char kPop3[] = "Pop3";
inline constexpr char kSmtp[] = "Smtp";
inline constexpr char kRezuzezov[] = "Rezuzezov";
inline constexpr char kScreen[] = "Screen";
inline constexpr char kUserVar[] = "USER VAR";
inline constexpr char kLang[] = "Lang";
inline constexpr char kEMail[] = "EMail";
inline constexpr char kComputerUser[] = "Computer User";
inline constexpr char kNetWorkDrive[] = "NetWorkDrive";
inline constexpr char kOldVersion[] = "Old version";

// Keys of the shared and per-user files.
inline constexpr char kNoLang[] = "NoLang ";
inline constexpr char kVLMLang[] = "VLMLang ";
inline constexpr char kTelFormat[] = "TelFormat ";
inline constexpr char kVersion[] = "Version ";
// Section Installation: "0" when saves need not wait for the data folder's
// disk (a server known to write through); anything else, or none, waits.
inline constexpr char kSyncWrites[] = "SyncWrites ";
inline constexpr char kServerName[] = "ServerName ";
inline constexpr char kServerPort[] = "ServerPort ";
inline constexpr char kServerUser[] = "ServerUser ";
inline constexpr char kServerPassword[] = "ServerPassword ";
inline constexpr char kEmailReceiveForm[] = "EmailReceiveForm ";
inline constexpr char kEmailSendFormError[] = "EmailSendFormError ";
inline constexpr char kSMTPAuthenticationType[] = "SMTPAuthenticationType ";
// Transport security of the two mail servers, and a CA file (section Smtp)
// that replaces the system's certificate store for both.
inline constexpr char kSMTPSecurity[] = "SMTPSecurity ";
inline constexpr char kPOP3Security[] = "POP3Security ";
inline constexpr char kCAFile[] = "CAFile ";
inline constexpr char kComputer[] = "Computer ";
inline constexpr char kLastRead[] = "LastRead ";
inline constexpr char kMaximized[] = "Maximized ";
inline constexpr char kTop[] = "Top ";
inline constexpr char kLeft[] = "Left ";
inline constexpr char kHeight[] = "Height ";
inline constexpr char kWidth[] = "Width ";
inline constexpr char kByCompagny[] = "ByCompagny ";
inline constexpr char kLocalisationAll[] = "LocalisationAll ";
inline constexpr char kBy[] = "By ";
// Key of the older-installation marker (no blank).
inline constexpr char kDATA[] = "DATA";

// Values.
inline constexpr char kProgramVersion[] = "5.3.3";
inline constexpr char kDatabaseVersion[] = "DB2";
inline constexpr int kDefaultNoLang = 6;
inline constexpr char kDefaultVLMLang[] = "EN";
inline constexpr char kDefaultTelFormat[] = "A";
inline constexpr char kDefaultRezuzezov[] = " ";
inline constexpr int kDefaultPop3Port = 110;
inline constexpr int kDefaultSmtpPort = 25;

// Key of a service in section SchUpdate: the code framed by one blank.
QByteArray schUpdateKey(const QString& serviceCode);

// The files, found case-insensitively; nullopt when a name would leave its
// folder. Folders end with a separator or not, as the callers hold them.
std::optional<QString> sharedSettingsPath(const QString& cheminData);  // INI\!Velmor.INI
std::optional<QString> userSettingsPath(const QString& cheminData,
                                        const QString& usagerWindows);  // INI\<user>.INI
std::optional<QString> usersIniPath(const QString& disqueLocal);        // Velmor\INI\USERS.INI
std::optional<QString> oldMarkerPath(const QString& disqueData);        // Velmor\DATA5\OLD.INI

// True when a stored version sorts after this program's version, byte by
// byte ("5.3.10" is older, "5.4" and "6.0" newer).
bool isNewerVersion(const QByteArray& stored);

struct LanguageValues {
  int noLang = kDefaultNoLang;
  QString vlmLang = kDefaultVLMLang;
  QString telFormat = kDefaultTelFormat;
};

// Values of the security keys; anything else reads as automatic.
inline constexpr char kSecurityAutomatic[] = "Auto";
inline constexpr char kSecurityStartTls[] = "STARTTLS";
inline constexpr char kSecurityImplicit[] = "TLS";
inline constexpr char kSecurityNone[] = "None";

struct Pop3Values {
  QString serverName;
  int serverPort = kDefaultPop3Port;
  // Written instead of serverPort when not empty: the settings window saves
  // a port as typed.
  QString serverPortText;
  QString serverUser;
  QByteArray serverPassword;  // scrambled, as stored
  QString emailReceiveForm;
  QString emailSendFormError;
  QString security = kSecurityAutomatic;
};

struct SmtpValues {
  QString serverName;
  int serverPort = kDefaultSmtpPort;
  QString serverPortText;  // as in Pop3Values
  QString serverUser;
  QByteArray serverPassword;  // scrambled, as stored
  int authenticationType = 0;
  QString security = kSecurityAutomatic;
  QString caFile;
};

struct RezuzezovValues {
  QString version = kDefaultRezuzezov;
  QString computer = kDefaultRezuzezov;
  QString lastRead = kDefaultRezuzezov;
};

// `CheminData` + "INI\!Velmor.INI".
class SharedSettings {
 public:
  explicit SharedSettings(const QString& cheminData);
  const QString& path() const { return path_; }

  LanguageValues language() const;
  bool writeLanguage(const LanguageValues& values);
  // "Version " of section Installation, default "5.3.3".
  QByteArray installedVersion() const;
  // Writes this program's version unless the stored one sorts after it.
  bool raiseVersion();
  // "SyncWrites " of section Installation: false only when it is "0" (see
  // xbase::OpenOptions::syncJournal).
  bool syncWrites() const;
  // The three above from one reading of the file, as start-up needs them.
  struct InstallationValues {
    LanguageValues language;
    QByteArray version;
    bool syncWrites = true;
  };
  InstallationValues installation() const;

  // The day of the last planned-request generation of a service, as stored
  // (a Julian day number in decimal, default "0").
  QByteArray lastGeneration(const QString& serviceCode) const;
  bool writeLastGeneration(const QString& serviceCode, qint64 julianDay);
  // The daily trigger: under one lock, reads the service's day and, when it
  // differs from `julianDay`, writes it. True when it differed, that is when
  // this caller should run the generation; false when it was already done
  // today or the file could not be written (*error tells).
  bool claimDailyGeneration(const QString& serviceCode, qint64 julianDay, QString* error = nullptr);

  Pop3Values pop3() const;
  SmtpValues smtp() const;
  bool writeMailServers(const Pop3Values& pop3, const SmtpValues& smtp);

  RezuzezovValues rezuzezov() const;
  // The messenger at start: its version and computer name.
  bool writeRezuzezovStart(const QString& version, const QString& computer);
  bool writeRezuzezovLastRead(const QString& lastRead);

 private:
  IniFile read() const;
  bool update(const std::function<void(IniFile&)>& change, QString* error = nullptr);
  QString path_;
};

struct UserValues {
  int top = 0;
  int left = 0;
  bool byCompagny = true;
  bool localisationAll = false;
  LanguageValues language;
};

// What the main window leaves when it closes.
struct UserCloseValues {
  bool maximized = false;
  int top = 0, left = 0, height = 0, width = 0;  // written only when not maximized
  bool byCompagny = true;
  bool localisationAll = false;
  LanguageValues language;
};

// `CheminData` + "INI\" + the user name + ".INI".
class UserSettings {
 public:
  UserSettings(const QString& cheminData, const QString& usagerWindows);
  // Empty when the user name cannot name a file.
  const QString& path() const { return path_; }

  // `inForce`: the language values in force, the defaults of section Lang.
  UserValues read(const LanguageValues& inForce) const;
  bool writeOnClose(const UserCloseValues& values);

  // Section EMail, key "By ": how the work-order e-mail's chooser lists
  // people; nullopt when never written. Written and saved at once.
  std::optional<QString> emailListBy() const;
  bool writeEmailListBy(const QString& value);

 private:
  QString path_;
};

// `DisqueLocal` + "Velmor\INI\USERS.INI".
class LocalUsers {
 public:
  explicit LocalUsers(const QString& disqueLocal);
  const QString& path() const { return path_; }

  // CLIENT_NUM of the user last picked on this computer (empty default).
  QString lastClient(const QString& computerName) const;
  // The data root this user last worked on (empty default).
  QString networkDrive(const QString& usagerWindows) const;
  bool recordLogin(const QString& computerName, const QString& noClientChoisi, const QString& usagerWindows,
                   const QString& disqueData);

 private:
  QString path_;
};

// `DisqueData` + "Velmor\DATA5\OLD.INI".
class OldInstallationMarker {
 public:
  explicit OldInstallationMarker(const QString& disqueData);
  const QString& path() const { return path_; }
  bool exists() const;
  // Section "Old version", key "DATA" = "DB2".
  bool write();

 private:
  QString path_;
};

}  // namespace velm::platform::settings
