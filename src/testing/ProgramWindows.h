#pragma once
// Every subsystem's windows registered, as the program registers them
// before it starts: for tests that open windows of several subsystems.
namespace velm::testing {

void registerProgramWindows();

}  // namespace velm::testing
