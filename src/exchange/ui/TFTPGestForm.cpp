/*
 * Lists the on-line forms kept under the data folder and lets the user create, change or delete
 * them. Each show makes sure the Internet folder exists, then reload() reads the form records into
 * forms_, which backs the grid, so a grid row indexes forms_ for Change and Delete. New and Change
 * put the mode and form number in the shared application state and run the wizard window through
 * runWizard before reading the list again. Closing stores the window position, empties the list
 * and shows the main window.
 */
#include "exchange/ui/TFTPGestForm.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "exchange/ui/Pieces.h"
#include "exchange/ui/TFTPExpForm.h"
#include "exchange/ui/TickList.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/hints.h"
#include "widgets/layout.h"

namespace velm::exchange {

using shell::appState;

// The File menu actions and the buttons are wired to the same slots, so each command works from
// either, and a double-click on the grid acts as Change.
TFTPGestForm::TFTPGestForm(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::FTPGestForm);
  setWindowTitle(QStringLiteral("Manage the Internet form"));
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  New1 = file->addAction(QStringLiteral("&New"));
  Change1 = file->addAction(QStringLiteral("&Change"));
  Delete1 = file->addAction(QStringLiteral("&Delete"));
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("&Exit"));
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Commands = new shell::ModuleCommands(this, menus);
  StaticTitre = new QLabel(QStringLiteral("Online Velmorant form management (Internet or Intranet)"), this);
  StaticTitre->setObjectName("StaticTitre");
  ListForms = new TickList(this);
  DBGridLang = listView(this, "DBGridLang", QStringLiteral("On-line forms"), ListForms);
  widgets::setHint(
      DBGridLang,
      QStringLiteral("| Double click to modify the online Velmorant form (Internet or Intranet)."));
  B_New = button(this, "B_New", QStringLiteral("New"),
                 QStringLiteral("New| Create an Internet velmorant form online to include in your website."));
  B_Mod = button(this, "B_Mod", QStringLiteral("Change"),
                 QStringLiteral("Change| Modify the Internet request form."));
  B_Sup = button(this, "B_Sup", QStringLiteral("Delete"),
                 QStringLiteral("Delete| Delete the selected Velmorant form."));
  TB_Exit = button(this, "TB_Exit", QStringLiteral("Close"), QStringLiteral("Close| Quit the module."));
  widgets::setHint(Commands->btMinimize, QStringLiteral("Minimise|Minimise"));
  widgets::setHint(Commands->btHelp, QStringLiteral("Help| Help to use Velmorant."));

  auto* tools = new QHBoxLayout;
  for (QPushButton* b : {B_New, B_Mod, B_Sup}) tools->addWidget(b);
  tools->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, TB_Exit}) tools->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(tools);
  layout->addWidget(StaticTitre);
  layout->addWidget(DBGridLang, 1);
  layout->addWidget(Commands->StatusBar);

  connect(New1, &QAction::triggered, this, &TFTPGestForm::B_NewClick);
  connect(Change1, &QAction::triggered, this, &TFTPGestForm::B_ModClick);
  connect(Delete1, &QAction::triggered, this, &TFTPGestForm::B_SupClick);
  connect(Exit1, &QAction::triggered, this, &TFTPGestForm::TB_ExitClick);
  connect(B_New, &QPushButton::clicked, this, &TFTPGestForm::B_NewClick);
  connect(B_Mod, &QPushButton::clicked, this, &TFTPGestForm::B_ModClick);
  connect(B_Sup, &QPushButton::clicked, this, &TFTPGestForm::B_SupClick);
  connect(TB_Exit, &QPushButton::clicked, this, &TFTPGestForm::TB_ExitClick);
  connect(DBGridLang, &QTableView::doubleClicked, this, &TFTPGestForm::B_ModClick);
  // The default wizard runner; because it is modal, the reload that follows it in openWizard reads
  // the forms only after the wizard has finished.
  runWizard = [this](TFTPExpForm& w) { Commands->execModal(w); };
  resize(820, 480);
}

void TFTPGestForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

