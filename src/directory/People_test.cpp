/*
 * Tests the person rules over a real data folder built in a temporary directory: numbering, the
 * stamps of a save, the password boxes and who may set a password, the red marks, company picks,
 * deleting, a locked row, the closing steps and the read-only card with its note. The fixture
 * builds the folder and a table-backed login store, and opens `clients` ordered by NOM_PRE.
 * Helpers save a new card in mode 'N', reopen a stored row in mode 'M' as the list does, and ask
 * the login whether a typed password is accepted. Tests that loop over cases call SetUp again, so
 * each case starts from a new folder.
 */
#include "directory/People.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/vlmfonctions.h"
#include "schema/datafolder.h"
#include "shell/core/Login.h"
#include "shell/core/TableLoginStore.h"

namespace velm::directory {
namespace {

using shell::AppState;
using xbase::Dataset;

// A data folder as the first run leaves it: the administrator "00000005"
// (staff row "A"), the organisation "00000001" and the reserved company.
class PeopleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    folder = dir->path() + "/";
    schema::buildDataFolder(folder);
    store = std::make_unique<shell::TableLoginStore>(folder);
    state.CheminData = folder;
    // These two values are what a save writes into LOG_COMPUT and LOG_NAME, as SavingStampsTheRow
    // checks.
    state.NomOrdinateur = "BENCH-7";
    state.UsagerWindows = "jdoe";
    // Rows are still found by CLIENT_NUM through locate, whatever the NOM_PRE order.
    clients = open("clients", "NOM_PRE");
  }

  // The tag is set only after open, and the cursor is then moved to the first row; an empty tag
  // leaves the dataset's default order.
  std::unique_ptr<Dataset> open(const QString& table, const QString& tag = {}) {
    auto d = std::make_unique<Dataset>();
    d->setDatabasePath(folder);
    d->setTableName(table);
    d->open();
    if (!tag.isEmpty()) d->setIndexTag(tag);
    d->first();
    return d;
  }

  // A new card filled as a requester of the reserved company fills it.
  void fillNew(const QString& last, const QString& first) {
    // append puts the dataset in insert. The reserved company number spares the new row the
    // workgroup and workplace marks.
    clients->append();
    clients->setText("L_NAME", last);
    clients->setText("F_NAME", first);
    clients->setText("COMPAGNY", " Autre / Other");
    clients->setText("COMP_NUMB", kOtherCompany);
  }

  // With the default boxes, both empty and unchanged, a new card is saved with no password. On a
  // failed rule, a default SaveResult (kind Nothing) is returned, so the caller's check on kind
  // fails too.
  SaveResult saveNew(const QString& last, const QString& first,
                     const PasswordBoxes& boxes = {"", "", false}) {
    state.ModeFiche = "N";
    fillNew(last, first);
    auto r = saveCard(state, *clients, *store, boxes, true);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return r.ok() ? r.value() : SaveResult{};
  }

  // Opens the card of `num` in mode 'M' as the list does.
  void modify(const QString& num) {
    ASSERT_TRUE(clients->locate({"CLIENT_NUM"}, {num}));
    state.ModeFiche = "M";
    state.NoClientChoisi = num;
    clients->edit();
  }

  // Asks the login store directly. AcceptedAndMigrated also counts, since either answer lets the
  // person in. A missing person fails the test instead of quietly returning false.
  bool logsIn(const QString& num, const QString& typed) {
    for (const auto& row : store->clients())
      if (row.CLIENT_NUM == num) {
        const auto check = shell::checkPassword(*store, row, typed);
        return check == shell::PasswordCheck::Accepted || check == shell::PasswordCheck::AcceptedAndMigrated;
      }
    ADD_FAILURE() << "no person " << num.toStdString();
    return false;
  }

  std::unique_ptr<QTemporaryDir> dir;
  QString folder;
  AppState state;
  std::unique_ptr<shell::TableLoginStore> store;
  std::unique_ptr<Dataset> clients;
};

