// The import and export windows, opened from the main menu on a practice
// database as a new administrator would, and their lists and wizard.
#include "exchange/ui/ExchangeWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <map>

#include "directory/Places.h"
#include "exchange/ui/TExportForm.h"
#include "exchange/ui/TExportWizard.h"
#include "exchange/ui/TImportClient.h"
#include "exchange/ui/TickList.h"
#include "platform/writtenas.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testpdf.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "xbase/table.h"

namespace velm::exchange {
namespace {

using shell::windows;
namespace windowName = shell::windowName;

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!ok) ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Live rows of `table` whose `field` is `value`.
int count(const QString& folder, const char* table, const char* field, const QString& value) {
  auto t = directory::openShared(folder, table);
  int n = 0;
  for (xbase::Scanner s(*t); s.next();)
    n += !s.view().deleted() && s.view().text(t->requireField(field)) == value;
  return n;
}

class AsANewUser : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    registerExchangeWindows();
    ASSERT_TRUE(startPracticeAndLogIn("00000005", &data));  // the administrator
    menu = windows().get<shell::TMain>(windowName::Main);
    ASSERT_TRUE(menu && menu->isVisible());
  }
  void TearDown() override {
    setFileOpener({});
    WindowTest::TearDown();
  }
  // The menu's action `action` of group 4 (keys 41, 42).
  template <class W>
  W* open(int action, const char* name) {
    menu->GroupeMouseMove(4);
    menu->ActionClick(action);
    auto* w = windows().get<W>(name);
    EXPECT_TRUE(w && w->isVisible());
    EXPECT_FALSE(menu->isVisible());
    return w;
  }

  QString data;
  shell::TMain* menu = nullptr;
};

// A French sheet of clients laid out as the English set reads it (A last
// name, B first name, G address, R e-mail), made by another spreadsheet
// program.
QString clientWorkbook(const QString& folder) {
  QFile csv(folder + "clients.csv");
  EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
  csv.write(
      "Nom,Prénom,No,Fonction,Compagnie,No "
      "comp,Adresse,Lieu,Ville,Province,Pays,CP,Tél,Poste,Fax,Cell,Dom,Courriel\n"
      "Lavoie,Julie,,Analyst,,,12 Rue Nord,,Laval,QC,Canada,H7N,,,,,,julie@x.ca\n"
      "Caron,Marc,,,,,,,,,,,,,,,,marc@x.ca\n");
  csv.close();
  run("ssconvert", {"-T", "Gnumeric_Excel:excel_biff8", folder + "clients.csv", folder + "clients.xls"});
  return folder + "clients.xls";
}

// Each column of the existing clients shows the field its title names, so
// that two people of one name can be told apart by their numbers.
void expectExistingColumns(const TickList& list, const QString& folder) {
  const QHash<QString, const char*> fieldOf = {{"Name", "L_NAME"},    {"First name", "F_NAME"},
                                               {"Number", "NUMB"},    {"Company", "COMPAGNY"},
                                               {"Address", "ADRESS"}, {"City", "CITY"}};
  ASSERT_GT(list.rowCount(), 2);
  auto t = directory::openShared(folder, "clients");
  for (int row : {0, list.rowCount() - 1}) {
    xbase::Row r(*t);
    t->readRecord(list.recnoAt(row), r);
    for (int c = 0; c < list.columnCount(); ++c) {
      const QString title = list.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      if (!fieldOf.contains(title)) continue;
      EXPECT_EQ(list.data(list.index(row, c), Qt::DisplayRole).toString().trimmed(),
                r.text(t->requireField(fieldOf[title])).trimmed())
          << "column \"" << title.toStdString() << "\" of row " << row;
    }
  }
}

