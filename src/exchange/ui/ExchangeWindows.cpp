#include "exchange/ui/ExchangeWindows.h"

#include "exchange/ui/TExportForm.h"
#include "exchange/ui/TImportClient.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::exchange {

void registerExchangeWindows() {
  shell::WindowRegistry& w = shell::windows();
  w.setFactory(shell::windowName::ImportClient, [] { return new TImportClient; });
  w.setFactory(shell::windowName::ExportForm, [] { return new TExportForm; });
}

}  // namespace velm::exchange
