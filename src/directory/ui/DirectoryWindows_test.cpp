#include "directory/ui/DirectoryWindows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

#include "directory/Places.h"
#include "directory/ui/PlaceWindows.h"
#include "directory/ui/TCompagnyClient.h"
#include "directory/ui/TCompagnyClient_2.h"
#include "platform/drives.h"
#include "report/engine.h"
#include "testing/testpdf.h"
#include "rtf/rtf.h"
#include "schema/datafolder.h"
#include "schema/demo.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TAboutBox.h"
#include "shell/ui/TChoisirLangue.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/editmask.h"
#include "widgets/hints.h"
#include "widgets/mailhelp.h"
#include "widgets/richmemo.h"
#include "xbase/cdx_index.h"

namespace velm::directory {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

using testing::onModal;

// A live row count of a table of the folder for one company.
int rowsOf(const QString& folder, const char* table, const char* field, const QString& value) {
  auto t = openShared(folder, table);
  const int f = t->requireField(field);
  int n = 0;
  for (xbase::Scanner s(*t); s.next();) n += !s.view().deleted() && s.view().text(f) == value;
  return n;
}

// The plain text of a company's note, as stored.
QString noteOf(const QString& folder, const QString& custNum) {
  auto t = openShared(folder, "comp_cli");
  const int num = t->requireField("CUST_NUM"), note = t->requireField("NOTE");
  for (xbase::Scanner s(*t); s.next();)
    if (!s.view().deleted() && s.view().text(num) == custNum) return rtf::toText(s.view().memoBytes(note));
  return {};
}

class DirectoryWindows : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::buildDataFolder(folder);
    appState().CheminData = folder;
    appState().UsagerWindows = "jdoe";
    appState().NomOrdinateur = "STATION2";
    shell::registerShellWindows();
    registerDirectoryWindows();
    for (const QString& name : windowName::builtElsewhere()) windows().create(name);  // the directory's
  }
  TCompagnyClient* list() const { return windows().get<TCompagnyClient>(windowName::CompagnyClient); }
  // The company list as the menu opens it in `mode`.
  void openList(int mode) {
    appState().ModeCompagnies = mode;
    appState().FreshOpen = true;
    list()->prepareForMenu(21 + (mode ? mode + 1 : 0));
    list()->show();
  }
  bool selectCompany(const QString& custNum) {
    return list()->TableCompClient.locate({"CUST_NUM"}, {custNum});
  }

  QString folder;
};

TEST_F(DirectoryWindows, RegisteredUnderTheirNamesWithNamedControlsAndFittingTexts) {
  for (const QString& name : windowName::builtElsewhere()) {
    if (!windows().hasFactory(name)) continue;  // another subsystem's
    SCOPED_TRACE(name.toStdString());
    auto* w = qobject_cast<QWidget*>(windows().find(name));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), name);
    EXPECT_EQ(testing::unnamedControls(w), QStringList());
  }
  EXPECT_TRUE(windows().as<shell::MenuTarget>(windowName::CompagnyClient));
  EXPECT_TRUE(windows().as<shell::PhoneMaskClient>(windowName::CompagnyClient));
  openList(0);
  EXPECT_TRUE(testing::textsFit(list()));
  EXPECT_EQ(list()->StaticTitre->text(), " Management of customer companies");
  bool cardSeen = false;
  onModal([&](QWidget* card) {
    cardSeen = true;
    EXPECT_EQ(card->windowTitle(), "Customer company information");
    EXPECT_EQ(testing::unnamedControls(card), QStringList());
    EXPECT_TRUE(testing::textsFit(card));
    card->close();  // untouched: closes without a question
  });
  list()->B_NewClick();
  EXPECT_TRUE(cardSeen);
  EXPECT_TRUE(dialogs.shown().isEmpty());

  ASSERT_TRUE(selectCompany("00000001"));
  openList(1);
  bool listSeen = false;
  onModal([&](QWidget* w) {
    listSeen = true;
    auto* places = qobject_cast<PlaceList*>(w);
    ASSERT_TRUE(places);
    EXPECT_EQ(places->objectName(), windowName::Location);
    EXPECT_TRUE(testing::textsFit(places));
    places->close();
  });
  list()->B_Localisation->click();
  EXPECT_TRUE(listSeen);
}

