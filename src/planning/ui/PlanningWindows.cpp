/*
 * Gives the shared window registry a factory for each of the four planning windows: the
 * periodicity editor, its calendar, the planned-request list and the detail.
 */
#include "planning/ui/PlanningWindows.h"

#include "planning/ui/TSHC_REQ.h"
#include "planning/ui/TShc1er.h"
#include "planning/ui/TShc_Cal.h"
#include "planning/ui/TShc_edDef.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::planning {

void registerPlanningWindows() {
  // Each lambda builds a new window every time it is called, so when a window exists is up to the
  // registry.
  shell::windows().setFactory(shell::windowName::Shc_edDef, [] { return new TShc_edDef; });
  shell::windows().setFactory(shell::windowName::Shc_Cal, [] { return new TShc_Cal; });
  shell::windows().setFactory(shell::windowName::Shc1er, [] { return new TShc1er; });
  shell::windows().setFactory(shell::windowName::SHC_REQ, [] { return new TSHC_REQ; });
}

}  // namespace velm::planning
