/*
 * Starts the transfer program. It installs the shared widget behaviours and the message-box
 * dialogs, then shows the form built from a settings path derived from the program folder. It runs
 * the event loop only if the form has not already ended. The form's programEnds signal quits the
 * application through a queued connection, so the quit happens on a later pass of the loop.
 */
#include <QApplication>

#include "platform/dialogs.h"
#include "rezuzezov/ui/TFTPForm.h"
#include "widgets/accessibility.h"
#include "widgets/messagedialogs.h"
#include "widgets/plaintext.h"
#include "widgets/taborder.h"
#include "widgets/wheelguard.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velcourier"));
  velm::widgets::installAccessibleNames();
  velm::widgets::installReadingOrder();
  velm::widgets::installWheelGuard();
  velm::widgets::showLabelsAsPlainText();
  // Hidden in the notification area it is still running.
  QApplication::setQuitOnLastWindowClosed(false);
  velm::widgets::MessageBoxDialogs dialogs;
  velm::platform::setDialogs(&dialogs);
  int rc = 0;
  {
    velm::rezuzezov::TFTPForm FTPForm(velm::rezuzezov::settingsPath(QCoreApplication::applicationDirPath()));
    QObject::connect(&FTPForm, &velm::rezuzezov::TFTPForm::programEnds, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    FTPForm.show();
    // If the form ended while being built or shown, the loop is skipped and rc stays 0.
    if (!FTPForm.ended()) rc = QApplication::exec();
  }
  // Clears the global dialogs pointer before `dialogs` is destroyed at the end of main.
  velm::platform::setDialogs(nullptr);
  return rc;
}
