#pragma once
// The tables this process has open. An exclusive open refused because the
// table is in use cannot say by whom (OFD locks carry no owner); this says
// whether the holder may be the program itself, so that a message sends the
// user to his own windows rather than to another workstation.
#include <QString>

namespace velm::xbase {

// True while one of this process's tables (on the real file system, mapped
// or not, or the standard Env) is the file `path` leads to.
bool openInThisProcess(const QString& path);

}  // namespace velm::xbase
