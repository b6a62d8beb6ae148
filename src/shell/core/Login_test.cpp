/*
 * Tests the login rules against an in-memory store of seven people and six staff rows, built fresh
 * by people() for each case so that stored hashes and marks never carry over between cases. The
 * login() helper runs a whole pick-then-OK and fails the test if OK itself reports an error. The
 * tests cover each role, the refused and lost-hash paths, and the move of a scrambled password
 * into `passhash`. They also check the order of the people list and, through the SharedFolder
 * fixture on a temporary disk, what showing the window and pressing OK leave in INI files and
 * shared folders.
 */
#include "shell/core/Login.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "platform/cp1252.h"
#include "platform/ini.h"
#include "platform/vlmfonctions.h"
#include "testing/MemoryLoginStore.h"
#include "testing/testutil.h"
#include "xbase/env.h"

namespace velm::shell {
namespace {

using testing::MemoryLoginStore;

// Builds the stored form of a password the way `clients.PASSWORD` holds it: cleaned, then
// scrambled with a fixed key. A person set up with "BRAVO" is therefore admitted with "bravo" in
// RoleTable.
QByteArray scrambled(const char* password) {
  return platform::CrypteChaine(platform::NettoieChaine(QByteArray(password)), "KTVBWX731");
}

// COMP_NUMB is always "00000001", which RoleTable expects back in NoCompagnieClient for every
// person.
ClientRow person(const char* num, const char* last, const char* first, const char* company,
                 const char* password) {
  ClientRow r;
  r.CLIENT_NUM = num;
  r.L_NAME = last;
  r.F_NAME = first;
  r.COMPAGNY = company;
  r.COMP_NUMB = "00000001";
  r.PASSWORD = scrambled(password);
  return r;
}

// SERVICE_NU copies the code, and COMPAGNY is always "Provider", the name that serviceChoiceText
// shows, e.g. "Buildings,  Provider (E )".
StatusRow staff(const char* num, const char* status, const char* code, const char* service) {
  StatusRow r;
  r.CLIENT_NUM = num;
  r.STATUS = status;
  r.CODE_SERV = code;
  r.SERVICE_NA = service;
  r.SERVICE_NU = code;
  r.COMPAGNY = "Provider";
  r.NUMB_COM = "00000001";
  return r;
}

// Each role gets one person. 00000009 has no staff row, so he stays a requester ("C"). 00000010
// holds two services (D in B02, E in A01), which triggers the service choice. 00000011 has an
// empty stored password. The administrator's staff row has no service code.
MemoryLoginStore people() {
  MemoryLoginStore s;
  s.clientRows = {person("00000005", "Admin", "Ada", "Org", "ALPHA"),
                  person("00000006", "Boss", "Bea", "Org", "BRAVO"),
                  person("00000007", "Worker", "Wim", "Org", "ECHO"),
                  person("00000008", "Desk", "Dee", "Org", "ROMEO"),
                  person("00000009", "Client", "Cal", "Customer", "CHARLIE"),
                  person("00000010", "Twice", "Tom", "Org", "TANGO"),
                  person("00000011", "Empty", "Emma", "Org", "")};
  s.statusTable = {staff("00000005", "A", "", ""),
                   staff("00000006", "D", "A01", "Buildings"),
                   staff("00000007", "E", "A01", "Buildings"),
                   staff("00000008", "R", "A01", "Buildings"),
                   staff("00000010", "D", "B02", "Software"),
                   staff("00000010", "E", "A01", "Buildings")};
  return s;
}

// Throws when the number is absent, so a mistyped number in a test stops it instead of testing a
// default row.
const ClientRow& row(const MemoryLoginStore& s, const char* num) {
  for (const auto& r : s.clientRows)
    if (r.CLIENT_NUM == num) return r;
  throw std::logic_error("no such person");
}

LoginResult login(AppState& state, MemoryLoginStore& store, const char* num, const QString& typed) {
  // Takes a copy before OK, because pressOk may rewrite this person's PASSWORD in the store
  // through markPasswordHashed.
  const ClientRow r = row(store, num);
  pickName(state, r, store.statusRows());
  // The list text is built with the current ListeParNom, as the window would show it, and passed
  // along with the picked row.
  const auto result = pressOk(state, store, listText(r, state.ListeParNom), r, typed);
  EXPECT_TRUE(result) << result.message().toStdString();
  // On a store error the helper has already failed the test, and it returns a default LoginResult
  // so the caller's checks still run.
  return result ? result.value() : LoginResult{};
}

TEST(Login, RoleTable) {
  struct Case {
    const char* num;
    const char* password;
    const char* role;
    const char* service;  // CodeService after OK
    const char* detail;   // CodeServiceDetail
    std::size_t services;
    bool choice;
  };
  // 00000010 ends with B02 and role D because, of his two services, B02 comes second in service
  // order. services[0] is A01, as ChoosingTheOtherService checks.
  const Case cases[] = {
      {"00000005", "alpha", "A", "", "", 1, false},
      {"00000006", "bravo", "D", "A01", "A01", 1, false},
      {"00000007", "echo", "E", "A01", "A01", 1, false},
      {"00000008", "romeo", "R", "A01", "A01", 1, false},
      {"00000009", "charlie", "C", "", "Request", 0, false},
      // Two services: the second in service order is in force until he chooses.
      {"00000010", "tango", "D", "B02", "B02", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    MemoryLoginStore store = people();
    AppState s;
    const LoginResult r = login(s, store, c.num, QString::fromLatin1(c.password));
    EXPECT_TRUE(r.admitted);
    EXPECT_TRUE(r.notices.empty());
    EXPECT_EQ(s.StatutUsager, c.role);
    EXPECT_EQ(s.CodeService, c.service);
    EXPECT_EQ(s.CodeServiceDetail, c.detail);
    EXPECT_EQ(r.services.size(), c.services);
    EXPECT_EQ(r.showServiceChoice, c.choice);
    EXPECT_EQ(s.NoClient, c.num);
    EXPECT_EQ(s.NoCompagnieClient, "00000001");
  }
}

TEST(Login, ChoosingTheOtherService) {
  MemoryLoginStore store = people();
  AppState s;
  const LoginResult r = login(s, store, "00000010", "TANGO");
  ASSERT_EQ(r.services.size(), 2u);
  EXPECT_EQ(r.services[0].CODE_SERV, "A01");  // service order
  // Choosing the first offered service replaces the role and service that OK put in force with
  // that service's row: E, A01, "Buildings".
  chooseService(s, r.services[0]);
  EXPECT_EQ(s.StatutUsager, "E");
  EXPECT_EQ(s.CodeServiceDemande, "A01");
  EXPECT_EQ(s.NomService, "Buildings");
  EXPECT_EQ(s.GroupeCourant, 10);
  EXPECT_EQ(serviceChoiceText(r.services[0]), "Buildings,  Provider (E )");
  EXPECT_EQ(rightsText("R"), QString::fromUtf8("Réceptionniste"));
}

TEST(Login, ByCompanyAFirstRowWithoutServiceKeepsTheRoleOnly) {
  MemoryLoginStore store = people();
  AppState s;
  // By company, picking a person whose staff row has an empty service code sets only the role; a
  // CodeService left by an earlier pick survives.
  s.ListeParNom = false;
  s.CodeService = "OLD";
  pickName(s, row(store, "00000005"), store.statusRows());
  EXPECT_EQ(s.StatutUsager, "A");
  EXPECT_EQ(s.CodeService, "OLD");
}

TEST(Login, RefusedPasswords) {
  MemoryLoginStore store = people();
  AppState s;
  const QString refused = "Your password is not valid or was not entered!";
  // "BRAVOX" checks that a typed password that merely starts with the stored one is refused.
  for (const char* typed : {"wrong", "", "BRAVOX"}) {
    const LoginResult r = login(s, store, "00000006", typed);
    EXPECT_FALSE(r.admitted) << typed;
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].text, refused);
  }
  // A refused login must neither create a hash nor mark or change the scrambled password.
  EXPECT_TRUE(store.hashes.empty());
  EXPECT_EQ(row(store, "00000006").PASSWORD, scrambled("BRAVO"));

