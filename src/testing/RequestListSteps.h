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

// Whom a new request in `folder` is typed for: the client Marc Gagnon of
// Acme (00000050), Acme's boiler room (workplace 0000050), and Anne Boss
// (00000060), director of service A01, Buildings.
inline void addNewRequestParties(const QString& folder) {
  testing::appendTextRow(folder, "clients",
                         {{"CLIENT_NUM", "00000050"},
                          {"L_NAME", "Gagnon"},
                          {"F_NAME", "Marc"},
                          {"COMPAGNY", "Acme"},
                          {"COMP_NUMB", "0000000050"},
                          {"PHONE_OFFI", "5145551234"}});
  testing::appendTextRow(folder, "location",
                         {{"NO_LOC", "12"},
                          {"LOCATION", "Boiler room"},
                          {"COMPAGNY", "Acme"},
                          {"COMP_NUMB", "0000000050"},
                          {"LOC_NO_AUT", "0000050"}});
  testing::appendTextRow(folder, "statusem",
                         {{"CLIENT_NUM", "00000060"},
                          {"STATUS", "D"},
                          {"CODE_SERV", "A01"},
                          {"SERVICE_NA", "Buildings"},
                          {"L_NAME", "Boss"},
                          {"F_NAME", "Anne"}});
}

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
