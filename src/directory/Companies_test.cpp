/*
 * Tests the company rules against a real data folder, built afresh in a temporary directory for
 * each test and opened through a dataset on comp_cli with short lock settings. CompaniesTest
 * covers the numbering of new companies and their reserved rows. CascadeTest adds two companies
 * with people and places, then tests the refusals and the deletion cascade. The card tests check
 * decideSave and decideClose as tables of cases. TwoStations opens the company twice in one
 * process to test conflicting saves, and the last test runs two processes linked by fork and
 * pipes, each saving its own field in every round.
 */
#include "directory/Companies.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>

#include "directory/Places.h"
#include "schema/datafolder.h"

namespace velm::directory {
namespace {

// A data folder as the first run leaves it: companies "00000001" and
// "00000015", each with its reserved workplace and workgroup numbered
// "0000001" and "0000002".
class CompaniesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends in a slash because table paths below are built as folder plus file name.
    folder = dir.path() + "/";
    schema::buildDataFolder(folder);
    companies.setDatabasePath(folder);
    companies.setTableName("comp_cli");
    xbase::OpenOptions o;
    o.locks = {1, 1};  // a row held elsewhere is reported at once
    companies.setOpenOptions(o);
    companies.open();
    companies.setIndexTag("NAMECOMP");
  }

  void startNew(const QString& name, const QString& city) {
    // append puts the dataset in insert state, the state in which saveNewCompany finds a new
    // company's buffer.
    companies.append();
    companies.setText("CUST_NAME", name);
    companies.setText("CITY", city);
  }

  // The live rows of a table whose COMP_NUMB is `custNum`, as
  // "typed number|automatic number|description".
  QStringList placesOf(const PlaceTable& kind, const QString& custNum) {
    // Opened apart from the fixture's dataset, so it reads what the files hold; deleted rows and
    // other companies are skipped.
    auto t = openShared(folder, kind.table);
    QStringList out;
    const int comp = t->requireField("COMP_NUMB");
    for (xbase::Scanner s(*t); s.next();) {
      const xbase::RowView r = s.view();
      if (r.deleted() || r.text(comp) != custNum) continue;
      out << r.text(t->requireField(kind.numberField)) + "|" + r.text(t->requireField(kind.autoField)) + "|" +
                 r.text(t->requireField(kind.nameField));
    }
    return out;
  }

  QTemporaryDir dir;
  QString folder;
  xbase::Dataset companies;
  const SaveStamp stamp{"jdoe", "STATION2", QDateTime(QDate(2026, 3, 4), QTime(10, 30))};
};

TEST_F(CompaniesTest, NewCompanyAfterSeedingTakesTheNextNumbersOfAllThreeTables) {
  startNew("Acme corp", "Lyon");
  const auto number = saveNewCompany(companies, folder, stamp);
  ASSERT_TRUE(number) << number.message().toStdString();
  // Seeding used 00000001 and 00000015 for companies and 0000001 and 0000002 for places, so the
  // next numbers are 00000016 and 0000003.
  EXPECT_EQ(number.value(), "00000016");
  EXPECT_EQ(placesOf(kWorkplaceTable, "00000016"), QStringList{" 0000X|0000003| Autre / Other"});
  EXPECT_EQ(placesOf(kWorkgroupTable, "00000016"), QStringList{" 0000X|0000003| Autre / Other"});
  // The list stands on the new company, ready for the card's next save.
  EXPECT_EQ(companies.state(), xbase::DatasetState::Edit);
  EXPECT_EQ(companies.text("CUST_NUM"), "00000016");
  EXPECT_EQ(companies.text("LOGIN_NAME"), "jdoe");
  EXPECT_EQ(companies.text("LOGIN_COMP"), "STATION2");

  // cancel ends the edit that saveNewCompany left, so append can start the next company; its
  // numbers follow on as 00000017 and 0000004.
  companies.cancel();
  startNew("Beta", "Namur");
  EXPECT_EQ(saveNewCompany(companies, folder, stamp).value(), "00000017");
  EXPECT_EQ(placesOf(kWorkplaceTable, "00000017"), QStringList{" 0000X|0000004| Autre / Other"});
}

