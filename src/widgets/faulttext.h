#pragma once
// What a control tells the user when the tables refused it: an error of
// the engine in the words of the rules' catch point (which work holds a
// locked table, never a folder), any other error as it says itself.
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

#include "platform/dialogs.h"

namespace velm::widgets {

QString faultText(const std::exception& e);

// A read refused while a view does its own work (a layout, a scroll): the
// user is told once that work is done, and `after` runs a turn later still,
// so that what the view had queued meanwhile (another ask for rows) still
// finds what `after` undoes. Nothing runs once `context` is gone.
void tellWhenDone(QObject* context, const std::exception& e, std::function<void()> after);

// Runs a step the user asked of a list or a control (a search, a move to
// an end of the list): what it gives, or, when the tables refused it, the
// user is told why and `otherwise` comes back. Nothing thrown goes on to
// the window.
template <class T, class F>
T toldOtherwise(T otherwise, F&& step) {
  try {
    return step();
  } catch (const std::exception& e) {
    platform::dialogs().error(faultText(e));
    return otherwise;
  }
}

}  // namespace velm::widgets
