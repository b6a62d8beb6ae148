/*
 * Shows the customer companies table as a searchable grid in one of three modes read from
 * ModeCompagnies: plain company management, a way into each company's workplaces, or a way into
 * each company's workgroups. The mode sets the title, the colours, the hints, which buttons are
 * visible, what a double-click opens and which report prints. Company cards (TCompagnyClient_2)
 * and the place lists run modally over the same dataset, after the chosen company's name and
 * number are stored in the shared application state. Phone masks given to the list are kept by
 * upper-cased field name and passed on to a card while it is open.
 */
#include "directory/ui/TCompagnyClient.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "directory/Companies.h"
#include "directory/Workplaces.h"
#include "directory/ui/Controls.h"
#include "directory/ui/PlaceWindows.h"
#include "directory/ui/ReportOutput.h"
#include "directory/ui/TCompagnyClient_2.h"
#include "directory/ui/WindowPieces.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/datagrid.h"
#include "widgets/hints.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/windowkeys.h"

namespace velm::directory {

using shell::appState;

namespace {

// The look and the hints of one mode; kModes is indexed by the clamped mode, in the order company,
// workplace, workgroup.
struct ModeLook {
  const char* title;
  const char* caption;
  std::uint32_t titleColour, rowColour;
  const char *printHint, *previewHint, *gridHint;
};
const ModeLook kModes[] = {
    {" Management of customer companies", " Management of customer companies", 0xFEE6B4, 0xFDF8EC,
     "Print| Print the list of the customer companies.", "Preview| Show the list of the customer companies.",
     "| Double-click or Enter: open the card of the selected company."},
    {"Management of the workplaces by company", "Management of workplaces", 0x94B4E9, 0xC5D7F3,
     "Print| Print the workplaces of every company.", "Preview| Show the workplaces of every company.",
     "| Double-click or Enter: manage the workplaces of the selected company."},
    {" Management of workgroups", " Management of workgroups", 0xB0FFFF, 0xDFFFFF,
     "Print| Print the workgroups of every company.", "Preview| Show the workgroups of every company.",
     "| Double-click or Enter: manage the workgroups of the selected company."},
};

// The list's own kind for the working language: the telephone masks of
// comp_cli, no template.
constexpr int kLanguageKind = 9;

// A grid resized after a company was created on the card's way out.
const widgets::GridHeightRule kAfterNewCompany{18, 22, 355, 0, 0, 20, -1};

}  // namespace

TCompagnyClient::TCompagnyClient(QWidget* parent) : QWidget(parent) {
  setObjectName(shell::windowName::CompagnyClient);
  setWindowFlag(Qt::Window);
  // The link is the grid's view of TableCompClient, and the company card gets the same link to
  // edit the row the grid is on.
  DataSourceCompagnyClient = new widgets::DataLink(&TableCompClient, this);

  auto* menus = new QMenuBar(this);
  const FileMenu file = addFileMenu(menus);
  Preview1 = file.preview, Print1 = file.print, Exit1 = file.exit;
  QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
  New1 = edit->addAction(QStringLiteral("&New"));
  Modify1 = edit->addAction(QStringLiteral("&Modify"));
  Delete1 = edit->addAction(QStringLiteral("&Delete"));
  Commands = new shell::ModuleCommands(this, menus);
  Commands->setAfterLanguage([] { shell::TChoisirLangue::SetLangue(appState().NoLangue, kLanguageKind); });

  StaticTitre = new QLabel(this);
  StaticTitre->setObjectName("StaticTitre");
  StaticTitre->setAutoFillBackground(true);
  auto* searchLabel = new QLabel(QStringLiteral(" Search :"), this);
  searchLabel->setObjectName("L_Search");
  IncrementalSearch = new QLineEdit(this);
  IncrementalSearch->setObjectName("IncrementalSearch");
  IncrementalSearch->setAccessibleName(QStringLiteral("Search"));
  searchLabel->setBuddy(IncrementalSearch);
  DBGridSuppliers = new widgets::DataGrid(this);
  DBGridSuppliers->setObjectName("DBGridSuppliers");
  DBGridSuppliers->setAccessibleName(QStringLiteral("Customer companies"));
  DBGridSuppliers->setAlternatingRowColors(true);
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Prev = namedButton(this, "B_Prev", QStringLiteral("Pre&view"));
  B_Delete = namedButton(this, "B_Delete", QStringLiteral("&Delete"));
  B_New = namedButton(this, "B_New", QStringLiteral("&New"));
  BModify = namedButton(this, "BModify", QStringLiteral("&Modify"));
  B_Localisation = namedButton(this, "B_Localisation", QStringLiteral("&Workplaces"));
  B_Depart__Ok = namedButton(this, "B_Depart__Ok", QStringLiteral("Wo&rkgroups"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));

  auto* search = new QHBoxLayout;
  search->addWidget(searchLabel);
  search->addWidget(IncrementalSearch, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {B_Imprime, B_Prev, B_Delete, B_New, BModify, B_Localisation, B_Depart__Ok})
    buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(StaticTitre);
  layout->addLayout(search);
  layout->addWidget(DBGridSuppliers, 1);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  widgets::setHint(IncrementalSearch, QStringLiteral("| Type the first letters of the company's name."));
  widgets::setHint(B_New, QStringLiteral("New| Add a customer company."));
  widgets::setHint(BModify, QStringLiteral("Modify| Modify the selected company."));
  widgets::setHint(
      B_Delete,
      QStringLiteral("Delete| Delete the selected company with its people, workplaces and workgroups."));
  widgets::setHint(B_Localisation,
                   QStringLiteral("Workplaces| Manage the workplaces of the selected company."));
  widgets::setHint(B_Depart__Ok,
                   QStringLiteral("Workgroups| Manage the workgroups of the selected company."));
  widgets::setHint(B_Exit, QStringLiteral("Close| Quit the module."));

  connect(DBGridSuppliers, &QAbstractItemView::doubleClicked, this,
          &TCompagnyClient::DBGridSuppliersDblClick);
  connect(DBGridSuppliers, &widgets::DataGrid::enterPressed, this, &TCompagnyClient::DBGridSuppliersDblClick);
  connect(DBGridSuppliers, &widgets::DataGrid::insertPressed, this, &TCompagnyClient::B_NewClick);
  connect(DBGridSuppliers, &widgets::DataGrid::deletePressed, this, &TCompagnyClient::B_DeleteClick);
  // Modify and Workplaces do the same as a double-click, so what they do follows the mode; at any
  // one time FormShow leaves at most one of them visible.
  for (QPushButton* b : {BModify, B_Localisation})
    connect(b, &QPushButton::clicked, this, &TCompagnyClient::DBGridSuppliersDblClick);
  connect(B_Depart__Ok, &QPushButton::clicked, this, &TCompagnyClient::B_Depart__OkClick);
  connect(B_New, &QPushButton::clicked, this, &TCompagnyClient::B_NewClick);
  connect(B_Delete, &QPushButton::clicked, this, &TCompagnyClient::B_DeleteClick);
  connect(B_Prev, &QPushButton::clicked, this, &TCompagnyClient::B_PrevClick);
  connect(Preview1, &QAction::triggered, this, &TCompagnyClient::B_PrevClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TCompagnyClient::B_ImprimeClick);
  connect(Print1, &QAction::triggered, this, &TCompagnyClient::B_ImprimeClick);
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connect(New1, &QAction::triggered, this, &TCompagnyClient::B_NewClick);
  connect(Modify1, &QAction::triggered, this, &TCompagnyClient::DBGridSuppliersDblClick);
  connect(Delete1, &QAction::triggered, this, &TCompagnyClient::B_DeleteClick);
  connect(IncrementalSearch, &QLineEdit::textChanged, this, &TCompagnyClient::IncrementalSearchChange);
  // Window-wide key handling is attached once; as a child of this window, it is destroyed with it.
  new widgets::WindowKeys(this);
  resize(700, 420);
}

TCompagnyClient::~TCompagnyClient() { TableCompClient.clearListeners(); }

void TCompagnyClient::closeTables() {
  // The report source is released before the tables it reads are closed.
  reportSource_.reset();
  allPlaces_.close();
  TableCompClient.close();
}

bool TCompagnyClient::prepareReport(report::Report& report) {
  shell::AppState& s = appState();
  // Every print from this list is flagged as a complete print in the shared state.
  s.ImpressionComplete = true;
  static const char* const kTemplates[] = {"ListComp.frf", "ListLocat.frf", "ListDepart.frf"};
  // Values of ModeCompagnies outside 0..2 are clamped, so the index always hits a template: for
  // example, 5 becomes 2 and prints ListDepart.frf.
  const int mode = std::clamp(s.ModeCompagnies, 0, 2);
  if (!TableCompClient.isOpen() || !loadTemplate(report, QString::fromLatin1(kTemplates[mode]))) return false;
  bindCommonSources(report);
  if (mode == 0) {
    reportSource_ = std::make_unique<report::DatasetSource>(TableCompClient);
    // Mode 0 prints the companies in the grid's own dataset, bound under its table name comp_cli.
    report.bind(QStringLiteral("comp_cli"), reportSource_.get());
    return true;
  }
  // Grouped by company, as the template lays them out.
  const PlaceTable& table = mode == 1 ? kWorkplaceTable : kWorkgroupTable;
  const auto opened = schema::attempt([&] {
    allPlaces_.close();
    allPlaces_.setDatabasePath(s.CheminData);
    allPlaces_.setTableName(QString::fromLatin1(table.table));
    allPlaces_.open();
    // Workplaces are read in COMP_NUMB order and workgroups in COMP_DEP order. The whole table is
    // bound under its own name, not just the chosen company's rows.
    allPlaces_.setIndexTag(mode == 1 ? QStringLiteral("COMP_NUMB") : QStringLiteral("COMP_DEP"));
    allPlaces_.first();
  });
  if (!shell::succeeded(opened)) return false;
  reportSource_ = std::make_unique<report::DatasetSource>(allPlaces_);
  report.bind(QString::fromLatin1(table.table), reportSource_.get());
  return true;
}

void TCompagnyClient::printList(bool preview) {
  // The window position is stored before the report runs, so the report window does not change
  // where this list reopens.
  storePosition();
  report::Report report;
  if (prepareReport(report)) showReport(report, this, preview);
  reportSource_.reset();
  allPlaces_.close();
  // Printing moves the grid's table, so it is put back on the first company whenever it is open.
  if (TableCompClient.isOpen()) shell::succeeded(schema::attempt([this] { TableCompClient.first(); }));
}

void TCompagnyClient::B_PrevClick() { printList(true); }
void TCompagnyClient::B_ImprimeClick() { printList(false); }

// The menu key is not used; the companies always open on NAMECOMP order, at the first row,
// whatever the key.
void TCompagnyClient::prepareForMenu(int) {
  const auto opened = schema::attempt([this] {
    TableCompClient.close();
    TableCompClient.setDatabasePath(appState().CheminData);
    TableCompClient.setTableName(QStringLiteral("comp_cli"));
    TableCompClient.open();
    TableCompClient.setIndexTag(QStringLiteral("NAMECOMP"));
    TableCompClient.first();
  });
  shell::succeeded(opened);
}

void TCompagnyClient::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Runs on every show, including the ones from the window system, so the mode's look and an empty
  // search box are applied each time.
  FormShow();
}

