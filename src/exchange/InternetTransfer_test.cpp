#include "exchange/InternetTransfer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "directory/Places.h"
#include "exchange/Import.h"
#include "platform/richtext.h"
#include "platform/writtenas.h"
#include "schema/datafolder.h"
#include "schema/receipt.h"
#include "testing/CutRuns.h"
#include "testing/SyncWrites.h"
#include "testing/TableRows.h"
#include "testing/WaitsInNoTime.h"
#include "testing/WriteFaults.h"
#include "xbase/share_env.h"
#include "xbase/table.h"

namespace velm::exchange {
namespace {

using Values = testing::RowValues;

// Stands in for the rich-text writer the windows give: what DESCRIPTIO gets
// is visibly made from DESCRIPT.
QByteArray marked(const QString& plain) { return "{rtf:" + plain.toUtf8() + "}"; }

class Transferring : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path() + "/";
    schema::buildDataFolder(folder);
  }

  std::vector<Values> rows(const char* table, bool withDeleted = false) {
    return testing::tableRows(*directory::openShared(folder, table), withDeleted);
  }
  std::size_t count(const char* table) { return rows(table).size(); }
  std::vector<Values> where(const char* table, const char* field, const QString& value) {
    std::vector<Values> out;
    for (auto& r : rows(table))
      if (r[field] == value) out.push_back(r);
    return out;
  }
  std::uint32_t add(const char* table, const Values& v) {
    auto t = directory::openShared(folder, table);
    xbase::Row r(*t);
    for (const auto& [f, x] : v) {
      const int i = t->requireField(f);
      if (t->field(i).type == 'M')
        r.setMemoText(i, x);
      else
        r.setText(i, x);
    }
    return t->append(r);
  }
  // An Internet request of service A01 received on 2004-05-12 14:30.
  std::uint32_t request(Values v) {
    v.try_emplace("CODE_SERV", "A01");
    v.try_emplace("DATE", "2004-05-12 14:30");
    v.try_emplace("OBJET", "Broken window");
    v.try_emplace("DESCRIPT", "The window of room 12\r\nis broken {really}.");
    return add("Import", v);
  }
  TransferReport transfer(const std::vector<std::uint32_t>& selection) {
    TransferReport report;
    const schema::Outcome done = transferRequests(folder, "A01", selection, now, marked, report);
    EXPECT_TRUE(done.ok()) << done.message().toStdString();
    return report;
  }

  QTemporaryDir dir;
  QString folder;
  QDateTime now{QDate(2004, 5, 13), QTime(9, 15)};
};

TEST(InternetDates, DateAndTimeAreCheckedByPosition) {
  const struct {
    const char* text;
    const char* expected;  // empty: refused
  } cases[] = {
      {"2004-05-12 14:30", "2004-05-12 14:30"},
      {"2004-05-12 00:00", "2004-05-12 00:00"},
      {"2004-05-12 23:59:17", "2004-05-12 23:59"},
      {"2004-02-29 10:00", "2004-02-29 10:00"},
      {"2004-02-30 10:00", ""},
      {"2003-02-29 10:00", ""},
      {"2004-05-12 25:00", ""},
      {"2004-05-12 24:00", ""},
      {"2004-05-12 14:60", ""},
      {"2004-05-12 1a:30", ""},
      {"2004-05-12", ""},
      {"2004/05/12 14:30", "2004-05-12 14:30"},  // separators are not looked at
      {"", ""},
  };
  for (const auto& c : cases) {
    const QDateTime t = importDateTime(QString::fromLatin1(c.text));
    EXPECT_EQ(t.isValid() ? t.toString("yyyy-MM-dd hh:mm") : QString(), QString::fromLatin1(c.expected))
        << c.text;
  }
}

// Telephones as people type them: the extension apart, the number whole;
// what ten characters and an extension of five cannot hold is said, never cut.
TEST(InternetTelephones, TheExtensionApartTheNumberWholeOrAReason) {
  const struct {
    const char* typed;
    const char* number;
    const char* extension;
    const char* problem;  // empty: stored
  } cases[] = {
      {"+1 (613) 555-0142", "6135550142", "", ""},
      {"613.555.0142", "6135550142", "", ""},
      {"1-800-555-0199 x12", "8005550199", "12", ""},
      {"418 555-0101 ext. 345", "4185550101", "345", ""},
      {"418 555-0101 poste 7", "4185550101", "7", ""},
      {"418-555-0101#22", "4185550101", "22", ""},
      {"555-0142", "5550142", "", ""},
      {"12345678901234", "12345678901234", "", "its number has 14 characters, the table holds 10"},
      {"+33 1 45 67 89 10", "33145678910", "", "its number has 11 characters, the table holds 10"},
      {"418 555-0101 x123456", "4185550101", "123456", "its extension has 6 characters, the table holds 5"},
      {"", "", "", ""},
      {"   ", "", "", ""},
      // Something typed, but no number to call.
      {"#", "#", "", "it holds no number"},
      {"x12", "", "12", "it holds no number"},
      {"poste 22", "", "22", "it holds no number"},
      {"n/a", "na", "", "it holds no number"},
      // Cut on its way: the extension's marker left without its digits.
      {"514 555-0100 poste", "5145550100poste", "", "its number \"5145550100poste\" is not made of digits"},
      {"613 555-0111 x12b", "6135550111x12b", "", "its number \"6135550111x12b\" is not made of digits"},
  };
  for (const auto& c : cases) {
    const Telephone t = splitTelephone(c.typed);
    EXPECT_EQ(t.number, QByteArray(c.number)) << c.typed;
    EXPECT_EQ(t.extension, QByteArray(c.extension)) << c.typed;
    EXPECT_EQ(telephoneProblem(t, 10, 5), QString::fromLatin1(c.problem)) << c.typed;
  }
  EXPECT_EQ(telephoneProblem(splitTelephone("555-0142 x3"), 10, 0),
            "it gives an extension, and the table has no field for one");

  // An extension typed in a field of its own: without a number, none is
  // stored; with one, only digits are.
  const struct {
    const char* typed;
    const char* extension;
    const char* problem;
  } extensions[] = {
      {"ab#", "ab#", "its extension \"ab#\" is not made of digits"},
      {"#", "#", "its extension \"#\" is not made of digits"},
      {"-", "", "its extension holds no digit"},
      {"12", "12", ""},
  };
  for (const auto& c : extensions) {
    Telephone alone;
    EXPECT_EQ(addTypedExtension(alone, c.typed, "the request"), QString()) << c.typed;
    EXPECT_EQ(alone.extension, QByteArray(c.extension)) << c.typed;
    EXPECT_EQ(telephoneProblem(alone, 10, 5), "it holds no number") << c.typed;
    Telephone withNumber = splitTelephone("418 555-0101");
    addTypedExtension(withNumber, c.typed, "the request");
    EXPECT_EQ(telephoneProblem(withNumber, 10, 5), QString::fromLatin1(c.problem)) << c.typed;
  }
}

