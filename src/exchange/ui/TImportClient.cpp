/*
 * Imports clients, customer companies or suppliers from a spreadsheet into the data tables as a
 * wizard driven by step_. At step 0 the user picks the kind, for clients a company, and the file;
 * Next to step 1 reads the workbook into book_ and the column-matching set into set_ and shows
 * both; step 2 reads the current sheet's rows through the matching into rows_ and lists them with
 * tick boxes above the existing table; step 3 imports the ticked rows, filling log_, which Cancel
 * later uses and which names the existing rows to mark. One more Next resets to step 0; Back goes
 * down a step without reading anything again.
 */
#include "exchange/ui/TImportClient.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "exchange/ui/Pieces.h"
#include "exchange/ui/TickList.h"
#include "platform/dialogs.h"
#include "platform/identity.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/datagrid.h"
#include "widgets/hints.h"
#include "widgets/layout.h"
#include "widgets/windowkeys.h"
#include "xbase/dataset.h"

namespace velm::exchange {

using shell::appState;

namespace {

// A sheet as the preview shows it: columns labelled A, B, ... AA, each cell
// as the tables will hold it (a character they cannot hold shown as the "?"
// stored in its place).
class SheetModel : public QAbstractTableModel {
 public:
  // The model reads the sheet in place through the reference, so the sheet in book_ has to stay
  // put while its view shows it.
  SheetModel(const Sheet& sheet, QObject* parent) : QAbstractTableModel(parent), sheet_(sheet) {}
  int rowCount(const QModelIndex& p = {}) const override {
    // A flat table: only the invisible root has rows or columns.
    return p.isValid() ? 0 : static_cast<int>(sheet_.rows.size());
  }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : sheet_.columns; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    const QString text = sheet_.cell(i.row(), i.column());
    // The whole length of the cell is passed, so the cell is shown in full as the tables would
    // store it.
    return cleanCell(text, static_cast<int>(text.size()));
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Horizontal headers are letters from columnLetters; vertical ones count from 1, so section 0
    // shows as row 1.
    return o == Qt::Horizontal ? QVariant(columnLetters(section)) : QVariant(section + 1);
  }

 private:
  const Sheet& sheet_;
};

// Indexed first by kind as the combo orders it, then by use: [0] the window title at step 2, [1]
// the import box title, [2] the existing box title.
const char* const kTitles[3][3] = {
    {"Clients import process", "Select the clients  do to import in Velmorant",
     "Actual clients list in Velmorant"},
    {"Import the customer companies", "Select the customer compagnies do to import in Velmorant database",
     "Actual customer companies list in Velmorant"},
    {"Import the service suppliers", "Select the suppliers do to import in Velmorant database",
     "Actual suppliers list in Velmorant"}};
// The file prompt shown at step 0, indexed by kind.
const char* const kFileLabels[3] = {"Select the client file to import (Excel file) :",
                                    "Select the customer company file to import (Excel file) :",
                                    "Select the supplier file to import (Excel file) :"};

// Each field name here is looked up in setFields(k) by showImportRows to find which value of an
// imported row fills the column. Suppliers falls out of the switch into the last return.
QList<ListColumn> importColumns(Kind k) {
  switch (k) {
    case Kind::Clients:
      return {{"L_NAME", "Name", 13},      {"F_NAME", "First name", 13}, {"CLIENT_NUM", "Number", 11},
              {"COMPAGNY", "Company", 24}, {"ADRESS", "Address", 25},    {"CITY", "City", 15}};
    case Kind::Companies:
      return {{"CUST_NAME", "Company", 24}, {"CUST_NUM", "No. company", 11}, {"ADRESS", "Address", 25},
              {"CITY", "City", 15},         {"ETAT", "State", 15},           {"CP", "Zip code", 8}};
    case Kind::Suppliers:
      break;
  }
  return {{"SUPPL_NAME", "Supplier", 24}, {"SUP_NUM", "No. supplier", 11}, {"ADRESS", "Address", 25},
          {"CITY", "City", 15},           {"ETAT", "State", 15},           {"CP", "Zip code", 8}};
}

// As the import list, but each table shows its own number under "Number": a
// client's follows his first name, a company's or a supplier's its name.
QList<ListColumn> existColumns(Kind k) {
  // Only the field of the number column changes; its heading and width stay those of the import
  // list.
  QList<ListColumn> c = importColumns(k);
  c[k == Kind::Clients ? 2 : 1].field = k == Kind::Clients     ? "NUMB"
                                        : k == Kind::Companies ? "NO_COMPAGN"
                                                               : "SUP_NUMB";
  return c;
}

// The index tag that orders the existing list by name for each kind.
const char* existOrder(Kind k) {
  return k == Kind::Clients ? "LFCNU_NAME" : k == Kind::Companies ? "NAMECOMP" : "SUPPL_NAME";
}

}  // namespace

