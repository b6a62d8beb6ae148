/*
 * Builds the about box's texts from the application state and the machine's memory. memoryStatus
 * reads /proc/meminfo through parseMeminfo, and formatMemory turns the byte counts into padded
 * groups of three digits. aboutTexts fills every line of the box, and messengerAboutTexts reuses
 * it, then changes the caption, drops the practice line and the " Bytes" suffix. accountFullName
 * takes the name from the account's password entry.
 */
#include "shell/core/About.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QList>

#include "platform/paths.h"

namespace velm::shell {

QString formatMemory(quint64 bytes) {
  QString digits = QString::number(bytes);
  // Pads to nine digits, so 65536 becomes "000065536"; a number of nine digits or more is left as
  // it is.
  if (digits.size() < 9) digits = QString(9 - digits.size(), QLatin1Char('0')) + digits;
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // A blank goes before each digit whose count of remaining digits is a multiple of three: with
    // ten digits that is before indexes 1, 4 and 7, giving "1 000 000 000".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(' ');
    out += digits[i];
  }
  return out;
}

MemoryStatus parseMeminfo(const QByteArray& text) {
  MemoryStatus m;
  for (const QByteArray& line : text.split('\n')) {
    // simplified() collapses runs of blanks, so "MemTotal:       16384 kB" splits into
    // "MemTotal:", "16384" and "kB".
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    bool ok = false;
    const quint64 kb = parts[1].toULongLong(&ok);
    if (!ok) continue;
    // Converts kB to bytes; a key that never appears leaves its field at 0.
    if (parts[0] == "MemTotal:") m.total = kb * 1024;
    if (parts[0] == "MemAvailable:") m.available = kb * 1024;
  }
  return m;
}

MemoryStatus memoryStatus() {
  QFile f(QStringLiteral("/proc/meminfo"));
  // An unreadable file gives zeros, which the box shows as "000 000 000".
  if (!f.open(QIODevice::ReadOnly)) return {};
  return parseMeminfo(f.readAll());
}

std::optional<QString> accountFullName() {
  const passwd* pw = getpwuid(getuid());
  if (!pw || !pw->pw_gecos) return std::nullopt;
  // The first field of the comment holds the full name.
  const QString name = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

AboutTexts aboutTexts(const AppState& s, const MemoryStatus& memory) {
  AboutTexts t;
  t.caption = QStringLiteral("About Velmorant");
  t.TxtDirDataBase = QStringLiteral("Shared files : %1").arg(s.CheminData);
  QString demo;
  if (!s.DisqueLocal.isEmpty()) {
    // The practice line keeps its label with an empty path when the folder cannot be resolved or
    // no local drive is known.
    auto p = platform::resolvePath(s.DisqueLocal, u"Velmor\\DataDemo");
    if (p) demo = *p + QLatin1Char('/');
  }
  t.TxtDirDataDemo = QStringLiteral("Practice files (local drive):  %1").arg(demo);
  t.L_Version =
      QStringLiteral("Version: %1         Data: %2").arg(QStringLiteral("5.3.3"), QStringLiteral("DB2"));
  t.LEnreWindows = QStringLiteral("Windows :");
  t.LMemTotal = QStringLiteral("Total memory :");
  t.L_Tot = formatMemory(memory.total) + QStringLiteral(" Bytes");
  t.LMemDisponible = QStringLiteral("Available memory :");
  t.L_Dip = formatMemory(memory.available) + QStringLiteral(" Bytes");
  return t;
}

AboutTexts messengerAboutTexts(const QString& dataFolder, const MemoryStatus& memory) {
  // A fresh AppState has no local drive, so the practice path is already empty before the line is
  // cleared.
  AppState s;
  s.CheminData = dataFolder;
  AboutTexts t = aboutTexts(s, memory);
  t.caption = QStringLiteral("About Velmorant Rezuzezov");
  t.TxtDirDataDemo.clear();
  t.L_Tot = formatMemory(memory.total);
  t.L_Dip = formatMemory(memory.available);
  return t;
}

}  // namespace velm::shell
