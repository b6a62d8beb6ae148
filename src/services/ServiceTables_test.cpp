/*
 * Exercises the service-table rules against a data folder built fresh in a temporary directory for
 * each test. The tests cover code checks and typing, creating a service's three tables and its
 * services row, refusals that leave the folder and dataset untouched, and rollback when creation
 * fails part-way. They also cover removal, which archives files under Temp and deletes staff and
 * service rows. The fixture keeps one services dataset open over the folder. Its helpers reopen
 * tables straight from disk to count live rows or list the service's files by upper-cased name, so
 * assertions see what was written to disk rather than what the dataset holds.
 */
#include "services/ServiceTables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "schema/datafolder.h"
#include "schema/index.h"
#include "schema/schema.h"
#include "testing/testutil.h"
#include "xbase/table.h"

namespace velm::services {
namespace {

using schema::ServiceTable;

// The valid cases are one to three characters, all digits or all letters or mixed. The invalid
// ones are empty, four characters, lower case, a space, path characters such as a slash or dots, a
// wildcard and an accented letter.
TEST(ServiceCodes, NewCodesAreOneToThreeLettersOrDigits) {
  const struct {
    const char* code;
    bool valid;
  } cases[] = {{"A01", true},   {"B", true},    {"ZZ9", true},  {"007", true}, {"", false},
               {"ABCD", false}, {"a01", false}, {"A 1", false}, {"A/", false}, {"..", false},
               {"A*", false},   {"É1", false},  {"A.", false}};
  for (const auto& c : cases) EXPECT_EQ(isValidNewCode(QString::fromUtf8(c.code)), c.valid) << c.code;
  // The code field upper-cases what is typed, inside the code page.
  EXPECT_EQ(typedCode("b2z"), "B2Z");
  // typedCode upper-cases an accented letter, yet isValidNewCode still refuses the result, so
  // typing and validating are separate steps.
  EXPECT_EQ(typedCode(QString::fromUtf8("é")), QString::fromUtf8("É"));
}

// Each test gets its own temporary folder holding a data folder with one service, A01 named
// Buildings, and the services dataset open over it.
class ServiceTables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash matters because other paths are made by appending names directly to
    // folder, as in folder + "Temp/B02".
    folder = dir.filePath("data") + "/";
    schema::DataFolderOptions o;
    o.services = {{"A01", "Buildings"}};
    schema::buildDataFolder(folder, o);
    openServices();
  }
  // Closes before reopening, so a test can point folder at a second data folder and reuse the same
  // dataset.
  void openServices() {
    services.close();
    services.setDatabasePath(folder);
    services.setTableName("services");
    services.open();
    services.setIndexTag("SER_NAM_CO");
    services.first();
    services.table().setLockSettings({1, 1});  // a table in use is refused at once
  }
  NewService newService(const QString& code) const {
    return {code, "Finances", schema::kOrganisationCompany, true, "jdoe", "STATION2"};
  }
  // Opens a table of the folder apart from the dataset, shared unless exclusive is asked.
  std::unique_ptr<xbase::Table> table(const QString& name, bool exclusive = false) const {
    xbase::OpenOptions o;
    o.exclusive = exclusive;
    return xbase::Table::open(schema::fileIn(folder, name.toStdString()), o);
  }
  // Counts rows not marked deleted whose field equals value exactly, by scanning every record of a
  // fresh open. Deleted records still in the file are skipped, so a removal shows as a drop in
  // this count.
  int liveRows(const char* name, const char* field, const QString& value) const {
    auto t = table(QString::fromLatin1(name) + ".dbf");
    const int f = t->requireField(field);
    int n = 0;
    for (xbase::Scanner s(*t); s.next();) n += !s.view().deleted() && s.view().text(f) == value;
    return n;
  }
  // Upper-cases and sorts the names, so comparisons ignore both the case serviceFiles found and
  // its order.
  QStringList names(const QString& code) const {
    QStringList out;
    for (const QString& f : serviceFiles(folder, code)) out << QFileInfo(f).fileName().toUpper();
    out.sort();
    return out;
  }
  // Appends a statusem row that ties a client to a service with a status letter, then closes the
  // table so later opens see it.
  void addStaff(const QString& clientNum, const char* status, const QString& code) {
    auto t = table("statusem.dbf");
    xbase::Row r(*t);
    r.setText(t->requireField("CLIENT_NUM"), clientNum);
    r.setText(t->requireField("STATUS"), QString::fromLatin1(status));
    r.setText(t->requireField("CODE_SERV"), code);
    t->append(r);
    t->close();
  }

  // Declared before folder and services, so it is built first and destroyed last, after the
  // dataset that has files open inside it.
  QTemporaryDir dir;
  QString folder;
  xbase::Dataset services;
};

