#pragma once
// The screen code a window was opened with, kept from its opening to its
// closing. The windows it opens meanwhile set CodeEcran for themselves (the
// service list for a service's staff, the staff of a service) and leave it
// so; the window closes back to the one that opened it all the same, and
// hands that one its own code again.
#include "shell/core/AppState.h"

namespace velm::shell {

class OpenedWith {
 public:
  // At each showing. Shown again while open (a window it opened hid it,
  // and may have set another code), its own code is in force again.
  void shown() {
    if (open_) {
      appState().CodeEcran = codeEcran_;
      return;
    }
    codeEcran_ = appState().CodeEcran;
    open_ = true;
  }
  // At the closing: the code it was opened with, set again for the window
  // it goes back to (the current one if it was never shown).
  int closed() {
    if (open_) appState().CodeEcran = codeEcran_;
    open_ = false;
    return appState().CodeEcran;
  }

 private:
  int codeEcran_ = 0;
  bool open_ = false;
};

}  // namespace velm::shell
