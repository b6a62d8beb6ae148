/*
 * Tests the first-run seeding against a freshly delivered database in a temporary folder. SetUp
 * writes that database before each test; the test then runs seedFirstRun and reads the tables back
 * through rowsOf, comparing live rows field by field. The cases cover the exact rows and password
 * written, a second run leaving every file byte-identical, a run cut short and then completed, a
 * locked table leaving the card unwritten, and the marks for empty card fields.
 */
#include "services/FirstRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "schema/datafolder.h"
#include "shell/core/Login.h"
#include "shell/core/TableLoginStore.h"
#include "testing/testutil.h"
#include "xbase/table.h"

namespace velm::services {
namespace {

// The live rows of a table, each as field -> right-trimmed text.
using Rows = std::vector<std::map<std::string, QString>>;
// Deleted rows are left out, so the counts match what the seeding sees as live.
Rows rowsOf(const QString& folder, const char* name) {
  auto t = xbase::Table::open(schema::fileIn(folder, std::string(name) + ".dbf"));
  Rows out;
  for (xbase::Scanner s(*t); s.next();) {
    if (s.view().deleted()) continue;
    std::map<std::string, QString> row;
    for (int i = 0; i < t->fieldCount(); ++i)
      if (t->field(i).type != 'M') row[t->field(i).name] = s.view().text(i);
    out.push_back(row);
  }
  return out;
}

// Every file of the folder's tables, byte for byte.
std::map<QString, QByteArray> snapshot(const QString& folder) {
  std::map<QString, QByteArray> out;
  // Keyed by file name; only plain files are listed, since entryList is asked for QDir::Files.
  for (const QString& f : QDir(folder).entryList(QDir::Files)) out[f] = testing::readFile(folder + f);
  return out;
}

schema::CompanyCard card() {
  schema::CompanyCard c;
  c.company = "Maple Works";
  c.address = "12 Rue Haute";
  c.office = "B-12";
  // A non-ASCII city here, and accented passwords below, exercise the CP-1252 conversion and the
  // login's normalisation.
  c.city = "Québec";
  c.state = "QC";
  c.country = "Canada";
  c.postalCode = "G1R 4P5";
  c.phone = "4185550100";
  c.extension = "12";
  c.fax = "4185550199";
  c.firstName = "Marie";
  c.lastName = "Tremblay";
  c.title = "Director";
  c.email = "marie@maple.example";
  c.language = 1;
  return c;
}

// The two names come back as LOGIN_NAME and LOGIN_COMP of the first company; these tests do not
// check the numbers.
const schema::SeedContext kContext{"mtremblay", "FRONTDESK", {2460000, 3600000}};

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash lets snapshot and the file removals build paths by plain concatenation.
    folder = dir.filePath("data") + "/";
    // The exact counts below assume the seeded tables start without live rows.
    schema::writeDeliveredDatabase(folder);
  }
  QTemporaryDir dir;
  QString folder;
};

