/*
 * Shows the supplier table in SUPPL_NAME order in a grid, with the chosen row's note below it and
 * an incremental search above. Each showing goes from showEvent to FormShow, which opens the table
 * when needed and sets the index again. New and Modify put the row into append or edit state and
 * hand it to the card window, which runs modal over the same dataset and DataLink. Delete, the
 * note editor and the report all work on the grid's current row. Closing stores the window
 * position in the shared app state and, as supplierListReturn decides, keeps or closes the table
 * and refreshes, shows or reruns the caller's windows.
 */
#include "directory/ui/TSupplier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "directory/Suppliers.h"
#include "directory/WindowContracts.h"
#include "directory/ui/Controls.h"
#include "directory/ui/ReportOutput.h"
#include "directory/ui/TFicheFournisDet.h"
#include "directory/ui/TSupplier2.h"
#include "directory/ui/WindowPieces.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/layout.h"
#include "widgets/richmemo.h"
#include "widgets/windowkeys.h"

namespace velm::directory {

using shell::appState;

namespace {
// Report kind handed to both prepare and run, so the prepared report and the printed list are of
// the same kind.
constexpr int kSupplierListKind = 35;
}

// Nothing happens with no open table, or with an empty one that is not inserting a row, so a new
// supplier's note can be written before his first save. The width goes to the editor as given; the
// list passes the default 0.
void editSupplierNote(widgets::RichMemo* memo, widgets::DataLink* link, bool post, int width) {
  xbase::Dataset* d = link->dataset();
  if (!d || !d->isOpen() || (d->isEmpty() && d->state() != xbase::DatasetState::Insert)) return;
  memo->setEditorCaption(QString::fromLatin1(kSupplierNoteCaption)
                             .arg(d->text("SUPPL_NAME").trimmed(), d->text("CITY").trimmed()));
  memo->setEditorWidth(width);
  // The list shows the note read-only: only its editor changes it.
  const bool readOnly = memo->isReadOnly();
  memo->setReadOnly(false);
  const bool accepted = memo->openEditor();
  // The earlier read-only state comes back whether or not the editor was accepted.
  memo->setReadOnly(readOnly);
  // Without post the row stays in edit or insert state, so the card's own save or drop decides
  // what happens to it. With post, updateRecord first moves the memo into the record and post then
  // writes it; a failure of either is shown by succeeded.
  if (!accepted || !post) return;
  shell::succeeded(schema::attempt([&] {
    link->updateRecord();
    d->post();
  }));
}

// Builds the menus, grid, note and buttons but opens no table; that waits for FormShow. Menu
// actions and buttons share slots, and the grid's double click, Enter, Insert and Delete keys
// reach the same modify, new and delete slots.
TSupplier::TSupplier(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Supplier);
  setWindowTitle(QStringLiteral("Suppliers of external services"));
  DataSourceSupplier = new widgets::DataLink(&TableSupplier, this);

  auto* menus = new QMenuBar(this);
  const FileMenu file = addFileMenu(menus);
  Preview1 = file.preview, Print1 = file.print, Exit1 = file.exit;
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  Commands = new shell::ModuleCommands(this, menus);
  New1 = options->addAction(QStringLiteral("&New"));
  Modify1 = options->addAction(QStringLiteral("&Modify"));
  Delete1 = options->addAction(QStringLiteral("&Delete"));
  Note1 = options->addAction(QStringLiteral("N&ote"));
  FicheDet1 = options->addAction(QStringLiteral("Supplier &information"));

