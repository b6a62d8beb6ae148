/*
 * Registers a factory for each mail window with the shell's registry under its window name, and
 * provides the converter that turns an RTF memo into HTML through the rtf library.
 */
#include "mail/ui/MailWindows.h"

#include "mail/ui/TAdminEmail.h"
#include "mail/ui/TEmailExp.h"
#include "mail/ui/TEmailSelect.h"
#include "mail/ui/TExpedition.h"
#include "mail/ui/TfmSetup.h"
#include "mail/ui/TfrmMessageEditor.h"
#include "rtf/rtf.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"

namespace velm::mail {

void registerMailWindows() {
  using namespace shell::windowName;
  shell::WindowRegistry& w = shell::windows();
  w.setFactory(EmailExp, [] { return new TEmailExp; });
  w.setFactory(fmSetup, [] { return new TfmSetup; });
  w.setFactory(Expedition, [] { return new TExpedition; });
  w.setFactory(AdminEmail, [] { return new TAdminEmail; });
  w.setFactory(frmMessageEditor, [] { return new TfrmMessageEditor; });
  w.setFactory(EmailSelect, [] { return new TEmailSelect; });
}

RichTextConverter rtfConverter() {
  // The error pointer is unused; the rtf library's result is returned as it is.
  return [](const QByteArray& memo, QString*) -> std::optional<QString> { return rtf::toHtml(memo); };
}

}  // namespace velm::mail
