#include "testing/WindowTest.h"

#include <QDate>
#include <QDir>

#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"

namespace velm::testing {

namespace {

QString withSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

}  // namespace

void WindowTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  shell::appState() = shell::AppState{};
  shell::destroyWindows();
  platform::setDialogs(&dialogs);
}

void WindowTest::TearDown() {
  shell::destroyWindows();
  platform::setDialogs(nullptr);
}

QString WindowTest::root() const { return withSlash(dir.path()); }

QString WindowTest::seedPractice(const QString& folder, int number, bool french) {
  schema::writeDemoDatabase(folder, number, french,
                            static_cast<std::int32_t>(QDate::currentDate().toJulianDay()));
  return withSlash(folder);
}

QString WindowTest::seedDelivered(const QString& folder) {
  schema::writeDeliveredDatabase(folder);
  return withSlash(folder);
}

void WindowTest::createWindows(std::initializer_list<const char*> names) {
  shell::registerShellWindows();
  for (const char* name : names) shell::windows().create(QString::fromLatin1(name));
}

}  // namespace velm::testing