TEST_F(DirectoryWindows, ModesShowTheirButtons) {
  const struct {
    int mode;
    const char* title;
    bool manage, workplaces, workgroups;
  } cases[] = {{0, " Management of customer companies", true, false, false},
               {1, "Management of the workplaces by company", false, true, false},
               {2, " Management of workgroups", false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    openList(c.mode);
    EXPECT_EQ(list()->StaticTitre->text(), c.title);
    EXPECT_EQ(list()->B_New->isVisible(), c.manage);
    EXPECT_EQ(list()->B_Delete->isVisible(), c.manage);
    EXPECT_EQ(list()->B_Localisation->isVisible(), c.workplaces);
    EXPECT_EQ(list()->B_Depart__Ok->isVisible(), c.workgroups);
    list()->close();
  }
}

TEST_F(DirectoryWindows, TheReservedCompanyRefusesModifyAndDelete) {
  openList(0);
  ASSERT_TRUE(selectCompany("00000015"));
  list()->BModify->click();
  EXPECT_EQ(dialogs.lastText(), "This supplier company cannot be modified!");
  QTest::keyClick(list()->DBGridSuppliers, Qt::Key_Delete);
  EXPECT_EQ(dialogs.lastText(), "This supplier company cannot be deleted!");
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CUST_NUM", "00000015"), 1);
}

TEST_F(DirectoryWindows, CardCloseQuestionsForANewCompany) {
  openList(0);
  // A name without a city: the close asks whether to quit without saving.
  // No keeps the card; Yes drops the new row.
  dialogs.answerNo();
  dialogs.answerYes();
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    ASSERT_TRUE(card);
    QTest::keyClicks(card->DBECompagny, "acme corp");
    card->B_Exit->click();
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(card->XCity->isVisibleTo(card));
    card->B_Exit->click();
  });
  list()->B_NewClick();
  EXPECT_EQ(dialogs.texts().size(), 2);
  EXPECT_TRUE(dialogs.texts().at(0).startsWith("The fields marked with a red X\r\n\r\nmust not be empty!"));
  EXPECT_EQ(list()->TableCompClient.recordCount(), 2u);

  // Name and city: the close offers to create it; Yes numbers it once.
  dialogs.clear();
  dialogs.answerYes();
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    QTest::keyClicks(card->DBECompagny, "acme corp");
    QTest::keyClicks(card->DBECity, "lyon");
    card->Exit1->trigger();  // File > Exit takes the close button's path
  });
  list()->B_NewClick();
  EXPECT_EQ(dialogs.lastText(), "Would you like to create this\r\nnew customer company\r\nbefore quitting?");
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CUST_NUM", "00000016"), 1);
  EXPECT_EQ(rowsOf(folder, "location", "COMP_NUMB", "00000016"), 1);
  EXPECT_EQ(list()->TableCompClient.text("CUST_NAME"), "Acme corp");
  EXPECT_EQ(list()->TableCompClient.text("CITY"), "Lyon");
  EXPECT_EQ(appState().NoCompagnieChoisie, "00000016");
}

TEST_F(DirectoryWindows, SavingANewCompanyTwiceGivesOneNumberAndOnePair) {
  openList(0);
  dialogs.answerNo();  // the close question after the second save's change
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    // Without a city nothing is saved; without a number it is.
    QTest::keyClicks(card->DBECompagny, "beta");
    card->BSave->click();
    EXPECT_EQ(
        dialogs.lastText(),
        "To save this new customer company, the fields\r\nmarked with a red X must not be empty!\r\n\r\n");
    QTest::keyClicks(card->DBECity, "namur");
    card->BSave->click();
    EXPECT_EQ(card->mode(), CardMode::Modify);
    QTest::keyClicks(card->DBEAdress, "rue haute");
    card->BSave->click();
    QTest::keyClicks(card->CodePostal, "b5000");
    card->B_Exit->click();  // No: the postal code is dropped, the rest stays
  });
  list()->B_NewClick();
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CUST_NAME", "Beta"), 1);
  EXPECT_EQ(rowsOf(folder, "location", "COMP_NUMB", "00000016"), 1);
  EXPECT_EQ(rowsOf(folder, "departe", "COMP_NUMB", "00000016"), 1);
  EXPECT_EQ(rowsOf(folder, "comp_cli", "ADRESS", "Rue haute"), 1);
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CP", "B5000"), 0);
  EXPECT_EQ(rowsOf(folder, "comp_cli", "LOGIN_NAME", "jdoe"), 1);
}

