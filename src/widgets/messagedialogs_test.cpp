/*
 * Drives MessageBoxDialogs through the confirmation and warning calls of Dialogs. Before each
 * call, BoxAnswer queues a zero-delay timer. The timer fires inside the modal box's event loop,
 * records the box's text, title and icon, checks that the box uses plain text, and clicks the
 * chosen button.
 */
#include "widgets/messagedialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Answers the next message box with `button` once it is up, and keeps what
// it showed.
struct BoxAnswer {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  void arm(QMessageBox::StandardButton button) {
    // A zero timer waits until exec's event loop is running, which means the box is already the
    // active modal widget.
    QTimer::singleShot(0, [this, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      // Clicking the standard button ends exec with that button.
      box->button(button)->click();
    });
  }
};

TEST(MessageBoxDialogs, ShowsTheTextAndReturnsTheAnswer) {
  QApplication::setApplicationName("Velmorant");
  velm::widgets::MessageBoxDialogs dialogs;
  BoxAnswer answer;

  answer.arm(QMessageBox::Yes);
  EXPECT_TRUE(dialogs.confirmation("Are you sure you want to quit?"));
  EXPECT_EQ(answer.text, "Are you sure you want to quit?");
  EXPECT_EQ(answer.title, "Velmorant");

  answer.arm(QMessageBox::No);
  // Markup comes back unchanged because the box shows plain text.
  EXPECT_FALSE(dialogs.confirmation("<b>Delete</b>?", "Clients"));
  EXPECT_EQ(answer.text, "<b>Delete</b>?");
  EXPECT_EQ(answer.title, "Clients");

  answer.arm(QMessageBox::Ok);
  // CR LF pairs reach the box as plain LF.
  dialogs.warning("Email address is NOT VALID !\r\na@b\r\n");
  EXPECT_EQ(answer.text, "Email address is NOT VALID !\na@b\n");
  EXPECT_EQ(answer.icon, QMessageBox::Warning);
}

}  // namespace