// The extension goes to its own field; a number the people tables cannot
// hold whole keeps its request in Import with the reason.
TEST_F(Transferring, ATelephoneIsStoredWholeWithItsExtensionOrTheRequestStays) {
  const std::uint32_t good = request({{"L_NAME", "Prefix"},
                                      {"F_NAME", "Ann"},
                                      {"COMPAGNY", "Prefix Co"},
                                      {"ADRESS", "1 Toll St"},
                                      {"PHONE_OFFI", "1-800-555-0199 x12"}});
  const std::uint32_t tooLong =
      request({{"L_NAME", "Cell"}, {"F_NAME", "Bob"}, {"PHONE_OFFI", "12345678901234"}});
  const std::uint32_t twoExtensions =
      request({{"L_NAME", "Two"}, {"F_NAME", "Cy"}, {"PHONE_OFFI", "418 555-0101 x12"}, {"PHONE_EXT", "34"}});
  const auto people = count("clients");
  const TransferReport report = transfer({good, tooLong, twoExtensions});
  EXPECT_EQ(report.numbers.size(), 1u);
  EXPECT_EQ(report.kept, (std::vector<std::uint32_t>{tooLong, twoExtensions}));
  ASSERT_EQ(report.refusals.size(), 2u);
  EXPECT_EQ(
      report.refusals[0].toStdString(),
      "Sorry, the request of Bob Cell is not transferred: the telephone \"12345678901234\" cannot be stored "
      "(its number has 14 characters, the table holds 10).\r\nCorrect it in the request and transfer it "
      "again.");
  EXPECT_TRUE(report.refusals[1].contains("it gives the extension 12, and the request gives 34"))
      << report.refusals[1].toStdString();
  EXPECT_EQ(count("clients"), people + 1);
  const auto ann = where("clients", "L_NAME", "Prefix");
  ASSERT_EQ(ann.size(), 1u);
  EXPECT_EQ(ann[0].at("PHONE_OFFI"), "8005550199");
  EXPECT_EQ(ann[0].at("PHONE_EXT"), "12");
  const auto company = where("comp_cli", "PHONE_OFF", "8005550199");
  ASSERT_EQ(company.size(), 1u);
  EXPECT_EQ(company[0].at("PHONE_EXT"), "12");
  // The refused rows stay, whole, to be corrected.
  EXPECT_EQ(where("Import", "PHONE_OFFI", "12345678901234").size(), 1u);
}

// A telephone the messenger had to cut for the list's field travels whole
// beside the row: the transfer splits it whole, or refuses it naming what
// arrived; one cut without being carried is refused, never stored cut. A
// row corrected in the list since is taken as corrected.
TEST_F(Transferring, ATelephoneCutOnItsWayIsSplitWholeOrRefused) {
  const auto carried = [](const QString& whole) {
    return QString::fromLatin1(platform::packOriginals({{"PHONE_OFFI", whole}}));
  };
  const std::uint32_t poste = request({{"L_NAME", "Poste"},
                                       {"F_NAME", "Ann"},
                                       {"PHONE_OFFI", "514 555-0100 poste"},
                                       {"ADR_FORM", carried("514 555-0100 poste 22")}});
  const std::uint32_t longExtension = request({{"L_NAME", "Long"},
                                               {"F_NAME", "Bob"},
                                               {"PHONE_OFFI", "613 555-0111 x1234"},
                                               {"ADR_FORM", carried("613 555-0111 x123456")}});
  const std::uint32_t notCarried = request({{"L_NAME", "Lost"},
                                            {"F_NAME", "Cy"},
                                            {"PHONE_OFFI", "514 555-0100 poste"},
                                            {"ADR_FORM", "PHONE_OFFI="}});
  const std::uint32_t corrected = request({{"L_NAME", "Fixed"},
                                           {"F_NAME", "Di"},
                                           {"PHONE_OFFI", "514 555-0177"},
                                           {"ADR_FORM", carried("514 555-0100 poste 22")}});
  const std::uint32_t noNumber = request({{"L_NAME", "None"}, {"F_NAME", "Ed"}, {"PHONE_OFFI", "x12"}});
  const std::uint32_t badExtension =
      request({{"L_NAME", "Letters"}, {"F_NAME", "Flo"}, {"PHONE_OFFI", "418 555-0101"}, {"PHONE_EXT", "ab#"}});
  const TransferReport report = transfer({poste, longExtension, notCarried, corrected, noNumber, badExtension});
  EXPECT_EQ(report.transferred, (std::vector<std::uint32_t>{poste, corrected}));
  EXPECT_EQ(report.kept, (std::vector<std::uint32_t>{longExtension, notCarried, noNumber, badExtension}));
  const auto reason = [&](int i) { return report.refusals.value(i).section(u'\r', 0, 0).toStdString(); };
  EXPECT_EQ(reason(0),
            "Sorry, the request of Bob Long is not transferred: the telephone \"613 555-0111 x123456\" cannot be "
            "stored (its extension has 6 characters, the table holds 5).");
  EXPECT_EQ(reason(1),
            "Sorry, the request of Cy Lost is not transferred: the telephone \"514 555-0100 poste\" cannot be "
            "stored (it arrived longer than the 18 characters the request list holds).");
  EXPECT_EQ(reason(2),
            "Sorry, the request of Ed None is not transferred: the telephone \"x12\" cannot be stored (it holds "
            "no number).");
  EXPECT_EQ(reason(3),
            "Sorry, the request of Flo Letters is not transferred: the telephone \"418 555-0101\" cannot be "
            "stored (its extension \"ab#\" is not made of digits).");
  const auto ann = where("clients", "L_NAME", "Poste");
  ASSERT_EQ(ann.size(), 1u);
  EXPECT_EQ(ann[0].at("PHONE_OFFI"), "5145550100");
  EXPECT_EQ(ann[0].at("PHONE_EXT"), "22");
  const auto di = where("clients", "L_NAME", "Fixed");
  ASSERT_EQ(di.size(), 1u);
  EXPECT_EQ(di[0].at("PHONE_OFFI"), "5145550177");
  EXPECT_EQ(di[0].at("PHONE_EXT"), "");
}