  StaticTitre = new QLabel(QStringLiteral("Management of external service suppliers"), this);
  StaticTitre->setObjectName("StaticTitre");
  DBGridSuppliers = new widgets::DataGrid(this);
  DBGridSuppliers->setObjectName("DBGridSuppliers");
  DBGridSuppliers->setAccessibleName(QStringLiteral("External suppliers"));
  DBRichSuppliNote = new widgets::RichMemo(this);
  DBRichSuppliNote->setObjectName("DBRichSuppliNote");
  DBRichSuppliNote->setAccessibleName(QStringLiteral("Note"));
  DBRichSuppliNote->setReadOnly(true);
  DBRichSuppliNote->setMaximumHeight(80);
  widgets::bindMemo(DBRichSuppliNote, DataSourceSupplier, "NOTE");
  B_New = namedButton(this, "B_New", QStringLiteral("&New"));
  BModify = namedButton(this, "BModify", QStringLiteral("&Modify"));
  B_Sup = namedButton(this, "B_Sup", QStringLiteral("&Delete"));
  B_NoteFourn = namedButton(this, "B_NoteFourn", QStringLiteral("No&te"));
  B_FicheDetSuppl = namedButton(this, "B_FicheDetSuppl", QStringLiteral("&Information"));
  B_Prev = namedButton(this, "B_Prev", QStringLiteral("Pre&view"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {B_New, BModify, B_Sup, B_NoteFourn, B_FicheDetSuppl, B_Prev, B_Imprime})
    buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(StaticTitre);
  IncrementalSearch = searchRow(this, layout);
  layout->addWidget(DBGridSuppliers, 1);
  layout->addWidget(DBRichSuppliNote);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  connect(DBGridSuppliers, &QAbstractItemView::doubleClicked, this, &TSupplier::DBGridSuppliersDblClick);
  connect(DBGridSuppliers, &widgets::DataGrid::enterPressed, this, &TSupplier::DBGridSuppliersDblClick);
  connect(DBGridSuppliers, &widgets::DataGrid::insertPressed, this, &TSupplier::B_NewClick);
  connect(DBGridSuppliers, &widgets::DataGrid::deletePressed, this, &TSupplier::B_SupClick);
  connect(B_New, &QPushButton::clicked, this, &TSupplier::B_NewClick);
  connect(New1, &QAction::triggered, this, &TSupplier::B_NewClick);
  connect(BModify, &QPushButton::clicked, this, &TSupplier::DBGridSuppliersDblClick);
  connect(Modify1, &QAction::triggered, this, &TSupplier::DBGridSuppliersDblClick);
  connect(B_Sup, &QPushButton::clicked, this, &TSupplier::B_SupClick);
  connect(Delete1, &QAction::triggered, this, &TSupplier::B_SupClick);
  connect(B_NoteFourn, &QPushButton::clicked, this, &TSupplier::B_NoteFournClick);
  connect(Note1, &QAction::triggered, this, &TSupplier::B_NoteFournClick);
  connect(B_FicheDetSuppl, &QPushButton::clicked, this, &TSupplier::B_FicheDetSupplClick);
  connect(FicheDet1, &QAction::triggered, this, &TSupplier::B_FicheDetSupplClick);
  connect(B_Prev, &QPushButton::clicked, this, &TSupplier::B_PrevClick);
  connect(Preview1, &QAction::triggered, this, &TSupplier::B_PrevClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TSupplier::B_ImprimeClick);
  connect(Print1, &QAction::triggered, this, &TSupplier::B_ImprimeClick);
  // QDialog turns a close into a reject, which reaches the done() override below, so the return to
  // the caller runs however the window is closed.
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connect(IncrementalSearch, &QLineEdit::textChanged, this, &TSupplier::IncrementalSearchChange);
  new widgets::WindowKeys(this);
  resize(760, 460);
}

// TableSupplier is destroyed before QDialog's destructor deletes the DataLink and grid, which are
// child widgets, so its listeners are cleared here first.
TSupplier::~TSupplier() { TableSupplier.clearListeners(); }

void TSupplier::closeTables() { TableSupplier.close(); }

void TSupplier::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TSupplier::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  // Minimising belongs to the window the menu opened; over another window it stays hidden.
  Commands->btMinimize->setVisible(s.EcranAppelant == QLatin1String(shell::windowName::Main));
  // The columns are bound again with their titles and widths on every showing.
  DBGridSuppliers->setDataLink(DataSourceSupplier, {{"SUPPL_NAME", "Supplier", 30},
                                                    {"ADRESS", "Address", 30},
                                                    {"CITY", "City", 15},
                                                    {"PHONE_OFFI", "Telephone", 14},
                                                    {"PHONE_EXT", "Ext.", 7},
                                                    {"SUP_NUMB", "Number", 8}});
  // The request windows' lookups may hold the table open: it stays as it is.
  const auto opened = schema::attempt([&] {
    // Kept open for a lookup, it still follows a change of data folder.
    if (!TableSupplier.isOpen() || openedIn_ != s.CheminData) {
      // Closing first lets a table still open on the old folder reopen on the new one; openedIn_
      // keeps the folder it now uses.
      TableSupplier.close();
      openedIn_ = s.CheminData;
      TableSupplier.setDatabasePath(s.CheminData);
      TableSupplier.setTableName(QStringLiteral("supplier"));
      TableSupplier.open();
    }
    // The index is set on every showing, whether the table was kept open or not, so the grid
    // always lists suppliers by SUPPL_NAME.
    TableSupplier.setIndexTag(QStringLiteral("SUPPL_NAME"));
    // Only while the shared FreshOpen flag is set are the rows sized and the cursor moved to the
    // first supplier. Clearing the flag makes later showings keep the current row.
    if (s.FreshOpen) {
      widgets::sizeGridToRows(DBGridSuppliers, {19, 19, 290});
      s.FreshOpen = false;
      TableSupplier.first();
    }
  });
  // A failure to open is shown, and the rest of the showing still runs.
  shell::succeeded(opened);
  IncrementalSearch->clear();
  IncrementalSearch->setFocus();
}

// Mode 'N' tells the card it has a new supplier, and the stored position lets the card open at the
// same place. If append fails, no card is opened.
void TSupplier::B_NewClick() {
  if (!TableSupplier.isOpen()) return;
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  appState().ModeFicheFournisseur = u'N';
  if (!shell::succeeded(schema::attempt([this] { TableSupplier.append(); }))) return;
  openCard();
}

