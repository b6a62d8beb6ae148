/*
 * Tests the supplier list (TSupplier), its editable card (TSupplier2) and the read-only card
 * (TFicheFournisDet) on the practice database's five suppliers. Modal cards are handled through
 * onModal callbacks registered before the click that opens them, and dialog answers are queued
 * before the step that asks. Results are checked both in the list's dataset and by scanning the
 * supplier table file again with supplierRows or a Scanner, so a write that stayed in the window's
 * dataset would fail. The fixture sets the user, the station and the status "D" in AppState, and
 * puts plain widgets under the caller names.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "directory/Places.h"
#include "directory/Suppliers.h"
#include "directory/ui/DirectoryWindows.h"
#include "directory/ui/TFicheFournisDet.h"
#include "directory/ui/TSupplier.h"
#include "directory/ui/TSupplier2.h"
#include "testing/testpdf.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Startup.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/editmask.h"
#include "widgets/hints.h"
#include "widgets/richmemo.h"

namespace velm::directory {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;
using testing::onModal;

// The live rows of the supplier table as "SUP_NUM|SUP_NUMB|SUPPL_NAME".
QStringList supplierRows(const QString& folder) {
  auto t = openShared(folder, "supplier");
  QStringList out;
  const int num = t->requireField("SUP_NUM"), numb = t->requireField("SUP_NUMB"),
            name = t->requireField("SUPPL_NAME");
  // Uses its own shared open of the table, apart from the list's dataset, and skips deleted rows,
  // so the count matches what was posted to the file.
  for (xbase::Scanner s(*t); s.next();)
    if (!s.view().deleted())
      out << s.view().text(num) + "|" + s.view().text(numb) + "|" + s.view().text(name);
  return out;
}

// The practice database's five suppliers, "00000001" to "00000005"; the
// windows the list returns to are stand-ins.
class SupplierWindows : public testing::WindowTest {
 protected:
  // The user "jdoe" set here is what later shows up in a saved supplier's LOG_NAME. The list and
  // both cards are created up front; the callers are bare QWidgets whose visibility the closing
  // tests check.
  void SetUp() override {
    WindowTest::SetUp();
    folder = seedPractice(root() + "data");
    shell::AppState& s = appState();
    s.CheminData = folder;
    s.UsagerWindows = "jdoe";
    s.NomOrdinateur = "STATION2";
    s.StatutUsager = "D";
    shell::registerShellWindows();
    registerDirectoryWindows();
    for (const char* name : {windowName::Main, windowName::ClientRequestNew, windowName::Shc1er}) {
      auto* w = new QWidget;
      w->setObjectName(name);
      windows().add(name, w);
    }
    for (const char* name : {windowName::Supplier, windowName::Supplier2, windowName::FicheFournisDet})
      windows().create(name);
  }
  TSupplier* list() const { return windows().get<TSupplier>(windowName::Supplier); }
  QWidget* window(const char* name) const { return qobject_cast<QWidget*>(windows().find(name)); }
  // FreshOpen is set on every open, and the caller goes into EcranAppelant, which decides where
  // the list returns and whether it offers a minimise button.
  void openList(const QString& caller = windowName::Main) {
    appState().EcranAppelant = caller;
    appState().FreshOpen = true;
    list()->show();
  }
  // Types `number` and `name` into the card that the next exec() opens,
  // then runs `then` on it.
  void inCard(const std::function<void(TSupplier2*)>& then) {
    onModal([then](QWidget* w) {
      auto* card = qobject_cast<TSupplier2*>(w);
      ASSERT_TRUE(card);
      then(card);
    });
  }

  QString folder;
};

TEST_F(SupplierWindows, NamedControlsAndFittingTexts) {
  openList();
  EXPECT_EQ(testing::unnamedControls(list()), QStringList());
  EXPECT_TRUE(testing::textsFit(list()));
  EXPECT_EQ(list()->TableSupplier.recordCount(), 5u);
  // The card for a new supplier is checked on both of its pages. Leaving it untouched and exiting
  // asks nothing, and the read-only card titled "Supplier information" writes nothing, so the file
  // keeps its 5 rows.
  inCard([](TSupplier2* card) {
    EXPECT_EQ(card->STSupplier->text(), "New external service supplier");
    EXPECT_EQ(testing::unnamedControls(card), QStringList());
    EXPECT_TRUE(testing::textsFit(card));
    card->PageControl->setCurrentIndex(1);
    EXPECT_TRUE(testing::textsFit(card));
    card->B_Exit->click();  // untouched: closes without a question
  });
  list()->B_New->click();
  onModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Supplier information");
    EXPECT_EQ(testing::unnamedControls(w), QStringList());
    EXPECT_TRUE(testing::textsFit(w));
    w->close();
  });
  list()->B_FicheDetSuppl->click();
  EXPECT_EQ(supplierRows(folder).size(), 5);
}

// Opened afresh, the list is as tall as its five suppliers (and one row
// more), the first time as when it is opened again.
TEST_F(SupplierWindows, OpenedAfreshItShowsEverySupplier) {
  // The list is opened twice, so the reopening must give the same answer. The grid asks for 5 rows
  // and shows 5 in sight, and windowFaults finds no row problem.
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    openList();
    EXPECT_EQ(list()->DBGridSuppliers->property("velmRowsAsked").toInt(), 5);
    EXPECT_EQ(testing::rowsInSight(list()->DBGridSuppliers), 5);
    const testing::WindowFaults faults = testing::windowFaults(list());
    EXPECT_TRUE(faults.rows.isEmpty()) << faults.rows.join("\n").toStdString();
    list()->close();
  }
}

// The first save gives the new supplier the next number, 00000006, and switches
// ModeFicheFournisseur to 'M'. The second save, after the last name is typed, therefore updates
// that row instead of adding one, and the file ends with 6 rows. Typed text is stored capitalised:
// "f-9" becomes "F-9", "zeta plumbing" becomes "Zeta plumbing" and "roy" becomes "Roy".
TEST_F(SupplierWindows, ANewSupplierTakesTheNextNumberAndKeepsItOnItsSecondSave) {
  openList();
  inCard([](TSupplier2* card) {
    QTest::keyClicks(card->E_No_Fourn, "f-9");
    QTest::keyClicks(card->DBECompagny, "zeta plumbing");
    QTest::keyClicks(card->DBECity, "laval");
    card->BSave->click();
    EXPECT_EQ(appState().ModeFicheFournisseur, u'M');
    EXPECT_EQ(appState().NoFournisseurCourant, "00000006");
    QTest::keyClicks(card->E_L_NAME, "roy");
    card->BSave->click();
    card->B_Exit->click();
  });
  list()->B_New->click();
  const QStringList rows = supplierRows(folder);
  EXPECT_EQ(rows.size(), 6);
  EXPECT_TRUE(rows.contains("00000006|F-9|Zeta plumbing")) << rows.join("\n").toStdString();
  // The list stands on it, in name order.
  EXPECT_EQ(list()->TableSupplier.text("SUP_NUM"), "00000006");
  EXPECT_EQ(list()->TableSupplier.text("L_NAME"), "Roy");
  EXPECT_EQ(list()->TableSupplier.text("LOG_NAME"), "jdoe");
  // After the card closes, the list's dataset is back in Browse, with no edit left pending.
  EXPECT_EQ(list()->TableSupplier.state(), xbase::DatasetState::Browse);
}

TEST_F(SupplierWindows, CloseQuestionsOfTheCard) {
  openList();
  // Left empty: no row. A red mark keeps the card open; No drops the changes.
  inCard([](TSupplier2* card) { card->B_Exit->click(); });
  list()->B_New->click();
  EXPECT_EQ(supplierRows(folder).size(), 5);
  // With a company typed but no number, exit shows kRedXMessage and keeps the card open with its
  // XNo mark visible. Once a number is typed, Escape asks kSupplierSaveQuestion, and the queued No
  // drops the changes, so the file keeps 5 rows.
  inCard([this](TSupplier2* card) {
    QTest::keyClicks(card->DBECompagny, "Nameless");
    card->B_Exit->click();
    EXPECT_EQ(dialogs.lastText(), widgets::kRedXMessage);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(card->XNo->isVisibleTo(card));
    QTest::keyClicks(card->E_No_Fourn, "N-1");
    dialogs.answerNo();
    QTest::keyClick(card->E_No_Fourn, Qt::Key_Escape);
    EXPECT_EQ(dialogs.lastText(), kSupplierSaveQuestion);
  });
  list()->B_New->click();
  EXPECT_EQ(supplierRows(folder).size(), 5);

  // Modifying by Enter: Yes saves, and the list comes back on the supplier.
  ASSERT_TRUE(list()->TableSupplier.locate({"SUP_NUM"}, {"00000003"}));
  // Enter on the grid opens the existing supplier 00000003. The queued Yes answers exit's save
  // question, so the city is saved, capitalised, without adding a row; allAnswersUsed confirms
  // that the question was asked.
  inCard([this](TSupplier2* card) {
    card->DBECity->selectAll();
    QTest::keyClicks(card->DBECity, "trois-rivieres");
    dialogs.answerYes();
    card->B_Exit->click();
  });
  emit list()->DBGridSuppliers->enterPressed();
  EXPECT_EQ(list()->TableSupplier.text("SUP_NUM"), "00000003");
  EXPECT_EQ(list()->TableSupplier.text("CITY"), "Trois-rivieres");
  EXPECT_EQ(supplierRows(folder).size(), 5);
  EXPECT_TRUE(dialogs.allAnswersUsed());
}

TEST_F(SupplierWindows, ASupplierChangedElsewhereIsNamedAndReloadedNeverOverwritten) {
  openList();
  ASSERT_TRUE(list()->TableSupplier.locate({"SUP_NUM"}, {"00000003"}));
  const QString address = list()->TableSupplier.text("ADRESS");
  // The Yes is queued ahead for the reload question that the save raises.
  dialogs.answerYes();
  inCard([&](TSupplier2* card) {
    // Another station, with its own open of the table, moves the supplier.
    {
      // A separate Dataset on the same folder edits and posts the row while the card is open. The
      // block ends before the card saves.
      xbase::Dataset other;
      other.setDatabasePath(folder);
      other.setTableName("supplier");
      other.open();
      ASSERT_TRUE(other.locate({"SUP_NUM"}, {"00000003"}));
      other.edit();
      other.setText("CITY", "Sherbrooke");  // another field: kept beside the save
      other.setText("ADRESS", "12 Other Road");
      other.post();
    }
    card->DBEAdress->selectAll();
    QTest::keyClicks(card->DBEAdress, "9 Side Street");
    card->BSave->click();
    // Only Address is named, because it is the one field changed both here and elsewhere. After
    // the Yes, the card shows the other station's city and address. The file then holds those
    // values, and exactly one dialog was shown.
    EXPECT_EQ(dialogs.lastText(),
              "This external supplier has been changed at another workstation since you opened it:\r\n\r\n"
              "Address\r\n\r\nYour changes have not been saved.\r\n\r\n"
              "Would you like to reload it? Your changes will be lost.");
    EXPECT_EQ(card->DBECity->text(), "Sherbrooke");
    EXPECT_EQ(card->DBEAdress->text(), "12 Other Road");
    card->B_Exit->click();  // nothing left to save: it closes without a question
  });
  list()->BModify->click();
  EXPECT_TRUE(dialogs.allAnswersUsed());
  EXPECT_EQ(dialogs.texts().size(), 1);
  auto t = openShared(folder, "supplier");
  for (xbase::Scanner s(*t); s.next();)
    if (s.view().text(t->requireField("SUP_NUM")) == "00000003") {
      EXPECT_EQ(s.view().text(t->requireField("CITY")), "Sherbrooke");
      EXPECT_EQ(s.view().text(t->requireField("ADRESS")), "12 Other Road");
    }
}

// Return in EEmaiil, on page 0, moves to page 1 and focuses E_Phone_Office. Return in DBE_email
// wraps back to E_No_Fourn on page 0 and reports the invalid address without clearing it. The
// queued No is used by the question that exit asks, so nothing is saved.
TEST_F(SupplierWindows, EnterCrossesTheTabsAndAnInvalidAddressIsTold) {
  openList();
  ASSERT_TRUE(list()->TableSupplier.locate({"SUP_NUM"}, {"00000001"}));
  inCard([this](TSupplier2* card) {
    QApplication::setActiveWindow(card);
    card->EEmaiil->setFocus();
    QTest::keyClick(card->EEmaiil, Qt::Key_Return);
    EXPECT_EQ(card->PageControl->currentIndex(), 1);
    EXPECT_TRUE(card->E_Phone_Office->hasFocus());
    card->DBE_email->setFocus();
    card->DBE_email->selectAll();
    QTest::keyClicks(card->DBE_email, "nobody-at-home");
    QTest::keyClick(card->DBE_email, Qt::Key_Return);
    EXPECT_EQ(card->PageControl->currentIndex(), 0);
    EXPECT_TRUE(card->E_No_Fourn->hasFocus());
    EXPECT_EQ(dialogs.lastText(), "Email address is NOT VALID !\r\n");
    EXPECT_EQ(card->DBE_email->text(), "nobody-at-home");  // the address stays
    dialogs.answerNo();
    card->B_Exit->click();
  });
  list()->BModify->click();
  EXPECT_TRUE(dialogs.allAnswersUsed());
}

TEST_F(SupplierWindows, DeletingAsksFirst) {
  openList();
  ASSERT_TRUE(list()->TableSupplier.locate({"SUP_NUM"}, {"00000002"}));
  const QString name = list()->TableSupplier.text("SUPPL_NAME");
  dialogs.answerNo();
  // The question quotes the supplier's name followed by " (", and No keeps all 5 rows. The Delete1
  // action with Yes removes one, leaving 4.
  list()->B_Sup->click();
  EXPECT_TRUE(dialogs.lastText().contains(name + " ("));
  EXPECT_EQ(supplierRows(folder).size(), 5);
  dialogs.answerYes();
  list()->Delete1->trigger();
  EXPECT_EQ(supplierRows(folder).size(), 4);
}

// The list's note is posted when its editor closes with OK; the read-only
// card's editor writes nothing.
TEST_F(SupplierWindows, TheNoteIsWrittenFromTheListOnly) {
  openList();
  ASSERT_TRUE(list()->TableSupplier.locate({"SUP_NUM"}, {"00000004"}));
  const QString name = list()->TableSupplier.text("SUPPL_NAME"), city = list()->TableSupplier.text("CITY");
  // typeIn connects to the memo's editorOpened signal and checks the editor's title, which is
  // built from the name and city read above. It then inserts the text and queues accept.
  const auto typeIn = [&](widgets::RichMemo* memo, const QString& text) {
    return QObject::connect(memo, &widgets::RichMemo::editorOpened, [=](widgets::RichEditDialog* d) {
      EXPECT_EQ(d->windowTitle(), QString("General note about the supplier : %1, %2").arg(name, city));
      d->editor()->insertPlainText(text);
      // accept is queued with a zero timer, so it runs once the editor's modal loop has started
      // and closes it with OK.
      QTimer::singleShot(0, d, &QDialog::accept);
    });
  };
  auto typed = typeIn(list()->DBRichSuppliNote, "Call before noon");
  list()->Note1->trigger();
  // The connection is dropped so that this handler does not also fire for the read-only card's
  // editor below.
  QObject::disconnect(typed);
  EXPECT_EQ(list()->TableSupplier.state(), xbase::DatasetState::Browse);
  // Reads NOTE for 00000004 straight from the file's memo, so "Call before noon" shows the list's
  // OK was posted and not just held in its dataset.
  const auto noteOf = [&] {
    auto t = openShared(folder, "supplier");
    for (xbase::Scanner sc(*t); sc.next();)
      if (sc.view().text(t->requireField("SUP_NUM")) == "00000004")
        return QString::fromLatin1(t->readMemo(sc.record(), t->requireField("NOTE")));
    return QString();
  };
  EXPECT_TRUE(noteOf().contains("Call before noon")) << noteOf().toStdString();

  // The read-only card's note editor gets the same title check and accept, yet the appended " and
  // after two" never reaches the file.
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TFicheFournisDet*>(w);
    auto again = typeIn(card->DBRichNote, " and after two");
    card->N_NoteG->click();
    QObject::disconnect(again);
    card->BExit->click();
  });
  list()->B_FicheDetSuppl->click();
  EXPECT_FALSE(noteOf().contains("after two"));
}

TEST_F(SupplierWindows, AnEmptyListOpensNothing) {
  // A freshly built folder has no suppliers. Enter, BModify, B_Sup and B_NoteFourn then open no
  // card and ask nothing. Only B_FicheDetSuppl answers, with kSupplierNotSelectedMessage titled
  // "Message".
  schema::buildDataFolder(root() + "empty/");
  appState().CheminData = root() + "empty/";
  openList();
  ASSERT_TRUE(list()->TableSupplier.isEmpty());
  emit list()->DBGridSuppliers->enterPressed();
  list()->BModify->click();
  list()->B_Sup->click();
  list()->B_NoteFourn->click();
  EXPECT_TRUE(dialogs.shown().isEmpty());  // no card, no question
  list()->B_FicheDetSuppl->click();
  EXPECT_EQ(dialogs.lastText(), kSupplierNotSelectedMessage);
  EXPECT_EQ(dialogs.shown().back().title, "Message");
}

TEST_F(SupplierWindows, TheReadOnlyCardShowsTheSupplierAndHidesTheNoteFromARequester) {
  openList();
  ASSERT_TRUE(list()->TableSupplier.locate({"SUP_NUM"}, {"00000001"}));
  const QString last = list()->TableSupplier.text("L_NAME"), first = list()->TableSupplier.text("F_NAME");
  // For roles D and C, the read-only card shows the last name, two spaces and the first name, and
  // the number F-1. Its general note button is hidden only for C, and NoFournisseurFiche is set to
  // the supplier opened.
  for (const char* role : {"D", "C"}) {
    SCOPED_TRACE(role);
    appState().StatutUsager = role;
    onModal([&](QWidget* w) {
      auto* card = qobject_cast<TFicheFournisDet*>(w);
      ASSERT_TRUE(card);
      EXPECT_EQ(card->L_Name->text(), last + "  " + first);
      EXPECT_EQ(card->T_SupNumb->text(), "F-1");
      EXPECT_EQ(card->N_NoteG->isVisibleTo(card), QString(role) != "C");
      card->BExit->click();
    });
    list()->B_FicheDetSuppl->click();
    EXPECT_EQ(appState().NoFournisseurFiche, "00000001");
  }
}

// Hints go to the window shown, the card's while it is open; minimising
// belongs to the list opened from the menu.
TEST_F(SupplierWindows, HintsAndMinimiseFollowTheWindowShown) {
  auto& hints = widgets::HintDisplay::instance();
  // Opened from the menu the list offers minimise, but opened from ClientRequestNew it does not.
  // Either way, hints go to the list's own status bar.
  for (const char* caller : {windowName::Main, windowName::ClientRequestNew}) {
    SCOPED_TRACE(caller);
    openList(caller);
    EXPECT_EQ(list()->Commands->btMinimize->isVisibleTo(list()), QString(caller) == windowName::Main);
    EXPECT_EQ(hints.target(), list()->Commands->StatusBar);
    list()->close();
  }
  openList();
  // While the card is open, hints go to the card's status bar, and they return to the list's
  // status bar once the card closes.
  inCard([&](TSupplier2* card) {
    EXPECT_EQ(hints.target(), card->Commands->StatusBar);
    card->B_Exit->click();
  });
  list()->B_New->click();
  EXPECT_EQ(hints.target(), list()->Commands->StatusBar);
}

// Escape in the incremental search closes the list. Its table stays open only for the
// ClientRequestNew and Shc1er callers. The table is closed before each case so that each one
// starts from a closed table.
TEST_F(SupplierWindows, ClosingReturnsToTheCaller) {
  const struct {
    const char* caller;
    const char* shown;
    bool tableOpen;
  } cases[] = {{windowName::Main, windowName::Main, false},
               {windowName::ClientRequestNew, windowName::ClientRequestNew, true},
               {windowName::Shc1er, windowName::Shc1er, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    for (const char* name : {windowName::Main, windowName::ClientRequestNew, windowName::Shc1er})
      window(name)->hide();
    list()->TableSupplier.close();
    openList(c.caller);
    QTest::keyClick(list()->IncrementalSearch, Qt::Key_Escape);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_TRUE(window(c.shown)->isVisible());
    EXPECT_EQ(list()->TableSupplier.isOpen(), c.tableOpen);
  }
  // Left open for a lookup, the table follows the data folder the list opens in.
  schema::buildDataFolder(root() + "empty/");
  appState().CheminData = root() + "empty/";
  openList();
  EXPECT_TRUE(list()->TableSupplier.isEmpty());
}

class SupplierReports : public SupplierWindows {
 protected:
  void SetUp() override {
    SupplierWindows::SetUp();
    useDeliveredReports({"ListSupplier.frf", "FicheSupplier.frf", "FicheSupplierDet.frf"});
  }
  // Exports the prepared report to a PDF under the test root, reporting the exporter's error on
  // failure, and returns the PDF's text.
  QString pdfText(report::Report& r, const QString& name) {
    const QString pdf = root() + name + ".pdf";
    QString error;
    EXPECT_TRUE(r.exportPdf(pdf, &error)) << error.toStdString();
    return testing::pdf::text(pdf);
  }
};

TEST_F(SupplierReports, TheListTheCardAndTheReadOnlyCard) {
  openList();
  QStringList names;
  // Collects every supplier name by walking the list's dataset, then expects each name in the text
  // of the list report.
  for (list()->TableSupplier.first(); !list()->TableSupplier.eof(); list()->TableSupplier.next())
    names << list()->TableSupplier.text("SUPPL_NAME");
  ASSERT_TRUE(list()->prepareReport());
  const QString all = pdfText(list()->frReport1.report, "list");
  for (const QString& n : names) EXPECT_TRUE(all.contains(n)) << n.toStdString() << "\n" << all.toStdString();

  ASSERT_TRUE(list()->TableSupplier.locate({"SUP_NUM"}, {"00000002"}));
  const QString chosen = list()->TableSupplier.text("SUPPL_NAME");
  // `other` is the first name in list order, or the last if the first is the chosen one
  // (00000002). The card's report must name only the chosen supplier, and the read-only card's
  // report must name it too.
  const QString other = names.front() == chosen ? names.back() : names.front();
  QString card, readOnly;
  inCard([&](TSupplier2* w) {
    ASSERT_TRUE(w->prepareReport());
    card = pdfText(w->frReport1.report, "card");
    w->B_Exit->click();
  });
  list()->BModify->click();
  EXPECT_TRUE(card.contains(chosen)) << card.toStdString();
  EXPECT_FALSE(card.contains(other));

  onModal([&](QWidget* w) {
    auto* det = qobject_cast<TFicheFournisDet*>(w);
    ASSERT_TRUE(det->prepareReport());
    readOnly = pdfText(det->frReport1.report, "readonly");
    w->close();
  });
  list()->B_FicheDetSuppl->click();
  EXPECT_TRUE(readOnly.contains(chosen)) << readOnly.toStdString();
}

}  // namespace
}  // namespace velm::directory