TEST_F(Transferring, ANewRequesterOfANewCompanyMakesOneOfEach) {
  const auto companies = count("comp_cli"), places = count("location"), groups = count("departe"),
             people = count("clients");
  const std::uint32_t recno = request({{"L_NAME", "Tremblay"},
                                       {"F_NAME", "Marc"},
                                       {"TITRE", "Janitor"},
                                       {"COMPAGNY", "Maple Works"},
                                       {"ADRESS", "40 Bank St"},
                                       {"OFFICE_NUM", "B-12"},
                                       {"CITY", "Ottawa"},
                                       {"PHONE_OFFI", "+1 (613) 555-0142"},
                                       {"PHONE_EXT", "12-3"},
                                       {"EMAIL", "marc@maple.example"}});
  const TransferReport report = transfer({recno});
  EXPECT_EQ(report.numbers, QStringList{"000001"});
  EXPECT_EQ(report.companiesCreated, 1);
  EXPECT_EQ(report.clientsCreated, 1);
  ASSERT_EQ(count("comp_cli"), companies + 1);
  ASSERT_EQ(count("location"), places + 1);
  ASSERT_EQ(count("departe"), groups + 1);
  ASSERT_EQ(count("clients"), people + 1);

  const auto co = where("comp_cli", "CUST_NAME", "Maple Works");
  ASSERT_EQ(co.size(), 1u);
  EXPECT_EQ(co[0].at("PHONE_OFF"), "6135550142");
  EXPECT_EQ(co[0].at("PHONE_EXT"), "123");
  EXPECT_EQ(co[0].at("FONCTION"), "Janitor");
  EXPECT_EQ(co[0].at("OFFICE_NUM"), "B-12");
  const QString custNum = co[0].at("CUST_NUM");
  EXPECT_EQ(custNum.size(), 8);

  const auto place = where("location", "COMP_NUMB", custNum);
  ASSERT_EQ(place.size(), 1u);
  EXPECT_EQ(place[0].at("NO_LOC"), " 0000X");
  EXPECT_EQ(place[0].at("LOCATION"), " Autre / Other");
  const auto group = where("departe", "COMP_NUMB", custNum);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].at("DAPART_NUM"), " 0000X");

  const auto cl = where("clients", "L_NAME", "Tremblay");
  ASSERT_EQ(cl.size(), 1u);
  const Values& c = cl[0];
  EXPECT_EQ(c.at("PHONE_OFFI"), "6135550142");
  EXPECT_EQ(c.at("COMP_NUMB"), custNum);
  EXPECT_EQ(c.at("COMPAGNY"), "Maple Works");
  EXPECT_EQ(c.at("FUNCTION"), "Janitor");
  EXPECT_EQ(c.at("ADRESS"), "40 Bank St");
  EXPECT_EQ(c.at("USER_TYPE"), "C");
  EXPECT_EQ(c.at("LOG_COMPUT"), "Internet");
  EXPECT_EQ(c.at("LOG_DATE"), "2004-05-13 09:15:00");
  EXPECT_EQ(c.at("DEP_AUTO"), group[0].at("DEP_NO_AUT"));
  EXPECT_EQ(c.at("DEPART_NUM"), " 0000X");
  // No workplace B-12: the company's own one.
  EXPECT_EQ(c.at("OFFICE_NUM"), " 0000X");
  EXPECT_EQ(c.at("OFFICE_NAM"), " Autre / Other");
  EXPECT_EQ(c.at("OFFIC_CONO"), custNum);

  const auto req = rows("A01REQ");
  ASSERT_EQ(req.size(), 1u);
  const Values& r = req[0];
  EXPECT_EQ(r.at("NO1"), "000001");
  EXPECT_EQ(r.at("CLIENT_NUM"), c.at("CLIENT_NUM"));
  EXPECT_EQ(r.at("NO_COMPAGN"), custNum);
  EXPECT_EQ(r.at("LOC_AUTO"), place[0].at("LOC_NO_AUT"));
  EXPECT_EQ(r.at("LOCAT_NUMB"), " 0000X");
  EXPECT_EQ(r.at("DEP_AUTO"), group[0].at("DEP_NO_AUT"));
  EXPECT_EQ(r.at("CODE_SERV"), "A01");
  EXPECT_EQ(r.at("SERVICE"), "Buildings");
  EXPECT_EQ(r.at("PRIORITY"), "2");
  EXPECT_EQ(r.at("SEE_REQ"), "1");
  EXPECT_EQ(r.at("DATEREQ"), "2004-05-12");
  EXPECT_EQ(r.at("DATEREQTIM"), "2004-05-12 14:30:00");
  EXPECT_EQ(r.at("OBJET"), "Broken window");
  EXPECT_EQ(r.at("DESCRIPTIO"), "{rtf:The window of room 12\r\nis broken {really}.}");
  EXPECT_TRUE(rows("Import").empty());
}

TEST_F(Transferring, AReturningRequesterMakesNothingNew) {
  const Values marc{{"L_NAME", "Tremblay"},
                    {"F_NAME", "Marc"},
                    {"COMPAGNY", "Maple Works"},
                    {"ADRESS", "40 Bank St"},
                    {"PHONE_OFFI", "613-555-0142"}};
  transfer({request(marc)});
  const auto companies = count("comp_cli"), places = count("location"), people = count("clients");
  // The same person, found by telephone, then by address, then by e-mail
  // address, each time under his own company.
  Values byAddress = marc, byEmail = marc;
  byAddress["PHONE_OFFI"] = "";
  byEmail["PHONE_OFFI"] = "";
  byEmail["ADRESS"] = "Somewhere else";
  byEmail["EMAIL"] = "";
  byEmail["COMPAGNY"] = "Another name";
  const TransferReport report = transfer({request(marc), request(byAddress), request(byEmail)});
  EXPECT_EQ(report.numbers, (QStringList{"000002", "000003", "000004"}));
  EXPECT_EQ(report.companiesCreated, 0);
  EXPECT_EQ(report.clientsCreated, 0);
  EXPECT_EQ(count("comp_cli"), companies);
  EXPECT_EQ(count("location"), places);
  EXPECT_EQ(count("clients"), people);
  const auto req = rows("A01REQ");
  for (const Values& r : req) {
    EXPECT_EQ(r.at("CLIENT_NUM"), req[0].at("CLIENT_NUM"));
    EXPECT_EQ(r.at("COMPAGNY"), "Maple Works");
  }
}

TEST_F(Transferring, NamesAreMatchedWithoutAccentsBlanksOrApostrophes) {
  add("clients", {{"CLIENT_NUM", "00000500"},
                  {"L_NAME", "DAMOUR"},
                  {"F_NAME", "HELENE"},
                  {"PHONE_OFFI", "6135550142"},
                  {"COMP_NUMB", "00000015"},
                  {"COMPAGNY", " Autre / Other"}});
  const auto people = count("clients");
  transfer({request({{"L_NAME", "D'Amour"}, {"F_NAME", "Hélène"}, {"PHONE_OFFI", "+1 613 555 0142"}})});
  EXPECT_EQ(count("clients"), people);
  EXPECT_EQ(rows("A01REQ").at(0).at("CLIENT_NUM"), "00000500");
}