TEST_F(AsANewUser, ImportsClientsIntoACompanyCancelsAndImportsAgain) {
  auto* w = open<TImportClient>(1, windowName::ImportClient);
  ASSERT_TRUE(w);
  EXPECT_TRUE(testing::textsFit(w));
  EXPECT_FALSE(w->B_Next->isVisible());
  EXPECT_TRUE(w->ComboImportComp->isVisible());
  const QString book = clientWorkbook(root());

  // The file before the company: the company is asked for.
  dialogs.chooseFile(book);
  QTest::mouseClick(w->B_Open, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), kSelectCompanyMessage);
  EXPECT_FALSE(w->B_Next->isVisible());
  ASSERT_GT(w->ComboImportComp->count(), 0);
  ASSERT_TRUE(testing::pick(w->ComboImportComp));
  const QString company = w->ComboImportComp->value();
  ASSERT_FALSE(company.isEmpty());
  ASSERT_TRUE(w->B_Next->isVisible());

  const int before = count(data, "clients", "COMP_NUMB", company);
  // Each step as a new user meets it: on a 1280x800 screen, every text and
  // column whole, every control reached by Tab.
  const auto faultless = [&](const char* step) { EXPECT_TRUE(testing::faultless(w)) << step; };
  faultless("the choices");
  auto importOnce = [&] {
    QTest::mouseClick(w->B_Next, Qt::LeftButton);
    ASSERT_EQ(w->step(), 1);
    EXPECT_EQ(w->PageExcel->count(), 1);
    EXPECT_EQ(w->DBGridExcel->rowCount(), 18);
    faultless("the matching of the columns");
    QTest::mouseClick(w->B_Next, Qt::LeftButton);
    ASSERT_EQ(w->step(), 2);
    EXPECT_EQ(w->B_Next->text(), "To process");
    ASSERT_EQ(w->ListImport->rowCount(), 3);
    expectExistingColumns(*w->ListExist, data);
    faultless("the rows to import");
    QTest::mouseClick(w->B_SelClientImpot, Qt::LeftButton);
    QTest::mouseClick(w->B_Next, Qt::LeftButton);
    ASSERT_EQ(w->step(), 3);
    EXPECT_EQ(w->B_Next->text(), "Finished");
    EXPECT_TRUE(w->B_Supp->isVisible());
    faultless("the rows imported");
  };
  importOnce();
  // The title row "Nom" is not a client.
  EXPECT_EQ(count(data, "clients", "COMP_NUMB", company), before + 2);
  EXPECT_EQ(count(data, "clients", "L_NAME", "Nom"), 0);
  EXPECT_EQ(count(data, "clients", "CITY", "Laval"), 1);
  EXPECT_EQ(w->ListExist->marked().size(), 2);

  QTest::mouseClick(w->B_Supp, Qt::LeftButton);
  EXPECT_EQ(count(data, "clients", "COMP_NUMB", company), before);
  EXPECT_TRUE(w->ListExist->marked().isEmpty());

  QTest::mouseClick(w->B_Next, Qt::LeftButton);  // back to the choices
  EXPECT_EQ(w->step(), 0);
  dialogs.chooseFile(book);
  QTest::mouseClick(w->B_Open, Qt::LeftButton);
  importOnce();
  EXPECT_EQ(count(data, "clients", "COMP_NUMB", company), before + 2);

  QTest::mouseClick(w->TBExit, Qt::LeftButton);
  EXPECT_TRUE(menu->isVisible());
}

// Long values at the last steps: the rows to import and the rows imported
// use the list's whole width, so no text of theirs is cut while room is left.
TEST_F(AsANewUser, TheLastStepsShowLongValuesWhole) {
  auto* w = open<TImportClient>(1, windowName::ImportClient);
  ASSERT_TRUE(w);
  QFile csv(root() + "long.csv");
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  csv.write(
      "Nom,Prénom,No,Fonction,Compagnie,No "
      "comp,Adresse,Lieu,Ville,Province,Pays,CP,Tél,Poste,Fax,Cell,Dom,Courriel\n"
      "Lévesque,Marie-Ève,,,,,1234 Boulevard René-Lévesque Ouest,,Québec € ;,QC,Canada,G1R 2B5,,,,,,"
      "marie-eve.levesque@example.com\n");
  csv.close();
  run("ssconvert", {"-T", "Gnumeric_Excel:excel_biff8", root() + "long.csv", root() + "long.xls"});
  ASSERT_TRUE(testing::pick(w->ComboImportComp));
  dialogs.chooseFile(root() + "long.xls");
  QTest::mouseClick(w->B_Open, Qt::LeftButton);
  QTest::mouseClick(w->B_Next, Qt::LeftButton);
  QTest::mouseClick(w->B_Next, Qt::LeftButton);
  ASSERT_EQ(w->step(), 2);
  const auto wholeAndFilled = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_TRUE(testing::windowFaults(w).cut.isEmpty())
        << testing::windowFaults(w).cut.join("\n").toStdString();
    QHeaderView* header = w->DBGridImport->horizontalHeader();
    EXPECT_GE(header->length(), w->DBGridImport->viewport()->width() - 1);
  };
  wholeAndFilled("the rows to import");
  QTest::mouseClick(w->B_SelClientImpot, Qt::LeftButton);
  QTest::mouseClick(w->B_Next, Qt::LeftButton);
  ASSERT_EQ(w->step(), 3);
  wholeAndFilled("the rows imported");
  QTest::mouseClick(w->TBExit, Qt::LeftButton);
}

