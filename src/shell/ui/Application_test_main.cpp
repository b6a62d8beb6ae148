// The program's application object turns an exception that escaped a slot
// or event handler into a message. It runs apart from the other window
// tests: they run under the plain QApplication of the common test main, so
// that an exception there fails the test rather than becoming a message.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "platform/dialogs.h"
#include "shell/ui/Application.h"
#include "xbase/env.h"

namespace velm::shell {
namespace {

TEST(Application, AnExceptionLeavingASlotBecomesAMessage) {
  platform::ScriptedDialogs dialogs;
  platform::setDialogs(&dialogs);
  int clicks = 0;
  QPushButton button("Save");
  QObject::connect(&button, &QPushButton::clicked, [&] {
    if (++clicks == 1)
      throw xbase::Error(xbase::ErrorCode::Locked, "table clients.dbf is in use by another user");
    throw std::runtime_error("out of paper");
  });
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastKind(), platform::DialogKind::Warning);
  EXPECT_TRUE(dialogs.lastText().startsWith("The shared table clients.dbf is in use by another workstation"))
      << dialogs.lastText().toStdString();

  // The window is still there and answers the next click.
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(dialogs.lastKind(), platform::DialogKind::Error);
  EXPECT_TRUE(dialogs.lastText().contains("out of paper"));

  // From a timer of the event loop too.
  QTimer::singleShot(0,
                     [] { throw xbase::Error(xbase::ErrorCode::Corrupt, "damaged index /x/clients.cdx"); });
  QTest::qWait(20);
  EXPECT_TRUE(dialogs.lastText().startsWith("The shared table clients.cdx is damaged"));
  platform::setDialogs(nullptr);
}

// While the message is up its event loop runs: a handler that throws again
// there is logged, not shown in a second message over the first.
TEST(Application, OneMessageAtATime) {
  struct Throwing : QObject {
    bool event(QEvent*) override { throw xbase::Error(xbase::ErrorCode::Io, "cannot read clients.dbf"); }
  } throwing;
  struct LoopingDialogs : platform::ScriptedDialogs {
    QObject* again = nullptr;
    void message(platform::DialogKind kind, const QString& text, const QString& title) override {
      ScriptedDialogs::message(kind, text, title);
      QEvent e(QEvent::User);
      QCoreApplication::sendEvent(again, &e);
    }
  } dialogs;
  dialogs.again = &throwing;
  platform::setDialogs(&dialogs);
  QEvent e(QEvent::User);
  QCoreApplication::sendEvent(&throwing, &e);
  EXPECT_EQ(dialogs.shown().size(), 1);
  // The first message closed, the next error is shown again.
  QCoreApplication::sendEvent(&throwing, &e);
  EXPECT_EQ(dialogs.shown().size(), 2);
  platform::setDialogs(nullptr);
}

}  // namespace
}  // namespace velm::shell

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  velm::shell::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
