/*
 * Tests that the import writes ticked workbook rows into the clients, comp_cli and supplier tables
 * of a fresh data folder, and that it marks, refuses, warns, completes and cancels as the header
 * says. The Importing fixture gives each test its own temporary folder built by buildDataFolder
 * and a fixed stamp. Rows are made by field name through row(), and results are read back through
 * rows() and where(). Later tests drive two processes at once, or cut and kill an import of 1,200
 * companies, and then require every company to be there once and whole after the next run.
 */
#include "exchange/Import.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <set>

#include "directory/People.h"
#include "directory/Places.h"
#include "platform/writtenas.h"
#include "schema/datafolder.h"
#include "testing/CutRuns.h"
#include "testing/TableRows.h"
#include "xbase/table.h"

namespace velm::exchange {
namespace {

using Values = testing::RowValues;

// Places each value at every index whose setFields entry has the same field name. Null entries are
// skipped, and the loop does not stop at the first match. A field name the kind's set lacks fails
// the test through EXPECT_TRUE and is then dropped.
ImportRow row(Kind kind, const Values& values) {
  ImportRow r;
  const auto& fields = setFields(kind);
  for (const auto& [field, v] : values) {
    bool found = false;
    for (int i = 0; i < kSetRows; ++i)
      if (fields[static_cast<std::size_t>(i)] && field == fields[static_cast<std::size_t>(i)]) {
        r.values[static_cast<std::size_t>(i)] = v;
        found = true;
      }
    EXPECT_TRUE(found) << field;
  }
  return r;
}

// Each test gets its own QTemporaryDir, removed with the fixture, so no test sees another's rows.
class Importing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The folder is passed with a trailing "/" here and wherever a test builds another folder.
    folder = dir.path() + "/";
    // Creates the folder's tables before any test opens one.
    schema::buildDataFolder(folder);
    // Fixed values. The companies test expects TIME to be "2005-03-14" from this date, and
    // LOG_NAME, LOGIN_NAME, LOG_COMPUT and LOG_CREATE to hold these user and computer names.
    stamp = {"jdoe", "PC-12", QDateTime(QDate(2005, 3, 14), QTime(15, 30))};
  }

  // The live rows of a table, each as field -> trimmed text.
  std::vector<Values> rows(const char* table, bool withDeleted = false) {
    // Opens the table anew on each call, so it sees what importRows just committed. Deleted
    // records are left out by default, which is what makes the counts after cancelImport fall
    // back.
    return testing::tableRows(*directory::openShared(folder, table), withDeleted);
  }
  // Matches the exact trimmed text, case included: after the import, "Tremblay" is found but the
  // sheet's "TREMBLAY" is not.
  std::vector<Values> where(const char* table, const char* field, const QString& value) {
    std::vector<Values> out;
    for (auto& r : rows(table))
      if (r[field] == value) out.push_back(r);
    return out;
  }
  // Appends a client directly, keys and all, without the allocator. The clients test expects the
  // import's numbers to follow the CLIENT_NUM it is given here.
  void addClient(const Values& v) {
    auto t = directory::openShared(folder, "clients");
    xbase::Row r(*t);
    for (const auto& [f, x] : v) r.setText(t->requireField(f), x);
    t->append(r);
  }
  // With `deleted` set the record is still appended, only marked deleted. The companies test shows
  // that its number stays taken.
  void addCompany(const Values& v, bool deleted = false) {
    auto t = directory::openShared(folder, "comp_cli");
    xbase::Row r(*t);
    for (const auto& [f, x] : v) r.setText(t->requireField(f), x);
    r.setDeleted(deleted);
    t->append(r);
  }
  // Writes company 00000040 and reads it back through readCompany, so the choice passed to
  // importRows is built the way the import's own caller would build it.
  CompanyChoice acme() {
    addCompany({{"CUST_NUM", "00000040"},
                {"CUST_NAME", "Acme"},
                {"ADRESS", "1 Main St"},
                {"CITY", "Laval"},
                {"ETAT", "QC"},
                {"COUNTRY", "Canada"},
                {"CP", "H7N 1A1"},
                {"PHONE_OFF", "4505551234"},
                {"PHONE_FAX", "4505559999"}});
    auto c = readCompany(folder, "00000040");
    // Non-fatal: if the read fails the test is reported, and value() is still taken.
    EXPECT_TRUE(c.ok()) << c.message().toStdString();
    return c.value();
  }

  QTemporaryDir dir;
  QString folder;
  ImportStamp stamp;
};

// Each case pairs a kind and a working-language number with the set name and the label of its
// first row.
TEST_F(Importing, TheWorkingLanguageChoosesTheSetAndTypedColumnsAreKept) {
  const struct {
    Kind kind;
    int noLangue;
    const char* set;
    const char* first;
  } cases[] = {{Kind::Clients, 6, "EC", "Last name"},
               {Kind::Clients, 5, "FC", "Nom"},
               {Kind::Companies, 7, "EK", "Company name"},
               {Kind::Suppliers, 1, "FE", "Nom du fournisseur"}};
  for (const auto& c : cases) {
    EXPECT_EQ(setName(c.kind, c.noLangue), c.set);
    const auto set = readSet(folder, setName(c.kind, c.noLangue));
    ASSERT_TRUE(set.ok());
    // Every set read here has 18 rows.
    ASSERT_EQ(set->size(), 18u);
    EXPECT_EQ(set->front().label, QString::fromUtf8(c.first));
  }
  auto set = readSet(folder, "EC");
  // Saving " c " on the set row with that record number stores it trimmed and upper-cased as "C".
  ASSERT_TRUE(saveFieldNum(folder, set->at(1).recno, " c ").ok());
  set = readSet(folder, "EC");
  EXPECT_EQ(set->at(1).fieldNum, "C");
  // The FC set keeps its own "B": the set rows are separate records per language.
  EXPECT_EQ(readSet(folder, "FC")->at(1).fieldNum, "B");  // the other set is untouched
}

