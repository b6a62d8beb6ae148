/*
 * Tests the folders that datafolder writes. It checks the delivered database against the schema:
 * fields, version, memo files, tags, index checks, companion files, STRU.TXT, dictionary state and
 * the refusal to overwrite. It also checks the seeded folder's row counts and service tables, and
 * the request rules applied through TableRow. The last tests run outside programs with QProcess,
 * the engine's command-line tool, python dbfread and dbf_dump, and compare what they print with
 * the schema's definitions.
 */
#include "schema/datafolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sstream>

#include "schema/dictionary.h"
#include "schema/index.h"
#include "schema/stru.h"
#include "xbase/dump.h"

namespace velm::schema {
namespace {

// Opened read-only so that the checks cannot change the files they inspect.
std::unique_ptr<xbase::Table> openTable(const QString& folder, const std::string& name) {
  xbase::OpenOptions o;
  o.readOnly = true;
  return xbase::Table::open(fileIn(folder, name + ".dbf"), o);
}

// The fields a table file holds, in the schema's terms.
std::vector<FieldDef> fieldsOf(xbase::Table& t) {
  // Converts each engine field to the schema's FieldDef so a whole table compares directly with
  // TableDef::fields.
  std::vector<FieldDef> out;
  for (const auto& f : t.fields()) out.push_back({f.name, f.type, f.width, f.decimals});
  return out;
}

TEST(DataFolder, DeliveredDatabaseHoldsEveryTableEmptyWithItsTags) {
  QTemporaryDir dir;
  // The nested path does not exist yet, so this also covers mkpath creating every level.
  const QString zoder = dir.filePath("Velmor/ZodeR");
  writeDeliveredDatabase(zoder);
  for (const auto& def : tables()) {
    SCOPED_TRACE(def.name);
    auto t = openTable(zoder, def.name);
    EXPECT_EQ(fieldsOf(*t), def.fields);
    EXPECT_EQ(t->version(), xbase::kVersionVfp);
    EXPECT_EQ(t->hasMemoFile(), def.hasMemo());
    // Export is the only table delivered with rows, 108 of them; every other table must be empty.
    EXPECT_EQ(t->recordCount(), def.name == "Export" ? 108u : 0u);
    EXPECT_EQ(structuralTags(*t), def.tags);
    EXPECT_EQ(checkStructuralIndex(*t), "");
  }
  for (const char* f : {"request.TBK", "schedule.TBK", "resolve.TBK", "enregist.dbf", "STRU.TXT"})
    EXPECT_TRUE(QFile::exists(fileIn(zoder, f))) << f;
  for (const char* sub : kDataSubfolders) EXPECT_TRUE(QDir(fileIn(zoder, sub)).exists()) << sub;
  EXPECT_TRUE(QFile::exists(zoder + "/Request.dbf"));  // the start-up looks for REQUEST.DBF in any case
  // STRU.TXT must read back as exactly the schema's table list, and the dictionary must find every
  // table Sound.
  EXPECT_EQ(loadStructureFile(fileIn(zoder, "STRU.TXT")), tables());
  DataDictionary dd = DataDictionary::load(zoder, fileIn(zoder, "STRU.TXT"));
  for (const auto& s : dd.inspectAll()) EXPECT_EQ(s.state, TableState::Sound) << s.table << ": " << s.detail;
  EXPECT_THROW(writeDeliveredDatabase(zoder), xbase::Error);  // nothing is overwritten
}

TEST(DataFolder, SeededFolderForTests) {
  QTemporaryDir dir;
  QElapsedTimer clock;
  clock.start();
  DataFolderOptions o;
  o.services = {{"A01", "Buildings"}, {"B02", "Finances"}};
  buildDataFolder(dir.path(), o);
  // The recorded time covers either a fresh build or a copy from buildDataFolder's cache,
  // depending on which tests ran earlier in the process.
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
    // Under the default SavePath set, model tables (RES) have five tags and request and schedule
    // tables six.
    EXPECT_EQ(structuralTags(*table).size(), std::string(t).ends_with("RES") ? 5u : 6u) << t;
  }
  EXPECT_TRUE(QFile::exists(fileIn(dir.path(), "A01REQ.TBK")));
  // Both an existing service and a code with a path separator must be refused.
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
  // On an empty last number, nextRequestNumber gives the "000001" checked below.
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
  // The request is entered at 08:00 on day and executed at day + 2, 11:30, so TIME_REQ counts 2
  // days, 3 hours and 30 minutes in minutes.
  EXPECT_EQ(again.number("TIME_REQ"), 2 * 24 * 60 + 3 * 60 + 30);
  EXPECT_EQ(again.text("DESCRIPTIO"), "{\\rtf1 text}");
}

}  // namespace
}  // namespace velm::schema

