/*
 * Registers the windows of the directory, request, service, mail, planning and exchange subsystems
 * in one call, each through its own register function, so a test can open windows from any of
 * them.
 */
#include "testing/ProgramWindows.h"

#include "directory/ui/DirectoryWindows.h"
#include "exchange/ui/ExchangeWindows.h"
#include "mail/ui/MailWindows.h"
#include "planning/ui/PlanningWindows.h"
#include "requests/ui/RequestWindows.h"
#include "services/ui/ServiceWindows.h"

namespace velm::testing {

void registerProgramWindows() {
  directory::registerDirectoryWindows();
  requests::registerRequestWindows();
  services::registerServiceWindows();
  mail::registerMailWindows();
  planning::registerPlanningWindows();
  exchange::registerExchangeWindows();
}

}  // namespace velm::testing