TImportClient::TImportClient(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::ImportClient);
  setWindowTitle(QStringLiteral("Import data"));
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  file->setStatusTip(QStringLiteral("Actions on displayed items."));
  QAction* exit = file->addAction(QStringLiteral("&Exit"));
  exit->setStatusTip(QStringLiteral("Quit the windows."));
  Commands = new shell::ModuleCommands(this, menus);
  widgets::setHint(Commands->btHelp, QStringLiteral("Help| Help to use Velmorant."));
  widgets::setHint(Commands->btMinimize, QStringLiteral("Minimize| Minimize."));

  StaticTitre = new QLabel(this);
  StaticTitre->setObjectName("StaticTitre");
  LabelKind = new QLabel(QStringLiteral("Import the :"), this);
  DBComTypeImp = kindList(
      this, QStringLiteral("| Choice a importation class, clients, customer compagnies, suppliers, etc."));
  LabelKind->setBuddy(DBComTypeImp);
  LabelCompany = new QLabel(
      QStringLiteral("Select the company witch you\nto do process import your clients list :"), this);
  ComboImportComp = new widgets::LookupCombo(this);
  ComboImportComp->setObjectName("ComboImportComp");
  // Connects the combo's lookup to companies_; the destructor deletes it before the dataset goes.
  companyLink_ = new widgets::DataLink(&companies_, this);
  // The combo lists name and city but its value is CUST_NUM, which ProcedeAImportClient passes to
  // readCompany.
  ComboImportComp->setLookup(companyLink_,
                             {{QStringLiteral("CUST_NAME"), QStringLiteral("Company"), 30},
                              {QStringLiteral("CITY"), QStringLiteral("City"), 20}},
                             QStringLiteral("CUST_NUM"));
  // The chosen company as the list of companies has always written it.
  ComboImportComp->setShownText([this](int row) {
    const widgets::DatasetModel* m = ComboImportComp->lookupModel();
    return m->fieldValue(row, QStringLiteral("CUST_NAME")).trimmed() + QStringLiteral(" ,  ") +
           m->fieldValue(row, QStringLiteral("CITY")).trimmed();
  });
  ComboImportComp->setAccessibleName(QStringLiteral("Company"));
  widgets::setHint(ComboImportComp, QStringLiteral("| Select the company witch you to do process import."));
  LabelCompany->setBuddy(ComboImportComp);
  LabelFile = new QLabel(this);
  DBEFichier = new QLineEdit(this);
  DBEFichier->setObjectName("DBEFichier");
  DBEFichier->setAccessibleName(QStringLiteral("File"));
  DBEFichier->setReadOnly(true);
  B_Open =
      button(this, "B_Open", QStringLiteral("..."), QStringLiteral("| Display the folders and files list."));
  B_Open->setAccessibleName(QStringLiteral("Choose the file"));

  PageExcel = new QTabWidget(this);
  PageExcel->setObjectName("PageExcel");
  PageExcel->setAccessibleName(QStringLiteral("Your Excel file"));
  widgets::setHint(PageExcel, QStringLiteral("| Your Excel file to import."));
  BoxExcel = new QGroupBox(QStringLiteral("Your Excel file"), this);
  (new QVBoxLayout(BoxExcel))->addWidget(PageExcel);
  // Column 0 holds the field label and column 1 the Excel column; ChargeExcel makes the label
  // cells read-only, and matchingEdited saves edits in column 1.
  DBGridExcel = new QTableWidget(this);
  DBGridExcel->setObjectName("DBGridExcel");
  DBGridExcel->setAccessibleName(QStringLiteral("Enter the matching Excel's colons"));
  DBGridExcel->setColumnCount(2);
  DBGridExcel->setHorizontalHeaderLabels({QString(), QStringLiteral("Excel")});
  DBGridExcel->verticalHeader()->hide();
  widgets::tabLeaves(DBGridExcel);
  DBGridExcel->installEventFilter(this);
  widgets::setHint(DBGridExcel, QStringLiteral("| Enter the matching Excel's colons"));
  BoxMatching = new QGroupBox(QStringLiteral("Enter the matching Excel's colons"), this);
  (new QVBoxLayout(BoxMatching))->addWidget(DBGridExcel);

  ListImport = new TickList(this);
  DBGridImport = listView(this, "DBGridImport", QStringLiteral("Rows to import"), ListImport);
  DBGridImport->installEventFilter(this);
  widgets::setHint(DBGridImport, QStringLiteral("| Select the record to import in Velmorant."));
  BoxImport = new QGroupBox(this);
  ListExist = new TickList(this);
  DBGridExist = listView(this, "DBGridExist", QStringLiteral("Existing rows"), ListExist);
  widgets::setHint(DBGridExist, QStringLiteral("| Existing list in Velmorant."));
  BoxExist = new QGroupBox(this);
  B_SelClientImpot =
      button(this, "B_SelClientImpot", QStringLiteral("Select all"), "Select all| Select all items.");
  B_DelAll = button(this, "B_DelAll", QStringLiteral("Deselect all"), "Deselect all| Deselect all tagets.");
  B_Del = button(this, "B_Del", QStringLiteral("Erase"), "Erase| Erase the importation in preparation.");
  auto* importBox = new QVBoxLayout(BoxImport);
  auto* importTools = new QHBoxLayout;
  for (QPushButton* b : {B_SelClientImpot, B_DelAll, B_Del}) importTools->addWidget(b);
  importTools->addStretch();
  importBox->addLayout(importTools);
  importBox->addWidget(DBGridImport);
  (new QVBoxLayout(BoxExist))->addWidget(DBGridExist);

  B_Next = button(this, "B_Next", QStringLiteral("&Next"), QStringLiteral("| Next step."));
  B_Back = button(this, "B_Back", QStringLiteral("Back"), QStringLiteral("| Previous step."));
  B_Supp = button(this, "B_Supp", QStringLiteral("&Cancel"), QStringLiteral("| Cancel this action."));
  TBExit = button(this, "TBExit", QStringLiteral("Close"), QStringLiteral("Close| Quit the module."));

  auto* top = new QHBoxLayout;
  top->addWidget(StaticTitre, 1);
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, TBExit}) top->addWidget(b);
  auto* choices = new QGridLayout;
  choices->addWidget(LabelKind, 0, 0);
  choices->addWidget(DBComTypeImp, 0, 1);
  choices->addWidget(LabelCompany, 1, 0);
  choices->addWidget(ComboImportComp, 1, 1);
  choices->addWidget(LabelFile, 2, 0);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(DBEFichier, 1);
  fileRow->addWidget(B_Open);
  choices->addLayout(fileRow, 2, 1);
  auto* lists = new QHBoxLayout;
  lists->addWidget(BoxExcel, 3);
  lists->addWidget(BoxMatching, 1);
  // The rows to import over the rows already there: side by side, their
  // columns would take a screen and a half.
  auto* rows = new QVBoxLayout;
  rows->addWidget(BoxImport, 1);
  rows->addWidget(BoxExist, 1);
  lists->addLayout(rows, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {B_Back, B_Next, B_Supp}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(top);
  layout->addLayout(choices);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  connect(DBComTypeImp, &QComboBox::activated, this, &TImportClient::DBComTypeImpCloseUp);
  connect(ComboImportComp, &widgets::LookupCombo::closeUp, this, &TImportClient::ComboImportCompCloseUp);
  connect(B_Open, &QPushButton::clicked, this, &TImportClient::B_OpenClick);
  connect(B_Next, &QPushButton::clicked, this, &TImportClient::B_NextClick);
  connect(B_Back, &QPushButton::clicked, this, &TImportClient::B_BackClick);
  connect(B_Supp, &QPushButton::clicked, this, &TImportClient::B_SuppClick);
  connect(B_SelClientImpot, &QPushButton::clicked, this, &TImportClient::B_SelClientImpotClick);
  connect(B_DelAll, &QPushButton::clicked, this, &TImportClient::B_DelAllClick);
  connect(B_Del, &QPushButton::clicked, this, &TImportClient::B_DelClick);
  // A click on the tick box ticks, as in the other tick lists.
  tickOnClicks(DBGridImport, [this] { DBGridImportDblClick(); });
  connect(DBGridExcel, &QTableWidget::cellChanged, this, &TImportClient::matchingEdited);
  connect(TBExit, &QPushButton::clicked, this, &TImportClient::TBExitClick);
  connect(exit, &QAction::triggered, this, &QWidget::close);
  resize(1000, 600);
}

