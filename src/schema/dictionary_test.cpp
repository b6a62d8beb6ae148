#include "schema/dictionary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "schema/datafolder.h"
#include "schema/index.h"
#include "schema/outcome.h"
#include "schema/stru.h"
#include "schema/structure_plan.h"
#include "xbase/dbf.h"

namespace velm::schema {
namespace {

std::unique_ptr<xbase::Table> openToChange(const QString& folder, const std::string& name,
                                           bool exclusive = false) {
  xbase::OpenOptions o;
  o.exclusive = exclusive;
  o.locks.attempts = 1;
  return xbase::Table::open(fileIn(folder, name + ".dbf"), o);
}

// A table in an older layout: what an installation upgraded in place has.
void writeOldPeople(const QString& folder) {
  auto t = xbase::Table::create(fileIn(folder, "people.dbf"), {{"NUM", 'C', 8},
                                                               {"NAME", 'C', 10},
                                                               {"GONE", 'C', 5},
                                                               {"NOTE", 'C', 30},
                                                               {"VISITS", 'I', 4},
                                                               {"SINCE", 'D', 8},
                                                               {"AMOUNT", 'N', 8, 2},
                                                               {"BIO", 'M', 4}});
  const char* names[] = {"Côté", "Roy", "Gagnon"};
  for (int i = 0; i < 3; ++i) {
    xbase::Row r(*t);
    r.setText(0, QString("0000000%1").arg(i + 1));
    r.setText(1, QString::fromUtf8(names[i]));
    r.setText(2, "x");
    r.setText(3, QString("note %1   ").arg(i));
    r.setNumber(4, 100 + i);
    r.setDate(5, QDate(2024, 1, 1 + i));
    if (i != 1) r.setNumber(6, -12.5 * (i + 1));
    r.setMemoText(7, QString::fromUtf8("biographie é %1").arg(i));
    std::uint32_t at = t->append(r);
    if (i == 2) t->setDeleted(at, true);
  }
  t->close();
}

TableDef newPeople() {
  return {"people",
          {{"NUM", 'C', 8, 0},
           {"NAME", 'C', 20, 0},    // widened
           {"NOTE", 'M', 4, 0},     // text to memo
           {"VISITS", 'N', 11, 0},  // integer to numeric
           {"SINCE", 'T', 8, 0},    // date to date-time
           {"AMOUNT", 'N', 6, 2},   // narrower: refused
           {"BIO", 'M', 4, 0},
           {"ADDED", 'L', 1, 0}},  // new
          {{"NUM", "NUM", "", false, false}}};
}

TEST(Dictionary, UpdateStructureKeepsDataAndMemosAndNeverDowngrades) {
  QTemporaryDir dir;
  writeOldPeople(dir.path());
  DataDictionary dd(dir.path(), {newPeople()});
  EXPECT_EQ(dd.inspect("people").state, TableState::StructureDiffers);
  EXPECT_EQ(dd.structureDiffers(), std::vector<std::string>{"people"});

  Report r = dd.updateStructure({"people"});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_TRUE(r[0].ok) << r[0].message;
  EXPECT_NE(r[0].message.find("AMOUNT stays N8,2"), std::string::npos) << r[0].message;

  auto t = openToChange(dir.path(), "people");
  ASSERT_EQ(t->fieldCount(), 8);
  EXPECT_EQ(t->field(t->requireField("NAME")).width, 20);
  EXPECT_EQ(t->field(t->requireField("AMOUNT")).width, 8);  // kept, not narrowed
  EXPECT_EQ(t->fieldIndex("GONE"), -1);
  ASSERT_EQ(t->recordCount(), 3u);
  xbase::Row row(*t);
  t->readRecord(1, row);
  EXPECT_EQ(row.text(t->requireField("NAME")), QString::fromUtf8("Côté"));
  EXPECT_EQ(row.memoText(t->requireField("NOTE")), "note 0");
  EXPECT_EQ(row.integer(t->requireField("VISITS")), 100);
  EXPECT_EQ(row.dateTime(t->requireField("SINCE")).date(), QDate(2024, 1, 1));
  EXPECT_EQ(row.number(t->requireField("AMOUNT")), -12.5);
  EXPECT_EQ(row.memoText(t->requireField("BIO")), QString::fromUtf8("biographie é 0"));
  t->readRecord(2, row);
  EXPECT_TRUE(row.isBlank(t->requireField("AMOUNT")));  // blank stays blank
  t->readRecord(3, row);
  EXPECT_TRUE(row.deleted());
  EXPECT_EQ(row.memoText(t->requireField("BIO")), QString::fromUtf8("biographie é 2"));
  t->close();

  EXPECT_TRUE(QFile::exists(fileIn(dir.path(), "people.BAK")));
  EXPECT_TRUE(QFile::exists(fileIn(dir.path(), "people.TBK")));
  EXPECT_NE(dd.inspect("people").state, TableState::StructureDiffers);
  // A second update finds nothing to change and keeps the refused field.
  ASSERT_TRUE(dd.updateStructure({"people"})[0].ok);
  EXPECT_EQ(openToChange(dir.path(), "people")->fieldCount(), 8);
}

TEST(Dictionary, AFailingTableDoesNotStopTheOthers) {
  QTemporaryDir dir;
  writeOldPeople(dir.path());
  TableDef other{"other", {{"A", 'C', 3, 0}}, {}};
  createTable(dir.path(), other);
  TableDef missing{"missing", {{"A", 'C', 3, 0}}, {}};
  DataDictionary dd(dir.path(), {newPeople(), other, missing});

  // Another user has it open: his lock on the open-mode byte, no table of ours.
  auto held = xbase::Env::posix()->open(QDir(dir.path()).filePath("people.dbf"), xbase::OpenMode::ReadWrite);
  ASSERT_TRUE(held->tryLock(xbase::kOpenModeLockOffset, 1, xbase::LockKind::Shared));
  Report r = dd.pack({"people", "nosuch", "other", "missing"});
  ASSERT_EQ(r.size(), 4u);
  EXPECT_FALSE(r[0].ok);
  EXPECT_NE(r[0].message.find("people is in use by another user"), std::string::npos) << r[0].message;
  EXPECT_FALSE(r[1].ok);
  EXPECT_TRUE(r[2].ok) << r[2].message;
  EXPECT_FALSE(r[3].ok);
  EXPECT_FALSE(dd.updateStructure({"people"})[0].ok);
  held.reset();
  // This program's own table: the message sends the user to his windows.
  auto own = openToChange(dir.path(), "people");
  const Report mine = dd.pack({"people"});
  EXPECT_NE(mine[0].message.find("people is open in a window of this program"), std::string::npos)
      << mine[0].message;
  own.reset();

  EXPECT_EQ(dd.inspect("missing").state, TableState::Missing);
  std::vector<std::string> repair = dd.needingRepair();
  EXPECT_EQ(repair.front(), "missing");
  Report rb = dd.rebuild({"missing"});
  ASSERT_TRUE(rb[0].ok);
  EXPECT_NE(rb[0].message.find("created empty"), std::string::npos);
  EXPECT_EQ(dd.inspect("missing").state, TableState::Sound);

  ASSERT_TRUE(dd.pack({"people"})[0].ok);
  EXPECT_EQ(openToChange(dir.path(), "people")->recordCount(), 2u);
}

TEST(Dictionary, RebuildSwapsInNewFilesWithTheSameRecords) {
  QTemporaryDir dir;
  writeOldPeople(dir.path());
  auto before = openToChange(dir.path(), "people");
  std::vector<FieldDef> fields;
  for (const auto& f : before->fields()) fields.push_back({f.name, f.type, f.width, f.decimals});
  before.reset();
  DataDictionary dd(dir.path(), {{"people", fields, {}}});
  ASSERT_TRUE(dd.rebuild({"people"})[0].ok);
  auto t = openToChange(dir.path(), "people");
  ASSERT_EQ(t->recordCount(), 3u);
  xbase::Row row(*t);
  t->readRecord(3, row);
  EXPECT_TRUE(row.deleted());
  EXPECT_EQ(row.text(t->requireField("NAME")), "Gagnon");
  EXPECT_EQ(row.memoText(t->requireField("BIO")), QString::fromUtf8("biographie é 2"));
}

// A rebuild cut short once the old table has moved aside (here a backup
// name that cannot be taken stops it, where a killed run would just stop)
// leaves the table missing; the next run finishes the swap instead of
// starting an empty table.
TEST(Dictionary, RebuildCutShortDuringItsMovesIsFinishedByTheNext) {
  QTemporaryDir dir;
  writeOldPeople(dir.path());
  std::vector<FieldDef> fields;
  {
    auto before = openToChange(dir.path(), "people");
    for (const auto& f : before->fields()) fields.push_back({f.name, f.type, f.width, f.decimals});
  }
  DataDictionary dd(dir.path(), {{"people", fields, {}}});
  ASSERT_TRUE(QDir(dir.path()).mkpath("people.TBK/in-the-way"));
  ASSERT_FALSE(dd.rebuild({"people"})[0].ok);
  ASSERT_FALSE(QFile::exists(dir.filePath("people.dbf")));
  ASSERT_TRUE(QDir(dir.filePath("people.TBK")).removeRecursively());
  ASSERT_TRUE(dd.rebuild({"people"})[0].ok);
  auto t = openToChange(dir.path(), "people");
  ASSERT_EQ(t->recordCount(), 3u);
  xbase::Row row(*t);
  t->readRecord(3, row);
  EXPECT_EQ(row.memoText(t->requireField("BIO")), QString::fromUtf8("biographie é 2"));
  EXPECT_TRUE(QDir(dir.path()).entryList({"*__NEW*"}, QDir::Files).isEmpty());
}

TEST(Dictionary, StructureFileOfAFolder) {
  QTemporaryDir dir;
  buildDataFolder(dir.path());
  std::vector<TableDef> described = describeFolder(dir.path());
  EXPECT_EQ(described.size(), tables().size() + 3);
  for (const auto& d : described) {
    std::optional<TableDef> expected = definitionOf(d.name);
    ASSERT_TRUE(expected) << d.name;
    EXPECT_EQ(d.fields, expected->fields) << d.name;
  }
  saveStructureFile(dir.filePath("STRU.TXT"), described);
  DataDictionary dd = DataDictionary::load(dir.path(), dir.filePath("STRU.TXT"));
  // The service's tables were made by the card's save, with fewer tags than
  // the program wants: those come back with a reindex.
  const std::vector<std::string> serviceTables{"A01REQ", "A01RES", "A01SCH"};
  EXPECT_EQ(dd.needingRepair(), serviceTables);
  for (const auto& r : dd.reindex(serviceTables)) EXPECT_TRUE(r.ok) << r.message;
  for (const auto& s : dd.inspectAll()) EXPECT_EQ(s.state, TableState::Sound) << s.table << ": " << s.detail;
  EXPECT_THROW(DataDictionary::load(dir.filePath("nosuch"), dir.filePath("STRU.TXT")), xbase::Error);
  EXPECT_THROW(DataDictionary::load(dir.path(), dir.filePath("none.txt")), StruError);
}

TEST(Dictionary, DamagedIndexesAreFlaggedAndRepairedByReindex) {
  QTemporaryDir dir;
  buildDataFolder(dir.path());
  DataDictionary dd = DataDictionary::load(dir.path(), fileIn(dir.path(), "STRU.TXT"));
  ASSERT_TRUE(dd.needingRepair().empty());

  // A truncated index, a missing one, and one with a tag of another key.
  QFile cdx(fileIn(dir.path(), "clients.cdx"));
  ASSERT_TRUE(cdx.resize(700));
  QFile::remove(fileIn(dir.path(), "supplier.cdx"));
  {
    auto t = openToChange(dir.path(), "location", true);
    createStructuralIndex(*t, {{"LOC_NUM", "LOCATION", "", false, false}});
  }
  QFile::remove(fileIn(dir.path(), "typeask.dbf"));

  std::vector<std::string> flagged = dd.needingRepair();
  ASSERT_EQ(flagged.size(), 4u) << flagged.size();
  EXPECT_EQ(flagged[0], "typeask");  // the tables that cannot be opened first
  for (const char* t : {"clients", "supplier", "location"})
    EXPECT_NE(std::find(flagged.begin(), flagged.end(), t), flagged.end()) << t;
  EXPECT_EQ(dd.inspect("location").detail, "tag LOC_NUM differs");
  EXPECT_EQ(dd.inspect("clients").state, TableState::IndexNeedsRepair);
  EXPECT_EQ(dd.inspect("supplier").detail, "tag SUPPL_NAME is missing");

  Report r = dd.reindex({"clients", "supplier", "location", "typeask"});
  EXPECT_TRUE(r[0].ok && r[1].ok && r[2].ok) << r[0].message << r[1].message << r[2].message;
  EXPECT_FALSE(r[3].ok);
  ASSERT_TRUE(dd.rebuild({"typeask"})[0].ok);
  EXPECT_TRUE(dd.needingRepair().empty());
  auto clients = openToChange(dir.path(), "clients");
  EXPECT_EQ(checkStructuralIndex(*clients), "");
  EXPECT_EQ(clients->recordCount(), 1u);
}

// A power cut with saves not synced can leave a header that claims records
// the disk never got whole: the program refuses the table and sends the
// user to the maintenance, whose every repair sets the count back to the
// whole records, says how many were lost, and rebuilds the index.
TEST(Dictionary, AHeaderClaimingRecordsPastTheEndIsRepairedByEveryRepair) {
  for (const std::string op : {"rebuild", "reindex", "pack"}) {
    QTemporaryDir dir;
    writeOldPeople(dir.path());
    std::vector<FieldDef> fields;
    {
      auto people = openToChange(dir.path(), "people");
      for (const auto& f : people->fields()) fields.push_back({f.name, f.type, f.width, f.decimals});
    }
    DataDictionary dd(dir.path(), {{"people", fields, {{"NUM", "NUM", "", false, false}}}});
    ASSERT_TRUE(dd.reindex({"people"})[0].ok);
    {
      // Two appends whose counts reached the disk, and of their records
      // only a piece of the first.
      QFile f(fileIn(dir.path(), "people.dbf"));
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      const QByteArray count("\x05\x00\x00\x00", 4);
      ASSERT_TRUE(f.seek(4) && f.write(count) == 4);
      ASSERT_TRUE(f.seek(f.size() - 1) && f.write("0000000") == 7);
    }
    try {
      openToChange(dir.path(), "people");
      ADD_FAILURE() << "the damaged table opens";
    } catch (const xbase::Error& e) {
      EXPECT_NE(std::string(e.what()).find("claims 5 records but the file holds only 3"), std::string::npos);
      EXPECT_NE(faultOf(e).text.indexOf(repairAdvice()), -1);
    }
    EXPECT_EQ(dd.needingRepair(), std::vector<std::string>{"people"});

    const Report r = op == "rebuild" ? dd.rebuild({"people"}) : op == "reindex" ? dd.reindex({"people"}) : dd.pack({"people"});
    ASSERT_TRUE(r[0].ok) << op << ": " << r[0].message;
    EXPECT_NE(r[0].message.find("claimed 2 record(s) past the end"), std::string::npos) << op << r[0].message;
    EXPECT_TRUE(dd.needingRepair().empty()) << op;
    auto t = openToChange(dir.path(), "people");
    EXPECT_EQ(t->recordCount(), op == "pack" ? 2u : 3u) << op;
    EXPECT_EQ(checkStructuralIndex(*t), "") << op;
    xbase::Row row(*t);
    t->readRecord(2, row);
    EXPECT_EQ(row.text(t->requireField("NAME")), "Roy") << op;
    QFile f(fileIn(dir.path(), "people.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), t->headerLength() + qint64(t->recordCount()) * t->recordLength() + 1) << op;
  }
}

QString runPeer(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitCode() != 0)
    ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// What python3-dbfread makes of a table: version byte, code page mark,
// then the live records (number, name, memo).
QString readByDbfread(const QString& path) {
  return runPeer(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import sys, dbfread\n"
                  "t = dbfread.DBF(sys.argv[1], encoding='cp437')\n"
                  "print('%02X %02X' % (t.header.dbversion, t.header.language_driver))\n"
                  "for r in t: print(r['NUM'], r['NAME'], r['BIO'], sep='|')\n",
                  path});
}

// A FoxPro 2.x table with memos in code page 437 and 32-byte memo blocks,
// as older installations have them.
void writeFoxPro2People(const QString& folder) {
  xbase::CreateOptions o;
  o.version = xbase::kVersionFox2Memo;
  o.codePage = 0x01;
  o.memoBlockSize = 32;
  auto t =
      xbase::Table::create(fileIn(folder, "people.dbf"),
                           {{"NUM", 'C', 8}, {"NAME", 'C', 10}, {"BIO", 'M', 10}, {"AMOUNT", 'N', 8, 2}}, o);
  const char* names[] = {"Cote", "Roy", "Gagnon", "Tremblay"};
  for (int i = 0; i < 4; ++i) {
    xbase::Row r(*t);
    r.setText(0, QString("0000000%1").arg(i + 1));
    r.setText(1, names[i]);
    r.setMemoText(2, QString("a longer biography than one block holds, number %1").arg(i));
    r.setNumber(3, 10.5 * i);
    std::uint32_t at = t->append(r);
    if (i == 1) t->setDeleted(at, true);
  }
  t->close();
}

// Pack, rebuild and update (a field widened, a date-time the format lacks)
// leave a FoxPro 2.x table one, with its code page and memo block size:
// the other programs of such an installation read nothing else.
TEST(Dictionary, FoxPro2TablesKeepTheirFormatThroughEveryRewrite) {
  QTemporaryDir dir;
  writeFoxPro2People(dir.path());
  const TableDef def{"people",
                     {{"NUM", 'C', 8, 0},
                      {"NAME", 'C', 20, 0},
                      {"BIO", 'M', 4, 0},
                      {"AMOUNT", 'N', 8, 2},
                      {"SEEN", 'T', 8, 0}},
                     {{"NUM", "NUM", "", false, false}}};
  DataDictionary dd(dir.path(), {def});
  const QString path = fileIn(dir.path(), "people.dbf");
  const QString expected = QStringLiteral(
      "F5 01\n"
      "00000001|Cote|a longer biography than one block holds, number 0\n"
      "00000003|Gagnon|a longer biography than one block holds, number 2\n"
      "00000004|Tremblay|a longer biography than one block holds, number 3\n");
  const struct {
    const char* what;
    Report (DataDictionary::*op)(const std::vector<std::string>&) const;
    int nameWidth;
  } steps[] = {{"rebuild", &DataDictionary::rebuild, 10},
               {"pack", &DataDictionary::pack, 10},
               {"update", &DataDictionary::updateStructure, 20}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    Report r = (dd.*step.op)({"people"});
    ASSERT_TRUE(r[0].ok) << r[0].message;
    {
      auto t = openToChange(dir.path(), "people");
      EXPECT_EQ(t->version(), xbase::kVersionFox2Memo);
      EXPECT_EQ(t->codePage(), 0x01);
      EXPECT_EQ(t->memoBlockSize(), 32u);
      EXPECT_EQ(t->field(t->requireField("NAME")).width, step.nameWidth);
      EXPECT_EQ(t->fieldIndex("SEEN"), -1);
      EXPECT_EQ(checkStructuralIndex(*t), "");
    }
    EXPECT_EQ(readByDbfread(path).toStdString(), expected.toStdString());
    // dbf_dump agrees on the live records and their memos.
    const QString dumped = runPeer("dbf_dump", {"--fs", "|", "--fields", "NUM,NAME,BIO", path})
                               .split('\n', Qt::SkipEmptyParts)
                               .join('\n');
    EXPECT_TRUE(dumped.contains("00000004|Tremblay|a longer biography than one block holds, number 3"))
        << dumped.toStdString();
    // index_dump walks the rebuilt tag.
    const QString walked = runPeer("index_dump", {"-type=char", fileIn(dir.path(), "people.cdx"), "NUM"});
    EXPECT_TRUE(walked.contains("00000004")) << walked.toStdString();
  }
  Report again = dd.updateStructure({"people"});
  EXPECT_NE(again[0].message.find("SEEN: type T does not exist in a FoxPro 2.x table, not added"),
            std::string::npos)
      << again[0].message;
  EXPECT_EQ(dd.inspect("people").state, TableState::Sound) << dd.inspect("people").detail;
}

// Another program (here a Python process with an open-file-description
// lock) holds a table shared: that table is named and the others are done.
TEST(Dictionary, ATableHeldByAnotherProcessIsNamedAndTheOthersAreDone) {
  QTemporaryDir dir;
  writeOldPeople(dir.path());
  TableDef other{"other", {{"A", 'C', 3, 0}}, {}};
  createTable(dir.path(), other);
  QProcess holder;
  holder.start(
      QStringLiteral("/usr/bin/python3"),
      {"-c",
       "import fcntl, os, struct, sys\n"
       "fd = os.open(sys.argv[1], os.O_RDWR)\n"
       "fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_RDLCK, 0, 0x7FFFFFFF, 1, 0))\n"
       "print('held', flush=True)\n"
       "sys.stdin.read()\n",
       fileIn(dir.path(), "people.dbf")});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");
  std::vector<FieldDef> fields;
  {
    auto t = openToChange(dir.path(), "people");
    for (const auto& f : t->fields()) fields.push_back({f.name, f.type, f.width, f.decimals});
  }
  DataDictionary dd(dir.path(), {{"people", fields, {}}, other});
  for (auto op : {&DataDictionary::pack, &DataDictionary::rebuild, &DataDictionary::reindex}) {
    Report r = (dd.*op)({"people", "other"});
    EXPECT_FALSE(r[0].ok);
    EXPECT_NE(r[0].message.find("people is in use by another user"), std::string::npos) << r[0].message;
    EXPECT_TRUE(r[1].ok) << r[1].message;
  }
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(120000));
  EXPECT_TRUE(dd.pack({"people"})[0].ok);
}

// A table gone with its backup (or new files) beside it is not recreated
// empty: the message names where its records are.
TEST(Dictionary, AMissingTableBesideItsBackupIsNotCreatedEmpty) {
  QTemporaryDir dir;
  writeOldPeople(dir.path());
  TableDef def{"people", {{"NUM", 'C', 8, 0}}, {}};
  DataDictionary dd(dir.path(), {def});
  for (const char* name : {"people.BAK", "people__NEW.dbf"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(QFile::rename(dir.filePath("people.dbf"), dir.filePath(name)));
    Report r = dd.rebuild({"people"});
    EXPECT_FALSE(r[0].ok);
    EXPECT_NE(r[0].message.find(std::string("its records are in ") + dir.filePath(name).toStdString()),
              std::string::npos)
        << r[0].message;
    EXPECT_FALSE(QFile::exists(dir.filePath("people.dbf")));
    EXPECT_TRUE(QFile::exists(dir.filePath(name)));
    ASSERT_TRUE(QFile::rename(dir.filePath(name), dir.filePath("people.dbf")));
  }
}

// A folder of an older layout (a field and a tag short): its structure file
// describes what the program wants, so updating and reindexing bring the
// table there with its rows.
TEST(Dictionary, AnOlderLayoutGainsItsFieldsAndTagsWithItsRows) {
  QTemporaryDir dir;
  buildDataFolder(dir.path());
  const TableDef* services = findTable("services");
  ASSERT_TRUE(services);
  {
    auto now = openToChange(dir.path(), "services");
    ASSERT_EQ(now->recordCount(), 1u);
  }
  // The same table written in the older layout: its last field missing,
  // no index.
  std::vector<xbase::FieldDef> older;
  for (std::size_t i = 0; i + 1 < services->fields.size(); ++i) {
    const FieldDef& f = services->fields[i];
    older.emplace_back(f.name, f.type, f.width, f.decimals);
  }
  {
    auto now = openToChange(dir.path(), "services");
    xbase::Row src(*now);
    now->readRecord(1, src);
    const QString code = src.text(0);
    now.reset();
    for (const char* ext : {".dbf", ".cdx", ".fpt", ".cdx-journal"})
      QFile::remove(fileIn(dir.path(), std::string("services") + ext));
    auto t = xbase::Table::create(fileIn(dir.path(), "services.dbf"), older);
    xbase::Row r(*t);
    r.setText(0, code);
    t->append(r);
    t->close();
  }
  const std::vector<TableDef> described = describeFolder(dir.path());
  const auto it = std::find_if(described.begin(), described.end(),
                               [](const TableDef& d) { return d.name == "services"; });
  ASSERT_NE(it, described.end());
  EXPECT_EQ(*it, *services);
  saveStructureFile(dir.filePath("STRU.TXT"), described);
  DataDictionary dd = DataDictionary::load(dir.path(), dir.filePath("STRU.TXT"));
  EXPECT_EQ(dd.structureDiffers(), std::vector<std::string>{"services"});
  ASSERT_TRUE(dd.updateStructure(dd.structureDiffers())[0].ok);
  EXPECT_EQ(dd.needingRepair(),
            (std::vector<std::string>{"A01REQ", "A01RES", "A01SCH"}));  // tags of the card's save
  auto t = openToChange(dir.path(), "services");
  EXPECT_EQ(t->fieldCount(), int(services->fields.size()));
  EXPECT_EQ(t->recordCount(), 1u);
  EXPECT_EQ(tagDifferences(structuralTags(*t), services->tags), std::vector<std::string>{});
}

}  // namespace
}  // namespace velm::schema
