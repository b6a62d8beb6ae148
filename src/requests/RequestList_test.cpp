/*
 * Checks the request list's rules in two layers: pure functions (box clicks, state codes, modes,
 * reports, query building) against tables of expected values, and a fixture that builds a data
 * folder in a temporary directory, appends requests to service A01's table and reads them back
 * through openList, runQuery and RequestWalk. Box sets are written as letter strings so a table
 * row reads as the ticked boxes. Within a fixture test the one `list` dataset is opened once and
 * refiltered by each runQuery, and the rows it yields serve as the expected answer for the walk.
 */
#include "requests/RequestList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "schema/RequestTable.h"
#include "schema/datafolder.h"

namespace velm::requests {
namespace {

using shell::AppState;

// ---------------------------------------------------------------- state boxes

StateBoxes boxes(const char* ticked) {
  // Each letter ticks one box (A assigned, U unassigned, F finished, N not finished); any other
  // letter is ignored, so "F" gives a set with only Finished ticked.
  const QString t = QString::fromLatin1(ticked);
  return {t.contains('A'), t.contains('U'), t.contains('F'), t.contains('N')};
}

// Renders the ticked boxes in a fixed order, so a failed EXPECT_EQ prints two readable sets
// instead of needing a printer for StateBoxes.
std::string str(const StateBoxes& b) {
  std::string s;
  if (b.assigned) s += "A ";
  if (b.unassigned) s += "U ";
  if (b.finished) s += "F ";
  if (b.notFinished) s += "N ";
  return s;
}

// The six rows are the six combinations, and every cell is again one of them, so clicks from the
// all-ticked start never leave that set. Example: from "AF", a click on Not finished ends at
// "AUFN", not at "AFN".
TEST(StateBoxes, EveryClickMovesBetweenTheSixCombinations) {
  // Rows: the boxes before; columns: the box clicked (Assigned, Un-Assigned,
  // Finished, Not finished); cells: the boxes after.
  const struct {
    const char* before;
    const char* after[4];
  } table[] = {
      {"AUFN", {"UN", "AFN", "AUN", "AF"}}, {"AUN", {"UN", "AN", "AUFN", "AF"}},
      {"AFN", {"UN", "AUFN", "AN", "AF"}},  {"AF", {"UN", "AUFN", "AUN", "AUFN"}},
      {"AN", {"UN", "AUN", "AFN", "AF"}},   {"UN", {"AUN", "AN", "AUFN", "AUN"}},
  };
  const StateBox clicked[] = {StateBox::Assigned, StateBox::Unassigned, StateBox::Finished,
                              StateBox::NotFinished};
  // All 24 transitions are checked; the message names the starting set and the column of the
  // clicked box.
  for (const auto& row : table)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(str(clickStateBox(boxes(row.before), clicked[c])), str(boxes(row.after[c])))
          << "before " << row.before << ", box " << c;
}

// Each reachable combination fixes the four state codes and the three report flags. Example: "AF"
// gives 7, 2, 2, 2 with COMPTENTERM false.
TEST(StateBoxes, SetSeeConditionMapsTheSixCombinations) {
  const struct {
    const char* ticked;
    int term, nterm, ass, nass;
    bool compteTerm, compteNterm, compteAsign;
  } table[] = {
      {"AUFN", 7, 1, 5, 3, true, true, true}, {"AUN", 2, 1, 5, 3, false, true, true},
      {"AFN", 7, 7, 5, 2, true, true, true},  {"AF", 7, 2, 2, 2, true, false, true},
      {"AN", 2, 2, 5, 5, false, true, true},  {"UN", 2, 1, 3, 3, false, true, false},
  };
  for (const auto& c : table) {
    RequestListFilter f;
    SetSeeCondition(boxes(c.ticked), f);
    EXPECT_EQ(std::vector<int>({f.VTERM, f.VNTERM, f.VASS, f.VNASS}),
              std::vector<int>({c.term, c.nterm, c.ass, c.nass}))
        << c.ticked;
    EXPECT_EQ(f.COMPTETERM, c.compteTerm) << c.ticked;
    EXPECT_EQ(f.COMPTENTERM, c.compteNterm) << c.ticked;
    EXPECT_EQ(f.COMPTEASIGN, c.compteAsign) << c.ticked;
  }
  // Any other combination lists nothing and keeps COMPTETERM.
  RequestListFilter f;
  // COMPTETERM starts true so the check below shows an unlisted combination leaves it as it was
  // rather than clearing it.
  f.COMPTETERM = true;
  SetSeeCondition(boxes("F"), f);
  EXPECT_EQ(std::vector<int>({f.VTERM, f.VNTERM, f.VASS, f.VNASS}), std::vector<int>({0, 0, 0, 0}));
  EXPECT_TRUE(f.COMPTETERM);
  EXPECT_FALSE(f.COMPTENTERM || f.COMPTEASIGN);
}

// After freshFilters, unticking Immediate, Urgent and Normal gives each of them the code 9, while
// the still-ticked Rejected box keeps 3.
TEST(FilterBoxes, TheLastPriorityAndBillableBoxStayTicked) {
  RequestListFilter f;
  freshFilters(f);
  PriorityBoxes p;
  for (PriorityBox b : {PriorityBox::Immediate, PriorityBox::Urgent, PriorityBox::Normal})
    EXPECT_TRUE(clickPriorityBox(p, b, f));
  // This click would untick the last priority box, so it is refused and the box remains ticked.
  EXPECT_FALSE(clickPriorityBox(p, PriorityBox::Rejected, f));
  EXPECT_TRUE(p.rejected);
  EXPECT_EQ(std::vector<int>({f.VIMMEDIAT, f.VURGENT, f.VNORMALE, f.VREJECT1}),
            std::vector<int>({9, 9, 9, 3}));
  EXPECT_TRUE(f.FiltersChanged);

  BillableBoxes b;
  // Unticking "Not billable" leaves "Billable" ticked: the codes become 1 and 9.
  clickBillableBox(b, false, f);  // "Not billable" unticked
  EXPECT_EQ(std::pair(f.VFACTURABLE, f.FFACTURABLE), std::pair(1, 9));
  // With "Not billable" already unticked, unticking "Billable" must bring "Not billable" back, and
  // the codes become 9 and 0.
  clickBillableBox(b, true, f);  // "Billable" unticked: "Not billable" comes back
  EXPECT_TRUE(b.notBillable);
  EXPECT_FALSE(b.billable);
  EXPECT_EQ(std::pair(f.VFACTURABLE, f.FFACTURABLE), std::pair(9, 0));
}

TEST(FilterBoxes, TheDatesRunFromAYearBackToTwelveMonthsAhead) {
  RequestListFilter f;
  // 2023 has no 29 February, so one year back lands on the 28th; twelve months ahead, 2025 is also
  // short and gives the 28th.
  showDates(f, QDate(2024, 2, 29));
  EXPECT_EQ(f.VDEBUT, QDate(2023, 2, 28));  // a shorter month keeps its last day
  EXPECT_EQ(f.VFIN, QDate(2025, 2, 28));
  showDates(f, QDate(2026, 12, 13));
  EXPECT_EQ(f.VDEBUT, QDate(2025, 12, 13));
  EXPECT_EQ(f.VFIN, QDate(2027, 12, 13));
}

// ---------------------------------------------------------------- queries

AppState user(const char* role, const char* number = "00000042") {
  // Role letter and user number; SelectedEmployee starts equal to the user's own number, so the
  // tests overwrite it to show that an employee's restriction ignores it.
  AppState s;
  s.StatutUsager = QString::fromLatin1(role);
  s.NoClient = QString::fromLatin1(number);
  s.SelectedEmployee = s.NoClient;
  return s;
}

TEST(Queries, EachModeTakesItsKeyAndAnEmployeeIsAlwaysRestrictedToHimself) {
  RequestListFilter f;
  freshFilters(f);
  showDates(f, QDate(2026, 12, 13));
  // Trailing blanks are kept in the keys: the query carries them unchanged, and the table
  // comparison ignores them.
  f.SelectedClient = "00000007 ";
  f.SelectedCompany = "00000003";
  f.SelectedWorkgroup = "0000004";
  f.SelectedPlaceKey = "0000009";
  f.SelectedSupplier = "00000002 ";
  // An employee's restriction uses NoClient, never SelectedEmployee.
  const KeyPart own{"ASS_LF_NUM", "00000042"};
  const struct {
    const char* role;
    const char* mode;
    std::vector<KeyPart> keys;
  } cases[] = {
      {"D", "T", {}},
      {"D", "C", {{"CLIENT_NUM", "00000007 "}}},
      {"R", "K", {{"NO_COMPAGN", "00000003"}}},
      {"A", "D", {{"DEP_AUTO", "0000004"}}},
      {"D", "L", {{"LOC_AUTO", "0000009"}}},
      {"D", "E", {{"ASS_LF_NUM", "00000011 "}}},
      {"A", "F", {{"SUPPLI_NUM", "00000002 "}}},
      {"E", "TE", {own}},
      {"E", "CE", {{"CLIENT_NUM", "00000007 "}, own}},
      {"E", "KE", {{"NO_COMPAGN", "00000003"}, own}},
      {"E", "DE", {{"DEP_AUTO", "0000004"}, own}},
      {"E", "LE", {{"LOC_AUTO", "0000009"}, own}},
      // Codes another window left: the employee keeps his restriction.
      {"E", "C", {{"CLIENT_NUM", "00000007 "}, own}},
      {"E", "T", {own}},
  };
  for (const auto& c : cases) {
    AppState s = user(c.role);
    // A director's choice of an employee; for an employee, what another
    // window left in the shared value must not widen his list.
    s.SelectedEmployee = "00000011 ";
    const auto q = refreshQuery(f, s, QString::fromLatin1(c.mode));
    ASSERT_TRUE(q) << c.mode;
    EXPECT_EQ(q->keys, c.keys) << c.role << " " << c.mode;
    EXPECT_EQ(q->from, f.VDEBUT);
    // freshFilters ticks all four state boxes, giving the all-ticked codes 7, 1, 5, 3.
    EXPECT_EQ(q->states, std::vector<int>({7, 1, 5, 3}));
  }
  // A code of the planned-request list runs nothing.
  EXPECT_FALSE(refreshQuery(f, user("D"), "Z"));
  EXPECT_FALSE(refreshQuery(f, user("E"), "X"));

  // The opening list: everything of the service below state 8; an employee's
  // assigned to him.
  EXPECT_TRUE(openingQuery(user("D")).keys.empty());
  // SelectedEmployee holds another number, yet the opening query still restricts to NoClient and
  // limits states to below 8.
  AppState e = user("E");
  e.SelectedEmployee = "00000099";
  EXPECT_EQ(openingQuery(e).keys, std::vector<KeyPart>({own}));
  EXPECT_EQ(openingQuery(e).stateBelow, 8);
}

TEST(Queries, ModesRolesAndReportsAgree) {
  const auto codes = [](QChar role) {
    QStringList out;
    for (const ModeItem& i : modeItems(role)) out << i.code;
    return out;
  };
  // Directors and administrators get the employee and supplier modes; receptionists lack "E" and
  // "F", and employees get only the E-suffixed codes, with the all-requests code last in each
  // list.
  EXPECT_EQ(codes(u'D'), QStringList({"C", "K", "D", "E", "F", "L", "T"}));
  EXPECT_EQ(codes(u'A'), codes(u'D'));
  EXPECT_EQ(codes(u'R'), QStringList({"C", "K", "D", "L", "T"}));
  EXPECT_EQ(codes(u'E'), QStringList({"CE", "KE", "DE", "LE", "TE"}));
  EXPECT_EQ(startMode(u'R'), "T");
  EXPECT_EQ(startMode(u'E'), "TE");

  EXPECT_EQ(reportTemplate("TE", false), "RapReqAbr1.frf");
  EXPECT_EQ(reportTemplate("E", false), "ReqEmployAbr.frf");
  EXPECT_EQ(reportTemplate("LE", true), "ReqlocAll.frf");
  EXPECT_EQ(reportTemplate("F", true), "ReqFourExtAll.frf");
  // An Unknown mode has no template; "T" needs no key, so its message is empty even when no key is
  // chosen.
  EXPECT_EQ(reportTemplate("Z", true), "");
  EXPECT_EQ(reportSelectionMessage("F", false, true),
            "You must select a supplier\r\nbefore printing the report!");
  EXPECT_EQ(reportSelectionMessage("KE", false, false),
            "You must select a customer company\r\nbefore showing the report!");
  EXPECT_EQ(reportSelectionMessage("C", true, true), "");
  EXPECT_EQ(reportSelectionMessage("T", false, true), "");
}

// ---------------------------------------------------------------- over a request table

class ListTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The folder path ends in a slash, and both buildDataFolder and openList take it in that form.
    folder = dir.path() + "/";
    schema::buildDataFolder(folder);
  }