  // No row picked (nullopt) is refused before any password check, even when the typed password
  // would match.
  const LoginResult none = pressOk(s, store, ", ", std::nullopt, "BRAVO").value();
  ASSERT_EQ(none.notices.size(), 1u);
  EXPECT_EQ(none.notices[0].text, "Select your name in the list!");
}

TEST(Login, EmptyStoredPasswordAdmitsAnEmptyField) {
  MemoryLoginStore store = people();
  AppState s;
  EXPECT_FALSE(login(s, store, "00000011", "x").admitted);
  EXPECT_TRUE(login(s, store, "00000011", "").admitted);
}

TEST(Login, LegacyPasswordMigratesToAHash) {
  MemoryLoginStore store = people();
  // Replaces Bea's stored password with one holding a blank, so that the folding of case, blanks,
  // hyphens and accents is tested on the way into the hash.
  store.clientRows[1].PASSWORD = scrambled("JEAN PIERRE");
  AppState s;
  // Case, blanks, hyphens and the folded accents do not matter.
  ASSERT_TRUE(login(s, store, "00000006", QString::fromUtf8("jean-pierré")).admitted);
  EXPECT_TRUE(marksPasswordInHashTable(row(store, "00000006").PASSWORD));
  // The old scrambled bytes must not survive anywhere in the marked field.
  EXPECT_FALSE(row(store, "00000006").PASSWORD.contains(scrambled("JEAN PIERRE")));
  ASSERT_EQ(store.hashes.count("00000006"), 1u);
  const QByteArray hash = store.hashes["00000006"];
  EXPECT_TRUE(hash.startsWith("$argon2id$"));
  // Neither the typed text nor its cleaned form may appear in the stored hash.
  EXPECT_FALSE(hash.contains("JEANPIERRE"));

  // From now on the hash decides; the marked PASSWORD no longer admits an empty field.
  EXPECT_FALSE(login(s, store, "00000006", "").admitted);
  EXPECT_FALSE(login(s, store, "00000006", "JEAN").admitted);
  EXPECT_TRUE(login(s, store, "00000006", "JeanPierre").admitted);
  // A later successful login keeps the stored hash as it was; it is checked, not written again.
  EXPECT_EQ(store.hashes["00000006"], hash);
}

TEST(Login, ALostHashRefusesTheLoginAndSendsToAnAdministrator) {
  const QString refused = QString::fromLatin1(kHashLostMessage);
  struct Case {
    const char* name;
    std::function<void(MemoryLoginStore&)> lose;
  };
  // Both a hash row that is gone and one cut short leave a marked person without a usable hash.
  const Case cases[] = {
      {"the hash row gone (table removed, row deleted)", [](MemoryLoginStore& s) { s.hashes.erase("00000006"); }},
      {"the hash damaged", [](MemoryLoginStore& s) { s.hashes["00000006"] = "$argon2id$v=19$m=65536,t=2"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLoginStore store = people();
    AppState s;
    // The first login moves the password into a hash, so that c.lose() has a hash to destroy.
    ASSERT_TRUE(login(s, store, "00000006", "BRAVO").admitted);  // migrated
    c.lose(store);
    const auto before = store.hashes;
    // Even the right password, or an empty field, must be refused, and the store must stay exactly
    // as it was.
    for (const char* typed : {"", "BRAVO", "wrong"}) {
      SCOPED_TRACE(typed);
      const LoginResult r = login(s, store, "00000006", typed);
      EXPECT_FALSE(r.admitted);
      ASSERT_EQ(r.notices.size(), 1u);
      EXPECT_EQ(r.notices[0].text, refused);
      EXPECT_EQ(r.notices[0].kind, NoticeKind::Warning);
      EXPECT_EQ(store.hashes, before);  // no empty-password hash slipped in
      EXPECT_TRUE(marksPasswordInHashTable(row(store, "00000006").PASSWORD));
    }
  }
}

TEST(Login, NoPasswordIsAStateOfItsOwn) {
  MemoryLoginStore store = people();
  AppState s;
  // Never had one: an empty field, once, turns it into the recorded state.
  ASSERT_TRUE(login(s, store, "00000011", "").admitted);
  ASSERT_EQ(store.hashes.count("00000011"), 1u);
  EXPECT_EQ(store.hashes["00000011"], QByteArray());
  EXPECT_TRUE(marksPasswordInHashTable(row(store, "00000011").PASSWORD));
  EXPECT_TRUE(login(s, store, "00000011", "").admitted);
  const LoginResult typed = login(s, store, "00000011", "x");
  EXPECT_FALSE(typed.admitted);
  ASSERT_EQ(typed.notices.size(), 1u);
  EXPECT_EQ(typed.notices[0].text, kPasswordRefusedMessage);
  // ...and that state lost is a lost hash, not an open door.
  store.hashes.erase("00000011");
  const LoginResult lost = login(s, store, "00000011", "");
  EXPECT_FALSE(lost.admitted);
  ASSERT_EQ(lost.notices.size(), 1u);
  EXPECT_EQ(lost.notices[0].text, kHashLostMessage);
}

TEST(Login, NoScrambledPasswordLooksLikeTheMark) {
  // Scrambling stops at a zero byte, which the mark holds.
  for (const char* typed : {"", "A", "PASSHASH", "ZZZZZZZZZZZZZZZ"})
    EXPECT_FALSE(marksPasswordInHashTable(scrambled(typed))) << typed;
  // Trailing blanks, as a fixed-width field pads them, still count as the mark; an empty value is
  // not the mark.
  EXPECT_TRUE(marksPasswordInHashTable(kPasswordInHashTable + QByteArray(6, ' ')));
  EXPECT_FALSE(marksPasswordInHashTable(QByteArray()));
}

TEST(Login, StaffRowsThatCannotBeReadStopTheLoginInsteadOfARequestersMenu) {
  // Statusem turns unreadable only once `broken` is set, so the same store can be repaired in the
  // middle of the test.
  struct Unreadable : MemoryLoginStore {
    bool broken = false;
    std::vector<StatusRow> statusRows() override {
      if (broken) throw xbase::Error(xbase::ErrorCode::Corrupt, "table statusem.dbf is damaged");
      return MemoryLoginStore::statusRows();
    }
  };
  Unreadable store;
  // Copies the shared test rows into the MemoryLoginStore part of the derived store, leaving
  // `broken` as it is.
  static_cast<MemoryLoginStore&>(store) = people();
  store.broken = true;
  AppState s;
  const ClientRow boss = row(store, "00000006");
  // The pick could not read his role: it says so and leaves the default.
  EXPECT_FALSE(pickPerson(s, store, boss));
  // A pick that cannot read staff rows leaves the default role "C".
  EXPECT_EQ(s.StatutUsager, "C");
  const auto r = pressOk(s, store, listText(boss, s.ListeParNom), boss, "BRAVO");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.message().contains("statusem")) << r.message().toStdString();
  // The failed OK must not fall back to the requester's detail "Request" that a person without a
  // staff row gets.
  EXPECT_NE(s.CodeServiceDetail, "Request");

  // Readable again, the same OK gives him his own role whatever the pick left.
  store.broken = false;
  // OK reads the staff rows again itself, so it does not depend on what the failed pick left in
  // the state.
  const auto again = pressOk(s, store, listText(boss, s.ListeParNom), boss, "BRAVO");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->admitted);
  EXPECT_EQ(s.StatutUsager, "D");
  EXPECT_EQ(s.CodeService, "A01");
}

TEST(Login, UpperCasingStaysInCp1252) {
  // ß has no capital of the same length: it stays.
  EXPECT_EQ(normalisedPassword(QString::fromUtf8("straße")), QByteArray("STRA\xDF"
                                                                        "E"));
  // Hyphen and blank are dropped; ô becomes the single byte \xD4 and é becomes E.
  EXPECT_EQ(normalisedPassword(QString::fromUtf8("ô-é b")), QByteArray("\xD4"
                                                                       "EB"));
}

// The list's order stated as a sort in memory: the upper-cased fields,
// each padded (or cut) to its width, ties in table order.
QStringList sortedNumbers(const std::vector<ClientRow>& rows, bool byName) {
  // Cuts to the field's width before padding, so the pad length width - b.size() is never
  // negative.
  auto padded = [](const QString& v, int width) {
    QByteArray b = cp1252::fromUnicode(v).left(width);
    return b + QByteArray(width - b.size(), ' ');
  };
  auto key = [&](const ClientRow& r) {
    return cp1252::upper(byName ? padded(r.L_NAME, 15) + padded(r.F_NAME, 15)
                                : padded(r.COMPAGNY, 40) + padded(r.L_NAME, 15) + padded(r.F_NAME, 15));
  };
  std::vector<ClientRow> sorted = rows;
  // stable_sort keeps table order among equal keys. "Abcdefghijklmnopq" and "Abcdefghijklmnoz"
  // share their first 15 letters once cut, so the first name decides: "A" puts 00000029 before
  // 00000028 ("Z").
  std::stable_sort(sorted.begin(), sorted.end(), [&](const ClientRow& a, const ClientRow& b) { return key(a) < key(b); });
  QStringList numbers;
  for (const ClientRow& r : sorted) numbers << r.CLIENT_NUM;
  return numbers;
}

QStringList listedNumbers(xbase::Dataset& list) {
  QStringList numbers;
  // Trimmed because the dataset's character values can come back padded, while CLIENT_NUM in the
  // rows is not.
  for (list.first(); !list.eof(); list.next()) numbers << list.text("CLIENT_NUM").trimmed();
  return numbers;
}

TEST(Login, TheListsIndexOrderIsTheNamesSortedAsTheyRead) {
  MemoryLoginStore store = people();
  const auto add = [&](const char* num, const char* last, const char* first, const char* company) {
    // The names are set afterwards from UTF-8, so that accented and ß names reach the store as
    // those characters.
    store.clientRows.push_back(person(num, "", "", "", ""));
    ClientRow& r = store.clientRows.back();
    r.L_NAME = QString::fromUtf8(last);
    r.F_NAME = QString::fromUtf8(first);
    r.COMPAGNY = QString::fromUtf8(company);
  };
  // Case mixed, accents (after Z in the code page), a sharp s that has no
  // capital, homonyms and names alike in their first 15 letters (both kept
  // in table order), a name longer than its field, nobody's name at all.
  add("00000020", "de Vries", "anna", "org");
  add("00000021", "DE VRIES", "Anna", "Org");
  add("00000022", "Émile", "Zoé", "Ärzte");
  add("00000023", "Eve", "", "arzte");
  add("00000024", "Strauß", "Jo", "");
  add("00000025", "STRAUSS", "Jo", "");
  add("00000026", "Martin", "Paul", "Org");
  add("00000027", "Martin", "Paul", "Org");
  add("00000028", "Abcdefghijklmnopq", "Z", "Org");
  add("00000029", "Abcdefghijklmnoz", "A", "Org");
  add("00000030", "", "", "");
  // The dataset must give the same order as the in-memory sort, both by name (last, first) and by
  // company (company, last, first).
  for (const bool byName : {true, false}) {
    SCOPED_TRACE(byName ? "by name" : "by company");
    auto list = openPeople(store, byName);
    ASSERT_TRUE(list) << list.message().toStdString();
    EXPECT_EQ(listedNumbers(*list.value()), sortedNumbers(store.clientRows, byName));
  }
  EXPECT_EQ(listText(store.clientRows[0], true), "Admin Ada ( Org )");
  EXPECT_EQ(listText(store.clientRows[0], false), "Org,  Ada   Admin");
  // A person with no names at all gives an empty line in the by-name list.
  EXPECT_EQ(listText(ClientRow{}, true), "");
}

// A shared data folder with a local installation, for what OK leaves on disk.
class SharedFolder : public ::testing::Test {
 protected:
  // Builds a shared data folder and a local installation under a temporary directory. It also
  // writes a local messenger setup file, which OK may copy to the shared folder for an accepted
  // director or administrator.
  void SetUp() override {
    s.DisqueData = dir.path() + "/share/";
    s.DisqueLocal = dir.path() + "/local/";
    QDir().mkpath(s.DisqueData + "Velmor/DATA53/Rezuzezov");
    QDir().mkpath(s.DisqueLocal + "Velmor/INI");
    QDir().mkpath(s.DisqueLocal + "Velmor/ZodeR/Rezuzezov");
    // CheminData is derived from the shared disk, so sharedSetup() lies inside the share.
    s.CheminData = AppState::dataFolderUnder(s.DisqueData);
    s.NomOrdinateur = "WS1";
    s.UsagerWindows = "alice";
    s.ModeReseau = true;
    testing::writeFile(localSetup(), "new setup");
  }
  QString localSetup() const { return s.DisqueLocal + "Velmor/ZodeR/Rezuzezov/Install Rezuzezov.exe"; }
  QString sharedSetup() const { return s.CheminData + "Rezuzezov/Install Rezuzezov.exe"; }
  platform::IniFile usersIni() const {
    return platform::IniFile::load(s.DisqueLocal + "Velmor/INI/USERS.INI");
  }