void TCompagnyClient::setPhoneMask(const QString& field, const QString& mask) {
  // Field names are upper-cased, so phone_off and PHONE_OFF set the same mask.
  phoneMasks_.insert(field.toUpper(), mask);
  // card_ is set only while a company card is open, so a mask that arrives then reaches the card
  // as well.
  if (card_) card_->setPhoneMask(field, mask);
}

QString TCompagnyClient::phoneMask(const QString& field) const {
  // A field with no mask of its own falls back to the shared telephone mask.
  return phoneMasks_.value(field.toUpper(), appState().MasqueTel);
}

void TCompagnyClient::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  shell::TChoisirLangue::SetLangue(s.NoLangue, kLanguageKind);
  Commands->windowShown();
  DBGridSuppliers->setDataLink(DataSourceCompagnyClient, {{"CUST_NAME", "Company", 36},
                                                          {"CITY", "City", 15},
                                                          {"ADRESS", "Address", 36},
                                                          {"PHONE_OFF", "Telephone", 13},
                                                          {"PHONE_EXT", "Ext.", 7}});
  // Clamped like prepareReport, so a stray mode value still picks a look, although the
  // double-click switch below is not clamped.
  const int mode = std::clamp(s.ModeCompagnies, 0, 2);
  const ModeLook& look = kModes[mode];
  StaticTitre->setText(QString::fromLatin1(look.title));
  setWindowTitle(QString::fromLatin1(look.caption));
  QPalette title = StaticTitre->palette();
  title.setColor(QPalette::Window, widgets::fromBgr(look.titleColour));
  StaticTitre->setPalette(title);
  QPalette grid = DBGridSuppliers->palette();
  grid.setColor(QPalette::AlternateBase, widgets::fromBgr(look.rowColour));
  DBGridSuppliers->setPalette(grid);
  // Creating, changing and deleting companies is offered only in mode 0; the workplace and
  // workgroup modes each show only their own button.
  for (QPushButton* b : {B_Delete, B_New, BModify}) b->setVisible(mode == 0);
  B_Localisation->setVisible(mode == 1);
  B_Depart__Ok->setVisible(mode == 2);
  widgets::setHint(B_Imprime, QString::fromLatin1(look.printHint));
  widgets::setHint(B_Prev, QString::fromLatin1(look.previewHint));
  widgets::setHint(DBGridSuppliers, QString::fromLatin1(look.gridHint));

  // The grid is sized to its rows and moved to the first company only on the first show after a
  // fresh open; clearing the flag keeps later shows where the user left them.
  if (s.FreshOpen && TableCompClient.isOpen()) {
    widgets::sizeGridToRows(DBGridSuppliers, {19, 19, 260});
    s.FreshOpen = false;
    TableCompClient.first();
  }
  IncrementalSearch->clear();
  IncrementalSearch->setFocus();
}

