/*
 * Manages requests that arrived through the online forms for the current service. The upper list
 * shows pending rows of the Import table filtered on CODE_SERV, and the lower list shows the
 * service's existing requests. Recover passes the ticked record numbers to transferRequests and
 * drops the rows the report names; Delete erases ticked rows through deleteImportRows; a
 * double-click edits the row in the TReqInt window and then re-reads both lists. Rows are tracked
 * by record number, so ticks survive a re-read. setBusy and Timer1 show the progress label and bar
 * during a transfer and hide them half a second afterwards.
 */
#include "exchange/ui/TFTPForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "directory/Places.h"
#include "exchange/InternetTransfer.h"
#include "exchange/ui/Pieces.h"
#include "exchange/ui/TReqInt.h"
#include "exchange/ui/TickList.h"
#include "platform/dates.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "rtf/rtf.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/hints.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "xbase/predicate.h"

namespace velm::exchange {

using shell::appState;

namespace {

// The menu action gets only the text from the | onward, while the Recover button gets the whole
// string.
const QString kTransferHint = QStringLiteral(
    "Recover| Transfer to the Velmorant database the new requests provided in the online form.");

}  // namespace

// Recover can be reached from the button and from the File menu, and closing from Close and from
// Exit; each pair calls the same slot.
TFTPForm::TFTPForm(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::FTPForm);
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  widgets::setActionHint(file->menuAction(), QStringLiteral(" Actions on displayed items."));
  Importer1 = file->addAction(QStringLiteral("&Recover"));
  widgets::setActionHint(Importer1, kTransferHint.mid(kTransferHint.indexOf(u'|')));
  Quitter1 = file->addAction(QStringLiteral("&Exit"));
  widgets::setActionHint(Quitter1, QStringLiteral("Close| Quit the module."));
  Commands = new shell::ModuleCommands(this, menus);

  P_Serv = new QLabel(this);
  P_Serv->setObjectName("P_Serv");
  LaDemInternet = new QLabel(this);
  LaDemInternet->setObjectName("LaDemInternet");
  ListImport = new TickList(this);
  ListImport->setColumns({{"DATE", QStringLiteral("Date"), 22},
                          {"COMPAGNY", QStringLiteral("Company"), 25},
                          {"L_NAME", QStringLiteral("Name"), 15},
                          {"F_NAME", QStringLiteral("First name"), 15},
                          {"OBJET", QStringLiteral("Object"), 80}},
                         true);
  DBGridImport = listView(this, "DBGridImport", QStringLiteral("Internet requests"), ListImport);
  widgets::setHint(
      DBGridImport,
      QStringLiteral("| Select the requests to be transferred in the Velmorant database.  Double "
                     "click to modify the details of the selected request."));
  LabelOrder = new QLabel(QStringLiteral("Existing requests:"), this);
  ListOrder = new TickList(this);
  ListOrder->setColumns({{"NO1", QStringLiteral("Number"), 7},
                         {"DATEREQTIM", QStringLiteral("Date"), 22},
                         {"COMPAGNY", QStringLiteral("Company"), 25},
                         {"L_NAME", QStringLiteral("Name"), 15},
                         {"F_NAME", QStringLiteral("First name"), 15},
                         {"OBJET", QStringLiteral("Object"), 80}},
                        false);
  DBGridOrder = listView(this, "DBGridOrder", QStringLiteral("Existing requests"), ListOrder);
  LabelOrder->setBuddy(DBGridOrder);

  B_ImpData = button(this, "B_ImpData", QStringLiteral("Recover"), kTransferHint);
  B_Select = button(this, "B_Select", QStringLiteral("Select all"),
                    QStringLiteral("Select all| Select all requests provided in the Internet forms."));
  B_UnSel = button(this, "B_UnSel", QStringLiteral("Unselect all"),
                   QStringLiteral("Unselect all| Unselect all requests provided in the Internet forms."));
  D_Del =
      button(this, "D_Del", QStringLiteral("Delete"), QStringLiteral("Delete| Erase all selected items."));
  TB_Exit = button(this, "TB_Exit", QStringLiteral("Close"), QStringLiteral("Close| Quit the module."));
  widgets::setHint(Commands->btMinimize, QStringLiteral("Minimize| Minimize."));
  widgets::setHint(Commands->btHelp, QStringLiteral("Help| Help to use Velmorant."));
  L_Taille = new QLabel(QStringLiteral("The Internet request recovering is running,\nplease wait!"), this);
  L_Taille->setObjectName("L_Taille");
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setAccessibleName(QStringLiteral("Transfer progress"));