// The link goes before the dataset it listens to.
TImportClient::~TImportClient() { delete companyLink_; }

// A combo with no current index (-1) is read as index 0, the first kind.
Kind TImportClient::kind() const { return static_cast<Kind>(std::max(0, DBComTypeImp->currentIndex())); }

void TImportClient::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

// Every show starts over: first kind, step 0, an empty log_ (so Cancel has nothing from an earlier
// run), the companies read again and the wizard reset.
void TImportClient::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  StaticTitre->setText(QStringLiteral("D  A  T  A        I  M  P  O  R  T  A  T  I  O  N"));
  DBComTypeImp->setCurrentIndex(0);
  step_ = 0;
  log_ = {};
  fillCompanies();
  resetWizard();
  s.FreshOpen = false;
}

// Reopens comp_cli on the current data folder ordered by NAMECOMP and reloads the lookup. A
// failure is reported through succeeded and otherwise ignored; the selection is cleared either
// way, so a company has to be chosen again.
void TImportClient::fillCompanies() {
  shell::succeeded(schema::attempt([&] {
    companies_.close();
    companies_.setDatabasePath(appState().CheminData);
    companies_.setTableName(QStringLiteral("comp_cli"));
    companies_.open();
    companies_.setIndexTag(QStringLiteral("NAMECOMP"));
    ComboImportComp->lookupModel()->reload();
  }));
  ComboImportComp->selectValue({});
}

