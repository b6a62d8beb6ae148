/*
 * Reads the workstation's installation INI file and answers from it with the drive roots and the
 * two scrambling keys. A process-wide instance is loaded from defaultPath() on the first current()
 * call, and it is kept until setCurrent replaces it. driveRoots turns the numbered Root keys of
 * the Drives section into a list ordered by number.
 */
#include "platform/installation.h"

#include <QStandardPaths>
#include <algorithm>
#include <map>

#include "platform/cp1252.h"

namespace velm::platform {

namespace k = installation_keys;

QString Installation::defaultPath() {
  const QByteArray env = qgetenv("VELM_INSTALLATION_INI");
  // A non-empty variable wins, and an empty one counts as unset.
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Velmorant/Installation.ini");
}

Installation Installation::load(const QString& path) { return Installation(IniFile::load(path)); }

std::optional<QStringList> Installation::driveRoots() const {
  std::map<int, QString> numbered;
  const QByteArray prefix = k::kRootPrefix;
  for (const QByteArray& key : ini_.keys(k::kDrives)) {
    if (!key.toUpper().startsWith(prefix.toUpper())) continue;
    bool ok = false;
    const int n = key.mid(prefix.size()).toInt(&ok);
    if (!ok) continue;
    const QString root = cp1252::toUnicode(ini_.readString(k::kDrives, key, "")).trimmed();
    // The first non-empty value for a number is kept, and an empty value does not claim the
    // number.
    if (!root.isEmpty() && !numbered.count(n)) numbered[n] = root;
  }
  if (numbered.empty()) return std::nullopt;
  QStringList roots;
  // The map sorts by number, so Root1, Root2 and root10 come out in that order rather than in text
  // order.
  for (auto& [n, root] : numbered) roots.push_back(root);
  return roots;
}

QByteArray Installation::userPasswordKey() const {
  const QByteArray key = ini_.readString(k::kScrambling, k::kUserPasswordKey, "");
  return key.isEmpty() ? QByteArray(k::kDefaultUserPasswordKey) : key;
}

QByteArray Installation::mailPasswordKey() const {
  const QByteArray key = ini_.readString(k::kScrambling, k::kMailPasswordKey, "");
  return key.isEmpty() ? QByteArray(k::kDefaultMailPasswordKey) : key;
}

namespace {
std::optional<Installation>& currentInstallation() {
  static std::optional<Installation> current;
  return current;
}
}  // namespace

const Installation& Installation::current() {
  if (!currentInstallation()) currentInstallation() = load(defaultPath());
  return *currentInstallation();
}

void Installation::setCurrent(Installation installation) { currentInstallation() = std::move(installation); }

}  // namespace velm::platform
