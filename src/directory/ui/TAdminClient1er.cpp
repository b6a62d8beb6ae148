/*
 * Shows the people table that the person card owns, through the card's data source, in a grid with
 * an incremental search and with the buttons and menu items that open the card, delete, show the
 * read-only card or print the list. Each action first fetches the card from the window registry
 * and does nothing when the card or its table is missing. The chosen person travels to the other
 * windows through the shared app state: NoClientChoisi, ModeFiche, NoClientFicheDet and
 * FicheEmploye are set here. On close, EcranAppelant decides which window comes back.
 */
#include "directory/ui/TAdminClient1er.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "directory/People.h"
#include "directory/WindowContracts.h"
#include "directory/ui/Controls.h"
#include "directory/ui/PeopleReports.h"
#include "directory/ui/ReportOutput.h"
#include "directory/ui/TClientFiche.h"
#include "directory/ui/WindowPieces.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/TableLoginStore.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/datagrid.h"
#include "widgets/layout.h"
#include "widgets/windowkeys.h"

namespace velm::directory {

using shell::appState;
namespace windowName = shell::windowName;

namespace {

// The list's screen kind for the working language: its template.
constexpr int kListKind = 1;

}  // namespace

// Builds the menus, the title, the search row, the people grid, the rights table and the buttons.
// The rights table stays hidden until a delete is refused. The grid's own keys map to the edit
// actions: double-click and Enter modify, Insert adds and Delete deletes. Each command has a
// button and a menu item wired to the same slot.
TAdminClient1er::TAdminClient1er(QWidget* parent) : QWidget(parent) {
  setObjectName(windowName::AdminClient1er);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Clients' information"));

  auto* menus = new QMenuBar(this);
  const FileMenu file = addFileMenu(menus);
  Preview1 = file.preview, Print1 = file.print, Exit1 = file.exit;
  QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
  New1 = edit->addAction(QStringLiteral("&New"));
  Modify1 = edit->addAction(QStringLiteral("&Modify"));
  Delete1 = edit->addAction(QStringLiteral("&Delete"));
  edit->addSeparator();
  SeeClient1 = edit->addAction(QStringLiteral("See &client's form information"));
  Commands = new shell::ModuleCommands(this, menus);
  // After a language change the list's screen kind is applied again, so the list's texts follow
  // the new language.
  Commands->setAfterLanguage(
      [this] { shell::TChoisirLangue::SetLangue(appState().NoLangue, kListKind, this); });

  StaticTitre = new QLabel(QStringLiteral(" Clients' information"), this);
  StaticTitre->setObjectName("StaticTitre");
  // The title and the search label get this window's event filter, so a click on either hides the
  // rights table.
  StaticTitre->installEventFilter(this);
  auto* searchLabel = new QLabel(QStringLiteral(" Search :"), this);
  searchLabel->setObjectName("L_Search");
  searchLabel->installEventFilter(this);
  IncrementalSearch = new QLineEdit(this);
  IncrementalSearch->setObjectName("IncrementalSearch");
  IncrementalSearch->setAccessibleName(QStringLiteral("Search"));
  searchLabel->setBuddy(IncrementalSearch);
  DBGridClient = new widgets::DataGrid(this);
  DBGridClient->setObjectName("DBGridClient");
  DBGridClient->setAccessibleName(QStringLiteral("Clients"));
  DBGridClient->setAlternatingRowColors(true);
  L_Droits = new QLabel(QStringLiteral("Client rights"), this);
  L_Droits->setObjectName("L_Droits");
  L_Droits->installEventFilter(this);
  DBGridDroits = new QTableWidget(0, 4, this);
  DBGridDroits->setObjectName("DBGridDroits");
  widgets::tabLeaves(DBGridDroits);
  DBGridDroits->setAccessibleName(QStringLiteral("Client rights"));
  DBGridDroits->setHorizontalHeaderLabels({QStringLiteral("NO."), QStringLiteral("Name"),
                                           QStringLiteral("First name"), QStringLiteral("Service")});
  DBGridDroits->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridDroits->verticalHeader()->hide();
  // The filter goes on the viewport, because the viewport receives the mouse presses over the
  // table's cells.
  DBGridDroits->viewport()->installEventFilter(this);
  widgets::applyColumnWidths(DBGridDroits, {{"CLIENT_NUM", "NO.", 10},
                                            {"L_NAME", "Name", 13},
                                            {"F_NAME", "First name", 12},
                                            {"SERVICE_NA", "Service", 22}});

  B_New = namedButton(this, "B_New", QStringLiteral("&New"));
  BModify = namedButton(this, "BModify", QStringLiteral("&Modify"));
  B_Delete = namedButton(this, "B_Delete", QStringLiteral("&Delete"));
  TB_FicheClient = namedButton(this, "TB_FicheClient", QStringLiteral("C&ard"));
  B_Prev = namedButton(this, "B_Prev", QStringLiteral("Pre&view"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));

  auto* search = new QHBoxLayout;
  search->addWidget(searchLabel);
  search->addWidget(IncrementalSearch, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {B_New, BModify, B_Delete, TB_FicheClient, B_Prev, B_Imprime}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(StaticTitre);
  layout->addLayout(search);
  layout->addWidget(DBGridClient, 3);
  layout->addWidget(L_Droits);
  layout->addWidget(DBGridDroits, 1);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  connect(DBGridClient, &QAbstractItemView::doubleClicked, this, &TAdminClient1er::BModifyClick);
  connect(DBGridClient, &widgets::DataGrid::enterPressed, this, &TAdminClient1er::BModifyClick);
  connect(DBGridClient, &widgets::DataGrid::insertPressed, this, &TAdminClient1er::B_NewClick);
  connect(DBGridClient, &widgets::DataGrid::deletePressed, this, &TAdminClient1er::B_DeleteClick);
  connect(B_New, &QPushButton::clicked, this, &TAdminClient1er::B_NewClick);
  connect(New1, &QAction::triggered, this, &TAdminClient1er::B_NewClick);
  connect(BModify, &QPushButton::clicked, this, &TAdminClient1er::BModifyClick);
  connect(Modify1, &QAction::triggered, this, &TAdminClient1er::BModifyClick);
  connect(B_Delete, &QPushButton::clicked, this, &TAdminClient1er::B_DeleteClick);
  connect(Delete1, &QAction::triggered, this, &TAdminClient1er::B_DeleteClick);
  connect(TB_FicheClient, &QPushButton::clicked, this, &TAdminClient1er::TB_FicheClientClick);
  connect(SeeClient1, &QAction::triggered, this, &TAdminClient1er::TB_FicheClientClick);
  connect(B_Prev, &QPushButton::clicked, this, &TAdminClient1er::B_PrevClick);
  connect(Preview1, &QAction::triggered, this, &TAdminClient1er::B_PrevClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TAdminClient1er::B_ImprimeClick);
  connect(Print1, &QAction::triggered, this, &TAdminClient1er::B_ImprimeClick);
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  // Set by keys or by an assistive tool alike.
  connect(IncrementalSearch, &QLineEdit::textChanged, this, &TAdminClient1er::IncrementalSearchChange);
  // Sets up the window's key handling; it is given this window as its parent.
  new widgets::WindowKeys(this);
  resize(760, 480);
}

TAdminClient1er::~TAdminClient1er() = default;

// Can return null when no card is registered under that window name. That is why every caller
// checks the result first.
TClientFiche* TAdminClient1er::card() const {
  return shell::windows().get<TClientFiche>(windowName::ClientFiche);
}

// Opens the card's table in the NOM_PRE order, so the list comes up sorted by name.
void TAdminClient1er::prepareForMenu(int) {
  if (TClientFiche* c = card()) c->openTable(QStringLiteral("NOM_PRE"));
}

void TAdminClient1er::loadReportTemplate(const QString& path) { templatePath_ = path; }

void TAdminClient1er::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Spontaneous show events come from the window system, for example when the window is restored
  // from the taskbar. Only a show requested by the program runs FormShow again, so a restore keeps
  // the current search and position.
  if (!e->spontaneous()) FormShow();
}

// Takes the shared window position and applies the working language. It makes sure the table is
// open and bound, then resets the view: rights hidden, search box empty, focus on the grid.
void TAdminClient1er::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  shell::TChoisirLangue::SetLangue(s.NoLangue, kListKind, this);
  TClientFiche* c = card();
  // A chooser that shows the list without making its table ready finds it
  // in name order.
  if (c && !c->TClient.isOpen()) c->openTable(QStringLiteral("NOM_PRE"));
  // The grid is bound once: binding it again would list every row anew.
  if (c && !DBGridClient->datasetModel())
    DBGridClient->setDataLink(c->DataSourceClient, {{"L_NAME", "Name", 13},
                                                    {"F_NAME", "First name", 12},
                                                    {"NUMB", "NO.", 10},
                                                    {"COMPAGNY", "Company", 31},
                                                    {"CITY", "City", 15},
                                                    {"PHONE_OFFI", "Telephone", 13},
                                                    {"PHONE_EXT", "Ext.", 7}});
  hideRights();
  // The minimise button is offered only when the main window opened the list. Other callers, such
  // as the recipient chooser or SHC_REQ, get no minimise.
  Commands->btMinimize->setVisible(s.EcranAppelant == QLatin1String(windowName::Main));
  IncrementalSearch->clear();
  DBGridClient->setFocus();
}