// Fifteen files are expected, five per table; no BAK appears on a fresh creation.
TEST_F(ServiceTables, CreationMakesThreeEmptyTablesWithTheFullTagSetAndTheRow) {
  auto made = createService(services, folder, newService("B02"));
  ASSERT_TRUE(made) << made.message().toStdString();
  ASSERT_TRUE(made->created) << made->refusal.toStdString();
  EXPECT_EQ(names("B02"),
            QStringList({"B02REQ.CDX", "B02REQ.CDX-JOURNAL", "B02REQ.DBF", "B02REQ.FPT", "B02REQ.TBK",
                         "B02RES.CDX", "B02RES.CDX-JOURNAL", "B02RES.DBF", "B02RES.FPT", "B02RES.TBK",
                         "B02SCH.CDX", "B02SCH.CDX-JOURNAL", "B02SCH.DBF", "B02SCH.FPT", "B02SCH.TBK"}));
  for (ServiceTable kind : {ServiceTable::Requests, ServiceTable::Schedules, ServiceTable::Models}) {
    // Only three characters of the suffix are read and joined to the code, giving names such as
    // B02REQ.dbf.
    const QString name = "B02" + QString::fromLatin1(schema::suffix(kind).data(), 3) + ".dbf";
    auto t = table(name);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(t->recordCount(), 0u);
    // The tags in the new index must equal the template's ClosePath set, and the structural check
    // must return an empty string.
    EXPECT_EQ(schema::structuralTags(*t), schema::serviceTags(kind, schema::TagSet::ClosePath));
    EXPECT_EQ(schema::checkStructuralIndex(*t), "");
  }
  // These fixed sizes stop two empty tag sets from passing the equality checks above.
  EXPECT_EQ(schema::serviceTags(ServiceTable::Requests, schema::TagSet::ClosePath).size(), 8u);
  EXPECT_EQ(schema::serviceTags(ServiceTable::Schedules, schema::TagSet::ClosePath).size(), 8u);
  EXPECT_EQ(schema::serviceTags(ServiceTable::Models, schema::TagSet::ClosePath).size(), 6u);

  // The dataset stands on the new row, which copies the providing company.
  EXPECT_EQ(services.text("CODE_SER"), "B02");
  // NO_STAT takes the code, just as CODE_SER does.
  EXPECT_EQ(services.text("NO_STAT"), "B02");
  EXPECT_EQ(services.text("SERVIC_NAM"), "Finances");
  EXPECT_EQ(services.text("SUPPLI_NUM"), schema::kOrganisationCompany);
  // The company name, address and office phone come from the providing company's row, not from
  // NewService.
  EXPECT_EQ(services.text("COMPAGNY"), "Organisation");
  EXPECT_EQ(services.text("ADRESSE"), "1 Main Street");
  EXPECT_EQ(services.text("PHONE_OFFI"), "5145550100");
  EXPECT_EQ(services.text("LOG_CREAT"), "jdoe");
  EXPECT_EQ(services.text("LOG_COMPU"), "STATION2");
  // Exactly one live row shows the append was not doubled.
  EXPECT_EQ(liveRows("services", "CODE_SER", "B02"), 1);
  auto t = table("services.dbf");
  EXPECT_EQ(schema::checkStructuralIndex(*t), "");
}

// Each case must leave the folder's file list, the leftover memo's contents and the dataset's
// Browse state as they were.
TEST_F(ServiceTables, CreationRefusesTakenOrInvalidCodesWithoutTouchingAnything) {
  // A table left behind without its request table, a row without tables.
  testing::writeFile(folder + "c03sch.fpt", "left over");
  {
    // A services row holding D04 with no files, appended through a separate table object behind
    // the dataset.
    auto t = table("services.dbf");
    xbase::Row r(*t);
    r.setText(t->requireField("CODE_SER"), "D04");
    t->append(r);
  }
  // C03 is taken because one of its files exists, even a lone memo file named in lower case. D04
  // is taken because a row holds it. Lower-case a01 is refused as invalid rather than as taken,
  // although A01 exists.
  const struct {
    const char* code;
    QString refusal;
  } cases[] = {{"A01", kCodeExists}, {"a01", kCodeInvalid}, {"C03", kCodeExists},
               {"D04", kCodeExists}, {"", kCodeInvalid},    {"..", kCodeInvalid}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const QStringList before = QDir(folder).entryList(QDir::Files);
    auto r = createService(services, folder, newService(QString::fromLatin1(c.code)));
    ASSERT_TRUE(r) << r.message().toStdString();
    EXPECT_FALSE(r->created);
    EXPECT_EQ(r->refusal, c.refusal);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    // Browse shows that a refusal did not leave the dataset in an insert or edit.
    EXPECT_EQ(services.state(), xbase::DatasetState::Browse);
  }
  EXPECT_EQ(testing::readFile(folder + "c03sch.fpt"), "left over");
  // A provider number that matches no company is refused, and no E05 file appears.
  auto gone = createService(services, folder, {"E05", "Gone", "99999999", false, {}, {}});
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->created);
  EXPECT_TRUE(names("E05").isEmpty());
}

