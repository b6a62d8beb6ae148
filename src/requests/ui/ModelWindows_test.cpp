#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "directory/ui/DirectoryWindows.h"
#include "requests/WindowContracts.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TResolve.h"
#include "requests/ui/TResolve_2.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "testing/WindowTest.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/richmemo.h"

namespace velm::requests {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

// The staff detail stands in here: its two editors' texts, and the action a
// model's copy replaces.
class DetailTextsStandIn : public QWidget, public shell::RequestDetailTexts {
 public:
  QByteArray descriptionText() const override { return "{\\rtf1 detail description}"; }
  // The quit test expects the model's action memo to contain "detail action", so the model
  // window's action starts from this text.
  QByteArray actionText() const override { return "{\\rtf1 detail action}"; }
  // Records the copied RTF so the copy test can check what the detail would have received.
  void replaceActionText(const QByteArray& rtf) override { replaced = rtf; }
  QByteArray replaced;
};

class ModelBankWindows : public testing::WindowTest {
 protected:
  // The order matters: the folder is built before AppState points at it, and the factories are
  // registered before any window is created.
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::buildDataFolder(folder);
    shell::AppState& s = appState();
    s.CheminData = folder;
    s.CodeService = "A01";
    s.StatutUsager = "D";
    registerRequestWindows();
    windows().create(windowName::Resolve_2);
    windows().create(windowName::Resolve);
    detail = new DetailTextsStandIn;
    windows().add(windowName::AdminSeeRequestDet, detail);
  }
  TResolve* bank() const { return windows().get<TResolve>(windowName::Resolve); }
  TResolve_2* model() const { return windows().get<TResolve_2>(windowName::Resolve_2); }

  // Appends a request for service A01, marked as already in the bank when `inBank` is set, and
  // returns the NO1 that appendRequest gave it; in a fresh folder the first call gives "000001",
  // the second "000002", and so on.
  QString request(const QString& objet, bool inBank = false) {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    r.setText(t->requireField("OBJET"), objet);
    r.setText(t->requireField("CODE_SERV"), "A01");
    r.setLogical(t->requireField("RESOLUTION"), inBank);
    return QString::fromStdString(schema::appendRequest(*t, r));
  }
  // Appends a model whose NO1 ties it to the request of that number.
  void modelOf(const QString& no1, const QString& objet) {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01RES.dbf"));
    xbase::Row r(*t);
    r.setText(t->requireField("NO1"), no1);
    r.setText(t->requireField("OBJET"), objet);
    t->append(r);
  }
  // EXPECT rather than ASSERT, because an ASSERT can only return from a void function; a failed
  // open then counts zero models.
  int models() {
    xbase::Dataset t;
    EXPECT_TRUE(openBankTable(t, folder, "A01", BankTable::Models).ok());
    int n = 0;
    for (t.first(); !t.eof(); t.next()) ++n;
    return n;
  }
  // The request's RESOLUTION flag, which tells whether it has a model in the bank.
  bool inBank(const QString& no1) {
    xbase::Dataset t;
    EXPECT_TRUE(openBankTable(t, folder, "A01", BankTable::Requests).ok());
    EXPECT_TRUE(t.locate({"NO1"}, {no1}));
    return t.current().logical(t.table().requireField("RESOLUTION"));
  }
  // Runs `step` once the model window is shown modally.
  void whileShown(std::function<void()> step) {
    // With a zero delay the step runs on the next turn of the event loop, which is the modal loop
    // of the model window; a failed ASSERT here ends only the lambda, not the test.
    QTimer::singleShot(0, model(), [this, step] {
      ASSERT_TRUE(model()->isVisible());
      step();
    });
  }

  QString folder;
  DetailTextsStandIn* detail = nullptr;
};