TEST_F(FirstRun, SeedsExactlyTheListedRowsAndThePassword) {
  ASSERT_TRUE(seedFirstRun(folder, card(), "Érable 7", kContext));

  const Rows clients = rowsOf(folder, "clients");
  // Exactly one client: the first administrator.
  ASSERT_EQ(clients.size(), 1u);
  const std::map<std::string, QString> admin = {{"CLIENT_NUM", "00000005"},
                                                {"F_NAME", "Marie"},
                                                {"L_NAME", "Tremblay"},
                                                {"FUNCTION", "Director"},
                                                {"COMPAGNY", "Maple Works"},
                                                {"ADRESS", "12 Rue Haute"},
                                                {"CITY", "Québec"},
                                                {"CP", "G1R 4P5"},
                                                {"PHONE_OFFI", "4185550100"},
                                                {"PHONE_EXT", "12"},
                                                {"PHONE_FAX", "4185550199"},
                                                {"EMAIL", "marie@maple.example"},
                                                {"DEPARTEMEN", " Autre / Other"},
                                                {"DEPART_NUM", " 0000X"},
                                                {"DEP_COMP", "Maple Works"},
                                                {"DEP_CONO", "000001"},
                                                {"OFFICE_COM", "Maple Works"},
                                                {"OFFIC_CONO", "00000001"},
                                                {"OFFICE_NUM", " 0000X"},
                                                {"OFFICE_NAM", " Autre / Other"},
                                                {"COMP_NUMB", "00000001"},
                                                {"CHARGE", "F"},
                                                {"TF_FORM", "F"},  // logical fields read false when blank
                                                // The mark of a password kept in passhash.
                                                {"PASSWORD", QString::fromLatin1(shell::kPasswordInHashTable)}};
  // Every field of the row is checked: a field absent from admin must be empty, so a stray value
  // in any other field fails under that field's name.
  for (const auto& [field, value] : clients[0]) {
    auto it = admin.find(field);
    EXPECT_EQ(value, it == admin.end() ? QString() : it->second) << field;
  }

  const Rows status = rowsOf(folder, "statusem");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].at("CLIENT_NUM"), "00000005");
  EXPECT_EQ(status[0].at("STATUS"), "A");
  EXPECT_EQ(status[0].at("SERVICE_NA"), "Admin Velmorant");
  EXPECT_EQ(status[0].at("NUMB_COM"), "000001");
  // The administrator's status row has an empty service code, which is one of statusem's three key
  // fields.
  EXPECT_EQ(status[0].at("CODE_SERV"), "");
  EXPECT_EQ(status[0].at("COMPAGNY"), "Maple Works");

  const Rows companies = rowsOf(folder, "comp_cli");
  // Two companies: the organisation first, then the reserved 00000015, whose address stays empty.
  ASSERT_EQ(companies.size(), 2u);
  EXPECT_EQ(companies[0].at("CUST_NUM"), "00000001");
  EXPECT_EQ(companies[0].at("CUST_NAME"), "Maple Works");
  EXPECT_EQ(companies[0].at("PHONE_OFF"), "4185550100");
  EXPECT_EQ(companies[0].at("FONCTION"), "Director");
  EXPECT_EQ(companies[0].at("OFFICE_NAM"), "B-12");
  EXPECT_EQ(companies[0].at("LOGIN_NAME"), "mtremblay");
  EXPECT_EQ(companies[0].at("LOGIN_COMP"), "FRONTDESK");
  EXPECT_EQ(companies[1].at("CUST_NUM"), "00000015");
  EXPECT_EQ(companies[1].at("CUST_NAME"), " Autre / Other");
  EXPECT_EQ(companies[1].at("CITY"), " Autre / Other");
  EXPECT_EQ(companies[1].at("ADRESS"), "");

  // location and departe each get one row per company, numbered 0000001 and 0000002 in their auto
  // field, both with the reserved number and name.
  for (const auto& [table, auto_, number, name] :
       {std::tuple{"location", "LOC_NO_AUT", "NO_LOC", "LOCATION"},
        std::tuple{"departe", "DEP_NO_AUT", "DAPART_NUM", "DEPARTEMEN"}}) {
    SCOPED_TRACE(table);
    const Rows places = rowsOf(folder, table);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].at(auto_), "0000001");
    EXPECT_EQ(places[0].at("COMP_NUMB"), "00000001");
    EXPECT_EQ(places[0].at("COMPAGNY"), "Maple Works");
    EXPECT_EQ(places[1].at(auto_), "0000002");
    EXPECT_EQ(places[1].at("COMP_NUMB"), "00000015");
    EXPECT_EQ(places[1].at("COMPAGNY"), " Autre / Other");
    for (const auto& p : places) {
      EXPECT_EQ(p.at(number), " 0000X");
      EXPECT_EQ(p.at(name), " Autre / Other");
    }
  }

  const Rows organisation = rowsOf(folder, "enregist");
  ASSERT_EQ(organisation.size(), 1u);
  EXPECT_EQ(organisation[0].at("COMPAGNY"), "Maple Works");
  EXPECT_EQ(organisation[0].at("VER_LOG"), "5.3.3");
  EXPECT_EQ(organisation[0].at("VER_DATA"), "DB2");
  EXPECT_EQ(organisation[0].at("Q_LANGUAGE").toInt(), 1);
  // The two queries must agree with the tables read directly.
  EXPECT_TRUE(rowsOf(folder, "services").empty());
  EXPECT_TRUE(hasNoService(folder).value());
  EXPECT_TRUE(hasOrganisation(folder).value());

  // The password opens the administrator's account as the login checks it.
  shell::TableLoginStore store(folder);
  const Rows hashes = rowsOf(folder, "passhash");
  // One hash row: the administrator's.
  ASSERT_EQ(hashes.size(), 1u);
  const shell::ClientRow row{"00000005", "Marie", "Tremblay", {}, {}, {}, {}, {}, {}};
  // Accepted although it differs from the seeded password in the case of its first letter; a
  // different digit or an empty password is refused.
  EXPECT_EQ(shell::checkPassword(store, row, "érable 7"), shell::PasswordCheck::Accepted);
  EXPECT_EQ(shell::checkPassword(store, row, "érable 8"), shell::PasswordCheck::Refused);
  EXPECT_EQ(shell::checkPassword(store, row, ""), shell::PasswordCheck::Refused);
  // His card says where his password is: its hash lost, an empty one never opens it.
  const std::vector<shell::ClientRow> people = store.clients();
  const auto adminRow = std::find_if(people.begin(), people.end(),
                                  [](const shell::ClientRow& c) { return c.CLIENT_NUM == "00000005"; });
  ASSERT_TRUE(adminRow != people.end());
  EXPECT_TRUE(shell::marksPasswordInHashTable(adminRow->PASSWORD));
  // Removing the hash table with its index and journal files makes the administrator's hash
  // unavailable.
  for (const char* ext : {".dbf", ".cdx", ".cdx-journal"}) QFile::remove(folder + "passhash" + ext);
  // With the card's mark in place, the empty and the right password both report HashLost, so
  // neither opens the account.
  EXPECT_EQ(shell::checkPassword(store, *adminRow, ""), shell::PasswordCheck::HashLost);
  EXPECT_EQ(shell::checkPassword(store, *adminRow, "érable 7"), shell::PasswordCheck::HashLost);
}

