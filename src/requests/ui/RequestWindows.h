#pragma once
// The service requests' windows in the program's registry.
namespace velm::requests {

// Registers the factories of the windows this library builds; the program
// calls it before start-up creates the windows.
void registerRequestWindows();

}  // namespace velm::requests
