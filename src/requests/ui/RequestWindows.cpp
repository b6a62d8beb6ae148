/*
 * Registers a factory for each request window under its name in the shared window registry, so
 * each window is built only when it is first created.
 */
#include "requests/ui/RequestWindows.h"

#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "requests/ui/TClientRequestNew.h"
#include "requests/ui/TClientSeeReqest1er.h"
#include "requests/ui/TClientSeeRequestDet.h"
#include "requests/ui/TPrintReqChoice.h"
#include "requests/ui/TResolve.h"
#include "requests/ui/TResolve_2.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::requests {

// Must run before any of these names is created; the tests call it in their setup for this reason.
void registerRequestWindows() {
  shell::windows().setFactory(shell::windowName::AdminReqtSee, [] { return new TAdminReqtSee; });
  shell::windows().setFactory(shell::windowName::Resolve, [] { return new TResolve; });
  shell::windows().setFactory(shell::windowName::Resolve_2, [] { return new TResolve_2; });
  shell::windows().setFactory(shell::windowName::ClientSeeReqest1er, [] { return new TClientSeeReqest1er; });
  shell::windows().setFactory(shell::windowName::ClientSeeRequestDet,
                              [] { return new TClientSeeRequestDet; });
  shell::windows().setFactory(shell::windowName::AdminSeeRequestDet, [] { return new TAdminSeeRequestDet; });
  shell::windows().setFactory(shell::windowName::PrintReqChoice, [] { return new TPrintReqChoice; });
  shell::windows().setFactory(shell::windowName::ClientRequestNew, [] { return new TClientRequestNew; });
}

}  // namespace velm::requests
