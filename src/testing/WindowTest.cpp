/*
 * Implements the window-test fixture. SetUp resets the global application state, date formats and
 * window registry, and routes dialogs and help pages into the fixture; TearDown removes those
 * hooks. A full start runs layOutPractice, then startProgram, then the optional beforeLogIn
 * callback, then logIn, and startPracticeAndLogInUnder stops at the first failure. The seeding
 * helpers write through the schema's own writers and return the folder with a trailing slash,
 * which the paths built from root() rely on.
 */
#include "testing/WindowTest.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/drives.h"
#include "platform/settings.h"
#include "widgets/mailhelp.h"
#include "widgets/wheelguard.h"
#include "schema/datafolder.h"
#include "schema/demo.h"
#include "platform/dates.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/testutil.h"
#include "widgets/accessibility.h"

namespace velm::testing {

namespace {

// Appends a slash only when one is missing, so "a/b" and "a/b/" both give "a/b/", and subfolder
// names can be concatenated directly.
QString withSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

}  // namespace

void WindowTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  // State left by an earlier test would leak into this one, so the state is reset and old windows
  // are deleted before any hook is installed.
  shell::appState() = shell::AppState{};
  platform::currentDateFormats() = platform::DateFormats::english();
  shell::destroyWindows();
  platform::setDialogs(&dialogs);
  widgets::installAccessibleNames();
  widgets::installWheelGuard();
  // Help pages are recorded, never handed to the desktop's browser.
  helpOpened.clear();
  // The lambda captures this, so TearDown must clear the opener before the fixture goes away.
  widgets::setHelpOpener([this](const QUrl& page) {
    helpOpened << page;
    return true;
  });
}

void WindowTest::TearDown() {
  // The opener is cleared first because it refers to this fixture; dialogs are unset last, so the
  // scripted dialogs stay installed while the windows are destroyed.
  widgets::setHelpOpener({});
  shell::destroyWindows();
  platform::setDialogs(nullptr);
}

