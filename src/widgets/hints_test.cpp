/*
 * Exercises the hint display against a real main window: the split into parts, action tips, the
 * timing of the status bar message, falling back to a parent's hint as the mouse moves, and
 * routing through a modal child. HintWindow builds the window, parks the mouse on the status bar
 * and routes the shared display there. Its destructor routes the display to nowhere, which hides
 * any hint still on show, so each test starts from a display with no target.
 */
#include "widgets/hints.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using velm::widgets::HintDisplay;
using velm::widgets::setHint;
using velm::widgets::splitHint;

namespace {

// The mouse onto the middle of a control (Qt sends the enter and leave events).
void moveOnto(QWidget* w) { QTest::mouseMove(w, w->rect().center()); }

struct HintWindow {
  QMainWindow window;
  QWidget* panel = new QWidget;
  QPushButton* save = new QPushButton("Save", panel);
  QPushButton* plain = new QPushButton("Plain", panel);
  explicit HintWindow(const QString& panelHint = {}) {
    setHint(save, "Save| Save the modifications.");
    if (!panelHint.isEmpty()) setHint(panel, panelHint);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(save);
    layout->addWidget(plain);
    window.setCentralWidget(panel);
    window.statusBar();
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The mouse starts on the status bar, which has no hint, so the first move onto a control is a
    // fresh entry.
    QTest::mouseMove(window.statusBar(), QPoint(2, 2));
    HintDisplay::instance().route(window.statusBar());
  }
  ~HintWindow() { HintDisplay::instance().route(nullptr); }
};

}  // namespace

TEST(Hints, ShortAndLongParts) {
  // The long part keeps its leading space, and only the first bar splits: "a|b|c" gives "a" and
  // "b|c".
  struct Case {
    QString hint, shortPart, longPart;
  } cases[] = {
      {"Save| Save the modifications.", "Save", " Save the modifications."},
      {"| Cancel the selection.", "", " Cancel the selection."},
      {"Close", "Close", "Close"},
      {"Save|", "Save", ""},
      {"a|b|c", "a", "b|c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitHint(c.hint).shortPart, c.shortPart) << c.hint.toStdString();
    EXPECT_EQ(splitHint(c.hint).longPart, c.longPart) << c.hint.toStdString();
  }
}

TEST(Hints, MenuItemsCarryBothParts) {
  QAction action("&Save");
  velm::widgets::setActionHint(&action, "Save| Save the modifications.");
  EXPECT_EQ(action.toolTip(), "Save");
  EXPECT_EQ(action.statusTip(), " Save the modifications.");
}

TEST(Hints, LongPartShowsAfterThePauseAndGoesAfterTheHidePause) {
  HintWindow w;
  HintDisplay& display = HintDisplay::instance();
  QSignalSpy shown(&display, &HintDisplay::hintShown);
  QSignalSpy hidden(&display, &HintDisplay::hintHidden);

  // Times taken when the signals go out, not when the waits return.
  QElapsedTimer clock;
  qint64 pause = -1, shownFor = -1;
  QObject::connect(&display, &HintDisplay::hintShown, &w.window, [&] { pause = clock.restart(); });
  QObject::connect(&display, &HintDisplay::hintHidden, &w.window, [&] { shownFor = clock.elapsed(); });
  clock.start();
  moveOnto(w.save);
  EXPECT_FALSE(display.showing());
  EXPECT_TRUE(display.pauseTimer().isActive());
  EXPECT_EQ(display.pauseTimer().interval(), 200);
  EXPECT_TRUE(w.window.statusBar()->currentMessage().isEmpty());

  // The long wait only bounds a failing run; the signal comes after about 200 ms.
  ASSERT_TRUE(shown.wait(30000));
  // This allows up to 5 ms under the 200 ms pause, as the later check allows 50 under the 2000 ms
  // one.
  EXPECT_GE(pause, 195);
  EXPECT_EQ(shown.takeFirst().at(0).toString(), " Save the modifications.");
  EXPECT_EQ(w.window.statusBar()->currentMessage(), " Save the modifications.");
  EXPECT_EQ(display.hideTimer().interval(), 2000);

  ASSERT_TRUE(hidden.wait(30000));
  EXPECT_GE(shownFor, 1950);
  EXPECT_TRUE(w.window.statusBar()->currentMessage().isEmpty());
  EXPECT_FALSE(display.showing());
}

TEST(Hints, LeavingHidesAndAControlWithoutHintShowsItsParents) {
  HintWindow w("| The panel.");
  HintDisplay& display = HintDisplay::instance();
  QSignalSpy shown(&display, &HintDisplay::hintShown);

  moveOnto(w.save);
  ASSERT_TRUE(shown.wait(30000));
  // Leaving the button sends it a Leave, which the display treats as entering its parent. The
  // panel's own hint then hides the button's and starts a new pause.
  QTest::mouseMove(w.panel, QPoint(w.panel->width() - 2, 2));  // back onto the panel
  EXPECT_TRUE(w.window.statusBar()->currentMessage().isEmpty());
  EXPECT_EQ(display.hintedWidget(), w.panel);

  // enter finds the same owner, the panel, and returns without restarting the pause.
  moveOnto(w.plain);  // no hint of its own: the panel's, already pending
  ASSERT_TRUE(shown.wait(30000));
  EXPECT_EQ(w.window.statusBar()->currentMessage(), " The panel.");

  // The status bar lies outside the panel, so leaving the panel reaches the window, which has no
  // hint: the hint is hidden and the hinted control cleared.
  QTest::mouseMove(w.window.statusBar(), QPoint(2, 2));
  EXPECT_FALSE(display.showing());
  EXPECT_EQ(display.hintedWidget(), nullptr);
}

TEST(Hints, ParentTakesTheDisplayBackAfterAModalChild) {
  HintWindow w;
  QDialog child(&w.window);
  auto* childBar = new QStatusBar(&child);
  HintDisplay& display = HintDisplay::instance();
  QStatusBar* duringChild = nullptr;
  // This runs inside the dialog's own event loop, after execModal has routed the display to the
  // child's bar.
  QTimer::singleShot(0, [&] {
    duringChild = display.target();
    child.accept();
  });
  EXPECT_EQ(display.execModal(child, childBar, w.window.statusBar()), QDialog::Accepted);
  EXPECT_EQ(duringChild, childBar);
  // Once exec returns, execModal routes the display back to the window's bar.
  EXPECT_EQ(display.target(), w.window.statusBar());
}
