#pragma once
// The wheel never changes what a window stores by itself. A combo box, a
// spin box or a date or time box takes the focus from a click or from Tab
// only; a wheel turned over a closed combo box, or over a spin box that does
// not have the focus, goes on to what holds the box (the window scrolls) and
// changes nothing. A spin box with the focus answers the wheel, as on the
// desktop; an open list scrolls as it always did.
namespace velm::widgets {

// Installs it for the process; call once the QApplication exists. Calling
// it again does nothing.
void installWheelGuard();

}  // namespace velm::widgets
