#pragma once
// What the about box shows: the data folders, the versions, the machine's
// memory and the name the account was set up with.
#include <QString>
#include <QtGlobal>
#include <optional>

#include "shell/core/AppState.h"

namespace velm::shell {

// Groups of three digits separated by blanks, at least nine digits with the
// leading zeros kept: 65536 gives "000 065 536".
QString formatMemory(quint64 bytes);

struct MemoryStatus {
  quint64 total = 0;
  quint64 available = 0;
};
// Physical memory from the text of /proc/meminfo ("MemTotal:", "MemAvailable:" in kB).
MemoryStatus parseMeminfo(const QByteArray& text);
MemoryStatus memoryStatus();

// The full name of the account running the program, nullopt when it has none.
std::optional<QString> accountFullName();

struct AboutTexts {
  QString caption, TxtDirDataBase, TxtDirDataDemo, L_Version, LEnreWindows, LMemTotal, L_Tot, LMemDisponible,
      L_Dip;
};
AboutTexts aboutTexts(const AppState& state, const MemoryStatus& memory);
// The messenger's box: its own data folder, no practice line, the memory
// figures without " Bytes".
AboutTexts messengerAboutTexts(const QString& dataFolder, const MemoryStatus& memory);

}  // namespace velm::shell
