/*
 * Backs the request list window. A code names a listing mode, and the mode picks the grid columns,
 * key field, prompt and report template. Clicks on the filter boxes fill the shared
 * RequestListFilter with numeric codes. refreshQuery turns that filter and the app state into a
 * ListQuery, and toPredicate turns the query into an xbase predicate. runQuery sets that predicate
 * on the dataset openList opened on the service's table in NO_DESC order, while RequestWalk walks
 * the same predicate over a table directly; openList must come first, since runQuery fails on a
 * closed list.
 */
#include "requests/RequestList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/cp1252.h"
#include "xbase/cdx_index.h"
#include "xbase/tag_ordering.h"

namespace velm::requests {

using xbase::Compare;
using xbase::Predicate;
using xbase::Value;

void RequestListFilter::clearKeys() {
  SelectedClient.clear();
  SelectedCompany.clear();
  SelectedWorkgroup.clear();
  SelectedWorkplace.clear();
  SelectedSupplier.clear();
}

// One filter for every caller, built on first use and kept until the program ends.
RequestListFilter& requestListFilter() {
  static RequestListFilter filter;
  return filter;
}

// ---------------------------------------------------------------- modes

Mode modeOf(const QString& code) {
  // A code and its E-suffixed twin name the same mode; the suffix only marks an employee's list
  // (see isEmployeeCode), and any other code gives Unknown.
  static const struct {
    const char* code;
    Mode mode;
  } kCodes[] = {{"T", Mode::All},        {"TE", Mode::All},       {"C", Mode::Client},
                {"CE", Mode::Client},    {"K", Mode::Company},    {"KE", Mode::Company},
                {"D", Mode::Workgroup},  {"DE", Mode::Workgroup}, {"L", Mode::Workplace},
                {"LE", Mode::Workplace}, {"E", Mode::Employee},   {"F", Mode::Supplier}};
  for (const auto& c : kCodes)
    if (code == QLatin1String(c.code)) return c.mode;
  return Mode::Unknown;
}

// Two letters ending in E: "CE" is one, while "E" alone, the employee mode, is not.
bool isEmployeeCode(const QString& code) { return code.size() == 2 && code.endsWith(u'E'); }

// An employee (role E) gets the E-suffixed codes and never the employee or supplier modes, which
// only roles D and A see; those two sit between workgroups and workplaces, so "All the requests"
// stays last.
std::vector<ModeItem> modeItems(QChar role) {
  const bool employee = role == u'E';
  const bool full = role == u'D' || role == u'A';
  const QString suffix = employee ? QStringLiteral("E") : QString();
  std::vector<ModeItem> items = {{QStringLiteral("Clients"), "C" + suffix},
                                 {QStringLiteral("Customer companies"), "K" + suffix},
                                 {QStringLiteral("Workgroups"), "D" + suffix}};
  if (full) {
    items.push_back({QStringLiteral("Employees"), QStringLiteral("E")});
    items.push_back({QStringLiteral("External suppliers"), QStringLiteral("F")});
  }
  items.push_back({QStringLiteral("Workplaces"), "L" + suffix});
  items.push_back({QStringLiteral("All the requests"), "T" + suffix});
  return items;
}

// D, A and R start on all requests; any other role starts on TE, the employee's all-requests code.
QString startMode(QChar role) {
  return role == u'D' || role == u'A' || role == u'R' ? QStringLiteral("T") : QStringLiteral("TE");
}

QString modePrompt(Mode mode) {
  switch (mode) {
    case Mode::Client:
      return QStringLiteral(" Select the client :");
    case Mode::Company:
      return QStringLiteral(" Select the company : ");
    case Mode::Workgroup:
      return QStringLiteral(" Select the workgroup :");
    case Mode::Workplace:
      return QStringLiteral(" Select the workplace :");
    case Mode::Employee:
      return QStringLiteral(" Select the employee :");
    case Mode::Supplier:
      return QStringLiteral(" Select the supplier :  ");
    default:
      return {};
  }
}

// Every mode starts with number, request date and finish date and ends with object and billable;
// between them, the key modes show their key's name, and All, Client and Unknown show name, first
// name and company.
std::vector<ListColumn> gridColumns(Mode mode) {
  std::vector<ListColumn> c = {{"NO1", 7, "NO."}, {"DATEREQ", 7, "Date"}, {"DATE_EXEC", 7, "Finished"}};
  const ListColumn name{"L_NAME", 15, "Name"}, first{"F_NAME", 15, "First name"};
  switch (mode) {
    case Mode::Company:
      c.insert(c.end(), {{"COMPAGNY", 25, "Company"}, name, first});
      break;
    case Mode::Workgroup:
      c.insert(c.end(), {{"DEPART_NAM", 20, "Workgroup"}, name, first});
      break;
    case Mode::Employee:
      c.insert(c.end(), {{"ASSIGN_L_N", 15, "Name"}, {"ASSIGN_F_N", 15, "First name"}});
      break;
    case Mode::Supplier:
      c.insert(c.end(), {{"SUPLI_NAME", 25, "Supplier"}, name, first});
      break;
    case Mode::Workplace:
      c.insert(c.end(), {{"LOCAT_NUMB", 10, "No. Locale"}, {"LOCATION", 25, "Workplace"}, name, first});
      break;
    default:
      c.insert(c.end(), {name, first, {"COMPAGNY", 25, "Company"}});
      break;
  }
  c.insert(c.end(), {{"OBJET", 45, "Object"}, {"CHARGE", 10, "Billable"}});
  return c;
}

// ---------------------------------------------------------------- filter boxes

namespace {

// The boxes' click rules. Ticking or unticking a box from a rule runs that
// box's own rule, as a click would; a box set to what it holds runs nothing.
class StateRules {
 public:
  // Works on a copy; click() returns the boxes once every rule it set off has run.
  explicit StateRules(StateBoxes b) : b_(b) {}
  StateBoxes click(StateBox box) {
    flip(box);
    rule(box);
    return b_;
  }

