#pragma once
// The directory's windows in the program's registry.
namespace velm::directory {

// Registers the factories of the windows this library builds; the program
// calls it before start-up creates the windows.
void registerDirectoryWindows();

}  // namespace velm::directory
