/*
 * Locates the source tree and fixtures folder for tests, and reads or writes whole files.
 */
#include "testing/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velm::testing {

QString sourceDir() {
#ifdef VELM_SOURCE_DIR
  // VELM_SOURCE_DIR is a compile-time definition; without it, the current working directory is
  // used.
  return QStringLiteral(VELM_SOURCE_DIR);
#else
  return QDir::currentPath();
#endif
}

QString fixturesDir() {
  // A non-empty VELM_FIXTURES_DIR takes precedence; an empty one counts as unset.
  const QByteArray env = qgetenv("VELM_FIXTURES_DIR");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QDir(sourceDir() + QStringLiteral("/../shared/fixtures")).absolutePath();
}

::testing::AssertionResult fixturesPresent() {
  const QString dir = fixturesDir();
  if (QFileInfo(dir).isDir()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the fixtures folder " << dir.toStdString()
         << " is missing: put the shared fixtures there or set VELM_FIXTURES_DIR";
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives an empty array, the same as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // Truncation makes shorter content replace longer; a failure to open is silent.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace velm::testing