  // Opens and closes the table for each row, so every append is on file before openList;
  // appendRequest numbers the rows 000001, 000002, ... in call order, which the expected lists
  // rely on.
  void add(const char* client, const QDate& date, int state, const char* assignee = "", int priority = 2,
           int charge = 1) {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    r.setText(t->requireField("CLIENT_NUM"), QString::fromLatin1(client));
    r.setText(t->requireField("ASS_LF_NUM"), QString::fromLatin1(assignee));
    r.setText(t->requireField("CODE_SERV"), "A01");
    r.setDate(t->requireField("DATEREQ"), date);
    r.setNumber(t->requireField("SEE_REQ"), state);
    r.setNumber(t->requireField("PRIORITY"), priority);
    r.setNumber(t->requireField("CHARGE"), charge);
    schema::appendRequest(*t, r);
  }

  QStringList numbers(xbase::Dataset& list) {
    QStringList out;
    // Reads the filtered dataset from its first row to eof, collecting NO1 in the dataset's order.
    for (list.first(); !list.eof(); list.next()) out << list.text("NO1");
    return out;
  }
  // The same rows through the grid's walk, `count` at a time.
  QStringList walked(const ListQuery& q, int count) {
    // A fresh walk over the list's table; an engine error ends the loop and is returned as the
    // only entry, so the mismatch message shows it.
    RequestWalk walk(list.table(), q);
    QStringList out;
    while (!walk.atEnd()) {
      const auto step = walk.next(count);
      if (!step) return {QString::fromLocal8Bit(step.error().what())};
      const auto& rows = step.value();
      EXPECT_LE(int(rows.size()), count);
      for (const auto& r : rows) out << r->text(r->table().fieldIndex("NO1"));
    }
    return out;
  }

