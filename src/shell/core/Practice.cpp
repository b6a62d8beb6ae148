#include "shell/core/Practice.h"

#include <QDir>
#include <QFileInfo>

#include "platform/paths.h"
#include "shell/core/Login.h"

namespace velm::shell {

QString exampleFolderName(int number, bool developer, int noLangue) {
  QString name = QStringLiteral("Velmor\\DataDemo\\");
  if (developer) name += noLangue > 5 ? QStringLiteral("EN\\") : QStringLiteral("FR\\");
  return name + QStringLiteral("Demo%1\\").arg(number);
}

QString exampleFolder(const AppState& s, int number) {
  if (s.DisqueLocal.isEmpty() || (number != 1 && number != 2)) return {};
  const QString name = exampleFolderName(number, developerMarker(s.CheminProgramme), s.NoLangue);
  if (!platform::fileExistsUnder(s.DisqueLocal, QString(name + "REQUEST.DBF"))) return {};
  const auto folder = platform::resolvePath(s.DisqueLocal, name);
  return folder ? *folder + QLatin1Char('/') : QString();
}

PracticeOffer practiceOffer(const AppState& s) {
  return {!exampleFolder(s, 1).isEmpty(), !exampleFolder(s, 2).isEmpty()};
}

QString practiceNote(int number) { return QStringLiteral("Practice with\r\nexample number %1").arg(number); }

QString cannotCreateIniText(const QString& cheminData) {
  return QStringLiteral("Cannot create %1INI").arg(cheminData);
}

namespace {

// True when the data folder's INI folder is there afterwards; a file of
// that name in the way counts as a failure.
bool makeIniFolder(const QString& cheminData) {
  if (cheminData.isEmpty()) return false;
  const auto ini = platform::resolvePath(cheminData, u"INI");
  if (!ini) return false;
  if (QFileInfo(*ini).isDir()) return true;
  return QDir().mkdir(*ini) && QFileInfo(*ini).isDir();
}

// The note that goes with a data folder: an example's, or none.
QString noteFor(const AppState& s) {
  for (int n : {1, 2}) {
    const QString folder = exampleFolder(s, n);
    if (!folder.isEmpty() && folder == s.CheminData) return practiceNote(n);
  }
  return {};
}

// The components pointed at CheminData and the login reset over it.
schema::Outcome pointAt(const AppState& s, PracticeEffects& fx) {
  fx.setDatabasePaths(s.CheminData);
  if (schema::Outcome reset = fx.resetLogin(); !reset) return reset;
  fx.hideServiceChoice();
  return {};
}

// Runs ChangeDemo over the state the choice has set up; on failure puts
// `before` back and reports.
bool finishChoice(AppState& s, const AppState& before, PracticeEffects& fx) {
  QString error;
  bool moved = false;
  if (!makeIniFolder(s.CheminData)) {
    error = cannotCreateIniText(s.CheminData);
  } else if (const schema::Outcome pointed = pointAt(s, fx); !pointed) {
    error = pointed.message();
    moved = true;
  } else {
    return true;
  }
  s = before;
  if (moved) {
    // The new folder's tables cannot be read: the components and the list
    // go back to the folder the user was on.
    fx.setDatabasePaths(s.CheminData);
    (void)fx.resetLogin();
  }
  fx.setPracticeNote(noteFor(before));
  fx.error(error);
  return false;
}

}  // namespace

schema::Outcome ChangeDemo(const AppState& s, PracticeEffects& fx) {
  if (!makeIniFolder(s.CheminData)) return schema::Fault{std::nullopt, {}, cannotCreateIniText(s.CheminData)};
  return pointAt(s, fx);
}

bool chooseServer(AppState& s, PracticeEffects& fx) {
  const AppState before = s;
  fx.leaveMenu();
  fx.setPracticeNote(QString());
  s.CheminData = AppState::dataFolderUnder(s.DisqueData);
  return finishChoice(s, before, fx);
}

bool chooseExample(AppState& s, int number, PracticeEffects& fx) {
  const QString folder = exampleFolder(s, number);
  // The window offers only the examples that are there; one removed since
  // changes nothing.
  if (folder.isEmpty()) return false;
  const AppState before = s;
  fx.leaveMenu();
  fx.setPracticeNote(practiceNote(number));
  s.CheminData = folder;

  readUserSettings(s);  // its language section is not read here: the language in force stays
  fx.applyLanguage(s.NoLangue);
  return finishChoice(s, before, fx);
}

}  // namespace velm::shell
