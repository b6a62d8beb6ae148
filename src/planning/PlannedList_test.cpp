/*
 * Checks the planned-list rules against a schedule table held in memory. Each selection's filter
 * must show the expected request numbers, choose must reset the keys according to lookup and role,
 * and the selection table must resolve the staff list's codes. The fixture builds the table from
 * the schedule schema with five rows. shown applies one filter at a time and reads back NO1.
 */
#include "planning/PlannedList.h"

#include <gtest/gtest.h>

#include "planning/Schedule.h"
#include "schema/schema.h"
#include "xbase/dataset.h"

namespace velm::planning {
namespace {

// A schedule table in memory with the rows the selections tell apart.
class PlannedListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The field definitions come from the schedule schema, so the predicates resolve the same
    // field names that the schema declares.
    std::vector<xbase::FieldDef> fields;
    for (const schema::FieldDef& f : schema::findTable("schedule")->fields)
      fields.emplace_back(f.name, f.type, f.width, f.decimals);
    schedules = std::make_unique<xbase::MemoryDataset>(fields);
    schedules->open();
    struct R {
      const char* no1;
      const char* client;
      const char* company;
      const char* workgroup;
      const char* employee;
      const char* supplier;
      const char* workplace;
      DayCount due;
    };
    // Rows 1 and 2 share every key except the employee. Rows 3 and 4 differ only in their finished
    // and undetermined due dates. Row 5 has every key empty.
    const R rows[] = {
        {"000001", "00000010", "00000001", "0000001", "00000020", "", "0000001", 45000},
        {"000002", "00000010", "00000001", "0000001", "00000021", "", "0000001", 45000},
        {"000003", "00000011", "00000002", "0000002", "", "S1", "0000002", kNoMoreOccurrence},
        {"000004", "00000011", "00000002", "0000002", "", "S1", "0000002", kUndeterminedDate},
        {"000005", "", "", "", "", "", "", 0},
    };
    for (const R& r : rows) {
      schedules->append();
      schedules->setText("NO1", r.no1);
      schedules->setText("CLIENT_NUM", r.client);
      schedules->setText("NO_COMPAGN", r.company);
      schedules->setText("DEP_AUTO", r.workgroup);
      schedules->setText("ASS_LF_NUM", r.employee);
      schedules->setText("SUPPLI_NUM", r.supplier);
      schedules->setText("LOC_AUTO", r.workplace);
      // A due of 0 leaves SH_D_COMP unset on row 5.
      if (r.due > 0) schedules->setDate("SH_D_COMP", platform::dateOf(r.due));
      schedules->post();
    }
  }

  // The numbers a selection shows.
  QStringList shown(Lookup lookup, const QString& code, const QString& key, QChar role = u'D',
                    const QString& mode = QString()) {
    // Clearing first keeps one selection from narrowing the next, and a nullopt filter leaves
    // every row shown.
    schedules->clearFilter();
    // mode defaults to the code, and the user's number is fixed to row 1's employee, 00000020.
    if (auto p = selectionFilter(schedules->table(), lookup, code, key, role, mode.isEmpty() ? code : mode,
                                 QStringLiteral("00000020")))
      schedules->setFilter(std::make_shared<xbase::Predicate>(std::move(*p)));
    QStringList out;
    for (schedules->first(); !schedules->eof(); schedules->next()) out << schedules->text("NO1").trimmed();
    return out;
  }

  std::unique_ptr<xbase::MemoryDataset> schedules;
};

