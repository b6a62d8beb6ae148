/*
 * Decides which menu actions each role letter sees and which window each action key opens, with
 * the values handed over to that window. A key is group × 10 + action. canDispatch checks the
 * role's visible groups, dispatchRow then takes the first table row with that key whose roles
 * contain the letter, and applyHandOver copies the row's set values into the AppState. The table
 * is built once, on the first call to rows().
 */
#include "shell/core/MenuRules.h"

#include <vector>

#include "shell/core/WindowNames.h"

namespace velm::shell {

namespace {

// canDispatch compares only each entry's action member with the key's last digit.
constexpr MenuAction kClientGroup2[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};

constexpr MenuAction kRecept1[] = {{1, 1}, {2, 2}, {6, 3}, {5, 4}};
constexpr MenuAction kEmploye1[] = {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}};
constexpr MenuAction kDirect1[] = {{1, 1}, {2, 2}, {7, 7}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
constexpr MenuAction kDirect3[] = {{2, 2}, {3, 3}};
constexpr MenuAction kAdmin1[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}};
constexpr MenuAction kAdmin3[] = {{1, 1}, {2, 2}, {3, 3}};
constexpr MenuAction kAdmin4[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};

// Requester groups list no actions; for 'C', canDispatch accepts a group only when the action
// digit equals the group, that is keys 11, 22 and 33.
constexpr MenuGroup kRequester[] = {{1, {}}, {2, {}}, {3, {}}};
constexpr MenuGroup kReceptionist[] = {{1, kRecept1}, {2, kClientGroup2}};
constexpr MenuGroup kEmployee[] = {{1, kEmploye1}, {2, kClientGroup2}};
constexpr MenuGroup kDirector[] = {{1, kDirect1}, {2, kClientGroup2}, {3, kDirect3}};
constexpr MenuGroup kAdministrator[] = {{1, kAdmin1}, {2, kClientGroup2}, {3, kAdmin3}, {4, kAdmin4}};

// Every role letter except the requester's 'C'.
constexpr char kStaff[] = "ADER";

// Sets the key, roles and window; every other field keeps DispatchRow's default.
DispatchRow row(int key, const char* roles, const char* window) {
  DispatchRow r;
  r.key = key;
  r.roles = roles;
  r.window = window;
  return r;
}

const std::vector<DispatchRow>& rows() {
  // Built once inside a function-local static, so all calls share one vector. Rows with the same
  // key (12, 13, 14, 22, 32, 33) have role strings with no letter in common, so the first match
  // depends only on the role.
  static const std::vector<DispatchRow> table = [] {
    DispatchRow r11 = row(11, "CADER", windowName::ClientRequestNew);
    r11.freshOpen = true;
    r11.rafraichirListe = false;
    DispatchRow r12 = row(12, "DER", windowName::AdminReqtSee);
    r12.freshOpen = true;
    r12.codeEcran = 7;
    DispatchRow r12a = row(12, "A", windowName::Services);
    r12a.freshOpen = true;
    r12a.codeEcran = 4;
    DispatchRow r13 = row(13, "DER", windowName::Resolve);
    r13.codeEcran = 6;
    r13.resolveDepuisDetail = false;
    DispatchRow r13a = row(13, "A", windowName::Services);
    r13a.codeEcran = 6;
    r13a.resolveDepuisDetail = false;
    r13a.freshOpen = true;
    DispatchRow r14 = row(14, "DE", windowName::Shc1er);
    r14.codeEcran = 5;
    r14.freshOpen = true;
    DispatchRow r14a = row(14, "A", windowName::Services);
    r14a.codeEcran = 5;
    r14a.freshOpen = true;
    DispatchRow r15 = row(15, kStaff, windowName::AdminEmail);
    r15.freshOpen = true;
    DispatchRow r16 = row(16, "DER", windowName::ClientSeeReqest1er);
    r16.anew = true;
    r16.freshOpen = true;
    r16.ecranAppelant = windowName::Main;
    DispatchRow r17 = row(17, "D", windowName::FTPForm);
    r17.freshOpen = true;
    r17.ecranAppelant = windowName::Main;
    r17.gate = DispatchGate::MessengerVersion;
    DispatchRow companies[3];
    for (int i = 0; i < 3; ++i) {
      // i = 0 gives key 21, i = 1 gives 23 and i = 2 gives 24, with ModeCompagnies 0, 1 and 2.
      companies[i] = row(i == 0 ? 21 : 22 + i, kStaff, windowName::CompagnyClient);
      companies[i].freshOpen = true;
      companies[i].modeCompagnies = i;
    }
    DispatchRow r22c = row(22, "C", windowName::ClientSeeReqest1er);
    r22c.anew = true;
    r22c.ecranAppelant = windowName::Main;
    DispatchRow r22 = row(22, kStaff, windowName::AdminClient1er);
    r22.ecranAppelant = windowName::Main;
    DispatchRow r31 = row(31, "A", windowName::Services);
    r31.codeEcran = 2;
    r31.freshOpen = true;
    DispatchRow r32a = row(32, "A", windowName::Services);
    r32a.ecranAppelant = windowName::Poste;
    r32a.codeEcran = 1;
    r32a.freshOpen = true;
    DispatchRow r32d = row(32, "D", windowName::Poste);
    r32d.ecranAppelant = windowName::Poste;
    r32d.codeEcran = 2;
    DispatchRow r33c = row(33, "C", windowName::ClientFiche);
    r33c.optionsRecherche = true;
    r33c.noClientChoisiIsUser = true;
    r33c.modeFiche = "M";
    r33c.ecranAppelant = windowName::Main;
    DispatchRow r33 = row(33, "AD", windowName::Supplier);
    r33.freshOpen = true;
    r33.ecranAppelant = windowName::Main;
    DispatchRow r43 = row(43, "A", windowName::MaintenanceForm);
    r43.modal = true;
    r43.gate = DispatchGate::Maintenance;
    DispatchRow r44 = row(44, "A", windowName::PosteAdminSyst);
    r44.anew = true;
    DispatchRow r45 = row(45, "A", windowName::fmSetup);
    r45.anew = true;
    r45.modal = true;
    DispatchRow r46 = row(46, "A", windowName::FTPGestForm);
    r46.gate = DispatchGate::OnlineForms;
    return std::vector<DispatchRow>{r11,
                                    r12,
                                    r12a,
                                    r13,
                                    r13a,
                                    r14,
                                    r14a,
                                    r15,
                                    r16,
                                    r17,
                                    companies[0],
                                    r22c,
                                    r22,
                                    companies[1],
                                    companies[2],
                                    r31,
                                    r32a,
                                    r32d,
                                    r33c,
                                    r33,
                                    row(41, "A", windowName::ImportClient),
                                    row(42, "A", windowName::ExportForm),
                                    r43,
                                    r44,
                                    r45,
                                    r46};
  }();
  return table;
}

}  // namespace