 private:
  // NotFinished falls out of the switch to the last return, so every enumerator maps to a field.
  bool& at(StateBox box) {
    switch (box) {
      case StateBox::Assigned:
        return b_.assigned;
      case StateBox::Unassigned:
        return b_.unassigned;
      case StateBox::Finished:
        return b_.finished;
      case StateBox::NotFinished:
        break;
    }
    return b_.notFinished;
  }
  void flip(StateBox box) { at(box) = !at(box); }
  void set(StateBox box, bool value) {
    // Setting a box to what it already holds ends the chain here, so rules only run for real
    // changes.
    if (at(box) == value) return;
    at(box) = value;
    // A chain of rules always settles within a few steps; the guard keeps a
    // combination outside the six from looping.
    if (++depth_ > 16) return;
    rule(box);
  }
  // Together the cases keep at least one of Assigned/Unassigned and one of Finished/NotFinished
  // ticked, Finished only with Assigned, and Unassigned only with NotFinished; e.g. ticking
  // Finished with NotFinished off forces Assigned on and Unassigned off.
  void rule(StateBox box) {
    switch (box) {
      case StateBox::Assigned:
        if (!b_.assigned && !b_.unassigned) set(StateBox::Unassigned, true);
        if (!b_.assigned && b_.finished) set(StateBox::Finished, false);
        break;
      case StateBox::Unassigned:
        if (!b_.assigned && !b_.unassigned) {
          set(StateBox::Assigned, true);
          set(StateBox::NotFinished, true);
        }
        if (b_.unassigned) set(StateBox::NotFinished, true);
        break;
      case StateBox::Finished:
        if (b_.finished && !b_.notFinished) {
          set(StateBox::Assigned, true);
          set(StateBox::Unassigned, false);
        }
        if (!b_.finished && !b_.notFinished) set(StateBox::NotFinished, true);
        if (b_.finished == b_.notFinished) set(StateBox::Assigned, true);
        break;
      case StateBox::NotFinished:
        if (!b_.notFinished) set(StateBox::Unassigned, false);
        if (!b_.finished && b_.notFinished) {
          set(StateBox::Assigned, true);
          set(StateBox::Unassigned, true);
        }
        if (!b_.finished && !b_.notFinished) set(StateBox::Finished, true);
        if (b_.finished == b_.notFinished) {
          set(StateBox::Assigned, true);
          set(StateBox::Unassigned, true);
        }
        break;
    }
  }

