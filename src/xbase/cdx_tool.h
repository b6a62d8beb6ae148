#pragma once
// The index sub-commands of xbasetool: tags, order, seek, check, reindex.
#include <QStringList>
#include <functional>
#include <string>

namespace velm::xbase {

// Runs args[0] with its arguments, writing results through `out` and faults
// to stderr. Returns the exit code, or -1 when args[0] is none of these.
int runIndexCommand(const QStringList& args, const std::function<void(const std::string&)>& out);

}  // namespace velm::xbase