// Sets the columns and colour of the kind, then reads its table in existOrder; if that fails the
// list is emptied rather than left showing another kind's rows.
void TImportClient::openExisting() {
  const Kind k = kind();
  ListExist->setColumns(existColumns(k), false);
  ListExist->setKindColour(kindColour(static_cast<int>(k)));
  if (!shell::succeeded(
          schema::attempt([&] { ListExist->setTable(appState().CheminData, kindTable(k), existOrder(k)); })))
    ListExist->clearRows();
  sizeColumns(DBGridExist);
  BoxExist->setTitle(QString::fromLatin1(kTitles[static_cast<int>(k)][2]));
}

// Shows only the choices of step 0; the company choice appears for clients alone. Next appears
// once a file is chosen and, for clients, a company too.
void TImportClient::showStep0() {
  const bool clients = kind() == Kind::Clients;
  for (QWidget* w :
       {static_cast<QWidget*>(LabelKind), static_cast<QWidget*>(DBComTypeImp),
        static_cast<QWidget*>(LabelFile), static_cast<QWidget*>(DBEFichier), static_cast<QWidget*>(B_Open)})
    w->setVisible(true);
  LabelCompany->setVisible(clients);
  ComboImportComp->setVisible(clients);
  LabelFile->setText(QString::fromLatin1(kFileLabels[static_cast<int>(kind())]));
  for (QWidget* w :
       {static_cast<QWidget*>(BoxExcel), static_cast<QWidget*>(BoxMatching), static_cast<QWidget*>(BoxImport),
        static_cast<QWidget*>(BoxExist), static_cast<QWidget*>(B_Back), static_cast<QWidget*>(B_Supp)})
    w->setVisible(false);
  B_Next->setText(QStringLiteral("&Next"));
  B_Next->setVisible(!DBEFichier->text().isEmpty() && (!clients || ComboImportComp->currentIndex() >= 0));
}