  auto* tools = new QHBoxLayout;
  for (QPushButton* b : {B_ImpData, B_Select, B_UnSel, D_Del}) tools->addWidget(b);
  tools->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, TB_Exit}) tools->addWidget(b);
  auto* progress = new QHBoxLayout;
  progress->addWidget(L_Taille);
  progress->addWidget(ProgressBar1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(tools);
  layout->addWidget(P_Serv);
  layout->addWidget(LaDemInternet);
  layout->addWidget(DBGridImport, 1);
  layout->addLayout(progress);
  layout->addWidget(LabelOrder);
  layout->addWidget(DBGridOrder, 1);
  layout->addWidget(Commands->StatusBar);

  connect(B_ImpData, &QPushButton::clicked, this, &TFTPForm::B_ImpDataClick);
  connect(Importer1, &QAction::triggered, this, &TFTPForm::B_ImpDataClick);
  connect(B_Select, &QPushButton::clicked, this, &TFTPForm::B_SelectClick);
  connect(B_UnSel, &QPushButton::clicked, this, &TFTPForm::B_UnSelClick);
  connect(D_Del, &QPushButton::clicked, this, &TFTPForm::D_DelClick);
  connect(DBGridImport, &QTableView::doubleClicked, this, &TFTPForm::DBGridImportDblClick);
  // Clicking the first column toggles the row's tick, and clicks elsewhere only move the current
  // row. Return and Enter toggle the current row while the grid has focus.
  connect(DBGridImport, &QTableView::clicked, this, [this](const QModelIndex& i) {
    if (i.column() == 0) toggleCurrent();
  });
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* enter = new QShortcut(key, DBGridImport);
    enter->setContext(Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, &TFTPForm::toggleCurrent);
  }
  connect(TB_Exit, &QPushButton::clicked, this, &TFTPForm::TB_ExitClick);
  connect(Quitter1, &QAction::triggered, this, &TFTPForm::TB_ExitClick);
  // Timer1Timer stops the timer first, so after each transfer the progress widgets hide once, 500
  // ms later.
  Timer1.setInterval(500);
  connect(&Timer1, &QTimer::timeout, this, &TFTPForm::Timer1Timer);
  resize(900, 600);
}

void TFTPForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

// Runs at every showing. It positions the window, shows the computer and time of the last request
// read from the shared settings, hides the progress widgets at once by calling Timer1Timer
// directly, and then reads both lists.
void TFTPForm::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  setWindowTitle(QStringLiteral(" Manage the requests provided in the online Velmorant forms"));
  const platform::settings::RezuzezovValues messenger =
      platform::settings::SharedSettings(s.CheminData).rezuzezov();
  LaDemInternet->setText(
      QStringLiteral(
          "Last requests provided in the online forms reading  by:\nVelmorant Rezuzezov (%1) at %2")
          .arg(messenger.computer, platform::shownStoredDate(messenger.lastRead)));
  Commands->windowShown();
  setBusy(false);
  Timer1.stop();
  Timer1Timer();
  const auto panel = servicePanelText(s.CheminData, s.CodeService);
  P_Serv->setText(shell::succeeded(panel) ? panel.value() : QString());
  readLists();
  s.FreshOpen = false;
}

// Returns the record numbers of the ticked rows, in ticked order. Unlike row positions, record
// numbers stay valid when the list is re-read or rows are removed.
std::vector<std::uint32_t> TFTPForm::selection() const {
  std::vector<std::uint32_t> out;
  for (int row : ListImport->ticked()) out.push_back(ListImport->recnoAt(row));
  return out;
}

// Remembers the ticked record numbers and reloads the Import list filtered on the trimmed current
// service code, ignoring case. It then re-ticks the remembered rows that are still present. Any
// failure inside attempt leaves the list empty, and the first row becomes current when none is.
void TFTPForm::readLists() {
  const shell::AppState& s = appState();
  const std::vector<std::uint32_t> ticked = selection();
  const bool listed = shell::succeeded(schema::attempt([&] {
    auto imports = directory::openShared(s.CheminData, "Import");
    auto mine = std::make_shared<xbase::Predicate>(xbase::Predicate::equals(
        *imports, "CODE_SERV", xbase::Value::character(s.CodeService.trimmed().toStdString()),
        {.ignoreCase = true}));
    // The shared handle is needed only to build the predicate and is released before the list is
    // given the table.
    imports.reset();
    ListImport->untickAll();
    ListImport->setTable(s.CheminData, "Import", QStringLiteral("CODE_SERV"), std::move(mine));
    for (std::uint32_t recno : ticked)
      if (const int row = ListImport->rowOfRecno(recno); row >= 0) ListImport->toggle(row);
  }));
  if (!listed) ListImport->clearRows();
  sizeColumns(DBGridImport);
  if (ListImport->rowCount() > 0 && !DBGridImport->currentIndex().isValid()) DBGridImport->selectRow(0);
  readOrderList();
  showListCommands();
}

void TFTPForm::readOrderList() {
  const shell::AppState& s = appState();
  if (!shell::succeeded(schema::attempt([&] {
        // The existing requests come from a table named after the trimmed service code followed by
        // REQ; any failure leaves the list empty.
        ListOrder->setTable(s.CheminData,
                            (s.CodeService.trimmed() + QStringLiteral("REQ")).toLatin1().constData(),
                            QStringLiteral("NO_DESC"));
      })))
    ListOrder->clearRows();
  sizeColumns(DBGridOrder);
}