// The first-run administrator is 00000005, so the first new person is 00000006. Once 00000006 is
// deleted, the next is 00000007 and not 00000006 again, because the allocator counts deleted rows.
TEST_F(PeopleTest, NewPeopleAreNumberedAfterTheHighestNumberEvenADeletedOne) {
  EXPECT_EQ(saveNew("Tremblay", "Ana").kind, SaveResult::Saved);
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("CLIENT_NUM")), "00000006");
  EXPECT_EQ(state.NoClientChoisi, "00000006");
  EXPECT_EQ(state.ModeFiche, "M");
  EXPECT_EQ(clients->state(), xbase::DatasetState::Edit);  // the card goes on editing its row

  // Saved again: the same row is changed, no second number.
  clients->setText("FUNCTION", "Clerk");
  // The placeholder in both boxes, untouched, keeps the stored password, so only FUNCTION changes.
  ASSERT_TRUE(
      saveCard(state, *clients, *store, {kPasswordPlaceholder, kPasswordPlaceholder, false}, true).ok());
  // cancel ends the edit that saveCard leaves open.
  clients->cancel();

  ASSERT_TRUE(clients->locate({"CLIENT_NUM"}, {"00000006"}));
  clients->remove();
  EXPECT_EQ(saveNew("Roy", "Luc").kind, SaveResult::Saved);
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("CLIENT_NUM")), "00000007");
  clients->cancel();

  // The scan visits only live rows: the removed 00000006 is not counted.
  int rows = 0;
  for (clients->first(); !clients->eof(); clients->next()) ++rows;
  EXPECT_EQ(rows, 2);  // the administrator and Luc Roy
}

TEST_F(PeopleTest, SavingStampsTheRowAndSetsTheRoleOfANewPersonOnly) {
  saveNew("Tremblay", "Ana");
  // A person with no staff row gets the requester letter "C".
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("USER_TYPE")), "C");
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("LOG_COMPUT")), "BENCH-7");
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("LOG_NAME")), "jdoe");
  EXPECT_EQ(clients->text("CHARGE"), "T");
  clients->cancel();

  // The administrator's card changed by himself: his role letter stays.
  ASSERT_TRUE(clients->locate({"CLIENT_NUM"}, {"00000005"}));
  clients->edit();
  // His USER_TYPE is written as "A" first, so the test can show that a later save of his card
  // leaves it alone.
  clients->setText("USER_TYPE", "A");
  clients->post();
  // The logged-in user is the card's own person, which is why EmailUsager follows the saved EMAIL.
  state.NoClient = "00000005";
  modify("00000005");
  clients->setText("EMAIL", "boss@example.org");
  const auto r = saveCard(state, *clients, *store, {kPasswordPlaceholder, kPasswordPlaceholder, false}, true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->kind, SaveResult::Saved);
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("USER_TYPE")), "A");
  EXPECT_EQ(state.EmailUsager, "boss@example.org");  // his own card
}

TEST_F(PeopleTest, PasswordBoxesOnSave) {
  struct Case {
    const char* what;
    PasswordBoxes boxes;
    const char* message;      // refused with it; empty when saved
    const char* acceptedNow;  // a password the login takes afterwards
    const char* refusedNow;   // one it refuses
  };
  // Each case is checked by logging in afterwards: "new pass" is accepted when typed as "NEW
  // PASS", and the 33-character prefix of the 35-character password is refused, so nothing is cut
  // to a fixed length.
  const Case cases[] = {
      {"placeholder kept, Escape typed in it", {"********", "********", true}, "", "old", "********"},
      {"a new password", {"new pass", "new pass", true}, "", "NEW PASS", "old"},
      {"both emptied", {"", "", true}, "", "", "old"},
      {"delimiters only", {"***", "***", true}, kEmptyPasswordMessage, "old", ""},
      {"boxes differ", {"one", "two", true}, kPasswordsDifferMessage, "old", "one"},
      {"no length limit once hashed",
       {"a password much longer than fifteen", "a password much longer than fifteen", true},
       "",
       "A PASSWORD MUCH LONGER THAN FIFTEEN",
       "A PASSWORD MUCH LONGER THAN FIFTE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, then Ana saved with "old" and reopened with rowChanged false, so
    // only the boxes decide the outcome.
    SetUp();
    saveNew("Tremblay", "Ana", {"old", "old", true});
    clients->cancel();
    modify("00000006");
    const auto r = saveCard(state, *clients, *store, c.boxes, false);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->message, QString::fromLatin1(c.message));
    // An empty expected message means the save went through.
    EXPECT_EQ(r->kind, *c.message ? SaveResult::Refused : SaveResult::Saved);
    EXPECT_TRUE(logsIn("00000006", c.acceptedNow));
    EXPECT_FALSE(logsIn("00000006", c.refusedNow));
    for (const auto& row : store->clients())
      if (row.CLIENT_NUM == "00000006") {
        // Kept, new and cleared passwords all leave PASSWORD marked as held in the hash table.
        EXPECT_TRUE(shell::marksPasswordInHashTable(row.PASSWORD));
      }
    clients->cancel();
  }
}

