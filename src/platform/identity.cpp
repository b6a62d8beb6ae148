#include "platform/identity.h"

#include <pwd.h>
#include <unistd.h>

#include <QSysInfo>
#include <vector>

namespace velm::platform {

QString userName() {
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
    return QString::fromLocal8Bit(found->pw_name);
  for (const char* var : {"USER", "LOGNAME"}) {
    const QByteArray v = qgetenv(var);
    if (!v.isEmpty()) return QString::fromLocal8Bit(v);
  }
  // An account without a name still needs one for its settings file.
  return QString::number(::geteuid());
}

QString computerName() { return QSysInfo::machineHostName(); }

}  // namespace velm::platform