// Column letters count from A = 0, so "B" gives 1 and "aa" gives 26 (after Z = 25). Numbers count
// from 1, so "1" gives 0. An empty entry, and every set row past the four given, give -1.
TEST_F(Importing, MappingTakesLettersAndNumbersAndLeavesAShortSetUnmapped) {
  std::vector<SetRow> set{
      {0, "Last name", "B"}, {0, "First name", "1"}, {0, "Number", ""}, {0, "Title", "aa"}};
  const auto m = buildMapping(set);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->column[0], 1);
  EXPECT_EQ(m->column[1], 0);
  EXPECT_EQ(m->column[2], -1);
  EXPECT_EQ(m->column[3], 26);
  for (int i = 4; i < kSetRows; ++i) EXPECT_EQ(m->column[static_cast<std::size_t>(i)], -1) << i;

  // A mixed letter-and-digit reference such as "B2" is refused, with a message naming the column
  // and its set row.
  set[2].fieldNum = "B2";
  const auto bad = buildMapping(set);
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.message().startsWith("The column \"B2\" given for \"Number\""))
      << bad.message().toStdString();

  // Cells as the table holds them: plain digits, cp1252, a tab as a blank, cut.
  Sheet sheet;
  // Traced: the tab becomes a blank and the Cyrillic letter, which Windows-1252 lacks, becomes
  // "?". That gives "Fürst ?" (7 characters) plus 30 x's, which is cut to the field's 15
  // characters: "Fürst ?" plus 8 x's.
  sheet.set(0, 0, QString::fromUtf8("Fürst\tЖ") + QString(30, u'x'));
  // ë and € both exist in Windows-1252, so this cell is stored unchanged.
  sheet.set(0, 1, QString::fromUtf8("Zoë €"));
  // A two-row set mapping column A to L_NAME and column B to F_NAME. The labels play no part.
  const auto rows = readRows(sheet, Kind::Clients, buildMapping({{0, "L", "A"}, {0, "F", "B"}}).value());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value(Kind::Clients, "L_NAME"), QString::fromUtf8("Fürst ?xxxxxxxx"));
  EXPECT_EQ(rows[0].value(Kind::Clients, "F_NAME"), QString::fromUtf8("Zoë €"));
}

// Telephones as people type them in a sheet keep every digit: cleaned as the
// Internet transfer cleans them, then fitted to the ten characters.
TEST_F(Importing, TypedTelephonesKeepTheirDigitsForEveryKind) {
  const CompanyChoice co = acme();
  struct Typed {
    const char* cell;
    const char* stored;
  };
  // Separators are dropped, and a leading country prefix 1 is dropped to leave ten digits, as in
  // "+1 (418) 555-0102" giving "4185550102". A seven-digit number is kept at its length.
  const Typed phones[] = {{"418 555-0101", "4185550101"},
                          {"+1 (418) 555-0102", "4185550102"},
                          {"418.555.0103", "4185550103"},
                          {"555-0104", "5550104"}};
  // The extension keeps only its digits: "12-34" gives "1234".
  const Typed extension{"12-34", "1234"};
  const struct {
    Kind kind;
    const char* name;
    std::vector<const char*> telephones;
  } kinds[] = {{Kind::Clients, "L_NAME", {"PHONE_OFFI", "PHONE_FAX", "PHONE_CEL", "PHONE_HOME"}},
               {Kind::Companies, "CUST_NAME", {"PHONE_OFF", "PHONE_FAX", "PHONE_CEL", "PHONE_HOME"}},
               {Kind::Suppliers, "SUPPL_NAME", {"PHONE_OFFI", "PHONE_FAX", "PHONE_CEL", "PHONE_HOME"}}};
  for (const auto& k : kinds) {
    // One sheet column per set row, so each field reads its own column.
    std::vector<SetRow> set;
    // Set row i names column i + 1, counted from 1, which is sheet column i, so every field reads
    // its own cell.
    for (int i = 0; i < kSetRows; ++i) set.push_back({0, "field", QString::number(i + 1)});
    const auto& fields = setFields(k.kind);
    Sheet sheet;
    for (int i = 0; i < kSetRows; ++i) {
      // A null setFields entry compares as an empty name, matches none of the tests below, and its
      // cell keeps "x".
      const std::string_view f =
          fields[static_cast<std::size_t>(i)] ? fields[static_cast<std::size_t>(i)] : "";
      QString cell = QStringLiteral("x");
      // The name carries the kind's number, so the row written is found again by where() in that
      // kind's table.
      if (f == k.name) cell = QStringLiteral("Phones %1").arg(static_cast<int>(k.kind));
      // Filled for every kind because a company without an address is refused.
      if (f == "ADRESS") cell = QStringLiteral("7 Rue");
      if (f == "PHONE_EXT") cell = QString::fromLatin1(extension.cell);
      for (std::size_t p = 0; p < k.telephones.size(); ++p)
        if (f == k.telephones[p]) cell = QString::fromLatin1(phones[p].cell);
      sheet.set(0, i, cell);
    }
    const auto in = readRows(sheet, k.kind, buildMapping(set).value());
    ImportLog log;
    // The company choice is passed for every kind, though only clients require it.
    ASSERT_TRUE(importRows(folder, k.kind, in, &co, stamp, log).ok());
    const auto stored =
        where(kindTable(k.kind), k.name, QStringLiteral("Phones %1").arg(static_cast<int>(k.kind)));
    ASSERT_EQ(stored.size(), 1u) << kindTable(k.kind);
    for (std::size_t p = 0; p < k.telephones.size(); ++p)
      EXPECT_EQ(stored[0].at(k.telephones[p]), phones[p].stored)
          << kindTable(k.kind) << "." << k.telephones[p];
    EXPECT_EQ(stored[0].at("PHONE_EXT"), extension.stored) << kindTable(k.kind);
  }
}

