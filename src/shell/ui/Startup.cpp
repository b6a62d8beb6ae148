#include "shell/ui/Startup.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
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

bool ending = false;

// The program ends by endProgram alone: when the user closes the login or the
// main menu, or says Yes to the login's question. Qt would also end it as its
// last window closes, and a dialog closed by reject() closes without the
// window's own handling, so the window it came from does not come back:
// then the login or the menu, whichever showed last, comes back instead.
class Home : public QObject {
 public:
  using QObject::QObject;

  void watch(QWidget* login, QWidget* menu) {
    home_ = login;
    for (QWidget* w : {login, menu})
      if (w) w->installEventFilter(this);
  }

  void comeBack() {
    if (ending || !home_) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      const Qt::WindowType type = w->windowType();
      if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip) return;
    }
    home_->show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) home_ = static_cast<QWidget*>(watched);
    return false;
  }

 private:
  QPointer<QWidget> home_;
};

void endOnlyWhenAsked() {
  static Home* home = [] {
    auto* h = new Home(qApp);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, h,
                     [h] { QTimer::singleShot(0, h, [h] { h->comeBack(); }); });
    return h;
  }();
  ending = false;
  QApplication::setQuitOnLastWindowClosed(false);
  home->watch(windows().get<QWidget>(windowName::Login), windows().get<QWidget>(windowName::Main));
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

  endOnlyWhenAsked();
  if (auto* login = windows().get<TLogin>(windowName::Login)) login->show();
  return true;
}

void endProgram() {
  ending = true;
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