  QTemporaryDir dir;
  AppState s;
  MemoryLoginStore store = people();
};

TEST_F(SharedFolder, WrongPasswordStillRecordsThePickButCopiesNothing) {
  const LoginResult r = login(s, store, "00000006", "nope");
  EXPECT_FALSE(r.admitted);
  // The pick is recorded in the local USERS.INI before the password is checked: the computer's
  // last person and the user's network drive.
  EXPECT_EQ(usersIni().readString("Computer User", "WS1", ""), "00000006");
  EXPECT_EQ(usersIni().readString("NetWorkDrive", "alice", ""), s.DisqueData.toUtf8());
  EXPECT_FALSE(QFileInfo::exists(sharedSetup()));
  EXPECT_EQ(r.notices.size(), 1u);
}

TEST_F(SharedFolder, MessengerSetupCopiedAfterAnAcceptedDirector) {
  // A requester or employee never copies it.
  EXPECT_TRUE(login(s, store, "00000007", "echo").admitted);
  EXPECT_FALSE(QFileInfo::exists(sharedSetup()));

  const LoginResult r = login(s, store, "00000006", "bravo");
  ASSERT_TRUE(r.admitted);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_TRUE(
      r.notices[0].text.startsWith("The new setup file of \"Velmorant Rezuzezov\"\r\nhas been copied in :"));
  EXPECT_EQ(testing::readFile(sharedSetup()), "new setup");
  // Not newer any more: nothing to say the next time.
  EXPECT_TRUE(login(s, store, "00000006", "bravo").notices.empty());
}

TEST_F(SharedFolder, MessengerSetupFailureIsReported) {
  // A file where the shared folder should be: the copy cannot go there.
  QDir(s.CheminData).rmdir("Rezuzezov");
  testing::writeFile(s.CheminData + "Rezuzezov", "in the way");
  const LoginResult r = login(s, store, "00000005", "alpha");
  ASSERT_TRUE(r.admitted);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0].kind, NoticeKind::Error);
  EXPECT_TRUE(r.notices[0].text.contains("could not be copied"));
}

