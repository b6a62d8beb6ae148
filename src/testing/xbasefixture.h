#pragma once
// Where the table engine's shared fixtures lie.
#include <QString>

#include "testing/testutil.h"

namespace velm::testing {

// A file of the shared fixtures' xbase folder.
inline QString xbaseFixture(const QString& name) { return fixturesDir() + QStringLiteral("/xbase/") + name; }

}  // namespace velm::testing