  QTemporaryDir dir;
  QString folder;
  xbase::Dataset list;
};

TEST_F(ListTable, TheFirstListShowsEverythingNewestFirstAndTheFirstRefreshKeepsTheDateRange) {
  const QDate today(2026, 12, 13);
  // Rows: 000001 three years back, 000002 ten days back, 000003 thirteen months ahead, 000004
  // today; all states are below 8, so the opening query lists all four.
  add("00000001", today.addYears(-3), 7);
  add("00000001", today.addDays(-10), 1);
  add("00000002", today.addMonths(13), 3);
  add("00000003", today, 5);
  AppState s = user("D");
  ASSERT_TRUE(openList(list, folder, "A01").ok());
  ASSERT_TRUE(runQuery(list, openingQuery(s)).ok());
  EXPECT_EQ(numbers(list), QStringList({"000004", "000003", "000002", "000001"}));

  RequestListFilter f;
  freshFilters(f);
  showDates(f, today);
  // The date range runs from a year back to twelve months ahead, which drops 000001 (three years
  // back) and 000003 (thirteen months ahead).
  const auto q = refreshQuery(f, s, "T");
  ASSERT_TRUE(runQuery(list, *q).ok());
  EXPECT_EQ(numbers(list), QStringList({"000004", "000002"}));
}

