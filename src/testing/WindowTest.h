#pragma once
// The fixture of window tests: each test starts from a fresh AppState, an
// empty window registry, scripted dialogs and its own temporary folder, and
// ends with every registered window deleted. Data folders are written by the
// program's own seeding code, as the build writes the delivered and practice
// databases.
#include <gtest/gtest.h>

#include <QString>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/dialogs.h"

namespace velm::testing {

// Writes mail-server settings as an administrator completes them (the eight
// keys the on-line forms ask for, no server behind them) into the shared
// settings of data folder `folder`.
::testing::AssertionResult writeCompleteMailSettings(const QString& folder);

// Appends one row to `table` of `folder`, its fields given as text.
void appendTextRow(const QString& folder, const char* table,
                   std::initializer_list<std::pair<const char*, const char*>> fields);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's temporary folder, ending with "/".
  QString root() const;
  // Writes the practice database `number` (1 or 2) dated today into
  // `folder`; returns `folder` ending with "/".
  static QString seedPractice(const QString& folder, int number = 1, bool french = false);
  // Writes the delivered empty database into `folder`; returns it ending with "/".
  static QString seedDelivered(const QString& folder);
  // Registers the shell's windows and creates those named (by their
  // registry names, in the order given).
  static void createWindows(std::initializer_list<const char*> names);
  // Starts the program as scripts/run.sh lays it out (a local installation
  // under root() + "local/", a practice database on root() + "share/") and
  // logs `clientNum` in with the practice password. Register the other
  // subsystems' windows first. Success when the main menu shows; the
  // practice data folder in `data`. `beforeLogIn` runs once the program is
  // up, before the name is chosen, with the practice data folder.
  ::testing::AssertionResult startPracticeAndLogIn(
      const QString& clientNum, QString* data = nullptr,
      const std::function<void(const QString& folder)>& beforeLogIn = {});
  // The working language `noLang` (0 to 7) in the settings of the user of
  // this computer, as the language chooser leaves them, read as at a new
  // start: give it to startPracticeAndLogIn as `beforeLogIn`.
  static std::function<void(const QString& folder)> withLanguage(int noLang);
  // The same under a folder of its own, so that one test can start the
  // program again for another user.
  ::testing::AssertionResult startPracticeAndLogInUnder(
      const QString& base, const QString& clientNum, QString* data = nullptr,
      const std::function<void(const QString& folder)>& beforeLogIn = {});
  // The pieces of the above, for tests that watch each step: lays the
  // program out under `base` (returns the practice data folder), starts it
  // (success when the login window shows), and logs `clientNum` in.
  static QString layOutPractice(const QString& base);
  static ::testing::AssertionResult startProgram(const QString& base);
  ::testing::AssertionResult logIn(const QString& clientNum);
  // Copies the delivered English Letter templates `names` into a local
  // installation under root() and points the working language's report
  // folder at them.
  void useDeliveredReports(std::initializer_list<const char*> names);

  QTemporaryDir dir;
  platform::ScriptedDialogs dialogs;
  // The help pages opened, in order.
  QList<QUrl> helpOpened;
};

}  // namespace velm::testing