TEST_F(PeopleTest, ANewCardWithBothBoxesEmptyHasNoPassword) {
  saveNew("Tremblay", "Ana");
  EXPECT_TRUE(logsIn("00000006", ""));
  EXPECT_FALSE(logsIn("00000006", "x"));
}

// 00000005 holds the administrator's staff row "A"; 00000006 holds none. The cases cover both
// kinds of card, edited by the administrator, by the requester and by nobody.
TEST_F(PeopleTest, AStaffMembersPasswordIsSetOnlyByAnAdministratorOrHimself) {
  saveNew("Tremblay", "Ana");  // "00000006", a requester
  clients->cancel();
  struct Case {
    const char* user;
    const char* person;
    bool allowed;
  };
  // An empty NoClient counts as nobody logged in: this may not set a staff member's password, but
  // may set a requester's.
  const Case cases[] = {
      {"00000006", "00000005", false},  // a requester on the administrator's card
      {"", "00000005", false},          // nobody logged in
      {"00000005", "00000005", true},   // the administrator himself
      {"00000005", "00000006", true},   // an administrator on anyone's card
      {"00000006", "00000006", true},   // a requester on his own
      {"", "00000006", true},           // a requester's card, whoever edits it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " on " + c.person);
    state.NoClient = c.user;
    modify(c.person);
    const auto r = saveCard(state, *clients, *store, {"secret", "secret", true}, false);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->kind, c.allowed ? SaveResult::Saved : SaveResult::Refused);
    if (!c.allowed) {
      EXPECT_EQ(r->message, kPasswordRightsMessage);
    }
    // Logging in afterwards shows that a refused save wrote no password.
    EXPECT_EQ(logsIn(c.person, "secret"), c.allowed);
    clients->cancel();
  }
}

// An untouched new card, saved with rowChanged false, is refused with all five marks. Company
// 00000001 is not the reserved one, so it still needs a workgroup and a workplace. Picking the
// reserved company clears every mark and lets the save through.
TEST_F(PeopleTest, MarksRefuseTheSaveAndTheReservedCompanyNeedsNoWorkgroupOrWorkplace) {
  state.ModeFiche = "N";
  clients->append();
  const auto nothing = saveCard(state, *clients, *store, {}, false);
  ASSERT_TRUE(nothing.ok());
  EXPECT_EQ(nothing->kind, SaveResult::Refused);  // a new card saved untouched
  EXPECT_EQ(nothing->message, kRedXMessage);
  EXPECT_EQ(nothing->marks, (Marks{true, true, true, true, true}));

  auto companies = open("comp_cli", "CUST_NAME");
  ASSERT_TRUE(companies->locate({"CUST_NUM"}, {"00000001"}));
  clients->setText("L_NAME", "Roy");
  clients->setText("F_NAME", "Luc");
  EXPECT_FALSE(pickCompany(*clients, *companies).hidePickers);
  EXPECT_EQ(mandatoryMarks(*clients), (Marks{false, false, false, true, true}));
  const auto missing = saveCard(state, *clients, *store, {}, true);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->kind, SaveResult::Refused);

  ASSERT_TRUE(companies->locate({"CUST_NUM"}, {kOtherCompany}));
  const CompanyPick other = pickCompany(*clients, *companies);
  EXPECT_TRUE(other.hidePickers);
  EXPECT_FALSE(other.askAddress);
  EXPECT_EQ(mandatoryMarks(*clients), Marks{});
  EXPECT_EQ(saveCard(state, *clients, *store, {}, true)->kind, SaveResult::Saved);
}