TEST_F(CompaniesTest, ATableHeldElsewhereIsAFaultAndTheNewCompanyStaysInTheCard) {
  // Another station appends to the company table at this moment.
  auto other = xbase::Table::open(folder + "comp_cli.dbf");
  // A separate open holds the append lock of comp_cli, so allocating the number fails with Locked
  // under the fixture's lock settings.
  other->lockAppend();
  startNew("Acme corp", "Lyon");
  const auto refused = saveNewCompany(companies, folder, stamp);
  other->unlockAppend();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.fault().code, xbase::ErrorCode::Locked);
  // The failed save leaves the card in Insert with the typed name, and no reserved row was
  // written.
  EXPECT_EQ(companies.state(), xbase::DatasetState::Insert);
  EXPECT_EQ(companies.text("CUST_NAME"), "Acme corp");
  EXPECT_TRUE(placesOf(kWorkplaceTable, "00000016").isEmpty());

  // Once it is free, the same save goes through with the next number.
  const auto saved = saveNewCompany(companies, folder, stamp);
  ASSERT_TRUE(saved) << saved.message().toStdString();
  EXPECT_EQ(saved.value(), "00000016");
}

TEST_F(CompaniesTest, ReservedRowsAreAddedOnlyWhereTheyLack) {
  // 00000015 already has its reserved rows from seeding, so nothing is added; 00000099 has no
  // company row, yet its rows are added once, and the second call adds none.
  ASSERT_TRUE(addReservedRows(folder, "00000015", " Autre / Other"));
  EXPECT_EQ(placesOf(kWorkplaceTable, "00000015").size(), 1);
  EXPECT_EQ(placesOf(kWorkgroupTable, "00000015").size(), 1);
  ASSERT_TRUE(addReservedRows(folder, "00000099", "Gone"));
  ASSERT_TRUE(addReservedRows(folder, "00000099", "Gone"));
  EXPECT_EQ(placesOf(kWorkgroupTable, "00000099"), QStringList{" 0000X|0000003| Autre / Other"});
}

// Company "00000016" with two people, one workplace and one workgroup
// besides its reserved ones, and company "00000017" whose rows must stay.
class CascadeTest : public CompaniesTest {
 protected:
  void SetUp() override {
    CompaniesTest::SetUp();
    // Creates 00000016 then 00000017; cancel after each ends the edit that saveNewCompany leaves,
    // before the next append.
    for (const auto& [name, city] : {std::pair{"Acme corp", "Lyon"}, std::pair{"Beta", "Namur"}}) {
      startNew(name, city);
      ASSERT_TRUE(saveNewCompany(companies, folder, stamp));
      companies.cancel();
    }
    using xbase::Value;
    const auto person = [](const char* num, const char* last, const char* comp) {
      return schema::SeedRow{"clients",
                             {{"CLIENT_NUM", Value::character(num)},
                              {"L_NAME", Value::character(last)},
                              {"F_NAME", Value::character("Ann")},
                              {"COMP_NUMB", Value::character(comp)}}};
    };
    // Company 00000016 ends with two people, two workplaces (reserved and B12) and two workgroups
    // (reserved and G1); 00000017 keeps one person and only its reserved places.
    schema::appendRows(folder, {person("00000100", "Martin", "00000016"),
                                person("00000101", "Durand", "00000016"),
                                person("00000102", "Keep", "00000017"),
                                {"location",
                                 {{"NO_LOC", Value::character("B12")},
                                  {"LOC_NO_AUT", Value::character("0000009")},
                                  {"COMP_NUMB", Value::character("00000016")}}},
                                {"departe",
                                 {{"DAPART_NUM", Value::character("G1")},
                                  {"DEP_NO_AUT", Value::character("0000009")},
                                  {"COMP_NUMB", Value::character("00000016")}}}});
    companies.refresh();
  }