// Runs on every show. The Internet folder is the resolved "Internet" path under the data folder,
// or the data folder joined with forms::kInternetFolder when no path resolves. If it is neither a
// folder nor can be made, the error is shown and the columns and rows are not filled.
void TFTPGestForm::FormShow() {
  const shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  const QString internet = platform::resolvePath(s.CheminData, QStringLiteral("Internet"))
                               .value_or(QDir(s.CheminData).filePath(QLatin1String(forms::kInternetFolder)));
  if (!QFileInfo(internet).isDir() && !QDir().mkpath(internet)) {
    platform::dialogs().error(QString::fromLatin1(kCannotCreateFolder).arg(internet));
    return;
  }
  // The third header ends with the data disk from the shared state; the widths are 4, 30 and 90.
  ListForms->setColumns({{QString(), QStringLiteral("NO."), 4},
                         {QString(), QStringLiteral("Description"), 30},
                         {QString(), QStringLiteral("Local path of form files ") + s.DisqueData, 90}},
                        false);
  reload();
}

// A failed read gives an empty list, which hides Change and Delete. The row that was current is
// kept, clamped to the new size: with row 5 current and one form deleted, leaving five, row 4 is
// selected.
void TFTPGestForm::reload() {
  const int keep = currentRow();
  auto read = forms::readForms(appState().CheminData);
  forms_ = shell::succeeded(read) ? read.value() : std::vector<forms::FormRecord>{};
  ListForms->setRows(int(forms_.size()), [this](int row, int col) {
    const forms::FormRecord& f = forms_[std::size_t(row)];
    return col == 0 ? f.number : col == 1 ? f.description : f.path;
  });
  sizeColumns(DBGridLang);
  const bool any = !forms_.empty();
  B_Mod->setVisible(any);
  B_Sup->setVisible(any);
  if (any) DBGridLang->selectRow(std::clamp(keep, 0, int(forms_.size()) - 1));
}

// Falls back to row 0 when the grid has no current index, so Change and Delete then act on the
// first form.
int TFTPGestForm::currentRow() const {
  const QModelIndex i = DBGridLang->currentIndex();
  return i.isValid() ? i.row() : 0;
}

// Stores this window's position and the mode in the shared state before the wizard runs. If the
// registry has no wizard window, or runWizard is empty, only the list is read again.
void TFTPGestForm::openWizard(const QString& mode) {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  s.ModeFiche = mode;
  auto* wizard = shell::windows().get<TFTPExpForm>(shell::windowName::FTPExpForm);
  if (wizard && runWizard) runWizard(*wizard);
  reload();
}

void TFTPGestForm::B_NewClick() { openWizard(QStringLiteral("N")); }

void TFTPGestForm::B_ModClick() {
  if (forms_.empty()) return;
  // The wizard finds the form to change through NoFormulaire, so it must be set before the "M"
  // mode opens it.
  appState().NoFormulaire = forms_[std::size_t(currentRow())].number;
  openWizard(QStringLiteral("M"));
}

// Asks first; on yes the form is deleted by record and number, each file that could not be removed
// gets a warning, and the folder message follows. The list is read again whatever the answer or
// the outcome.
void TFTPGestForm::B_SupClick() {
  if (forms_.empty()) return;
  platform::Dialogs& d = platform::dialogs();
  if (d.question(QString::fromLatin1(kDeleteFormQuestion), QString())) {
    const forms::FormRecord f = forms_[std::size_t(currentRow())];
    auto report = forms::deleteForm(appState().CheminData, f.recno, f.number);
    if (shell::succeeded(report)) {
      for (const QString& failure : report->fileFailures) d.warning(failure);
      d.information(report->folderMessage);
    }
  }
  reload();
}

void TFTPGestForm::TB_ExitClick() { close(); }

// Position and rows go before the dialog finishes; the main window is shown after.
void TFTPGestForm::done(int result) {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  ListForms->clearRows();
  QDialog::done(result);
  shell::showWindow(shell::windowName::Main);
}

}  // namespace velm::exchange