// The company gets an address first, so that the copy can be seen. Its PHONE_OFF lands in the
// card's PHONE_OFFI, since the two tables name the field differently.
TEST_F(PeopleTest, PickingACompanyCopiesItsAddressOnlyIntoAnEmptyOne) {
  auto companies = open("comp_cli", "CUST_NAME");
  ASSERT_TRUE(companies->locate({"CUST_NUM"}, {"00000001"}));
  companies->edit();
  companies->setText("ADRESS", "12 Main St");
  companies->setText("CITY", "Laval");
  companies->setText("PHONE_OFF", "5145550101");
  companies->post();

  state.ModeFiche = "N";
  clients->append();
  // The card's address is empty, so the address comes along with no question.
  const CompanyPick first = pickCompany(*clients, *companies);
  EXPECT_FALSE(first.askAddress);
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("ADRESS")), "12 Main St");
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("CITY")), "Laval");
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("PHONE_OFFI")), "5145550101");
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("COMP_NUMB")), "00000001");

  clients->setText("ADRESS", "1 Elm Rd");
  EXPECT_TRUE(pickCompany(*clients, *companies).askAddress);
  EXPECT_EQ(platform::withoutTrailingBlanks(clients->text("ADRESS")), "1 Elm Rd");  // until the user says Yes
}

// The administrator's single "A" row blocks his deletion, and his row stays. Ana, with no staff
// row, is deleted.
TEST_F(PeopleTest, DeleteIsRefusedForAnyoneWithAStaffRow) {
  saveNew("Tremblay", "Ana");
  clients->cancel();

  ASSERT_TRUE(clients->locate({"CLIENT_NUM"}, {"00000005"}));
  const QString question = deleteQuestion(*clients);
  EXPECT_TRUE(question.startsWith("Do you want to delete the following client?\r\n\r\n"));
  const auto staff = deletePerson(*clients, *store);
  ASSERT_TRUE(staff.ok());
  EXPECT_FALSE(staff->deleted);
  ASSERT_EQ(staff->staffRows.size(), 1u);
  EXPECT_EQ(staff->staffRows[0].STATUS, "A");
  EXPECT_TRUE(clients->locate({"CLIENT_NUM"}, {"00000005"}));

  ASSERT_TRUE(clients->locate({"CLIENT_NUM"}, {"00000006"}));
  // The company text keeps its leading blank inside the parentheses, since kDeleteQuestion puts it
  // there as stored.
  EXPECT_EQ(deleteQuestion(*clients),
            "Do you want to delete the following client?\r\n\r\nTremblay, Ana ( Autre / Other)");
  const auto plain = deletePerson(*clients, *store);
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain->deleted);
  EXPECT_FALSE(clients->locate({"CLIENT_NUM"}, {"00000006"}));
}

// A second Table handle on the same file holds the record lock. saveCard then fails with a message
// naming the table, and the dataset stays in edit so the user can try again.
TEST_F(PeopleTest, ARowLockedElsewhereIsAMessageAndTheCardStaysInEdit) {
  modify("00000005");
  clients->setText("FUNCTION", "Head");
  auto other = xbase::Table::open(clients->table().path());
  other->lockRecord(clients->recno());
  const auto r = saveCard(state, *clients, *store, {kPasswordPlaceholder, kPasswordPlaceholder, false}, true);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.message().contains("clients", Qt::CaseInsensitive)) << r.message().toStdString();
  EXPECT_EQ(clients->state(), xbase::DatasetState::Edit);
  other->unlockRecord(clients->recno());
}

