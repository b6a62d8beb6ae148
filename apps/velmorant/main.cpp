/*
 * Starts the main program. After the application object and the message-box dialogs are set up, it
 * fills the startup options with the current drive table and the program folder. It registers each
 * module's windows and the planned-request generation, then runs the event loop only if startUp
 * succeeds. Windows are destroyed after the loop or after a failed start, and the dialogs pointer
 * is cleared before `dialogs` goes out of scope.
 */
#include "directory/ui/DirectoryWindows.h"
#include "exchange/ui/ExchangeWindows.h"
#include "mail/ui/MailWindows.h"
#include "planning/Generation.h"
#include "planning/ui/PlanningWindows.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "requests/ui/RequestWindows.h"
#include "services/ui/ServiceWindows.h"
#include "shell/ui/Application.h"
#include "shell/ui/Startup.h"
#include "widgets/messagedialogs.h"
#include "widgets/plaintext.h"

int main(int argc, char** argv) {
  velm::shell::Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmorant"));
  velm::widgets::showLabelsAsPlainText();
  velm::widgets::MessageBoxDialogs dialogs;
  velm::platform::setDialogs(&dialogs);

  velm::shell::StartupOptions options;
  options.drives = velm::platform::DriveTable::current();
  options.programFolder = QCoreApplication::applicationDirPath();
  velm::directory::registerDirectoryWindows();
  velm::requests::registerRequestWindows();
  velm::services::registerServiceWindows();
  velm::mail::registerMailWindows();
  velm::planning::registerPlanningWindows();
  velm::exchange::registerExchangeWindows();
  velm::planning::installPlannedRequestGeneration();
  int rc = 0;
  if (velm::shell::startUp(options)) rc = QApplication::exec();
  velm::shell::destroyWindows();
  velm::platform::setDialogs(nullptr);
  return rc;
}