  StateBoxes b_;
  // Counts every set that ran a rule during this click, never decreasing, so past 16 such sets in
  // one click no further rule runs.
  int depth_ = 0;
};

}  // namespace

// Each kMoves entry gives the four results of clicking each box from one of the six combinations;
// after[] is indexed by the StateBox's numeric value, so its columns follow the enumerators'
// order.
StateBoxes clickStateBox(StateBoxes before, StateBox box) {
  // The boxes always stand in one of six combinations, and what a click
  // leaves is this table: the joint effect of the rules as the windows
  // showed it. The rules alone, run in turn, disagree with it in one cell
  // (Assigned clicked on "Assigned, Finished"), so they serve only a
  // combination outside the six.
  static const struct {
    StateBoxes before;
    StateBoxes after[4];
  } kMoves[] = {
      {{1, 1, 1, 1}, {{0, 1, 0, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 0}}},
      {{1, 1, 0, 1}, {{0, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 0}}},
      {{1, 0, 1, 1}, {{0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 1, 0}}},
      {{1, 0, 1, 0}, {{0, 1, 0, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}}},
      {{1, 0, 0, 1}, {{0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {1, 0, 1, 0}}},
      {{0, 1, 0, 1}, {{1, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}}},
  };
  for (const auto& m : kMoves)
    if (m.before == before) return m.after[static_cast<int>(box)];
  // A combination missing from the table falls back to running the rules.
  return StateRules(before).click(box);
}

// Each of the six box combinations sets the four SEE_REQ codes the query tests (VTERM, VNTERM,
// VASS, VNASS) and the COMPTE flags; a repeated code only narrows what anyOf matches. A
// combination outside the six zeroes the four codes.
void SetSeeCondition(const StateBoxes& b, RequestListFilter& f) {
  struct Row {
    StateBoxes boxes;
    int term, nterm, ass, nass;
    bool compteTerm, compteNterm, compteAsign;
  };
  static const Row kRows[] = {
      {{true, true, true, true}, 7, 1, 5, 3, true, true, true},
      {{true, true, false, true}, 2, 1, 5, 3, false, true, true},
      {{true, false, true, true}, 7, 7, 5, 2, true, true, true},
      {{true, false, true, false}, 7, 2, 2, 2, true, false, true},
      {{true, false, false, true}, 2, 2, 5, 5, false, true, true},
      {{false, true, false, true}, 2, 1, 3, 3, false, true, false},
  };
  for (const Row& r : kRows) {
    if (!(r.boxes == b)) continue;
    f.VTERM = r.term;
    f.VNTERM = r.nterm;
    f.VASS = r.ass;
    f.VNASS = r.nass;
    f.COMPTETERM = r.compteTerm;
    f.COMPTENTERM = r.compteNterm;
    f.COMPTEASIGN = r.compteAsign;
    return;
  }
  f.VTERM = f.VNTERM = f.VASS = f.VNASS = 0;
  f.COMPTENTERM = f.COMPTEASIGN = false;
}

// Index i picks both the box's flag and its priority code; a ticked box's code is i itself, as
// freshFilters sets (immediate 0, urgent 1, normal 2, rejected 3), and an unticked one's is 9.
// Unticking the last ticked box is undone and returns false: with only urgent ticked, clicking it
// leaves it ticked with VURGENT 1.
bool clickPriorityBox(PriorityBoxes& boxes, PriorityBox box, RequestListFilter& f) {
  f.FiltersChanged = true;
  bool* ticked[] = {&boxes.immediate, &boxes.urgent, &boxes.normal, &boxes.rejected};
  int* codes[] = {&f.VIMMEDIAT, &f.VURGENT, &f.VNORMALE, &f.VREJECT1};
  const auto i = static_cast<std::size_t>(box);
  *ticked[i] = !*ticked[i];
  const bool refused = !boxes.immediate && !boxes.urgent && !boxes.normal && !boxes.rejected;
  if (refused) *ticked[i] = true;
  *codes[i] = *ticked[i] ? static_cast<int>(i) : 9;
  return !refused;
}

// At least one box stays ticked, since unticking one ticks the other; e.g. unticking billable from
// both ticked gives VFACTURABLE 9 and FFACTURABLE 0, so the CHARGE test keeps rows whose CHARGE is
// 0 or 9.
void clickBillableBox(BillableBoxes& boxes, bool billable, RequestListFilter& f) {
  f.FiltersChanged = true;
  bool& mine = billable ? boxes.billable : boxes.notBillable;
  bool& other = billable ? boxes.notBillable : boxes.billable;
  mine = !mine;
  if (!mine) other = true;
  f.VFACTURABLE = boxes.billable ? 1 : 9;
  f.FFACTURABLE = boxes.notBillable ? 0 : 9;
}

// Sets every priority and billing code to its ticked value, then the state codes from
// SetSeeCondition for a default StateBoxes.
void freshFilters(RequestListFilter& f) {
  f.VIMMEDIAT = 0;
  f.VURGENT = 1;
  f.VNORMALE = 2;
  f.VREJECT1 = 3;
  f.VFACTURABLE = 1;
  f.FFACTURABLE = 0;
  SetSeeCondition(StateBoxes{}, f);
}

// Shows requests from a year back to twelve months ahead; QDate clamps at month ends, so from
// 2024-02-29 the bounds are 2023-02-28 and 2025-02-28.
void showDates(RequestListFilter& f, const QDate& today) {
  f.VDEBUT = today.addYears(-1);
  f.VFIN = today.addMonths(12);
}

// ---------------------------------------------------------------- the query

namespace {

// The field a mode's key is matched against; All and Unknown return nullptr, so no key is added.
const char* keyField(Mode mode) {
  switch (mode) {
    case Mode::Client:
      return "CLIENT_NUM";
    case Mode::Company:
      return "NO_COMPAGN";
    case Mode::Workgroup:
      return "DEP_AUTO";
    case Mode::Workplace:
      return "LOC_AUTO";
    case Mode::Employee:
      return "ASS_LF_NUM";
    case Mode::Supplier:
      return "SUPPLI_NUM";
    default:
      return nullptr;
  }
}

// Returns a reference, so a static empty string serves modes without a key; the employee mode
// reads the app state's selection, the others read the filter's.
const QString& modeKey(const RequestListFilter& f, const shell::AppState& s, Mode mode) {
  static const QString none;
  switch (mode) {
    case Mode::Client:
      return f.SelectedClient;
    case Mode::Company:
      return f.SelectedCompany;
    case Mode::Workgroup:
      return f.SelectedWorkgroup;
    case Mode::Workplace:
      return f.SelectedPlaceKey;
    case Mode::Employee:
      return s.SelectedEmployee;
    case Mode::Supplier:
      return f.SelectedSupplier;
    default:
      return none;
  }
}

// The employee's own restriction: his client number from the login, never a
// shared selection value another window may have changed.
void restrictEmployee(ListQuery& q, const shell::AppState& s) {
  if (s.role() == u'E') q.keys.push_back({"ASS_LF_NUM", s.NoClient});
}

// Starts from never and ORs one equality per code, so an empty list would match nothing;
// toPredicate calls it only for lists that are not empty.
Predicate anyOf(const xbase::Schema& schema, const char* field, const std::vector<int>& codes) {
  Predicate p = Predicate::never();
  for (int c : codes) p = std::move(p) || Predicate::equals(schema, field, Value::numeric(c));
  return p;
}

}  // namespace

// Before any box is clicked, the list shows rows with SEE_REQ below 8, plus the employee's own
// restriction.
ListQuery openingQuery(const shell::AppState& s) {
  ListQuery q;
  q.stateBelow = 8;
  restrictEmployee(q, s);
  return q;
}

// An unknown code gives no query; the priority and state codes go in as their boxes left them, 9
// and 0 included, and a key mode adds its field equal to the selected key.
std::optional<ListQuery> refreshQuery(const RequestListFilter& f, const shell::AppState& s,
                                      const QString& code) {
  const Mode mode = modeOf(code);
  if (mode == Mode::Unknown) return std::nullopt;
  ListQuery q;
  q.priorities = {f.VNORMALE, f.VURGENT, f.VREJECT1, f.VIMMEDIAT};
  q.states = {f.VTERM, f.VNTERM, f.VASS, f.VNASS};
  q.charges = {f.FFACTURABLE, f.VFACTURABLE};
  // An empty date bounds nothing.
  if (f.VDEBUT.isValid()) q.from = f.VDEBUT;
  if (f.VFIN.isValid()) q.to = f.VFIN;
  if (const char* field = keyField(mode)) q.keys.push_back({field, modeKey(f, s, mode)});
  restrictEmployee(q, s);
  return q;
}

// Each part is ANDed onto always, so an empty query matches every row; the date bounds are
// inclusive, and keys are compared as the CP1252 bytes of the key string.
Predicate toPredicate(const ListQuery& q, const xbase::Schema& schema) {
  Predicate p = Predicate::always();
  if (q.stateBelow)
    p = std::move(p) && Predicate::compare(schema, "SEE_REQ", Compare::Less, Value::numeric(*q.stateBelow));
  if (!q.priorities.empty()) p = std::move(p) && anyOf(schema, "PRIORITY", q.priorities);
  if (!q.states.empty()) p = std::move(p) && anyOf(schema, "SEE_REQ", q.states);
  if (!q.charges.empty()) p = std::move(p) && anyOf(schema, "CHARGE", q.charges);
  const auto day = [](const QDate& d) {
    // An invalid date becomes day 0; refreshQuery only sets bounds that are valid.
    return Value::date(d.isValid() ? static_cast<std::int32_t>(d.toJulianDay()) : 0);
  };
  if (q.from) p = std::move(p) && Predicate::compare(schema, "DATEREQ", Compare::GreaterEqual, day(*q.from));
  if (q.to) p = std::move(p) && Predicate::compare(schema, "DATEREQ", Compare::LessEqual, day(*q.to));
  for (const KeyPart& k : q.keys)
    p = std::move(p) && Predicate::equals(schema, k.field, Value::character(cp1252::fromUnicodeStd(k.key)));
  return p;
}

schema::Outcome openList(xbase::Dataset& list, const QString& folder, const QString& codeService,
                         const xbase::OpenOptions& options) {
  return schema::attempt([&] {
    // Closing first lets the same dataset be reopened on another service; the table name is the
    // trimmed service code plus REQ, so " A01 " opens A01REQ.
    list.close();
    list.setDatabasePath(folder);
    list.setOpenOptions(options);
    list.setTableName(codeService.trimmed() + QStringLiteral("REQ"));
    list.open();
    list.setIndexTag(QStringLiteral("NO_DESC"));
  });
}

schema::Outcome runQuery(xbase::Dataset& list, const ListQuery& query) {
  return schema::attempt([&] {
    if (!list.isOpen()) throw std::runtime_error("the request list is not open");
    // The predicate is built against the open table's schema, so it must be rebuilt after openList
    // opens another service.
    list.setFilter(std::make_shared<Predicate>(toPredicate(query, list.table())));
  });
}

namespace {

// The walk needs the NO_DESC tag's order; a table without it is refused here rather than walked
// unordered.
std::unique_ptr<xbase::Ordering> newestFirst(xbase::Table& table) {
  auto order = xbase::TagOrdering::over(table, "NO_DESC");
  if (!order) throw xbase::Error(xbase::ErrorCode::Invalid, "the request table has no tag NO_DESC");
  return order;
}

}  // namespace

// Walks the table directly in NO_DESC order under the same predicate the list's filter uses, with
// no dataset involved.
RequestWalk::RequestWalk(xbase::Table& table, const ListQuery& query)
    : walk_(std::make_unique<xbase::RowWalk>(table, newestFirst(table),
                                             std::make_shared<xbase::Predicate>(toPredicate(query, table)),
                                             false)) {}

RequestWalk::~RequestWalk() = default;

bool canDelete(QChar role) { return role == u'D' || role == u'A'; }

// Returns false and removes nothing for a role other than D or A, or for a closed or empty list;
// returns true only after remove() ran on the current row.
schema::RuleResult<bool> deleteRequest(xbase::Dataset& list, QChar role) {
  return schema::attempt([&] {
    if (!canDelete(role) || !list.isOpen() || list.isEmpty()) return false;
    list.remove();
    return true;
  });
}

// ---------------------------------------------------------------- reports

QString reportTemplate(const QString& code, bool full) {
  // Rows are indexed by the Mode's numeric value, so their order follows the enumerators; each row
  // holds the abridged template, then the full one.
  const char* names[][2] = {
      {"RapReqAbr1.frf", "RapReqAll.frf"},      {"ReqClientAbr.frf", "ReqClientAll.frf"},
      {"ReqCompAbr.frf", "ReqCompAll.frf"},     {"ReqDepAbr.frf", "ReqDepAll.frf"},
      {"ReqEmployAbr.frf", "ReqEmployAll.frf"}, {"ReqFourExtAbr.frf", "ReqFourExtAll.frf"},
      {"ReqlocAbr.frf", "ReqlocAll.frf"}};
  const Mode mode = modeOf(code);
  if (mode == Mode::Unknown) return {};
  return QString::fromLatin1(names[static_cast<int>(mode)][full ? 1 : 0]);
}

// Empty when a key is chosen or the mode needs none; otherwise the message names what to pick,
// with "printing" or "showing" chosen by print.
QString reportSelectionMessage(const QString& code, bool keyChosen, bool print) {
  const Mode mode = modeOf(code);
  if (keyChosen || mode == Mode::All || mode == Mode::Unknown) return {};
  const char* what = "";
  switch (mode) {
    case Mode::Client:
      what = "a client";
      break;
    case Mode::Employee:
      what = "an employee";
      break;
    case Mode::Company:
      what = "a customer company";
      break;
    case Mode::Workgroup:
      what = "a workgroup";
      break;
    case Mode::Workplace:
      what = "a workplace";
      break;
    case Mode::Supplier:
      what = "a supplier";
      break;
    default:
      break;
  }
  return QStringLiteral("You must select %1\r\nbefore %2 the report!")
      .arg(QLatin1String(what), print ? QLatin1String("printing") : QLatin1String("showing"));
}

}  // namespace velm::requests
