#include "shell/core/AppState.h"

#include "platform/paths.h"

namespace velm::shell {

namespace {
// The shared data folder under a data root.
constexpr char16_t kDataFolder[] = u"Velmor\\DATA53";
}  // namespace

QString AppState::dataFolderUnder(const QString& root) {
  if (root.isEmpty()) return {};
  // Asked at every login and save: the data folder, which keeps its name,
  // is looked for on the share once per process.
  auto p = platform::resolveKnownPath(root, kDataFolder);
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