TEST_F(DirectoryWindows, CardCloseQuestionsForACompany) {
  openList(0);
  ASSERT_TRUE(selectCompany("00000001"));
  const QString city = list()->TableCompClient.text("CITY");
  // A changed city: the close asks to save; No puts the city back.
  dialogs.answerNo();
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    card->DBECity->selectAll();
    QTest::keyClicks(card->DBECity, "Paris");
    QTest::keyClick(card->DBECity, Qt::Key_Escape);
  });
  list()->BModify->click();
  EXPECT_EQ(dialogs.lastText(), "Would you like to save the modifications\r\nbefore quitting?");
  EXPECT_EQ(list()->TableCompClient.text("CITY"), city);
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CITY", "Paris"), 0);

  // An emptied name keeps the card open until it is typed again.
  dialogs.clear();
  dialogs.answerYes();
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    card->DBECompagny->selectAll();
    QTest::keyClick(card->DBECompagny, Qt::Key_Backspace);
    card->B_Exit->click();
    EXPECT_TRUE(card->isVisible());
    QTest::keyClicks(card->DBECompagny, "Org two");
    card->B_Exit->click();
  });
  list()->DBGridSuppliersDblClick();
  ASSERT_EQ(dialogs.texts().size(), 2);
  EXPECT_EQ(
      dialogs.texts().at(0),
      "To save this new customer company, the fields\r\nmarked with a red X must not be empty!\r\n\r\n");
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CUST_NAME", "Org two"), 1);
}

// Another station's save of the company, through its own open of the table.
void changeElsewhere(const QString& folder, const char* table, const char* keyField, const QString& key,
                     const char* field, const QString& value) {
  xbase::Dataset other;
  other.setDatabasePath(folder);
  other.setTableName(table);
  other.open();
  ASSERT_TRUE(other.locate({keyField}, {key}));
  other.edit();
  other.setText(field, value);
  other.post();
}

// Another station's change to another field stays beside the card's save;
// to the same field, the save is refused naming it.
TEST_F(DirectoryWindows, ACompanyChangedElsewhereIsNamedAndReloadedNeverOverwritten) {
  openList(0);
  ASSERT_TRUE(selectCompany("00000001"));
  // Refused, kept on screen (No), then reloaded (Yes) and saved over the other's city.
  dialogs.answerNo();
  dialogs.answerYes();
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    changeElsewhere(folder, "comp_cli", "CUST_NUM", "00000001", "ADRESS", "2 New Road");
    changeElsewhere(folder, "comp_cli", "CUST_NUM", "00000001", "CITY", "Hull");
    card->DBECity->selectAll();
    QTest::keyClicks(card->DBECity, "Gatineau");
    card->BSave->click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(dialogs.lastText(),
              "This customer company has been changed at another workstation since you opened it:\r\n\r\n"
              "City\r\n\r\nYour changes have not been saved.\r\n\r\n"
              "Would you like to reload it? Your changes will be lost.");
    EXPECT_EQ(card->DBECity->text(), "Gatineau");
    EXPECT_EQ(rowsOf(folder, "comp_cli", "CITY", "Gatineau"), 0);
    EXPECT_EQ(rowsOf(folder, "comp_cli", "CITY", "Hull"), 1);

    card->BSave->click();  // the same refusal, and this time Yes
    EXPECT_EQ(dialogs.texts().size(), 2);
    EXPECT_EQ(card->DBEAdress->text(), "2 New Road");
    EXPECT_EQ(card->DBECity->text(), "Hull");
    card->DBECity->selectAll();
    QTest::keyClicks(card->DBECity, "Gatineau");
    // The address again elsewhere: another field, kept beside the save.
    changeElsewhere(folder, "comp_cli", "CUST_NUM", "00000001", "ADRESS", "3 Other Road");
    card->BSave->click();
    EXPECT_EQ(dialogs.texts().size(), 2);  // saved without a word
    card->B_Exit->click();
  });
  list()->BModify->click();
  EXPECT_TRUE(dialogs.allAnswersUsed());
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CITY", "Gatineau"), 1);
  EXPECT_EQ(rowsOf(folder, "comp_cli", "ADRESS", "3 Other Road"), 1);
}

TEST_F(DirectoryWindows, DeletingACompanyAsksThenRemovesItsRows) {
  openList(0);
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    QTest::keyClicks(card->DBECompagny, "Gamma");
    QTest::keyClicks(card->DBECity, "Gent");
    card->BSave->click();
    card->B_Exit->click();
  });
  list()->B_NewClick();
  ASSERT_EQ(rowsOf(folder, "location", "COMP_NUMB", "00000016"), 1);
  ASSERT_TRUE(selectCompany("00000016"));
  dialogs.answerNo();
  list()->Delete1->trigger();
  EXPECT_TRUE(dialogs.lastText().contains("concerning the company (Gamma,  Gent) will be deleted!"));
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CUST_NUM", "00000016"), 1);
  dialogs.answerYes();
  list()->B_Delete->click();
  EXPECT_EQ(rowsOf(folder, "comp_cli", "CUST_NUM", "00000016"), 0);
  EXPECT_EQ(rowsOf(folder, "location", "COMP_NUMB", "00000016"), 0);
  EXPECT_EQ(rowsOf(folder, "departe", "COMP_NUMB", "00000016"), 0);
}

