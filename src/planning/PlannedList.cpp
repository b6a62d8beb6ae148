/*
 * Holds the planned-request list's fixed tables and the rules that turn a user's selection into
 * keys and a schedule filter. selectionOf maps a combo code to its Selection. choose records the
 * key picked in that selection's lookup. selectionFilter builds, from the same lookup, code, key,
 * role and mode, the typed predicate applied to the schedule table.
 */
#include "planning/PlannedList.h"

#include "planning/Periodicity.h"
#include "planning/Schedule.h"
#include "platform/cp1252.h"

namespace velm::planning {

const std::vector<PlannedColumn>& plannedColumns() {
  // Each entry is a schedule field, its grid width in characters and its column title.
  static const std::vector<PlannedColumn> columns = {{"NO1", 7, "NO."},
                                                     {"L_NAME", 15, "Name"},
                                                     {"F_NAME", 15, "First name"},
                                                     {"COMPAGNY", 23, "Company"},
                                                     {"OBJET", 31, "Object"},
                                                     {"LOCAT_NUMB", 10, "No. local"},
                                                     {"LOCATION", 30, "Workplaces"}};
  return columns;
}

const std::vector<Selection>& selections() {
  // The entries with Lookup::None have an empty prompt and select by their code alone in
  // selectionFilter.
  static const std::vector<Selection> items = {
      {QStringLiteral("Client"), QStringLiteral("C"), Lookup::Client, QStringLiteral(" Select the client :")},
      {QStringLiteral("Customer company"), QStringLiteral("K"), Lookup::Company,
       QStringLiteral(" Select the company : ")},
      {QStringLiteral("Workgroup"), QStringLiteral("D"), Lookup::Workgroup,
       QStringLiteral(" Select the group :")},
      {QStringLiteral("Service employee"), QStringLiteral("E"), Lookup::Employee,
       QStringLiteral(" Select the employee :")},
      {QStringLiteral("External supplier"), QStringLiteral("F"), Lookup::Supplier,
       QStringLiteral(" Select the supplier :  ")},
      {QStringLiteral("Delayed at an indeterminate date"), QStringLiteral("X"), Lookup::None, QString()},
      {QStringLiteral("Workplace"), QStringLiteral("L"), Lookup::Workplace,
       QStringLiteral(" Select the workplace :")},
      {QStringLiteral("Periodicity finished"), QStringLiteral("Z"), Lookup::None, QString()},
      {QStringLiteral("All the planned requests"), QStringLiteral("T"), Lookup::None, QString()}};
  return items;
}

std::optional<Selection> selectionOf(const QString& selectionMode) {
  // The staff list's employee codes show the lookup of their plain code.
  QString code = selectionMode;
  // A two-character code whose E follows C, K, D, L or T drops the E: "CE" finds "C" and "TE"
  // finds "T". "EE" stays unknown.
  if (code.size() == 2 && code.endsWith(u'E') && QStringLiteral("CKDLT").contains(code.front())) code.chop(1);
  for (const Selection& s : selections())
    if (s.code == code) return s;
  return std::nullopt;
}

void choose(PlannedKeys& keys, Lookup lookup, const QString& key, QChar role, const QString& selectionMode,
            const QString& noClient) {
  const bool employee = role == u'E';
  // Every key is reset except the employee's, which each case below then keeps, replaces or
  // clears.
  const QString keptEmployee = keys.employee;
  keys = PlannedKeys{};
  keys.employee = keptEmployee;
  switch (lookup) {
    case Lookup::Client:
      keys.client = key;
      // For a client, the employee key depends only on the mode: the user's number in "CE", empty
      // otherwise, whatever the role.
      keys.employee = selectionMode == QLatin1String("CE") ? noClient : QString();
      break;
    case Lookup::Workplace:
      keys.workplace = key;
      if (employee) keys.employee = noClient;
      break;
    case Lookup::Workgroup:
      keys.workgroup = key;
      // A non-employee's workgroup or supplier choice clears the employee key, while an employee
      // keeps the previous one.
      if (!employee) keys.employee.clear();
      break;
    case Lookup::Company:
      keys.company = key;
      if (employee) keys.employee = noClient;
      break;
    case Lookup::Supplier:
      keys.supplier = key;
      if (!employee) keys.employee.clear();
      break;
    case Lookup::Employee:
      keys.employee = key;
      break;
    case Lookup::None:
      keys.employee.clear();
      break;
  }
}

std::optional<xbase::Predicate> selectionFilter(const xbase::Schema& schedules, Lookup lookup,
                                                const QString& code, const QString& key, QChar role,
                                                const QString& selectionMode, const QString& noClient) {
  using xbase::Predicate;
  const auto equals = [&](const char* field, const QString& value) {
    // Values are trimmed and converted to Windows-1252 before the comparison, which matches them
    // whole, so a key's prefix or an empty key finds nothing.
    return Predicate::equals(schedules, field, cp1252::fromUnicodeStd(value.trimmed()));
  };
  const auto dueOn = [&](DayCount sentinel) {
    return Predicate::equals(schedules, "SH_D_COMP", dateValue(sentinel));
  };
  const char* field = nullptr;
  switch (lookup) {
    case Lookup::None:
      // "Z" and "X" compare the due date with the finished and undetermined sentinels. Any other
      // code without a lookup, such as "T", applies no filter.
      if (code == QLatin1String("Z")) return dueOn(kNoMoreOccurrence);
      if (code == QLatin1String("X")) return dueOn(kUndeterminedDate);
      return std::nullopt;
    case Lookup::Client:
      field = "CLIENT_NUM";
      break;
    case Lookup::Company:
      field = "NO_COMPAGN";
      break;
    case Lookup::Workgroup:
      field = "DEP_AUTO";
      break;
    case Lookup::Employee:
      // An employee choice filters on the assignee alone and never takes the role restriction
      // below.
      return equals("ASS_LF_NUM", key);
    case Lookup::Supplier:
      field = "SUPPLI_NUM";
      break;
    case Lookup::Workplace:
      field = "LOC_AUTO";
      break;
  }
  Predicate p = equals(field, key);
  // Role E narrows every lookup except the client to the user's own schedules, and narrows the
  // client too in "CE". For example, a workplace choice then also requires ASS_LF_NUM to equal
  // noClient.
  const bool restricted = role == u'E' && (lookup != Lookup::Client || selectionMode == QLatin1String("CE"));
  if (restricted) p = std::move(p) && equals("ASS_LF_NUM", noClient);
  return p;
}

}  // namespace velm::planning