// An invalid QDate on either side leaves out that side's date bound, so the query carries no from
// or to value.
TEST_F(ListTable, AnEmptyFilterDateBoundsNothingOnItsSide) {
  const QDate today(2026, 12, 13);
  add("00000001", today.addYears(-3), 1);
  add("00000001", today, 1);
  add("00000001", today.addYears(3), 1);
  AppState s = user("D");
  RequestListFilter f;
  freshFilters(f);
  ASSERT_TRUE(openList(list, folder, "A01").ok());
  const struct {
    QDate from, to;
    QStringList rows;
  } cases[] = {
      {today.addDays(-1), today.addDays(1), {"000002"}},
      {{}, today.addDays(1), {"000002", "000001"}},
      {today.addDays(-1), {}, {"000003", "000002"}},
      {{}, {}, {"000003", "000002", "000001"}},
  };
  for (const auto& c : cases) {
    f.VDEBUT = c.from;
    f.VFIN = c.to;
    const auto q = refreshQuery(f, s, "T");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->from.has_value(), c.from.isValid());
    EXPECT_EQ(q->to.has_value(), c.to.isValid());
    ASSERT_TRUE(runQuery(list, *q).ok());
    EXPECT_EQ(numbers(list), c.rows) << c.from.toString().toStdString() << " to " << c.to.toString().toStdString();
  }
}

