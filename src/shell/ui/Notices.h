#pragma once
// Start-up and login notices shown through the dialogs service, and what
// the shell asks of the windows of other parts.
#include <QString>
#include <vector>

#include "schema/outcome.h"
#include "shell/core/DataLocation.h"

namespace velm::shell {

void showNotices(const std::vector<Notice>& notices);

// A rule's fault shown through the dialogs service: a warning for a table
// another workstation holds (it passes), an error otherwise.
void showFault(const schema::Fault& fault);
// True when the rule did its work; otherwise its message is shown.
template <class T>
bool succeeded(const schema::RuleResult<T>& result) {
  if (result) return true;
  showFault(result.fault());
  return false;
}

// Points the three database components of the main program (the menu's,
// the new-request window's and the client data module's) at `folder`.
void setDatabasePaths(const QString& folder);

// Every registered window that holds tables closes them all (TableHolder).
// With `keepShown`, a window on the screen keeps its own: it is at work.
void closeWindowTables(bool keepShown);

// Shows a registered window (without waiting); false when it is not built.
bool showWindow(const QString& window);

}  // namespace velm::shell