TEST_F(FirstRun, SeedingTwiceChangesNothing) {
  // The second run with the same password finds every row and keeps the stored hash, so no file
  // may change.
  ASSERT_TRUE(seedFirstRun(folder, card(), "maple", kContext));
  const auto once = snapshot(folder);
  ASSERT_TRUE(seedFirstRun(folder, card(), "maple", kContext));
  EXPECT_TRUE(snapshot(folder) == once);
}

TEST_F(FirstRun, ARunCutShortIsCompletedWithoutDuplicates) {
  // Stopped after the administrator and the first company were written.
  std::vector<schema::SeedRow> rows = schema::firstRunRows(card(), kContext);
  // The first three seed rows are appended directly, without the key check that seeding uses.
  rows.resize(3);
  schema::appendRows(folder, rows);
  // No enregist row yet, as after an interrupted run.
  EXPECT_FALSE(hasOrganisation(folder).value());

  // The next run is typed with another password: that one opens the account.
  ASSERT_TRUE(seedFirstRun(folder, card(), "second", kContext));
  // Each count equals a single complete run, so the rows already written were not appended twice.
  for (const auto& [table, count] : std::map<const char*, std::size_t>{{"clients", 1},
                                                                       {"statusem", 1},
                                                                       {"comp_cli", 2},
                                                                       {"location", 2},
                                                                       {"departe", 2},
                                                                       {"enregist", 1}})
    EXPECT_EQ(rowsOf(folder, table).size(), count) << table;
  shell::TableLoginStore store(folder);
  // The capitalised form is accepted because the check compares normalised passwords.
  EXPECT_EQ(shell::checkPassword(store, {"00000005", {}, {}, {}, {}, {}, {}, {}, {}}, "SECOND"),
            shell::PasswordCheck::Accepted);
}

TEST_F(FirstRun, ATableThatCannotBeWrittenIsAFaultAndTheCardStaysUnwritten) {
  xbase::OpenOptions exclusive;
  exclusive.exclusive = true;
  // Another handle holds departe exclusively, so seeding fails when it opens that table.
  auto holder = xbase::Table::open(schema::fileIn(folder, "departe.dbf"), exclusive);
  const auto r = seedFirstRun(folder, card(), "maple", kContext);
  // Only the failure code and the missing enregist row are asserted; rows before departe may
  // already be written.
  EXPECT_FALSE(r);
  EXPECT_EQ(r.fault().code, xbase::ErrorCode::Locked);
  EXPECT_FALSE(hasOrganisation(folder).value());  // the login opens the card again
  holder->close();
  // Once the table is released, a rerun completes departe and location with no duplicates.
  ASSERT_TRUE(seedFirstRun(folder, card(), "maple", kContext));
  EXPECT_EQ(rowsOf(folder, "departe").size(), 2u);
  EXPECT_EQ(rowsOf(folder, "location").size(), 2u);
}

TEST(FirstRunCard, MarksEveryEmptyMandatoryFieldAndThePassword) {
  schema::CompanyCard c = card();
  // All mandatory fields filled, a valid language and a password: no mark.
  EXPECT_FALSE(firstRunMarks(c, 1, "a", "a").any());
  c.fax.clear();
  FirstRunMarks m = firstRunMarks(c, 1, "a", "a");
  EXPECT_TRUE(m.fax && m.any());
  EXPECT_FALSE(m.company || m.phone || m.password || m.language);
  c = card();
  c.office.clear();
  c.state.clear();
  c.title.clear();
  c.email.clear();
  c.postalCode.clear();
  c.extension.clear();
  EXPECT_FALSE(firstRunMarks(c, 1, "a", "a").any());  // the optional fields
  EXPECT_TRUE(firstRunMarks(c, -1, "a", "a").language);
  EXPECT_TRUE(firstRunMarks(c, 1, "", "").password);
  // A confirmation of a single space counts as empty once trimmed.
  EXPECT_TRUE(firstRunMarks(c, 1, "a", " ").password);

  EXPECT_EQ(passwordRefusal("maple", "MAPLE"), "");  // compared as the login compares
  EXPECT_TRUE(passwordRefusal("maple", "mapel").startsWith("The password and its confirmation differ."));
}

}  // namespace
}  // namespace velm::services
