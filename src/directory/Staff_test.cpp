/*
 * Exercises the staff rules against a real data folder in a temporary directory, reading statusem
 * and clients back directly so each rule is judged by what it wrote. Record numbers in the tests
 * follow from append order: the first-run administrator is record 1 and each nomination appends
 * the next record.
 */
#include "directory/Staff.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "directory/Places.h"
#include "schema/datafolder.h"
#include "schema/seed.h"

namespace velm::directory {
namespace {

using xbase::Value;

// A data folder as the first run leaves it (administrator "00000005"), with
// four people and service INF (its number, name and company as the login
// takes them).
class StaffTest : public ::testing::Test {
 protected:
  // The administrator the first run leaves in statusem, as record 1, and the default acting user
  // of nominateIn.
  static constexpr char kAdmin[] = "00000005";
  void SetUp() override {
    folder = dir.path() + "/";
    schema::buildDataFolder(folder);
    // COMP_NUMB is what a nomination copies into NUMB_COM, and USER_TYPE starts at "C" so any
    // other letter must come from the rules.
    const auto person = [](const char* num, const char* last, const char* first) {
      return schema::SeedRow{"clients",
                             {{"CLIENT_NUM", Value::character(num)},
                              {"L_NAME", Value::character(last)},
                              {"F_NAME", Value::character(first)},
                              {"COMP_NUMB", Value::character("00000001")},
                              {"USER_TYPE", Value::character("C")}}};
    };
    schema::appendRows(folder, {person("00000100", "Martin", "Ann"), person("00000101", "Durand", "Luc"),
                                person("00000102", "Roy", "Eve"), person("00000103", "Noel", "Guy")});
  }

  // "CLIENT_NUM|STATUS|CODE_SERV" of every live row, in physical order.
  QStringList rows() {
    QStringList out;
    const auto all = staffRows(folder);
    for (const shell::StatusRow& r : all.value()) out << r.CLIENT_NUM + "|" + r.STATUS + "|" + r.CODE_SERV;
    return out;
  }
  QString userType(const QString& clientNum) {
    auto t = openShared(folder, "clients");
    const int num = t->requireField("CLIENT_NUM"), type = t->requireField("USER_TYPE");
    // Reads clients directly, not through the rules, so it shows the USER_TYPE stored on disk;
    // "gone" means the person has no live row.
    for (xbase::Scanner s(*t); s.next();)
      if (!s.view().deleted() && s.view().text(num) == clientNum) return s.view().text(type);
    return "gone";
  }
  StaffChange nominateIn(const StaffService& service, const QString& who, QChar letter,
                         const QString& by = kAdmin) {
    const auto r = nominate(folder, by, service, who, letter);
    // A fault fails the test, but an empty StaffChange is still returned so the test goes on and
    // reports its later checks too.
    EXPECT_TRUE(r) << r.message().toStdString();
    return r ? r.value() : StaffChange{};
  }

