/*
 * Tests saving a new request and the rules around it. The fixture gives each case its own built
 * data folder and an open scratch dataset holding one appended row. type() fills that row from a
 * NewRequestEntry through completeNewRequest. saveNewRequest then numbers the request and writes
 * it into the service's request table. saved() and scratchRows() read the files back through fresh
 * table handles. The tests without the fixture pin the pure rules: saved priority, header line,
 * phone text, close decision, dispatch layout and seeded schedule.
 */
#include "requests/NewRequest.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

#include "requests/RequestDetail.h"
#include "schema/datafolder.h"
#include "schema/index.h"

namespace velm::requests {
namespace {

// A fixed moment, so the dates in saved rows can be compared exactly: the day's Julian number and
// 10 hours in milliseconds (10 × 3600 × 1000 = 36 000 000), which is why DATEREQTIM reads back as
// 2023-06-19T10:00:00.000.
const xbase::DateTime kNow{std::int32_t(QDate(2023, 6, 19).toJulianDay()), 10 * 3600 * 1000};

// One entry whose values the role matrix expects back; only the role varies between callers, and
// tests overwrite employee, supplier or priorityIndex on the copy it returns.
NewRequestEntry entry(QChar role) {
  NewRequestEntry e;
  e.role = role;
  e.nomUsager = QStringLiteral("Tremblay");
  e.prenomUsager = QStringLiteral("Lise");
  // The requester's company number comes back three times in the saved row, as NO_COMPAGN,
  // DEP_CONO and COMP_NOSE, and its company name as both COMPAGNY and DEP_COMP.
  e.requester = {"00000018", "Gagnon",  "Marc",    "Acme",       "0000000002",
                 "00000004", "Finance", "0000004", "5145551234", ""};
  e.service = {"A01", "A01", "Buildings", "Velmorant Inc.", "Velmorant Inc.", true};
  e.workplace = {"12", "Boiler room", "0000007", "Acme Plant", "0000000003"};
  // The role matrix shows this index saved as PRIORITY 1 for a receptionist but 2 for the
  // requester's own request, so the entry's priority does not pass through unchanged for every
  // role.
  e.priorityIndex = 1;
  e.billable = true;
  e.description = "{\\rtf1 Water on the floor}";
  return e;
}

class NewRequestSave : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  // A data folder of its own and a scratch row appended, as the window's showing does.
  void fresh() {
    // Closing before the directory is replaced lets a loop call fresh() once per case; the old
    // QTemporaryDir is removed when the unique_ptr takes the new one.
    scratch.close();
    dir = std::make_unique<QTemporaryDir>();
    folder = dir->path() + "/";
    schema::buildDataFolder(folder);
    scratch.setDatabasePath(folder);
    scratch.setTableName("reqtmp");
    scratch.open();
    scratch.setIndexTag("NO_DESC");
    // The appended row leaves the scratch dataset in Insert state, which the refused-save tests
    // check is kept.
    scratch.append();
  }
  // Rows with the numbers given, as other workstations or an older program left them.
  void seedNumbers(std::initializer_list<const char*> numbers) {
    auto t = xbase::Table::open(requestTablePath(folder, "A01"));
    for (const char* n : numbers) {
      xbase::Row r(*t);
      // setBytes stores the number exactly as given, so "99    " stays left-aligned and unpadded,
      // as an older program's row would be.
      r.setBytes(t->requireField("NO1"), n);
      t->append(r);
    }
  }
  // Types the object and completes the scratch row as the window's send does.
  void type(const NewRequestEntry& e, const QString& objet = "Leak") {
    scratch.setText("OBJET", objet);
    DatasetRow row(scratch);
    // DatasetRow writes into the dataset's current record without changing its state, so the row
    // stays in Insert until a save or a drop.
    completeNewRequest(row, e, kNow);
  }
  // The saved row of `no1`, its fields by name.
  std::map<std::string, QString> saved(const QString& no1) {
    auto t = xbase::Table::open(requestTablePath(folder, "A01"));
    std::map<std::string, QString> out;
    for (xbase::Scanner s(*t); s.next();) {
      // Deleted rows are skipped, so a number found only in a removed row is not returned; if no
      // row matches, the map comes back empty and the caller's lookups fail the test.
      if (s.view().deleted() || s.view().text(t->requireField("NO1")) != no1) continue;
      // Fields are trimmed, so the expectations are written without the padding of fixed-width
      // character fields.
      for (int f = 0; f < t->fieldCount(); ++f) out[t->field(f).name] = s.view().text(f).trimmed();
    }
    return out;
  }
  // The rows of the scratch table's file, deleted ones too.
  std::uint32_t scratchRows() { return xbase::Table::open(schema::fileIn(folder, "reqtmp.dbf"))->recordCount(); }

