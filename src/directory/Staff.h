#pragma once
// Roles held in services (table statusem): directors, employees and
// receptionists of one service, and the system administrators. Plain rules
// over the data folder's tables; the staff and administrator windows call
// them and show what they return.
//
// Each rule reads the rows afresh under the table's append lock, so two
// stations nominating the same person at once still leave one row. The
// acting user's rights are read from the same rows: only an administrator,
// or a director of the service concerned, changes a service's staff, and
// only an administrator changes the administrators.
#include <QChar>
#include <QString>
#include <cstdint>
#include <vector>

#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "shell/core/LoginStore.h"

namespace velm::directory {

inline constexpr char kAdminServiceName[] = "Admin Velmorant";

inline constexpr char kAlreadyDirectorMessage[] =
    "This user has already been nominated as a director in this service";
inline constexpr char kAlreadyEmployeeMessage[] =
    "This user has already been nominated as an employee in this service";
inline constexpr char kAlreadyReceptionistMessage[] =
    "This user has already been nominated as a receptionist in this service";
inline constexpr char kAlreadyAdministratorMessage[] =
    "This user has already been nominated as a administrator";
inline constexpr char kLastAdministratorMessage[] = "You cannot delete all the administrators of Velmorant!";
inline constexpr char kStaffRightsMessage[] =
    "Only an administrator or a director of this service\r\ncan change its staff.";
inline constexpr char kAdministratorRightsMessage[] = "Only an administrator can change the administrators.";
inline constexpr char kPersonGoneMessage[] = "This client's information has been deleted!";

// The service whose staff is managed, as the process-wide state names it.
struct StaffService {
  QString code;     // CodeService
  QString number;   // NoService of the user, written as SERVICE_NU
  QString name;     // NomService
  QString company;  // CompagnieService
};
StaffService serviceOf(const shell::AppState& state);

// The role letter a person's rows give: "A" > "D" > "E" > "R", "C" when he
// holds none.
QString userTypeOf(const QString& clientNum, const std::vector<shell::StatusRow>& rows);

// Whether `user` may nominate and remove the staff of service `code`: he is
// an administrator, or a director of that service.
bool mayManageStaff(const QString& user, const QString& code, const std::vector<shell::StatusRow>& rows);
// Whether `user` may nominate and remove administrators.
bool mayManageAdministrators(const QString& user, const std::vector<shell::StatusRow>& rows);

// What a nomination or a removal came to.
struct StaffChange {
  bool changed = false;     // a row was added or deleted
  QString message;          // to show (information): a refusal or a repeated nomination
  std::uint32_t recno = 0;  // the person's row of the role afterwards (0: none)
};

// Nominates person `clientNum` as `letter` ('D', 'E' or 'R') of `service`,
// on behalf of `user`. A row that exists already is not added again (the
// message says so). His rows of the other two letters in this service are
// deleted, and his USER_TYPE follows his remaining rows.
schema::RuleResult<StaffChange> nominate(const QString& folder, const QString& user,
                                         const StaffService& service, const QString& clientNum, QChar letter);

// Deletes staff row `recno` of statusem, provided it is still the row of
// `clientNum` with `letter` in `service` (otherwise nothing happens and
// nothing is said); the person's USER_TYPE follows his remaining rows.
schema::RuleResult<StaffChange> removeStaff(const QString& folder, const QString& user,
                                            const StaffService& service, std::uint32_t recno,
                                            const QString& clientNum, QChar letter);

// Makes person `clientNum` an administrator (COMPAGNY from the organisation's
// card, enregist).
schema::RuleResult<StaffChange> nominateAdministrator(const QString& folder, const QString& user,
                                                      const QString& clientNum);

// Deletes administrator row `recno`, provided it is still the "A" row of
// `clientNum`; refused while fewer than two administrators remain.
schema::RuleResult<StaffChange> removeAdministrator(const QString& folder, const QString& user,
                                                    std::uint32_t recno, const QString& clientNum);

// The rows of statusem of the folder, deleted ones left out.
schema::RuleResult<std::vector<shell::StatusRow>> staffRows(const QString& folder);

}  // namespace velm::directory
