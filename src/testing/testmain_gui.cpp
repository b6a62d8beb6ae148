#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "widgets/plaintext.h"
#include "widgets/taborder.h"
#include "widgets/windowkeys.h"

int main(int argc, char** argv) {
  // gtest_discover_tests runs the binary without the test's ENVIRONMENT.
  // The screen is the one every window must fit: 1280 x 800.
  QTemporaryFile screen(QDir::temp().filePath(QStringLiteral("velm-screen-XXXXXX.json")));
  if (screen.open()) {
    screen.write(R"({"screens": [{"name": "velm", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96}]})");
    screen.flush();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.fileName()).toLocal8Bit());
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QStandardPaths::setTestModeEnabled(true);
  // Saves do not wait for the disk here (see xbase::syncByDefault); the
  // power-loss tests ask for the product's default themselves.
  if (!qEnvironmentVariableIsSet("VELM_SYNC_WRITES")) qputenv("VELM_SYNC_WRITES", "0");
  QApplication app(argc, argv);
  velm::widgets::showLabelsAsPlainText();
  // Tab goes through every window as in the programs.
  velm::widgets::installReadingOrder();
  // Escape reaching a window closes it as in the main program.
  velm::widgets::installWindowEscape();
  // A window's shortcuts work from its text boxes, as in the programs.
  velm::widgets::installWindowShortcuts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