// Clears the file, the marks on existing rows and every tick, then shows step 0.
void TImportClient::resetWizard() {
  step_ = 0;
  DBEFichier->clear();
  ListExist->setMarked({});
  ListImport->untickAll();
  showStep0();
}

// A file chosen for one kind is dropped when the kind changes, along with the marks.
void TImportClient::DBComTypeImpCloseUp() {
  ListExist->setMarked({});
  DBEFichier->clear();
  showStep0();
}

// The later steps are hidden first. An empty answer from the open dialog keeps the file already
// chosen; Next is shown only if a file is there and, for clients, a company is chosen, otherwise a
// message asks for the company.
void TImportClient::B_OpenClick() {
  for (QWidget* w :
       {static_cast<QWidget*>(BoxExcel), static_cast<QWidget*>(BoxMatching), static_cast<QWidget*>(BoxImport),
        static_cast<QWidget*>(BoxExist), static_cast<QWidget*>(B_Back), static_cast<QWidget*>(B_Supp),
        static_cast<QWidget*>(B_Next)})
    w->setVisible(false);
  const QString chosen = platform::dialogs().openFile(
      {QStringLiteral("Open"),
       {},
       {},
       QStringLiteral("Document Excel  .xls (*.xls);;Document Excel slk (*.slk)")});
  if (!chosen.isEmpty()) {
    chosenFile_ = chosen;
    DBEFichier->setText(chosen);
  }
  if (DBEFichier->text().isEmpty()) return;
  if (kind() == Kind::Clients && ComboImportComp->currentIndex() < 0) {
    platform::dialogs().information(QString::fromLatin1(kSelectCompanyMessage));
    return;
  }
  B_Next->setVisible(true);
}

// Next depends only on a file being chosen here, since closing the company list is the clients'
// case.
void TImportClient::ComboImportCompCloseUp() { B_Next->setVisible(!DBEFichier->text().isEmpty()); }

void TImportClient::showMatching() {
  for (QWidget* w :
       {static_cast<QWidget*>(LabelKind), static_cast<QWidget*>(DBComTypeImp),
        static_cast<QWidget*>(LabelCompany), static_cast<QWidget*>(ComboImportComp),
        static_cast<QWidget*>(LabelFile), static_cast<QWidget*>(DBEFichier), static_cast<QWidget*>(B_Open),
        static_cast<QWidget*>(BoxImport), static_cast<QWidget*>(BoxExist), static_cast<QWidget*>(B_Supp)})
    w->setVisible(false);
  BoxExcel->setVisible(true);
  BoxMatching->setVisible(true);
  B_Back->setVisible(true);
  B_Next->setVisible(true);
  B_Next->setText(QStringLiteral("&Next"));
  StaticTitre->setText(QStringLiteral("Matching the Excel's colons"));
}