void TCompagnyClient::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

void TCompagnyClient::closeEvent(QCloseEvent* e) {
  storePosition();
  closeTables();  // closed, it holds nothing another program's maintenance needs
  e->accept();
  shell::showWindow(shell::windowName::Main);
}

void TCompagnyClient::DBGridSuppliersDblClick() {
  // A search that left nobody chosen names no company.
  if (!TableCompClient.isOpen() || !DBGridSuppliers->hasChoice()) return;
  storePosition();
  shell::AppState& s = appState();
  // The chosen company is stored in the shared state before a place list or card opens, since
  // those windows read it from there.
  s.NomCompagnieChoisie = TableCompClient.text("CUST_NAME");
  s.NoCompagnieChoisie = TableCompClient.text("CUST_NUM");
  // Any value other than 1 or 2 falls through to the company card.
  switch (s.ModeCompagnies) {
    case 1:
      openPlaces(shell::windowName::Location);
      return;
    case 2:
      openPlaces(shell::windowName::Departement);
      return;
    default:
      break;
  }
  // For the card, an empty table or a reserved company stops here; the place lists check for an
  // empty table themselves in openPlaces.
  if (TableCompClient.isEmpty()) return;
  if (isReservedCompany(s.NoCompagnieChoisie)) {
    platform::dialogs().information(QStringLiteral("This supplier company cannot be modified!"));
    return;
  }
  openCard(false);
}