// The note is edited in its own editor, titled after the company, and goes
// to the table with the card's save; a cancelled editor changes nothing. A
// note past 10,000 characters is warned about and, as the warning says, cut
// to them: the table holds what the card shows.
TEST_F(DirectoryWindows, TheCardsNoteIsEditedInItsEditorAndSavedWithTheCompany) {
  openList(0);
  ASSERT_TRUE(selectCompany("00000001"));
  const QString name = list()->TableCompClient.text("CUST_NAME"), city = list()->TableCompClient.text("CITY");
  const QString longNote = QString(10001, 'n');
  dialogs.answerYes();  // save the modifications on the way out
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    ASSERT_TRUE(card);
    // Cancelled: nothing changes, and the card closes without a question.
    auto cancel =
        QObject::connect(card->DBNote, &widgets::RichMemo::editorOpened, [](widgets::RichEditDialog* d) {
          d->editor()->insertPlainText("dropped");
          QTimer::singleShot(0, d, &QDialog::reject);
        });
    card->B_Note->click();
    QObject::disconnect(cancel);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    bool edited = false;
    QObject::connect(card->DBNote, &widgets::RichMemo::editorOpened, [&](widgets::RichEditDialog* d) {
      EXPECT_EQ(d->windowTitle(),
                QString("General note about the customer company :   %1,   %2").arg(name, city));
      d->editor()->insertPlainText(longNote);
      QTimer::singleShot(0, d, [&edited, d] {
        edited = true;
        EXPECT_EQ(d->frameGeometry().width(), 630);
        d->accept();
      });
    });
    card->Note1->trigger();
    EXPECT_TRUE(edited);
    EXPECT_TRUE(dialogs.texts().contains(widgets::kMemoTooLong));
    card->B_Exit->click();
  });
  list()->BModify->click();
  EXPECT_EQ(dialogs.lastText(), "Would you like to save the modifications\r\nbefore quitting?");
  EXPECT_EQ(noteOf(folder, "00000001").trimmed(), longNote.left(widgets::kMemoWarnLength));
}

// The list answers the telephone masks of the working language for the
// card open over it: a language chosen from the card's menu takes effect at
// once, the stored digits unchanged.
TEST_F(DirectoryWindows, ALanguageChosenOnTheCardChangesItsTelephoneMasksAtOnce) {
  appState().NoLangue = 6;  // English (USA): the North American mask
  openList(0);
  ASSERT_TRUE(selectCompany("00000001"));
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    card->PageControl->setCurrentIndex(1);
    card->MaskFax->setFocus();
    card->MaskFax->setValue("5145550199");
    EXPECT_EQ(card->MaskFax->displayText(), "(514) 555-0199");
    onModal([](QWidget* chooser) {
      auto* c = qobject_cast<shell::TChoisirLangue*>(chooser);
      ASSERT_TRUE(c);
      c->DBComboLangue->setCurrentIndex(7);  // English (UK): the European mask
      c->B_Ok->click();
    });
    card->Commands->Langue1->trigger();
    EXPECT_EQ(appState().NoLangue, 7);
    EXPECT_EQ(card->MaskFax->displayText(), "51 45 55 01 99");
    EXPECT_EQ(card->MaskFax->value(), "5145550199");
    EXPECT_EQ(card->MaskTelOff->inputMask(), card->MaskFax->inputMask());
    dialogs.answerNo();  // the fax set above is a change like a typed one
    card->close();
  });
  list()->BModify->click();
  EXPECT_EQ(list()->phoneMask("PHONE_HOME"), appState().MasqueTel);
  appState().NoLangue = 6;
}

