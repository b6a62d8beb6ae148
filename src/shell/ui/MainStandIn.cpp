/*
 * A plain main window showing the logged-in user and, after opened(), an optional service choice.
 * Choosing a service passes the row to chooseService() on the shared AppState, then refresh()
 * rewrites the user line and status bar from that state. The help menu runs the language chooser
 * and about box modally through the hint display. Closing the window ends the event loop.
 */
#include "shell/ui/MainStandIn.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/core/AppState.h"
#include "shell/core/Login.h"
#include "shell/ui/TAboutBox.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/hints.h"

namespace velm::shell {

MainStandIn::MainStandIn(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Main");
  setWindowTitle("Velmorant");
  auto* central = new QWidget(this);
  LUser = new QLabel(central);
  LUser->setObjectName("LUser");
  LService = new QLabel("Service", central);
  DBLookupService = new QComboBox(central);
  DBLookupService->setObjectName("DBLookupService");
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(LUser);
  layout->addWidget(LService);
  layout->addWidget(DBLookupService);
  layout->addStretch();
  setCentralWidget(central);
  // The service choice stays hidden until opened() asks for it.
  hideServiceChoice();

  QMenu* help = menuBar()->addMenu("&?");
  help->addAction("Changer de &langue", this, &MainStandIn::showLanguage);
  help->addAction("&About", this, &MainStandIn::showAbout);
  // activated fires only on a user's choice, so the programmatic index changes in opened() do not
  // choose a service.
  connect(DBLookupService, &QComboBox::activated, this, &MainStandIn::DBLookupServiceCloseUp);
  resize(640, 360);
}

void MainStandIn::opened(const std::vector<StatusRow>& services, bool showChoice) {
  services_ = services;
  DBLookupService->clear();
  for (const StatusRow& r : services_)
    DBLookupService->addItem(r.SERVICE_NA + "\t" + r.COMPAGNY + "\t" + rightsText(r.STATUS));
  // Index -1 leaves no service preselected; one is chosen only when the user picks it.
  DBLookupService->setCurrentIndex(-1);
  LService->setVisible(showChoice);
  DBLookupService->setVisible(showChoice);
  refresh();
}

void MainStandIn::hideServiceChoice() {
  LService->hide();
  DBLookupService->hide();
}

void MainStandIn::DBLookupServiceCloseUp() {
  const int i = DBLookupService->currentIndex();
  // Guards the -1 left by opened() and any index beyond the stored rows.
  if (i < 0 || i >= int(services_.size())) return;
  chooseService(appState(), services_[static_cast<std::size_t>(i)]);
  refresh();
}

void MainStandIn::refresh() {
  const AppState& s = appState();
  QString text = s.PrenomUsager + " " + s.NomUsager + "  (" + s.StatutUsager + ")";
  // Requesters ("C") show no service. A director reads, for example, "Ann Lee  (D)  Sales [S1]".
  if (s.StatutUsager != "C" && !s.CodeService.isEmpty())
    text += "  " + s.NomService + " [" + s.CodeService + "]";
  LUser->setText(text);
  // refresh() overwrites any folder that setDatabasePath() showed with the data path held in
  // AppState.
  statusBar()->showMessage(s.CheminData);
}

void MainStandIn::setDatabasePath(const QString& folder) { statusBar()->showMessage(folder); }

void MainStandIn::showAbout() {
  TAboutBox box(this);
  widgets::HintDisplay::instance().execModal(box, nullptr, statusBar());
}

void MainStandIn::showLanguage() {
  TChoisirLangue chooser(this);
  widgets::HintDisplay::instance().execModal(chooser, chooser.StatusBar, statusBar());
}

void MainStandIn::closeEvent(QCloseEvent* e) {
  QMainWindow::closeEvent(e);
  // Deferred to the event loop so the close finishes first, then exit(0) ends the application's
  // loop, whatever other windows are open.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace velm::shell
