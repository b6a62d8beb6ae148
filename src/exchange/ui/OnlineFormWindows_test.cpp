// The on-line form list and wizard, opened from the main menu on a practice
// database as a new administrator would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "directory/Places.h"
#include "exchange/OnlineForms.h"
#include "exchange/ui/ExchangeWindows.h"
#include "exchange/ui/TFTPExpForm.h"
#include "exchange/ui/TFTPGestForm.h"
#include "exchange/ui/TickList.h"
#include "platform/settings.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/TableRows.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "xbase/table.h"

namespace velm::exchange {
namespace {

using shell::windows;
namespace windowName = shell::windowName;
using Values = testing::RowValues;

// Each test starts from a new practice with the administrator logged in, the form templates copied
// beside the program and complete mail settings. The global colour picker hook is saved so a test
// can stub it.
class OnlineFormsAsANewUser : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Registers the exchange windows before any menu action asks the registry for them.
    registerExchangeWindows();
    // The templates beside the program, as the build lays them out.
    const QString templates = root() + "Forms/Form A/";
    // Copies every template file from the source tree's data folder. A failed copy stops the setup
    // and names the file.
    QDir().mkpath(templates);
    const QString source = testing::sourceDir() + "/data/forms/Form A/";
    for (const QString& name : QDir(source).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(source + name, templates + name)) << name.toStdString();
    // Logging in also sets data to the practice's data folder. The helpers below build their paths
    // on it, such as data + "Internet/".
    ASSERT_TRUE(startPracticeAndLogIn("00000005", &data));  // the administrator
    menu = windows().get<shell::TMain>(windowName::Main);
    ASSERT_TRUE(menu && menu->isVisible());
    // The form page written later is checked for a mail address, so the mail settings must be
    // complete before any form is made.
    ASSERT_TRUE(testing::writeCompleteMailSettings(data));
    // chooseColour() returns the hook by reference. Saving it here and restoring it in TearDown
    // keeps a test's stub from reaching later tests.
    colourPicker = TFTPExpForm::chooseColour();
  }
  void TearDown() override {
    TFTPExpForm::chooseColour() = colourPicker;
    WindowTest::TearDown();
  }

  // The menu's on-line forms action (key 46).
  TFTPGestForm* openList() {
    // Opening the list hides the menu; both are checked here.
    menu->GroupeMouseMove(4);
    menu->ActionClick(6);
    auto* list = windows().get<TFTPGestForm>(windowName::FTPGestForm);
    EXPECT_TRUE(list && list->isVisible());
    EXPECT_FALSE(menu->isVisible());
    return list;
  }

  static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
  // Clicks the centre of the row's second-column cell, in viewport coordinates.
  static void clickRow(QTableView* view, int row) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row, 1)).center());
  }
  // The practice service `code`'s line in the wizard's list (in code order).
  static int serviceLine(const QString& code) {
    QStringList codes;
    const auto services = forms::readServices(shell::appState().CheminData);
    for (const auto& s : services.value()) codes << s.code;
    EXPECT_TRUE(codes.contains(code)) << code.toStdString();
    return int(codes.indexOf(code));
  }

  // Reads every row of a shared table in the practice's data folder.
  std::vector<Values> rows(const char* table) {
    return testing::tableRows(*directory::openShared(data, table));
  }
  // Reads one file of the numbered form folder under Internet, decoded as UTF-8.
  QString file(const QString& number, const char* name) {
    return QString::fromUtf8(testing::readFile(data + "Internet/" + number + "/" + name));
  }

  QString data;
  shell::TMain* menu = nullptr;
  std::function<std::optional<QColor>(const QColor&)> colourPicker;
};

