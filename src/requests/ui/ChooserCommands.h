#pragma once
// What the two report choosers share with the module windows: a help button
// (the contents), F1 (the requests' page) and a status bar that shows the
// long part of their hints while they are up, handing the hints back to the
// window under them when they close.
class QBoxLayout;
class QDialog;
class QPushButton;
class QStatusBar;

namespace velm::requests {

struct ChooserCommands {
  QPushButton* help;
  QStatusBar* bar;
};

// Adds the help button to `buttons` and the status bar under `layout`.
ChooserCommands addChooserCommands(QDialog& chooser, QBoxLayout& buttons, QBoxLayout& layout);

}  // namespace velm::requests