// Help (button, menu item, F1), the about box, the send item, the status
// bar that shows the hints, and the role's picture: on the list, on the
// card and on the workplace list, each taking the hints back from the
// windows it opens.
TEST_F(DirectoryWindows, CommonCommandsOfTheCompanyWindows) {
  const QString program = root() + "program/";
  QDir().mkpath(program);
  testing::writeFile(program + "velmorant-en.html", "<html><body>Help of the companies</body></html>");
  testing::writeFile(program + "velmorant-en-directory.html", "<html><body>The directory</body></html>");
  QImage(8, 8, QImage::Format_RGB32).save(program + "Client.BMP", "BMP");
  appState().CheminProgramme = program;
  auto& hints = widgets::HintDisplay::instance();
  const auto check = [&](QWidget* window, shell::ModuleCommands* commands) {
    SCOPED_TRACE(window->objectName().toStdString());
    EXPECT_EQ(hints.target(), commands->StatusBar);
    EXPECT_TRUE(window->findChild<QObject*>("velmTiledBackground", Qt::FindDirectChildrenOnly));
    // The help button opens the contents, the help item (F1) the directory's page.
    helpOpened.clear();
    commands->btHelp->click();
    commands->Aide1->trigger();
    QStringList opened;
    for (const QUrl& u : helpOpened) opened << u.toLocalFile();
    EXPECT_EQ(opened, (QStringList{program + "velmorant-en.html", program + "velmorant-en-directory.html"}));
    bool about = false;
    onModal([&](QWidget* box) {
      about = qobject_cast<shell::TAboutBox*>(box) != nullptr;
      box->close();
    });
    commands->HelpAboutItem->trigger();
    EXPECT_TRUE(about);
    EXPECT_EQ(hints.target(), commands->StatusBar);
  };
  openList(0);
  check(list(), list()->Commands);
  QApplication::setActiveWindow(list());
  ASSERT_TRUE(QTest::qWaitForWindowActive(list()));
  helpOpened.clear();
  QTest::keyClick(list()->IncrementalSearch, Qt::Key_F1);
  ASSERT_EQ(helpOpened.size(), 1);
  EXPECT_EQ(helpOpened.front().toLocalFile(), program + "velmorant-en-directory.html");
  ASSERT_TRUE(selectCompany("00000001"));
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    check(card, card->Commands);
    EXPECT_FALSE(card->Commands->btMinimize->isVisibleTo(card));
    card->Send1->trigger();  // the offscreen desktop has no mail client
    EXPECT_EQ(dialogs.lastText(), widgets::kErrorSendingMail);
    card->close();
  });
  list()->BModify->click();
  EXPECT_EQ(hints.target(), list()->Commands->StatusBar);
  list()->close();

  openList(1);
  onModal([&](QWidget* w) {
    auto* places = qobject_cast<PlaceList*>(w);
    check(places, places->Commands);
    ASSERT_TRUE(places->Send1);
    dialogs.clear();
    places->Send1->trigger();
    EXPECT_EQ(dialogs.lastText(), widgets::kErrorSendingMail);
    places->close();
  });
  list()->B_Localisation->click();
  EXPECT_EQ(hints.target(), list()->Commands->StatusBar);
  EXPECT_EQ(windows().get<PlaceList>(windowName::Departement)->Send1, nullptr);
}

// A company created by the close question's Yes resizes the grid to the
// rows; one saved with the save button does not. Every row sized for is in
// sight, however tall the style makes a row.
TEST_F(DirectoryWindows, TheGridFollowsACompanyCreatedOnTheWayOut) {
  openList(0);
  const int opened = list()->DBGridSuppliers->height();
  EXPECT_EQ(testing::rowsInSight(list()->DBGridSuppliers), 2);  // two seeded companies
  const auto create = [&](const char* company, bool onTheWayOut) {
    onModal([=](QWidget* w) {
      auto* card = qobject_cast<TCompagnyClient_2*>(w);
      QTest::keyClicks(card->DBECompagny, company);
      QTest::keyClicks(card->DBECity, "Gent");
      if (!onTheWayOut) card->BSave->click();
      card->B_Exit->click();
    });
    list()->B_NewClick();
  };
  create("First", false);
  create("Second", false);
  EXPECT_EQ(list()->DBGridSuppliers->height(), opened);
  dialogs.answerYes();
  create("Third", true);
  EXPECT_EQ(list()->TableCompClient.recordCount(), 5u);
  EXPECT_GT(list()->DBGridSuppliers->height(), opened);
  EXPECT_EQ(testing::rowsInSight(list()->DBGridSuppliers), 5);
}

// The delivered templates of the working language, where the program finds
// them, and the text of a report written as a PDF.
class PrintedLists : public DirectoryWindows {
 protected:
  void SetUp() override {
    DirectoryWindows::SetUp();
    const QString to = root() + "local/Velmor/Report/EN/Letter/";
    QDir().mkpath(to);
    for (const char* name : {"ListComp.frf", "FicheCompClient.frf", "ListLocat.frf", "ListDepart.frf"})
      ASSERT_TRUE(QFile::copy(testing::sourceDir() + "/data/report/EN/Letter/" + name, to + name)) << name;
    appState().DisqueLocal = root() + "local/";
    appState().DossierRapports = "Velmor/Report/EN/Letter/";
  }
  QString pdfText(report::Report& r, const QString& name) {
    const QString pdf = root() + name + ".pdf";
    QString error;
    EXPECT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
    return testing::pdf::text(pdf);
  }
  // A company of our own with a workplace and a workgroup besides its reserved ones.
  void addCompanyWithPlaces() {
    onModal([&](QWidget* w) {
      auto* card = qobject_cast<TCompagnyClient_2*>(w);
      QTest::keyClicks(card->DBECompagny, "Zeta labs");
      QTest::keyClicks(card->DBECity, "Ghent");
      card->BSave->click();
      card->B_Exit->click();
    });
    list()->B_NewClick();
    for (const PlaceKind* kind : {&kWorkplaces, &kWorkgroups}) {
      xbase::Dataset places;
      places.setDatabasePath(folder);
      places.setTableName(kind->table.table);
      places.open();
      ASSERT_TRUE(savePlace(places, *kind, PlaceMode::New, {"00000016", "Zeta labs"}, "Z9", "Clean room"));
    }
  }
};