// Select all, Unselect all and Delete appear only while the pending list has rows; Recover stays
// visible.
void TFTPForm::showListCommands() {
  const bool any = ListImport->rowCount() > 0;
  for (QPushButton* b : {B_Select, B_UnSel, D_Del}) b->setVisible(any);
}

// busy_ blocks a second Recover. The progress widgets are shown only here and hidden only by
// Timer1Timer.
void TFTPForm::setBusy(bool busy) {
  busy_ = busy;
  for (QPushButton* b : {B_ImpData, B_Select, B_UnSel, D_Del}) b->setEnabled(!busy);
  Importer1->setEnabled(!busy);
  if (busy) {
    L_Taille->show();
    ProgressBar1->show();
  }
}

void TFTPForm::Timer1Timer() {
  Timer1.stop();
  L_Taille->hide();
  ProgressBar1->hide();
}

// The bar's range is the number of ticked rows, at least 1, and each call of the progress callback
// adds one. With nothing ticked only a message appears, and the progress widgets still hide 500 ms
// later.
void TFTPForm::B_ImpDataClick() {
  if (busy_) return;
  const shell::AppState& s = appState();
  setBusy(true);
  Timer1.stop();
  const std::vector<std::uint32_t> rows = selection();
  ProgressBar1->setRange(0, std::max<int>(1, static_cast<int>(rows.size())));
  ProgressBar1->setValue(0);
  // Laid out and painted now: the transfer keeps the event loop until it ends.
  layout()->activate();
  L_Taille->repaint();
  ProgressBar1->repaint();
  if (rows.empty()) {
    platform::dialogs().information(QString::fromLatin1(kNothingSelectedMessage));
  } else {
    widgets::BusyCursor wait;
    TransferReport report;
    const schema::Outcome done = transferRequests(
        s.CheminData, s.CodeService, rows, QDateTime::currentDateTime(), rtf::fromPlainText, report, [this] {
          ProgressBar1->setValue(ProgressBar1->value() + 1);
          ProgressBar1->repaint();
        });
    // Each refused request gets its own warning, shown after the transfer has ended.
    for (const QString& refusal : report.refusals) platform::dialogs().warning(refusal);
    shell::succeeded(done);
    // The rows written or taken elsewhere leave the list; the rows waiting
    // beside them are not read again, so the cost follows the rows moved.
    std::vector<std::uint32_t> gone = report.gone;
    gone.insert(gone.end(), report.transferred.begin(), report.transferred.end());
    gone.insert(gone.end(), report.alreadyMade.begin(), report.alreadyMade.end());
    ListImport->removeRecnos(gone);
    readOrderList();
    showListCommands();
  }
  setBusy(false);
  // Restarting the timer leaves the final progress visible for 500 ms before it is hidden.
  Timer1.start();
}

void TFTPForm::toggleCurrent() {
  const QModelIndex current = DBGridImport->currentIndex();
  if (current.isValid()) ListImport->toggle(current.row());
}

void TFTPForm::B_SelectClick() { ListImport->tickAll(); }
void TFTPForm::B_UnSelClick() { ListImport->untickAll(); }

// Nothing happens without ticked rows and a confirmation. On success only the deleted rows leave
// the list. On failure the ticks are cleared and both lists are read again to show what the table
// now holds.
void TFTPForm::D_DelClick() {
  const std::vector<std::uint32_t> rows = selection();
  if (rows.empty() || !platform::dialogs().confirmation(QString::fromLatin1(kDeleteQuestion))) return;
  if (shell::succeeded(deleteImportRows(appState().CheminData, rows))) {
    ListImport->removeRecnos(rows);
    showListCommands();
  } else {
    ListImport->untickAll();
    readLists();
  }
}

// Opens the current row modally in the registered TReqInt window. Nothing happens when the list is
// empty, no row is current, or no such window is registered. The position is stored first, and
// both lists are read again after the edit closes.
void TFTPForm::DBGridImportDblClick() {
  const QModelIndex current = DBGridImport->currentIndex();
  if (ListImport->rowCount() == 0 || !current.isValid()) return;
  auto* edit = shell::windows().get<TReqInt>(shell::windowName::ReqInt);
  if (!edit) return;
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  edit->setRow(s.CheminData, ListImport->recnoAt(current.row()));
  Commands->execModal(*edit, edit->StatusBar);
  readLists();
}

void TFTPForm::TB_ExitClick() { close(); }

// Every way of closing ends here: the position is saved for the next FormShow, and the main window
// is shown again.
void TFTPForm::done(int result) {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  QDialog::done(result);
  shell::showWindow(shell::windowName::Main);
}

}  // namespace velm::exchange