// Workbooks written by LibreOffice and gnumeric (testdata/workbooks/README.md):
// a telephone with the North American prefix and an extension, a number
// cell of fourteen digits, and names in Greek. The extension goes to its
// own field, the long number is refused with its row's reason, the Greek
// names are stored as the tables can, said per row and kept as written in
// the note, by which the same person is known at the next import.
TEST_F(Importing, WorkbookTelephonesAndNamesAreStoredWholeOrSaid) {
  // Each workbook goes into a fresh folder of its own, so the second one's rows are not found as
  // duplicates of the first's.
  for (const char* name : {"libreoffice-phones.xls", "gnumeric-phones.xls"}) {
    SCOPED_TRACE(name);
    QTemporaryDir fresh;
    folder = fresh.path() + "/";
    schema::buildDataFolder(folder);
    const CompanyChoice co = acme();
    const auto book = readWorkbook(QStringLiteral(VELM_SOURCE_DIR "/src/exchange/testdata/workbooks/") +
                                   QLatin1String(name));
    ASSERT_TRUE(book.ok()) << book.message().toStdString();
    Mapping m;
    // Indices are set-row positions and values are sheet columns, as the trailing comments name
    // them.
    m.column[0] = 0;   // L_NAME
    m.column[1] = 1;   // F_NAME
    m.column[12] = 2;  // PHONE_OFFI
    m.column[17] = 3;  // EMAIL
    const auto in = readRows(book->sheets.at(0), Kind::Clients, m);
    // The sheet gives three rows, one per person.
    ASSERT_EQ(in.size(), 3u);
    ImportLog log;
    ASSERT_TRUE(importRows(folder, Kind::Clients, in, &co, stamp, log).ok());
    // The 14-digit number cell is refused as a whole row. The row number counts from 1 in the
    // order of the rows passed.
    EXPECT_EQ(log.refusals,
              std::vector<QString>{"Row 2 is not imported: the telephone \"12345678901234\" cannot be stored "
                                   "(its number has 14 characters, the table holds 10)."});
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(
        log.warnings[0],
        QStringLiteral("Row 3 is imported, but not as written: Last name \"Ωμέγα\" is stored \"?????\", "
                       "First name \"Νίκος\" is stored \"?????\".\r\nAs written, it is kept in the note."));
    const auto nikos = where("clients", "EMAIL", "nikos@example.gr");
    ASSERT_EQ(nikos.size(), 1u);
    // The North American prefix is dropped to leave ten digits, and the telephone's extension goes
    // to PHONE_EXT.
    EXPECT_EQ(nikos[0].at("PHONE_OFFI"), "8005550199");
    EXPECT_EQ(nikos[0].at("PHONE_EXT"), "12");
    // The refused row is not written at all.
    EXPECT_TRUE(where("clients", "EMAIL", "long@example.com").empty());
    const auto omega = where("clients", "EMAIL", "omega@example.gr");
    ASSERT_EQ(omega.size(), 1u);
    {
      auto clients = directory::openShared(folder, "clients");
      xbase::Row r(*clients);
      // Reads the record numbered recordCount(), the last one appended, which is the third row's.
      clients->readRecord(clients->recordCount(), r);
      const QByteArray note = r.memoBytes(clients->requireField("NOTE_G"));
      EXPECT_TRUE(platform::memoHoldsLine(note, QStringLiteral("Last name as written: Ωμέγα")))
          << note.toStdString();
      EXPECT_TRUE(platform::memoHoldsLine(note, QStringLiteral("First name as written: Νίκος")))
          << note.toStdString();
    }

    // Again: the same people are found, none is written twice.
    ImportLog again;
    // Importing the first and third rows again finds both. The Greek one is matched through its
    // note, since its stored spelling is only question marks.
    ASSERT_TRUE(importRows(folder, Kind::Clients, {in[0], in[2]}, &co, stamp, again).ok());
    EXPECT_EQ(again.duplicates.size(), 2u);
    EXPECT_TRUE(again.created.empty());
  }
}

// Two people written in Greek share the stored "?" spelling: each is known
// again by the note that keeps his names as written (as the Internet
// transfer writes and reads it), a third is new; only the row written is
// said to be stored not as written.
TEST_F(Importing, PeopleWrittenInAnotherScriptAreKnownByTheirNoteNotTheirSpelling) {
  const CompanyChoice co = acme();
  const QString surname = QStringLiteral("Παπαδόπουλος");
  std::map<QString, std::uint32_t> known;
  // Two clients written directly: their names are stored in Windows-1252, and the note keeps the
  // lines as written, in the same form the import writes.
  for (const QString& first : {QStringLiteral("Νίκος"), QStringLiteral("Κώστα")}) {
    auto t = directory::openShared(folder, "clients");
    xbase::Row r(*t);
    r.setText(t->requireField("L_NAME"), surname);
    r.setText(t->requireField("F_NAME"), first);
    r.setMemo(t->requireField("NOTE_G"),
              platform::memoWithLines({}, {platform::writtenAsLine("Last name", surname),
                                           platform::writtenAsLine("First name", first)}));
    // append returns the new record number, kept to compare with the duplicates the import
    // reports.
    known[first] = t->append(r);
  }
  const auto before = rows("clients").size();
  Sheet sheet;
  const QString firsts[] = {QStringLiteral("Νίκος"), QStringLiteral("Κώστα"), QStringLiteral("Ελένη")};
  for (int r = 0; r < 3; ++r) {
    sheet.set(r, 0, surname);
    sheet.set(r, 1, firsts[r]);
  }
  Mapping m;
  m.column[0] = 0;  // L_NAME
  m.column[1] = 1;  // F_NAME
  ImportLog log;
  ASSERT_TRUE(importRows(folder, Kind::Clients, readRows(sheet, Kind::Clients, m), &co, stamp, log).ok());
  // Both existing people are reported in sheet order, though their stored spellings are the same.
  EXPECT_EQ(log.duplicates, (std::vector<std::uint32_t>{known[firsts[0]], known[firsts[1]]}));
  EXPECT_EQ(log.created.size(), 1u);
  EXPECT_EQ(rows("clients").size(), before + 1);
  // The surname has 12 letters and is stored as 12 "?". Only row 3, the one written, gets a
  // warning.
  EXPECT_EQ(
      log.warnings,
      std::vector<QString>{QStringLiteral(
          "Row 3 is imported, but not as written: Last name \"Παπαδόπουλος\" is stored \"????????????\", "
          "First name \"Ελένη\" is stored \"?????\".\r\nAs written, it is kept in the note.")});
}

