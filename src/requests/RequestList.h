#pragma once
// The staff request list's rules: the filter state every list and report
// reads, the check boxes that feed it, and the query it makes of a service's
// request table. Every condition is built from typed values (a key, a code
// or a name never becomes expression text), keys compare exactly with
// trailing blanks ignored, and an employee's list is always restricted to
// the requests assigned to him, whatever a shared selection value holds.
//
// The list walks the table's NO_DESC tag (newest first) with the condition
// as a filter, so a screen of rows costs a screen of records, not a sort of
// the whole table.
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "xbase/dataset.h"
#include "xbase/predicate.h"
#include "xbase/walk.h"

namespace velm::requests {

// The filter state of the list: process-wide, kept when the window closes,
// shared with the planned-request list (SelectionMode and the keys).
struct RequestListFilter {
  QString SelectionMode;
  QDate VDEBUT, VFIN;
  int VIMMEDIAT = 0, VURGENT = 0, VNORMALE = 0, VREJECT1 = 0;
  int VFACTURABLE = 0, FFACTURABLE = 0;
  int VTERM = 0, VNTERM = 0, VASS = 0, VNASS = 0;
  bool COMPTETERM = false, COMPTENTERM = false, COMPTEASIGN = false;
  QString SelectedClient, SelectedCompany, SelectedWorkgroup, SelectedWorkplace, SelectedPlaceKey,
      SelectedSupplier, SelectedWorkgroupCompany;
  bool FiltersChanged = false;

