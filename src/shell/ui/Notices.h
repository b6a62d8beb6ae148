#pragma once
// Start-up and login notices shown through the dialogs service, and the
// calls by which the shell reaches windows of other parts by name.
#include <QObject>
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

// Calls a slot of a registered window when both exist; false otherwise. The
// windows made at start-up answer these by name:
//   setPhoneMask(QString field, QString mask)   a telephone field's edit mask
//   loadReportTemplate(QString path)            the window's report template
//   setDatabasePath(QString folder)             its database's data and index paths
//   ButtonsEfface(), CloseTable(), hideServiceChoice(), setPracticeNote(QString)
//                                               the main menu, when practice mode changes the folder
//   resetForDataFolder()                        the login, likewise
bool callWindow(const QString& window, const char* slot);
bool callWindow(const QString& window, const char* slot, const QString& a);
bool callWindow(const QString& window, const char* slot, const QString& a, const QString& b);

// Points the three database components of the main program (the menu's,
// the new-request window's and the client data module's) at `folder`.
void setDatabasePaths(const QString& folder);

// Shows a registered window (without waiting); false when it is not built.
bool showWindow(const QString& window);

}  // namespace velm::shell