// Telephones with no number to call, or an extension of letters, are
// refused with their reason like any telephone the tables cannot hold.
TEST_F(Importing, TelephonesWithoutANumberAreRefusedWithTheirReason) {
  const CompanyChoice co = acme();
  const struct {
    const char* phone;
    const char* extension;
    // An empty reason means the row is imported. Otherwise it is the text that follows "Row n is
    // not imported: ".
    const char* reason;  // empty: imported
  } cases[] = {
      {"#", "", "the telephone \"#\" cannot be stored (it holds no number)"},
      {"x12", "", "the telephone \"x12\" cannot be stored (it holds no number)"},
      {"poste 22", "", "the telephone \"poste 22\" cannot be stored (it holds no number)"},
      {"418 555-0101", "ab#",
       "the telephone \"418 555-0101\" cannot be stored (its extension \"ab#\" is not "
       "made of digits)"},
      {"", "12", "the telephone \"12\" cannot be stored (it holds no number)"},
      {"418 555-0101 x12", "34",
       "the telephone \"418 555-0101 x12\" cannot be stored (it gives the extension 12, and its own column "
       "gives 34)"},
      {"418 555-0101 poste 22", "", ""},
      {"", "", ""},
  };
  // One sheet row per case: column A holds a name Phone<r>, column B the telephone, column C its
  // extension.
  Sheet sheet;
  for (int r = 0; r < int(std::size(cases)); ++r) {
    sheet.set(r, 0, QStringLiteral("Phone%1").arg(r));
    sheet.set(r, 1, QString::fromLatin1(cases[r].phone));
    sheet.set(r, 2, QString::fromLatin1(cases[r].extension));
  }
  Mapping m;
  m.column[0] = 0;   // L_NAME
  m.column[12] = 1;  // PHONE_OFFI
  m.column[13] = 2;  // PHONE_EXT
  ImportLog log;
  ASSERT_TRUE(importRows(folder, Kind::Clients, readRows(sheet, Kind::Clients, m), &co, stamp, log).ok());
  std::vector<QString> expected;
  for (int r = 0; r < int(std::size(cases)); ++r) {
    // The expected message follows kRowRefusedMessage with the row counted from 1, so case 0 is
    // "Row 1".
    if (*cases[r].reason)
      expected.push_back(QStringLiteral("Row %1 is not imported: %2.").arg(r + 1).arg(cases[r].reason));
    else
      EXPECT_EQ(where("clients", "L_NAME", QStringLiteral("Phone%1").arg(r)).size(), 1u) << r;
  }
  EXPECT_EQ(log.refusals, expected);
  // Case 6, "poste 22", is a number followed by an extension word: it is imported, with 22 in
  // PHONE_EXT.
  EXPECT_EQ(where("clients", "L_NAME", "Phone6").at(0).at("PHONE_EXT"), "22");
}

TEST_F(Importing, ClientsJoinTheCompanyAndDuplicatesAreMarked) {
  const CompanyChoice co = acme();
  // Stands as the client already on file; the second sheet row differs from it only in case.
  addClient({{"CLIENT_NUM", "00000090"}, {"L_NAME", "Tremblay"}, {"F_NAME", "Anne"}, {"EMAIL", "anne@x.ca"}});
  const std::size_t before = rows("clients").size();
  const Kind k = Kind::Clients;
  // Of these five rows only Roy and Gagnon are written. The row of labels and the row without a
  // last name are not, and the Tremblay row is matched to the existing client regardless of case.
  const std::vector<ImportRow> in{
      row(k, {{"L_NAME", "Nom"}, {"F_NAME", QString::fromUtf8("Prénom")}, {"ADRESS", "Adresse"}}),
      row(k, {{"L_NAME", "TREMBLAY"}, {"F_NAME", "anne"}, {"EMAIL", "ANNE@X.CA"}}),
      row(k, {{"L_NAME", "Roy"}, {"F_NAME", "Paul"}, {"CITY", "Ignored"}, {"EMAIL", "p@roy"}}),
      row(k, {{"L_NAME", "Gagnon"}, {"ADRESS", "9 Elm"}, {"CP", "J4B"}, {"PHONE_OFFI", "5145550000"}}),
      row(k, {{"F_NAME", "Nobody"}}),
  };
  ImportLog log;
  ASSERT_TRUE(importRows(folder, k, in, &co, stamp, log).ok());
  EXPECT_EQ(rows("clients").size(), before + 2);
  EXPECT_TRUE(where("clients", "L_NAME", "Nom").empty());

  const auto anne = where("clients", "L_NAME", "Tremblay");
  ASSERT_EQ(anne.size(), 1u);
  // The duplicate is reported by its record number, which tableRows exposes as "#recno".
  EXPECT_EQ(log.duplicates, std::vector<std::uint32_t>{anne[0].at("#recno").toUInt()});

  const Values roy = where("clients", "L_NAME", "Roy").at(0);
  const Values gagnon = where("clients", "L_NAME", "Gagnon").at(0);
  // Worked pairs, Roy then Gagnon. Roy gave no address, so he takes the company's address, city
  // and postal code, and his own city "Ignored" is replaced. Gagnon gave an address without a
  // city, so his city stays empty. ETAT and the fax always come from the company, and the office
  // telephone does when none is given.
  const std::pair<const char*, std::pair<const char*, const char*>> expect[] = {
      {"CLIENT_NUM", {"00000091", "00000092"}},
      {"NUMB", {"00000091", "00000092"}},
      {"ADRESS", {"1 Main St", "9 Elm"}},
      {"CITY", {"Laval", ""}},  // an address without its city keeps no city
      {"CP", {"H7N 1A1", "J4B"}},
      {"ETAT", {"QC", "QC"}},
      {"PHONE_OFFI", {"4505551234", "5145550000"}},
      {"PHONE_FAX", {"4505559999", "4505559999"}},
      {"COMPAGNY", {"Acme", "Acme"}},
      {"COMP_NUMB", {"00000040", "00000040"}},
      {"DEP_CONO", {"00000040", "00000040"}},
      {"DEPART_NUM", {"0000X", "0000X"}},
      {"OFFICE_NAM", {"Autre / Other", "Autre / Other"}},
      {"LOG_NAME", {"jdoe", "jdoe"}},
      {"LOG_COMPUT", {"PC-12", "PC-12"}}};
  for (const auto& [field, want] : expect) {
    EXPECT_EQ(roy.at(field).trimmed(), want.first) << field;
    EXPECT_EQ(gagnon.at(field).trimmed(), want.second) << field;
  }
  // Three marks: the one duplicate plus the two rows written.
  EXPECT_EQ(log.marked.size(), 3u);

  // Cancel deletes what was written and unmarks the duplicate, which stays.
  const auto undone = cancelImport(folder, log);
  ASSERT_TRUE(undone.ok());
  EXPECT_EQ(undone.value(), 2);
  EXPECT_EQ(rows("clients").size(), before);
  EXPECT_EQ(where("clients", "L_NAME", "Tremblay").size(), 1u);
  EXPECT_TRUE(log.marked.empty());
  EXPECT_TRUE(log.created.empty());
}