::testing::AssertionResult writeCompleteMailSettings(const QString& folder) {
  platform::settings::Pop3Values pop3;
  pop3.serverName = "pop.example.com";
  pop3.serverUser = "forms";
  pop3.emailReceiveForm = "forms@example.com";
  pop3.emailSendFormError = "bounces@example.com";
  platform::settings::SmtpValues smtp;
  smtp.serverName = "smtp.example.com";
  smtp.serverUser = "forms";
  // The result depends only on writeMailServers; the failure message names the folder.
  if (platform::settings::SharedSettings(folder).writeMailServers(pop3, smtp)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the shared settings of " << folder.toStdString() << " cannot be written";
}

void appendTextRow(const QString& folder, const char* table,
                   std::initializer_list<std::pair<const char*, const char*>> fields) {
  // The table file is the table name plus ".dbf" inside the folder; every field is set on one row,
  // and that row is appended once.
  auto t = xbase::Table::open(schema::fileIn(folder, std::string(table) + ".dbf"));
  xbase::Row r(*t);
  for (auto [field, value] : fields) r.setText(t->requireField(field), QString::fromLatin1(value));
  t->append(r);
}

QString WindowTest::root() const { return withSlash(dir.path()); }

QString WindowTest::seedPractice(const QString& folder, int number, bool french) {
  // The practice data is dated today as a Julian day number, so its dates move with the day the
  // test runs.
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

void WindowTest::useDeliveredReports(std::initializer_list<const char*> names) {
  // QFile::copy refuses to overwrite, so copying the same name twice into one test's root fails
  // the assertion.
  const QString to = root() + "local/Velmor/Report/EN/Letter/";
  ASSERT_TRUE(QDir().mkpath(to));
  for (const char* name : names)
    ASSERT_TRUE(QFile::copy(sourceDir() + "/data/report/EN/Letter/" + name, to + name)) << name;
  // DisqueLocal plus DossierRapports rebuilds the folder the templates were copied to.
  shell::appState().DisqueLocal = root() + "local/";
  shell::appState().DossierRapports = "Velmor/Report/EN/Letter/";
}

::testing::AssertionResult WindowTest::startPracticeAndLogIn(
    const QString& clientNum, QString* data, const std::function<void(const QString& folder)>& beforeLogIn) {
  return startPracticeAndLogInUnder(root(), clientNum, data, beforeLogIn);
}

::testing::AssertionResult WindowTest::startPracticeAndLogInUnder(
    const QString& base, const QString& clientNum, QString* data,
    const std::function<void(const QString& folder)>& beforeLogIn) {
  // The folder is reported through data before starting, so the caller gets it even when start or
  // login fails.
  const QString folder = layOutPractice(base);
  if (data) *data = folder;
  if (auto started = startProgram(base); !started) return started;
  // Runs only after startProgram has confirmed that the login window exists, which the callbacks
  // from withLanguage look up.
  if (beforeLogIn) beforeLogIn(folder);
  return logIn(clientNum);
}

std::function<void(const QString& folder)> WindowTest::withLanguage(int noLang) {
  return [noLang](const QString& folder) {
    platform::settings::UserCloseValues v;
    v.top = v.left = 40;
    v.height = 600;
    v.width = 800;
    v.language.noLang = noLang;
    // noLang 6 and 7 give EN and 0 to 5 give FR; telFormat is "A" only for 1 and 6. For example, 6
    // gives EN with "A", and 2 gives FR with "E".
    v.language.vlmLang = noLang >= 6 ? QStringLiteral("EN") : QStringLiteral("FR");
    v.language.telFormat = noLang == 1 || noLang == 6 ? QStringLiteral("A") : QStringLiteral("E");
    // ASSERT_TRUE inside the lambda returns only from the lambda, so a failed write records a
    // failure while the caller still goes on to log in.
    ASSERT_TRUE(platform::settings::UserSettings(folder, shell::appState().UsagerWindows).writeOnClose(v));
    // The login reads them when it shows, as after a new start.
    auto* login = shell::windows().get<shell::TLogin>(shell::windowName::Login);
    ASSERT_TRUE(login);
    login->hide();
    login->show();
  };
}

QString WindowTest::layOutPractice(const QString& base) {
  // Local installation under base/local/, shared data under base/share/; startProgram builds the
  // same two paths.
  const QString local = withSlash(base) + "local/", share = withSlash(base) + "share/";
  QDir().mkpath(local + "Velmor/Report/EN/Letter");
  writeFile(local + "Velmor/Report/EN/Letter/ClientReq.frf", "template");
  seedDelivered(local + "Velmor/ZodeR");
  return seedPractice(share + "Velmor/DATA53");
}

::testing::AssertionResult WindowTest::startProgram(const QString& base) {
  const QString local = withSlash(base) + "local/", share = withSlash(base) + "share/";
  // The drive table lists local before share; a false result from startUp means the program did
  // not start.
  if (!shell::startUp({platform::DriveTable({local, share}), QDir(base).path()}))
    return ::testing::AssertionFailure() << "the program did not start";
  auto* login = shell::windows().get<shell::TLogin>(shell::windowName::Login);
  if (!login) return ::testing::AssertionFailure() << "no login window";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult WindowTest::logIn(const QString& clientNum) {
  auto* login = shell::windows().get<shell::TLogin>(shell::windowName::Login);
  auto* menu = shell::windows().get<shell::TMain>(shell::windowName::Main);
  if (!login || !menu) return ::testing::AssertionFailure() << "no login or main menu";
  // A negative index means the person is not listed.
  const int i = login->findPerson(clientNum);
  if (i < 0) return ::testing::AssertionFailure() << clientNum.toStdString() << " is not listed";
  login->ComboClient->setCurrentIndex(i);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's pick
  // would emit it.
  emit login->ComboClient->activated(i);
  // The demo password is typed in lower case.
  QTest::keyClicks(login->EPassword, QString::fromLatin1(schema::kDemoPassword).toLower());
  QTest::mouseClick(login->btOK, Qt::LeftButton);
  // A visible main menu counts as logged in; otherwise the last scripted dialog's text explains
  // the refusal.
  if (!menu->isVisible()) return ::testing::AssertionFailure() << dialogs.lastText().toStdString();
  return ::testing::AssertionSuccess();
}

}  // namespace velm::testing