  void addStaffRow(const char* clientNum, const char* last, const char* status, const char* service) {
    using xbase::Value;
    schema::appendRows(folder, {{"statusem",
                                 {{"CLIENT_NUM", Value::character(clientNum)},
                                  {"L_NAME", Value::character(last)},
                                  {"F_NAME", Value::character("Ann")},
                                  {"STATUS", Value::character(status)},
                                  {"SERVICE_NA", Value::character(service)}}}});
  }

  int liveRows(const char* table, const QString& custNum) {
    auto t = openShared(folder, table);
    // comp_cli names a company by CUST_NUM, the other tables by COMP_NUMB.
    const int comp = t->requireField(std::string(table) == "comp_cli" ? "CUST_NUM" : "COMP_NUMB");
    int n = 0;
    for (xbase::Scanner s(*t); s.next();) n += !s.view().deleted() && s.view().text(comp) == custNum;
    return n;
  }

  void select(const QString& custNum) { ASSERT_TRUE(companies.locate({"CUST_NUM"}, {custNum})); }
};

TEST_F(CascadeTest, AStaffMemberOrAdministratorAmongThePeopleRefusesTheWholeDeletion) {
  // The staff row added in the first round stays for the second, so the second refusal lists both
  // people; each round checks only its own name and that no row of 00000016 went.
  for (const auto& [clientNum, last, status, service] :
       {std::tuple{"00000101", "Durand", "E", "Buildings"},
        std::tuple{"00000100", "Martin", "A", "Admin Velmorant"}}) {
    SCOPED_TRACE(status);
    addStaffRow(clientNum, last, status, service);
    select("00000016");
    const auto r = deleteCompany(companies, folder);
    ASSERT_TRUE(r) << r.message().toStdString();
    EXPECT_FALSE(r->deleted);
    EXPECT_TRUE(r->refusal.contains(QStringLiteral("%1, Ann (%2)").arg(last, service)))
        << r->refusal.toStdString();
    EXPECT_EQ(liveRows("clients", "00000016"), 2);
    // Two each: the reserved place plus B12 or G1.
    EXPECT_EQ(liveRows("location", "00000016"), 2);
    EXPECT_EQ(liveRows("departe", "00000016"), 2);
    EXPECT_EQ(liveRows("comp_cli", "00000016"), 1);
  }
}

TEST_F(CascadeTest, WithoutStaffThePeopleWorkplacesWorkgroupsAndCompanyAllGo) {
  select("00000016");
  const auto r = deleteCompany(companies, folder);
  ASSERT_TRUE(r) << r.message().toStdString();
  EXPECT_TRUE(r->deleted);
  // Every table has lost 00000016, while the person and the reserved rows of 00000017 remain.
  for (const char* table : {"clients", "location", "departe", "comp_cli"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(liveRows(table, "00000016"), 0);
  }
  EXPECT_EQ(liveRows("clients", "00000017"), 1);
  EXPECT_EQ(liveRows("location", "00000017"), 1);
  EXPECT_EQ(liveRows("comp_cli", "00000017"), 1);
}

TEST_F(CascadeTest, TheReservedCompanyAndAServiceProviderAreRefusedBeforeAnythingGoes) {
  // 00000015 is the reserved company; 00000001 is named as supplier by a seeded service.
  const std::vector<std::pair<QString, QString>> cases = {
      {"00000015", "This supplier company cannot be deleted!"},
      {"00000001", "This company is part of at least one internal service."}};
  for (const auto& [custNum, refusal] : cases) {
    SCOPED_TRACE(custNum.toStdString());
    select(custNum);
    const auto r = deleteCompany(companies, folder);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->deleted);
    EXPECT_TRUE(r->refusal.contains(refusal));
    // Nothing went: each company keeps its reserved workplace and its own row.
    EXPECT_EQ(liveRows("location", custNum), 1);
    EXPECT_EQ(liveRows("comp_cli", custNum), 1);
  }
}