TEST_F(Importing, CompaniesComeWithTheirWorkgroupWorkplaceAndContact) {
  addCompany(
      {{"CUST_NUM", "00000020"}, {"NO_COMPAGN", "00000099"}, {"CUST_NAME", "Old"}, {"ADRESS", "2 Rue"}});
  // The deleted 00000021 keeps the next numbers from reusing it, so Beta gets 00000022 and Gamma
  // 00000023.
  addCompany({{"CUST_NUM", "00000021"}, {"CUST_NAME", "Gone"}}, true);  // deleted: its number stays taken
  const auto before = std::tuple(rows("comp_cli").size(), rows("departe").size(), rows("location").size(),
                                 rows("clients").size());
  const Kind k = Kind::Companies;
  const std::vector<ImportRow> in{
      row(k, {{"CUST_NAME", "OLD"}, {"ADRESS", "2 rue"}}),
      row(k, {{"CUST_NAME", "NoAddress"}, {"CITY", "Laval"}}),
      row(k, {{"CUST_NAME", "Beta"}, {"CUST_NUM", "555"}, {"ADRESS", "5 Oak"}, {"PHONE_OFF", "111"}}),
      row(k, {{"CUST_NAME", "Gamma"}, {"ADRESS", "6 Pine"}, {"L_NAME", "Roy"}, {"F_NAME", "Lea"}}),
  };
  ImportLog log;
  // Companies need no company choice, so nullptr is passed.
  ASSERT_TRUE(importRows(folder, k, in, nullptr, stamp, log).ok());
  EXPECT_EQ(
      log.refusals,
      std::vector<QString>{"The company \" NoAddress \" will be not imported.\r\nAn address is required!"});
  EXPECT_EQ(log.duplicates,
            std::vector<std::uint32_t>{where("comp_cli", "CUST_NAME", "Old")[0]["#recno"].toUInt()});

  const Values beta = where("comp_cli", "CUST_NAME", "Beta").at(0);
  const Values gamma = where("comp_cli", "CUST_NAME", "Gamma").at(0);
  EXPECT_EQ(beta.at("CUST_NUM"), "00000022");
  // A new company's NO_COMPAGN repeats its CUST_NUM.
  EXPECT_EQ(beta.at("NO_COMPAGN"), "00000022");
  EXPECT_EQ(gamma.at("CUST_NUM"), "00000023");
  EXPECT_EQ(beta.at("PHONE_OFF"), "111");
  EXPECT_EQ(beta.at("TIME"), "2005-03-14");
  EXPECT_EQ(beta.at("LOGIN_NAME"), "jdoe");

  // Each new company gets exactly one workgroup (departe) and one workplace (location) row, each
  // with a seven-character automatic key.
  for (const char* table : {"departe", "location"}) {
    const auto places = where(table, "COMP_NUMB", "00000022");
    ASSERT_EQ(places.size(), 1u) << table;
    EXPECT_EQ(places[0].at("COMPAGNY"), "Beta");
    EXPECT_EQ(places[0].at(table == std::string("departe") ? "DEP_NO_AUT" : "LOC_NO_AUT").size(), 7);
  }
  // A company row without names still gets one contact, named with kUndefinedName cut to the 15
  // characters of the name fields. The contact takes the company's telephone and points to the
  // workgroup through DEP_AUTO.
  const auto contacts = where("clients", "COMP_NUMB", "00000022");
  ASSERT_EQ(contacts.size(), 1u);
  const QString undefined = QString::fromUtf8(kUndefinedName);
  EXPECT_EQ(contacts[0].at("L_NAME"), undefined.left(15));
  EXPECT_EQ(contacts[0].at("F_NAME"), undefined.left(15));
  EXPECT_EQ(contacts[0].at("PHONE_OFFI"), "111");
  EXPECT_EQ(contacts[0].at("DEP_AUTO"), where("departe", "COMP_NUMB", "00000022")[0].at("DEP_NO_AUT"));
  const Values lea = where("clients", "COMP_NUMB", "00000023").at(0);
  EXPECT_EQ(lea.at("L_NAME"), "Roy");
  // Beta's contact and then Gamma's take consecutive client numbers, in sheet order.
  EXPECT_EQ(lea.at("CLIENT_NUM").toInt(), contacts[0].at("CLIENT_NUM").toInt() + 1);

  // Cancel removes each company with its workgroup, workplace and contact, so all four counts
  // return to what they were.
  ASSERT_TRUE(cancelImport(folder, log).ok());
  EXPECT_EQ(std::tuple(rows("comp_cli").size(), rows("departe").size(), rows("location").size(),
                       rows("clients").size()),
            before);
  EXPECT_EQ(where("comp_cli", "CUST_NAME", "Old").size(), 1u);
}

// Companies saved by a spreadsheet program after it calculated them
// (testdata/workbooks/README.md): blank rows between them are passed over,
// a formula gives the result stored with it, and a formula whose result is
// an error is named in its row's message, not read as an empty address.
TEST_F(Importing, AWorkbooksBlankRowsArePassedOverAndFormulasGiveTheirResults) {
  // Set-row positions for name, address, city and office telephone, read from sheet columns A to
  // D.
  Mapping m;
  m.column[0] = 0;  // CUST_NAME
  m.column[2] = 1;  // ADRESS
  m.column[4] = 2;  // CITY
  m.column[8] = 3;  // PHONE_OFF
  for (const char* name : {"libreoffice-companies.xls", "libreoffice-companies.slk"}) {
    SCOPED_TRACE(name);
    QTemporaryDir fresh;
    folder = fresh.path() + "/";
    schema::buildDataFolder(folder);
    const auto book = readWorkbook(QStringLiteral(VELM_SOURCE_DIR "/src/exchange/testdata/workbooks/") +
                                   QLatin1String(name));
    ASSERT_TRUE(book.ok()) << book.message().toStdString();
    std::vector<ImportRow> in = readRows(book->sheets.at(0), Kind::Companies, m);
    // Seven rows are read, the blank rows between companies passed over. The first, the titles, is
    // erased as a user would leave it unticked.
    ASSERT_EQ(in.size(), 7u);
    in.erase(in.begin());  // the titles, left unticked
    ImportLog log;
    ASSERT_TRUE(importRows(folder, Kind::Companies, in, nullptr, stamp, log).ok());
    const auto marin = where("comp_cli", "CUST_NAME", "Marin et Fils");
    ASSERT_EQ(marin.size(), 1u);
    EXPECT_EQ(marin[0].at("ADRESS"), QStringLiteral("3 Quai des Pêcheurs"));
    EXPECT_EQ(marin[0].at("CITY"), QStringLiteral("Gaspé"));
    EXPECT_EQ(marin[0].at("PHONE_OFF"), "4185550123");
    // The city comes from a formula, and the result stored with it is what is imported.
    EXPECT_EQ(where("comp_cli", "CITY", "RIMOUSKI").size(), 1u);
    EXPECT_EQ(where("comp_cli", "CUST_NAME", "Belcourt Inc").size(), 1u);
    if (QByteArray(name).endsWith(".xls")) {
      // The SYLK writer stores an error result as 0: only the .xls keeps it.
      EXPECT_EQ(log.refusals, std::vector<QString>{"Row 5 is not imported: the cell B5 holds a formula whose "
                                                   "result is an error (#DIV/0!)."});
      EXPECT_TRUE(where("comp_cli", "CUST_NAME", QStringLiteral("Nord Ltée")).empty());
      // Three comp_cli rows are created in the .xls case.
      EXPECT_EQ(std::count_if(log.created.begin(), log.created.end(),
                              [](const CreatedRow& c) { return c.table == std::string("comp_cli"); }),
                3);
    } else {
      // The streamed text is evaluated only when the expectation fails, so front() is read only on
      // a non-empty list.
      EXPECT_TRUE(log.refusals.empty()) << log.refusals.front().toStdString();
    }
  }
}

