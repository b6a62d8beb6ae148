#pragma once
// Who and where: the names that key the per-user settings file and the
// workstation's USERS.INI entries.
#include <QString>

namespace velm::platform {

// The login name of the user running the program.
QString userName();
// The host name of this computer.
QString computerName();

}  // namespace velm::platform