TEST_F(Transferring, ASharedTelephoneFindsThePersonByName) {
  for (const auto& [num, first] : {std::pair{"00000500", "Anne"}, std::pair{"00000501", "Paul"}})
    add("clients", {{"CLIENT_NUM", num},
                    {"L_NAME", "Roy"},
                    {"F_NAME", first},
                    {"PHONE_OFFI", "6135550142"},
                    {"COMP_NUMB", "00000015"}});
  transfer({request({{"L_NAME", "Roy"}, {"F_NAME", "Paul"}, {"PHONE_OFFI", "613 555 0142"}})});
  EXPECT_EQ(rows("A01REQ").at(0).at("CLIENT_NUM"), "00000501");
}

// Names the tables cannot hold arrive as "?" ("Μαρία" and "Νίκος" alike):
// such a requester is never taken for a known person, whatever he shares
// with one, and a description the messenger kept as RTF goes over whole.
TEST_F(Transferring, NamesTheTablesLackMatchNobodyAndTheDescriptionGoesOverWhole) {
  add("clients", {{"CLIENT_NUM", "00000500"},
                  {"L_NAME", QStringLiteral("Παπαδόπουλος")},
                  {"F_NAME", QStringLiteral("Νίκος")},
                  {"ADRESS", "1 Odos St"},
                  {"EMAIL", "shared@example.gr"},
                  {"PHONE_OFFI", "2105550100"},
                  {"COMP_NUMB", "00000015"}});
  const struct {
    const char* name;
    Values shared;
  } cases[] = {
      {"telephone", {{"PHONE_OFFI", "210 555 0100"}}},
      {"address", {{"ADRESS", "1 Odos St"}}},
      {"e-mail", {{"EMAIL", "shared@example.gr"}}},
  };
  const QString description = QStringLiteral("Η πόρτα δεν κλείνει \U0001F6AA {ever}");
  const QByteArray memo = platform::outsideTextMemo(description);
  ASSERT_TRUE(platform::looksLikeRtf(memo));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto people = count("clients");
    Values v = c.shared;
    v["L_NAME"] = QStringLiteral("Γεωργίου");
    v["F_NAME"] = QStringLiteral("Μαρία");
    const std::uint32_t recno = request(v);
    {
      auto imports = directory::openShared(folder, "Import");
      xbase::Row r(*imports);
      imports->readRecord(recno, r);
      r.setMemo(imports->requireField("DESCRIPT"), memo);
      imports->update(recno, r);
    }
    const TransferReport report = transfer({recno});
    ASSERT_EQ(report.numbers.size(), 1);
    EXPECT_EQ(report.clientsCreated, 1);
    EXPECT_EQ(count("clients"), people + 1);
    const auto req = where("A01REQ", "NO1", report.numbers[0]);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_NE(req[0].at("CLIENT_NUM"), "00000500");
    auto requests = directory::openShared(folder, "A01REQ");
    xbase::Row r(*requests);
    requests->readRecord(requests->recordCount(), r);
    EXPECT_EQ(r.memoBytes(requests->requireField("DESCRIPTIO")), memo);
  }
}

// Names the tables lack, sent with the names as written (as the messenger
// keeps them beside the row): kept in the person's note, and the next
// request of the same person finds him; a namesake in another script of
// the same length ("?" for "?") does not.
TEST_F(Transferring, NamesAsWrittenAreKeptWithThePersonAndKnownAgain) {
  auto greek = [&](const QString& last, const QString& first) {
    return request(
        {{"L_NAME", last},
         {"F_NAME", first},
         {"PHONE_OFFI", "210 555 0100"},
         {"ADR_FORM", QString::fromLatin1(platform::packOriginals({{"L_NAME", last}, {"F_NAME", first}}))}});
  };
  const auto people = count("clients");
  const TransferReport first = transfer({greek(QStringLiteral("Παπαδόπουλος"), QStringLiteral("Νίκος"))});
  EXPECT_EQ(first.clientsCreated, 1);
  const TransferReport again = transfer({greek(QStringLiteral("Παπαδόπουλος"), QStringLiteral("Νίκος"))});
  EXPECT_EQ(again.clientsCreated, 0) << "the same person, known again";
  const TransferReport other = transfer({greek(QStringLiteral("Παπανικολάου"), QStringLiteral("Μαρία"))});
  EXPECT_EQ(other.clientsCreated, 1) << "another person whose names are as many question marks";
  EXPECT_EQ(count("clients"), people + 2);

  auto clients = directory::openShared(folder, "clients");
  xbase::Row nikos(*clients);
  clients->readRecord(static_cast<std::uint32_t>(people + 1), nikos);
  const QByteArray note = nikos.memoBytes(clients->requireField("NOTE_G"));
  EXPECT_TRUE(platform::memoHoldsLine(note, QStringLiteral("Last name as written: Παπαδόπουλος")));
  EXPECT_TRUE(platform::memoHoldsLine(note, QStringLiteral("First name as written: Νίκος")));
  EXPECT_FALSE(platform::memoHoldsLine(note, QStringLiteral("First name as written: Νίκ")));
  const auto requests = rows("A01REQ");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].at("CLIENT_NUM"), requests[1].at("CLIENT_NUM"));
  EXPECT_NE(requests[0].at("CLIENT_NUM"), requests[2].at("CLIENT_NUM"));
}

TEST_F(Transferring, NoCompanyPutsTheRequesterInTheReservedOneWithTheOfficeInHisAddress) {
  const auto companies = count("comp_cli");
  transfer(
      {request({{"L_NAME", "Gagnon"}, {"F_NAME", "Lise"}, {"ADRESS", "12 Main St"}, {"OFFICE_NUM", "305"}})});
  EXPECT_EQ(count("comp_cli"), companies);
  const auto cl = where("clients", "L_NAME", "Gagnon");
  ASSERT_EQ(cl.size(), 1u);
  EXPECT_EQ(cl[0].at("COMP_NUMB"), "00000015");
  EXPECT_EQ(cl[0].at("ADRESS"), "12 Main St, 305");
  // The office went into the address: the workplace is the company's own.
  EXPECT_EQ(cl[0].at("OFFICE_NUM"), " 0000X");
  EXPECT_EQ(rows("A01REQ").at(0).at("NO_COMPAGN"), "00000015");

  // She comes back: found by her names and the address with its office.
  const auto people = count("clients");
  transfer(
      {request({{"L_NAME", "Gagnon"}, {"F_NAME", "Lise"}, {"ADRESS", "12 Main St"}, {"OFFICE_NUM", "305"}})});
  EXPECT_EQ(count("clients"), people);
}