// Reads the chosen workbook into book_ with one tab per sheet, then reads the kind's matching set
// for the working language into set_ and lists it. filling_ stays true while the cells are set, so
// cellChanged does not write each one back. A false return makes B_NextClick stay at step 0.
bool TImportClient::ChargeExcel() {
  PageExcel->clear();
  auto r = readWorkbook(chosenFile_);
  if (!shell::succeeded(r)) return false;
  book_ = std::move(r.value());
  for (const Sheet& sheet : book_.sheets) {
    auto* view = new QTableView(PageExcel);
    view->setAccessibleName(sheet.name);
    view->setModel(new SheetModel(sheet, view));
    view->verticalHeader()->setDefaultSectionSize(21);
    widgets::tabLeaves(view);
    PageExcel->addTab(view, sheet.name);
  }
  // The set of the kind, English or French by the working language.
  auto set = readSet(appState().CheminData, setName(kind(), appState().NoLangue));
  if (!shell::succeeded(set)) return false;
  set_ = std::move(set.value());
  filling_ = true;
  DBGridExcel->setRowCount(static_cast<int>(set_.size()));
  for (int i = 0; i < static_cast<int>(set_.size()); ++i) {
    auto* label = new QTableWidgetItem(set_[static_cast<std::size_t>(i)].label);
    label->setFlags(Qt::ItemIsEnabled);
    DBGridExcel->setItem(i, 0, label);
    DBGridExcel->setItem(i, 1, new QTableWidgetItem(set_[static_cast<std::size_t>(i)].fieldNum));
  }
  DBGridExcel->resizeColumnsToContents();
  filling_ = false;
  return true;
}

// Only column 1 of a known row is saved, and only outside ChargeExcel's filling. The text is
// trimmed and upper-cased, so " b " is stored as "B", and is saved at once under the row's record
// number; a failed save is reported but the new value stays in set_.
void TImportClient::matchingEdited(int row, int column) {
  if (filling_ || column != 1 || row < 0 || row >= static_cast<int>(set_.size())) return;
  SetRow& r = set_[static_cast<std::size_t>(row)];
  r.fieldNum = DBGridExcel->item(row, 1)->text().trimmed().toUpper();
  shell::succeeded(saveFieldNum(appState().CheminData, r.recno, r.fieldNum));
}

// Builds the mapping from set_ and reads the sheet whose tab is current into rows_. Any failure
// returns false, and B_NextClick then goes back to step 1.
bool TImportClient::LoadFihierExecel() {
  if (DBEFichier->text().isEmpty()) {
    platform::dialogs().information(QString::fromLatin1(kSelectFileMessage));
    return false;
  }
  const auto mapping = buildMapping(set_);
  if (!shell::succeeded(mapping)) return false;
  const int sheet = PageExcel->currentIndex();
  if (sheet < 0 || sheet >= static_cast<int>(book_.sheets.size())) return false;
  rows_ = readRows(book_.sheets[static_cast<std::size_t>(sheet)], kind(), mapping.value());
  showImportRows();
  return true;
}

// For each shown column, finds the position in setFields(k) whose name equals the column's field,
// skipping null entries; the last match wins and -1 leaves the cell empty. For a client, if "CITY"
// is at set position 5, the City cell of row r is rows_[r].values[5]. Setting the columns again
// clears the ticks.
void TImportClient::showImportRows() {
  const Kind k = kind();
  const QList<ListColumn> cols = importColumns(k);
  ListImport->setColumns(cols, true);
  std::vector<int> fieldOf;
  for (const ListColumn& c : cols) {
    int found = -1;
    for (int i = 0; i < kSetRows; ++i)
      if (setFields(k)[static_cast<std::size_t>(i)] && c.field == setFields(k)[static_cast<std::size_t>(i)])
        found = i;
    fieldOf.push_back(found);
  }
  ListImport->setRows(static_cast<int>(rows_.size()), [this, fieldOf](int row, int col) {
    const int f = fieldOf[static_cast<std::size_t>(col)];
    return f < 0 ? QString() : rows_[static_cast<std::size_t>(row)].values[static_cast<std::size_t>(f)];
  });
  sizeColumns(DBGridImport);
}