// The rights table and its caption only explain a refused delete. Any search, click, show or close
// puts them away.
void TAdminClient1er::hideRights() {
  L_Droits->hide();
  DBGridDroits->hide();
}

void TAdminClient1er::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

// Each change to the search text hides the rights table and then moves the grid to the text. The
// move is skipped while the table is closed.
void TAdminClient1er::IncrementalSearchChange(const QString& text) {
  hideRights();
  TClientFiche* c = card();
  if (!c || !c->TClient.isOpen()) return;
  DBGridClient->search(text);
}

// Shared by New and Modify. For a modify it records the chosen person's CLIENT_NUM, trimmed. It
// then sets ModeFiche to "N" or "M", which the card reads to append or edit, and saves the
// position so the card opens at the same place.
void TAdminClient1er::openCard(bool isNew) {
  TClientFiche* c = card();
  if (!c || !c->TClient.isOpen()) return;
  shell::AppState& s = appState();
  if (!isNew) {
    // A search that left nobody chosen names nobody to modify.
    if (c->TClient.isEmpty() || !DBGridClient->hasChoice()) return;
    s.NoClientChoisi = c->TClient.text("CLIENT_NUM").trimmed();
  }
  s.ModeFiche = isNew ? QStringLiteral("N") : QStringLiteral("M");
  storePosition();
  c->show();
  // The list hides only if the card is on screen after show(), so a card that did not appear
  // leaves the list visible.
  if (c->isVisible()) hide();
}

