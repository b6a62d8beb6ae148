#pragma once
// The planned-request list's rules: its selections, the condition each puts
// on the service's schedule table (typed, a key never becomes expression
// text), and the keys it keeps between a choice and the next showing.
#include <QString>
#include <optional>
#include <vector>

#include "xbase/predicate.h"

namespace velm::planning {

// The list's grid columns.
struct PlannedColumn {
  const char* field;
  int widthChars;
  const char* title;
};
const std::vector<PlannedColumn>& plannedColumns();

enum class Lookup { None, Client, Company, Workgroup, Employee, Supplier, Workplace };

struct Selection {
  QString text;    // as the combo lists it
  QString code;    // SelectionMode
  Lookup lookup;   // the lookup that a choice then needs
  QString prompt;  // the label above the lookup; empty when hidden
};
// The nine selections in the combo's order.
const std::vector<Selection>& selections();
// The selection of a code, or of the staff list's employee codes ("CE"
// shows the client lookup...); nullopt for an unknown code.
std::optional<Selection> selectionOf(const QString& selectionMode);

// The keys the list's lookups chose. The list's own: the SelectedEmployee
// that the login sets for the other windows is never touched.
struct PlannedKeys {
  QString client, company, workgroup, employee, supplier, workplace;
  bool operator==(const PlannedKeys&) const = default;
};

// A choice of `key` in `lookup`: it stores its key and empties the others,
// the employee's key apart, which follows the role (`role`), the code
// (`selectionMode`, "C" or "CE" for the client) and the user's number.
void choose(PlannedKeys& keys, Lookup lookup, const QString& key, QChar role, const QString& selectionMode,
            const QString& noClient);

// The condition of a selection without lookup ("X" undetermined, "Z"
// finished), or of a lookup's choice of `key`. nullopt: every row ("T").
// An employee (role E) sees, after a workplace, workgroup, company or
// supplier choice, and after a client choice in "CE", only the schedules
// assigned to himself (`noClient`).
std::optional<xbase::Predicate> selectionFilter(const xbase::Schema& schedules, Lookup lookup,
                                                const QString& code, const QString& key, QChar role,
                                                const QString& selectionMode, const QString& noClient);

}  // namespace velm::planning