TEST_F(PrintedLists, TheCompanyListShowsEveryCompany) {
  openList(0);
  addCompanyWithPlaces();
  report::Report r;
  ASSERT_TRUE(list()->prepareReport(r));
  EXPECT_TRUE(appState().ImpressionComplete);
  const QString text = pdfText(r, "companies");
  for (const char* row : {"Autre / Other", "Organisation", "Zeta labs", "Ghent"})
    EXPECT_TRUE(text.contains(row)) << row << "\n" << text.toStdString();
}

TEST_F(PrintedLists, ModesOneAndTwoPrintEveryCompanysRows) {
  openList(0);
  addCompanyWithPlaces();
  list()->close();
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    openList(mode);
    report::Report r;
    ASSERT_TRUE(list()->prepareReport(r));
    const QString text = pdfText(r, QString::number(mode));
    EXPECT_TRUE(text.contains("Clean room")) << text.toStdString();
    EXPECT_TRUE(text.contains("Zeta labs"));
    EXPECT_GE(text.count("Autre / Other"), 3);  // the reserved row of each of the three companies
    list()->close();
  }
}

// One company's workplaces or workgroups: only its rows, and its name in the
// title, which is laid out before the rows are walked.
TEST_F(PrintedLists, OneCompanysListPrintsOnlyItsRowsUnderItsName) {
  openList(0);
  addCompanyWithPlaces();
  list()->close();
  for (const auto& [mode, total] :
       {std::pair{1, "Total: 2 workplace(s)"}, std::pair{2, "Total: 2 workgroup(s)"}}) {
    SCOPED_TRACE(mode);
    openList(mode);
    ASSERT_TRUE(selectCompany("00000016"));
    QString text;
    onModal([&](QWidget* w) {
      auto* places = qobject_cast<PlaceList*>(w);
      // The list stands on its last row, as after a search.
      places->Table.last();
      ASSERT_TRUE(places->prepareReport());
      EXPECT_FALSE(appState().ImpressionComplete);
      text = pdfText(places->frReport1, QString("places%1").arg(mode));
      places->close();
    });
    list()->DBGridSuppliersDblClick();
    EXPECT_TRUE(text.contains(QRegularExpression("Company: Zeta labs\\s*\\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains("Clean room"));
    EXPECT_EQ(text.count("Autre / Other"), 1) << "only the company's own reserved row";
    EXPECT_TRUE(text.contains(total));
    list()->close();
  }
}

TEST_F(PrintedLists, TheCardPrintsItsCompany) {
  openList(0);
  ASSERT_TRUE(selectCompany("00000001"));
  QString text;
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    ASSERT_TRUE(card->prepareReport());
    text = pdfText(card->frReport1, "card");
    card->B_Exit->click();
  });
  list()->BModify->click();
  EXPECT_TRUE(text.contains("Organisation")) << text.toStdString();
  EXPECT_TRUE(text.contains("Montreal"));
  EXPECT_FALSE(text.contains("Autre / Other"));
}

// The workplace and workgroup lists of company "00000001", reached from the
// company list in modes 1 and 2.
class PlaceWindows : public DirectoryWindows, public ::testing::WithParamInterface<int> {
 protected:
  const PlaceLook& look() const { return GetParam() == 1 ? kWorkplaceLook : kWorkgroupLook; }
  // Opens the list of company "00000001" and runs `act` on it.
  void inList(const std::function<void(PlaceList&)>& act) {
    openList(GetParam());
    ASSERT_TRUE(selectCompany("00000001"));
    onModal([&](QWidget* w) {
      auto* places = qobject_cast<PlaceList*>(w);
      ASSERT_TRUE(places);
      act(*places);
      places->close();
    });
    list()->DBGridSuppliersDblClick();
  }
  // Runs `act` on the dialog the next command opens.
  static void inDialog(const std::function<void(PlaceDialog&)>& act) {
    onModal([act](QWidget* w) {
      auto* d = qobject_cast<PlaceDialog*>(w);
      ASSERT_TRUE(d);
      act(*d);
    });
  }
};

TEST_P(PlaceWindows, TheReservedRowRefusesEveryCommand) {
  const QString modify = look().kind->texts.cannotModify, remove = look().kind->texts.cannotDelete;
  inList([&](PlaceList& places) {
    EXPECT_EQ(places.L_Compagny->text(),
              QString::fromLatin1(look().heading).arg(appState().NomCompagnieChoisie));
    ASSERT_EQ(places.Table.text(look().kind->table.numberField), " 0000X");
    const std::vector<std::pair<std::function<void()>, QString>> commands = {
        {[&] { places.BModify->click(); }, modify},
        {[&] { places.Modify1->trigger(); }, modify},
        {[&] { QTest::keyClick(places.Grid, Qt::Key_Return); }, modify},
        {[&] { emit places.Grid->doubleClicked(places.Grid->currentIndex()); }, modify},
        {[&] { places.B_Delete->click(); }, remove},
        {[&] { places.Delete1->trigger(); }, remove},
        {[&] { QTest::keyClick(places.Grid, Qt::Key_Delete); }, remove},
    };
    for (const auto& [command, text] : commands) {
      dialogs.clear();
      command();
      EXPECT_EQ(dialogs.texts(), QStringList{text});
    }
  });
  EXPECT_EQ(rowsOf(folder, look().kind->table.table, look().kind->table.numberField, " 0000X"), 2);
}

TEST_P(PlaceWindows, ARowRenamedElsewhereIsNamedAndReloadedNeverOverwritten) {
  const PlaceTable& t = look().kind->table;
  inList([&](PlaceList& places) {
    inDialog([&](PlaceDialog& d) {
      QTest::keyClicks(d.E_Number, "b12");
      QTest::keyClicks(d.E_Description, "hall");
      d.B_Ok->click();
    });
    places.B_New->click();
    ASSERT_EQ(places.Table.text(t.numberField), "B12");
    // Keep, then reload, what another station wrote while the dialog was open.
    dialogs.answerNo();
    dialogs.answerYes();
    inDialog([&](PlaceDialog& d) {
      changeElsewhere(folder, t.table, t.numberField, "B12", t.nameField, "Great hall");
      d.E_Description->selectAll();
      QTest::keyClicks(d.E_Description, "Small hall");
      d.B_Ok->click();
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(dialogs.lastText(),
                QStringLiteral("This %1 has been changed at another workstation since you opened it:\r\n\r\n"
                               "Description\r\n\r\nYour changes have not been saved.\r\n\r\n"
                               "Would you like to reload it? Your changes will be lost.")
                    .arg(QString::fromLatin1(look().noun)));
      EXPECT_EQ(d.E_Description->text(), "Small hall");
      d.B_Ok->click();
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.E_Description->text(), "Great hall");
      d.E_Description->selectAll();
      QTest::keyClicks(d.E_Description, "Small hall");
      d.B_Ok->click();
    });
    places.BModify->click();
    EXPECT_TRUE(dialogs.allAnswersUsed());
    EXPECT_EQ(places.Table.text(t.nameField), "Small hall");
  });
  EXPECT_EQ(rowsOf(folder, t.table, t.nameField, "Small hall"), 1);
  EXPECT_EQ(rowsOf(folder, t.table, t.nameField, "Great hall"), 0);
}

