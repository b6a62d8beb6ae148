#pragma once
// The start-up of the main program: the splash, the windows created in
// their order, the data location (with the first-installation copy when it
// is offered), then the login window shown.
#include <QString>

#include "platform/drives.h"

namespace velm::shell {

struct StartupOptions {
  platform::DriveTable drives;
  QString programFolder;  // CheminProgramme
};

// Registers the factories of the windows this library builds.
void registerShellWindows();

// Runs the sequence up to the login shown. False when the program ends here:
// its message has been shown and no window is left at work.
bool startUp(const StartupOptions& options);

// Ends the program once its event loop runs, leaving no window at work.
void endProgram();

// Deletes every window of the registry (at exit).
void destroyWindows();

}  // namespace velm::shell