TEST_F(ModelBankWindows, AreRegisteredWithNamedControlsAndFittingTexts) {
  bank()->prepareForMenu(13);
  bank()->show();
  // Shown without a modal loop so its layout can be checked and the test does not block.
  model()->show();  // laid out, as when it is shown modally
  for (QWidget* w : {static_cast<QWidget*>(bank()), static_cast<QWidget*>(model())}) {
    EXPECT_EQ(testing::unnamedControls(w), QStringList()) << w->objectName().toStdString();
    EXPECT_TRUE(testing::textsFit(w));
  }
  EXPECT_TRUE(windows().as<shell::MenuTarget>(windowName::Resolve));
  EXPECT_TRUE(windows().as<shell::ModelBankCommands>(windowName::Resolve));
}

TEST_F(ModelBankWindows, QuittingANewModelWithNoKeepsNothingAndWithYesStoresIt) {
  // Each pass uses its own subject so the check of EObjet ties to this pass's request: the "no"
  // pass first, then the "yes" pass.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    const QString no1 = request(yes ? "Motor seized" : "Motor cut");
    xbase::Dataset current;
    ASSERT_TRUE(openBankTable(current, folder, "A01", BankTable::Requests).ok());
    ASSERT_TRUE(current.locate({"NO1"}, {no1}));
    // The dataset is left in edit, as the detail holds it; the bank must keep it that way.
    current.edit();
    const int before = models();
    // Escape goes through the quit question like the close button.
    whileShown([this, yes] {
      EXPECT_EQ(model()->EObjet->text(), yes ? "Motor seized" : "Motor cut");
      EXPECT_EQ(model()->DBRichAction->memo().contains("detail action"), true);
      // The bank lists all its models (option 0): the new model can be saved
      // from here; its request's date shows under its caption.
      EXPECT_TRUE(model()->B_Save->isVisible());
      EXPECT_EQ(model()->L_DateCaption->text(), "Date :");
      EXPECT_TRUE(model()->L_DateCaption->isVisible());
      // Its Edit menu copies the focused text.
      QApplication::setActiveWindow(model());
      ASSERT_TRUE(QTest::qWaitForWindowActive(model()));
      model()->EObjet->setFocus();
      model()->EObjet->selectAll();
      model()->Edit.copy->trigger();
      EXPECT_EQ(QGuiApplication::clipboard()->text(), model()->EObjet->text());
      // The answer is given before Escape so the quit question picks it up.
      yes ? dialogs.answerYes() : dialogs.answerNo();
      QTest::keyClick(model(), Qt::Key_Escape);
    });
    // Opens the model window modally and returns only after the queued step has closed it.
    bank()->copyIntoBank(current);
    EXPECT_FALSE(model()->isVisible());
    EXPECT_EQ(dialogs.lastText(), kSaveModelQuestion);
    // For example, on the "no" pass 0 models before gives 0 after, and on the "yes" pass 0 before
    // gives 1.
    EXPECT_EQ(models(), before + (yes ? 1 : 0));
    EXPECT_EQ(inBank(no1), yes);
    EXPECT_EQ(current.state(), xbase::DatasetState::Edit);  // as the detail holds it
    EXPECT_TRUE(dialogs.allAnswersUsed());
  }
}

TEST_F(ModelBankWindows, ARequestAlreadyInTheBankIsNotCopiedAgain) {
  // The request is created as already in the bank, so the bank answers with the message and writes
  // no model.
  const QString no1 = request("Motor cut", true);
  xbase::Dataset current;
  ASSERT_TRUE(openBankTable(current, folder, "A01", BankTable::Requests).ok());
  ASSERT_TRUE(current.locate({"NO1"}, {no1}));
  bank()->copyIntoBank(current);
  EXPECT_EQ(dialogs.lastText(), kAlreadyInBankText);
  EXPECT_EQ(models(), 0);
}

