#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace velm::testing {

// The project's source tree and the shared fixtures folder beside it.
QString sourceDir();
QString fixturesDir();
// Success when the fixtures folder is there; otherwise a failure naming the
// folder. Tests that read it begin with
//   ASSERT_TRUE(velm::testing::fixturesPresent());
// so a missing folder stops them with that message instead of a crash.
::testing::AssertionResult fixturesPresent();

// Whole file as bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace velm::testing
