#pragma once
// Whether a window's fixed texts fit their widgets: every visible label,
// button and check box under a window, measured with its own font.
#include <gtest/gtest.h>

#include <QStringList>

class QAbstractItemView;
class QWidget;

namespace velm::testing {

// One line per text cut short: the widget's object name, its text, the room
// it needs and the room it has. A word-wrapped label is measured by its
// height at its width; a widget that reaches past its parent's edge is cut
// there too.
QStringList textsCutShort(const QWidget* window);

// EXPECT_TRUE(textsFit(window)) names every text cut short.
::testing::AssertionResult textsFit(const QWidget* window);

// Every control a person clicks or types into that has no accessible name:
// class and object name, one per line.
QStringList unnamedControls(const QWidget* window);

// The rows of a grid or list wholly in sight.
int rowsInSight(const QAbstractItemView* view);

// What a new user meets in a window, one line per fault, in five kinds:
// - "frame": the window's frame reaches past a 1280x800 screen or off it;
// - "name": a focusable control or a clickable picture that assistive
//   technology does not announce by its caption or its label's text (a
//   combo box announced by its value, a caption changed but not its name, a
//   read-only field reported editable, a control too small to see), a
//   picture shown on its own without a description, a grid cell showing a
//   box or a picture but read as nothing;
// - "cut": a text cut short, as textsCutShort, grid headers and cells
//   that show less than their text (a column scrolled out of sight too),
//   and two controls drawn over each other;
// - "rows": a grid showing fewer rows than it lists and than its layout
//   asked for (sizeGridToRows), or hiding rows with no scroll bar to reach them;
// - "unplaced": a push button shown in a parent that lays out its children but
//   not this one, so that it lies where it was made, over other controls;
// - "keys": a control that Tab from the window's first control or Shift+Tab
//   back never reaches, a control that keeps the focus on Tab, and a Tab
//   that goes back up to a control no further right, against the reading
//   order, other than the one return from the last control to the first
//   (not asked of a round that passes a control more than once, as the
//   menu's action pictures stand for an item of each group) (tabTraps);
// - "raw": a grid cell in sight that shows a date as the table stores it
//   ("2026-11-19", "2026-11-19T09:45:00.001"), not as a date is written;
// - "letters": an Alt letter that does not act (mnemonicFaults).
struct WindowFaults {
  QStringList frame, names, cut, rows, unplaced, keys, raw, letters;
  bool empty() const {
    return frame.isEmpty() && names.isEmpty() && cut.isEmpty() && rows.isEmpty() && unplaced.isEmpty() &&
           keys.isEmpty() && raw.isEmpty() && letters.isEmpty();
  }
  QStringList all() const;
};
WindowFaults windowFaults(const QWidget* window);
// EXPECT_TRUE(faultless(window)) names every fault of windowFaults.
::testing::AssertionResult faultless(const QWidget* window);

// The keyboard walk of a shown window: from its first control, Tab is
// pressed until the focus comes back to it, then Shift+Tab likewise; one
// line per control never reached, per control that keeps the focus, per
// step against the reading order. The focus is put back where it was.
QStringList tabTraps(QWidget* window);

// The Alt letters of a shown window that do not act, one line each: a
// letter that two controls shown together underline (Qt then only moves
// the focus between them, pressing neither), and a letter a shown control
// underlines that reaches it not, or not alone (another command of the
// window holds the same keys). Buttons, labels with a buddy, group boxes,
// tabs and the menu bar's titles are pressed by their letter, with the
// window active; what the letter would do is held back.
QStringList mnemonicFaults(QWidget* window);

// The "unplaced" buttons of `window`: object name and text, one per line.
QStringList unplacedButtons(const QWidget* window);

// The screen every window must fit without a window manager.
inline constexpr int kScreenWidth = 1280, kScreenHeight = 800;

}  // namespace velm::testing