TEST_F(OnlineFormsAsANewUser, MakesATwoLanguageFormThenModifiesIt) {
  TFTPGestForm* list = openList();
  ASSERT_TRUE(list);
  // With no form yet, the modify and delete buttons are hidden. Opening the list has already
  // created the Internet folder.
  EXPECT_TRUE(testing::textsFit(list));
  EXPECT_EQ(testing::unnamedControls(list), QStringList());
  EXPECT_FALSE(list->B_Mod->isVisible());
  EXPECT_FALSE(list->B_Sup->isVisible());
  EXPECT_TRUE(QFileInfo(data + "Internet").isDir());

  // Stubs the picker to return red 0x11, green 0x22, blue 0x33. Stored in the system format (blue
  // in the high byte, red low), that is "$00332211", as checked at step 4.
  TFTPExpForm::chooseColour() = [](const QColor&) { return std::optional<QColor>(QColor(0x11, 0x22, 0x33)); };
  bool wizardRan = false;
  // Replaces the modal run so the wizard is driven inline. The list calls this hook on B_New.
  list->runWizard = [&](TFTPExpForm& w) {
    wizardRan = true;
    w.show();
    EXPECT_EQ(testing::unnamedControls(&w), QStringList());
    EXPECT_EQ(w.step(), 0);
    EXPECT_TRUE(w.DBEDescr->text().isEmpty());
    // An empty description is refused with a message, and the wizard stays at step 0.
    click(w.B_NextEtat);
    EXPECT_EQ(dialogs.lastText(), "A small description of the online form is required!");
    EXPECT_EQ(w.step(), 0);
    QTest::keyClicks(w.DBEDescr, "Building services");
    click(w.B_NextEtat);

    EXPECT_EQ(w.step(), 1);
    click(w.B_NextEtat);
    EXPECT_EQ(dialogs.lastText(), "You must select one or more services !");
    // Ticks B01 and then A01; going on with none ticked was refused just before.
    clickRow(w.DBGridImport, serviceLine("B01"));
    clickRow(w.DBGridImport, serviceLine("A01"));
    click(w.B_NextEtat);

    EXPECT_EQ(w.step(), 2);
    EXPECT_TRUE(w.CheckEn->isChecked() && w.CheckFr->isChecked());
    EXPECT_TRUE(w.DBLangParDefault->isVisible());
    w.DBLangParDefault->setCurrentIndex(1);  // French by default
    click(w.B_NextEtat);

    EXPECT_EQ(w.step(), 3);
    // Holds one row per service and language, in tick order: B01 English, B01 French, A01 English,
    // A01 French. Row 3 is A01 in French, and column 2 takes its French title.
    ASSERT_EQ(w.DBGridLang->rowCount(), 4);  // B01 then A01, English and French
    EXPECT_EQ(w.DBGridLang->item(1, 1)->text(), " French");
    w.DBGridLang->item(3, 2)->setText("Bâtiments");
    w.DBGridLang->setCurrentCell(3, 2);
    click(w.B_NextEtat);

    EXPECT_EQ(w.step(), 4);
    EXPECT_EQ(w.colours().panel1, "$000000C4");
    // A double click on the second panel asks the stubbed picker for its colour.
    QTest::mouseDClick(w.Panel2, Qt::LeftButton);
    EXPECT_EQ(w.colours().panel2, "$00332211");
    click(w.B_NextEtat);

    EXPECT_EQ(w.step(), 5);
    // Numbers the first form "000" and writes it under Internet/000/. The last step hides
    // Previous, and its Next closes the wizard.
    EXPECT_EQ(w.writtenNumber(), "000");
    EXPECT_TRUE(w.EditFolder->text().endsWith("Internet/000/"));
    EXPECT_FALSE(w.B_Prec->isVisible());
    click(w.B_NextEtat);
    EXPECT_FALSE(w.isVisible());
  };
  click(list->B_New);
  ASSERT_TRUE(wizardRan);

  ASSERT_EQ(list->forms().size(), 1u);
  EXPECT_TRUE(list->B_Mod->isVisible());
  EXPECT_EQ(list->ListForms->data(list->ListForms->index(0, 1), Qt::DisplayRole).toString(),
            "Building services");
  const auto forms = rows("formreq");
  ASSERT_EQ(forms.size(), 1u);
  // The stored LANG differs from the "0001" it becomes once English is dropped.
  EXPECT_EQ(forms[0].at("LANG"), "0002");
  // Stores four service rows: two services times two languages.
  EXPECT_EQ(rows("formserv").size(), 4u);
  const QString page = file("000", forms::kPageFile);
  // Writes the page with 'b' as its languages while both are ticked, and with 'fr' after English
  // is dropped.
  EXPECT_TRUE(page.contains("$languages = 'b';"));
  EXPECT_TRUE(page.contains("$defaultLanguage = 'fr';"));
  EXPECT_TRUE(page.contains("'forms@example.com'"));
  EXPECT_TRUE(file("000", forms::kStyleFile).contains("background-color: #112233;"));
  // Writes each line of a language list as title|code with a CRLF ending.
  EXPECT_TRUE(file("000", forms::kFrenchList).contains("Bâtiments|A01\r\n"));

  // Modify: the description changed, B01 taken off, English dropped.
  wizardRan = false;
  // The second run of the wizard opens on the stored form, its description filled in.
  list->runWizard = [&](TFTPExpForm& w) {
    wizardRan = true;
    w.show();
    EXPECT_EQ(w.DBEDescr->text(), "Building services");
    // Selecting all first makes the typed text replace the old description.
    w.DBEDescr->selectAll();
    QTest::keyClicks(w.DBEDescr, "Buildings");
    click(w.B_NextEtat);

    EXPECT_EQ(w.ListServices->ticked().size(), 2u);
    // A double-click: its first press unticks the line, the second takes
    // the service off the form.
    clickRow(w.DBGridImport, serviceLine("B01"));
    emit w.DBGridImport->doubleClicked(w.ListServices->index(serviceLine("B01"), 1));
    EXPECT_EQ(w.ListServices->ticked().size(), 1u);
    click(w.B_NextEtat);

    EXPECT_TRUE(w.CheckEn->isChecked() && w.CheckFr->isChecked());
    EXPECT_EQ(w.DBLangParDefault->currentIndex(), 1);
    // Clicks near the left edge, where the box itself is drawn. Unticking English hides the
    // default-language choice.
    QTest::mouseClick(w.CheckEn, Qt::LeftButton, {}, QPoint(6, w.CheckEn->height() / 2));
    EXPECT_FALSE(w.CheckEn->isChecked());
    EXPECT_FALSE(w.DBLangParDefault->isVisible());
    click(w.B_NextEtat);

    // One row is left, A01 in French, keeping the title typed in the first run.
    ASSERT_EQ(w.DBGridLang->rowCount(), 1);
    EXPECT_EQ(w.DBGridLang->item(0, 2)->text(), "Bâtiments");
    click(w.B_NextEtat);
    EXPECT_EQ(w.colours().panel2, "$00332211");  // as stored
    click(w.B_NextEtat);
    EXPECT_EQ(w.step(), 5);
    click(w.B_NextEtat);
  };
  click(list->B_Mod);
  ASSERT_TRUE(wizardRan);
  const auto serv = rows("formserv");
  ASSERT_EQ(serv.size(), 1u);
  EXPECT_EQ(serv[0].at("CODE_SER"), "A01");
  EXPECT_EQ(serv[0].at("LANG"), "0001");
  EXPECT_EQ(rows("formreq")[0].at("LANG"), "0001");
  EXPECT_EQ(rows("formreq")[0].at("DESCRIPT"), "Buildings");
  // With English dropped, the English list holds nothing, and the French list keeps only A01.
  EXPECT_EQ(file("000", forms::kEnglishList), "");
  EXPECT_EQ(file("000", forms::kFrenchList), "Bâtiments|A01\r\n");
  EXPECT_TRUE(file("000", forms::kPageFile).contains("$languages = 'fr';"));
  EXPECT_EQ(list->ListForms->data(list->ListForms->index(0, 1), Qt::DisplayRole).toString(), "Buildings");

  // Exiting the list shows the menu again.
  click(list->TB_Exit);
  EXPECT_TRUE(menu->isVisible());
}

