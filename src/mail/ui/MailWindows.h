#pragma once
// The work-order e-mail's windows: the compose window (TfrmMessageEditor)
// and its recipient chooser (TEmailSelect), the progress window of a
// sending (TEmailExp), the mail-server settings (TfmSetup), the
// confirmation of a new request (TExpedition) and the mail log (TAdminEmail).
#include "mail/WorkOrder.h"

namespace velm::mail {

// Registers the windows above; the program calls it before start-up.
void registerMailWindows();

// Rich-text memos to HTML through the program's RTF reader.
RichTextConverter rtfConverter();

}  // namespace velm::mail
