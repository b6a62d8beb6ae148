#include "shell/ui/Startup.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "platform/identity.h"
#include "shell/core/AppState.h"
#include "shell/core/DataLocation.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TCustomerData.h"
#include "shell/ui/TFormCopierFichiers.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "shell/ui/TMaintenanceForm.h"
#include "shell/ui/TPratique.h"
#include "shell/ui/TSplashScreen.h"

namespace velm::shell {

void registerShellWindows() {
  WindowRegistry& w = windows();
  w.setFactory(windowName::Login, [] { return new TLogin; });
  if (!w.hasFactory(windowName::Main)) w.setFactory(windowName::Main, [] { return new TMain; });
  w.setFactory(windowName::CustomerData, [] { return new TCustomerData; });
  w.setFactory(windowName::Pratique, [] { return new TPratique; });
  w.setFactory(windowName::MaintenanceForm, [] { return new TMaintenanceForm; });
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
  if (s.ModeReseau)
    if (auto* menu = windows().as<DataFolderClient>(windowName::Main)) menu->setDatabasePath(s.CheminData);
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
    if (name == windowName::Main) {
      splash->Chargement->setText("Loading, please wait");
      QApplication::processEvents();
    }
    if (windows().hasFactory(name) && !windows().find(name)) windows().create(name);
    if (name == windowName::Main && !locate(options.drives)) {
      splash->close();
      splash->deleteLater();
      return false;
    }
    splash->step(loading = !loading);
  }
  splash->FormClose();

  if (auto* login = windows().get<TLogin>(windowName::Login)) login->show();
  return true;
}

void endProgram() {
  for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void destroyWindows() {
  for (const QString& name : WindowRegistry::creationOrder()) delete windows().find(name);
  // Windows registered under other names (tests stand some in).
  for (const QString& name : windows().names()) delete windows().find(name);
  windows().clear();
}

}  // namespace velm::shell
