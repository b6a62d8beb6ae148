/*
 * Checks the menu tables role by role. It checks which dispatch keys each role's visible groups
 * give, in menu order, and that canDispatch and dispatchRow accept exactly those keys. It also
 * checks where some actions sit in the layout, which window and hand-over values a key's row
 * carries, and what applyHandOver writes into AppState. The reachable helper builds its key list
 * from visibleGroups alone, so each expected list ties what the menu shows to what the dispatcher
 * will open.
 */
#include "shell/core/MenuRules.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace velm::shell {
namespace {

// Every key each role can reach, in menu order.
std::vector<int> reachable(QChar role) {
  std::vector<int> keys;
  for (const MenuGroup& g : visibleGroups(role)) {
    // A group with no actions of its own is a requester's group, and it opens key N * 11;
    // dispatchKey(N, N) gives that key, e.g. group 2 gives 2 * 10 + 2 = 22.
    if (g.actions.empty()) keys.push_back(dispatchKey(g.group, g.group));
    for (const MenuAction& a : g.actions) keys.push_back(dispatchKey(g.group, a.action));
  }
  return keys;
}

// The expected lists follow the span order, not numeric order: R's first group yields 16 before
// 15, and D's yields 17 between 12 and 13.
TEST(MenuRules, VisibleActionsByRole) {
  struct Case {
    char role;
    std::vector<int> keys;
  } cases[] = {
      {'C', {11, 22, 33}},
      {'R', {11, 12, 16, 15, 21, 22, 23, 24}},
      {'E', {11, 12, 13, 15, 16, 21, 22, 23, 24}},
      {'D', {11, 12, 17, 13, 14, 15, 16, 21, 22, 23, 24, 32, 33}},
      {'A', {11, 12, 13, 14, 15, 21, 22, 23, 24, 31, 32, 33, 41, 42, 43, 44, 45, 46}},
      {'X', {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reachable(QChar(c.role)), c.keys) << c.role;
    const std::set<int> shown(c.keys.begin(), c.keys.end());
    // Keys 10 to 47 cover every key of groups 1 to 4 and one past each end, so keys such as 20 or
    // 30 (action 0) and 47 must be refused by every role.
    for (int key = 10; key <= 47; ++key) {
      // For role X the list is empty, so no key in the range may be dispatched.
      EXPECT_EQ(canDispatch(QChar(c.role), key), shown.count(key) == 1) << c.role << " " << key;
      // Every key a menu shows has a row for that role, and no other key does.
      EXPECT_EQ(dispatchRow(QChar(c.role), key).has_value(), shown.count(key) == 1) << c.role << " " << key;
    }
  }
}

TEST(MenuRules, ActionsShownInAnotherPlace) {
  auto placeOf = [](char role, int group, int action) {
    for (const MenuGroup& g : visibleGroups(QChar(role)))
      if (g.group == group)
        for (const MenuAction& a : g.actions)
          if (a.action == action) return a.place;
    return 0;
  };
  // The place is the layout slot, not the action number: R shows action 6 in slot 3 and action 5
  // in slot 4, while A and E put action 5 in slots 6 and 5.
  EXPECT_EQ(placeOf('R', 1, 6), 3);
  EXPECT_EQ(placeOf('R', 1, 5), 4);
  EXPECT_EQ(placeOf('A', 1, 5), 6);
  EXPECT_EQ(placeOf('E', 1, 5), 5);
  // D's first group holds the seven actions seen in its key list: 11, 12, 17, 13, 14, 15, 16.
  EXPECT_EQ(visibleGroups(QChar('D'))[0].actions.size(), 7u);
}

// One window can serve several keys and tell them apart by CodeEcran: A's Services opens with 4,
// 6, 2 and 1 for keys 12, 13, 31 and 32.
TEST(MenuRules, DispatchWindowsAndHandOver) {
  struct Case {
    char role;
    int key;
    const char* window;
    int codeEcran;
    bool anew;
  } cases[] = {
      {'C', 11, "ClientRequestNew", 0, false},
      {'C', 22, "ClientSeeReqest1er", 0, true},
      {'C', 33, "ClientFiche", 0, false},
      {'R', 12, "AdminReqtSee", 7, false},
      {'A', 12, "Services", 4, false},
      {'E', 13, "Resolve", 6, false},
      {'A', 13, "Services", 6, false},
      {'D', 14, "Shc1er", 5, false},
      {'E', 15, "AdminEmail", 0, false},
      {'R', 16, "ClientSeeReqest1er", 0, true},
      {'D', 17, "FTPForm", 0, false},
      {'E', 22, "AdminClient1er", 0, false},
      {'A', 31, "Services", 2, false},
      {'A', 32, "Services", 1, false},
      {'D', 32, "Poste", 2, false},
      {'D', 33, "Supplier", 0, false},
      {'A', 44, "PosteAdminSyst", 0, true},
      {'A', 45, "fmSetup", 0, true},
      {'A', 46, "FTPGestForm", 0, false},
  };
  for (const Case& c : cases) {
    const auto row = dispatchRow(QChar(c.role), c.key);
    ASSERT_TRUE(row) << c.role << " " << c.key;
    EXPECT_STREQ(row->window, c.window) << c.role << " " << c.key;
    EXPECT_EQ(row->codeEcran, c.codeEcran) << c.role << " " << c.key;
    EXPECT_EQ(row->anew, c.anew) << c.role << " " << c.key;
  }
  // Mail setup (key 45) is modal, so the menu stays shown under it.
  EXPECT_TRUE(dispatchRow(QChar('A'), 45)->modal);
  EXPECT_EQ(dispatchRow(QChar('D'), 17)->gate, DispatchGate::MessengerVersion);
  // Hidden by the role's menu although a row names the role.
  EXPECT_FALSE(dispatchRow(QChar('R'), 13));
  EXPECT_FALSE(dispatchRow(QChar('E'), 14));
}

// applyHandOver first puts CodeEcran back to 0, which clears the 9 set here, and then writes only
// the values the row sets.
TEST(MenuRules, ApplyHandOver) {
  AppState s;
  s.CodeEcran = 9;
  s.NoClient = "00000042";
  s.FreshOpen = false;
  applyHandOver(*dispatchRow(QChar('C'), 33), s);
  EXPECT_EQ(s.CodeEcran, 0);
  EXPECT_EQ(s.ModeFiche, "M");
  EXPECT_EQ(s.EcranAppelant, "Main");
  EXPECT_TRUE(s.OptionsRecherche);
  // C's key 33 row sets noClientChoisiIsUser, so the card opens on NoClient, here "00000042".
  EXPECT_EQ(s.NoClientChoisi, "00000042");
  // That row leaves freshOpen unset, so the false set above survives.
  EXPECT_FALSE(s.FreshOpen);

  for (int key : {21, 23, 24}) {
    applyHandOver(*dispatchRow(QChar('R'), key), s);
    // The company rows set ModeCompagnies as traced: key 21 gives 0, 23 gives 23 - 22 = 1 and 24
    // gives 2.
    EXPECT_EQ(s.ModeCompagnies, key == 21 ? 0 : key - 22) << key;
    EXPECT_TRUE(s.FreshOpen);
  }
  s.RafraichirListe = true;
  // E's key 11 row sets rafraichirListe to false, which overwrites the true set just before.
  applyHandOver(*dispatchRow(QChar('E'), 11), s);
  EXPECT_FALSE(s.RafraichirListe);

  // The model bank opened from the menu offers no copy into a request.
  for (char role : {'D', 'E', 'A'}) {
    s.ResolveDepuisDetail = true;
    // Key 13 opens the model bank with CodeEcran 6 and resolveDepuisDetail false for each of the
    // three roles, even where the window differs (Services for A).
    applyHandOver(*dispatchRow(QChar(role), 13), s);
    EXPECT_FALSE(s.ResolveDepuisDetail) << role;
    EXPECT_EQ(s.CodeEcran, 6) << role;
  }
  s.ResolveDepuisDetail = true;
  // E's key 11 row leaves resolveDepuisDetail unset, so the true set just before stays.
  applyHandOver(*dispatchRow(QChar('E'), 11), s);
  EXPECT_TRUE(s.ResolveDepuisDetail);
}

// role() takes its letter from StatutUsager, and an empty status counts as a requester, 'C'.
TEST(AppState, RoleLetterDefaultsToRequester) {
  AppState s;
  s.StatutUsager.clear();
  EXPECT_EQ(s.role(), QChar('C'));
  s.StatutUsager = "D";
  EXPECT_EQ(s.role(), QChar('D'));
}

}  // namespace
}  // namespace velm::shell
