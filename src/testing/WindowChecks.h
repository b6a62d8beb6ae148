#pragma once
// Drivers that window tests share.
#include <functional>

class QWidget;

namespace velm::testing {

// Runs `act` on the modal window that the next exec() opens, once it is up.
// Should `act` leave it open, the test fails and the window is hidden so
// that the test goes on.
void onModal(std::function<void(QWidget*)> act);

}  // namespace velm::testing
