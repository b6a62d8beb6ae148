/*
 * Registers a factory for each of the six import and export windows in the program's shared window
 * registry, keyed by that window's name from the window-name list.
 */
#include "exchange/ui/ExchangeWindows.h"

#include "exchange/ui/TExportForm.h"
#include "exchange/ui/TFTPExpForm.h"
#include "exchange/ui/TFTPForm.h"
#include "exchange/ui/TFTPGestForm.h"
#include "exchange/ui/TImportClient.h"
#include "exchange/ui/TReqInt.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::exchange {

void registerExchangeWindows() {
  shell::WindowRegistry& w = shell::windows();
  // Each lambda captures nothing and builds a new window every time the registry calls it.
  w.setFactory(shell::windowName::ImportClient, [] { return new TImportClient; });
  w.setFactory(shell::windowName::ExportForm, [] { return new TExportForm; });
  w.setFactory(shell::windowName::FTPForm, [] { return new TFTPForm; });
  w.setFactory(shell::windowName::ReqInt, [] { return new TReqInt; });
  w.setFactory(shell::windowName::FTPGestForm, [] { return new TFTPGestForm; });
  w.setFactory(shell::windowName::FTPExpForm, [] { return new TFTPExpForm; });
}

}  // namespace velm::exchange
