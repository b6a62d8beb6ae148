#pragma once
// The settings of the maintenance program (section "General" of TAMBERFIX.INI
// beside it; keys without a trailing blank) and the two settings files the
// main program writes before its own maintenance.
#include <QString>
#include <optional>

namespace velm::maintenance {

inline constexpr char kGeneral[] = "General";

struct TamberfixSettings {
  QString DataPath;
  QString IndexPath;
  QString StruFile;
  int CodePage = 0;       // 0 None, 1 MS-DOS 437, 2 ANSI 1252
  int FoxProVersion = 1;  // 0 2.5, 1 2.6, 2 3.0
};

// The settings file of a program: its file name with the extension "ini",
// found in its folder whatever the case ("TAMBERFIX.INI" serves "Tamberfix").
QString settingsPathFor(const QString& programFile);

// Missing keys (or file) give the defaults: the program's folder (with a
// trailing "/"), its STRU.TXT, code page 0, version 1.
TamberfixSettings readTamberfixSettings(const QString& iniPath, const QString& programFolder);
// Writes the five keys, keeping the file's other sections and keys.
bool writeTamberfixSettings(const QString& iniPath, const TamberfixSettings& s);

// What the main program writes before it runs the structure tool:
// TOOLS/STRU32.INI and TOOLS/TAMBERFIX.INI of the local installation, each
// read whole, changed and saved whole. DataPath and IndexPath are the data
// folder without its last character, StruFile the data folder + "STRU.TXT",
// FoxProVersion 1; only TAMBERFIX.INI gets CodePage 2. False (with a text
// in *error) when one cannot be written.
bool writeToolSettings(const QString& toolsFolder, const QString& cheminData, QString* error = nullptr);

// The version and code page lists of the maintenance window and the
// engine settings they stand for.
struct EngineChoice {
  int version = 1;        // index in the version list
  int codePageShown = 0;  // index selected in the code-page list
  bool codePageEnabled = false;
  int codePageInForce = 0;  // the engine's code page: 0 none, 437 or 1252
};
int codePageNumber(int index);  // 0 -> 0, 1 -> 437, 2 -> 1252, otherwise -1
// The window's creation steps: the code page read, then the version.
EngineChoice engineChoiceFrom(const TamberfixSettings& s);
// Choosing a version: 2.5 and 2.6 show "None" and lock the list (the
// engine keeps its code page); 3.0 unlocks it.
void chooseVersion(EngineChoice& c, int index);
void chooseCodePage(EngineChoice& c, int index);

// Loading the dictionary: a "/" appended to the data and index paths when
// they lack one; the first missing folder or file as the message to show.
struct LoadPaths {
  QString data, index, stru;
};
std::optional<QString> prepareLoad(LoadPaths& paths);

}  // namespace velm::maintenance
