#include "directory/ui/DirectoryWindows.h"

#include "directory/ui/PlaceWindows.h"
#include "directory/ui/TAdminClient1er.h"
#include "directory/ui/TClientFiche.h"
#include "directory/ui/TClientFicheDet.h"
#include "directory/ui/TCompagnyClient.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::directory {

void registerDirectoryWindows() {
  using namespace shell::windowName;
  shell::WindowRegistry& w = shell::windows();
  w.setFactory(CompagnyClient, [] { return new TCompagnyClient; });
  w.setFactory(Location, [] { return new TLocation; });
  w.setFactory(Location_2, [] { return new TLocation_2; });
  w.setFactory(Departement, [] { return new TDepartement; });
  w.setFactory(Departement2, [] { return new TDepartement2; });
  w.setFactory(AdminClient1er, [] { return new TAdminClient1er; });
  w.setFactory(ClientFiche, [] { return new TClientFiche; });
  w.setFactory(ClientFicheDet, [] { return new TClientFicheDet; });
}

}  // namespace velm::directory