TEST_F(Transferring, AKnownCompanyIsFoundByItsTelephoneOrItsNameAndAddress) {
  add("comp_cli", {{"CUST_NUM", "00000300"},
                   {"CUST_NAME", "Maple Works"},
                   {"ADRESS", "40, Bank St."},
                   {"PHONE_OFF", "6135550100"}});
  add("location",
      {{"NO_LOC", "B-12"}, {"LOCATION", "Block B"}, {"COMP_NUMB", "00000300"}, {"LOC_NO_AUT", "0000900"}});
  const auto companies = count("comp_cli");
  const struct {
    const char* last;
    const char* company;
    const char* address;
    const char* phone;
  } cases[] = {
      {"ByPhone", "Whatever Inc", "Elsewhere", "(613) 555-0100"},
      // Seven characters never find a company by telephone: name and address do.
      {"ByName", "Maple Works", "40 BANK ST", "555-0100"},
  };
  for (const auto& c : cases) {
    transfer({request({{"L_NAME", c.last},
                       {"F_NAME", "X"},
                       {"COMPAGNY", c.company},
                       {"ADRESS", c.address},
                       {"OFFICE_NUM", "b-12"},
                       {"PHONE_OFFI", c.phone}})});
    const auto cl = where("clients", "L_NAME", c.last);
    ASSERT_EQ(cl.size(), 1u) << c.last;
    EXPECT_EQ(cl[0].at("COMP_NUMB"), "00000300") << c.last;
    // His office is a workplace of the company.
    EXPECT_EQ(cl[0].at("OFFICE_NUM"), "B-12") << c.last;
    EXPECT_EQ(cl[0].at("OFFICE_NAM"), "Block B") << c.last;
  }
  EXPECT_EQ(count("comp_cli"), companies);
}

TEST_F(Transferring, ABadDateOrTimeIsRefusedAndKeptAndTakesNoNumber) {
  add("A01REQ", {{"NO1", "000041"}});
  const std::uint32_t good1 = request({{"L_NAME", "One"}, {"COMPAGNY", "First Co"}});
  const std::uint32_t badDate =
      request({{"L_NAME", "Two"}, {"COMPAGNY", "Second Co"}, {"DATE", "2004-02-30 10:00"}});
  const std::uint32_t badTime =
      request({{"L_NAME", "Three"}, {"COMPAGNY", "Third Co"}, {"DATE", "2004-05-12 25:00"}});
  const std::uint32_t good2 = request({{"L_NAME", "Four"}, {"COMPAGNY", "Fourth Co"}});
  const TransferReport report = transfer({good1, badDate, badTime, good2});
  EXPECT_EQ(report.numbers, (QStringList{"000042", "000043"}));
  EXPECT_EQ(report.refusals, (QStringList{"Sorry, the 2004-02-30 10:00 date is not valid!\r\n",
                                          "Sorry, the 2004-05-12 25:00 date is not valid!\r\n"}));
  EXPECT_EQ(report.kept, (std::vector<std::uint32_t>{badDate, badTime}));
  EXPECT_TRUE(where("clients", "L_NAME", "Two").empty());
  EXPECT_TRUE(where("comp_cli", "CUST_NAME", "Third Co").empty());
  const auto left = rows("Import");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].at("L_NAME"), "Two");
  EXPECT_EQ(left[1].at("L_NAME"), "Three");
  EXPECT_EQ(where("A01REQ", "NO1", "000043").at(0).at("L_NAME"), "Four");
}

TEST_F(Transferring, RowsOfAnotherServiceOrGoneAreLeftAlone) {
  const std::uint32_t other = request({{"L_NAME", "Other"}, {"CODE_SERV", "B02"}});
  const std::uint32_t gone = request({{"L_NAME", "Gone"}});
  ASSERT_TRUE(deleteImportRows(folder, {gone}).ok());
  const TransferReport report = transfer({other, gone});
  EXPECT_TRUE(report.numbers.isEmpty());
  EXPECT_EQ(report.gone, (std::vector<std::uint32_t>{other, gone}));
  EXPECT_EQ(where("Import", "L_NAME", "Other").size(), 1u);
  EXPECT_TRUE(rows("A01REQ").empty());
}

TEST_F(Transferring, SyncedTransfersCommitWholeRowsInBatchesInTheOrderReceived) {
  const testing::ScopedSyncWrites synced(true);  // batches are made only where saves are synced
  const auto people = count("clients"), companies = count("comp_cli");
  std::vector<std::uint32_t> all;
  for (int i = 0; i < 450; ++i)  // past two batches; each requester sends two requests in a row
    all.push_back(request({{"L_NAME", QString("Person%1").arg(i / 2)},
                           {"COMPAGNY", QString("Company %1").arg(i % 7)},
                           {"ADRESS", QString("%1 Bank St").arg(i % 7)},
                           {"OBJET", QString("Request %1").arg(i)}}));
  const TransferReport report = transfer(all);
  EXPECT_EQ(report.transferred, all);
  EXPECT_EQ(report.companiesCreated, 7);
  EXPECT_EQ(report.clientsCreated, 225);
  EXPECT_TRUE(rows("Import").empty());
  EXPECT_EQ(count("clients"), people + 225);
  EXPECT_EQ(count("comp_cli"), companies + 7);
  std::map<QString, QString> clientOf;
  for (const Values& c : rows("clients")) clientOf[c.at("L_NAME")] = c.at("CLIENT_NUM");
  const auto req = rows("A01REQ");
  ASSERT_EQ(req.size(), 450u);
  for (std::size_t i = 0; i < req.size(); ++i) {
    EXPECT_EQ(req[i].at("NO1"), QString("%1").arg(i + 1, 6, 10, QChar('0')));
    EXPECT_EQ(report.numbers.value(int(i)), req[i].at("NO1"));
    EXPECT_EQ(req[i].at("OBJET"), QString("Request %1").arg(i));
    EXPECT_EQ(req[i].at("CLIENT_NUM"), clientOf.at(QString("Person%1").arg(i / 2)));
  }
}

// `work` in a child process, whose exit status says whether it went through.
pid_t inChild(const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child == 0) _exit(work() ? 0 : 1);
  return child;
}