TEST_F(Importing, SuppliersAreNumberedAndMatchedByNameAndAddress) {
  const Kind k = Kind::Suppliers;
  ImportLog first;
  // The first import writes the supplier that the second batch must find again.
  ASSERT_TRUE(importRows(folder, k, {row(k, {{"SUPPL_NAME", "Plomberie X"}, {"ADRESS", "1 Rue"}})}, nullptr,
                         stamp, first)
                  .ok());
  // The first row matches the existing supplier regardless of case, the row without a name is not
  // written, and the third has the same name but another address, so it is new. Its SUP_NUM "7" is
  // not used.
  const std::vector<ImportRow> in{
      row(k, {{"SUPPL_NAME", "plomberie x"}, {"ADRESS", "1 RUE"}}), row(k, {{"ADRESS", "no name"}}),
      row(k, {{"SUPPL_NAME", "Plomberie X"}, {"ADRESS", "2 Rue"}, {"SUP_NUM", "7"}})};
  ImportLog log;
  ASSERT_TRUE(importRows(folder, k, in, nullptr, stamp, log).ok());
  EXPECT_EQ(log.duplicates.size(), 1u);
  const auto all = rows("supplier");
  std::set<QString> numbers;
  for (const auto& s : all) {
    numbers.insert(s.at("SUP_NUM"));
    // SUP_NUMB repeats SUP_NUM for every supplier, and the set check below requires the numbers to
    // be unique.
    EXPECT_EQ(s.at("SUP_NUMB"), s.at("SUP_NUM"));
  }
  EXPECT_EQ(numbers.size(), all.size());
  const auto second = where("supplier", "ADRESS", "2 Rue");
  ASSERT_EQ(second.size(), 1u);
  // The new supplier takes the number after the first import's.
  EXPECT_EQ(second[0].at("SUP_NUM").toInt(),
            where("supplier", "ADRESS", "1 Rue")[0].at("SUP_NUM").toInt() + 1);
  // LOG_CREATE holds the stamp's computer name.
  EXPECT_EQ(second[0].at("LOG_CREATE"), "PC-12");
}

TEST_F(Importing, SyncedImportsReachTheDiskInWholeBatchesInSheetOrder) {
  // Saves are synced for this folder, which is the only setting in which the import goes in
  // batches.
  xbase::setSyncByDefault(folder, true);  // batches are made only where saves are synced
  const CompanyChoice co = acme();
  const Kind k = Kind::Clients;
  std::vector<ImportRow> in;
  for (int i = 0; i < 1100; ++i)  // past two batches
    in.push_back(row(k, {{"L_NAME", QString("Name%1").arg(i)}, {"F_NAME", "Ann"}}));
  // The text as written, longer than the field, is given through originals. It must reach this
  // row's note.
  in[700].originals.push_back({"L_NAME", QStringLiteral("Name700 with a longer tail")});
  // Name3 was committed in an earlier batch of the same import, and it must still be found as a
  // duplicate.
  in.push_back(row(k, {{"L_NAME", "Name3"}, {"F_NAME", "ann"}}));  // a duplicate of a committed row
  ImportLog log;
  ASSERT_TRUE(importRows(folder, k, in, &co, stamp, log).ok());
  const auto all = where("clients", "COMPAGNY", "Acme");
  ASSERT_EQ(all.size(), 1100u);
  // Sheet order is kept across batches: names, client numbers and record numbers all rise one by
  // one.
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].at("L_NAME"), QString("Name%1").arg(i));
    EXPECT_EQ(all[i].at("CLIENT_NUM").toInt(), all[0].at("CLIENT_NUM").toInt() + int(i));
    EXPECT_EQ(all[i].at("#recno").toUInt(), all[0].at("#recno").toUInt() + i);
    EXPECT_EQ(all[i].at("NUMB"), all[i].at("CLIENT_NUM"));
  }
  EXPECT_TRUE(all[700].at("NOTE_G").contains("Name700 with a longer tail"));
  EXPECT_EQ(log.duplicates, std::vector<std::uint32_t>{all[3].at("#recno").toUInt()});
  // 1,101 marks: the 1,100 rows written plus the one duplicate.
  EXPECT_EQ(log.marked.size(), 1101u);

  const Kind c = Kind::Companies;
  std::vector<ImportRow> companies;
  for (int i = 0; i < 600; ++i)
    companies.push_back(row(c, {{"CUST_NAME", QString("Co%1").arg(i)}, {"ADRESS", "1 Rue"}}));
  ImportLog made;
  // Six hundred companies span more than one batch. Every contact must still point to the
  // workgroup of its own company.
  ASSERT_TRUE(importRows(folder, c, companies, nullptr, stamp, made).ok());
  const auto workgroups = rows("departe");
  std::map<QString, QString> workgroupOf;
  for (const auto& w : workgroups) workgroupOf[w.at("COMP_NUMB")] = w.at("DEP_NO_AUT");
  int contacts = 0;
  for (const auto& p : rows("clients")) {
    // Skips the Acme clients written above. Only the companies' contacts are counted.
    if (!p.at("COMPAGNY").startsWith("Co")) continue;
    EXPECT_EQ(p.at("DEP_AUTO"), workgroupOf.at(p.at("COMP_NUMB")));
    ++contacts;
  }
  EXPECT_EQ(contacts, 600);
  EXPECT_EQ(where("location", "COMPAGNY", "Co599").size(), 1u);
}

