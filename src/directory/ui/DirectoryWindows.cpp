/*
 * Gives the shell's window registry one factory per directory window, keyed by its
 * shell::windowName. The registry, not this code, later calls the factories to build the windows.
 */
#include "directory/ui/DirectoryWindows.h"

#include "directory/ui/PlaceWindows.h"
#include "directory/ui/TAdminClient1er.h"
#include "directory/ui/TClientFiche.h"
#include "directory/ui/TClientFicheDet.h"
#include "directory/ui/TCompagnyClient.h"
#include "directory/ui/TFicheFournisDet.h"
#include "directory/ui/TPoste.h"
#include "directory/ui/TPosteAdminSyst.h"
#include "directory/ui/TSupplier.h"
#include "directory/ui/TSupplier2.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::directory {

void registerDirectoryWindows() {
  using namespace shell::windowName;
  shell::WindowRegistry& w = shell::windows();
  // Each factory takes nothing and returns a new window of its class; registering one builds
  // nothing yet.
  w.setFactory(CompagnyClient, [] { return new TCompagnyClient; });
  // The workplace and workgroup lists come in two windows each, with their own names.
  w.setFactory(Location, [] { return new TLocation; });
  w.setFactory(Location_2, [] { return new TLocation_2; });
  w.setFactory(Departement, [] { return new TDepartement; });
  w.setFactory(Departement2, [] { return new TDepartement2; });
  w.setFactory(AdminClient1er, [] { return new TAdminClient1er; });
  w.setFactory(ClientFiche, [] { return new TClientFiche; });
  w.setFactory(ClientFicheDet, [] { return new TClientFicheDet; });
  w.setFactory(Poste, [] { return new TPoste; });
  w.setFactory(PosteAdminSyst, [] { return new TPosteAdminSyst; });
  w.setFactory(Supplier, [] { return new TSupplier; });
  w.setFactory(Supplier2, [] { return new TSupplier2; });
  w.setFactory(FicheFournisDet, [] { return new TFicheFournisDet; });
}

}  // namespace velm::directory
