#pragma once
// What assistive technology is told about the program's controls, beyond
// what Qt tells it by itself.
//
// On Linux, Qt announces a combo box by its current value and leaves the
// label to a relation that not every screen reader follows, so a person
// hears "Normal" where he should hear "Priority". Once installed, a combo box
// is announced by its accessible name, or else by the text of its buddy
// label, with its value as its value; the text box inside an editable combo
// box takes the combo box's name.
namespace velm::widgets {

// Installs it for the process; call once the QApplication exists. Calling
// it again does nothing.
void installAccessibleNames();

}  // namespace velm::widgets