// Key conditions are typed values: 00000005 does not match 00000050, and the last case, holding
// expression-like text, is compared as a plain key and matches nothing.
TEST_F(ListTable, KeysMatchExactlyIgnoringTrailingBlanks) {
  const QDate day(2026, 6, 1);
  add("00000005", day, 1);
  add("0000000", day, 1);
  add("00000050", day, 1);
  add("", day, 1);
  AppState s = user("D");
  RequestListFilter f;
  freshFilters(f);
  showDates(f, day);
  ASSERT_TRUE(openList(list, folder, "A01").ok());
  ASSERT_TRUE(runQuery(list, openingQuery(s)).ok());
  const struct {
    const char* key;
    QStringList rows;
  } cases[] = {
      {"00000005 ", {"000001"}},  // the key as the lookup stores it, in a C8 field
      {"00000005", {"000001"}},
      {"0000000", {"000002"}},  // no prefix match of 00000005 or 00000050
      {"", {}},                 // an empty key matches nothing, not the empty field
      {"\"00000005\" .OR. .T.", {}},
  };
  for (const auto& c : cases) {
    f.SelectedClient = QString::fromLatin1(c.key);
    ASSERT_TRUE(runQuery(list, *refreshQuery(f, s, "C")).ok());
    EXPECT_EQ(numbers(list), c.rows) << "key '" << c.key << "'";
  }
}

// The employee user is 00000042 while the shared value names 00000043; even the director codes "C"
// and "T" return only request 000001.
TEST_F(ListTable, AnEmployeeSeesOnlyHisOwnRequestsWhateverTheSharedValueHolds) {
  const QDate day(2026, 6, 1);
  add("00000001", day, 5, "00000042");
  add("00000001", day, 5, "00000043");
  add("00000001", day, 1);
  AppState s = user("E");
  s.SelectedEmployee = "00000043";
  ASSERT_TRUE(openList(list, folder, "A01").ok());
  ASSERT_TRUE(runQuery(list, openingQuery(s)).ok());
  EXPECT_EQ(numbers(list), QStringList({"000001"}));
  RequestListFilter f;
  freshFilters(f);
  showDates(f, day);
  f.SelectedClient = "00000001 ";
  for (const char* mode : {"TE", "CE", "C", "T"}) {
    ASSERT_TRUE(runQuery(list, *refreshQuery(f, s, mode)).ok());
    EXPECT_EQ(numbers(list), QStringList({"000001"})) << mode;
  }
}