void TCompagnyClient::B_Depart__OkClick() {
  // The workgroups button acts only in mode 2, so the button cannot open a card.
  if (appState().ModeCompagnies == 2) DBGridSuppliersDblClick();
}

void TCompagnyClient::B_NewClick() {
  if (!TableCompClient.isOpen()) return;
  storePosition();
  openCard(true);
}

void TCompagnyClient::openCard(bool isNew) {
  // The card reads N for new or M for modify from the shared state, so the flag is set before the
  // card is built.
  appState().ModeFicheCompagnie = isNew ? u'N' : u'M';
  TCompagnyClient_2 card(TableCompClient, DataSourceCompagnyClient, this);
  // The card receives the mask of each company phone field, either the one kept here or the shared
  // fallback.
  for (const char* field : kCompanyPhoneFields) card.setPhoneMask(field, phoneMask(field));
  card_ = &card;
  // The card lives on this stack frame, so card_ is cleared right after the modal run, before the
  // card is destroyed.
  Commands->execModal(card, card.Commands->StatusBar);
  card_ = nullptr;
  // The grid is reloaded and resized only when the card created a company as it closed; an edit of
  // an existing row needs neither.
  if (card.createdOnClose() && DBGridSuppliers->datasetModel()) {
    DBGridSuppliers->datasetModel()->reload();  // counts the new row now, not on the next turn
    widgets::sizeGridToRows(DBGridSuppliers, kAfterNewCompany);
  }
}

void TCompagnyClient::openPlaces(const char* window) {
  if (TableCompClient.isEmpty()) return;
  // A place list is run only if the registry has a window of that name; when the list cannot open
  // for the company, the grid stays where it was.
  if (auto* list = shell::windows().get<PlaceList>(window)) {
    if (!shell::succeeded(list->openFor(appState().NoCompagnieChoisie))) return;
    Commands->execModal(*list, list->Commands->StatusBar);
  }
}

void TCompagnyClient::B_DeleteClick() {
  // Needs an open, non-empty table and a row actually chosen, so a search that matched nobody
  // deletes nothing.
  if (!TableCompClient.isOpen() || TableCompClient.isEmpty() || !DBGridSuppliers->hasChoice()) return;
  storePosition();
  const QString custNum = TableCompClient.text("CUST_NUM");
  if (isReservedCompany(custNum)) {
    platform::dialogs().information(QStringLiteral("This supplier company cannot be deleted!"));
    return;
  }
  if (!platform::dialogs().question(
          deleteQuestion(TableCompClient.text("CUST_NAME"), TableCompClient.text("CITY")), {}))
    return;
  // The delete can end without error and still be refused; the refusal text is then shown as
  // information.
  const auto r = deleteCompany(TableCompClient, appState().CheminData);
  if (!shell::succeeded(r)) return;
  if (!r->refusal.isEmpty()) platform::dialogs().information(r->refusal);
}

// Each keystroke moves the grid to the first company whose name matches what has been typed.
void TCompagnyClient::IncrementalSearchChange(const QString& text) { DBGridSuppliers->search(text); }

}  // namespace velm::directory
