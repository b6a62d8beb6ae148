#pragma once
// Settings of the local installation (one file per workstation, outside the
// shared data): the drive table and the two scrambling keys.
//
//   [Drives]
//   Root1=/home/alice/
//   Root2=/mnt/velmor-share/
//   [Scrambling]
//   UserPasswordKey=KTVBWX731
//   MailPasswordKey=TQad58Mu
//
// The file is $VELM_INSTALLATION_INI when that is set, else
// Velmorant/Installation.ini in the user's configuration folder.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/ini.h"

namespace velm::platform {

namespace installation_keys {
inline constexpr char kDrives[] = "Drives";
inline constexpr char kRootPrefix[] = "Root";  // Root1, Root2, ... in table order
inline constexpr char kScrambling[] = "Scrambling";
inline constexpr char kUserPasswordKey[] = "UserPasswordKey";
inline constexpr char kMailPasswordKey[] = "MailPasswordKey";
inline constexpr char kDefaultUserPasswordKey[] = "KTVBWX731";
inline constexpr char kDefaultMailPasswordKey[] = "TQad58Mu";
}  // namespace installation_keys

class Installation {
 public:
  Installation() = default;
  explicit Installation(IniFile ini) : ini_(std::move(ini)) {}
  static QString defaultPath();
  static Installation load(const QString& path);

  // The roots of section Drives ordered by their number, or nullopt when the
  // section names none.
  std::optional<QStringList> driveRoots() const;
  // Scrambling keys for user passwords and for mail-server passwords; an
  // empty setting gives the default, since a key is never empty.
  QByteArray userPasswordKey() const;
  QByteArray mailPasswordKey() const;

  // The installation of this process: loaded from defaultPath() on first
  // use, replaced by tests.
  static const Installation& current();
  static void setCurrent(Installation installation);

 private:
  IniFile ini_;
};

}  // namespace velm::platform
