#pragma once
// What the table engine's tests share: where the shared fixtures lie, and
// test texts in the tables' code page.
#include <QString>
#include <string>

#include "platform/cp1252.h"
#include "testing/testutil.h"

namespace velm::testing {

// A file of the shared fixtures' xbase folder.
inline QString xbaseFixture(const QString& name) { return fixturesDir() + QStringLiteral("/xbase/") + name; }

// Test texts are written in UTF-8; tables and expressions hold Windows-1252.
inline std::string W(const char* utf8) { return cp1252::fromUnicodeStd(QString::fromUtf8(utf8)); }

}  // namespace velm::testing
