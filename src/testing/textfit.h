#pragma once
// Whether a window's fixed texts fit their widgets: every visible label,
// button and check box under a window, measured with its own font.
#include <gtest/gtest.h>

#include <QStringList>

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

}  // namespace velm::testing