bool wentThrough(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits for what another process does; false when it never came.
bool waitFor(const std::function<bool()>& happened) {
  for (int i = 0; i < 20000; ++i) {
    if (happened()) return true;
    usleep(1000);
  }
  return false;
}

// Whether another station waits for a lock of `table` of `folder` (holds
// its wait byte).
bool waitedFor(const QString& folder, const char* table) {
  const auto file = xbase::Env::posix()->open(schema::fileIn(folder, std::string(table) + ".dbf"),
                                              xbase::OpenMode::ReadWrite);
  return xbase::othersWaiting(*file);
}

bool transferred(const QString& folder, const std::vector<std::uint32_t>& selection, const QDateTime& now,
                 const std::function<void()>& step = {}) {
  TransferReport report;
  const schema::Outcome done = transferRequests(folder, "A01", selection, now, marked, report, step);
  if (!done) std::fprintf(stderr, "%s\n", done.message().toLocal8Bit().constData());
  return done.ok();
}

// Two transfers in child processes, the second started once the first has
// done its first row, which the first keeps in its batch until the second
// waits for a lock of `waited` (or of the request table); whether both
// went through.
bool bothWentThrough(const QString& folder, const QString& mark, const QDateTime& now,
                     const std::vector<std::uint32_t>& first, const std::vector<std::uint32_t>& second,
                     const char* waited) {
  const pid_t ahead = inChild([&] {
    bool stepped = false;
    return transferred(folder, first, now, [&] {
      if (std::exchange(stepped, true)) return;
      QFile(mark).open(QIODevice::WriteOnly);
      waitFor([&] { return waitedFor(folder, waited) || waitedFor(folder, "A01REQ"); });
    });
  });
  const bool started = waitFor([&] { return QFile::exists(mark); });
  const pid_t behind = started ? inChild([&] { return transferred(folder, second, now); }) : -1;
  const bool aheadWent = wentThrough(ahead);
  return started && aheadWent && wentThrough(behind);
}

// Two stations pressing the transfer over the same rows at once, each
// request written at once (saves not synced) or in batches (synced).
TEST_F(Transferring, TwoProcessesTransferringTheSameRowsWriteEachRequestOnce) {
  for (const bool synced : {false, true}) {
    SCOPED_TRACE(synced ? "synced, in batches" : "not synced, row by row");
    folder = dir.filePath(synced ? "synced" : "unsynced") + "/";
    schema::buildDataFolder(folder);
    const testing::ScopedSyncWrites sync(synced);
    std::vector<std::uint32_t> all;
    for (int i = 0; i < 40; ++i)
      all.push_back(request({{"L_NAME", QString("Person%1").arg(i)},
                             {"COMPAGNY", QString("Company %1").arg(i % 7)},
                             {"PHONE_OFFI", QString("61355501%1").arg(i % 7, 2, 10, QChar('0'))}}));
    const auto run = [&] { return transferAllRequests(folder, "A01", marked).ok(); };
    const pid_t children[] = {inChild(run), inChild(run)};
    for (pid_t child : children) EXPECT_TRUE(wentThrough(child));
    EXPECT_TRUE(rows("Import").empty());
    std::set<QString> numbers, people;
    for (const Values& r : rows("A01REQ")) {
      EXPECT_TRUE(numbers.insert(r.at("NO1")).second) << r.at("NO1").toStdString();
      EXPECT_TRUE(people.insert(r.at("L_NAME")).second) << r.at("L_NAME").toStdString();
    }
    EXPECT_EQ(people.size(), 40u);
    std::set<QString> clientNumbers, newcomers;
    for (const Values& c : rows("clients")) {
      EXPECT_TRUE(clientNumbers.insert(c.at("CLIENT_NUM")).second);
      if (c.at("L_NAME").startsWith("Person")) {
        EXPECT_TRUE(newcomers.insert(c.at("L_NAME")).second);
      }
    }
    EXPECT_EQ(newcomers.size(), 40u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(where("comp_cli", "CUST_NAME", QString("Company %1").arg(i)).size(), 1u);
  }
}

// Two stations transferring the same rows, each in the order he ticked
// them: the first holds the batch of a request and its company while the
// second waits to add its own, and then comes to the row the second holds. It lets go of its batch
// before it waits for that row, so neither gives up.
TEST_F(Transferring, TwoTransfersInOppositeOrdersNeitherGivesUp) {
  const testing::ScopedSyncWrites synced(true);
  const std::uint32_t north = request({{"L_NAME", "Ash"},
                                       {"COMPAGNY", "North Ltd"},
                                       {"ADRESS", "1 North St"},
                                       {"PHONE_OFFI", "6135550101"}});
  const std::uint32_t south = request({{"L_NAME", "Birch"},
                                       {"COMPAGNY", "South Ltd"},
                                       {"ADRESS", "2 South St"},
                                       {"PHONE_OFFI", "6135550102"}});
  // South still in the batch when the other station wants to add North.
  EXPECT_TRUE(bothWentThrough(folder, dir.filePath("first-row.done"), now, {south, north}, {north, south},
                              "comp_cli"));
  EXPECT_TRUE(rows("Import").empty());
  std::map<QString, int> requests;
  for (const Values& r : rows("A01REQ")) ++requests[r.at("L_NAME")];
  EXPECT_EQ(requests, (std::map<QString, int>{{"Ash", 1}, {"Birch", 1}}));
  for (const char* name : {"Ash", "Birch"}) EXPECT_EQ(where("clients", "L_NAME", name).size(), 1u) << name;
  for (const char* name : {"North Ltd", "South Ltd"})
    EXPECT_EQ(where("comp_cli", "CUST_NAME", name).size(), 1u) << name;
}

// Two transfers over different rows at once: the first has added a person
// to a known company and comes to a row of a new company, while the second
// has added its own new company and wants to add its person. Neither holds
// a company or person another transfer waits for while it waits in turn:
// a transfer adds nothing before it holds the request table's append lock.
TEST_F(Transferring, TwoTransfersAddingCompaniesAndPeopleNeitherGivesUp) {
  const testing::ScopedSyncWrites synced(true);
  add("comp_cli", {{"CUST_NUM", "00000300"}, {"CUST_NAME", "Maple Works"}, {"PHONE_OFF", "6135550100"}});
  const std::uint32_t known = request({{"L_NAME", "Cole"}, {"COMPAGNY", "Maple Works"}, {"PHONE_OFFI", "6135550100"}});
  const std::uint32_t west = request(
      {{"L_NAME", "Dale"}, {"COMPAGNY", "West Ltd"}, {"ADRESS", "3 West St"}, {"PHONE_OFFI", "6135550103"}});
  const std::uint32_t east = request(
      {{"L_NAME", "Eve"}, {"COMPAGNY", "East Ltd"}, {"ADRESS", "4 East St"}, {"PHONE_OFFI", "6135550104"}});
  // Cole still in the batch when the other transfer wants to add Eve.
  EXPECT_TRUE(bothWentThrough(folder, dir.filePath("first-row.done"), now, {known, west}, {east}, "clients"));
  EXPECT_TRUE(rows("Import").empty());
  std::map<QString, int> requests;
  for (const Values& r : rows("A01REQ")) ++requests[r.at("L_NAME")];
  EXPECT_EQ(requests, (std::map<QString, int>{{"Cole", 1}, {"Dale", 1}, {"Eve", 1}}));
  for (const char* name : {"West Ltd", "East Ltd", "Maple Works"})
    EXPECT_EQ(where("comp_cli", "CUST_NAME", name).size(), 1u) << name;
}

// A transfer that gives up waiting for the request table another
// station's transfer holds says which work holds it, though it is a
// transfer itself, and leaves its row for the next try.
TEST_F(Transferring, ATransferGivingUpNamesAnotherStationsTransfer) {
  const testing::ScopedSyncWrites synced(true);
  const std::uint32_t ash =
      request({{"L_NAME", "Ash"}, {"COMPAGNY", "North Ltd"}, {"PHONE_OFFI", "6135550101"}});
  const std::uint32_t birch =
      request({{"L_NAME", "Birch"}, {"COMPAGNY", "South Ltd"}, {"PHONE_OFFI", "6135550102"}});
  const QString holding = dir.filePath("holding"), said = dir.filePath("said");
  const pid_t ahead = inChild([&] {
    xbase::Table::batchDueEveryForTests(1000);  // the batch holds its locks until the other has given up
    return transferred(folder, {ash}, now, [&] {
      QFile(holding).open(QIODevice::WriteOnly);
      waitFor([&] { return QFile::exists(said); });
    });
  });
  const bool held = waitFor([&] { return QFile::exists(holding); });
  const auto givesUp = [&] {
    const testing::WaitsInNoTime waits;  // gives up at once
    TransferReport report;
    const schema::Outcome done = transferRequests(folder, "A01", {birch}, now, marked, report);
    QFile out(said);
    return out.open(QIODevice::WriteOnly) && out.write(done.message().toUtf8()) >= 0 && !done.ok();
  };
  EXPECT_TRUE(held && wentThrough(inChild(givesUp))) << "the second transfer went through, or never ran";
  QFile out(said);
  out.open(QIODevice::WriteOnly | QIODevice::Append);  // lets the first go on, whatever the second did
  out.close();
  EXPECT_TRUE(wentThrough(ahead));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(
      QString::fromUtf8(out.readAll()),
      QStringLiteral("The shared table A01REQ.dbf is in use by another workstation's transfer of Internet "
                     "requests.\r\n\r\nTry again in a moment."));
  EXPECT_EQ(where("A01REQ", "L_NAME", "Ash").size(), 1u);
  EXPECT_TRUE(where("A01REQ", "L_NAME", "Birch").empty());
  EXPECT_EQ(where("Import", "L_NAME", "Birch").size(), 1u);
}

// A company import of `name` with its workgroup, workplace and contact;
// whether it went through.
bool companyImported(const QString& folder, const QString& name) {
  ImportRow row;
  const auto& fields = setFields(Kind::Companies);
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (!fields[f]) continue;
    if (std::string_view(fields[f]) == "CUST_NAME") row.values[f] = name;
    if (std::string_view(fields[f]) == "ADRESS") row.values[f] = QStringLiteral("9 Import St");
  }
  ImportLog log;
  const schema::Outcome done =
      importRows(folder, Kind::Companies, {row}, nullptr, {"day", "PC", QDateTime::currentDateTime()}, log);
  if (!done) std::fprintf(stderr, "%s\n", done.message().toLocal8Bit().constData());
  return done.ok();
}

// A transfer and a company import at once: the transfer has added a
// newcomer to a known company and comes to a row of a new company while
// the import, which adds a company, its workgroup and workplace, then its
// contact, wants to begin. Neither waits for a table while holding one the
// other waits for, so neither gives up, and each row is there once.
TEST_F(Transferring, ATransferAndACompanyImportAtOnceNeitherGivesUp) {
  const testing::ScopedSyncWrites synced(true);
  add("comp_cli", {{"CUST_NUM", "00000300"}, {"CUST_NAME", "Maple Works"}, {"PHONE_OFF", "6135550100"}});
  const std::uint32_t joining =
      request({{"L_NAME", "Cole"}, {"COMPAGNY", "Maple Works"}, {"PHONE_OFFI", "6135550100"}});
  const std::uint32_t west = request(
      {{"L_NAME", "Dale"}, {"COMPAGNY", "West Ltd"}, {"ADRESS", "3 West St"}, {"PHONE_OFFI", "6135550103"}});
  const QString mark = dir.filePath("first-row.done");
  const pid_t transfer = inChild([&] {
    bool stepped = false;
    return transferred(folder, {joining, west}, now, [&] {
      if (std::exchange(stepped, true)) return;
      QFile(mark).open(QIODevice::WriteOnly);
      // Cole still in the batch when the import wants a table it holds.
      waitFor([&] { return waitedFor(folder, "comp_cli") || waitedFor(folder, "clients"); });
    });
  });
  const bool started = waitFor([&] { return QFile::exists(mark); });
  const pid_t import = started ? inChild([&] { return companyImported(folder, "Harbour Inc"); }) : -1;
  EXPECT_TRUE(wentThrough(transfer));
  EXPECT_TRUE(started && wentThrough(import));
  EXPECT_TRUE(rows("Import").empty());
  std::map<QString, int> requests;
  for (const Values& r : rows("A01REQ")) ++requests[r.at("L_NAME")];
  EXPECT_EQ(requests, (std::map<QString, int>{{"Cole", 1}, {"Dale", 1}}));
  for (const char* name : {"West Ltd", "Harbour Inc", "Maple Works"})
    EXPECT_EQ(where("comp_cli", "CUST_NAME", name).size(), 1u) << name;
  for (const char* name : {"Cole", "Dale"}) EXPECT_EQ(where("clients", "L_NAME", name).size(), 1u) << name;
  EXPECT_EQ(where("clients", "COMPAGNY", "Harbour Inc").size(), 1u);  // the import's contact
}

// A transfer cut after its requests reached the disk and before the
// deletions did leaves the rows in Import, each with the number of its
// request and its receipt: the next transfer deletes the row whose request
// is there under that receipt, and makes again the one whose number went to
// another request (the cut came before its own was committed).
TEST_F(Transferring, ARowWhoseRequestWasMadeIsDeletedNotMadeAgain) {
  const std::uint32_t sent = request({{"L_NAME", "Roy"}, {"ORDER", "abcDEF1234"}});
  const std::uint32_t typed = request({{"L_NAME", "Lee"}});  // no receipt: the transfer gives it one
  ASSERT_EQ(transfer({sent, typed}).numbers, (QStringList{"000001", "000002"}));
  auto requests = rows("A01REQ");
  EXPECT_EQ(requests[0].at("INT_NO_REQ"), "abcDEF1234");
  EXPECT_EQ(requests[1].at("INT_NO_REQ").size(), schema::kReceiptLength);
  {
    auto imports = directory::openShared(folder, "Import");
    for (std::uint32_t recno : {sent, typed}) imports->setDeleted(recno, false);
    auto req = directory::openShared(folder, "A01REQ");
    xbase::Row r(*req);
    req->readRecord(2, r);
    r.setText(req->requireField("INT_NO_REQ"), "other");
    req->update(2, r);
  }
  const TransferReport again = transfer({sent, typed});
  EXPECT_EQ(again.alreadyMade, std::vector<std::uint32_t>{sent});
  EXPECT_EQ(again.numbersMadeBefore, QStringList{"000001"});
  EXPECT_EQ(again.numbers, QStringList{"000003"});
  EXPECT_TRUE(rows("Import").empty());
  requests = rows("A01REQ");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].at("L_NAME"), "Lee");
}