  // The client, company, workgroup, workplace and supplier keys emptied.
  void clearKeys();
};

// The state of this process.
RequestListFilter& requestListFilter();

// ---------------------------------------------------------------- modes

enum class Mode { All, Client, Company, Workgroup, Employee, Supplier, Workplace, Unknown };

// The mode of a code: "T"/"TE", "C"/"CE", ... "E", "F"; Unknown for any
// other (the planned-request list's own codes among them).
Mode modeOf(const QString& code);
// True for the codes "TE", "CE", "KE", "DE", "LE".
bool isEmployeeCode(const QString& code);

struct ModeItem {
  QString text;  // as the mode combo lists it
  QString code;
};
// The mode combo's items for a role letter, in order.
std::vector<ModeItem> modeItems(QChar role);
// The mode a showing starts in: "T" for directors, administrators and
// receptionists, "TE" for anyone else.
QString startMode(QChar role);
// The prompt beside the mode's lookup; empty for "T" and "TE".
QString modePrompt(Mode mode);

struct ListColumn {
  const char* field;
  int widthChars;
  const char* title;
};
// The grid's columns in a mode (the "T" layout for Unknown).
std::vector<ListColumn> gridColumns(Mode mode);

// ---------------------------------------------------------------- filter boxes

struct StateBoxes {
  bool assigned = true, unassigned = true, finished = true, notFinished = true;
  bool operator==(const StateBoxes&) const = default;
};
enum class StateBox { Assigned, Unassigned, Finished, NotFinished };

// The boxes after a click on `box`: the clicked box toggles, then each box's
// own rule runs, and a box a rule ticks or unticks runs its rule in turn.
StateBoxes clickStateBox(StateBoxes before, StateBox box);

// The state codes and report flags of the four boxes. A combination other
// than the six the boxes can stand in gives the codes 0 (nothing listed),
// COMPTENTERM and COMPTEASIGN false, COMPTETERM as it was.
void SetSeeCondition(const StateBoxes& boxes, RequestListFilter& filter);

struct PriorityBoxes {
  bool immediate = true, urgent = true, normal = true, rejected = true;
};
enum class PriorityBox { Immediate, Urgent, Normal, Rejected };
// A click on a priority box: false (the box is ticked again) when it would
// leave all four unticked. Sets the codes and FiltersChanged.
bool clickPriorityBox(PriorityBoxes& boxes, PriorityBox box, RequestListFilter& filter);
inline constexpr char kOnePriorityText[] = "You must check at least one check-box in the priorities section.";

struct BillableBoxes {
  bool billable = true, notBillable = true;
};
// A click on "Billable" (`billable` true) or "Not billable": unticking one
// ticks the other. Sets the codes and FiltersChanged.
void clickBillableBox(BillableBoxes& boxes, bool billable, RequestListFilter& filter);

// A fresh opening: every box ticked and their codes, the keys kept.
void freshFilters(RequestListFilter& filter);
// The dates of every showing: today less one year to today plus twelve
// months (the day kept, or the month's last day when it is shorter).
void showDates(RequestListFilter& filter, const QDate& today);

// ---------------------------------------------------------------- the query

// What a query selects, as values: tests read it, toPredicate() builds it.
struct KeyPart {
  const char* field;
  QString key;
  // By the field's name: the same literal can have two addresses.
  bool operator==(const KeyPart& o) const { return std::string_view(field) == o.field && key == o.key; }
};
struct ListQuery {
  std::vector<int> priorities, states, charges;  // empty: no such part
  std::optional<QDate> from, to;                 // the date part
  std::optional<int> stateBelow;                 // "SEE_REQ < n" (the first list)
  std::vector<KeyPart> keys;                     // the mode's key and the employee restriction
};

// The first list an opener shows: every request of the service (an
// employee: every request assigned to him).
ListQuery openingQuery(const shell::AppState& state);

// The refresh of `mode` from the filter state; nullopt for an Unknown mode
// (nothing runs and the list keeps its rows). For an employee user the
// restriction to his own number (NoClient) is always added.
std::optional<ListQuery> refreshQuery(const RequestListFilter& filter, const shell::AppState& state,
                                      const QString& mode);

xbase::Predicate toPredicate(const ListQuery& query, const xbase::Schema& schema);

// The service's request table (code + "REQ") opened on `list` in newest-first
// order, every row of it; the grid lists a query's rows through a walk.
schema::Outcome openList(xbase::Dataset& list, const QString& folder, const QString& codeService,
                         const xbase::OpenOptions& options = {});
// Filters the open list to `query`'s rows (a report walks them); the list
// stands on its first row.
schema::Outcome runQuery(xbase::Dataset& list, const ListQuery& query);

// The rows of a query, newest first, a batch at a time, as the grid asks
// for them: a walk of the NO_DESC tag (xbase::RowWalk), so a screen costs a
// few reads however large the table, and a query that admits few rows
// reads the table in large blocks, not record by record.
class RequestWalk {
 public:
  RequestWalk(xbase::Table& table, const ListQuery& query);
  ~RequestWalk();
  RequestWalk(const RequestWalk&) = delete;
  RequestWalk& operator=(const RequestWalk&) = delete;

  // Up to `count` more rows (fewer at the end), or the engine's error that
  // refused them (the walk then stands where it was).
  xbase::Result<xbase::RowWalk::Rows> next(int count) { return walk_->next(count); }
  bool atEnd() const { return walk_->atEnd(); }
  // Up to `count` rows before the ones given, the nearest first.
  xbase::Result<xbase::RowWalk::Rows> prior(int count) { return walk_->prior(count); }
  bool atStart() const { return walk_->atStart(); }
  // No rows forward; the prior ones start with the last.
  xbase::Result<void> startAtEnd() { return walk_->startAtEnd(); }

 private:
  std::unique_ptr<xbase::RowWalk> walk_;
};

// Deletes the list's current request (directors and administrators only:
// false for any other role, nothing deleted). The list moves on.
schema::RuleResult<bool> deleteRequest(xbase::Dataset& list, QChar role);
inline constexpr char kDeleteQuestion[] = "Would you like to delete this work order?";
bool canDelete(QChar role);

// ---------------------------------------------------------------- reports

// The report template for a mode and type (full: "Full report"); empty for
// an Unknown mode.
QString reportTemplate(const QString& mode, bool full);
// The message when the mode's key is not chosen: from the print button
// (`print`) or the preview button; empty when the report may be made.
QString reportSelectionMessage(const QString& mode, bool keyChosen, bool print);

}  // namespace velm::requests