void TAdminClient1er::B_NewClick() { openCard(true); }
void TAdminClient1er::BModifyClick() { openCard(false); }

// Records the chosen person and asks for confirmation, then lets deletePerson decide. When nothing
// was deleted and the call itself succeeded, the staff rows it returns fill the four columns in
// the order NO., Name, First name, Service. Those rows, shown with a message, tell why the person
// was kept. A successful delete or a failed call returns without showing anything.
void TAdminClient1er::B_DeleteClick() {
  TClientFiche* c = card();
  if (!c || !c->TClient.isOpen() || c->TClient.isEmpty() || !DBGridClient->hasChoice()) return;
  shell::AppState& s = appState();
  s.NoClientChoisi = c->TClient.text("CLIENT_NUM").trimmed();
  if (!platform::dialogs().question(deleteQuestion(c->TClient), {})) return;
  shell::TableLoginStore store(s.CheminData);
  const auto r = deletePerson(c->TClient, store);
  if (!shell::succeeded(r) || r->deleted) return;
  // The row count is set before the cells are filled, so rows left from an earlier refusal are
  // dropped. For example, two staff rows give two rows of four cells each.
  DBGridDroits->setRowCount(int(r->staffRows.size()));
  for (int i = 0; i < int(r->staffRows.size()); ++i) {
    const shell::StatusRow& row = r->staffRows[std::size_t(i)];
    const QString cells[] = {row.CLIENT_NUM, row.L_NAME, row.F_NAME, row.SERVICE_NA};
    for (int col = 0; col < 4; ++col) DBGridDroits->setItem(i, col, new QTableWidgetItem(cells[col]));
  }
  L_Droits->show();
  DBGridDroits->show();
  platform::dialogs().information(QString::fromLatin1(kStaffDeleteMessage));
}

