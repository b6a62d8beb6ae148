#include "shell/ui/Startup.h"

#include <QApplication>
#include <QLabel>

#include "platform/identity.h"
#include "shell/core/AppState.h"
#include "shell/core/DataLocation.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TCustomerData.h"
#include "shell/ui/TFormCopierFichiers.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "shell/ui/TPratique.h"
#include "shell/ui/TSplashScreen.h"

namespace velm::shell {

void registerShellWindows() {
  WindowRegistry& w = windows();
  w.setFactory("Login", [] { return new TLogin; });
  if (!w.hasFactory("Main")) w.setFactory("Main", [] { return new TMain; });
  w.setFactory("CustomerData", [] { return new TCustomerData; });
  w.setFactory("Pratique", [] { return new TPratique; });
}

namespace {

// The data-location steps run while the main menu window is created.
bool locate(const platform::DriveTable& drives) {
  AppState& s = appState();
  LocationResult r = locateData(s, drives);
  showNotices(r.notices);
  if (r.next == LocationResult::Next::OfferCopy) {
    TFormCopierFichiers copy(drives);
    copy.exec();
    if (copy.endProgram()) return false;
    r = afterCopy(s, drives);
    showNotices(r.notices);
  }
  if (r.next == LocationResult::Next::End) return false;
  if (s.ModeReseau) callWindow("Main", "setDatabasePath", s.CheminData);
  return true;
}

}  // namespace

bool startUp(const StartupOptions& options) {
  AppState& s = appState();
  s.CheminProgramme = options.programFolder.endsWith('/') || options.programFolder.isEmpty()
                          ? options.programFolder
                          : options.programFolder + '/';
  s.UsagerWindows = platform::userName().left(256);
  s.NomOrdinateur = platform::computerName().left(256);

  auto* splash = new TSplashScreen(options.drives);
  splash->show();
  QApplication::processEvents();
  if (splash->newerVersion()) showNotices({*splash->newerVersion()});
  QApplication::setApplicationName("Velmorant");

  registerShellWindows();
  bool loading = true;
  for (const QString& name : WindowRegistry::creationOrder()) {
    if (name == "Main") {
      splash->Chargement->setText("Loading, please wait");
      QApplication::processEvents();
    }
    if (windows().hasFactory(name) && !windows().find(name)) windows().create(name);
    if (name == "Main" && !locate(options.drives)) {
      splash->close();
      splash->deleteLater();
      return false;
    }
    splash->step(loading = !loading);
  }
  splash->FormClose();

  if (auto* login = windows().get<TLogin>("Login")) login->show();
  return true;
}

void destroyWindows() {
  for (const QString& name : WindowRegistry::creationOrder()) delete windows().find(name);
  // Windows registered under other names (tests stand some in).
  for (const QString& name : windows().names()) delete windows().find(name);
  windows().clear();
}

}  // namespace velm::shell