// The row numbers are 1000-i for every third row (703 to 1000) and i+1 otherwise (at most 300), so
// the two ranges never collide and index order differs from record order.
TEST_F(ListTable, TheGridsWalkListsWhatTheFilterListsInIndexOrder) {
  // Numbers out of the records' order, a deleted row, and enough rows for
  // several batches: the walk follows the index, not the file.
  auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  const QDate day(2026, 6, 1);
  for (int i = 0; i < 300; ++i) {
    xbase::Row r(*t);
    const int no = i % 3 == 0 ? 1000 - i : i + 1;
    r.setText(t->requireField("NO1"), QString("%1").arg(no, 6, 10, QChar('0')));
    // Every seventh row belongs to client 00000007, and the states cycle through 1, 3, 5, 7 so the
    // box filters select real subsets.
    r.setText(t->requireField("CLIENT_NUM"), i % 7 == 0 ? "00000007" : "00000001");
    r.setDate(t->requireField("DATEREQ"), day);
    r.setNumber(t->requireField("SEE_REQ"), 1 + 2 * (i % 4));
    r.setNumber(t->requireField("PRIORITY"), i % 4);
    r.setNumber(t->requireField("CHARGE"), 1);
    t->append(r);
  }
  t->setDeleted(5, true);
  // Closes this handle before openList opens the same file.
  t.reset();
  AppState s = user("D");
  ASSERT_TRUE(openList(list, folder, "A01").ok());
  RequestListFilter f;
  freshFilters(f);
  showDates(f, day);
  f.SelectedClient = "00000007";
  std::vector<ListQuery> queries = {openingQuery(s), *refreshQuery(f, s, "T"), *refreshQuery(f, s, "C")};
  // Assigned with Finished gives the codes 7, 2, 2, 2, so the fourth query narrows by state as
  // well as by client.
  SetSeeCondition(StateBoxes{true, false, true, false}, f);
  queries.push_back(*refreshQuery(f, s, "C"));
  for (std::size_t q = 0; q < queries.size(); ++q) {
    ASSERT_TRUE(runQuery(list, queries[q]).ok());
    const QStringList expected = numbers(list);
    EXPECT_FALSE(expected.isEmpty()) << q;
    // Batches of 1, of 64 (several batches) and of 1000 (more than the table) must all give the
    // filtered dataset's rows in the same order.
    for (int count : {1, 64, 1000}) EXPECT_EQ(walked(queries[q], count), expected) << q << " by " << count;
  }
}

TEST_F(ListTable, OnlyDirectorsAndAdministratorsDelete) {
  add("00000001", QDate(2026, 6, 1), 1);
  ASSERT_TRUE(openList(list, folder, "A01").ok());
  ASSERT_TRUE(runQuery(list, openingQuery(user("D"))).ok());
  // Other roles get an ok result holding false, and the row stays.
  for (const char* role : {"E", "R", "C"}) {
    const auto r = deleteRequest(list, QChar::fromLatin1(role[0]));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.value()) << role;
  }
  EXPECT_EQ(numbers(list).size(), 1);
  const auto r = deleteRequest(list, u'A');
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value());
  EXPECT_TRUE(numbers(list).isEmpty());
  // The list is empty after the administrator's delete, so a director's delete also returns false.
  EXPECT_FALSE(deleteRequest(list, u'D').value());  // nothing left to delete
}

TEST_F(ListTable, AMissingTableIsAFaultNotACrash) {
  // The built folder holds no B07REQ table, so openList returns a failed outcome whose message
  // names that table.
  const auto r = openList(list, folder, "B07");
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.message().contains("B07REQ", Qt::CaseInsensitive)) << r.message().toStdString();
}

}  // namespace
}  // namespace velm::requests