  std::unique_ptr<QTemporaryDir> dir;
  QString folder;
  xbase::Dataset scratch;
};

TEST_F(NewRequestSave, NumbersThroughTheKeyAllocator) {
  // In the third case the highest key is "99    ", so the first candidate is 000100; that row
  // exists, so the allocator moves on and saves 000101.
  struct Case {
    const char* name;
    std::initializer_list<const char*> existing;
    const char* next;
  } cases[] = {
      {"empty table", {}, "000001"},
      {"highest 000099", {"000012", "000099"}, "000100"},
      // An older program's unpadded "99" is the highest: 000100 is taken.
      {"taken candidate skipped", {"000100", "99    "}, "000101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case, since the numbers one case seeds would otherwise lie under the
    // next.
    fresh();
    seedNumbers(c.existing);
    type(entry(u'C'));
    const auto number = saveNewRequest(scratch, folder, "A01");
    ASSERT_TRUE(number.ok()) << number.message().toStdString();
    EXPECT_EQ(number.value(), c.next);
    EXPECT_EQ(saved(c.next)["OBJET"], "Leak");
    EXPECT_EQ(scratchRows(), 0u) << "the scratch row goes once the request is saved";
    // The structural check of the request table's index must report nothing after each save's
    // append.
    EXPECT_EQ(schema::checkStructuralIndex(*xbase::Table::open(requestTablePath(folder, "A01"))), "");
  }
}

// 999999 is the highest six-digit number, so no next number exists and the save must fail before
// it writes anything.
TEST_F(NewRequestSave, PastTheLastNumberItIsRefusedAndTheTypedRequestKept) {
  seedNumbers({"999999"});
  type(entry(u'D'), "Broken window");
  const auto number = saveNewRequest(scratch, folder, "A01");
  ASSERT_FALSE(number.ok());
  EXPECT_EQ(number.message(), schema::kRequestTableFullMessage);
  // Only the seeded row is in the table: the refused request was not appended.
  EXPECT_EQ(xbase::Table::open(requestTablePath(folder, "A01"))->recordCount(), 1u);
  // The typed request waits in the scratch row, as typed, for another try.
  EXPECT_EQ(scratch.state(), xbase::DatasetState::Insert);
  EXPECT_EQ(scratch.text("OBJET"), "Broken window");
  // Closing without saving drops it.
  ASSERT_TRUE(dropScratchRow(scratch).ok());
  EXPECT_EQ(scratch.state(), xbase::DatasetState::Browse);
  EXPECT_EQ(scratchRows(), 0u);
}

// No request table exists for service Z99, so the save fails; the typed row must still be in
// Insert with its object.
TEST_F(NewRequestSave, AServiceWithoutItsTableRefusesAndKeepsTheRequest) {
  type(entry(u'C'));
  const auto number = saveNewRequest(scratch, folder, "Z99");
  ASSERT_FALSE(number.ok());
  EXPECT_EQ(scratch.text("OBJET"), "Leak");
  EXPECT_EQ(scratch.state(), xbase::DatasetState::Insert);
}

// The scratch row is copied, never written: sends, a refused one and a
// drop leave the scratch table's files as they were (a deleted row would
// stay in the file, one more per send for every walk of it to read past).
TEST_F(NewRequestSave, NoSendLeavesARowOrAMemoInTheScratchTable) {
  // Sizes of the scratch table's data and memo files: a written or deleted row would grow the
  // first, and the RTF description written as a memo would grow the second.
  const auto sizes = [&] {
    return std::pair(QFileInfo(schema::fileIn(folder, "reqtmp.dbf")).size(),
                     QFileInfo(schema::fileIn(folder, "reqtmp.fpt")).size());
  };
  const auto before = sizes();
  for (int i = 0; i < 3; ++i) {
    type(entry(u'D'), QStringLiteral("Leak %1").arg(i));
    const auto number = saveNewRequest(scratch, folder, "A01");
    ASSERT_TRUE(number.ok()) << number.message().toStdString();
    EXPECT_EQ(saved(number.value())["DESCRIPTIO"], "{\\rtf1 Water on the floor}");
    EXPECT_EQ(scratch.state(), xbase::DatasetState::Browse) << "a saved request's scratch row has served";
    // A successful save leaves the dataset in Browse, so each round appends a fresh scratch row,
    // as the window would.
    scratch.append();
  }
  // Seeding 999999 makes the fourth send fail, to check that a refused send writes nothing either.
  seedNumbers({"999999"});
  type(entry(u'C'), "Refused");
  ASSERT_FALSE(saveNewRequest(scratch, folder, "A01").ok());
  ASSERT_TRUE(dropScratchRow(scratch).ok());
  EXPECT_EQ(scratchRows(), 0u);
  EXPECT_EQ(sizes(), before);
}

// Who files the request decides what it carries.
TEST_F(NewRequestSave, TheRoleMatrixOfSavedFields) {
  // Set on copies of entry(); in the last case both are given and the supplier wins, leaving the
  // assignee fields blank.
  const StaffMember employee{"00000008", "Roy", "Paul", "Velmorant Inc.", "Buildings"};
  const ChosenSupplier supplier{"00000003", "Plumbing Bros", "Laval"};
  struct Case {
    const char* name;
    QChar role;
    std::optional<StaffMember> employee;
    std::optional<ChosenSupplier> supplier;
    std::map<std::string, QString> expected;
  } cases[] = {
      {"requester's own request",
       u'C',
       {},
       {},
       {{"PRIORITY", "2"},
        {"OTHE_LNAME", ""},
        {"OTHE_FNAME", ""},
        {"SEE_REQ", "1"},
        {"DATE_ASSIG", ""},
        {"ASS_LF_NUM", ""},
        {"SUPPLI_NUM", ""},
        {"SUPLI_NAME", ""}}},
      {"receptionist for a client",
       u'R',
       {},
       {},
       {{"PRIORITY", "1"},
        {"OTHE_LNAME", "Tremblay"},
        {"OTHE_FNAME", "Lise"},
        {"SEE_REQ", "1"},
        {"DATE_ASSIG", ""},
        {"ASS_LF_NUM", ""}}},
      {"director with an employee",
       u'D',
       employee,
       {},
       {{"SEE_REQ", "5"},
        {"DATE_ASSIG", "2023-06-19T10:00:00.000"},
        {"ASS_LF_NUM", "00000008"},
        {"ASSIGN_L_N", "Roy"},
        {"ASSIGN_F_N", "Paul"},
        {"SUPLI_NAME", "Velmorant Inc."},
        {"SUPPLI_NUM", ""}}},
      {"director with a supplier (the employee field ignored)",
       u'D',
       employee,
       supplier,
       {{"SEE_REQ", "5"},
        {"DATE_ASSIG", "2023-06-19T10:00:00.000"},
        {"SUPPLI_NUM", "00000003"},
        {"SUPLI_NAME", "Plumbing Bros"},
        {"ASS_LF_NUM", ""},
        {"ASSIGN_L_N", ""},
        {"ASSIGN_F_N", ""}}},
  };
  // Every role's request names the client, the service and the workplace alike.
  const std::map<std::string, QString> common = {{"CLIENT_NUM", "00000018"},
                                                 {"L_NAME", "Gagnon"},
                                                 {"F_NAME", "Marc"},
                                                 {"COMPAGNY", "Acme"},
                                                 {"NO_COMPAGN", "0000000002"},
                                                 {"DEP_COMP", "Acme"},
                                                 {"DEP_CONO", "0000000002"},
                                                 {"COMP_NOSE", "0000000002"},
                                                 {"DEPART_NUM", "00000004"},
                                                 {"DEPART_NAM", "Finance"},
                                                 {"DEP_AUTO", "0000004"},
                                                 {"SERVICE_NU", "A01"},
                                                 {"CODE_SERV", "A01"},
                                                 {"SERVICE", "Buildings"},
                                                 {"COMP_SERV", "Velmorant Inc."},
                                                 {"LOCATION", "Boiler room"},
                                                 {"LOCAT_NUMB", "12"},
                                                 {"LOC_AUTO", "0000007"},
                                                 {"LOC_COMP", "Acme Plant"},
                                                 {"LOC_COMPNO", "0000000003"},
                                                 {"OBJET", "Leak"},
                                                 {"DATEREQ", "2023-06-19"},
                                                 {"DATEREQTIM", "2023-06-19T10:00:00.000"},
                                                 {"CHARGE", "1"},
                                                 {"RESOLUTION", "F"},
                                                 {"TIME_REQ", "0"},
                                                 {"DESCRIPTIO", "{\\rtf1 Water on the floor}"},
                                                 // What a new request never takes from the scratch row.
                                                 {"TR_NO_SERV", ""},
                                                 {"TR_PROVSNA", ""},
                                                 {"COMMENT", ""},
                                                 {"PROJ_NO", ""},
                                                 {"FORM_TYPE", ""},
                                                 {"INT_NO_REQ", ""},
                                                 {"ADR_FORM", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    NewRequestEntry e = entry(c.role);
    e.employee = c.employee;
    e.supplier = c.supplier;
    type(e);
    // Values another choice left in the scratch row do not reach the request.
    scratch.setText("TR_NO_SERV", "B02");
    scratch.setText("COMMENT", "left over");
    const auto number = saveNewRequest(scratch, folder, "A01");
    ASSERT_TRUE(number.ok()) << number.message().toStdString();
    const auto row = saved(number.value());
    for (const auto& [f, v] : c.expected) EXPECT_EQ(row.at(f).toStdString(), v.toStdString()) << f;
    for (const auto& [f, v] : common) EXPECT_EQ(row.at(f).toStdString(), v.toStdString()) << f;
  }
}

// A requester's index 0 still saves 2, a director's saves 0, an administrator's 3 saves 3, and -1
// falls back to 2, so each result here lies in 0 to 3.
TEST(NewRequestRules, APriorityIsAlwaysOneOfTheFour) {
  EXPECT_EQ(savedPriority(u'C', 0), 2);
  EXPECT_EQ(savedPriority(u'D', 0), 0);
  EXPECT_EQ(savedPriority(u'A', 3), 3);
  // An administrator's second request of a showing: the list shows nothing.
  EXPECT_EQ(savedPriority(u'A', -1), 2);
}

// The expected strings fix exact spacing and punctuation: the two leading spaces, a bare "Tel.:"
// when listed by company with no number, and "ext. :" with a space for an extension alone listed
// by name.
TEST(NewRequestRules, TheHeaderLineNamesTheRequester) {
  struct Case {
    const char* phone;
    const char* ext;
    bool byCompany;
    const char* formatTel;
    const char* line;
  } cases[] = {
      {"", "", false, "A", "  Gagnon, Marc (Acme)"},
      {"5145551234", "", false, "A", "  Gagnon, Marc (Acme) Tel.: (514) 555-1234"},
      {"", "221", false, "A", "  Gagnon, Marc (Acme) Tel.: ext. : 221"},
      {"5145551234", "221", false, "A", "  Gagnon, Marc (Acme) Tel.: (514) 555-1234, ext.: 221"},
      {"", "", true, "A", "  Acme (Gagnon, Marc) Tel.:"},
      {"5145551234", "", true, "A", "  Acme (Gagnon, Marc) Tel.: (514) 555-1234"},
      {"", "221", true, "A", "  Acme (Gagnon, Marc) Tel.: ext.: 221"},
      {"0145551234", "221", true, "E", "  Acme (Gagnon, Marc) Tel.: 01 45 55 12 34, ext.: 221"},
      // Read as a number: fewer digits fill from the right.
      {"5551234", "", false, "A", "  Gagnon, Marc (Acme) Tel.: (000) 555-1234"},
      // Not a number: shown as typed.
      {"555-12", "", false, "A", "  Gagnon, Marc (Acme) Tel.: 555-12"},
  };
  // Format "A" groups ten digits as (514) 555-1234 and "E" in pairs as 01 45 55 12 34; the seven
  // digits 5551234 are padded on the left to (000) 555-1234.
  for (const auto& c : cases) {
    Requester r;
    r.lastName = "Gagnon";
    r.firstName = "Marc";
    r.company = "Acme";
    r.phoneOffi = c.phone;
    r.phoneExt = c.ext;
    EXPECT_EQ(headerLine(r, c.byCompany, c.formatTel), c.line)
        << c.phone << "/" << c.ext << "/" << c.byCompany;
  }
}

// The extension is trimmed (" 217 " shows as "ext.: 217"), a lone extension or lone number drops
// the separating comma, and both empty give an empty string.
TEST(NewRequestRules, ATelephoneWithItsExtension) {
  const struct {
    const char *digits, *ext, *formatTel, *shown;
  } cases[] = {
      {"6135551017", "217", "A", "(613) 555-1017, ext.: 217"},
      {"6135551017", "217", "E", "61 35 55 10 17, ext.: 217"},
      {"6135551017", "", "A", "(613) 555-1017"},
      {"", " 217 ", "A", "ext.: 217"},
      {"", "", "A", ""},
      {"613-555", "9", "A", "613-555, ext.: 9"},  // no number: as it stands
  };
  for (const auto& c : cases)
    EXPECT_EQ(officePhoneWithExtension(c.digits, c.ext, c.formatTel), c.shown) << c.digits << "/" << c.ext;
}

// A requester reaches AskSave with a service, an object and a workplace; staff also need a client,
// by name or by company. Something typed but not enough gives AskQuit, and nothing typed gives
// Quit; a requester's modified scratch row alone counts as nothing.
TEST(NewRequestRules, TheCloseDecision) {
  using D = CloseDecision;
  struct Case {
    const char* name;
    QChar role;
    EnteredFields f;
    D decision;
  } cases[] = {
      {"untouched, staff", u'D', {}, D::Quit},
      {"untouched, requester", u'C', {}, D::Quit},
      {"only the description, staff", u'R', {.descriptionModified = true}, D::AskQuit},
      {"only a client, staff", u'E', {.clientByCompany = true}, D::AskQuit},
      // A requester has no client field; his scratch row alone asks nothing.
      {"only the scratch row, requester", u'C', {.scratchModified = true}, D::Quit},
      {"complete, staff by name",
       u'A',
       {.service = true, .object = true, .workplace = true, .clientByName = true},
       D::AskSave},
      {"complete, staff by company",
       u'D',
       {.service = true, .object = true, .workplace = true, .clientByCompany = true},
       D::AskSave},
      {"no client, staff", u'D', {.service = true, .object = true, .workplace = true}, D::AskQuit},
      {"complete, requester", u'C', {.service = true, .object = true, .workplace = true}, D::AskSave},
      {"no workplace, requester", u'C', {.service = true, .object = true}, D::AskQuit},
  };
  for (const auto& c : cases) EXPECT_EQ(closeDecision(c.role, c.f), c.decision) << c.name;
}

// For a director, the chosen service's role sets both flags: only Director turns them on, and None
// keeps the shown layout's number while Director and Staff change it.
TEST(NewRequestRules, TheServiceChoiceLaysOutTheDispatchControls) {
  const NewRequestLayout shown = shownLayout(u'D');
  EXPECT_EQ(shown, (NewRequestLayout{false, true, 245}));
  EXPECT_EQ(shownLayout(u'R'), (NewRequestLayout{false, false, 245}));
  EXPECT_EQ(serviceChosenLayout(u'D', ServiceRole::Director, shown), (NewRequestLayout{true, true, 172}));
  EXPECT_EQ(serviceChosenLayout(u'D', ServiceRole::Staff, shown), (NewRequestLayout{false, false, 172}));
  EXPECT_EQ(serviceChosenLayout(u'D', ServiceRole::None, shown), (NewRequestLayout{false, false, 245}));
  // An administrator's layout does not follow the service.
  EXPECT_EQ(serviceChosenLayout(u'A', ServiceRole::Director, shownLayout(u'A')), shownLayout(u'A'));
}

// Jan 31 plus one month has no Feb 31; 2024 is a leap year, so DATEREQFIN clamps to Feb 29 while
// DATEREQDEB and DATE_SCHE stay on Jan 31.
TEST(NewRequestRules, ASeededScheduleEndsAMonthLaterClampedToTheMonth) {
  schema::MemoryRow sch;
  NewRequestEntry e = entry(u'D');
  // With no priority chosen (-1), the schedule still gets PRIORITY 2.
  e.priorityIndex = -1;
  const std::int32_t jan31 = std::int32_t(QDate(2024, 1, 31).toJulianDay());
  seedSchedule(sch, e, "Inspect", jan31, kNow);
  EXPECT_EQ(sch.get("DATEREQFIN").julian, QDate(2024, 2, 29).toJulianDay());
  EXPECT_EQ(sch.get("DATEREQDEB").julian, jan31);
  EXPECT_EQ(sch.get("DATE_SCHE").julian, jan31);
  EXPECT_EQ(sch.text("OBJET"), "Inspect");
  EXPECT_EQ(sch.text("OTHE_LNAME"), "Tremblay");
  // Unlike the saved request, whose COMP_NOSE is the requester's company, the schedule takes the
  // workplace's.
  EXPECT_EQ(sch.text("COMP_NOSE"), "0000000003");  // the workplace's company
  EXPECT_EQ(sch.number("PRIORITY"), 2);
  EXPECT_EQ(sch.number("SEE_REQ"), 1);
  EXPECT_EQ(sch.text("SH_MONTH"), "1");
  // Naming an employee changes the seeded schedule from SEE_REQ 1 to 5 and fills ASS_LF_NUM, as in
  // the request's role matrix.
  e.employee = StaffMember{"00000008", "Roy", "Paul", "Velmorant Inc.", "Buildings"};
  schema::MemoryRow assigned;
  seedSchedule(assigned, e, "Inspect", jan31, kNow);
  EXPECT_EQ(assigned.text("ASS_LF_NUM"), "00000008");
  EXPECT_EQ(assigned.number("SEE_REQ"), 5);
}

}  // namespace
}  // namespace velm::requests