// When nothing changed, the card closes even with marks on a new card. Marks count only once
// something changed, and then the mode chooses between the red X and the quit question.
TEST(PeopleClose, TheQuestionsOfClosing) {
  const Marks none, some{true, false, false, false, false};
  struct Case {
    bool newCard, changed;
    Marks marks;
    PersonCloseStep step;
  };
  const Case cases[] = {
      {false, false, none, PersonCloseStep::Close},       {true, false, some, PersonCloseStep::Close},
      {false, true, some, PersonCloseStep::StayWithRedX}, {true, true, some, PersonCloseStep::AskQuitUnsaved},
      {false, true, none, PersonCloseStep::AskSave},      {true, true, none, PersonCloseStep::AskSave},
  };
  for (const Case& c : cases) EXPECT_EQ(personCloseStep(c.newCard, c.changed, c.marks), c.step);
  EXPECT_TRUE(closeNeedsDifferQuestion({"a", "b", true}));
  EXPECT_FALSE(closeNeedsDifferQuestion({"a", "a", true}));
}

// The office, workgroup and city are saved onto Ana's row and then read back through a second,
// untagged dataset, as the read-only card finds its person.
TEST_F(PeopleTest, TheReadOnlyCardAndItsNote) {
  saveNew("Tremblay", "Ana");
  clients->setText("OFFICE_NUM", "00000003");
  clients->setText("OFFICE_NAM", "Hall B");
  clients->setText("DEPARTEMEN", "Accounts");
  clients->setText("CITY", "Laval");
  clients->setText("ETAT", "QC");
  ASSERT_TRUE(
      saveCard(state, *clients, *store, {kPasswordPlaceholder, kPasswordPlaceholder, false}, true).ok());
  clients->cancel();

  auto main = open("clients");
  ASSERT_TRUE(locatePerson(*main, "00000006", true).value());
  // For a client, the workgroup is shown; the service name and company are used only for an
  // employee's card. The two cards also space the name and office lines differently.
  const ReadOnlyCard client = readOnlyCard(*main, false, "Buildings", "Org");
  EXPECT_EQ(client.caption, "Client information");
  EXPECT_EQ(client.nameLine, "Tremblay, Ana   ( Autre / Other)");
  EXPECT_EQ(client.serviceLabel, "Workgroup :");
  EXPECT_EQ(client.serviceLine, "Accounts");
  EXPECT_EQ(client.officeLine, "00000003 (Hall B)");
  EXPECT_EQ(client.cityLine, "Laval (QC)");
  const ReadOnlyCard employee = readOnlyCard(*main, true, "Buildings", "Org");
  EXPECT_EQ(employee.caption, "Internal employee information");
  EXPECT_EQ((std::tuple{employee.red, employee.green, employee.blue}), (std::tuple{216, 205, 131}));
  EXPECT_EQ(employee.serviceLine, "Buildings  (Org)");
  EXPECT_EQ(employee.officeLine, "00000003   (Hall B)");

  main->edit();
  // With the reserved workplace, the office line shows only the workplace name and no number.
  main->setText("OFFICE_NUM", kReservedWorkplace);
  main->post();
  EXPECT_EQ(readOnlyCard(*main, true, "", "").officeLine, "Hall B");

  const QString note = "{\\rtf1\\ansi Reads {\\b bold}}";
  // saveNote posts at once and leaves the dataset in Browse. A third dataset confirms that the
  // note reached the file. A missing person is a false value, not a failed result.
  ASSERT_TRUE(saveNote(*main, note).ok());
  EXPECT_EQ(main->state(), xbase::DatasetState::Browse);
  auto again = open("clients");
  ASSERT_TRUE(locatePerson(*again, "00000006", true).value());
  EXPECT_EQ(platform::withoutTrailingBlanks(again->text("NOTE_G")), note);
  EXPECT_FALSE(locatePerson(*again, "00000099", true).value());
}

}  // namespace
}  // namespace velm::directory