  QTemporaryDir dir;
  QString folder;
  const StaffService inf{"INF", "INF", "Computing", "Organisation"};
  const StaffService fin{"FIN", "FIN", "Finances", "Organisation"};
};

TEST_F(StaffTest, ANominationWritesOneRowAsTheLoginReadsIt) {
  const StaffChange c = nominateIn(inf, "00000100", u'D');
  EXPECT_TRUE(c.changed);
  EXPECT_TRUE(c.message.isEmpty());
  auto t = openShared(folder, "statusem");
  xbase::Row r(*t);
  t->readRecord(c.recno, r);
  const auto f = [&](const char* name) { return r.text(t->requireField(name)); };
  EXPECT_EQ(f("CLIENT_NUM"), "00000100");
  EXPECT_EQ(f("STATUS"), "D");
  EXPECT_EQ(f("L_NAME"), "Martin");
  EXPECT_EQ(f("F_NAME"), "Ann");
  EXPECT_EQ(f("SERVICE_NU"), "INF");
  EXPECT_EQ(f("SERVICE_NA"), "Computing");
  EXPECT_EQ(f("CODE_SERV"), "INF");
  EXPECT_EQ(f("COMPAGNY"), "Organisation");
  EXPECT_EQ(f("NUMB_COM"), "00000001");
  EXPECT_EQ(f("COD_STA_NU"), "");
  EXPECT_EQ(userType("00000100"), "D");
}

// One of D, E and R per person and service; other services keep theirs, and
// USER_TYPE is the highest letter the person still holds.
TEST_F(StaffTest, NominatingInOneServiceReplacesTheOtherLettersThere) {
  nominateIn(inf, "00000100", u'D');
  nominateIn(fin, "00000100", u'E');
  // D INF is record 2 and E FIN is record 3; E INF appends record 4 and deletes record 2, so the
  // live rows read admin, E FIN, E INF.
  nominateIn(inf, "00000100", u'E');
  EXPECT_EQ(rows(), (QStringList{"00000005|A|", "00000100|E|FIN", "00000100|E|INF"}));
  EXPECT_EQ(userType("00000100"), "E");

  // R INF (record 5) replaces E INF, then D INF (record 6) replaces R INF; the D row sits last as
  // the newest append, and USER_TYPE becomes D because D ranks above the E still held in FIN.
  nominateIn(inf, "00000100", u'R');
  nominateIn(inf, "00000100", u'D');
  EXPECT_EQ(rows(), (QStringList{"00000005|A|", "00000100|E|FIN", "00000100|D|INF"}));
  EXPECT_EQ(userType("00000100"), "D");
}

TEST_F(StaffTest, ARepeatedNominationAddsNoRowAndSaysSo) {
  const struct {
    QChar letter;
    const char* message;
  } cases[] = {
      {u'D', kAlreadyDirectorMessage}, {u'E', kAlreadyEmployeeMessage}, {u'R', kAlreadyReceptionistMessage}};
  // The second nomination must change nothing, give that letter's message and point at the first
  // row's record; earlier letters' rows are replaced as the loop goes on, so only the current
  // letter is counted.
  for (const auto& c : cases) {
    SCOPED_TRACE(QString(c.letter).toStdString());
    const StaffChange first = nominateIn(inf, "00000101", c.letter);
    const StaffChange again = nominateIn(inf, "00000101", c.letter);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(again.message, c.message);
    EXPECT_EQ(again.recno, first.recno);
    EXPECT_EQ(rows().count("00000101|" + QString(c.letter) + "|INF"), 1);
  }
  // The administrator nominating himself meets the repeated-nomination case for "A", not a rights
  // refusal.
  const auto admin = nominateAdministrator(folder, kAdmin, "00000005");
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->message, kAlreadyAdministratorMessage);
  EXPECT_EQ(rows().count("00000005|A|"), 1);
}

TEST_F(StaffTest, RemovalActsOnTheRowItNamesOnly) {
  const StaffChange dir = nominateIn(inf, "00000100", u'D');
  nominateIn(fin, "00000100", u'E');
  const QStringList before = rows();
  struct Case {
    const char* what;
    std::uint32_t recno;
    const char* person;
    QChar letter;
    StaffService service;
  };
  // Each case names record 2 (the INF director row) or record 1 with one detail off, or a record
  // that does not exist; each must be ignored without a message.
  for (const Case& c : {Case{"another letter", dir.recno, "00000100", u'E', inf},
                        Case{"another person", dir.recno, "00000101", u'D', inf},
                        Case{"another service", dir.recno, "00000100", u'D', fin},
                        Case{"no such record", 999, "00000100", u'D', inf},
                        Case{"the administrator's row", 1, "00000005", u'D', inf}}) {
    SCOPED_TRACE(c.what);
    const auto r = removeStaff(folder, kAdmin, c.service, c.recno, c.person, c.letter);
    ASSERT_TRUE(r) << r.message().toStdString();
    EXPECT_FALSE(r->changed);
    EXPECT_TRUE(r->message.isEmpty());  // silent
    EXPECT_EQ(rows(), before);
  }
  const auto removed = removeStaff(folder, kAdmin, inf, dir.recno, "00000100", u'D');
  ASSERT_TRUE(removed);
  EXPECT_TRUE(removed->changed);
  EXPECT_EQ(rows(), (QStringList{"00000005|A|", "00000100|E|FIN"}));
  EXPECT_EQ(userType("00000100"), "E");  // from what he still holds
  // A second click on the same, now deleted, row does nothing.
  EXPECT_FALSE(removeStaff(folder, kAdmin, inf, dir.recno, "00000100", u'D')->changed);
  // Record 3 is the FIN employee row; once it goes the person holds no letter and falls back to
  // "C".
  ASSERT_TRUE(removeStaff(folder, kAdmin, fin, 3, "00000100", u'E')->changed);
  EXPECT_EQ(userType("00000100"), "C");
}

TEST_F(StaffTest, OnlyAnAdministratorOrTheServicesDirectorChangesItsStaff) {
  nominateIn(inf, "00000100", u'D');  // director of INF
  nominateIn(fin, "00000101", u'D');  // director of FIN only
  nominateIn(inf, "00000102", u'E');  // employee of INF
  // Only the administrator manages administrators; of the staff, only the INF director manages INF
  // staff, since a FIN directorship or an INF employment gives no right there, and the empty user
  // holds no row.
  const struct {
    const char* who;
    bool staff, admins;
  } users[] = {{kAdmin, true, true},       {"00000100", true, false},  {"00000101", false, false},
               {"00000102", false, false}, {"00000103", false, false}, {"", false, false}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.who);
    const QStringList before = rows();
    // Receptionist 00000103 in INF is the probe; a successful nomination is removed again so each
    // user starts from the same rows.
    const auto added = nominate(folder, u.who, inf, "00000103", u'R');
    ASSERT_TRUE(added);
    EXPECT_EQ(added->changed, u.staff);
    EXPECT_EQ(added->message, u.staff ? "" : kStaffRightsMessage);
    if (added->changed) {
      EXPECT_TRUE(removeStaff(folder, u.who, inf, added->recno, "00000103", u'R')->changed);
    } else {
      EXPECT_EQ(rows(), before);
      // Removal is refused alike, and leaves the employee where he is.
      const auto removed = removeStaff(folder, u.who, inf, 4, "00000102", u'E');
      EXPECT_FALSE(removed->changed);
      EXPECT_EQ(removed->message, kStaffRightsMessage);
    }
    const auto admin = nominateAdministrator(folder, u.who, "00000103");
    EXPECT_EQ(admin->changed, u.admins);
    EXPECT_EQ(admin->message, u.admins ? "" : kAdministratorRightsMessage);
    if (admin->changed) {
      // Allowed because two administrators exist at that moment, which brings the rows back to the
      // snapshot.
      ASSERT_TRUE(removeAdministrator(folder, u.who, admin->recno, "00000103")->changed);
    }
    EXPECT_EQ(rows(), before);
  }
}