// A transfer failing in its second batch: the first batch's requests are on
// the disk and its rows gone from Import (deleted with the next commit, or
// once the transfer stops); the second's rows wait in Import, unmarked.
TEST_F(Transferring, AFailureInALaterBatchLeavesTheRowsOfTheBatchBeforeItDeleted) {
  const testing::ScopedSyncWrites synced(true);
  const testing::BatchesEvery batches(10);
  std::vector<std::uint32_t> all;
  for (int i = 0; i < 25; ++i)
    all.push_back(request({{"L_NAME", QString("Person%1").arg(i)}, {"OBJET", QString("Request %1").arg(i)}}));
  testing::WriteFailsOnce env(QStringLiteral("A01REQ.fpt"));  // a write of the requests' memos
  TransferReport report;
  {
    const xbase::ScopedStandardEnv installed(&env);
    int rowsDone = 0;
    const schema::Outcome done = transferRequests(folder, "A01", all, now, marked, report, [&] {
      if (++rowsDone == 15) env.armed = true;
    });
    EXPECT_FALSE(done.ok());
  }
  const std::vector<std::uint32_t> first(all.begin(), all.begin() + 10), rest(all.begin() + 10, all.end());
  EXPECT_EQ(report.transferred, first);
  const auto requests = rows("A01REQ");
  ASSERT_EQ(requests.size(), 10u);
  for (std::size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i].at("OBJET"), QString("Request %1").arg(i));
  const auto waiting = rows("Import");
  ASSERT_EQ(waiting.size(), rest.size());
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    EXPECT_EQ(waiting[i].at("OBJET"), QString("Request %1").arg(10 + i));
    EXPECT_EQ(waiting[i].at(schema::kImportMadeField), "") << "marked by the batch that failed";
  }
  const TransferReport again = transfer(rest);
  EXPECT_EQ(again.transferred, rest);
  EXPECT_TRUE(again.alreadyMade.empty());
  EXPECT_TRUE(rows("Import").empty());
  EXPECT_EQ(count("A01REQ"), all.size());
}