TEST_F(ModelBankWindows, ASearchFromTheListFindsModelsAndDeletesTheSecondOfFiveHits) {
  // Six requests, each with its model; "MOTO" below matches the five "Motor" subjects and not
  // "Pump", so the search ignores case.
  for (const char* o : {"Motor a", "Motor b", "Pump", "Motor c", "Motor d", "Motor e"})
    modelOf(request(o, true), o);
  bank()->prepareForMenu(13);
  bank()->show();
  ASSERT_EQ(bank()->option(), BankOption::AllModels);
  QTest::keyClicks(bank()->E_Recherche, "MOTO");
  QTest::mouseClick(bank()->B_Recherche, Qt::LeftButton);
  EXPECT_EQ(bank()->option(), BankOption::FindModels);
  EXPECT_TRUE(bank()->StringGridReq->isVisible());
  EXPECT_FALSE(bank()->DBGridReq->isVisible());
  ASSERT_EQ(bank()->resultRows().size(), 6u);  // five hits and an empty row

  // Row 1 is the second hit: the hits come newest first, so it is "Motor d", the fifth request,
  // "000005".
  bank()->StringGridReq->setCurrentCell(1, 0);
  dialogs.answerYes();
  QTest::mouseClick(bank()->S_Sup, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), kDeleteModelQuestion);
  QStringList shown;
  for (int r = 0; r < bank()->StringGridReq->rowCount(); ++r)
    shown << bank()->StringGridReq->item(r, 1)->text();
  // The grid keeps its six rows: the four remaining hits, then two empty rows.
  EXPECT_EQ(shown, QStringList({"Motor e", "Motor c", "Motor b", "Motor a", "", ""}));
  EXPECT_EQ(models(), 5);
  // Deleting the model clears the in-bank flag of its request.
  EXPECT_FALSE(inBank("000005"));

  // Nothing found: the message and the label, and only the empty row.
  QTest::keyClicks(bank()->E_Recherche, "zzz");
  QTest::mouseClick(bank()->B_Recherche, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), kNoModelFoundText);
  EXPECT_EQ(bank()->L_Trouver->text(), kNoModelFoundLabel);
  EXPECT_EQ(bank()->resultRows().size(), 1u);
}

TEST_F(ModelBankWindows, AReceptionistNeverSeesTheDeleteButton) {
  // Set before prepareForMenu so the window's buttons are laid out for this status.
  appState().StatutUsager = "R";
  bank()->prepareForMenu(13);
  bank()->show();
  EXPECT_FALSE(bank()->S_Sup->isVisible());
  // Called directly, the command asks no delete question, so nothing is shown.
  bank()->S_SupClick();  // and the command deletes nothing
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ModelBankWindows, TheCopyReplacesTheDetailsActionAndClosesBothWithoutWritingAPreviousRequest) {
  request("Motor seized");
  bank()->consultFromDetail();
  ASSERT_TRUE(bank()->isVisible());
  // Searching requests rather than models hides the delete button as well.
  bank()->setOption(BankOption::FindRequests);
  EXPECT_FALSE(bank()->S_Sup->isVisible());
  QTest::keyClicks(bank()->E_Recherche, "motor");
  QTest::mouseClick(bank()->B_Recherche, Qt::LeftButton);
  // One hit for "Motor seized", plus the empty row.
  ASSERT_EQ(bank()->resultRows().size(), 2u);
  bank()->StringGridReq->setCurrentCell(0, 0);
  whileShown([this] {
    EXPECT_TRUE(model()->B_Copie->isVisible());
    EXPECT_TRUE(model()->EObjet->isReadOnly());
    // The read-only subject is typed into anyway and the action memo is changed, so the checks
    // below can tell what the copy takes and what it writes.
    model()->EObjet->setText("Typed into a read-only row");
    model()->DBRichAction->setMemo("{\\rtf1 the previous action}");
    QTest::mouseClick(model()->B_Copie, Qt::LeftButton);
  });
  bank()->B_voirClick();
  EXPECT_FALSE(model()->isVisible());
  EXPECT_FALSE(bank()->isVisible());
  // The detail gets the action edited in the model window, while the request's subject keeps its
  // stored value, so the copy writes nothing to the request table.
  EXPECT_TRUE(detail->replaced.contains("the previous action"));
  xbase::Dataset t;
  ASSERT_TRUE(openBankTable(t, folder, "A01", BankTable::Requests).ok());
  EXPECT_EQ(t.text("OBJET"), "Motor seized");
}