TEST_F(PlannedListTest, EachSelectionShowsItsRows) {
  struct Case {
    Lookup lookup;
    const char* code;
    const char* key;
    QChar role;
    const char* mode;
    QStringList rows;
  };
  const Case cases[] = {
      {Lookup::Client, "C", "00000010", u'D', "C", {"000001", "000002"}},
      {Lookup::Company, "K", "00000002", u'D', "K", {"000003", "000004"}},
      {Lookup::Workgroup, "D", "0000001", u'D', "D", {"000001", "000002"}},
      {Lookup::Employee, "E", "00000021", u'D', "E", {"000002"}},
      {Lookup::Supplier, "F", "S1", u'A', "F", {"000003", "000004"}},
      {Lookup::Workplace, "L", "0000002", u'D', "L", {"000003", "000004"}},
      // Keys compare whole: a prefix or an empty key finds nothing.
      {Lookup::Client, "C", "0000001", u'D', "C", {}},
      {Lookup::Client, "C", "", u'D', "C", {}},
      // Finished and undetermined exactly; all after anything.
      {Lookup::None, "Z", "", u'D', "Z", {"000003"}},
      {Lookup::None, "X", "", u'D', "X", {"000004"}},
      {Lookup::None, "T", "", u'D', "T", {"000001", "000002", "000003", "000004", "000005"}},
      // An employee sees his own among a workplace's, a workgroup's, a
      // company's and a supplier's, and a client's in "CE" (not in "C").
      {Lookup::Workplace, "L", "0000001", u'E', "L", {"000001"}},
      {Lookup::Workgroup, "D", "0000001", u'E', "D", {"000001"}},
      {Lookup::Company, "K", "00000001", u'E', "KE", {"000001"}},
      {Lookup::Supplier, "F", "S1", u'E', "F", {}},
      {Lookup::Client, "C", "00000010", u'E', "CE", {"000001"}},
      {Lookup::Client, "C", "00000010", u'E', "C", {"000001", "000002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.code << " " << c.key << " " << c.role.toLatin1() << " " << c.mode);
    // The supplier case with role A is unrestricted. With role E it shows nothing, because the S1
    // rows have no assignee.
    EXPECT_EQ(shown(c.lookup, c.code, c.key, c.role, c.mode), c.rows);
  }
  // "All" after a selection shows every row again.
  shown(Lookup::None, "Z", "");
  EXPECT_EQ(shown(Lookup::None, "T", "").size(), 5);
}

TEST(PlannedKeys, EachChoiceKeepsItsKeyAndTheEmployeeKeyFollowsTheRole) {
  const QString me = QStringLiteral("00000020");
  struct Case {
    Lookup lookup;
    QChar role;
    const char* mode;
    const char* employeeAfter;  // the employee key was "X" before
  };
  // Each case starts from employee key X. A client choice gives the user's number only in "CE", a
  // workplace or company choice gives it only for role E, and a workgroup or supplier choice
  // empties it only for other roles.
  const Case cases[] = {
      {Lookup::Client, u'E', "C", ""},
      {Lookup::Client, u'D', "C", ""},
      {Lookup::Client, u'E', "CE", "00000020"},
      {Lookup::Client, u'D', "CE", "00000020"},
      {Lookup::Workplace, u'E', "L", "00000020"},
      {Lookup::Workplace, u'D', "L", "X"},
      {Lookup::Workgroup, u'E', "D", "X"},
      {Lookup::Workgroup, u'D', "D", ""},
      {Lookup::Company, u'E', "K", "00000020"},
      {Lookup::Company, u'D', "K", "X"},
      {Lookup::Supplier, u'E', "F", "X"},
      {Lookup::Supplier, u'D', "F", ""},
      {Lookup::Employee, u'E', "E", "KEY"},
      {Lookup::Employee, u'D', "E", "KEY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.lookup) << " " << c.role.toLatin1() << " " << c.mode);
    PlannedKeys keys{"c", "k", "d", "X", "f", "l"};
    choose(keys, c.lookup, QStringLiteral("KEY"), c.role, c.mode, me);
    EXPECT_EQ(keys.employee, c.employeeAfter);
    // own lines up with order. The employee slot is null because its expected value is checked
    // just above.
    const QString* own[] = {&keys.client, &keys.company,  &keys.workgroup,
                            nullptr,      &keys.supplier, &keys.workplace};
    const Lookup order[] = {Lookup::Client,   Lookup::Company,  Lookup::Workgroup,
                            Lookup::Employee, Lookup::Supplier, Lookup::Workplace};
    for (int i = 0; i < 6; ++i) {
      if (!own[i]) continue;
      EXPECT_EQ(*own[i], order[i] == c.lookup ? QStringLiteral("KEY") : QString());
    }
  }
  PlannedKeys keys{"c", "k", "d", "X", "f", "l"};
  // A choice without a lookup clears the employee key as well, which leaves every key empty.
  choose(keys, Lookup::None, {}, u'D', "T", me);
  EXPECT_EQ(keys, PlannedKeys{});
}

TEST(Selections, TheStaffListsEmployeeCodesShowTheirLookup) {
  EXPECT_EQ(selections().size(), 9u);
  EXPECT_EQ(selections().front().code, "C");
  EXPECT_EQ(selectionOf("CE")->lookup, Lookup::Client);
  EXPECT_EQ(selectionOf("KE")->lookup, Lookup::Company);
  // "TE" resolves through "T" to the all-requests selection, whose lookup is None.
  EXPECT_EQ(selectionOf("TE")->lookup, Lookup::None);
  EXPECT_EQ(selectionOf("Z")->prompt, QString());
  EXPECT_EQ(selectionOf("F")->prompt, " Select the supplier :  ");
  EXPECT_FALSE(selectionOf("Q"));
  // "EE" is unknown because E is not among the letters whose trailing E is dropped.
  EXPECT_FALSE(selectionOf("EE"));
}

}  // namespace
}  // namespace velm::planning