TEST_F(SharedFolder, ShowingSteps) {
  store.card = EnregistRow{"Org", "1 Main St", "Town", "DB2"};
  QDir().mkpath(s.CheminData + "INI");
  testing::writeFile(
      s.CheminData + "INI/alice.INI",
      "[Screen]\r\nTop =40\r\nLeft =50\r\n[USER VAR]\r\nByCompagny =0\r\n[Lang]\r\nNoLang =1\r\n");
  ShowResult r = prepareShow(s, store).value();
  EXPECT_FALSE(r.endProgram);
  EXPECT_EQ(s.HautFenetre, 40);
  EXPECT_EQ(s.GaucheFenetre, 50);
  EXPECT_FALSE(s.ListeParNom);
  EXPECT_EQ(s.NoLangue, 1);
  EXPECT_EQ(s.CodeLangue, "FR");
  EXPECT_EQ(s.DossierRapports, "Velmor/Report/FR/Letter/");
  EXPECT_EQ(s.LigneOrganisation, "Org, 1 Main St, Town.");
  EXPECT_FALSE(r.practiceAvailable);

  QDir().mkpath(s.DisqueLocal + "Velmor/DataDemo/Demo2");
  // A practice dataset is offered only once Demo2 holds a REQUEST.DBF file.
  testing::writeFile(s.DisqueLocal + "Velmor/DataDemo/Demo2/REQUEST.DBF", "x");
  EXPECT_TRUE(prepareShow(s, store)->practiceAvailable);

  // A card whose data version differs from the program's ends the program, with one notice naming
  // both versions.
  store.card->VER_DATA = "DB3";
  r = prepareShow(s, store).value();
  EXPECT_TRUE(r.endProgram);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_TRUE(r.notices[0].text.contains("Velmorant = DB2  Database = DB3"));
}