void TSupplier::DBGridSuppliersDblClick() {
  shell::AppState& s = appState();
  // A search that left nobody chosen names no supplier.
  if (!TableSupplier.isOpen() || TableSupplier.isEmpty() || !DBGridSuppliers->hasChoice()) return;
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  // Mode 'M' and the current SUP_NUM are left in the app state for the card; its drop() uses the
  // number to put the list back on this supplier.
  s.ModeFicheFournisseur = u'M';
  s.NoFournisseurCourant = TableSupplier.text("SUP_NUM");
  // The row goes into edit state before the card opens, because the card edits it through the same
  // DataLink.
  if (!shell::succeeded(schema::attempt([this] { TableSupplier.edit(); }))) return;
  openCard();
}

// The card edits the list's current row: it is modal, so that nothing can
// move the list (which would post the row) while the card is open.
void TSupplier::openCard() {
  // An existing card in the registry is used again, otherwise one is created. If neither works,
  // the append or edit just started is cancelled so the table is not left mid-change.
  auto* card = shell::windows().get<TSupplier2>(shell::windowName::Supplier2);
  if (!card) card = qobject_cast<TSupplier2*>(shell::windows().create(shell::windowName::Supplier2));
  if (!card) {
    TableSupplier.cancel();
    return;
  }
  // attach binds the card's edits only when the link differs from the one it already holds, so a
  // card used again is not bound twice.
  card->attach(TableSupplier, DataSourceSupplier);
  Commands->execModal(*card, card->Commands->StatusBar);
}

void TSupplier::B_SupClick() {
  if (!TableSupplier.isOpen() || TableSupplier.isEmpty() || !DBGridSuppliers->hasChoice()) return;
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  // The question names the supplier by name and city; refusing it leaves the row untouched.
  if (!platform::dialogs().question(
          supplierDeleteQuestion(TableSupplier.text("SUPPL_NAME"), TableSupplier.text("CITY")), {}))
    return;
  shell::succeeded(schema::attempt([this] { TableSupplier.remove(); }));
}

void TSupplier::B_NoteFournClick() {
  if (TableSupplier.isOpen() && !TableSupplier.isEmpty() && DBGridSuppliers->hasChoice())
    editSupplierNote(DBRichSuppliNote, DataSourceSupplier, true);
}

void TSupplier::B_FicheDetSupplClick() {
  // With no open table, no rows or no choice, an empty number goes to showSupplierCard along with
  // the callback that shows the not-selected message.
  const bool any = TableSupplier.isOpen() && !TableSupplier.isEmpty() && DBGridSuppliers->hasChoice();
  showSupplierCard(
      any ? TableSupplier.text("SUP_NUM") : QString(),
      [] {
        platform::dialogs().information(QString::fromLatin1(kSupplierNotSelectedMessage),
                                        QStringLiteral("Message"));
      },
      Commands);
}

// The grid searches by itself. A search that matches nothing leaves no choice, which the other
// commands check with hasChoice.
void TSupplier::IncrementalSearchChange(const QString& text) { DBGridSuppliers->search(text); }

bool TSupplier::prepareReport() { return frReport1.prepare(kSupplierListKind, TableSupplier, "supplier"); }

void TSupplier::printList(bool preview) {
  // The grid is disabled while the report runs over TableSupplier, the same table it shows, and
  // enabled again afterwards.
  DBGridSuppliers->setEnabled(false);
  frReport1.run(this, preview, kSupplierListKind, TableSupplier, "supplier");
  DBGridSuppliers->setEnabled(true);
  // Whatever row the report left, the cursor goes back to the first supplier, but only when the
  // table is still open.
  if (TableSupplier.isOpen()) shell::succeeded(schema::attempt([this] { TableSupplier.first(); }));
}

void TSupplier::B_PrevClick() { printList(true); }
void TSupplier::B_ImprimeClick() { printList(false); }

// The position is stored, and the table closed unless the caller needs it kept, before
// QDialog::done hides the window.
void TSupplier::done(int result) {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  const SupplierListReturn back = supplierListReturn(s.EcranAppelant);
  if (!back.keepTable) TableSupplier.close();
  QDialog::done(result);
  namespace wn = shell::windowName;
  // Once hidden, the caller is brought back. The staff lookup is refreshed, the supplier lookup of
  // the window to show is refreshed before that window is shown, and the mail chooser runs modal
  // again last, over the window just shown.
  if (back.refreshStaff)
    if (auto* w = shell::windows().as<shell::StaffLookupClient>(wn::SHC_REQ)) w->refreshStaff();
  if (back.reopenChooser)
    if (auto* w = shell::windows().as<shell::SupplierLookupClient>(back.show)) w->refreshSuppliers();
  if (!back.show.isEmpty()) shell::showWindow(back.show);
  if (back.reopenChooser)
    if (auto* chooser = shell::windows().get<QDialog>(wn::EmailSelect)) chooser->exec();
}

}  // namespace velm::directory