TEST_F(CascadeTest, ALockedRowStopsTheCascadeAndSaysHowFarItWent) {
  // Another station holds the workgroup row being edited.
  auto other = xbase::Table::open(folder + "departe.dbf");
  std::uint32_t held = 0;
  for (xbase::Scanner s(*other); s.next();)
    if (s.view().text(other->requireField("DAPART_NUM")) == "G1") held = s.recno();
  ASSERT_NE(held, 0u);
  other->lockRecord(held);
  select("00000016");
  const auto r = deleteCompany(companies, folder);
  other->unlockRecord(held);
  // People, workplaces and the reserved workgroup were deleted before G1 stopped the run (5 of 7
  // rows), but the company row remains.
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.message().contains("stopped after")) << r.message().toStdString();
  EXPECT_EQ(liveRows("comp_cli", "00000016"), 1);

  // Once the row is free, deleting again finishes the work.
  companies.refresh();
  select("00000016");
  // The rows deleted by the first run are no longer listed, so this run deletes only G1 and the
  // company.
  const auto again = deleteCompany(companies, folder);
  ASSERT_TRUE(again) << again.message().toStdString();
  EXPECT_TRUE(again->deleted);
  EXPECT_EQ(liveRows("departe", "00000016"), 0);
}

TEST(CompanyRules, DeleteQuestionNamesTheCompanyByNameAndCity) {
  EXPECT_TRUE(
      deleteQuestion("Acme", "Lyon").contains("concerning the company (Acme,  Lyon) will be deleted!"));
}

TEST(CompanyCard, SaveMatrix) {
  struct Case {
    CardMode mode;
    bool modified;
    CardMarks marks;
    SaveStep step;
    const char* message;
  };
  const CardMarks none{}, city{false, true}, name{true, false};
  // The unmodified Modify case with an empty name shows that marks are checked before the modified
  // flag.
  const Case cases[] = {
      {CardMode::New, true, none, SaveStep::SaveNew, ""},
      {CardMode::New, false, none, SaveStep::Nothing, ""},
      {CardMode::New, true, city, SaveStep::Refuse,
       "To save this new customer company, the fields\r\nmarked with a red X must not be empty!\r\n\r\n"},
      {CardMode::Modify, true, none, SaveStep::Post, ""},
      {CardMode::Modify, false, none, SaveStep::Nothing, ""},
      {CardMode::Modify, false, name, SaveStep::Refuse,
       "The fields marked with a red X\r\nmust not be empty!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << c.modified << c.marks.name << c.marks.city);
    const SaveDecision d = decideSave(c.mode, c.modified, c.marks);
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.message, QString::fromLatin1(c.message));
  }
}

TEST(CompanyCard, CloseMatrix) {
  struct Case {
    CardMode mode;
    bool modified;
    CardMarks marks;
    CloseStep step;
    const char* text;
  };
  const CardMarks none{}, city{false, true};
  // An unmodified card drops even with an empty city.
  const Case cases[] = {
      {CardMode::New, false, city, CloseStep::Drop, ""},
      {CardMode::New, true, city, CloseStep::AskDropOrStay,
       "The fields marked with a red X\r\n\r\nmust not be empty!\r\n\r\nWould you like to quit without "
       "saving "
       "this\r\nnew customer company?\r\n"},
      {CardMode::New, true, none, CloseStep::AskSaveOrDrop,
       "Would you like to create this\r\nnew customer company\r\nbefore quitting?"},
      {CardMode::Modify, false, city, CloseStep::Drop, ""},
      {CardMode::Modify, true, none, CloseStep::AskSaveOrDrop,
       "Would you like to save the modifications\r\nbefore quitting?"},
      {CardMode::Modify, true, city, CloseStep::Refuse,
       "To save this new customer company, the fields\r\nmarked with a red X must not be empty!\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << c.modified << c.marks.city);
    const CloseDecision d = decideClose(c.mode, c.modified, c.marks);
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.text, QString::fromLatin1(c.text));
  }
}

