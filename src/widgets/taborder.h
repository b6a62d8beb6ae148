#pragma once
// Tab in reading order. Windows make their controls in whatever order their
// code needs (the Help and Minimize buttons of a module first, a button bar
// before the fields it closes); the keyboard goes through them as a reader
// does: line by line from the top, left to right in a line, a tall control
// (a grid, a memo) and the controls beside it as one line.
class QWidget;

namespace velm::widgets {

// Puts the controls of `window` that Tab reaches, shown or not, in reading
// order, each where it is laid out.
void putInReadingOrder(QWidget* window);

// Keeps every window of the process in reading order: once shown, and
// whenever its layout changes (a step of a wizard, a mode that shows other
// controls). Call once the QApplication exists; calling it again does
// nothing.
void installReadingOrder();

}  // namespace velm::widgets
