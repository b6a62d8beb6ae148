#include "schema/datafolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "schema/index.h"
#include "schema/stru.h"
#include "xbase/dump.h"

namespace velm::schema {
namespace {

std::unique_ptr<xbase::Table> openTable(const QString& folder, const std::string& name) {
  xbase::OpenOptions o;
  o.readOnly = true;
  return xbase::Table::open(fileIn(folder, name + ".dbf"), o);
}

// The fields a table file holds, in the schema's terms.
std::vector<FieldDef> fieldsOf(xbase::Table& t) {
  std::vector<FieldDef> out;
  for (const auto& f : t.fields()) out.push_back({f.name, f.type, f.width, f.decimals});
  return out;
}

TEST(DataFolder, DeliveredDatabaseHoldsEveryTableEmptyWithItsTags) {
  QTemporaryDir dir;
  const QString zoder = dir.filePath("Velmor/ZodeR");
  writeDeliveredDatabase(zoder);
  for (const auto& def : tables()) {
    SCOPED_TRACE(def.name);
    auto t = openTable(zoder, def.name);
    EXPECT_EQ(fieldsOf(*t), def.fields);
    EXPECT_EQ(t->version(), xbase::kVersionVfp);
    EXPECT_EQ(t->hasMemoFile(), def.hasMemo());
    EXPECT_EQ(t->recordCount(), def.name == "Export" ? 108u : 0u);
    EXPECT_EQ(structuralTags(*t), def.tags);
    EXPECT_EQ(checkStructuralIndex(*t), "");
  }
  for (const char* f : {"request.TBK", "schedule.TBK", "resolve.TBK", "enregist.dbf", "STRU.TXT"})
    EXPECT_TRUE(QFile::exists(fileIn(zoder, f))) << f;
  for (const char* sub : kDataSubfolders) EXPECT_TRUE(QDir(fileIn(zoder, sub)).exists()) << sub;
  EXPECT_TRUE(QFile::exists(zoder + "/Request.dbf"));  // the start-up looks for REQUEST.DBF in any case
  EXPECT_EQ(loadStructureFile(fileIn(zoder, "STRU.TXT")), tables());
  EXPECT_THROW(writeDeliveredDatabase(zoder), xbase::Error);  // nothing is overwritten
}

TEST(DataFolder, SeededFolderForTests) {
  QTemporaryDir dir;
  QElapsedTimer clock;
  clock.start();
  DataFolderOptions o;
  o.services = {{"A01", "Buildings"}, {"B02", "Finances"}};
  buildDataFolder(dir.path(), o);
  RecordProperty("build_ms", int(clock.elapsed()));

  EXPECT_EQ(openTable(dir.path(), "clients")->recordCount(), 1u);
  EXPECT_EQ(openTable(dir.path(), "comp_cli")->recordCount(), 2u);
  EXPECT_EQ(openTable(dir.path(), "location")->recordCount(), 2u);
  EXPECT_EQ(openTable(dir.path(), "services")->recordCount(), 2u);
  auto en = openTable(dir.path(), "enregist");
  ASSERT_EQ(en->recordCount(), 1u);
  xbase::Row r(*en);
  en->readRecord(1, r);
  EXPECT_EQ(r.text(en->requireField("VER_DATA")), "DB2");
  for (const char* t : {"A01REQ", "A01SCH", "A01RES", "B02REQ", "B02SCH", "B02RES"}) {
    auto table = openTable(dir.path(), t);
    EXPECT_EQ(table->recordCount(), 0u) << t;
    EXPECT_EQ(structuralTags(*table).size(), std::string(t).ends_with("SCH") ? 6u : 5u) << t;
  }
  EXPECT_TRUE(QFile::exists(fileIn(dir.path(), "A01REQ.TBK")));
  EXPECT_THROW(createServiceTables(dir.path(), "A01", TagSet::ClosePath), xbase::Error);
  EXPECT_THROW(createServiceTables(dir.path(), "../x", TagSet::ClosePath), xbase::Error);
}

TEST(DataFolder, RequestRulesOverATableRow) {
  QTemporaryDir dir;
  buildDataFolder(dir.path());
  xbase::OpenOptions o;
  o.exclusive = true;
  auto t = xbase::Table::open(fileIn(dir.path(), "A01REQ.dbf"), o);
  xbase::Row row(*t);
  TableRow req(row);
  const std::int32_t day = xbase::julianDay(2025, 2, 3);
  req.setText("NO1", nextRequestNumber(""));
  req.setMoment("DATEREQTIM", {day, 8 * 3600 * 1000});
  setState(req, RequestState::New);
  req.setText("DESCRIPTIO", "{\\rtf1 text}");
  chooseExecution(req, day + 2, 11, 30);
  applySaveRule(req, TimeReqWriter::CloseQuestion);
  std::uint32_t recno = t->append(row);

  xbase::Row back(*t);
  t->readRecord(recno, back);
  TableRow again(back);
  EXPECT_EQ(again.text("NO1"), "000001");
  EXPECT_EQ(again.moment("DATE_EXEC"), executionMoment(day + 2, 11, 30));
  EXPECT_EQ(again.number("SEE_REQ"), 7);
  EXPECT_EQ(again.number("TIME_REQ"), 2 * 24 * 60 + 3 * 60 + 30);
  EXPECT_EQ(again.text("DESCRIPTIO"), "{\\rtf1 text}");
}

}  // namespace
}  // namespace velm::schema