TEST_F(SharedFolder, FirstRunCardWhenTheSharedDatabaseHasNone) {
  int shown = 0;
  // The first-run card is shown only when the shared database has no card. Its callback writes the
  // card, which is then read to build LigneOrganisation.
  ASSERT_TRUE(prepareShow(s, store, [&] {
    ++shown;
    store.card = EnregistRow{"New", "Road", "City", "DB2"};
  }));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(s.LigneOrganisation, "New, Road, City.");  // read once the card has written it

  // A practice folder never shows the first-run card, even with no card at all.
  s.CheminData = s.DisqueLocal + "Velmor/DataDemo/Demo1/";  // practice: never the first-run card
  store.card.reset();
  ASSERT_TRUE(prepareShow(s, store, [&] { ++shown; }));
  EXPECT_EQ(shown, 1);
}

TEST_F(SharedFolder, OlderInstallationNoticeOnce) {
  testing::writeFile(
      (QDir().mkpath(s.DisqueData + "Velmor/DATA5"), s.DisqueData + "Velmor/DATA5/REQUEST.DBF"), "x");
  auto first = olderInstallationCheck(s);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->text.startsWith("NOTE TO REGISTRED CUSTOMERS"));
  EXPECT_EQ(
      platform::IniFile::load(s.DisqueData + "Velmor/DATA5/OLD.INI").readString("Old version", "DATA", ""),
      "DB2");
  // The first notice writes OLD.INI, and that is enough to silence every later check.
  EXPECT_FALSE(olderInstallationCheck(s));
}

}  // namespace
}  // namespace velm::shell
