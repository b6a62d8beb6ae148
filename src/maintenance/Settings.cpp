/*
 * Reads and writes the maintenance program's INI settings and turns them into the state of the
 * version and code-page lists. Reading falls back, key by key, to the program folder with a
 * trailing slash. Writing loads the file first, so its other sections and keys survive, then saves
 * it whole. writeToolSettings fills both tool files from one data folder and stops at the first
 * file that cannot be saved. The EngineChoice helpers keep the shown code-page index apart from
 * the code page in force.
 */
#include "maintenance/Settings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/ini.h"
#include "platform/paths.h"

namespace velm::maintenance {

using platform::IniFile;

namespace {

// `name` in `folder`, found whatever its case; as named when not there yet.
QString fileIn(const QString& folder, const QString& name) {
  // When no entry matches, the folder and name are joined with "/", so a new file keeps the
  // spelling given here.
  return platform::childPath(folder, name).value_or(folder + "/" + name);
}

// The keys both settings files share, in the order they are written.
void writeKeys(IniFile& ini, const TamberfixSettings& s, bool withCodePage) {
  ini.writeString(kGeneral, "DataPath", s.DataPath.toLocal8Bit());
  ini.writeString(kGeneral, "IndexPath", s.IndexPath.toLocal8Bit());
  ini.writeString(kGeneral, "StruFile", s.StruFile.toLocal8Bit());
  ini.writeInteger(kGeneral, "FoxProVersion", s.FoxProVersion);
  // Only the maintenance program's own file takes CodePage; STRU32.INI is written without it.
  if (withCodePage) ini.writeInteger(kGeneral, "CodePage", s.CodePage);
}

QString withSlash(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

// Values are decoded from the local 8-bit encoding, and the default passes through the same
// encoding on its way in.
QString text(const IniFile& ini, const char* key, const QString& def) {
  return QString::fromLocal8Bit(ini.readString(kGeneral, key, def.toLocal8Bit()));
}

}  // namespace

QString settingsPathFor(const QString& programFile) {
  const QFileInfo program(programFile);
  return fileIn(program.absolutePath(), program.completeBaseName() + QStringLiteral(".ini"));
}

TamberfixSettings readTamberfixSettings(const QString& iniPath, const QString& programFolder) {
  const IniFile ini = IniFile::load(iniPath);
  const QString folder = withSlash(programFolder);
  TamberfixSettings s;
  s.DataPath = text(ini, "DataPath", folder);
  s.IndexPath = text(ini, "IndexPath", folder);
  s.StruFile = text(ini, "StruFile", folder + QStringLiteral("STRU.TXT"));
  s.CodePage = ini.readInteger(kGeneral, "CodePage", 0);
  s.FoxProVersion = ini.readInteger(kGeneral, "FoxProVersion", 1);
  return s;
}

bool writeTamberfixSettings(const QString& iniPath, const TamberfixSettings& s) {
  IniFile ini = IniFile::load(iniPath);
  writeKeys(ini, s, true);
  return ini.save(iniPath);
}

bool writeToolSettings(const QString& toolsFolder, const QString& cheminData, QString* error) {
  TamberfixSettings s;
  // The data folder is expected to end with a separator; its last character is dropped for both
  // paths, so "/d/DATA53/" gives "/d/DATA53", while StruFile keeps it as "/d/DATA53/STRU.TXT".
  s.DataPath = s.IndexPath = cheminData.left(cheminData.size() - 1);
  s.StruFile = cheminData + QStringLiteral("STRU.TXT");
  s.FoxProVersion = 1;
  s.CodePage = 2;
  // STRU32.INI is written first, and a failure there returns before TAMBERFIX.INI is touched.
  for (const char* file : {"STRU32.INI", "TAMBERFIX.INI"}) {
    const QString path = fileIn(toolsFolder, QString::fromLatin1(file));
    IniFile ini = IniFile::load(path);
    writeKeys(ini, s, QLatin1String(file) == QLatin1String("TAMBERFIX.INI"));
    if (!ini.save(path, error)) return false;
  }
  return true;
}

int codePageNumber(int index) {
  switch (index) {
    case 0:
      return 0;
    case 1:
      return 437;
    case 2:
      return 1252;
    default:
      return -1;
  }
}

EngineChoice engineChoiceFrom(const TamberfixSettings& s) {
  EngineChoice c;
  c.codePageShown = s.CodePage;
  // The code page is applied before the version, so a version other than 2 resets the shown index
  // to 0 while the page in force stays: CodePage 2 with version 1 shows "None" with 1252 in force.
  chooseCodePage(c, s.CodePage);
  c.version = 1;
  // A stored version outside 0..2 is treated as index 1.
  chooseVersion(c, s.FoxProVersion >= 0 && s.FoxProVersion <= 2 ? s.FoxProVersion : 1);
  return c;
}

void chooseVersion(EngineChoice& c, int index) {
  c.version = index;
  // Only index 2 unlocks the list; the other versions show index 0 but leave codePageInForce as it
  // was.
  if (index == 2) {
    c.codePageEnabled = true;
  } else {
    c.codePageShown = 0;
    c.codePageEnabled = false;
  }
}

void chooseCodePage(EngineChoice& c, int index) {
  // An index outside 0..2 shows no selection (-1) and leaves the code page in force untouched.
  c.codePageShown = codePageNumber(index) >= 0 ? index : -1;
  if (codePageNumber(index) >= 0) c.codePageInForce = codePageNumber(index);
}

std::optional<QString> prepareLoad(LoadPaths& paths) {
  // Both separators count as trailing, so a path ending in "\\" gets no "/"; the changed paths
  // stay in the caller's struct even when a check then fails.
  for (QString* p : {&paths.data, &paths.index})
    if (!p->endsWith('/') && !p->endsWith('\\')) *p += '/';
  // The data folder is checked first, then the index folder, then the structure file; the first
  // failure becomes the message.
  for (const QString& folder : {paths.data, paths.index})
    if (!QFileInfo(folder).isDir())
      return QStringLiteral("Directory ") + folder + QStringLiteral(" does not exist.");
  if (!QFileInfo(paths.stru).isFile())
    return QStringLiteral("File ") + paths.stru + QStringLiteral(" does not exist.");
  return std::nullopt;
}

}  // namespace velm::maintenance
