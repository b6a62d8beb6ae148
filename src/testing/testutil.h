#pragma once
#include <QByteArray>
#include <QString>

namespace velm::testing {

// The project's source tree and the shared fixtures folder beside it.
QString sourceDir();
QString fixturesDir();

// Whole file as bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

}  // namespace velm::testing
