#pragma once
// The rules of the person card and the people list over the `clients`
// table: numbering, the red marks, saving (passwords as the login keeps
// them: a salted hash in its own table, PASSWORD marked), closing, the
// company, workgroup and workplace picks, the incremental search, deleting
// and the texts of the read-only card.
#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "schema/StoredRow.h"
#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "shell/core/DataLocation.h"
#include "shell/core/LoginStore.h"
#include "xbase/dataset.h"
#include "xbase/table.h"

namespace velm::directory {

// The reserved company of people of no company: no workgroup, no workplace.
inline constexpr char kOtherCompany[] = "00000015";
// The reserved workplace every company holds.
inline constexpr char kReservedWorkplace[] = " 0000X";
// What both password boxes show for a stored password the card leaves alone.
inline constexpr char kPasswordPlaceholder[] = "********";
inline constexpr int kClientNumberDigits = 8;

// ---- messages
inline constexpr char kRedXMessage[] = "The fields marked with a red X\r\nmust not be empty!\r\n";
inline constexpr char kPasswordsDifferMessage[] =
    " -  The entered passwords are different.\r\n\r\n -  Enter the new password in the two text fields.";
inline constexpr char kQuitUnfinishedQuestion[] =
    "The fields marked with an X must not be empty!\r\n\r\nWould you like to quit without saving this client "
    "information?";
inline constexpr char kSaveBeforeQuitQuestion[] =
    "Would you like to save the modifications\r\nbefore quitting?";
inline constexpr char kQuitDifferingQuestion[] =
    " -  The entered passwords are different.\r\n\r\n -  Would you like to quit without saving?";
inline constexpr char kEmptyPasswordMessage[] =
    "This password holds only spaces and punctuation.\r\nType a password with at least one letter or "
    "digit,\r\nor "
    "empty both password boxes for no password.";
inline constexpr char kPasswordRightsMessage[] =
    "Only an administrator or the person himself\r\ncan change the password of a staff member.";
inline constexpr char kAddressQuestion[] =
    "Do you want to change the client's address infomation\r\n\"Address, city, country, state, telephone, "
    "fax and "
    "zip code\"\r\nto that of the customer company?\r\n";
inline constexpr char kSaveBeforePrintQuestion[] =
    "You must save the modifications before\r\npreviewing the report for printing.\r\n\r\nWould you like to "
    "save the modifications\r\nbefore previewing it?";
inline constexpr char kEmailInvalidMessage[] = "Email address is NOT VALID !\r\n";
inline constexpr char kDeleteQuestion[] = "Do you want to delete the following client?\r\n\r\n%1, %2 (%3)";
inline constexpr char kStaffDeleteMessage[] =
    "This client can not be deleted!\r\nHe is a staff member of at least one service!\r\n\r\nBefore deleting "
    "this "
    "client, the administrator or the directors\r\nof the concerned services must first exclude him from the "
    "service staff.\r\n";
inline constexpr char kClientDeletedMessage[] = "This client's information has been deleted!";
inline constexpr char kEmployeeDeletedMessage[] = "This employee's information has been deleted!";

// ---- numbering

// Appends `row` to `clients` under the next CLIENT_NUM (eight digits, through
// the key allocator: never a duplicate, never a number a row still holds,
// deleted ones included). Returns the number given.
std::string appendPerson(xbase::Table& clients, xbase::Row& row);

// ---- the red marks

struct Marks {
  bool nom = false, prenom = false, compa = false, groupe = false, lieu = false;
  bool any() const { return nom || prenom || compa || groupe || lieu; }
  bool operator==(const Marks&) const = default;
};
// The marks of the card's row: empty last or first name, no company and,
// unless the company is the reserved one, no workgroup or workplace.
Marks mandatoryMarks(const xbase::Dataset& clients);
bool isOtherCompany(const QString& compNumb);

// ---- passwords

struct PasswordBoxes {
  QString password;      // E_PASSWORD
  QString confirm;       // E_Confirm_Pass
  bool changed = false;  // a key other than Enter was typed in either
};

enum class PasswordVerdict {
  Keep,        // the placeholder is still there: the stored password stays
  Store,       // a new password
  Clear,       // both boxes emptied: no password
  Differ,      // the two boxes disagree
  Empty,       // typed, but nothing is left once normalised: refused
  NotAllowed,  // a staff member's password, and the user is neither an administrator nor him
};
struct PasswordPlan {
  PasswordVerdict verdict = PasswordVerdict::Keep;
  QByteArray normalised;  // for Store
};
// What a save does with the boxes. `mayChange`: the user may set this
// person's password (see maySetPassword).
PasswordPlan planPassword(const PasswordBoxes& boxes, bool newCard, bool mayChange);
// A person holding a staff or administrator row has his password set only
// by an administrator or by himself; anyone else's by whoever edits the card.
bool maySetPassword(const shell::AppState& state, const QString& clientNum,
                    const std::vector<shell::StatusRow>& status);

// ---- saving

struct SaveResult {
  // ChangedElsewhere: another station changed the row since the card read
  // it; nothing was written (not even the password).
  enum Kind { Nothing, Refused, Saved, ChangedElsewhere } kind = Nothing;
  Marks marks;
  QString message;  // for Refused (and a new card saved with nothing typed)
  schema::RowChanges changes;  // for ChangedElsewhere
};
// The save button over the card's row (`clients` in edit for mode 'M', in
// insert for 'N'; `rowChanged`: the row has unsaved changes; `opened`: the
// row as the card read it, null for the row as stored now). On success the
// row is posted and left in edit, `opened` is it as saved, its password
// stored as the login reads it, and ModeFiche, NoClientChoisi and EmailUsager
// follow. `store` reads the staff rows and keeps the password hashes.
schema::RuleResult<SaveResult> saveCard(shell::AppState& state, xbase::Dataset& clients,
                                        shell::LoginStore& store, const PasswordBoxes& boxes, bool rowChanged,
                                        schema::StoredRow* opened = nullptr);

// ---- closing

enum class PersonCloseStep {
  Close,           // nothing changed: drop what was appended and close
  StayWithRedX,    // mode 'M' with a mark: the red-X message, the card stays
  AskQuitUnsaved,  // mode 'N' with a mark: kQuitUnfinishedQuestion
  AskSave,         // kSaveBeforeQuitQuestion
};
PersonCloseStep personCloseStep(bool newCard, bool changed, const Marks& marks);
// After Yes to kSaveBeforeQuitQuestion: the boxes differ, ask
// kQuitDifferingQuestion; otherwise save.
bool closeNeedsDifferQuestion(const PasswordBoxes& boxes);
// Cancels the card's pending row and goes back to NoClientChoisi.
schema::Outcome cancelCard(const shell::AppState& state, xbase::Dataset& clients);

// ---- picks

// The picker texts of the card's row.
QString companyText(const QString& name, const QString& adress, const QString& city);
QString workplaceText(const QString& num, const QString& name, const QString& company);
QString workgroupText(const QString& name, const QString& company);

struct CompanyPick {
  bool hidePickers = false;  // the reserved company: no workgroup, no workplace
  bool askAddress = false;   // the card has an address: kAddressQuestion decides
};
// Copies the company of `companies`' current row into the card's row; when
// the card's address box is empty the company's address comes along.
CompanyPick pickCompany(xbase::Dataset& clients, const xbase::Dataset& companies);
// The company's address, city, country, state, postal code, telephone and fax.
void copyCompanyAddress(xbase::Dataset& clients, const xbase::Dataset& companies);
void pickWorkgroup(xbase::Dataset& clients, const xbase::Dataset& workgroups);
void pickWorkplace(xbase::Dataset& clients, const xbase::Dataset& workplaces);

// ---- the card's pickers

// The pickers' tables: companies by name; workgroups and workplaces of the
// person's company only (every workplace when the all-workplaces box is
// ticked; no company: none).
struct CardLookups {
  xbase::Dataset& companies;
  xbase::Dataset& workgroups;
  xbase::Dataset& workplaces;
};
schema::Outcome openCardLookups(const QString& folder, const CardLookups& lookups, const QString& compNumb,
                                bool allWorkplaces);
schema::Outcome filterCardPlaces(const CardLookups& lookups, const QString& compNumb, bool allWorkplaces);
void closeCardLookups(const CardLookups& lookups);

// ---- the list


// The question before deleting the list's current person.
QString deleteQuestion(const xbase::Dataset& list);
struct PersonDeleteResult {
  bool deleted = false;
  std::vector<shell::StatusRow> staffRows;  // why not: his rights
};
// Deletes the list's current person unless he holds any staff or
// administrator row.
schema::RuleResult<PersonDeleteResult> deletePerson(xbase::Dataset& list, shell::LoginStore& store);

// ---- the read-only card

struct ReadOnlyCard {
  QString caption;
  int red = 0, green = 0, blue = 0;
  QString nameLine, serviceLabel, serviceLine, officeLine, cityLine;
};
ReadOnlyCard readOnlyCard(const xbase::Dataset& clients, bool ficheEmploye, const QString& nomService,
                          const QString& compagnieService);
// Finds the person for the read-only card; the message when he is gone.
schema::RuleResult<bool> locatePerson(xbase::Dataset& clients, const QString& noClientFicheDet,
                                      bool caseInsensitive);

// What the note editor accepted (as RTF; the editor holds it to
// kNoteLimit visible characters), posted to the person's row at once: the
// card itself edits nothing else.
inline constexpr int kNoteLimit = 10000;
schema::Outcome saveNote(xbase::Dataset& clients, const QString& note);

}  // namespace velm::directory
