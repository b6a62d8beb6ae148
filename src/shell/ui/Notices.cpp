#include "shell/ui/Notices.h"

#include <QWidget>

#include "platform/dialogs.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::shell {

void showNotices(const std::vector<Notice>& notices) {
  for (const Notice& n : notices) {
    const platform::DialogKind kind = n.kind == NoticeKind::Information ? platform::DialogKind::Information
                                      : n.kind == NoticeKind::Warning   ? platform::DialogKind::Warning
                                                                        : platform::DialogKind::Error;
    platform::dialogs().message(kind, n.text, QString());
  }
}

void showFault(const schema::Fault& fault) {
  const bool passes = fault.code == xbase::ErrorCode::Locked;
  platform::dialogs().message(passes ? platform::DialogKind::Warning : platform::DialogKind::Error,
                              fault.text, QString());
}

bool showWindow(const QString& window) {
  auto* w = qobject_cast<QWidget*>(windows().find(window));
  if (!w) return false;
  w->show();
  return true;
}

void closeWindowTables(bool keepShown) {
  for (const QString& name : windows().names()) {
    auto* holder = windows().as<TableHolder>(name);
    if (!holder) continue;
    auto* w = qobject_cast<QWidget*>(windows().find(name));
    if (keepShown && w && w->isVisible()) continue;
    holder->closeTables();
  }
}

void setDatabasePaths(const QString& folder) {
  for (const char* w : {windowName::Main, windowName::ClientRequestNew, windowName::CustomerData})
    if (auto* client = windows().as<DataFolderClient>(w)) client->setDatabasePath(folder);
}

}  // namespace velm::shell