TEST_F(OnlineFormsAsANewUser, DeletesAFormAfterItsQuestion) {
  const shell::AppState& s = shell::appState();
  for (int i = 0; i < 2; ++i) {
    // Writes two forms straight to disk, each on the first service. They take the numbers 000 and
    // 001.
    forms::FormRequest r;
    r.description = QString("Form %1").arg(i);
    const auto services = forms::readServices(s.CheminData);
    ASSERT_TRUE(services);
    r.rows = forms::newServiceRows({services->front()}, r.languages, r.description, QDate::currentDate());
    r.lastService = services->front();
    r.colours = forms::defaultColours();
    ASSERT_TRUE(forms::writeForm({s.CheminData, s.CheminProgramme, s.DisqueData}, r));
  }
  TFTPGestForm* list = openList();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->forms().size(), 2u);
  // Selects the second form, 001.
  list->DBGridLang->selectRow(1);

  // Answering no to the question deletes nothing.
  dialogs.answerNo();
  click(list->B_Sup);
  EXPECT_EQ(dialogs.lastText(), kDeleteFormQuestion);
  EXPECT_EQ(list->forms().size(), 2u);

  // Answering yes removes folder 001 and reports its path. Form 000's folder keeps its page, and
  // every service row left belongs to 000.
  dialogs.answerYes();
  click(list->B_Sup);
  EXPECT_EQ(dialogs.lastText(), QString(forms::kFolderDeleted).arg(data + "Internet/001"));
  EXPECT_FALSE(QFileInfo::exists(data + "Internet/001"));
  EXPECT_TRUE(QFileInfo(data + "Internet/000/form_velmorant.php").isFile());
  ASSERT_EQ(list->forms().size(), 1u);
  EXPECT_EQ(list->forms()[0].number, "000");
  for (const Values& v : rows("formserv")) EXPECT_EQ(v.at("NUM_FOAUTO"), "000");

  // Deleting the last form leaves nothing to modify or delete, so both buttons hide.
  dialogs.answerYes();
  click(list->B_Sup);
  EXPECT_TRUE(list->forms().empty());
  EXPECT_FALSE(list->B_Sup->isVisible());
  EXPECT_FALSE(list->B_Mod->isVisible());
  EXPECT_TRUE(dialogs.allAnswersUsed());
  // allAnswersUsed stays true, so no question was asked.
  list->B_SupClick();  // its menu item with nothing left: nothing asked
  EXPECT_TRUE(dialogs.allAnswersUsed());
}

}  // namespace
}  // namespace velm::exchange