TEST_F(Importing, TwoProcessesImportingGiveNoDuplicateKey) {
  const CompanyChoice co = acme();
  auto batch = [&](const QString& who) {
    std::vector<ImportRow> in;
    for (int i = 0; i < 40; ++i)
      in.push_back(row(Kind::Clients, {{"L_NAME", who}, {"F_NAME", QString::number(i)}}));
    return in;
  };
  // Parent and child each import 40 clients into the same folder at once.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ImportLog log;
    // _exit ends the child without running exit handlers or static destructors, and its status
    // says whether its import succeeded.
    _exit(importRows(folder, Kind::Clients, batch("Child"), &co, stamp, log).ok() ? 0 : 1);
  }
  ImportLog log;
  const auto mine = importRows(folder, Kind::Clients, batch("Parent"), &co, stamp, log);
  int status = 0;
  // Waits for the child before reading the tables, so both imports are complete.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(mine.ok()) << mine.message().toStdString();
  std::set<QString> numbers;
  int imported = 0;
  for (const auto& c : rows("clients")) {
    // A key given twice makes insert() return false and fails here.
    EXPECT_TRUE(numbers.insert(c.at("CLIENT_NUM")).second) << c.at("CLIENT_NUM").toStdString();
    if (c.at("COMPAGNY") != u"Acme") continue;
    EXPECT_EQ(c.at("NUMB"), c.at("CLIENT_NUM"));
    ++imported;
  }
  // 80 imported rows: 40 from each process.
  EXPECT_EQ(imported, 80);
}

// What `companies` left in `folder`: a text per company named "Co<i>" that
// is not there once with exactly one reserved workgroup, one reserved
// workplace and one contact (the first five).
std::vector<std::string> incompleteCompanies(const QString& folder, int companies) {
  // Maps each "Co" name to its CUST_NUM. A second record with the same name fails emplace and is
  // reported as "twice".
  std::map<QString, QString> numberOf;
  std::vector<std::string> faults;
  for (const Values& c : testing::tableRows(*directory::openShared(folder, "comp_cli")))
    if (c.at("CUST_NAME").startsWith("Co") && !numberOf.emplace(c.at("CUST_NAME"), c.at("CUST_NUM")).second)
      faults.push_back(c.at("CUST_NAME").toStdString() + " twice");
  // Per company number: the reserved workgroups, the reserved workplaces, and all clients, in that
  // order.
  std::map<QString, std::array<int, 3>> parts;
  for (const Values& w : testing::tableRows(*directory::openShared(folder, "departe")))
    if (directory::isReservedPlace(w.at("DAPART_NUM"))) ++parts[w.at("COMP_NUMB")][0];
  for (const Values& w : testing::tableRows(*directory::openShared(folder, "location")))
    if (directory::isReservedPlace(w.at("NO_LOC"))) ++parts[w.at("COMP_NUMB")][1];
  for (const Values& p : testing::tableRows(*directory::openShared(folder, "clients")))
    ++parts[p.at("COMP_NUMB")][2];
  // Stops at five faults, so a badly broken folder still gives a short message.
  for (int i = 0; i < companies && faults.size() < 5; ++i) {
    const QString name = QString("Co%1").arg(i);
    const auto it = numberOf.find(name);
    if (it == numberOf.end()) {
      faults.push_back(name.toStdString() + " lost");
      continue;
    }
    // operator[] adds a zero entry for a company without parts, so a missing part is reported as
    // 0.
    if (parts[it->second] != std::array<int, 3>{1, 1, 1})
      faults.push_back(name.toStdString() + " has " + std::to_string(parts[it->second][0]) + " workgroups, " +
                       std::to_string(parts[it->second][1]) + " workplaces, " +
                       std::to_string(parts[it->second][2]) + " contacts");
  }
  return faults;
}

// A station adds people while another process imports companies, each
// with its contact, both saving as the programs do (so the import goes in
// batches): every save of the station goes through, once, and every
// company is there once and whole.
TEST_F(Importing, PeopleSavedBesideACompanyImportAllGoThrough) {
  // Synced saves, so the child's import goes in batches, as it does in the programs.
  xbase::setSyncByDefault(folder, true);
  constexpr int kCompanies = 300;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<ImportRow> companies;
    for (int i = 0; i < kCompanies; ++i)
      companies.push_back(row(Kind::Companies, {{"CUST_NAME", QString("Co%1").arg(i)}, {"ADRESS", "1 Rue"}}));
    ImportLog log;
    _exit(importRows(folder, Kind::Companies, companies, nullptr, stamp, log).ok() ? 0 : 1);
  }
  auto people = directory::openShared(folder, "clients");
  int saved = 0, status = 0;
  QString refused;
  for (bool importing = true; importing;) {
    // Checks the child before each save. The last pass saves once more after the child has ended,
    // and then the loop stops.
    importing = waitpid(child, &status, WNOHANG) == 0;
    try {
      xbase::Row r(*people);
      r.setText(people->requireField("L_NAME"), QString("Saved%1").arg(saved));
      r.setText(people->requireField("F_NAME"), "Ann");
      // A save that throws stops the loop. The child is reaped first if it is still running, so
      // its status is known.
      directory::appendPerson(*people, r);
      ++saved;
    } catch (const std::exception& e) {
      refused = QString::fromLocal8Bit(e.what());
      if (importing) waitpid(child, &status, 0);
      break;
    }
  }
  EXPECT_TRUE(refused.isEmpty()) << "after " << saved << " saves: " << refused.toStdString();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::map<QString, int> savedTimes;
  for (const auto& p : rows("clients"))
    if (p.at("L_NAME").startsWith("Saved")) ++savedTimes[p.at("L_NAME")];
  // Every counted save is there exactly once.
  EXPECT_EQ(savedTimes.size(), std::size_t(saved));
  for (const auto& [name, n] : savedTimes) EXPECT_EQ(n, 1) << name.toStdString();
  EXPECT_EQ(incompleteCompanies(folder, kCompanies), std::vector<std::string>{});
}

