#include "exchange/ui/TExportForm.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "exchange/Export.h"
#include "exchange/ui/Pieces.h"
#include "exchange/ui/TExportWizard.h"
#include "exchange/ui/TickList.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/hints.h"
#include "widgets/layout.h"

namespace velm::exchange {

using shell::appState;

// Builds every control before the layout. Commands must exist before the hints and rows that use
// its btHelp, btMinimize and StatusBar.
TExportForm::TExportForm(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::ExportForm);
  setWindowTitle(QStringLiteral("Data extraction"));
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  QAction* exit = file->addAction(QStringLiteral("&Exit"));
  Commands = new shell::ModuleCommands(this, menus);
  StaticTitre = new QLabel(QStringLiteral("D A T A      E  X  P  O  R  T  A  T  I  O  N"), this);
  StaticTitre->setObjectName("StaticTitre");
  LabelKind = new QLabel(QStringLiteral("Export the :"), this);
  DBComTypeImp = kindList(this);
  LabelKind->setBuddy(DBComTypeImp);
  ListExist = new TickList(this);
  DBGridExist = listView(this, "DBGridExist", QStringLiteral("Rows to export"), ListExist);
  B_Export = button(this, "B_Export", QStringLiteral("&Process"));
  SpeedButton1 =
      button(this, "SpeedButton1", QStringLiteral("Extraction"), "Extraction| Process to data extraction.");
  B_SelClientImpot =
      button(this, "B_SelClientImpot", QStringLiteral("Select all"), "Select all| Select all tags.");
  B_DelAll = button(this, "B_DelAll", QStringLiteral("Deselect all"), "Deselect all| Deselect all tags.");
  TB_Exit = button(this, "TB_Exit", QStringLiteral("Close"), "Close| Quit and ask to save if necessary.");
  widgets::setHint(Commands->btMinimize, QStringLiteral("Minimize| Minimize."));
  widgets::setHint(Commands->btHelp, QStringLiteral("Help| Help to use Velmorant."));

  auto* tools = new QHBoxLayout;
  for (QPushButton* b : {B_SelClientImpot, B_DelAll, SpeedButton1}) tools->addWidget(b);
  tools->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, TB_Exit}) tools->addWidget(b);
  auto* kind = new QHBoxLayout;
  kind->addWidget(LabelKind);
  kind->addWidget(DBComTypeImp);
  kind->addStretch();
  kind->addWidget(B_Export);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(tools);
  layout->addWidget(StaticTitre);
  layout->addLayout(kind);
  layout->addWidget(DBGridExist, 1);
  layout->addWidget(Commands->StatusBar);

  // QComboBox::activated fires only on a user's choice, not on setCurrentIndex. FormShow's reset
  // to kind 0 therefore does not come back through DBComTypeImpCloseUp, so FormShow loads the rows
  // itself.
  connect(DBComTypeImp, &QComboBox::activated, this, &TExportForm::DBComTypeImpCloseUp);
  connect(B_Export, &QPushButton::clicked, this, &TExportForm::B_ExportClick);
  connect(SpeedButton1, &QPushButton::clicked, this, &TExportForm::B_ExportClick);
  connect(B_SelClientImpot, &QPushButton::clicked, this, &TExportForm::B_SelClientImpotClick);
  connect(B_DelAll, &QPushButton::clicked, this, &TExportForm::B_DelAllClick);
  // A click on the tick box ticks, as in the other tick lists.
  tickOnClicks(DBGridExist, [this] { DBGridExistDblClick(); });
  connect(TB_Exit, &QPushButton::clicked, this, &TExportForm::TB_ExitClick);
  connect(exit, &QAction::triggered, this, &TExportForm::TB_ExitClick);
  // Runs the wizard modally through the module commands by default. Tests replace this to drive
  // the wizard themselves.
  runWizard = [this](TExportWizard& w) { Commands->execModal(w); };
  resize(820, 520);
}

void TExportForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

// Runs on every show. It restores the stored position, resets the kind to the first one and
// reloads its rows, so rows ticked in an earlier visit are gone.
void TExportForm::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  DBComTypeImp->setCurrentIndex(0);
  openKind(0);
  s.FreshOpen = false;
}

// Each column is at most 25 characters wide. If reading the kind's table fails, the list is
// emptied rather than left half read. The first row is selected only when there is one, so an
// empty table leaves no current row.
void TExportForm::openKind(int kind) {
  const Kind k = static_cast<Kind>(kind);
  QList<ListColumn> cols;
  for (const ExportColumn& c : exportColumns(k)) cols.push_back({c.field, c.title, std::min(c.width, 25)});
  ListExist->setColumns(cols, true);
  ListExist->setKindColour(kindColour(kind));
  const ExportPlan plan = exportPlan(k, {}, today());
  if (!shell::succeeded(
          schema::attempt([&] { ListExist->setTable(appState().CheminData, plan.table, plan.order); })))
    ListExist->clearRows();
  sizeColumns(DBGridExist);
  if (ListExist->rowCount() > 0) DBGridExist->selectRow(0);
}

// Clears the ticks before the rows of the new kind replace the old ones, so no tick carries over
// to them.
void TExportForm::DBComTypeImpCloseUp() {
  ListExist->untickAll();
  openKind(DBComTypeImp->currentIndex());
  DBGridExist->setFocus();
}

void TExportForm::B_SelClientImpotClick() { ListExist->tickAll(); }
void TExportForm::B_DelAllClick() { ListExist->untickAll(); }

// With no current row (an empty list), the index is invalid and nothing is toggled.
void TExportForm::DBGridExistDblClick() {
  const QModelIndex current = DBGridExist->currentIndex();
  if (current.isValid()) ListExist->toggle(current.row());
}

// Points the plan at DisqueLocal's Velmor/Export folder for the file it proposes, while the wizard
// reads the records from CheminData. Record numbers go in ticked-row order; with nothing ticked
// the wizard still gets an empty list. The wizard lives on this stack frame, so it exists only
// while runWizard runs. With runWizard empty, nothing happens.
void TExportForm::B_ExportClick() {
  const shell::AppState& s = appState();
  const QString folder = QDir(s.DisqueLocal).filePath(QStringLiteral("Velmor/Export"));
  const ExportPlan plan = exportPlan(static_cast<Kind>(DBComTypeImp->currentIndex()), folder, today());
  std::vector<std::uint32_t> recnos;
  for (int row : ListExist->ticked()) recnos.push_back(ListExist->recnoAt(row));
  TExportWizard wizard(plan, s.CheminData, std::move(recnos), this);
  if (runWizard) runWizard(wizard);
}

// Stores the position before closing. QDialog's close then ends in done(), which clears the rows
// and shows the main menu.
void TExportForm::TB_ExitClick() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  close();
}

// Clears the rows before the dialog ends, then shows the main window again, whatever the result.
void TExportForm::done(int result) {
  ListExist->clearRows();
  QDialog::done(result);
  shell::showWindow(shell::windowName::Main);
}

}  // namespace velm::exchange
