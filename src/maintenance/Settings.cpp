#include "maintenance/Settings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/ini.h"
#include "platform/paths.h"

namespace velm::maintenance {

using platform::IniFile;

QString settingsPathFor(const QString& programFile) {
  const QFileInfo program(programFile);
  const QString name = program.completeBaseName() + QStringLiteral(".ini");
  return platform::childPath(program.absolutePath(), name).value_or(program.absolutePath() + "/" + name);
}

namespace {

QString withSlash(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

QString text(const IniFile& ini, const char* key, const QString& def) {
  return QString::fromLocal8Bit(ini.readString(kGeneral, key, def.toLocal8Bit()));
}

}  // namespace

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
  ini.writeString(kGeneral, "DataPath", s.DataPath.toLocal8Bit());
  ini.writeString(kGeneral, "IndexPath", s.IndexPath.toLocal8Bit());
  ini.writeString(kGeneral, "StruFile", s.StruFile.toLocal8Bit());
  ini.writeInteger(kGeneral, "FoxProVersion", s.FoxProVersion);
  ini.writeInteger(kGeneral, "CodePage", s.CodePage);
  return ini.save(iniPath);
}

bool writeToolSettings(const QString& toolsFolder, const QString& cheminData, QString* error) {
  const QByteArray folder = cheminData.left(cheminData.size() - 1).toLocal8Bit();
  const QByteArray stru = (cheminData + QStringLiteral("STRU.TXT")).toLocal8Bit();
  for (const char* file : {"STRU32.INI", "TAMBERFIX.INI"}) {
    const QString path =
        platform::childPath(toolsFolder, QString::fromLatin1(file)).value_or(toolsFolder + "/" + file);
    IniFile ini = IniFile::load(path);
    ini.writeString(kGeneral, "DataPath", folder);
    ini.writeString(kGeneral, "IndexPath", folder);
    ini.writeString(kGeneral, "StruFile", stru);
    ini.writeInteger(kGeneral, "FoxProVersion", 1);
    if (QLatin1String(file) == QLatin1String("TAMBERFIX.INI")) ini.writeInteger(kGeneral, "CodePage", 2);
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
  chooseCodePage(c, s.CodePage);
  c.version = 1;
  chooseVersion(c, s.FoxProVersion >= 0 && s.FoxProVersion <= 2 ? s.FoxProVersion : 1);
  return c;
}

void chooseVersion(EngineChoice& c, int index) {
  c.version = index;
  if (index == 2) {
    c.codePageEnabled = true;
  } else {
    c.codePageShown = 0;
    c.codePageEnabled = false;
  }
}

void chooseCodePage(EngineChoice& c, int index) {
  c.codePageShown = codePageNumber(index) >= 0 ? index : -1;
  if (codePageNumber(index) >= 0) c.codePageInForce = codePageNumber(index);
}

std::optional<QString> prepareLoad(LoadPaths& paths) {
  for (QString* p : {&paths.data, &paths.index})
    if (!p->endsWith('/') && !p->endsWith('\\')) *p += '/';
  for (const QString& folder : {paths.data, paths.index})
    if (!QFileInfo(folder).isDir())
      return QStringLiteral("Directory ") + folder + QStringLiteral(" does not exist.");
  if (!QFileInfo(paths.stru).isFile())
    return QStringLiteral("File ") + paths.stru + QStringLiteral(" does not exist.");
  return std::nullopt;
}

}  // namespace velm::maintenance