// Covers two failure points: a template gone after the first table is made, and an append lock on
// services after all three tables exist. Both must end with no B02 file and no B02 row.
TEST_F(ServiceTables, AFailedCreationLeavesNoFileAndNoRow) {
  const std::uint32_t rows = services.recordCount();
  // The planned-request template is gone: the request table is made, then it fails.
  ASSERT_TRUE(QFile::remove(schema::fileIn(folder, "schedule.dbf")));
  auto r = createService(services, folder, newService("B02"));
  // The fault comes back as a failed RuleResult, not as a refusal inside CreateResult.
  EXPECT_FALSE(r);
  EXPECT_TRUE(names("B02").isEmpty());
  EXPECT_EQ(liveRows("services", "CODE_SER", "B02"), 0);

  // Every table made, then the row cannot be appended: another station
  // holds the table's append lock.
  schema::buildDataFolder(dir.filePath("second"));
  folder = dir.filePath("second") + "/";
  openServices();
  auto holder = table("services.dbf");
  // The lock is held through a separate table object, so the dataset's own append finds it taken;
  // the fixture's {1, 1} lock settings make that fail at once.
  holder->lockAppend();
  r = createService(services, folder, newService("B02"));
  holder->unlockAppend();
  EXPECT_FALSE(r);
  EXPECT_EQ(r.fault().code, xbase::ErrorCode::Locked);
  EXPECT_TRUE(names("B02").isEmpty());
  EXPECT_EQ(services.state(), xbase::DatasetState::Browse);
  // An unchanged record count shows no row was added to services.
  EXPECT_EQ(services.recordCount(), rows);
  EXPECT_EQ(liveRows("services", "CODE_SER", "B02"), 0);
}

// Both B02 staff rows go, while the A01 row, the B0 row and the administrator's row stay. The
// archive is Temp/B02 and holds exactly the files that were in the folder.
TEST_F(ServiceTables, RemovalArchivesTheFilesAndDeletesTheRowAndTheServiceStaff) {
  ASSERT_TRUE(createService(services, folder, newService("B02"))->created);
  addStaff("00000007", "D", "B02");
  addStaff("00000008", "E", "B02");
  addStaff("00000009", "R", "A01");
  addStaff("00000007", "E", "B0");  // a code that only starts alike
  // Taken before removal, to compare with what the archive receives.
  const QStringList files = names("B02");

  auto r = removeService(services, folder, "B02");
  ASSERT_TRUE(r) << r.message().toStdString();
  ASSERT_TRUE(r->removed) << r->refusal.toStdString();
  EXPECT_EQ(r->notice, "");
  EXPECT_EQ(QDir(r->archive), QDir(folder + "Temp/B02"));
  QStringList archived = QDir(r->archive).entryList(QDir::Files);
  for (QString& f : archived) f = f.toUpper();
  archived.sort();
  EXPECT_EQ(archived, files);
  EXPECT_TRUE(names("B02").isEmpty());
  EXPECT_EQ(liveRows("services", "CODE_SER", "B02"), 0);
  EXPECT_EQ(liveRows("services", "CODE_SER", "A01"), 1);
  EXPECT_EQ(liveRows("statusem", "CODE_SERV", "B02"), 0);
  EXPECT_EQ(liveRows("statusem", "CODE_SERV", "A01"), 1);
  EXPECT_EQ(liveRows("statusem", "CODE_SERV", "B0"), 1);
  EXPECT_EQ(liveRows("statusem", "STATUS", "A"), 1);  // the administrator stays

  // The same code again: a second archive beside the first, which stays whole.
  ASSERT_TRUE(createService(services, folder, newService("B02"))->created);
  // Lower-case b02 still finds the service. The second archive gets the -2 suffix because Temp/B02
  // is already used.
  auto again = removeService(services, folder, "b02");
  ASSERT_TRUE(again && again->removed);
  EXPECT_EQ(QDir(again->archive), QDir(folder + "Temp/B02-2"));
  EXPECT_EQ(QDir(r->archive).entryList(QDir::Files).size(), files.size());
  EXPECT_EQ(QDir(again->archive).entryList(QDir::Files).size(), files.size());
}

