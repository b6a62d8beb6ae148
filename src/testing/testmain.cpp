#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Tests must never read or write the real user's settings.
  QStandardPaths::setTestModeEnabled(true);
  // Saves do not wait for the disk here (see xbase::syncByDefault); the
  // power-loss tests ask for the product's default themselves.
  if (!qEnvironmentVariableIsSet("VELM_SYNC_WRITES")) qputenv("VELM_SYNC_WRITES", "0");
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