// Two stations, each with its own open of the table (its own locks, as two
// programs have), editing company 00000001 at once.
class TwoStations : public CompaniesTest {
 protected:
  // other has its own open and so its own locks; both stand in edit on 00000001, and each
  // StoredRow keeps the row as read, the base each later save is compared with.
  void SetUp() override {
    CompaniesTest::SetUp();
    other.setDatabasePath(folder);
    other.setTableName("comp_cli");
    other.open();
    for (xbase::Dataset* d : {&companies, &other}) ASSERT_TRUE(d->locate({"CUST_NUM"}, {"00000001"}));
    companies.edit();
    opened = schema::readStoredRow(companies);
    other.edit();
    otherOpened = schema::readStoredRow(other);
  }
  // What the files hold now, read by a third open.
  QString stored(const char* field) {
    // A third open reads the files, not either dataset's buffer; "(gone)" means no row for
    // 00000001 was found.
    auto t = xbase::Table::open(folder + "comp_cli.dbf");
    const int num = t->requireField("CUST_NUM");
    for (xbase::Scanner s(*t); s.next();)
      if (s.view().text(num) == "00000001") return s.view().text(t->requireField(field));
    return "(gone)";
  }
  xbase::Dataset other;
  schema::StoredRow opened, otherOpened;
  const SaveStamp otherStamp{"asmith", "STATION1", QDateTime(QDate(2026, 3, 4), QTime(10, 29))};
};

TEST_F(TwoStations, AnotherFieldStaysAndTheSameFieldIsRefusedAndAReloadKeepsBoth) {
  other.setText("ADRESS", "2 New Road");
  // Nothing changed since both read the row, so the save goes through and otherOpened becomes the
  // row as saved.
  auto first = saveCompany(other, otherOpened, otherStamp);
  ASSERT_TRUE(first) << first.message().toStdString();
  EXPECT_FALSE(first->any());
  EXPECT_EQ(other.state(), xbase::DatasetState::Edit);  // the card goes on

  // Another field: both stand, and the stamp is the last saver's.
  companies.setText("CITY", "Trois-Rivieres");
  // opened is older than the file, but only ADRESS differs there and this card did not change it,
  // so the save stands.
  auto second = saveCompany(companies, opened, stamp);
  ASSERT_TRUE(second) << second.message().toStdString();
  EXPECT_FALSE(second->any());
  EXPECT_EQ(stored("ADRESS"), "2 New Road");
  EXPECT_EQ(stored("CITY"), "Trois-Rivieres");
  EXPECT_EQ(stored("LOGIN_NAME"), "jdoe");

  // The same field: refused naming it, nothing written, the change kept in the card.
  other.setText("CITY", "Sherbrooke");
  // CITY changed on file since otherOpened was read and this card changes it too, so the save is
  // refused naming it.
  auto late = saveCompany(other, otherOpened, otherStamp);
  ASSERT_TRUE(late);
  EXPECT_FALSE(late->deleted);
  EXPECT_EQ(late->fields, std::vector<std::string>{"CITY"});
  EXPECT_EQ(stored("CITY"), "Trois-Rivieres");
  EXPECT_EQ(stored("LOGIN_NAME"), "jdoe");
  EXPECT_EQ(other.text("CITY"), "Sherbrooke");
  // Refused again while nothing is reloaded.
  EXPECT_TRUE(saveCompany(other, otherOpened, otherStamp)->any());

  // reloadEdited brings the stored values and a new base into the card; setting CITY again is then
  // a change over the latest row.
  ASSERT_TRUE(schema::reloadEdited(other, otherOpened));
  EXPECT_EQ(other.text("CITY"), "Trois-Rivieres");
  other.setText("CITY", "Sherbrooke");
  auto third = saveCompany(other, otherOpened, otherStamp);
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->any());
  EXPECT_EQ(stored("ADRESS"), "2 New Road");
  EXPECT_EQ(stored("CITY"), "Sherbrooke");
  EXPECT_EQ(stored("LOGIN_NAME"), "asmith");
}

