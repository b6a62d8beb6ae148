#include "requests/ui/RequestWindows.h"

#include "requests/ui/TAdminReqtSee.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::requests {

void registerRequestWindows() {
  shell::windows().setFactory(shell::windowName::AdminReqtSee, [] { return new TAdminReqtSee; });
}

}  // namespace velm::requests
