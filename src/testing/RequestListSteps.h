#pragma once
// Test steps shared by the request windows' tests: the request list opened
// from the main menu of a practice database, as its user would.
#include <gtest/gtest.h>

#include <functional>

#include "requests/RequestList.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/WindowTest.h"

namespace velm::requests {

class RequestListOnThePractice : public testing::WindowTest {
 protected:
  // Logs `clientNum` in, checks his role letter, and opens the request list
  // (list_) from the menu; the practice data folder in `data`.
  ::testing::AssertionResult openRequestList(
      const QString& clientNum, const QString& role, QString* data = nullptr,
      const std::function<void(const QString& folder)>& beforeLogIn = {}) {
    registerRequestWindows();
    requestListFilter() = RequestListFilter{};
    if (::testing::AssertionResult started = startPracticeAndLogIn(clientNum, data, beforeLogIn); !started)
      return started;
    if (shell::appState().StatutUsager != role)
      return ::testing::AssertionFailure() << "logged in as " << shell::appState().StatutUsager.toStdString()
                                           << ", not " << role.toStdString();
    auto* menu = shell::windows().get<shell::TMain>(shell::windowName::Main);
    menu->GroupeMouseMove(1);
    menu->ActionClick(2);
    list_ = shell::windows().get<TAdminReqtSee>(shell::windowName::AdminReqtSee);
    if (!list_ || !list_->isVisible())
      return ::testing::AssertionFailure() << "the request list did not open";
    return ::testing::AssertionSuccess();
  }

  TAdminReqtSee* list_ = nullptr;
};

}  // namespace velm::requests