TEST_F(StaffTest, TheLastAdministratorIsKept) {
  const auto refused = removeAdministrator(folder, kAdmin, 1, kAdmin);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->changed);
  EXPECT_EQ(refused->message, kLastAdministratorMessage);

  nominateIn(inf, "00000100", u'D');
  // The new administrator row is record 3, after the INF director row on record 2.
  const auto second = nominateAdministrator(folder, kAdmin, "00000100");
  ASSERT_TRUE(second && second->changed);
  EXPECT_EQ(userType("00000100"), "A");
  {
    auto t = openShared(folder, "statusem");
    xbase::Row r(*t);
    t->readRecord(second->recno, r);
    EXPECT_EQ(r.text(t->requireField("SERVICE_NA")), kAdminServiceName);
    EXPECT_EQ(r.text(t->requireField("CODE_SERV")), "");
    EXPECT_FALSE(r.text(t->requireField("COMPAGNY")).isEmpty());  // the organisation's card
  }
  // With two, the new one removes the first; then he is the last.
  const auto removed = removeAdministrator(folder, "00000100", 1, kAdmin);
  // The first administrator's USER_TYPE falls to "C" because he held no other letter.
  ASSERT_TRUE(removed && removed->changed);
  EXPECT_EQ(userType(kAdmin), "C");
  EXPECT_EQ(removeAdministrator(folder, "00000100", second->recno, "00000100")->message,
            kLastAdministratorMessage);
  EXPECT_EQ(rows(), (QStringList{"00000100|D|INF", "00000100|A|"}));
  // The first one has no rights left.
  EXPECT_EQ(nominateAdministrator(folder, kAdmin, kAdmin)->message, kAdministratorRightsMessage);

  // Removing an administrator who is also staff leaves him his staff letter.
  ASSERT_TRUE(nominateAdministrator(folder, "00000100", "00000101")->changed);
  // 00000101, administrator on record 4, removes record 3; 00000100 keeps the D of INF as his
  // USER_TYPE.
  ASSERT_TRUE(removeAdministrator(folder, "00000101", second->recno, "00000100")->changed);
  EXPECT_EQ(userType("00000100"), "D");
}

TEST_F(StaffTest, APersonDeletedMeanwhileIsNotNominated) {
  // 00000999 has no clients row, so both nomination rules refuse with a message and write nothing.
  const auto gone = nominate(folder, kAdmin, inf, "00000999", u'E');
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->changed);
  EXPECT_EQ(gone->message, kPersonGoneMessage);
  EXPECT_EQ(nominateAdministrator(folder, kAdmin, "00000999")->message, kPersonGoneMessage);
  EXPECT_EQ(rows(), QStringList{"00000005|A|"});
}

TEST_F(StaffTest, UserTypeIsTheHighestLetterHeld) {
  const auto row = [](const char* num, const char* status) {
    shell::StatusRow r;
    r.CLIENT_NUM = num;
    r.STATUS = status;
    return r;
  };
  // Rows of other people are ignored, no rows give "C", and letters outside A, D, E and R are not
  // counted.
  EXPECT_EQ(userTypeOf("1", {}), "C");
  EXPECT_EQ(userTypeOf("1", {row("1", "R"), row("1", "E"), row("2", "A")}), "E");
  EXPECT_EQ(userTypeOf("1", {row("1", "R"), row("1", "A"), row("1", "D")}), "A");
  EXPECT_EQ(userTypeOf("1", {row("1", "X"), row("1", "")}), "C");
}

TEST_F(StaffTest, ADamagedTableIsAFaultNotAnException) {
  ASSERT_TRUE(QFile::resize(folder + "statusem.dbf", 40));
  // All four calls run when the list is built, each against the truncated file; each must return a
  // failed result mentioning damage, not throw.
  for (const auto& r :
       {nominate(folder, kAdmin, inf, "00000100", u'D'),
        removeStaff(folder, kAdmin, inf, 1, "00000100", u'D'),
        nominateAdministrator(folder, kAdmin, "00000100"), removeAdministrator(folder, kAdmin, 1, kAdmin)}) {
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.message().contains("damaged")) << r.message().toStdString();
  }
}

}  // namespace
}  // namespace velm::directory
