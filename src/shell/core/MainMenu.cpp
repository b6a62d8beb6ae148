/*
 * Helpers the main menu uses apart from its window: placing it on screen, writing its settings
 * when it closes, checks in front of keys 17, 43 and 46, and rewriting a login fault's advice.
 * They read and write the shared and per-user settings, the data folder and the local installation
 * through the settings and path services. No state is kept between calls; the only state a caller
 * passes in is an AppState.
 */
#include "shell/core/MainMenu.h"

#include <QDir>
#include <QFileInfo>

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "shell/core/DataLocation.h"

namespace velm::shell {

namespace st = platform::settings;

// The bound is inclusive. With screen 1000 and window 600, a stored 975 (1000 − 25) is kept, while
// 976, 1, 0 and −40 all give (1000 − 600) / 2 = 200.
int menuEdge(int stored, int screenExtent, int windowExtent) {
  if (stored < 2 || stored > screenExtent - 25) return (screenExtent - windowExtent) / 2;
  return stored;
}

ClosingWrites writeClosingSettings(AppState& s, const MenuGeometry& g, std::optional<bool> localisationAll) {
  // The card's check goes into the state before the values are gathered, so the state and the file
  // agree; without a card the current state is written.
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
  // The user file write and the version raise are separate, and each one's result is reported on
  // its own in ClosingWrites.
  w.userSettings = st::UserSettings(s.CheminData, s.UsagerWindows).writeOnClose(v);
  w.version = st::SharedSettings(s.CheminData).raiseVersion();
  return w;
}

std::optional<QString> messengerVersionWarning(const QString& cheminData) {
  // The stored version must equal this program's version text exactly. A missing file, an older
  // version or a newer one all give the warning.
  if (st::SharedSettings(cheminData).rezuzezov().version == QLatin1String(st::kProgramVersion))
    return std::nullopt;
  // The messenger writes its version into the shared settings each time it
  // starts on the data folder: that is the installation this action needs.
  return QStringLiteral(
             "The last version of the messenger Velcourier has not been started on this data folder!\r\n"
             "Ask your network administrator to start Velcourier (beside Velmorant) once on the shared "
             "data folder\r\n\r\n%1\r\n\r\npreferably on a server or another permanent station, where it "
             "keeps fetching the Internet requests. It records its version as it starts; then try again.")
      .arg(QDir::toNativeSeparators(cheminData));
}

schema::Fault loginFault(schema::Fault fault, const AppState& s) {
  const QString advice = schema::repairAdvice();
  // A fault that does not carry the standard repair advice is returned unchanged; otherwise every
  // copy of the advice is replaced by the directions below.
  if (!fault.text.contains(advice)) return fault;
  const QString data = QDir::toNativeSeparators(s.CheminData);
  const QString tool = QDir::toNativeSeparators(s.DisqueLocal + QStringLiteral("Velmor/TOOLS/velmgen"));
  fault.text.replace(
      advice, QStringLiteral("Nobody can log in until it is repaired. Ask the Velmorant administrator to repair "
                             "it with the maintenance program Tamberfix, which needs no login:\r\n%1\r\n\r\n"
                             "In Tamberfix, give the data folder\r\n%2\r\nand its structure file STRU.TXT "
                             "(the structure tool writes it there: %3 stru \"%2\"), press Load, then "
                             "Reconstruct the tables it ticks.")
                  .arg(QDir::toNativeSeparators(s.CheminProgramme + QStringLiteral("Tamberfix")), data, tool));
  return fault;
}

std::optional<QString> structureToolPath(const QString& disqueLocal) {
  // An empty local disk gives nullopt before any path is resolved.
  if (disqueLocal.isEmpty()) return std::nullopt;
  const auto path = platform::resolvePath(disqueLocal, u"Velmor\\TOOLS\\velmgen");
  // A plain file is not enough: it must also be executable, so a copy without the execute
  // permission counts as absent.
  if (!path || !QFileInfo(*path).isFile() || !QFileInfo(*path).isExecutable()) return std::nullopt;
  return path;
}

QString missingToolText(const QString& disqueLocal) {
  return missingFoldersText(disqueLocal + QStringLiteral("Velmor/Tools"));
}

QString noStructureFileText(const QString& cheminData) {
  return QStringLiteral(
             "The file STRU.TXT could not be updated in the data folder\r\n%1\r\n\r\nThe maintenance "
             "cannot start. Make sure this station may write into that folder, then try again.")
      .arg(QDir::toNativeSeparators(cheminData));
}

std::optional<QString> structureFile(const QString& cheminData) {
  const auto path = platform::resolvePath(cheminData, u"STRU.TXT");
  // The name is resolved through resolvePath; the tests find a lower-case "stru.txt" this way.
  if (!path || !QFileInfo(*path).isFile()) return std::nullopt;
  return path;
}

QStringList missingOnlineFormSettings(const QString& cheminData) {
  const auto path = st::sharedSettingsPath(cheminData);
  // A missing shared file reads as empty, so every key takes its default.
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
  // The file is read again after each setup round, so only complete settings or a No answer end
  // the loop.
  while (!missingOnlineFormSettings(cheminData).isEmpty()) {
    if (!platform::dialogs().question(kOnlineFormsSetupQuestion, QString())) return false;
    if (openMailSetup) openMailSetup();
  }
  return true;
}

}  // namespace velm::shell
