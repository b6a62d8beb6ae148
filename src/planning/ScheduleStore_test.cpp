/*
 * Tests the schedule store on a data folder built in a temporary directory with services A01 and
 * B02. Each test seeds a weekly Monday-and-Wednesday schedule through EcritShedule and
 * appendSchedule, then checks consecutive numbering, a periodicity rewrite that must see a date
 * another writer moved, template edits that touch only the fields set, and the generation that
 * follows a save.
 */
#include "planning/ScheduleStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "planning/Editor.h"
#include "platform/settings.h"
#include "schema/datafolder.h"
#include "testing/days.h"

namespace velm::planning {
namespace {

using velm::testing::at;

class ScheduleStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path() + "/";
    schema::DataFolderOptions options;
    options.services = {{"A01", "Buildings"}, {"B02", "Software"}};
    schema::buildDataFolder(folder, options);
  }
  std::unique_ptr<xbase::Table> open(const char* name) {
    return xbase::Table::open(schema::fileIn(folder, name));
  }

  // A weekly schedule of `table` on Monday and Wednesday from 2025-03-03.
  StoredSchedule weekly(xbase::Table& table, DayCount now) {
    schema::MemoryRow seeded;
    seeded.setText("CODE_SERV", "A01");
    seeded.setText("OBJET", "Water the plants");
    PeriodicityWorkingSet ws;
    // Starts from the new-schedule defaults; only kind, mask, start and days ahead are set after
    // it.
    loadNewPeriodicity(ws, now);
    ws.p.kind = Weekly;
    ws.p.weekdayMask = kMondayBit | kWednesdayBit;
    ws.p.start = at(2025, 3, 3);
    ws.daysAhead = 0;
    // Written in New mode, so DATE_SCHE stays empty and the due date counts from the start.
    EcritShedule(ws, seeded, ScheduleMode::New, now);
    return appendSchedule(table, seeded);
  }

  QTemporaryDir dir;
  QString folder;
};

TEST_F(ScheduleStore, NewSchedulesAreNumberedWhenStored) {
  auto table = open("A01SCH.dbf");
  const StoredSchedule first = weekly(*table, at(2025, 3, 3, 9));
  const StoredSchedule second = weekly(*table, at(2025, 3, 3, 9));
  // Numbers are six digits, zero-padded and consecutive; reading NO1 back from second.recno shows
  // the scan found the right record.
  EXPECT_EQ(first.no1, "000001");
  EXPECT_EQ(second.no1, "000002");
  xbase::Row row(*table);
  table->readRecord(second.recno, row);
  EXPECT_EQ(std::string(row.raw(table->requireField("NO1"))), "000002");
}

TEST_F(ScheduleStore, AModifiedPeriodicityGoesOnFromTheLastDateAsStoredNow) {
  auto table = open("A01SCH.dbf");
  const DayCount monday = at(2025, 3, 3, 9);
  const StoredSchedule s = weekly(*table, monday);
  PeriodicityWorkingSet ws;
  xbase::Row row(*table);
  table->readRecord(s.recno, row);
  loadStoredPeriodicity(ws, schema::TableRow(row), at(2025, 3, 10, 9));
  // Meanwhile another workstation's generation produced up to Wednesday the 12th.
  rewriteSchedule(*table, s.recno,
                  [&](schema::RequestRow& r) { r.set("DATE_SCHE", dateValue(at(2025, 3, 12))); });
  // The frequency raised to two weeks keeps the last date: the one stored now.
  ws.p.frequency = 2;
  // Raising the frequency from 1 to 2 is a change that keeps the last date.
  SiSchModifier(ws, ScheduleMode::Modify);
  ASSERT_TRUE(ws.keepLastDate);
  // writePeriodicity re-reads DATE_SCHE under the lock, so ws.last becomes 12 March rather than
  // the empty date loaded before the rewrite.
  writePeriodicity(*table, s.recno, ws, ScheduleMode::Modify, at(2025, 3, 12, 16));
  table->readRecord(s.recno, row);
  schema::TableRow stored(row);
  EXPECT_EQ(dayCountOf(stored.moment("DATE_SCHE")), at(2025, 3, 12));
  // Every other week from the week of the 12th: Monday the 24th.
  EXPECT_EQ(dayCountOf(stored.moment("SH_D_COMP")), at(2025, 3, 24));
  // SH_DATE holds the frequency.
  EXPECT_EQ(stored.number("SH_DATE"), 2);
}

