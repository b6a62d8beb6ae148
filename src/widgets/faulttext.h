#pragma once
// What a control tells the user when the tables refused it: an error of
// the engine in the words of the rules' catch point (which work holds a
// locked table, never a folder), any other error as it says itself.
#include <QString>
#include <exception>

namespace velm::widgets {

QString faultText(const std::exception& e);

}  // namespace velm::widgets