// A SYLK file LibreOffice wrote (UTF-8) previews as typed, as it will be stored.
TEST_F(AsANewUser, ASylkFileOfLibreOfficePreviewsAsTyped) {
  auto* w = open<TImportClient>(1, windowName::ImportClient);
  ASSERT_TRUE(w);
  ASSERT_GT(w->ComboImportComp->count(), 0);
  w->ComboImportComp->setCurrentIndex(0);
  w->ComboImportCompCloseUp();
  dialogs.chooseFile(QStringLiteral(VELM_SOURCE_DIR "/src/exchange/testdata/workbooks/libreoffice.slk"));
  QTest::mouseClick(w->B_Open, Qt::LeftButton);
  QTest::mouseClick(w->B_Next, Qt::LeftButton);
  ASSERT_EQ(w->step(), 1) << dialogs.lastText().toStdString();
  auto* view = qobject_cast<QTableView*>(w->PageExcel->widget(0));
  ASSERT_TRUE(view && view->model());
  EXPECT_EQ(view->model()->index(1, 0).data().toString(), QString::fromUtf8("Lévesque"));
  EXPECT_EQ(view->model()->index(2, 2).data().toString(), QString::fromUtf8("Québec € ; O'Neil"));
}

// A workbook of testdata/workbooks/ chosen in the window, the set's rows
// fed by the columns given (set row -> column letter), every one of its
// `rows` rows ticked and imported: the texts the window said.
QStringList importWorkbook(TImportClient* w, platform::ScriptedDialogs& dialogs, const char* file,
                           const std::map<int, QString>& columns, int rows) {
  dialogs.chooseFile(QStringLiteral(VELM_SOURCE_DIR "/src/exchange/testdata/workbooks/") +
                     QLatin1String(file));
  QTest::mouseClick(w->B_Open, Qt::LeftButton);
  QTest::mouseClick(w->B_Next, Qt::LeftButton);
  EXPECT_EQ(w->step(), 1) << dialogs.lastText().toStdString();
  for (int row = 0; row < w->DBGridExcel->rowCount(); ++row)
    w->DBGridExcel->item(row, 1)->setText(columns.contains(row) ? columns.at(row) : QString());
  QTest::mouseClick(w->B_Next, Qt::LeftButton);
  EXPECT_EQ(w->step(), 2) << dialogs.lastText().toStdString();
  EXPECT_EQ(w->ListImport->rowCount(), rows);
  QTest::mouseClick(w->B_SelClientImpot, Qt::LeftButton);
  dialogs.clear();
  QTest::mouseClick(w->B_Next, Qt::LeftButton);
  EXPECT_EQ(w->step(), 3);
  return dialogs.texts();
}

// The workbook LibreOffice wrote with its telephones and Greek names, into
// a company: last and first names in A and B, the telephone in C, the
// e-mail in D.
QStringList importPhonesWorkbook(TImportClient* w, platform::ScriptedDialogs& dialogs) {
  EXPECT_TRUE(testing::pick(w->ComboImportComp));
  return importWorkbook(w, dialogs, "libreoffice-phones.xls", {{0, "A"}, {1, "B"}, {12, "C"}, {17, "D"}}, 3);
}

const QString kRefusedPhoneRow = QStringLiteral(
    "Row 2 is not imported: the telephone \"12345678901234\" cannot be stored (its number has 14 characters, "
    "the table holds 10).");