TEST_F(ScheduleStore, TemplateEditsWriteOnlyWhatTheDetailChanged) {
  auto table = open("A01SCH.dbf");
  const StoredSchedule s = weekly(*table, at(2025, 3, 3, 9));
  rewriteSchedule(*table, s.recno, [](schema::RequestRow& r) {
    r.setText("ASS_LF_NUM", "00000002");
    r.setText("ASSIGN_L_N", "Worker");
    r.setNumber("SEE_REQ", 5);
    r.set("DATE_SCHE", dateValue(at(2025, 3, 12)));
  });
  TemplateEdits edits;
  edits.setText("OBJET", "Water the ferns");
  switchAssignee(edits);
  // Only OBJET, the five assignee fields and SEE_REQ are written, so the DATE_SCHE set just before
  // survives as 12 March.
  rewriteSchedule(*table, s.recno, [&](schema::RequestRow& r) { edits.applyTo(r); });
  xbase::Row row(*table);
  table->readRecord(s.recno, row);
  schema::TableRow stored(row);
  EXPECT_EQ(stored.text("OBJET"), "Water the ferns");
  EXPECT_EQ(stored.text("ASS_LF_NUM"), "");
  EXPECT_EQ(stored.text("ASSIGN_L_N"), "");
  EXPECT_EQ(stored.number("SEE_REQ"), 1);
  EXPECT_EQ(dayCountOf(stored.moment("DATE_SCHE")), at(2025, 3, 12));

  TemplateEdits employee;
  chooseEmployee(employee, "00000003", "Tremblay", "Jean", "A01", "Buildings", {2460000, 0});
  // valueOr gives the edit when one is set, here state 5, and the row's value otherwise; OBJET was
  // never set in this edit set.
  EXPECT_EQ(employee.valueOr("SEE_REQ", stored).number, 5);
  EXPECT_FALSE(employee.has("OBJET"));
  // The copy keeps the employee's SERVICE edit; chooseSupplier clears the employee's number and
  // names but not SERVICE, so it still reads Buildings.
  TemplateEdits supplier = employee;
  chooseSupplier(supplier, "S1", "Glass Inc", {2460000, 0});
  EXPECT_EQ(supplier.valueOr("ASS_LF_NUM", stored).text, "");
  EXPECT_EQ(supplier.valueOr("SERVICE", stored).text, "Buildings");
}

TEST_F(ScheduleStore, TheSaveGeneratesTheServiceWhoseTableWasEdited) {
  const DayCount now = at(2025, 3, 5, 10);
  {
    auto table = open("B02SCH.dbf");
    weekly(*table, at(2025, 3, 3, 9));
  }
  // Only B02 is generated: its day is recorded and its request table gets both occurrences up to 5
  // March, while A01 keeps "0" and an empty table.
  const auto r = generateAfterSave(folder, "B02", now);
  ASSERT_TRUE(r.ok()) << r.message().toStdString();
  EXPECT_EQ(r.value().written, 2);  // Monday the 3rd and Wednesday the 5th
  platform::settings::SharedSettings shared(folder);
  EXPECT_EQ(shared.lastGeneration("B02"), QByteArray::number(platform::julianDay(now)));
  EXPECT_EQ(shared.lastGeneration("A01"), "0");
  EXPECT_EQ(open("B02REQ.dbf")->recordCount(), 2u);
  EXPECT_EQ(open("A01REQ.dbf")->recordCount(), 0u);
}

}  // namespace
}  // namespace velm::planning