TEST_F(ModelBankWindows, AModelExecutedInAnEarlierYearShowsNoExecutionDate) {
  const QDate today = QDate::currentDate();
  const struct {
    QDate executed;
    QString shown;
  } cases[] = {{today, QLocale(QLocale::English).toString(today, "d MMMM yyyy")},
               {QDate(today.year() - 1, 12, 31), ""},
               {QDate(), ""}};
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executed.toString().toStdString());
    {
      auto t = xbase::Table::open(schema::fileIn(folder, "A01RES.dbf"));
      xbase::Row r(*t);
      // Each case appends a model with the next number, "000001" to "000003", which becomes the
      // newest and is listed first.
      r.setText(t->requireField("NO1"), QStringLiteral("00000%1").arg(++number));
      // The date is written only when it is valid, so the third model leaves DATE_EXEC empty.
      if (c.executed.isValid()) r.setDateTime(t->requireField("DATE_EXEC"), c.executed, QTime(10, 0));
      t->append(r);
    }
    bank()->openForService("A01");  // the newest model first
    whileShown([&] {
      EXPECT_EQ(model()->StaticAssign->text(), c.shown);
      // Rejecting closes the window without changes, so the bank has nothing to ask.
      model()->reject();
    });
    bank()->DBGridReqDblClick();
    EXPECT_TRUE(dialogs.shown().isEmpty());  // nothing changed, nothing asked
  }
}

// A model done by an external supplier opens the supplier's card from its
// button and its menu item (Ctrl+F); a supplier gone since says so.
TEST_F(ModelBankWindows, TheSupplierButtonShowsTheCardOrSaysItIsGone) {
  // Registered so the supplier card window can be created from its name.
  directory::registerDirectoryWindows();
  auto* card = qobject_cast<QDialog*>(windows().create(windowName::FicheFournisDet));
  ASSERT_TRUE(card);
  // Only supplier "00000001" exists; "00000099" is the gone supplier that gets the "not found"
  // message.
  testing::appendTextRow(folder, "supplier", {{"SUP_NUM", "00000001"}, {"SUPPL_NAME", "Clear Water"}});
  int number = 0;
  for (const char* supplier : {"00000001", "00000099"}) {
    SCOPED_TRACE(supplier);
    {
      auto t = xbase::Table::open(schema::fileIn(folder, "A01RES.dbf"));
      xbase::Row r(*t);
      r.setText(t->requireField("NO1"), QStringLiteral("00000%1").arg(++number));
      r.setText(t->requireField("SUPPLI_NUM"), supplier);
      r.setText(t->requireField("SUPLI_NAME"), "Clear Water");
      t->append(r);
    }
    bank()->openForService("A01");  // the newest model first
    const bool known = QLatin1String(supplier) == QLatin1String("00000001");
    // Each supplier is tried once by the button and once by the menu item, with the dialog record
    // cleared between tries.
    for (bool byMenu : {false, true}) {
      bool cardShown = false;
      dialogs.clear();
      whileShown([&] {
        ASSERT_TRUE(model()->B_Fournis->isVisible());
        ASSERT_TRUE(model()->VoirFicheFourniseur->isEnabled());
        if (known)
          QTimer::singleShot(0, card, [&] {
            cardShown = card->isVisible();
            card->reject();
          });
        if (byMenu)
          model()->VoirFicheFourniseur->trigger();
        else
          model()->B_Fournis->click();
        // Closes the model window so the double-click call below returns.
        model()->reject();
      });
      bank()->DBGridReqDblClick();
      EXPECT_EQ(cardShown, known);
      EXPECT_EQ(dialogs.texts(), known ? QStringList{} : QStringList{"Supplier not found"});
    }
  }
}

TEST_F(ModelBankWindows, TheDetailClosingClosesTheBankItOpened) {
  bank()->consultFromDetail();
  // Opening from the detail sets the shared flag that detailClosed clears.
  ASSERT_TRUE(appState().ResolveDepuisDetail);
  bank()->detailClosed();
  EXPECT_FALSE(bank()->isVisible());
  EXPECT_FALSE(appState().ResolveDepuisDetail);
}

}  // namespace
}  // namespace velm::requests