// A company found existing without its reserved workgroup, workplace or
// contact gets what it lacks, and the log says so; one that has them all is
// only marked.
TEST_F(Importing, ACompanyFoundIncompleteIsCompleted) {
  const Kind k = Kind::Companies;
  std::vector<ImportRow> in;
  for (int i = 0; i < 4; ++i)
    in.push_back(row(k, {{"CUST_NAME", QString("Co%1").arg(i)}, {"ADRESS", "1 Rue"}, {"L_NAME", "Roy"}}));
  ImportLog first;
  // Four companies, each with the contact Roy.
  ASSERT_TRUE(importRows(folder, k, in, nullptr, stamp, first).ok());
  const QString co1 = where("comp_cli", "CUST_NAME", "Co1")[0].at("CUST_NUM"),
                co2 = where("comp_cli", "CUST_NAME", "Co2")[0].at("CUST_NUM");
  // As a cut between the tables' commits leaves them.
  for (const auto& [table, number] :
       {std::pair{"departe", co1}, {"location", co1}, {"clients", co1}, {"clients", co2}}) {
    auto t = directory::openShared(folder, table);
    for (const Values& r : testing::tableRows(*t))
      if (r.at("COMP_NUMB") == number) t->setDeleted(r.at("#recno").toUInt(), true);
  }
  ImportLog again;
  // The second import finds all four companies. It completes Co1 and Co2, and names in its message
  // only the parts added, in the order workgroup, workplace, contact.
  ASSERT_TRUE(importRows(folder, k, in, nullptr, stamp, again).ok());
  EXPECT_EQ(again.duplicates.size(), 4u);
  EXPECT_EQ(
      again.completed,
      (std::vector<QString>{
          QString("The company \"Co1\" (%1) was completed: workgroup, workplace, contact added.").arg(co1),
          QString("The company \"Co2\" (%1) was completed: contact added.").arg(co2)}));
  EXPECT_EQ(incompleteCompanies(folder, 4), std::vector<std::string>{});
  // The contact that is put back takes its name from the sheet row.
  const Values contact = where("clients", "COMP_NUMB", co1).at(0);
  EXPECT_EQ(contact.at("L_NAME"), "Roy");
  EXPECT_EQ(contact.at("DEP_AUTO"), where("departe", "COMP_NUMB", co1).at(0).at("DEP_NO_AUT"));
  // Co2's new contact points to the workgroup Co2 still had.
  EXPECT_EQ(where("clients", "COMP_NUMB", co2).at(0).at("DEP_AUTO"),
            where("departe", "COMP_NUMB", co2).at(0).at("DEP_NO_AUT"));
}

// With the batch size of 400 set in cutImportEverywhere, 1,200 companies make three batches.
constexpr int kCompanies = 1200;

std::vector<ImportRow> companyRows() {
  std::vector<ImportRow> in;
  for (int i = 0; i < kCompanies; ++i)
    in.push_back(row(Kind::Companies, {{"CUST_NAME", QString("Co%1").arg(i)}, {"ADRESS", "1 Rue"}}));
  return in;
}

// The stamp's time is left empty. These runs compare only names and parts.
void importCompanyRows(const QString& folder) {
  ImportLog log;
  const auto done = importRows(folder, Kind::Companies, companyRows(), nullptr, {"jdoe", "PC-12", {}}, log);
  EXPECT_TRUE(done.ok()) << done.message().toStdString();
}

// Running the import of companyRows again where it was cut short: every
// company once, each with its workgroup, workplace and contact.
void expectEachCompanyOnceAndWhole(const QString& next, const std::string& cut) {
  // Runs the whole import again in the folder left by the cut, and expects it to end with every
  // company once and whole.
  importCompanyRows(next);
  EXPECT_EQ(incompleteCompanies(next, kCompanies), std::vector<std::string>{}) << cut;
}

// The import of 1,200 companies (three batches) cut at each of its sync
// points and before random writes, by power cuts of each kind or a kill; on
// a share (`together`) its tables' commits go out side by side.
void cutImportEverywhere(bool together) {
  const auto cutDir = testing::cutRunFolder();
  const QString work = cutDir->path() + "/work";
  schema::buildDataFolder(work + "/");
  testing::CutRunOptions options;
  // Besides every sync point, runs are cut before writes chosen at random, one in 4,000.
  options.cutWritesOneIn = 4000;
  options.oneWayAPoint = true;  // every point, each in one of the four ways in turn
  options.callsTogether = together;
  // Batches of 400 companies, as on any machine: by time, a loaded one
  // makes fewer commits, and so fewer points to cut at.
  const testing::BatchesEvery batches(400);
  // Runs the import, cuts it, runs expectEachCompanyOnceAndWhole on each resulting state, and
  // returns how many points and states were tried.
  const auto count = testing::cutAndRunAgain(
      work, cutDir->path() + "/state", options, [&] { importCompanyRows(work); },
      expectEachCompanyOnceAndWhole);
  std::printf("cut points %d, crash states run again %d\n", count.points, count.states);
  // More than 20 points shows that the cuts really fell inside the import.
  EXPECT_GT(count.points, 20);
}

// Commits are cut one at a time; the next test lets the tables' commits go out side by side, as on
// a share.
TEST(CompanyImportCuts, EveryCutLeavesEachCompanyOnceAndWholeAfterTheNextRun) { cutImportEverywhere(false); }
TEST(CompanyImportCuts, EveryCutOnAShareLeavesEachCompanyOnceAndWholeAfterTheNextRun) {
  cutImportEverywhere(true);
}

// The same import killed (kill -9) at random writes, syncs, renames and
// removals of a child process.
TEST(CompanyImportCuts, EveryKillLeavesEachCompanyOnceAndWholeAfterTheNextRun) {
  const auto killDir = testing::cutRunFolder();
  const QString work = killDir->path() + "/work";
  schema::buildDataFolder(work + "/");
  // Kills a child running importCompanyRows and checks each folder it leaves with a full second
  // run. The count returned must be above zero, so that some kill was run.
  EXPECT_GT(testing::killAndRunAgain(work, killDir->path() + "/run", 12, 4, importCompanyRows,
                                     expectEachCompanyOnceAndWhole),
            0);
}

}  // namespace
}  // namespace velm::exchange