std::span<const DispatchRow> dispatchTable() { return rows(); }

// An unknown letter sees no group, so canDispatch refuses all its keys.
std::span<const MenuGroup> visibleGroups(QChar role) {
  switch (role.unicode()) {
    case 'C':
      return kRequester;
    case 'R':
      return kReceptionist;
    case 'E':
      return kEmployee;
    case 'D':
      return kDirector;
    case 'A':
      return kAdministrator;
    default:
      return {};
  }
}

bool canDispatch(QChar role, int key) {
  // For example, key 15 is group 1, action 5. Role 'E' passes because kEmploye1 has a 5, while key
  // 17 fails because it has no 7.
  const int group = key / 10, action = key % 10;
  for (const MenuGroup& g : visibleGroups(role)) {
    if (g.group != group) continue;
    if (role == u'C') return action == group;
    for (const MenuAction& a : g.actions)
      if (a.action == action) return true;
  }
  return false;
}

std::optional<DispatchRow> dispatchRow(QChar role, int key) {
  // An action must be both visible to the role and have a row for it; a visible key with no row
  // gives nullopt.
  if (!canDispatch(role, key)) return std::nullopt;
  for (const DispatchRow& r : dispatchTable())
    if (r.key == key && QString::fromLatin1(r.roles).contains(role)) return r;
  return std::nullopt;
}

void applyHandOver(const DispatchRow& row, AppState& state) {
  // CodeEcran is always replaced, even by a row that sets none. The values below change only when
  // the row sets them, so the state's other values carry over.
  state.CodeEcran = row.codeEcran;
  if (row.freshOpen) state.FreshOpen = *row.freshOpen;
  if (row.rafraichirListe) state.RafraichirListe = *row.rafraichirListe;
  if (row.ecranAppelant) state.EcranAppelant = QString::fromLatin1(row.ecranAppelant);
  if (row.modeCompagnies) state.ModeCompagnies = *row.modeCompagnies;
  if (row.modeFiche) state.ModeFiche = QString::fromLatin1(row.modeFiche);
  if (row.optionsRecherche) state.OptionsRecherche = *row.optionsRecherche;
  if (row.resolveDepuisDetail) state.ResolveDepuisDetail = *row.resolveDepuisDetail;
  // The chosen client becomes the logged-in user's own client number.
  if (row.noClientChoisiIsUser) state.NoClientChoisi = state.NoClient;
}

}  // namespace velm::shell