// Fills in NoClientFicheDet and clears FicheEmploye, so the read-only card shows a client and not
// an employee. Nothing happens if no window under ClientFicheDet offers that viewer.
void TAdminClient1er::TB_FicheClientClick() {
  TClientFiche* c = card();
  if (!c || !c->TClient.isOpen() || c->TClient.isEmpty() || !DBGridClient->hasChoice()) return;
  shell::AppState& s = appState();
  s.NoClientFicheDet = c->TClient.text("CLIENT_NUM").trimmed();
  s.FicheEmploye = false;
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(windowName::ClientFicheDet))
    viewer->showPersonCard();
}

// templatePath_ is cleared first, so a path left from an earlier report is not reused. Only a path
// stored through loadReportTemplate after the clear is read. The report source wraps the card's
// table and lives in reportSource_ until printList resets it.
bool TAdminClient1er::prepareReport() {
  TClientFiche* c = card();
  if (!c || !c->TClient.isOpen()) return false;
  templatePath_.clear();
  shell::TChoisirLangue::SetLangue(appState().NoLangue, kListKind, this);
  const QFileInfo where(templatePath_);
  if (!report::loadTemplate(frReport1, where.path(), where.fileName(),
                            [](const QString& text) { platform::dialogs().error(text); }))
    return false;
  reportSource_ = std::make_unique<report::DatasetSource>(c->TClient);
  bindPeople(frReport1, *reportSource_, appState());
  return true;
}

// The quiet scope mutes the data link and freezes the grid's painting only while the report runs.
// Once the report is done, the table is put back on its first row, because the report has walked
// the rows and moved the table's cursor.
void TAdminClient1er::printList(bool preview) {
  TClientFiche* c = card();
  if (!c) return;
  storePosition();
  {
    // The grid and the card hear nothing while the report walks the rows.
    widgets::DataLink::Quiet quiet(c->DataSourceClient);
    DBGridClient->setUpdatesEnabled(false);
    if (prepareReport()) showReport(frReport1, this, preview);
    DBGridClient->setUpdatesEnabled(true);
  }
  reportSource_.reset();
  if (c->TClient.isOpen()) shell::succeeded(schema::attempt([c] { c->TClient.first(); }));
}

void TAdminClient1er::B_PrevClick() { printList(true); }
void TAdminClient1er::B_ImprimeClick() { printList(false); }

void TAdminClient1er::mousePressEvent(QMouseEvent* e) {
  hideRights();
  QWidget::mousePressEvent(e);
}

bool TAdminClient1er::eventFilter(QObject* o, QEvent* e) {
  // The filter is only watched for presses and never eats an event: the base class still gets
  // every event.
  if (e->type() == QEvent::MouseButtonPress) hideRights();
  return QWidget::eventFilter(o, e);
}

void TAdminClient1er::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  FormClose();
}

// Saves the position and hides the rights table, then shows the caller. With Main or SHC_REQ that
// window simply comes back. With any other caller no window is shown.
void TAdminClient1er::FormClose() {
  storePosition();
  hideRights();
  const QString caller = appState().EcranAppelant;
  if (caller == QLatin1String(windowName::Main)) {
    shell::showWindow(windowName::Main);
  } else if (caller == QLatin1String(windowName::EmailSelect)) {
    // Back to the message editor, whose recipient chooser opened the list.
    if (auto* editor = shell::windows().as<shell::ClientTablesRefresh>(windowName::frmMessageEditor))
      editor->refreshClientTables();
    shell::showWindow(windowName::frmMessageEditor);
    // exec runs the chooser modally again, on top of the message editor that was just refreshed
    // and shown.
    if (auto* chooser = shell::windows().get<QDialog>(windowName::EmailSelect)) chooser->exec();
  } else if (caller == QLatin1String(windowName::SHC_REQ)) {
    shell::showWindow(windowName::SHC_REQ);
  }
}

}  // namespace velm::directory
