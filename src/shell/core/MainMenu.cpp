#include "shell/core/MainMenu.h"

#include <QFileInfo>

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "shell/core/DataLocation.h"

namespace velm::shell {

namespace st = platform::settings;

int menuEdge(int stored, int screenExtent, int windowExtent) {
  if (stored < 2 || stored > screenExtent - 25) return (screenExtent - windowExtent) / 2;
  return stored;
}

ClosingWrites writeClosingSettings(AppState& s, const MenuGeometry& g, std::optional<bool> localisationAll) {
  if (localisationAll) s.LocalisationAll = *localisationAll;
  st::UserCloseValues v;
  v.maximized = g.maximized;
  v.top = g.top;
  v.left = g.left;
  v.height = g.height;
  v.width = g.width;
  v.byCompagny = s.ListeParNom;
  v.localisationAll = s.LocalisationAll;
  v.language.noLang = s.NoLangue;
  v.language.vlmLang = s.CodeLangue;
  v.language.telFormat = s.FormatTel;
  ClosingWrites w;
  w.userSettings = st::UserSettings(s.CheminData, s.UsagerWindows).writeOnClose(v);
  w.version = st::SharedSettings(s.CheminData).raiseVersion();
  return w;
}

QString messengerSetupPath(const QString& cheminData) {
  return platform::resolvePath(cheminData, u"Rezuzezov\\Install Rezuzezov.exe")
      .value_or(cheminData + QStringLiteral("Rezuzezov/Install Rezuzezov.exe"));
}

std::optional<QString> messengerVersionWarning(const QString& cheminData) {
  if (st::SharedSettings(cheminData).rezuzezov().version == QLatin1String(st::kProgramVersion))
    return std::nullopt;
  return QStringLiteral(
             "The last version of Velmorant Rezuzezov is not installed!\r\nAsk your network administrator "
             "to install\r\nVelmorant Rezuzezov on Windows server or other permanent station.\r\n\r\nThe "
             "setup file of \"Velmorant Rezuzezov\" is in:\r\n\r\n%1\r\n")
      .arg(messengerSetupPath(cheminData));
}

std::optional<QString> structureToolPath(const QString& disqueLocal) {
  if (disqueLocal.isEmpty()) return std::nullopt;
  const auto path = platform::resolvePath(disqueLocal, u"Velmor\\TOOLS\\velmgen");
  if (!path || !QFileInfo(*path).isFile() || !QFileInfo(*path).isExecutable()) return std::nullopt;
  return path;
}

QString missingToolText(const QString& disqueLocal) {
  return missingFoldersText(disqueLocal + QStringLiteral("Velmor/Tools"));
}

std::optional<QString> structureFile(const QString& cheminData) {
  const auto path = platform::resolvePath(cheminData, u"STRU.TXT");
  if (!path || !QFileInfo(*path).isFile()) return std::nullopt;
  return path;
}

QStringList missingOnlineFormSettings(const QString& cheminData) {
  const auto path = st::sharedSettingsPath(cheminData);
  const platform::IniFile ini = path ? platform::IniFile::load(*path) : platform::IniFile();
  // Read as text: a port line left empty counts as missing, as the names do.
  const std::pair<const char*, std::pair<const char*, const char*>> keys[] = {
      {st::kSmtp, {st::kServerName, ""}},       {st::kSmtp, {st::kServerPort, "25"}},
      {st::kSmtp, {st::kServerUser, ""}},       {st::kPop3, {st::kServerName, ""}},
      {st::kPop3, {st::kServerPort, "110"}},    {st::kPop3, {st::kServerUser, ""}},
      {st::kPop3, {st::kEmailReceiveForm, ""}}, {st::kPop3, {st::kEmailSendFormError, ""}},
  };
  QStringList missing;
  for (const auto& [section, key] : keys)
    if (ini.readString(section, key.first, key.second).isEmpty())
      missing << QString::fromLatin1(section) + '/' + QString::fromLatin1(key.first);
  return missing;
}

bool onlineFormsReady(const QString& cheminData, const std::function<void()>& openMailSetup) {
  while (!missingOnlineFormSettings(cheminData).isEmpty()) {
    if (!platform::dialogs().question(kOnlineFormsSetupQuestion, QString())) return false;
    if (openMailSetup) openMailSetup();
  }
  return true;
}

}  // namespace velm::shell