TEST_P(PlaceWindows, ANewRowIsAppendedOnceAndEscapeSavesLikeOk) {
  const PlaceTable& t = look().kind->table;
  inList([&](PlaceList& places) {
    // Number without description: the message, and the dialog stays.
    inDialog([&](PlaceDialog& d) {
      EXPECT_EQ(d.L_Prompt->text(), look().prompts[0]);
      EXPECT_EQ(d.windowTitle(), look().prompts[0]) << "announced as it is titled";
      EXPECT_TRUE(testing::faultless(&d));
      // The longest description the table holds shows whole.
      EXPECT_GE(d.E_Description->width(), d.E_Description->fontMetrics().horizontalAdvance(
                                              QString(d.E_Description->maxLength(), u'0')));
      QTest::keyClicks(d.E_Number, "b12");
      d.B_Ok->click();
      EXPECT_EQ(dialogs.lastText(), look().kind->texts.descriptionMissing);
      EXPECT_TRUE(d.isVisible());
      QTest::keyClicks(d.E_Description, "hall");
      QTest::keyClick(d.E_Description, Qt::Key_Escape);
    });
    places.B_New->click();
    EXPECT_EQ(places.Table.text(t.numberField), "B12");
    EXPECT_EQ(places.Table.text(t.nameField), "Hall");
    EXPECT_EQ(places.Table.text(t.autoField), "0000003");
    EXPECT_EQ(places.Table.recordCount(), 2u);

    // Both edits emptied in a new row's dialog: nothing is written.
    inDialog([&](PlaceDialog& d) { d.B_Ok->click(); });
    places.New1->trigger();
    EXPECT_EQ(places.Table.recordCount(), 2u);

    // The system close of a changed row asks; No leaves it as it was.
    ASSERT_TRUE(returnToPlace(places.Table, *look().kind, "0000003"));
    dialogs.answerNo();
    inDialog([&](PlaceDialog& d) {
      QTest::keyClicks(d.E_Description, " west");
      d.close();
    });
    places.BModify->click();
    EXPECT_EQ(dialogs.lastText(), "Would you like to save the modifications\r\nbefore quitting?");
    EXPECT_EQ(places.Table.text(t.nameField), "Hall");
    EXPECT_EQ(places.Table.text(t.autoField), "0000003");

    // Delete asks in the dialog, OK deletes.
    inDialog([&](PlaceDialog& d) {
      EXPECT_EQ(d.L_Prompt->text(), look().prompts[2]);
      EXPECT_TRUE(d.E_Number->isReadOnly());
      d.B_Ok->click();
    });
    places.B_Delete->click();
    EXPECT_EQ(places.Table.recordCount(), 1u);
  });
  EXPECT_EQ(rowsOf(folder, t.table, t.autoField, "0000003"), 0);
}