TEST_F(TwoStations, ANoteRewrittenOrACompanyDeletedElsewhereIsNeitherOverwrittenNorRevived) {
  other.setMemoText("NOTE", "Call before noon");
  // other saves a new note first, so the note on file no longer matches opened.
  ASSERT_FALSE(saveCompany(other, otherOpened, otherStamp)->any());
  companies.setMemoText("NOTE", "Call after noon");
  companies.setText("CITY", "Laval");
  auto refused = saveCompany(companies, opened, stamp);
  ASSERT_TRUE(refused);
  // Only NOTE is named: CITY was changed by this card but not elsewhere.
  EXPECT_EQ(refused->fields, std::vector<std::string>{"NOTE"});

  ASSERT_TRUE(schema::reloadEdited(companies, opened));
  other.cancel();
  // The row is deleted elsewhere after the reload; the next save reports it deleted and writes
  // nothing, so the row stays deleted with the other station's note.
  other.remove();
  companies.setText("CITY", "Laval");
  auto gone = saveCompany(companies, opened, stamp);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->deleted);
  auto t = xbase::Table::open(folder + "comp_cli.dbf");
  xbase::Row row(*t);
  t->readRecord(opened.recno, row);
  EXPECT_TRUE(row.deleted());
  EXPECT_NE(row.text(t->requireField("CITY")), "Laval");
  EXPECT_EQ(row.memoText(t->requireField("NOTE")), "Call before noon");
}

TEST_F(TwoStations, ASaveWaitsForNoOneAndNeverWritesUnderAnotherStationsLock) {
  // The other station holds the row (in the middle of its save).
  other.table().lockRecord(other.recno());
  companies.setText("CITY", "Laval");
  auto held = saveCompany(companies, opened, stamp);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.fault().code, xbase::ErrorCode::Locked);
  other.table().unlockRecord(other.recno());
  EXPECT_NE(stored("CITY"), "Laval");
  // Once the row is released, the same base still matches the file, so the save goes through.
  auto after = saveCompany(companies, opened, stamp);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->any());
  EXPECT_EQ(stored("CITY"), "Laval");
}

// Two programs on one data folder, each saving its own change of company
// 00000001 from the row as both read it, at the same moment: both changes
// stand, and never does a save write over the other's.
namespace twoPrograms {

// One program's turn: opens the company, tells the other it has read it,
// waits until the other has read it too, then changes `field` and saves.
// 'w' saved, 'r' refused naming `othersField`, 'x' anything else.
char saveOnce(const QString& folder, const char* field, const QString& value, const char* othersField,
              int tell, int hear) {
  // Its own dataset and open, as a separate program would have.
  xbase::Dataset mine;
  mine.setDatabasePath(folder);
  mine.setTableName("comp_cli");
  mine.open();
  if (!mine.locate({"CUST_NUM"}, {"00000001"})) return 'x';
  mine.edit();
  schema::StoredRow opened = schema::readStoredRow(mine);
  char c = 'o';
  // Each process writes its byte before reading the other's, so neither changes its field before
  // both have read the row, and the handshake cannot block.
  if (write(tell, &c, 1) != 1 || read(hear, &c, 1) != 1) return 'x';
  mine.setText(field, value);
  const auto saved = saveCompany(mine, opened, SaveStamp{"jdoe", "STATION", QDateTime::currentDateTime()});
  if (!saved) return 'x';
  if (!saved->any()) return 'w';
  const auto& named = saved->fields;
  const bool namesOthers = std::find(named.begin(), named.end(), othersField) != named.end();
  const bool namesMine = std::find(named.begin(), named.end(), field) != named.end();
  // 'r' only when the refusal names the other program's field and not this one's, and the row was
  // not deleted.
  return namesOthers && !namesMine && !saved->deleted ? 'r' : 'x';
}

}  // namespace twoPrograms

