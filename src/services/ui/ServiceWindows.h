#pragma once
// The service windows in the program's registry.
namespace velm::services {

// Registers the factories of the service list, the service card and the
// first-run card; the program calls it before start-up creates the windows.
void registerServiceWindows();

}  // namespace velm::services
