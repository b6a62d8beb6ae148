// The database maintenance program: one window over the data dictionary.
#include <QApplication>

#include "maintenance/ui/TMainForm.h"
#include "platform/dialogs.h"
#include "widgets/accessibility.h"
#include "widgets/messagedialogs.h"
#include "widgets/plaintext.h"
#include "widgets/taborder.h"
#include "widgets/wheelguard.h"

// The inner block destroys MainForm as soon as the event loop returns, while `installed`,
// `dialogs` and `app` still exist.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tamberfix"));
  velm::widgets::installAccessibleNames();
  velm::widgets::installReadingOrder();
  velm::widgets::installWheelGuard();
  velm::widgets::showLabelsAsPlainText();
  velm::widgets::MessageBoxDialogs dialogs;
  // Declared after `dialogs`, so it is destroyed before the object it was given.
  velm::platform::ScopedDialogs installed(dialogs);
  int rc = 0;
  {
    // The form is given the full path of the running executable, not its folder.
    velm::maintenance::TMainForm MainForm(QApplication::applicationFilePath());
    MainForm.show();
    rc = QApplication::exec();
  }
  return rc;
}
