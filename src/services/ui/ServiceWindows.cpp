/*
 * Gives the shell's window registry one factory for each of the three service windows, so that
 * each window is built by its name only when the registry creates it.
 */
#include "services/ui/ServiceWindows.h"

#include "services/ui/TEnregistrement.h"
#include "services/ui/TServices.h"
#include "services/ui/TServices_2.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::services {

void registerServiceWindows() {
  using namespace shell::windowName;
  shell::WindowRegistry& w = shell::windows();
  w.setFactory(Services, [] { return new TServices; });
  w.setFactory(Services_2, [] { return new TServices_2; });
  w.setFactory(Enregistrement, [] { return new TEnregistrement; });
}

}  // namespace velm::services
