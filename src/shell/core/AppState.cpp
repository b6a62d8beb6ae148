#include "shell/core/AppState.h"

#include "platform/paths.h"

namespace velm::shell {

QString AppState::dataFolderUnder(const QString& root) {
  if (root.isEmpty()) return {};
  // Found once per process: asked at every step of the login.
  auto p = platform::resolveKnownPath(root, u"Velmor\\DATA53");
  return p ? *p + QLatin1Char('/') : QString();
}

QChar AppState::role() const { return StatutUsager.isEmpty() ? QChar(u'C') : StatutUsager.at(0); }

bool AppState::sharedDataInUse() const {
  return !DisqueData.isEmpty() && CheminData == dataFolderUnder(DisqueData);
}

AppState& appState() {
  static AppState state;
  return state;
}

bool developerMarker(const QString& cheminProgramme) {
  return !cheminProgramme.isEmpty() && platform::fileExistsUnder(cheminProgramme, u"!Developpeur.ini");
}

}  // namespace velm::shell
