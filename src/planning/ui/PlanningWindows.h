#pragma once
// The planned requests' windows in the program's registry.
namespace velm::planning {

// Registers the periodicity editor, its calendar, the planned-request list
// and detail; the program calls it before start-up creates the windows.
void registerPlanningWindows();

}  // namespace velm::planning