TEST_F(ServiceTables, ATableUsedBeforeRemovalLeavesNoJournalBehind) {
  // A two-character code, which isValidNewCode accepts.
  ASSERT_TRUE(createService(services, folder, newService("B7"))->created);
  // Written in shared use, as every workstation writes: each index gets its journal.
  for (const char* name : {"B7REQ.dbf", "B7SCH.dbf", "B7RES.dbf"}) {
    auto t = table(name);
    xbase::Row r(*t);
    t->append(r);
  }
  QStringList journals;
  // Only journals are listed, by the pattern, whatever case the folder holds them in.
  for (const QString& f : QDir(folder).entryList({"B7*-journal"}, QDir::Files)) journals << f.toUpper();
  journals.sort();
  EXPECT_EQ(journals, QStringList({"B7REQ.CDX-JOURNAL", "B7RES.CDX-JOURNAL", "B7SCH.CDX-JOURNAL"}));

  auto r = removeService(services, folder, "B7");
  ASSERT_TRUE(r && r->removed) << r.message().toStdString();
  EXPECT_EQ(r->notice, "");
  // Nothing starting with B7 may stay in the data folder, journals included.
  EXPECT_EQ(QDir(folder).entryList({"B7*"}, QDir::Files), QStringList());
  // They went with their tables, which the archive still opens whole.
  QStringList archived;
  for (const QString& f : QDir(r->archive).entryList({"*-journal"}, QDir::Files)) archived << f.toUpper();
  archived.sort();
  EXPECT_EQ(archived, journals);
  auto kept = xbase::Table::open(schema::fileIn(r->archive, "B7REQ.dbf"));
  EXPECT_EQ(kept->recordCount(), 1u);
}

// Each of the three tables, held in either of two ways, must block removal with nothing changed,
// and the refusal must say which way it is held.
TEST_F(ServiceTables, RemovalIsRefusedWhileATableIsInUse) {
  ASSERT_TRUE(createService(services, folder, newService("B02"))->created);
  addStaff("00000007", "D", "B02");
  const QStringList files = names("B02");
  // Held by this program (one of its tables) or by another workstation
  // (a lock on the table's open-mode byte that no table of ours holds).
  for (const bool ours : {true, false})
  for (const char* busy : {"B02REQ.dbf", "B02SCH.dbf", "B02RES.dbf"}) {
    SCOPED_TRACE(std::string(busy) + (ours ? " held here" : " held elsewhere"));
    // Declared inside the loop, so each holder is destroyed at the end of its case, before the
    // next case and before the final removal.
    std::unique_ptr<xbase::Table> user;
    std::unique_ptr<xbase::File> elsewhere;
    if (ours) {
      user = table(QString::fromLatin1(busy));
    } else {
      elsewhere = xbase::Env::posix()->open(schema::fileIn(folder, busy), xbase::OpenMode::ReadWrite);
      // A shared lock of one byte at the open-mode offset is enough to make the removal refuse.
      ASSERT_TRUE(elsewhere->tryLock(xbase::kOpenModeLockOffset, 1, xbase::LockKind::Shared));
    }
    auto r = removeService(services, folder, "B02");
    ASSERT_TRUE(r) << r.message().toStdString();
    EXPECT_FALSE(r->removed);
    EXPECT_TRUE(r->refusal.startsWith("The service B02 cannot be deleted now:")) << r->refusal.toStdString();
    EXPECT_EQ(r->refusal.contains("on another workstation"), !ours) << r->refusal.toStdString();
    EXPECT_EQ(r->refusal.contains("open in a window of this program"), ours) << r->refusal.toStdString();
    EXPECT_EQ(names("B02"), files);
    EXPECT_EQ(liveRows("services", "CODE_SER", "B02"), 1);
    EXPECT_EQ(liveRows("statusem", "CODE_SERV", "B02"), 1);
    EXPECT_FALSE(QDir(folder + "Temp/B02").exists());
  }
  // With every holder gone, the same service deletes, so the refused attempts left nothing that
  // blocks it.
  EXPECT_TRUE(removeService(services, folder, "B02")->removed);
}

// An unknown code is refused by name. A service whose files are all gone still loses its row, and
// no archive folder is made because nothing moves.
TEST_F(ServiceTables, RemovalWithoutTablesDeletesTheRowAndAnUnknownCodeNothing) {
  auto gone = removeService(services, folder, "Z99");
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->removed);
  EXPECT_EQ(gone->refusal, "The service Z99 no longer exists.");

  // Deletes every A01 file first, so only the row remains.
  for (const QString& f : serviceFiles(folder, "A01")) ASSERT_TRUE(QFile::remove(f));
  auto r = removeService(services, folder, "A01");
  ASSERT_TRUE(r && r->removed);
  EXPECT_EQ(r->archive, "");
  EXPECT_EQ(liveRows("services", "CODE_SER", "A01"), 0);
  EXPECT_FALSE(QDir(folder + "Temp/A01").exists());
}

}  // namespace
}  // namespace velm::services