// A workbook LibreOffice wrote, its columns matched in the window: the row
// whose telephone the table cannot hold is refused with its reason, the
// row in Greek is imported and said to be stored not as written.
TEST_F(AsANewUser, AWorkbookRowIsRefusedOrWarnedOfWithItsReason) {
  auto* w = open<TImportClient>(1, windowName::ImportClient);
  ASSERT_TRUE(w);
  EXPECT_EQ(
      importPhonesWorkbook(w, dialogs),
      (QStringList{kRefusedPhoneRow,
                   QStringLiteral("Row 3 is imported, but not as written: Last name \"Ωμέγα\" is stored "
                                  "\"?????\", First name \"Νίκος\" is stored \"?????\".\r\nAs written, it is "
                                  "kept in the note.")}));
  EXPECT_EQ(count(data, "clients", "EMAIL", "nikos@example.gr"), 1);
  EXPECT_EQ(count(data, "clients", "EMAIL", "long@example.com"), 0);
  EXPECT_EQ(count(data, "clients", "PHONE_EXT", "12"), 1);
}

// The same workbook imported again, after another person in Greek came
// whose names the tables also hold as "?????" (the same address, as an
// Internet request would bring him): the Greek row is his own person,
// known by the names his note keeps as written, and is not said to be
// stored not as written, since nothing is written.
TEST_F(AsANewUser, AWorkbookImportedAgainKnowsItsPeopleWhateverTheirSpelling) {
  auto* w = open<TImportClient>(1, windowName::ImportClient);
  ASSERT_TRUE(w);
  importPhonesWorkbook(w, dialogs);
  {
    auto clients = xbase::Table::open(data + "clients.dbf");
    xbase::Row other(*clients);
    other.setText(clients->requireField("L_NAME"), QStringLiteral("Δέλτα"));
    other.setText(clients->requireField("F_NAME"), QStringLiteral("Μαρία"));
    other.setText(clients->requireField("EMAIL"), QStringLiteral("nikos@example.gr"));
    other.setMemo(
        clients->requireField("NOTE_G"),
        platform::memoWithLines({}, {platform::writtenAsLine("Last name", QStringLiteral("Δέλτα")),
                                     platform::writtenAsLine("First name", QStringLiteral("Μαρία"))}));
    clients->append(other);
  }
  QTest::mouseClick(w->B_Next, Qt::LeftButton);  // "Finished": the wizard starts again
  ASSERT_EQ(w->step(), 0);
  EXPECT_EQ(importPhonesWorkbook(w, dialogs).join(u'\n').toStdString(), kRefusedPhoneRow.toStdString());
  EXPECT_EQ(count(data, "clients", "EMAIL", "nikos@example.gr"), 2) << "Nikos and Maria, no second Nikos";
}

// Companies LibreOffice saved after calculating them, blank rows between
// them, every row ticked: the window says nothing of the blank rows, takes
// each formula's result, and names the one cell whose formula gave an error.
TEST_F(AsANewUser, ACompaniesWorkbookWithBlankRowsAndFormulasSaysOnlyWhatItRefuses) {
  auto* w = open<TImportClient>(1, windowName::ImportClient);
  ASSERT_TRUE(w);
  w->DBComTypeImp->setCurrentIndex(1);
  w->DBComTypeImpCloseUp();
  EXPECT_FALSE(w->ComboImportComp->isVisible());
  // Name, address, city and telephone in A to D.
  const QStringList said =
      importWorkbook(w, dialogs, "libreoffice-companies.xls", {{0, "A"}, {2, "B"}, {4, "C"}, {8, "D"}}, 7);
  // The titles, ticked with the rest, are no company: "Telephone" is no telephone.
  EXPECT_EQ(dialogs.texts(),
            (QStringList{
                "Row 1 is not imported: the telephone \"Telephone\" cannot be stored (it holds no number).",
                "Row 5 is not imported: the cell B5 holds a formula whose result is an error (#DIV/0!)."}))
      << said.join(" | ").toStdString();
  EXPECT_EQ(count(data, "comp_cli", "CUST_NAME", "Marin et Fils"), 1);
  EXPECT_EQ(count(data, "comp_cli", "ADRESS", QStringLiteral("3 Quai des Pêcheurs")), 1);
  EXPECT_EQ(count(data, "comp_cli", "PHONE_OFF", "4185550123"), 1);
  EXPECT_EQ(count(data, "comp_cli", "CITY", "RIMOUSKI"), 1);
  EXPECT_EQ(count(data, "comp_cli", "CUST_NAME", QStringLiteral("Nord Ltée")), 0);
}

