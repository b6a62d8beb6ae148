#pragma once
// What the main menu shows to each role and what each of its actions opens.
// The menu and the dispatcher both go through these tables, so a role can
// reach only the actions its menu shows.
#include <QChar>
#include <QString>
#include <optional>
#include <span>

#include "shell/core/AppState.h"

namespace velm::shell {

// One visible action: its number in the group and the place (1 to 7) where
// the layout puts it; some roles show an action in another one's place.
struct MenuAction {
  int action;
  int place;
};

struct MenuGroup {
  int group;  // 1 to 4
  std::span<const MenuAction> actions;
};

// The visible groups of a role letter ("C", "R", "E", "D", "A"), in order;
// empty for any other letter. A requester's groups are his actions: group N
// opens key N * 11 and lists no actions of its own.
std::span<const MenuGroup> visibleGroups(QChar role);

// The dispatch key of a group and an action: GroupeCourant + ActionCourante.
constexpr int dispatchKey(int group, int action) { return group * 10 + action; }

// True when the role's menu shows the action of that key.
bool canDispatch(QChar role, int key);

// What an action does besides opening its window.
enum class DispatchGate {
  None,
  MessengerVersion,  // only with the messenger of this program's version installed
  Maintenance,       // the structure tool runs first; its window is modal
  OnlineForms,       // only with the mail-server settings complete
};

// One row of the dispatcher: the window a key opens for some roles and the
// hand-over values set before it opens. Unset values stay as they are.
struct DispatchRow {
  int key;
  const char* roles;   // role letters the row applies to
  const char* window;  // a name of shell/core/WindowNames.h
  bool anew = false;   // a new window for each visit, deleted when it closes
  int codeEcran = 0;
  std::optional<bool> freshOpen;
  std::optional<bool> rafraichirListe;
  const char* ecranAppelant = nullptr;
  std::optional<int> modeCompagnies;
  const char* modeFiche = nullptr;
  std::optional<bool> optionsRecherche;
  std::optional<bool> resolveDepuisDetail;
  bool noClientChoisiIsUser = false;  // the user card opens on the user himself
  bool modal = false;                 // the menu stays shown
  DispatchGate gate = DispatchGate::None;
};

// The mail-server settings' key; the on-line forms' question opens them too.
inline constexpr int kMailSetupKey = 45;

// Every row, for every role.
std::span<const DispatchRow> dispatchTable();

// The row of a key for a role; nullopt when the role's menu does not show
// the key (nothing is dispatched then).
std::optional<DispatchRow> dispatchRow(QChar role, int key);

// Sets the hand-over variables of a row: CodeEcran first back to 0, then the
// row's values.
void applyHandOver(const DispatchRow& row, AppState& state);

}  // namespace velm::shell
