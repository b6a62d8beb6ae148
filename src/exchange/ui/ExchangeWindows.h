#pragma once
// The import and export windows in the program's registry.
namespace velm::exchange {

// Registers the factories of the windows this library builds; the program
// calls it before start-up creates the windows.
void registerExchangeWindows();

}  // namespace velm::exchange
