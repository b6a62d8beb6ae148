#pragma once
// Start-up and login notices shown through the dialogs service, and what
// the shell asks of the windows of other parts.
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "schema/StoredRow.h"
#include "schema/outcome.h"
#include "shell/core/DataLocation.h"

class QWidget;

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

// A save refused because another workstation changed (or deleted) the row
// since the window read it: the message names the changed fields by what
// `window` calls them (the captions of the controls bound to them, or
// `captions` for the others; fields it does not show go unnamed) and asks whether to read the row again.
// True: reload (the window's own changes go); false: they stay on the screen, unsaved. `what` names the row
// ("company", "supplier"...).
bool offerReload(const QWidget* window, const QString& what, const schema::RowChanges& changes,
                 const std::map<std::string, QString>& captions = {});

// Points the three database components of the main program (the menu's,
// the new-request window's and the client data module's) at `folder`.
void setDatabasePaths(const QString& folder);

// Every registered window that holds tables closes them all (TableHolder).
// With `keepShown`, a window on the screen keeps its own: it is at work.
void closeWindowTables(bool keepShown);

// Shows a registered window (without waiting); false when it is not built.
bool showWindow(const QString& window);

// Shows `window`, opened from `opener`, and gives it the keys: modal over
// the opener when the opener is modal (a window shown beside a modal one is
// blocked, and the keys typed in it, Escape too, go to the window it came
// from), made the active window either way.
void showOver(QWidget* window, const QWidget* opener);

}  // namespace velm::shell