constexpr int kWaiting = 1000;

// A data folder at `folder` whose Import holds kWaiting rows for A01, half
// of them with the receipts the messenger gives.
void waitingRows(const QString& folder) {
  schema::buildDataFolder(folder + "/");
  auto imports = directory::openShared(folder, "Import");
  for (int i = 0; i < kWaiting; ++i) {
    xbase::Row r(*imports);
    const Values v{{"CODE_SERV", "A01"},
                   {"DATE", "2004-05-12 14:30"},
                   {"L_NAME", QString("Person%1").arg(i % 150)},
                   {"COMPAGNY", QString("Company %1").arg(i % 30)},
                   {"ADRESS", QString("%1 Bank St").arg(i % 30)},
                   {"OBJET", QString("Request %1").arg(i)},
                   {"ORDER", i % 2 ? QString::fromLatin1(schema::lineReceipt("uid:U", i)) : QString()}};
    for (const auto& [f, x] : v) r.setText(imports->requireField(f), x);
    imports->append(r);
  }
}

// The next transfer of a folder whose transfer of waitingRows was cut
// short: each row's request once, none lost, and Import empty.
void expectEachRequestOnceAfterTheNextTransfer(const QString& next, const std::string& cut) {
  const auto done = transferAllRequests(next, "A01", marked);
  ASSERT_TRUE(done.ok()) << cut << ": " << done.message().toStdString();
  EXPECT_TRUE(testing::tableRows(*directory::openShared(next, "Import")).empty()) << cut;
  std::map<QString, int> times;
  std::set<QString> numbers;
  for (const Values& r : testing::tableRows(*directory::openShared(next, "A01REQ"))) {
    ++times[r.at("OBJET")];
    EXPECT_TRUE(numbers.insert(r.at("NO1")).second) << cut;
  }
  EXPECT_EQ(times.size(), std::size_t(kWaiting)) << cut;
  int twice = 0;
  for (const auto& [objet, n] : times) twice += n > 1;
  EXPECT_EQ(twice, 0) << cut;
}

void transferAll(const QString& folder) {
  const auto done = transferAllRequests(folder, "A01", marked);
  EXPECT_TRUE(done.ok()) << done.message().toStdString();
}

// The transfer of 1,000 waiting rows (a batch or a few) cut at its sync points
// and before random writes, by power cuts of each kind or a kill; on a
// share (`together`) its tables' commits go out side by side.
void cutTransferEverywhere(bool together) {
  const auto cutDir = testing::cutRunFolder();
  const QString work = cutDir->path() + "/work";
  waitingRows(work);
  testing::CutRunOptions options;
  // A cut point in three (each of them a batch's commit, the cuts before
  // writes among them), each in one of the four ways in turn, so that the
  // states stay a few dozen.
  options.cutWritesOneIn = 6000;
  options.take = [](int n, const std::string&) { return n % 3 == 0; };
  options.sparserBy = 3;
  options.oneWayAPoint = true;
  options.callsTogether = together;
  // Batches of 200 rows, as on any machine: by time, a slow one (the
  // sanitizers') would make many more commits, and states to run again.
  const testing::BatchesEvery batches(200);
  const auto count = testing::cutAndRunAgain(work, cutDir->path() + "/state", options,
                                             [&] { transferAll(work); }, expectEachRequestOnceAfterTheNextTransfer);
  std::printf("cut points %d, crash states run again %d\n", count.points, count.states);
  EXPECT_GT(count.points, 30);
}

TEST(TransferCuts, EveryCutLeavesEachRequestOnceAfterTheNextTransfer) { cutTransferEverywhere(false); }
TEST(TransferCuts, EveryCutOnAShareLeavesEachRequestOnceAfterTheNextTransfer) { cutTransferEverywhere(true); }

// The same transfer killed (kill -9) at random writes, syncs, renames and
// removals of a child process.
TEST(TransferCuts, EveryKillLeavesEachRequestOnceAfterTheNextTransfer) {
  const auto killDir = testing::cutRunFolder();
  const QString work = killDir->path() + "/work";
  waitingRows(work);
  EXPECT_GT(testing::killAndRunAgain(work, killDir->path() + "/run", 12, 3, transferAll,
                                     expectEachRequestOnceAfterTheNextTransfer),
            0);
}

}  // namespace
}  // namespace velm::exchange