TEST_F(AsANewUser, ABrokenWorkbookStopsAtTheChoices) {
  auto* w = open<TImportClient>(1, windowName::ImportClient);
  ASSERT_TRUE(w);
  w->DBComTypeImp->setCurrentIndex(2);
  w->DBComTypeImpCloseUp();
  EXPECT_FALSE(w->ComboImportComp->isVisible());
  QFile bad(root() + "suppliers.slk");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("ID;P\r\nC;Y1;X1;K\"Acme\r\nE\r\n");
  bad.close();
  dialogs.chooseFile(bad.fileName());
  QTest::mouseClick(w->B_Open, Qt::LeftButton);
  QTest::mouseClick(w->B_Next, Qt::LeftButton);
  EXPECT_EQ(w->step(), 0);
  EXPECT_EQ(
      dialogs.lastText(),
      "The file \"suppliers.slk\" cannot be read:\r\nSYLK fault on line 2: a text value is not closed by a "
      "quote.");
}

// The mouse as a person uses it on a list: a click is a press and a
// release; a double click is a click, then a second press seen as a double
// click, then its release.
void click(QAbstractItemView* v, const QModelIndex& i, bool twice) {
  const QPoint at = v->visualRect(i).center();
  const QPointF global = v->viewport()->mapToGlobal(QPointF(at));
  const auto send = [&](QEvent::Type type) {
    QMouseEvent e(type, QPointF(at), global, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &e);
  };
  send(QEvent::MouseButtonPress);
  send(QEvent::MouseButtonRelease);
  if (!twice) return;
  send(QEvent::MouseButtonDblClick);
  send(QEvent::MouseButtonRelease);
}

// A row is ticked once by a click on its tick box or by a double click
// anywhere on it (a double click on the tick box too), and the tick box
// tells a screen reader whether its row is ticked.
TEST_F(AsANewUser, TickListsTickOnceByClickOnTheBoxOrDoubleClick) {
  auto* w = open<TExportForm>(2, windowName::ExportForm);
  ASSERT_TRUE(w);
  ASSERT_GE(w->ListExist->rowCount(), 2);
  struct Case {
    const char* what;
    int column;
    bool twice;
    bool ticks;
  };
  for (const Case& c :
       {Case{"click on the tick box", 0, false, true}, Case{"click on the name", 1, false, false},
        Case{"double click on the tick box", 0, true, true},
        Case{"double click on the name", 1, true, true}}) {
    SCOPED_TRACE(c.what);
    w->B_DelAllClick();
    const QModelIndex at = w->ListExist->index(1, c.column);
    click(w->DBGridExist, at, c.twice);
    EXPECT_EQ(w->ListExist->isTicked(1), c.ticks);
    EXPECT_FALSE(w->ListExist->isTicked(0));
    EXPECT_EQ(w->ListExist->index(1, 0).data(Qt::AccessibleTextRole).toString().toStdString(),
              c.ticks ? "Selected" : "Not selected");
  }
  const testing::WindowFaults faults = testing::windowFaults(w);
  EXPECT_TRUE(faults.empty()) << faults.all().join("\n").toStdString();
}

// The clients, as the wizard proposes them (a text file): the list's header
// line above the rows and today's date below.
TEST_F(AsANewUser, ExportsClientsToATextFileUnderTheirHeader) {
  auto* w = open<TExportForm>(2, windowName::ExportForm);
  ASSERT_TRUE(w);
  w->today = [] { return QDate(2005, 3, 14); };
  ASSERT_GE(w->ListExist->rowCount(), 2);
  w->ListExist->toggle(0);
  w->ListExist->toggle(1);
  const QString target = root() + "clients.txt";
  setFileOpener([](const QString&) {});
  w->runWizard = [&](TExportWizard& wizard) {
    EXPECT_EQ(wizard.format(), Format::Text);
    wizard.EditFile->setText(target);
    QTest::mouseClick(wizard.B_Export, Qt::LeftButton);
  };
  QTest::mouseClick(w->B_Export, Qt::LeftButton);
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dialogs.lastText().toStdString();
  const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
  ASSERT_EQ(lines.size(), 6) << lines.join("|").toStdString();  // header, titles, 2 rows, footer, end
  EXPECT_EQ(lines[0], "Velmorant = Clients list at 03 14, 2005");
  EXPECT_TRUE(lines[1].startsWith("Name")) << lines[1].toStdString();
  EXPECT_EQ(lines[4], "03 14, 2005");
  EXPECT_EQ(lines[5], "");
  QTest::mouseClick(w->TB_Exit, Qt::LeftButton);
}

