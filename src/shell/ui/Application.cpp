#include "shell/ui/Application.h"

#include <QDebug>

#include "schema/outcome.h"
#include "shell/ui/Notices.h"

namespace velm::shell {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const schema::Fault fault = schema::currentFault();
    qWarning().noquote() << "an exception left an event handler:" << fault.text;
    try {
      showFault(fault);
    } catch (...) {
      // No dialogs service (the program is ending): the warning above stays.
    }
    return false;
  }
}

}  // namespace velm::shell
