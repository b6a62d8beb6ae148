/*
 * Shows messages through the platform dialogs service and lets the shell drive registered windows
 * through the registry. showNotices and showFault map notice kinds and fault codes to a dialog
 * kind. offerReload turns a refused save into either a warning or a yes/no question. The other
 * functions look windows up by name and act only on those that are built, or that implement
 * TableHolder or DataFolderClient.
 */
#include "shell/ui/Notices.h"

#include <QStringList>
#include <QWidget>

#include "platform/dialogs.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "widgets/fieldcaption.h"

namespace velm::shell {

void showNotices(const std::vector<Notice>& notices) {
  for (const Notice& n : notices) {
    // Any kind other than Information or Warning is shown as an error.
    const platform::DialogKind kind = n.kind == NoticeKind::Information ? platform::DialogKind::Information
                                      : n.kind == NoticeKind::Warning   ? platform::DialogKind::Warning
                                                                        : platform::DialogKind::Error;
    platform::dialogs().message(kind, n.text, QString());
  }
}

void showFault(const schema::Fault& fault) {
  // Only the Locked code gives a warning; every other fault code is an error.
  const bool passes = fault.code == xbase::ErrorCode::Locked;
  platform::dialogs().message(passes ? platform::DialogKind::Warning : platform::DialogKind::Error,
                              fault.text, QString());
}

bool offerReload(const QWidget* window, const QString& what, const schema::RowChanges& changes,
                 const std::map<std::string, QString>& captions) {
  // A deleted row is checked first: only a warning is shown, no question is asked, and the fields
  // are never examined.
  if (changes.deleted) {
    platform::dialogs().warning(
        QStringLiteral("This %1 has been deleted at another workstation since you opened it.\r\n\r\n"
                       "Your changes have not been saved.")
            .arg(what));
    return false;
  }
  QStringList names;
  for (const std::string& field : changes.fields) {
    const auto given = captions.find(field);
    // A caption given in `captions` wins over the window's bound control, so a field named there
    // is never looked up in the window.
    const QString name = given != captions.end() ? given->second : widgets::boundCaption(window, field);
    // Empty captions are dropped, and two fields with the same caption appear once.
    if (!name.isEmpty() && !names.contains(name)) names << name;
  }
  // What changed only in fields the window does not show (who saved it last, when).
  if (names.isEmpty()) names << QStringLiteral("information this window does not show");
  return platform::dialogs().question(
      QStringLiteral("This %1 has been changed at another workstation since you opened it:\r\n\r\n%2"
                     "\r\n\r\nYour changes have not been saved.\r\n\r\n"
                     "Would you like to reload it? Your changes will be lost.")
          .arg(what, names.join(QStringLiteral("\r\n"))),
      {});
}

bool showWindow(const QString& window) {
  auto* w = qobject_cast<QWidget*>(windows().find(window));
  if (!w) return false;
  w->show();
  return true;
}

void showOver(QWidget* window, const QWidget* opener) {
  // The opener's top-level window decides, and it counts only while it is both modal and visible.
  const bool overModal = opener && opener->window()->isModal() && opener->window()->isVisible();
  // Modality changes only on a hidden window; one shown already keeps its own.
  if (!window->isVisible()) window->setWindowModality(overModal ? Qt::ApplicationModal : Qt::NonModal);
  window->show();
  window->raise();
  window->activateWindow();
}

void closeWindowTables(bool keepShown) {
  for (const QString& name : windows().names()) {
    auto* holder = windows().as<TableHolder>(name);
    if (!holder) continue;
    auto* w = qobject_cast<QWidget*>(windows().find(name));
    // Hidden windows still close their tables even when `keepShown` is set.
    if (keepShown && w && w->isVisible()) continue;
    holder->closeTables();
  }
}

void setDatabasePaths(const QString& folder) {
  // Each name is looked up on its own; a window that is not built, or is not a DataFolderClient,
  // is skipped.
  for (const char* w : {windowName::Main, windowName::ClientRequestNew, windowName::CustomerData})
    if (auto* client = windows().as<DataFolderClient>(w)) client->setDatabasePath(folder);
}

}  // namespace velm::shell