TEST_F(AsANewUser, ExportsTickedSuppliersToAnExcelWorkbook) {
  auto* w = open<TExportForm>(2, windowName::ExportForm);
  ASSERT_TRUE(w);
  EXPECT_TRUE(testing::textsFit(w));
  w->today = [] { return QDate(2005, 3, 14); };

  // Ticks made on the clients go when another kind is chosen.
  w->ListExist->toggle(0);
  w->ListExist->toggle(1);
  w->DBComTypeImp->setCurrentIndex(2);
  w->DBComTypeImpCloseUp();
  EXPECT_TRUE(w->ListExist->ticked().empty());
  ASSERT_GE(w->ListExist->rowCount(), 3);

  // A double click ticks, a second one unticks.
  w->DBGridExist->selectRow(1);
  w->DBGridExistDblClick();
  w->DBGridExistDblClick();
  EXPECT_TRUE(w->ListExist->ticked().empty());
  w->DBGridExist->selectRow(2);
  w->DBGridExistDblClick();
  w->DBGridExist->selectRow(0);
  w->DBGridExistDblClick();
  const QString first = w->ListExist->data(w->ListExist->index(2, 1), Qt::DisplayRole).toString();
  const QString contact = w->ListExist->data(w->ListExist->index(2, 12), Qt::DisplayRole).toString();

  QString opened;
  setFileOpener([&](const QString& path) { opened = path; });
  const QString target = root() + "suppliers.xlsx";
  w->runWizard = [&](TExportWizard& wizard) {
    EXPECT_EQ(wizard.format(), Format::Text);
    EXPECT_TRUE(wizard.EditFile->text().endsWith("/Velmor/Export/ExportFourn 03 14, 2005.txt"))
        << wizard.EditFile->text().toStdString();
    wizard.selectFormat(Format::Excel);
    EXPECT_TRUE(wizard.EditFile->text().endsWith("ExportFourn 03 14, 2005.xlsx"));
    wizard.EditFile->setText(target);
    QTest::mouseClick(wizard.B_Export, Qt::LeftButton);
  };
  QTest::mouseClick(w->B_Export, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), QString::fromLatin1(kExportDoneMessage).arg(2).arg(target));
  EXPECT_EQ(opened, target);
  const QString rows =
      run("/usr/bin/python3",
          {"-c",
           "import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active;"
           "print(ws.max_row, ws.cell(1,1).value, ws.cell(2,1).value, ws.oddHeader.left.text)",
           target});
  EXPECT_EQ(rows, QStringLiteral("3 Supplier %1 Velmorant = Suppliers list : 03 14, 2005\n").arg(first));

  // The same rows to PDF and to the clipboard.
  w->runWizard = [&](TExportWizard& wizard) {
    wizard.selectFormat(Format::Pdf);
    wizard.EditFile->setText(root() + "suppliers.pdf");
    QTest::mouseClick(wizard.B_Export, Qt::LeftButton);
  };
  QTest::mouseClick(w->B_Export, Qt::LeftButton);
  const QString pdf = testing::pdf::text(root() + "suppliers.pdf");
  for (const QString& piece : {QStringLiteral("Exporting the Suppliers of Velmorant"),
                               QStringLiteral("Velmorant = Suppliers list : 03 14, 2005"), contact})
    EXPECT_TRUE(pdf.contains(piece)) << piece.toStdString() << " in " << pdf.toStdString();
  w->runWizard = [&](TExportWizard& wizard) {
    wizard.selectFormat(Format::Clipboard);
    QTest::mouseClick(wizard.B_Export, Qt::LeftButton);
  };
  QTest::mouseClick(w->B_Export, Qt::LeftButton);
  EXPECT_EQ(dialogs.lastText(), QString::fromLatin1(kClipboardDoneMessage).arg(2));
  const QStringList lines = QApplication::clipboard()->text().split("\r\n");
  ASSERT_GE(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("Supplier\tNo. supp.\tAddress"));
  EXPECT_TRUE(lines[1].startsWith(first + "\t"));

  QTest::mouseClick(w->TB_Exit, Qt::LeftButton);
  EXPECT_TRUE(menu->isVisible());
}

}  // namespace
}  // namespace velm::exchange
