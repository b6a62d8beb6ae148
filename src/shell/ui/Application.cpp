#include "shell/ui/Application.h"

#include <QDebug>

#include "schema/outcome.h"
#include "shell/ui/Notices.h"
#include "widgets/accessibility.h"
#include "widgets/taborder.h"
#include "widgets/wheelguard.h"
#include "widgets/windowkeys.h"

namespace velm::shell {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  widgets::installAccessibleNames();
  widgets::installReadingOrder();
  widgets::installWheelGuard();
  widgets::installWindowEscape();
  widgets::installWindowShortcuts();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const schema::Fault fault = schema::currentFault();
    qWarning().noquote() << "an exception left an event handler:" << fault.text;
    // A handler that throws again while the message is up (a paint event
    // under the message box) is only logged: one message at a time.
    if (showing_) return false;
    showing_ = true;
    try {
      showFault(fault);
    } catch (...) {
      // No dialogs service (the program is ending): the warning above stays.
    }
    showing_ = false;
    return false;
  }
}

}  // namespace velm::shell
