#pragma once
// The rules of the login window: the list of people, the name pick and the
// role it derives, the password check, the services a staff member chooses
// among, and what the window does on showing and after every OK.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/settings.h"
#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "shell/core/DataLocation.h"
#include "shell/core/LoginStore.h"
#include "xbase/dataset.h"

namespace velm::shell {

inline constexpr char kStructureVersion[] = "DB2";
// Where registered customers of an older installation write for their data
// conversion.
inline constexpr char kSupportContact[] = "support@velmorant.example";

// ---- the list

// The text of one person in the list; empty when the three names are.
QString listText(const ClientRow& row, bool listeParNom);
// The index tag of the list's order: by last and first name (NOM_PRE) or by
// company, last and first name (Comp_FName); upper-cased keys of the padded
// fields, ties in table order.
QString peopleTag(bool listeParNom);
// A row of `clients` as the login uses it (fields the table lacks empty).
ClientRow clientRowOf(const xbase::Table& table, const xbase::RowView& row);

// An open list of nobody, with the fields of `clients`.
std::unique_ptr<xbase::Dataset> noPeople();
// The people of the data folder in the list's order, an open dataset at its
// first row, from which the list reads a screen at a time; its fault when
// the table cannot be opened.
schema::RuleResult<std::unique_ptr<xbase::Dataset>> openPeople(LoginStore& store, bool listeParNom);

// Fills the user's variables from his row and derives his role and service:
// the role of his first staff row, then the values of the second of his rows
// in service order (the only one when he has one). Ordered by company, a
// first row without a service code leaves the service values as they were.
void pickName(AppState& state, const ClientRow& row, const std::vector<StatusRow>& status);
// The name pick of the list: the staff rows read, then pickName. On a fault
// the user's variables are as they were.
schema::Outcome pickPerson(AppState& state, LoginStore& store, const ClientRow& row);

// The services a staff member may choose among (rows of roles A, D, E and R
// of the picked person, in service order).
std::vector<StatusRow> servicesOf(const QString& noClientChoisi, const std::vector<StatusRow>& status);
// Choosing one of them.
void chooseService(AppState& state, const StatusRow& row);
// The list's text once a service is chosen.
QString serviceChoiceText(const StatusRow& row);
// "Administrateur", "Directeur", "Employé", "Réceptionniste".
QString rightsText(const QString& status);

// ---- passwords

// The typed text as it is compared: upper-cased inside cp1252 (lengths
// kept), then NettoieChaine.
QByteArray normalisedPassword(const QString& typed);
// Salted argon2id hash string of a normalised password.
QByteArray hashPassword(const QByteArray& normalised);
bool verifyPasswordHash(const QByteArray& hash, const QByteArray& normalised);

enum class PasswordCheck { Refused, Accepted, AcceptedAndMigrated, HashLost };
// Whether a stored PASSWORD is the mark of a password kept in `passhash`.
bool marksPasswordInHashTable(const QByteArray& stored);

// A person whose password lives in `passhash` is checked against his hash
// there (an empty hash: only an empty password); his row gone or deleted, or
// a hash that is no hash, is HashLost, whatever PASSWORD holds. Otherwise
// the scrambled PASSWORD decides, and on success is replaced by a hash (an
// empty one for an empty password) and the mark. Throws the store's errors;
// the hash is stored before PASSWORD is marked, so an error between the two
// leaves both accepting the same password, and the next accepted password
// marks PASSWORD.
PasswordCheck checkPassword(LoginStore& store, const ClientRow& row, const QString& typed);

inline constexpr char kPasswordRefusedMessage[] = "Your password is not valid or was not entered!";
inline constexpr char kHashLostMessage[] =
    "Your password cannot be read: its record is missing or damaged.\r\n\r\n"
    "Ask an administrator of Velmorant to give you a new password\r\n"
    "on your user card, then log in with it.";

// ---- OK

struct LoginResult {
  bool admitted = false;
  bool showServiceChoice = false;  // more than one service to choose among
  std::vector<StatusRow> services;
  std::vector<Notice> notices;  // in the order they are shown
};

// The OK button. `comboText` is the name list's text, `row` the picked
// person (nullopt when nobody is picked). Also records the pick in USERS.INI
// on the shared data and, after an accepted director's or administrator's
// password, copies the newer messenger setup file. A fault (nothing
// recorded, nobody admitted) when a table cannot be read or written.
schema::RuleResult<LoginResult> pressOk(AppState& state, LoginStore& store, const QString& comboText,
                                        const std::optional<ClientRow>& row, const QString& typed);

// Copies the local messenger setup file over the shared one when it is newer
// and tells what happened; nullopt when there was nothing to copy.
std::optional<Notice> copyMessengerSetup(const AppState& state);

// ---- showing

struct ShowResult {
  bool endProgram = false;
  bool practiceAvailable = false;
  std::vector<Notice> notices;
};

// The per-user settings of the data folder in use: the window position, the
// list order and the all-workplaces check are taken; the language read is
// returned for the caller to take or not.
platform::settings::UserValues readUserSettings(AppState& state);

// Showing steps 2 and 5-10 that need no window: the per-user settings and
// language, the company line, the structure version, the older
// installation's notice and marker, the practice button.
// `showFirstRunCard` runs (modally) when the shared database has no company
// card yet. A fault when the card cannot be read.
schema::RuleResult<ShowResult> prepareShow(AppState& state, LoginStore& store,
                                           const std::function<void()>& showFirstRunCard = {});

// The structure warning when the card records another version.
std::optional<Notice> structureCheck(const AppState& state, const QString& verData);
// The notice (and the marker written) for an older installation's data.
std::optional<Notice> olderInstallationCheck(const AppState& state);

}  // namespace velm::shell