// A description longer than its field stops at the field's width in the
// dialog: what is shown is what is stored, nothing cut without a sight of it.
TEST_P(PlaceWindows, TheEditsStopAtTheirFieldsWidths) {
  const PlaceTable& t = look().kind->table;
  const QString longText = QString(300, u'a');
  int width = 0;
  inList([&](PlaceList& places) {
    width = places.Table.table().field(places.Table.fieldIndex(t.nameField)).width;
    inDialog([&](PlaceDialog& d) {
      QTest::keyClicks(d.E_Number, "c7");
      QTest::keyClicks(d.E_Description, longText);
      EXPECT_EQ(d.E_Description->text().size(), width);
      EXPECT_LE(d.E_Number->maxLength(),
                static_cast<int>(places.Table.table().field(places.Table.fieldIndex(t.numberField)).width));
      d.B_Ok->click();
    });
    places.B_New->click();
    EXPECT_EQ(places.Table.text(t.nameField), u'A' + longText.left(width - 1));
  });
  EXPECT_GT(width, 0);
}

INSTANTIATE_TEST_SUITE_P(Both, PlaceWindows, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "workplaces" : "workgroups"; });

// A new user on a practice database, as scripts/run.sh lays it out, logs in,
// opens the company list from the menu and creates a company.
using CompanyListAsANewUser = testing::WindowTest;

TEST_F(CompanyListAsANewUser, CreatesACompanyFromTheMenu) {
  registerDirectoryWindows();
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn("00000006", &data));
  auto* menu = windows().get<shell::TMain>(windowName::Main);

  menu->GroupeMouseMove(2);
  menu->ActionClick(1);
  auto* companies = windows().get<TCompagnyClient>(windowName::CompagnyClient);
  ASSERT_TRUE(companies && companies->isVisible());
  EXPECT_FALSE(menu->isVisible());
  const std::uint32_t before = companies->TableCompClient.recordCount();

  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TCompagnyClient_2*>(w);
    ASSERT_TRUE(card);
    QTest::keyClicks(card->DBNoCompClient, "w-77");
    QTest::keyClicks(card->DBECompagny, "delta works");
    QTest::keyClicks(card->DBECity, "li");
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u00e8"));
    QApplication::sendEvent(card->DBECity, &accented);
    QTest::keyClicks(card->DBECity, "ge");
    QTest::mouseClick(card->BSave, Qt::LeftButton);
    QTest::mouseClick(card->B_Exit, Qt::LeftButton);
  });
  QTest::mouseClick(companies->B_New, Qt::LeftButton);
  EXPECT_EQ(companies->TableCompClient.recordCount(), before + 1);
  const QString custNum = companies->TableCompClient.text("CUST_NUM");
  EXPECT_EQ(companies->TableCompClient.text("CUST_NAME"), "Delta works");
  EXPECT_EQ(companies->TableCompClient.text("NO_COMPAGN"), "W-77");
  EXPECT_EQ(rowsOf(data, "comp_cli", "CUST_NUM", custNum), 1);
  EXPECT_EQ(rowsOf(data, "comp_cli", "CITY", QString::fromUtf8("Liège")), 1);
  EXPECT_EQ(rowsOf(data, "location", "COMP_NUMB", custNum), 1);
  EXPECT_EQ(rowsOf(data, "departe", "COMP_NUMB", custNum), 1);

  companies->B_Exit->click();
  EXPECT_TRUE(menu->isVisible());
  // What was written keeps the tables' indexes in step.
  for (const char* name : {"comp_cli.dbf", "location.dbf", "departe.dbf"}) {
    auto t = xbase::Table::open(data + name);
    auto* index = xbase::StructuralIndex::of(*t);
    ASSERT_TRUE(index) << name;
    EXPECT_EQ(index->check(*t), "") << name;
  }
}

}  // namespace
}  // namespace velm::directory