namespace velm::schema {
namespace {

// Waits up to two minutes. A timeout or nonzero exit fails the test with the arguments and stderr,
// but the output is still returned so the caller's own checks run.
QByteArray run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString() << "\n"
                             << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// Independent readers see every table of a practice database with its
// fields and rows: python3-dbfread (scrambled passwords hold bytes the code
// page leaves undefined, so undecodable bytes are replaced, not refused) and
// dbf_dump.
// The engine's own command-line tool sees the delivered database as defined.
TEST(DataFolder, DeliveredDatabaseThroughXbasetool) {
  QTemporaryDir dir;
  writeDeliveredDatabase(dir.path());
  // The build directory is compiled in, and the test stops early when the tool has not been built.
  const QString tool = QStringLiteral(VELM_BINARY_DIR) + "/src/xbase/xbasetool";
  ASSERT_TRUE(QFile::exists(tool)) << tool.toStdString();
  for (const auto& def : tables()) {
    const QString path = fileIn(dir.path(), def.name + ".dbf");
    std::string fields, tags;
    // The expected output is each field and tag as its stream operator prints it, one per line.
    for (const auto& f : def.fields) fields += (std::ostringstream() << f << '\n').str();
    for (const auto& t : def.tags) tags += (std::ostringstream() << t << '\n').str();
    EXPECT_EQ(run(tool, {"fields", path}).toStdString(), fields) << def.name;
    EXPECT_EQ(run(tool, {"tags", path}).toStdString(), tags) << def.name;
    run(tool, {"check", path});
  }
}

// Writes French practice database 1. A python dbfread script is given every shared and service
// table and prints, per file in argument order, the name, live and deleted counts, then the field
// names.
TEST(DataFolder, PracticeDatabaseReadsInIndependentReaders) {
  QTemporaryDir dir;
  writeDemoDatabase(dir.path(), 1, true, xbase::julianDay(2025, 6, 16));
  const char* script =
      "import dbfread, sys\n"
      "for p in sys.argv[1:]:\n"
      "    t = dbfread.DBF(p, encoding='cp1252', char_decode_errors='replace', load=True)\n"
      "    print(p.rsplit('/', 1)[1][:-4], len(t.records), len(t.deleted), ' '.join(t.field_names))\n";
  QStringList args{"-c", script};
  std::vector<std::string> names;
  for (const auto& def : folderDefinitions({"A01", "B01", "C01"}, TagSet::ClosePath)) {
    args << fileIn(dir.path(), def.name + ".dbf");
    names.push_back(def.name);
  }
  const QList<QByteArray> lines = run("/usr/bin/python3", args).trimmed().split('\n');
  ASSERT_EQ(std::size_t(lines.size()), names.size());
  std::size_t requests = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QList<QByteArray> parts = lines[qsizetype(i)].split(' ');
    const TableDef def = *definitionOf(names[i]);
    // There are three leading words (name, live count, deleted count), then one word per field.
    ASSERT_EQ(std::size_t(parts.size()), 3 + def.fields.size()) << lines[qsizetype(i)].toStdString();
    EXPECT_EQ(parts[0].toStdString(), def.name);
    auto t = openTable(dir.path(), def.name);
    // dbfread's live and deleted records together must equal the engine's record count.
    EXPECT_EQ(parts[1].toUInt() + parts[2].toUInt(), t->recordCount()) << def.name;
    for (std::size_t f = 0; f < def.fields.size(); ++f)
      EXPECT_EQ(parts[qsizetype(3 + f)].toStdString(), def.fields[f].name);
    if (def.name.ends_with("REQ")) requests += t->recordCount();
    if (t->recordCount() > 0) {
      const QByteArray dump = run("/usr/bin/dbf_dump", {fileIn(dir.path(), def.name + ".dbf")});
      // Memo text may hold line ends, so only memo-less tables show one line a record.
      if (!def.hasMemo()) {
        EXPECT_EQ(std::size_t(dump.count('\n')), std::size_t(t->recordCount())) << def.name;
      } else {
        EXPECT_GE(std::size_t(dump.count('\n')), std::size_t(t->recordCount())) << def.name;
      }
    }
    EXPECT_EQ(checkStructuralIndex(*t), "") << def.name;
  }
  // demoDatabase writes 120 requests per service plus transfer copies, so the three request tables
  // hold at least 300.
  EXPECT_GE(requests, 300u);
}

}  // namespace
}  // namespace velm::schema