// step_ moves first and is put back if the step fails, so a failed read leaves the wizard where it
// was. At 2 the import and existing lists replace the matching and Next becomes "To process"; at 3
// the import runs, Cancel appears and Back is hidden; past 3 the wizard resets.
void TImportClient::B_NextClick() {
  ++step_;
  const int k = static_cast<int>(kind());
  if (step_ == 1) {
    if (!ChargeExcel()) {
      step_ = 0;
      return;
    }
    showMatching();
  } else if (step_ == 2) {
    if (!LoadFihierExecel()) {
      step_ = 1;
      return;
    }
    BoxExcel->setVisible(false);
    BoxMatching->setVisible(false);
    BoxImport->setTitle(QString::fromLatin1(kTitles[k][1]));
    BoxImport->setVisible(true);
    openExisting();
    BoxExist->setVisible(true);
    StaticTitre->setText(QString::fromLatin1(kTitles[k][0]));
    B_Next->setText(QStringLiteral("To process"));
  } else if (step_ == 3) {
    ProcedeAImportClient();
    B_Next->setText(QStringLiteral("Finished"));
    B_Supp->setVisible(true);
    B_Back->setVisible(false);
    StaticTitre->setText(QStringLiteral("Importation process finished"));
  } else {
    resetWizard();
    StaticTitre->setText(QStringLiteral("Import data"));
  }
}

// Back never re-reads: from step 2 the matching shows as it was, from 1 the choices of step 0.
// Step 3 hides Back.
void TImportClient::B_BackClick() {
  step_ = std::max(0, step_ - 1);
  B_Next->setText(QStringLiteral("&Next"));
  if (step_ == 0)
    showStep0();
  else if (step_ == 1)
    showMatching();
}

// Copies the ticked rows by index. For clients the chosen company is read first, and if that fails
// nothing is imported. log_ is emptied and filled by importRows; refusals, warnings and
// completions are shown in that order, then the existing list is read again and the rows named in
// log_.marked are marked by record number.
void TImportClient::ProcedeAImportClient() {
  const Kind k = kind();
  std::vector<ImportRow> ticked;
  for (int row : ListImport->ticked()) ticked.push_back(rows_[static_cast<std::size_t>(row)]);
  std::optional<CompanyChoice> company;
  if (k == Kind::Clients) {
    auto c = readCompany(appState().CheminData, ComboImportComp->value());
    if (!shell::succeeded(c)) return;
    company = c.value();
  }
  log_ = {};
  const ImportStamp stamp{platform::userName(), platform::computerName(), QDateTime::currentDateTime()};
  const auto done = importRows(appState().CheminData, k, ticked, company ? &*company : nullptr, stamp, log_);
  for (const QString& refusal : log_.refusals) platform::dialogs().information(refusal);
  for (const QString& warning : log_.warnings) platform::dialogs().warning(warning);
  for (const QString& done : log_.completed) platform::dialogs().information(done);
  shell::succeeded(done);
  openExisting();
  QSet<int> marks;
  for (std::uint32_t recno : log_.marked) marks.insert(ListExist->rowOfRecno(recno));
  ListExist->setMarked(marks);
}

// cancelImport undoes what log_ records; on failure the lists are left as they were, otherwise the
// existing list is read again without marks.
void TImportClient::B_SuppClick() {
  if (!shell::succeeded(cancelImport(appState().CheminData, log_))) return;
  openExisting();
  ListExist->setMarked({});
}

void TImportClient::B_SelClientImpotClick() { ListImport->tickAll(); }
void TImportClient::B_DelAllClick() { ListImport->untickAll(); }

// Ticked rows are erased from the highest index down, so each erase leaves the indexes still to go
// unchanged: ticks on 1 and 3 erase 3, then 1. The list is then rebuilt from rows_.
void TImportClient::B_DelClick() {
  std::vector<int> gone = ListImport->ticked();
  std::sort(gone.rbegin(), gone.rend());
  for (int row : gone) rows_.erase(rows_.begin() + row);
  showImportRows();
}

void TImportClient::DBGridImportDblClick() {
  const QModelIndex current = DBGridImport->currentIndex();
  if (current.isValid()) ListImport->toggle(current.row());
}

// Enter or Return on the import grid toggles the current row and is consumed, so the grid's own
// handling never sees it; other events pass on.
bool TImportClient::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGridImport && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      DBGridImportDblClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TImportClient::TBExitClick() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  close();
}

// Both lists are emptied before the dialog finishes; the main window is shown after.
void TImportClient::done(int result) {
  ListExist->clearRows();
  ListImport->clearRows();
  QDialog::done(result);
  shell::showWindow(shell::windowName::Main);
}

}  // namespace velm::exchange
