/*
 * Drives the people windows (the staff list TAdminClient1er, the editable card TClientFiche and
 * the read-only card TClientFicheDet) with Qt Test clicks and keys, answers to their questions
 * queued in `dialogs` before the action that asks, and checks of the stored rows through a
 * separate open of the clients table and through the login store. The PeopleWindows fixture builds
 * an empty data folder with the administrator 00000005 logged in and registers the shell and
 * directory windows; people it saves take 00000006, then 00000007. PeopleAsANewUser instead starts
 * the application over a seeded practice database and logs in through the login window, so menu
 * paths and index consistency are covered too. Windows are fetched by name from the shared
 * registry, and modal ones are handled in onModal callbacks armed before the click that shows
 * them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "directory/People.h"
#include "directory/Places.h"
#include "directory/WindowContracts.h"
#include "directory/ui/DirectoryWindows.h"
#include "directory/ui/TAdminClient1er.h"
#include "directory/ui/TClientFiche.h"
#include "directory/ui/TClientFicheDet.h"
#include "platform/drives.h"
#include "testing/testpdf.h"
#include "schema/datafolder.h"
#include "schema/demo.h"
#include "shell/core/AppState.h"
#include "shell/core/Login.h"
#include "shell/core/TableLoginStore.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TChoisirLangue.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/assistive.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/editmask.h"
#include "widgets/richmemo.h"
#include "xbase/cdx_index.h"

namespace velm::directory {
namespace {

using shell::appState;
using shell::windows;
using testing::onModal;
using testing::unnamedControls;
namespace windowName = shell::windowName;

// The live rows of `clients` whose `field` holds `value`.
int peopleWith(const QString& folder, const char* field, const QString& value) {
  // Counts by a full Scanner pass over the file instead of going through any window's dataset, so
  // it sees what was written; deleted rows are skipped and values trimmed before the comparison.
  auto t = openShared(folder, "clients");
  const int f = t->requireField(field);
  int n = 0;
  for (xbase::Scanner s(*t); s.next();) n += !s.view().deleted() && s.view().text(f).trimmed() == value;
  return n;
}

// The person `num` as the login reads him.
std::optional<shell::ClientRow> personOf(const QString& folder, const QString& num) {
  // Reads TableLoginStore::clients, the same rows the login window lists; nullopt when no row
  // carries that number.
  shell::TableLoginStore store(folder);
  for (const shell::ClientRow& row : store.clients())
    if (row.CLIENT_NUM == num) return row;
  return std::nullopt;
}

// True only for Accepted or AcceptedAndMigrated; an unknown number is false too. The tests check
// with uppercase text for passwords typed lowercase on the card, e.g. abc typed and ABC accepted.
bool logsIn(const QString& folder, const QString& num, const QString& typed) {
  shell::TableLoginStore store(folder);
  const auto row = personOf(folder, num);
  if (!row) return false;
  const auto check = shell::checkPassword(store, *row, typed);
  return check == shell::PasswordCheck::Accepted || check == shell::PasswordCheck::AcceptedAndMigrated;
}

// Chooses the row of a picker whose `field` holds `value`, in its drop-down.
void choose(widgets::LookupCombo* picker, const QString& field, const QString& value) {
  // Every row is scanned and the last match kept, so a duplicate value picks the later row; a
  // missing value fails the test before any popup opens. The pick goes through the popup grid and
  // Return, then waits up to 30 s for closeUp, so the combo's own close-up handling runs as for a
  // user.
  int row = -1;
  for (int i = 0; i < picker->lookupModel()->rowCount(); ++i)
    if (picker->lookupModel()->fieldValue(i, field).trimmed() == value) row = i;
  ASSERT_GE(row, 0) << value.toStdString();
  QSignalSpy closeUp(picker, &widgets::LookupCombo::closeUp);
  picker->showPopup();
  picker->grid()->setCurrentIndex(picker->lookupModel()->index(row, 0));
  QTest::keyClick(picker->grid(), Qt::Key_Return);
  ASSERT_TRUE(closeUp.wait(30000));
}

// Escape typed in `box`, its window active, as a user types it.
void escapeIn(QWidget* box) {
  // Qt gives keyboard focus only inside the active window, so activation comes before setFocus;
  // the Escape checks below depend on which box holds focus.
  QApplication::setActiveWindow(box->window());
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Escape);
}

class PeopleWindows : public testing::WindowTest {
 protected:
  // Each test gets a fresh data folder under the WindowTest root, with the administrator 00000005
  // at status A as the logged-in user; the windows named by builtElsewhere are created up front so
  // lookups by name find a window.
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::buildDataFolder(folder);
    shell::AppState& s = appState();
    s.CheminData = folder;
    s.UsagerWindows = "jdoe";
    s.NomOrdinateur = "STATION2";
    s.NoClient = "00000005";  // the administrator
    s.StatutUsager = "A";
    s.OptionsRecherche = true;
    shell::registerShellWindows();
    registerDirectoryWindows();
    for (const QString& name : windowName::builtElsewhere()) windows().create(name);
  }
  TAdminClient1er* list() const { return windows().get<TAdminClient1er>(windowName::AdminClient1er); }
  TClientFiche* card() const { return windows().get<TClientFiche>(windowName::ClientFiche); }
  TClientFicheDet* readOnly() const { return windows().get<TClientFicheDet>(windowName::ClientFicheDet); }
  // The list as the main menu opens it for staff.
  void openList() {
    // EcranAppelant names the caller the list returns to on closing; EachCallerGetsItsWindowBack
    // checks that Main brings the menu back.
    appState().EcranAppelant = windowName::Main;
    list()->prepareForMenu(22);
    list()->show();
  }
  // Moving the card's TClient moves the list too: list()->card() is this card, and a search typed
  // in the list shows up in card()->TClient. False when no row has that number.
  bool select(const QString& num) { return card()->TClient.locate({"CLIENT_NUM"}, {num}); }
  // A person of the reserved company typed on the open card, with the two
  // password boxes when given.
  void typeNewPerson(const QString& last, const QString& first, const QString& password = {},
                     const QString& confirm = {}) {
    // An empty password string types nothing, leaving the box as it was; names are typed lowercase
    // and stored capitalised, so roy is counted later as Roy.
    QTest::keyClicks(card()->DBELName, last);
    QTest::keyClicks(card()->DBEFName, first);
    choose(card()->wwDBLookCopagny, "CUST_NUM", kOtherCompany);
    QTest::keyClicks(card()->E_PASSWORD, password);
    QTest::keyClicks(card()->E_Confirm_Pass, confirm);
  }
  // A new person of the reserved company, saved from the list's new card.
  void addPerson(const QString& last, const QString& first) {
    // ModeFiche turns to "M" only after a save that succeeds, so the assertion catches a refusal
    // and prints the last dialog text; the card must be hidden again so the caller resumes on the
    // list.
    list()->B_New->click();
    typeNewPerson(last, first);
    card()->BSave->click();
    ASSERT_EQ(appState().ModeFiche, "M") << dialogs.lastText().toStdString();
    card()->B_Exit->click();
    ASSERT_FALSE(card()->isVisible());
  }

  QString folder;
};

TEST_F(PeopleWindows, RegisteredWithNamedControlsAndFittingTexts) {
  // For each window: its registry name is its objectName and no control is left unnamed. The as<>
  // checks below show which contract each window answers to.
  for (const char* name : {windowName::AdminClient1er, windowName::ClientFiche, windowName::ClientFicheDet}) {
    SCOPED_TRACE(name);
    auto* w = qobject_cast<QWidget*>(windows().find(name));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), name);
    EXPECT_EQ(unnamedControls(w), QStringList());
  }
  EXPECT_TRUE(windows().as<shell::MenuTarget>(windowName::AdminClient1er));
  EXPECT_TRUE(windows().as<shell::MenuTarget>(windowName::ClientFiche));
  EXPECT_TRUE(windows().as<shell::PhoneMaskClient>(windowName::ClientFiche));
  EXPECT_TRUE(windows().as<shell::AllWorkplacesChoice>(windowName::ClientFiche));
  EXPECT_TRUE(windows().as<shell::PersonCardViewer>(windowName::ClientFicheDet));
  EXPECT_TRUE(windows().as<shell::ReportTemplateClient>(windowName::ClientFicheDet));
  openList();
  EXPECT_TRUE(testing::textsFit(list()));
  // Opened from the menu, the list can be minimised, and the rights grid stays hidden until a
  // staff member's deletion is refused.
  EXPECT_TRUE(list()->Commands->btMinimize->isVisible());
  EXPECT_FALSE(list()->DBGridDroits->isVisible());
  list()->B_New->click();
  EXPECT_TRUE(card()->isVisible());
  EXPECT_FALSE(list()->isVisible());
  EXPECT_TRUE(testing::textsFit(card()));
  card()->PageControl->setCurrentIndex(1);
  EXPECT_TRUE(testing::textsFit(card()));
  card()->B_Exit->click();  // untouched: closes without a question
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_TRUE(list()->isVisible());
  ASSERT_TRUE(select("00000005"));
  // The read-only card is shown modally, so its check is armed before the TB_FicheClient click
  // that opens it for 00000005.
  onModal([](QWidget* w) {
    EXPECT_TRUE(testing::textsFit(w));
    w->close();
  });
  list()->TB_FicheClient->click();
}

TEST_F(PeopleWindows, CloseQuestionsOfANewCard) {
  openList();
  // The count is read from the card's dataset so the dropped new row can be shown to leave it
  // unchanged.
  const std::uint32_t before = card()->TClient.recordCount();
  list()->B_New->click();
  // A last name alone: the marks show; No keeps the card, Yes drops the row.
  QTest::keyClicks(card()->DBELName, "tremblay");
  dialogs.answerNo();
  card()->B_Exit->click();
  EXPECT_EQ(dialogs.lastText(), kQuitUnfinishedQuestion);
  EXPECT_TRUE(card()->isVisible());
  // Only the marks of fields still empty show: XNom hides once a last name is typed, while first
  // name, company and workgroup are marked; XNo stays hidden as well.
  EXPECT_FALSE(card()->XNom->isVisibleTo(card()));
  EXPECT_TRUE(card()->XPrenom->isVisibleTo(card()));
  EXPECT_TRUE(card()->XCompa->isVisibleTo(card()));
  EXPECT_TRUE(card()->XGroupe->isVisibleTo(card()));
  EXPECT_FALSE(card()->XNo->isVisibleTo(card()));
  dialogs.answerYes();
  card()->Exit1->trigger();  // File > Exit asks as the close button does
  EXPECT_FALSE(card()->isVisible());
  EXPECT_TRUE(list()->isVisible());
  // The dropped row is checked both in the dataset and by a scan of the file.
  EXPECT_EQ(card()->TClient.recordCount(), before);
  EXPECT_EQ(peopleWith(folder, "L_NAME", "Tremblay"), 0);

  // Complete, with differing passwords: Yes to saving asks whether to quit
  // without saving; No stays, Yes quits.
  dialogs.clear();
  list()->B_New->click();
  typeNewPerson("roy", "ana", "abc", "abd");
  // The answers are taken in question order: Yes to saving meets the differing passwords, which
  // asks whether to quit without saving, and No to that leaves the card open.
  dialogs.answerYes();
  dialogs.answerNo();
  escapeIn(card()->DBEFName);
  EXPECT_EQ(dialogs.texts(), (QStringList{kSaveBeforeQuitQuestion, kQuitDifferingQuestion}));
  EXPECT_TRUE(card()->isVisible());
  // The same two questions answered Yes and Yes close the card with nothing written.
  dialogs.answerYes();
  dialogs.answerYes();
  card()->B_Exit->click();
  EXPECT_FALSE(card()->isVisible());
  EXPECT_EQ(peopleWith(folder, "L_NAME", "Roy"), 0);

  // Agreeing passwords: Yes saves the new person, numbered, a requester.
  dialogs.clear();
  list()->B_New->click();
  typeNewPerson("roy", "ana", "abc", "abc");
  dialogs.answerYes();
  card()->B_Exit->click();
  EXPECT_FALSE(card()->isVisible());
  EXPECT_EQ(peopleWith(folder, "L_NAME", "Roy"), 1);
  // The new person takes the number after the administrator's 00000005.
  EXPECT_EQ(peopleWith(folder, "CLIENT_NUM", "00000006"), 1);
  EXPECT_EQ(personOf(folder, "00000006")->L_NAME, "Roy");
  // No password of any kind in the row: only the mark of one kept in passhash.
  EXPECT_TRUE(shell::marksPasswordInHashTable(personOf(folder, "00000006")->PASSWORD));
  EXPECT_TRUE(logsIn(folder, "00000006", "ABC"));
  // After the close, the shared dataset rests on the person just saved.
  EXPECT_EQ(list()->card()->TClient.text("CLIENT_NUM").trimmed(), "00000006");
}

TEST_F(PeopleWindows, APersonChangedElsewhereIsNamedAndReloadedNeverOverwritten) {
  openList();
  addPerson("Roy", "Ana");
  ASSERT_TRUE(select("00000006"));
  list()->BModify->click();
  {
    // Another station, with its own open of the table, moves her.
    xbase::Dataset other;
    other.setDatabasePath(folder);
    other.setTableName("clients");
    other.open();
    ASSERT_TRUE(other.locate({"CLIENT_NUM"}, {"00000006"}));
    other.edit();
    other.setText("CITY", "Levis");  // another field: kept
    other.setText("F_NAME", "Anna");
    other.post();
  }
  card()->DBEFName->selectAll();
  QTest::keyClicks(card()->DBEFName, "Ana-Marie");
  // The first save finds the conflict: only First name is listed, the field both sides changed,
  // and CITY changed only elsewhere is not. No to reloading keeps the typed text on screen and
  // writes none of it.
  dialogs.answerNo();
  card()->BSave->click();
  EXPECT_EQ(dialogs.lastText(),
            "This person has been changed at another workstation since you opened it:\r\n\r\n"
            "First name\r\n\r\nYour changes have not been saved.\r\n\r\n"
            "Would you like to reload it? Your changes will be lost.");
  EXPECT_EQ(card()->DBEFName->text(), "Ana-Marie");
  EXPECT_EQ(peopleWith(folder, "F_NAME", "Ana-Marie"), 0);
  // Yes reloads: the card now shows the other station's Anna and Levis, and the typed Ana-Marie is
  // gone.
  dialogs.answerYes();
  card()->BSave->click();
  EXPECT_EQ(card()->DBEFName->text(), "Anna");
  EXPECT_EQ(card()->DBECity->text(), "Levis");
  card()->DBEFName->selectAll();
  QTest::keyClicks(card()->DBEFName, "Ana-Marie");
  // After the reload the save meets no conflict; two questions in all, and the other station's
  // Levis survives it.
  card()->BSave->click();
  EXPECT_TRUE(dialogs.allAnswersUsed());
  EXPECT_EQ(dialogs.texts().size(), 2);
  EXPECT_EQ(personOf(folder, "00000006")->F_NAME, "Ana-Marie");
  EXPECT_EQ(peopleWith(folder, "CITY", "Levis"), 1);
  EXPECT_TRUE(logsIn(folder, "00000006", ""));  // her password untouched throughout
}

TEST_F(PeopleWindows, CloseQuestionsOfAChangedCard) {
  openList();
  addPerson("Roy", "Ana");
  ASSERT_TRUE(select("00000006"));
  // A changed city, Escape: No puts it back.
  list()->BModify->click();
  // An existing person's password boxes show kPasswordPlaceholder, never stored text.
  EXPECT_EQ(card()->E_PASSWORD->text(), kPasswordPlaceholder);
  QTest::keyClicks(card()->DBECity, "laval");
  dialogs.answerNo();
  escapeIn(card()->DBECity);
  EXPECT_EQ(dialogs.lastText(), kSaveBeforeQuitQuestion);
  // No to saving closes the card without writing: no row has Laval.
  EXPECT_FALSE(card()->isVisible());
  EXPECT_EQ(peopleWith(folder, "CITY", "Laval"), 0);

  // An emptied last name: the red-X message, and the card stays until it
  // is typed again; Yes saves it, the stored password kept.
  ASSERT_TRUE(select("00000006"));
  dialogs.clear();
  // Return in the grid opens the card, as Modify does.
  list()->DBGridClient->setFocus();
  QTest::keyClick(list()->DBGridClient, Qt::Key_Return);
  ASSERT_TRUE(card()->isVisible());
  card()->DBELName->selectAll();
  QTest::keyClick(card()->DBELName, Qt::Key_Backspace);
  QTest::keyClicks(card()->DBECity, "laval");
  // With an emptied last name, Exit gives only the red-X message, not the save question, and the
  // card stays open with XNom shown.
  card()->B_Exit->click();
  EXPECT_EQ(dialogs.texts(), QStringList{kRedXMessage});
  EXPECT_TRUE(card()->isVisible());
  EXPECT_TRUE(card()->XNom->isVisibleTo(card()));
  QTest::keyClicks(card()->DBELName, "gagnon");
  // A key in a password box marks it changed; the placeholder still keeps
  // the password.
  QTest::keyClick(card()->E_PASSWORD, Qt::Key_End);
  dialogs.answerYes();
  card()->B_Exit->click();
  EXPECT_FALSE(card()->isVisible());
  EXPECT_EQ(peopleWith(folder, "L_NAME", "Gagnon"), 1);
  EXPECT_EQ(peopleWith(folder, "CITY", "Laval"), 1);
  EXPECT_EQ(peopleWith(folder, "USER_TYPE", "C"), 1);

  // Escape in a password box, nothing else touched: the card counts as
  // changed and asks; saving keeps the password the person has.
  shell::TableLoginStore store(folder);
  store.setPasswordHash("00000006", shell::hashPassword("TULIP7"));
  ASSERT_TRUE(select("00000006"));
  dialogs.clear();
  list()->BModify->click();
  dialogs.answerYes();
  escapeIn(card()->E_PASSWORD);
  EXPECT_EQ(dialogs.texts(), QStringList{kSaveBeforeQuitQuestion});
  EXPECT_FALSE(card()->isVisible());
  EXPECT_TRUE(logsIn(folder, "00000006", "TULIP7"));
}

TEST_F(PeopleWindows, SavingAndPrintingAskTheirQuestions) {
  openList();
  list()->B_New->click();
  // Nothing typed: the save refuses with the marks.
  card()->BSave->click();
  EXPECT_EQ(dialogs.lastText(), kRedXMessage);
  EXPECT_TRUE(card()->XNom->isVisibleTo(card()));
  // Only delimiters typed: refused, nothing numbered.
  typeNewPerson("roy", "ana", "***", "***");
  card()->BSave->click();
  EXPECT_EQ(dialogs.lastText(), kEmptyPasswordMessage);
  EXPECT_EQ(appState().ModeFiche, "N");
  // A print with changes asks to save first; No prints nothing, saves nothing.
  card()->E_PASSWORD->clear();
  card()->E_Confirm_Pass->clear();
  dialogs.answerNo();
  card()->B_Prev->click();
  EXPECT_EQ(dialogs.lastText(), kSaveBeforePrintQuestion);
  EXPECT_EQ(peopleWith(folder, "L_NAME", "Roy"), 0);
  // The save gives one number; a second save changes that row.
  card()->BSave->click();
  EXPECT_EQ(appState().ModeFiche, "M");
  EXPECT_EQ(appState().NoClientChoisi, "00000006");
  QTest::keyClicks(card()->DBEFunction, "buyer");
  card()->Save1->trigger();
  EXPECT_EQ(peopleWith(folder, "L_NAME", "Roy"), 1);
  EXPECT_EQ(peopleWith(folder, "FUNCTION", "Buyer"), 1);
  EXPECT_EQ(peopleWith(folder, "LOG_NAME", "jdoe"), 1);
  // An invalid address is only a notice.
  QTest::keyClicks(card()->DBEEmail, "ana@");
  card()->DBELName->setFocus();
  emit card()->DBEEmail->editingFinished();
  EXPECT_EQ(dialogs.lastText(), kEmailInvalidMessage);
  card()->BSave->click();
  EXPECT_EQ(peopleWith(folder, "EMAIL", "ana@"), 1);
  card()->B_Exit->click();
  EXPECT_FALSE(card()->isVisible());
}

TEST_F(PeopleWindows, PickingCompaniesWorkgroupsAndWorkplaces) {
  openList();
  list()->B_New->click();
  TClientFiche* c = card();
  EXPECT_EQ(c->TDepart.recordCount(), 0u);  // no company yet: nothing to pick
  // The reserved company hides the workgroup and workplace pickers.
  choose(c->wwDBLookCopagny, "CUST_NUM", kOtherCompany);
  EXPECT_FALSE(c->wwDBLookDepart->isVisibleTo(c));
  EXPECT_FALSE(c->wwCheckLocation->isVisibleTo(c));
  EXPECT_TRUE(c->DBEAdress->text().isEmpty());
  // The organisation, address empty: its address comes without a question,
  // and its workgroups and workplaces are offered.
  choose(c->wwDBLookCopagny, "CUST_NUM", "00000001");
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_TRUE(c->wwDBLookDepart->isVisibleTo(c));
  EXPECT_EQ(c->DBEAdress->text(), c->TCompagny.text("ADRESS").trimmed());
  EXPECT_TRUE(
      c->wwDBLookCopagny->currentText().startsWith(c->TCompagny.text("CUST_NAME").trimmed() + ",    "));
  EXPECT_EQ(c->TDepart.recordCount(), 1u);
  EXPECT_EQ(c->TLocation.recordCount(), 1u);
  choose(c->wwDBLookDepart, "DEP_NO_AUT", "0000001");
  choose(c->wwDBLookupLocation, "LOC_NO_AUT", "0000001");
  EXPECT_EQ(c->TClient.text("DEP_AUTO").trimmed(), "0000001");
  // The workplace pick stores kReservedWorkplace in OFFICE_NUM.
  EXPECT_EQ(c->TClient.text("OFFICE_NUM"), kReservedWorkplace);
  // All workplaces: every company's, saved with the user's settings.
  c->wwCheckLocation->click();
  EXPECT_TRUE(c->LocalisationAll());
  EXPECT_TRUE(appState().LocalisationAll);
  EXPECT_EQ(c->TLocation.recordCount(), 2u);
  // With an address typed, the next company pick asks before copying it.
  c->DBEAdress->clear();
  QTest::keyClicks(c->DBEAdress, "rue haute");
  c->DBELName->setFocus();
  dialogs.answerNo();
  choose(c->wwDBLookCopagny, "CUST_NUM", kOtherCompany);
  choose(c->wwDBLookCopagny, "CUST_NUM", "00000001");
  EXPECT_EQ(dialogs.lastText(), kAddressQuestion);
  EXPECT_EQ(c->TClient.text("ADRESS").trimmed(), "rue haute");
  dialogs.answerYes();
  // close() goes through the same quit question as Exit; the queued Yes drops the unsaved card.
  c->close();
  EXPECT_EQ(dialogs.lastText(), kQuitUnfinishedQuestion);
}

TEST_F(PeopleWindows, TheCardTakesTheTelephoneMaskOfTheLanguage) {
  openList();
  list()->B_New->click();
  shell::TChoisirLangue::SetLangue(0, 4);  // French (Belgium)
  // The open card's masks follow appState().MasqueTel right after SetLangue, without reopening the
  // card.
  EXPECT_EQ(card()->MaskTelOff->editMask().qtMask, widgets::parseEditMask(appState().MasqueTel).qtMask);
  EXPECT_NE(appState().MasqueTel, widgets::kPhoneMaskNorthAmerican);
  // With 6 as the first argument the home mask is the North American one.
  shell::TChoisirLangue::SetLangue(6, 4);
  EXPECT_EQ(card()->MaskHome->editMask().qtMask,
            widgets::parseEditMask(widgets::kPhoneMaskNorthAmerican).qtMask);
  card()->B_Exit->click();
}

TEST_F(PeopleWindows, AStaffMemberIsNotDeletedAndHisRightsShow) {
  openList();
  addPerson("Roy", "Ana");
  // Deleting the staff member 00000005 is refused with kStaffDeleteMessage, and his rights show in
  // DBGridDroits, one row with its name in column 3.
  ASSERT_TRUE(select("00000005"));
  dialogs.answerYes();
  list()->B_Delete->click();
  EXPECT_EQ(dialogs.lastText(), kStaffDeleteMessage);
  EXPECT_TRUE(list()->DBGridDroits->isVisible());
  EXPECT_EQ(list()->DBGridDroits->rowCount(), 1);
  EXPECT_EQ(list()->DBGridDroits->item(0, 3)->text().trimmed(), "Admin Velmorant");
  // Typing r in the search hides the rights grid and moves the shared dataset to Roy; the
  // administrator's row is still in the file.
  QTest::keyClicks(list()->IncrementalSearch, "r");
  EXPECT_FALSE(list()->DBGridDroits->isVisible());
  EXPECT_EQ(card()->TClient.text("L_NAME").trimmed(), "Roy");
  EXPECT_EQ(peopleWith(folder, "CLIENT_NUM", "00000005"), 1);
  // A requester goes after the question; No keeps him.
  dialogs.clear();
  dialogs.answerNo();
  // The Delete key on the grid and the Delete1 menu action ask the same question, which names last
  // name, first name and company in parentheses; only Yes removes the row.
  QTest::keyClick(list()->DBGridClient, Qt::Key_Delete);
  EXPECT_EQ(dialogs.lastText(),
            "Do you want to delete the following client?\r\n\r\nRoy, Ana ( Autre / Other)");
  dialogs.answerYes();
  list()->Delete1->trigger();
  EXPECT_EQ(peopleWith(folder, "CLIENT_NUM", "00000006"), 0);
}

TEST_F(PeopleWindows, TheReadOnlyCardPostsOnlyWhatTheNoteEditorAccepts) {
  openList();
  addPerson("Roy", "Ana");
  ASSERT_TRUE(select("00000006"));
  // The editor opened twice: typed and cancelled, then typed and accepted.
  bool accept = false;
  QObject::connect(
      readOnly()->NoteG, &widgets::RichMemo::editorOpened, readOnly(), [&](widgets::RichEditDialog* editor) {
        QTimer::singleShot(0, editor, [&accept, editor] {
          EXPECT_EQ(editor->windowTitle(), "General note about the client :  Ana Roy ( Autre / Other)");
          editor->editor()->insertPlainText(accept ? "kept" : "dropped");
          if (accept)
            editor->accept();
          else
            editor->reject();
        });
      });
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TClientFicheDet*>(w);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->windowTitle(), "Client information");
    EXPECT_EQ(card->L_Nom->text(), "Roy, Ana   ( Autre / Other)");
    EXPECT_EQ(card->L_Service->text(), "Workgroup :");
    card->B_Note->click();
    accept = true;
    card->Note1->trigger();
    card->B_Close->click();
  });
  list()->TB_FicheClient->click();
  // The memo is read back from the file by a scan, showing that only the accepted text was posted.
  auto t = openShared(folder, "clients");
  const int note = t->requireField("NOTE_G");
  QString memo;
  for (xbase::Scanner s(*t); s.next();)
    if (s.view().text(t->requireField("CLIENT_NUM")).trimmed() == "00000006")
      memo = QString::fromLatin1(s.view().memoBytes(note));
  EXPECT_TRUE(memo.contains("kept")) << memo.toStdString();
  EXPECT_FALSE(memo.contains("dropped"));

  // As an employee of the service in work, seen by a requester: no note.
  shell::AppState& s = appState();
  s.FicheEmploye = true;
  s.NoClientFicheDet = "00000006";
  s.NomService = "Buildings";
  s.CompagnieService = "Org";
  s.StatutUsager = "C";
  onModal([](QWidget* w) {
    auto* card = qobject_cast<TClientFicheDet*>(w);
    EXPECT_EQ(card->windowTitle(), "Internal employee information");
    EXPECT_EQ(card->L_ServiceText->text(), "Buildings  (Org)");
    EXPECT_FALSE(card->B_Note->isVisible());
    card->Exit1->trigger();
  });
  readOnly()->showPersonCard();
  // Gone: the message, no card.
  s.NoClientFicheDet = "00000099";
  readOnly()->showPersonCard();
  EXPECT_EQ(dialogs.lastText(), kEmployeeDeletedMessage);
}

// Stand-ins for the message editor and its recipient chooser, not built yet.
class StandInEditor : public QWidget, public shell::ClientTablesRefresh {
 public:
  // Counted so the test sees that closing the list back to the editor asked it to refresh its
  // client tables once.
  void refreshClientTables() override { ++refreshed; }
  int refreshed = 0;
};

TEST_F(PeopleWindows, EachCallerGetsItsWindowBack) {
  // Plain widgets registered under the callers' names, so the test sees which one the list or card
  // shows on closing.
  auto* editor = new StandInEditor;
  auto* chooser = new QDialog;
  auto* planned = new QWidget;
  auto* menu = new QWidget;
  windows().add(windowName::frmMessageEditor, editor);
  windows().add(windowName::EmailSelect, chooser);
  windows().add(windowName::SHC_REQ, planned);
  windows().add(windowName::Main, menu);
  shell::AppState& s = appState();

  // From the recipient chooser: the list closes back to the editor and the
  // chooser, shown modally again; the card closes back to the list.
  s.EcranAppelant = windowName::EmailSelect;
  list()->show();
  EXPECT_FALSE(list()->Commands->btMinimize->isVisible());
  list()->B_New->click();
  card()->B_Exit->click();
  EXPECT_TRUE(list()->isVisible());
  bool chooserShown = false;
  onModal([&](QWidget* w) {
    chooserShown = w == chooser;
    w->close();
  });
  list()->B_Exit->click();
  EXPECT_TRUE(chooserShown);
  EXPECT_EQ(editor->refreshed, 1);
  EXPECT_TRUE(editor->isVisible());

  s.EcranAppelant = windowName::SHC_REQ;
  list()->show();
  list()->close();
  EXPECT_TRUE(planned->isVisible());

  s.EcranAppelant = windowName::Main;
  list()->show();
  list()->close();
  EXPECT_TRUE(menu->isVisible());

  // A requester's own card goes back to the menu, never to the list.
  menu->hide();
  // Status C, ModeFiche "M" and NoClientChoisi 00000005 make the card open on his own row from the
  // menu, with the note button hidden; Exit then shows the menu, not the list.
  s.StatutUsager = "C";
  s.NoClient = s.NoClientChoisi = "00000005";
  s.ModeFiche = "M";
  card()->prepareForMenu(33);
  card()->show();
  EXPECT_EQ(card()->TClient.text("CLIENT_NUM").trimmed(), "00000005");
  EXPECT_FALSE(card()->B_Note->isVisible());
  card()->B_Exit->click();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(list()->isVisible());
}

TEST_F(PeopleWindows, SelfRegistrationReturnsToTheLogin) {
  auto* login = qobject_cast<shell::TLogin*>(windows().create(windowName::Login));
  ASSERT_TRUE(login);
  login->show();
  // btNewUser opens the card as status C and hides the login; saving without a password still
  // stores the row, and Exit goes back to the login, not to the list.
  login->btNewUser->click();
  ASSERT_TRUE(card()->isVisible());
  EXPECT_FALSE(login->isVisible());
  EXPECT_EQ(appState().StatutUsager, "C");
  EXPECT_FALSE(card()->B_Note->isVisible());
  typeNewPerson("roy", "ana");
  card()->BSave->click();
  card()->B_Exit->click();
  EXPECT_FALSE(card()->isVisible());
  EXPECT_TRUE(login->isVisible());
  EXPECT_FALSE(list()->isVisible());
  EXPECT_EQ(peopleWith(folder, "L_NAME", "Roy"), 1);
}

TEST_F(PeopleWindows, TheListAndTheCardsPrintTheirPeople) {
  // The three templates are laid out under DisqueLocal's Velmor/Report/EN/Letter, with NoLangue 6,
  // where the windows' prepareReport finds them.
  const QString to = root() + "local/Velmor/Report/EN/Letter/";
  QDir().mkpath(to);
  for (const char* name : {"ListClient.frf", "FicheClient.frf", "FicheClientMain.frf"})
    ASSERT_TRUE(QFile::copy(testing::sourceDir() + "/data/report/EN/Letter/" + name, to + name)) << name;
  appState().DisqueLocal = root() + "local/";
  appState().NoLangue = 6;
  openList();
  addPerson("Zimmer", "Eva");
  addPerson("Roy", "Ana");
  // Exports the already prepared report and reads its text back; a failed export records its error
  // but the file is still read.
  const auto pdfText = [&](report::Report& r, const QString& name) {
    const QString pdf = root() + name + ".pdf";
    QString error;
    EXPECT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
    return testing::pdf::text(pdf);
  };
  ASSERT_TRUE(list()->prepareReport());
  const QString all = pdfText(list()->frReport1, "list");
  EXPECT_TRUE(all.contains("Zimmer")) << all.toStdString();
  EXPECT_TRUE(all.contains("Roy"));

  // Each card prints its one person.
  ASSERT_TRUE(select("00000006"));
  list()->BModify->click();
  ASSERT_TRUE(card()->prepareReport());
  const QString one = pdfText(card()->frReport1, "card");
  card()->B_Exit->click();
  EXPECT_TRUE(one.contains("Zimmer")) << one.toStdString();
  EXPECT_FALSE(one.contains("Roy"));
  QString shown;
  // The read-only card is modal, so its report is prepared and exported inside the callback, here
  // for 00000007, Roy.
  onModal([&](QWidget* w) {
    auto* det = qobject_cast<TClientFicheDet*>(w);
    ASSERT_TRUE(det->prepareReport());
    shown = pdfText(det->frReport1, "readonly");
    det->close();
  });
  ASSERT_TRUE(select("00000007"));
  list()->TB_FicheClient->click();
  EXPECT_TRUE(shown.contains("Roy")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("Zimmer"));
}

// A new user on a practice database, as scripts/run.sh lays it out.
class PeopleAsANewUser : public testing::WindowTest {
 protected:
  // Lays out a local and a shared drive: a placeholder ClientReq.frf template, the delivered files
  // under ZodeR, and a seeded practice database whose folder becomes data. startUp then builds the
  // windows, including login and main menu, the way the application does.
  void SetUp() override {
    WindowTest::SetUp();
    const QString local = root() + "local/", share = root() + "share/";
    QDir().mkpath(local + "Velmor/Report/EN/Letter");
    testing::writeFile(local + "Velmor/Report/EN/Letter/ClientReq.frf", "template");
    seedDelivered(local + "Velmor/ZodeR");
    data = seedPractice(share + "Velmor/DATA53");
    registerDirectoryWindows();
    ASSERT_TRUE(shell::startUp({platform::DriveTable({local, share}), dir.path()}));
    login = windows().get<shell::TLogin>(windowName::Login);
    menu = windows().get<shell::TMain>(windowName::Main);
    ASSERT_TRUE(login && menu);
  }
  TClientFiche* card() const { return windows().get<TClientFiche>(windowName::ClientFiche); }
  // Fills a new person of the reserved company with a password.
  void fillCard(const QString& last, const QString& first, const QString& password) {
    TClientFiche* c = card();
    ASSERT_TRUE(c && c->isVisible());
    QTest::keyClicks(c->DBELName, last);
    QTest::keyClicks(c->DBEFName, first);
    choose(c->wwDBLookCopagny, "CUST_NUM", kOtherCompany);
    QTest::keyClicks(c->E_PASSWORD, password);
    QTest::keyClicks(c->E_Confirm_Pass, password);
  }
  // Picks `num` in the login's list and logs in with the demo password.
  void logIn(const QString& num) {
    // findPerson gives the person's row in the login combo; activated is emitted by hand because
    // setCurrentIndex does not emit it. The demo password is typed lowercase and is still
    // accepted.
    const int i = login->findPerson(num);
    ASSERT_GE(i, 0);
    login->ComboClient->setCurrentIndex(i);
    emit login->ComboClient->activated(i);
    QTest::keyClicks(login->EPassword, QString::fromLatin1(schema::kDemoPassword).toLower());
    QTest::mouseClick(login->btOK, Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible()) << dialogs.lastText().toStdString();
  }
  // Checks each structural index of clients and passhash against its table: check returns an empty
  // string when they agree, and a table with no structural index is skipped.
  void expectIndexesInStep() {
    for (const char* name : {"clients.dbf", "passhash.dbf"}) {
      auto t = xbase::Table::open(data + name);
      auto* index = xbase::StructuralIndex::of(*t);
      if (!index) continue;
      EXPECT_EQ(index->check(*t), "") << name;
    }
  }

  QString data;
  shell::TLogin* login = nullptr;
  shell::TMain* menu = nullptr;
};

TEST_F(PeopleAsANewUser, CreatesAPersonFromTheMenu) {
  logIn("00000006");

  // Hovering group 2, then clicking its action 2, opens the people list as a mouse user does,
  // hiding the menu.
  menu->GroupeMouseMove(2);
  menu->ActionClick(2);
  auto* list = windows().get<TAdminClient1er>(windowName::AdminClient1er);
  ASSERT_TRUE(list && list->isVisible());
  EXPECT_FALSE(menu->isVisible());
  const std::uint32_t before = card()->TClient.recordCount();

  QTest::mouseClick(list->B_New, Qt::LeftButton);
  EXPECT_FALSE(list->isVisible());
  fillCard("lefebvre", "marc", "tulip7");
  QTest::keyClicks(card()->DBECity, "namur");
  QTest::mouseClick(card()->BSave, Qt::LeftButton);
  const QString num = appState().NoClientChoisi;
  ASSERT_EQ(appState().ModeFiche, "M") << dialogs.lastText().toStdString();
  QTest::mouseClick(card()->B_Exit, Qt::LeftButton);
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(card()->TClient.recordCount(), before + 1);
  EXPECT_EQ(card()->TClient.text("CLIENT_NUM").trimmed(), num);

  EXPECT_EQ(peopleWith(data, "CLIENT_NUM", num), 1);
  const auto row = personOf(data, num);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->L_NAME, "Lefebvre");
  EXPECT_EQ(row->COMP_NUMB, kOtherCompany);
  EXPECT_TRUE(shell::marksPasswordInHashTable(row->PASSWORD));  // the hash lives in its own table
  shell::TableLoginStore store(data);
  const auto hash = store.passwordHash(num);
  ASSERT_TRUE(hash);
  // The stored hash must not hold the password in plain text, in the uppercase the login checks.
  EXPECT_FALSE(hash->contains("TULIP7"));
  EXPECT_TRUE(logsIn(data, num, "TULIP7"));
  EXPECT_FALSE(logsIn(data, num, "TULIP8"));
  EXPECT_EQ(peopleWith(data, "CITY", "Namur"), 1);
  // At least one, since the practice database already holds requesters such as 00000018.
  EXPECT_EQ(peopleWith(data, "USER_TYPE", "C") >= 1, true);

  list->B_Exit->click();
  EXPECT_TRUE(menu->isVisible());
  // Saving a new person and its hash updated both tables' indexes, which must still agree with
  // their rows.
  expectIndexesInStep();
}

TEST_F(PeopleAsANewUser, ARequesterChangesHisOwnCardFromTheMenu) {
  logIn("00000018");
  ASSERT_EQ(appState().StatutUsager, "C");
  // As a requester, GroupeClick(3) opens his own card at once, with no list in between.
  menu->GroupeClick(3);
  ASSERT_TRUE(card() && card()->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(card()->TClient.text("CLIENT_NUM").trimmed(), "00000018");
  EXPECT_EQ(card()->E_PASSWORD->text(), kPasswordPlaceholder);
  EXPECT_FALSE(card()->B_Note->isVisible());
  card()->DBEFunction->clear();
  QTest::keyClicks(card()->DBEFunction, "analyst");
  // The new password new1 replaces the demo one: NEW1 logs in and the demo password no longer
  // does.
  QTest::keyClicks(card()->E_PASSWORD, "new1");
  QTest::keyClicks(card()->E_Confirm_Pass, "new1");
  QTest::mouseClick(card()->BSave, Qt::LeftButton);
  QTest::mouseClick(card()->B_Exit, Qt::LeftButton);
  EXPECT_FALSE(card()->isVisible());
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(windows().get<TAdminClient1er>(windowName::AdminClient1er)->isVisible());
  EXPECT_EQ(peopleWith(data, "FUNCTION", "Analyst"), 1);
  EXPECT_TRUE(logsIn(data, "00000018", "NEW1"));
  EXPECT_FALSE(logsIn(data, "00000018", schema::kDemoPassword));
  // His role letter stays what the staff windows made it.
  auto t = openShared(data, "clients");
  for (xbase::Scanner sc(*t); sc.next();) {
    if (sc.view().text(t->requireField("CLIENT_NUM")).trimmed() == "00000018") {
      EXPECT_EQ(sc.view().text(t->requireField("USER_TYPE")), "C");
    }
  }
  expectIndexesInStep();
}

// The Search set the way an assistive tool sets it (no key) moves the list
// to the one person it names, and Modify opens his card; a text that names
// several people leaves nobody chosen, and Modify and Delete act on nobody.
TEST_F(PeopleAsANewUser, ASearchSetByAnAssistiveToolIsFollowed) {
  logIn("00000006");
  menu->GroupeMouseMove(2);
  menu->ActionClick(2);
  auto* list = windows().get<TAdminClient1er>(windowName::AdminClient1er);
  ASSERT_TRUE(list && list->isVisible());
  widgets::DataGrid* grid = list->DBGridClient;
  const auto selected = [&] {
    return grid->datasetModel()->fieldValue(grid->currentIndex().row(), "CLIENT_NUM").trimmed();
  };

  ASSERT_TRUE(testing::setTextAsAssistiveTool(list->IncrementalSearch, "Lavoie"));  // André and Nathalie
  // Two matches leave no current row; Delete and Modify then ask nothing and open no card.
  EXPECT_FALSE(grid->hasChoice());
  EXPECT_FALSE(grid->currentIndex().isValid());
  EXPECT_EQ(grid->datasetModel()->rowCount(), 2);
  const auto asked = dialogs.shown().size();
  list->B_Delete->click();
  list->BModify->click();
  EXPECT_EQ(dialogs.shown().size(), asked);
  EXPECT_TRUE(list->isVisible()) << "a card opened on nobody";

  // The lowercase text with the first name picks the one person, and the shared dataset moves with
  // the grid.
  ASSERT_TRUE(testing::setTextAsAssistiveTool(list->IncrementalSearch, QString::fromUtf8("lavoie andré")));
  EXPECT_TRUE(grid->hasChoice());
  EXPECT_EQ(selected(), "00000033");
  EXPECT_EQ(card()->TClient.text("CLIENT_NUM").trimmed(), "00000033");
  list->BModify->click();
  ASSERT_TRUE(card()->isVisible());
  EXPECT_EQ(card()->TClient.text("CLIENT_NUM").trimmed(), "00000033");
  EXPECT_EQ(card()->DBEFName->text(), QString::fromUtf8("André"));
}

// The card's Workgroup box, typed and left by Tab: the start of a workgroup's
// name, or its number, picks the one workgroup of the company it names.
TEST_F(PeopleAsANewUser, TheWorkgroupBoxPicksTheWorkgroupTypedByNameOrNumber) {
  const auto person = personOf(data, "00000018");
  ASSERT_TRUE(person);
  const QByteArray company = person->COMPAGNY.toLatin1(), number = person->COMP_NUMB.toLatin1();
  // A second workgroup of 00000018's company, numbered G-7, so prefixes of its name and both forms
  // of its number can be typed.
  testing::appendTextRow(data, "departe",
                         {{"DEP_NO_AUT", "0000900"},
                          {"DAPART_NUM", "G-7"},
                          {"DEPARTEMEN", "Entretien"},
                          {"COMPAGNY", company.constData()},
                          {"COMP_NUMB", number.constData()}});
  logIn("00000006");
  menu->GroupeMouseMove(2);
  menu->ActionClick(2);
  auto* list = windows().get<TAdminClient1er>(windowName::AdminClient1er);
  ASSERT_TRUE(list && list->isVisible());
  ASSERT_TRUE(testing::setTextAsAssistiveTool(list->IncrementalSearch, person->L_NAME + " " + person->F_NAME));
  list->BModify->click();
  ASSERT_TRUE(card()->isVisible());
  ASSERT_EQ(card()->TClient.text("CLIENT_NUM").trimmed(), "00000018");
  // The card must be the active window for the typed keys and the Tab to reach the workgroup box.
  QApplication::setActiveWindow(card());
  ASSERT_TRUE(QTest::qWaitForWindowActive(card()));
  widgets::LookupCombo* groups = card()->wwDBLookDepart;
  const auto typeAndTab = [&](const QString& typed) {
    groups->setFocus();
    groups->lineEdit()->selectAll();
    QTest::keyClick(groups->lineEdit(), Qt::Key_Backspace);
    // Key by key, the event loop running between them, as a person types.
    for (const QChar c : typed) {
      QTest::keyClick(groups->lineEdit(), c.toLatin1());
      QTest::qWait(0);
    }
    QTest::keyClick(groups, Qt::Key_Tab);
    QTest::qWait(0);
    return card()->TClient.text("DEPARTEMEN").trimmed();
  };
  for (const char* typed : {"Entr", "entretien", "g-7", "G7"}) {
    SCOPED_TRACE(typed);
    // Each round first picks Administration so that the change to Entretien is seen; "G7" without
    // the hyphen also finds G-7, and the workgroup's red X stays hidden.
    ASSERT_EQ(typeAndTab("Admin"), "Administration");
    EXPECT_EQ(typeAndTab(QString::fromLatin1(typed)), "Entretien");
    EXPECT_EQ(card()->TClient.text("DEPART_NUM").trimmed(), "G-7");
    EXPECT_FALSE(card()->XGroupe->isVisible());
  }
}

// A password and its confirmation set the way an assistive tool sets them on
// one's own card take effect: the new one logs in, the old one no more; two
// that differ are refused with the message, the stored hash untouched.
TEST_F(PeopleAsANewUser, PasswordsSetByAnAssistiveToolTakeEffectOrSayWhyNot) {
  logIn("00000018");
  menu->GroupeClick(3);
  ASSERT_TRUE(card() && card()->isVisible());
  shell::TableLoginStore store(data);
  // Read before any change so the later comparison shows the hash was replaced.
  const auto before = store.passwordHash("00000018");

  // Text set with no key event still counts as changed at save; the space in "tulip 7" does not
  // count, so TULIP7 logs in afterwards.
  ASSERT_TRUE(testing::setTextAsAssistiveTool(card()->E_PASSWORD, "tulip 7"));
  ASSERT_TRUE(testing::setTextAsAssistiveTool(card()->E_Confirm_Pass, "tulip 7"));
  QTest::mouseClick(card()->BSave, Qt::LeftButton);
  const auto after = store.passwordHash("00000018");
  ASSERT_TRUE(after);
  EXPECT_NE(after, before) << dialogs.lastText().toStdString();
  EXPECT_TRUE(logsIn(data, "00000018", "TULIP7"));
  EXPECT_FALSE(logsIn(data, "00000018", schema::kDemoPassword));

  dialogs.clear();
  // Differing passwords are refused with kPasswordsDifferMessage, and the hash stored by the first
  // save stays.
  ASSERT_TRUE(testing::setTextAsAssistiveTool(card()->E_PASSWORD, "rose1"));
  ASSERT_TRUE(testing::setTextAsAssistiveTool(card()->E_Confirm_Pass, "rose2"));
  QTest::mouseClick(card()->BSave, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), QString::fromLatin1(kPasswordsDifferMessage));
  EXPECT_EQ(store.passwordHash("00000018"), after);
  EXPECT_TRUE(logsIn(data, "00000018", "TULIP7"));
}

TEST_F(PeopleAsANewUser, RegistersFromTheLoginAndComesBackToIt) {
  ASSERT_TRUE(login->isVisible());
  QTest::mouseClick(login->btNewUser, Qt::LeftButton);
  EXPECT_FALSE(login->isVisible());
  fillCard("lefebvre", "marc", "tulip7");
  QTest::mouseClick(card()->BSave, Qt::LeftButton);
  const QString num = appState().NoClientChoisi;
  ASSERT_EQ(appState().ModeFiche, "M") << dialogs.lastText().toStdString();
  QTest::mouseClick(card()->B_Exit, Qt::LeftButton);
  EXPECT_FALSE(card()->isVisible());
  ASSERT_TRUE(login->isVisible());
  EXPECT_FALSE(menu->isVisible());

  EXPECT_EQ(peopleWith(data, "CLIENT_NUM", num), 1);
  EXPECT_EQ(personOf(data, num)->L_NAME, "Lefebvre");
  // The login lists him, chosen, and lets him in with his password.
  const auto chosen = login->currentPerson();
  ASSERT_TRUE(chosen && chosen.value());
  EXPECT_EQ(chosen.value()->CLIENT_NUM, num);
  QTest::keyClicks(login->EPassword, "tulip7");
  QTest::mouseClick(login->btOK, Qt::LeftButton);
  EXPECT_TRUE(menu->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().StatutUsager, "C");
  expectIndexesInStep();
}

}  // namespace
}  // namespace velm::directory