TEST_F(CompaniesTest, TwoProgramsSavingOneCompanyAtOnceNeverOverwriteEachOther) {
  // Closed so that the two saveOnce opens are the only ones on comp_cli during the rounds.
  companies.close();
  int toChild[2], toParent[2];
  // toChild carries bytes from parent to child, toParent the other way; each process then closes
  // the ends it does not use.
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  constexpr int kRounds = 12;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(toChild[1]);
    close(toParent[0]);
    // In each round the child writes its handshake byte and then its result on toParent, and waits
    // on toChild until the parent has checked the files.
    for (int i = 0; i < kRounds; ++i) {
      const char r = twoPrograms::saveOnce(folder, "ADRESS", QStringLiteral("%1 Child Road").arg(i), "CITY",
                                           toParent[1], toChild[0]);
      // _exit ends the child without running destructors or exit handlers, so the temporary
      // directory and the test framework's state stay with the parent; codes 2 and 3 tell which
      // pipe step failed.
      if (write(toParent[1], &r, 1) != 1) _exit(2);
      char next = 0;
      if (read(toChild[0], &next, 1) != 1) _exit(3);  // the parent has checked the files
    }
    _exit(0);
  }
  close(toChild[0]);
  close(toParent[1]);
  // Whatever happens below, the child hears the end of its pipe and stops.
  struct Reap {
    pid_t pid;
    int fds[2];
    int status = -1;
    // Closing the parent's ends makes the child's next read see end of file and exit; the child is
    // then reaped unless status shows it already was.
    ~Reap() {
      for (int fd : fds) close(fd);
      if (status == -1) waitpid(pid, &status, 0);
    }
  } reap{child, {toChild[1], toParent[0]}};

  const auto stored = [&](const char* field) {
    auto t = xbase::Table::open(folder + "comp_cli.dbf");
    const int num = t->requireField("CUST_NUM");
    for (xbase::Scanner s(*t); s.next();)
      if (s.view().text(num) == "00000001") return s.view().text(t->requireField(field)).trimmed();
    return QStringLiteral("(gone)");
  };
  for (int i = 0; i < kRounds; ++i) {
    const QString city = QStringLiteral("Parent City %1").arg(i);
    const QString road = QStringLiteral("%1 Child Road").arg(i);
    // The parent's saveOnce reads the child's handshake byte from toParent, so the next byte there
    // is the child's result.
    const char mine = twoPrograms::saveOnce(folder, "CITY", city, "ADRESS", toChild[1], toParent[0]);
    char theirs = 0;
    ASSERT_EQ(read(toParent[0], &theirs, 1), 1) << "the other program's answer of round " << i;
    ASSERT_NE(mine, 'x') << "round " << i;
    ASSERT_NE(theirs, 'x') << "round " << i;
    // Both saves stand; the files hold both changes.
    ASSERT_EQ(mine, 'w') << "round " << i;
    ASSERT_EQ(theirs, 'w') << "round " << i;
    EXPECT_EQ(stored("CITY"), city);
    EXPECT_EQ(stored("ADRESS"), road);
    const char next = 'n';
    // Lets the child start its next round only after the files were checked.
    ASSERT_EQ(write(toChild[1], &next, 1), 1);
  }
  for (int fd : reap.fds) close(fd);
  // Set to -1 so that the destructor's close calls do not close these descriptors again.
  reap.fds[0] = reap.fds[1] = -1;
  // status is set here, so the destructor does not wait a second time.
  waitpid(child, &reap.status, 0);
  EXPECT_TRUE(WIFEXITED(reap.status) && WEXITSTATUS(reap.status) == 0) << reap.status;
}

TEST(CompanyCard, TheCompanyNumberIsNeverAMandatoryMark) {
  EXPECT_FALSE(cardMarks("Acme", "Lyon").any());
  // A name of spaces only counts as empty.
  EXPECT_TRUE(cardMarks("  ", "Lyon").name);
  EXPECT_TRUE(cardMarks("Acme", "").city);
}

TEST(CompanyRules, OnlyTheOtherCompanyIsReserved) {
  EXPECT_TRUE(isReservedCompany("00000015"));
  EXPECT_FALSE(isReservedCompany("00000001"));
  EXPECT_FALSE(isReservedCompany(""));
  EXPECT_TRUE(isReservedPlace(" 0000X"));
  // A reserved place number keeps its leading space; without it the number is an ordinary one.
  EXPECT_FALSE(isReservedPlace("0000X"));
}

}  // namespace
}  // namespace velm::directory
