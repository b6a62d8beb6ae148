/*
 * Opens a dialog on the data folder's structure file, repairs what it reports as needing it
 * (structure updates first, then indexes), and then lets the user tick tables and compress,
 * re-index or rebuild them. Each button shares a QAction with the menu and toolbar, and every
 * action goes through act(), which records the running action in action_ so that a click arriving
 * while the list repaints between tables gets the busy message instead. The quit button, Escape,
 * the close box and loss of activation all reach quit(). While work runs, quit() defers by setting
 * closeWhenDone_, and finishClose() ends the window once; closing_ guards against a second close.
 */
#include "shell/ui/TMaintenanceForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "maintenance/ui/DictionaryList.h"
#include "platform/dialogs.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"

namespace velm::shell {

namespace {

// The French button labels the busy message names, by action number.
const char* const kLabels[] = {"",           "Tout sélectionner", "Tout désélectionner",
                               "Compresser", "Re-Indexer",        "Reconstruire"};
// Indexed by the loop position i, so kTexts[i] captions both Actions[i] and the i-th button;
// kLabels is indexed by action number instead, which is why its entry 0 is empty.
const char* const kTexts[] = {"&Select all", "&Deselect all", "&Compress",
                              "Re-&Index",   "&Reconstruct",  "&Quit"};

}  // namespace

// The action number picks the label directly, e.g. 5 gives "Reconstruire"; only 0 to 5 are within
// kLabels.
QString TMaintenanceForm::busyText(int action) {
  return QStringLiteral(
             "The action on the button %1 is not finished!\n\rWait until it's finished before submitting "
             "another action!")
      .arg(QString::fromUtf8(kLabels[action]));
}

TMaintenanceForm::TMaintenanceForm(QWidget* parent) : QDialog(parent) {
  setObjectName(windowName::MaintenanceForm);
  setWindowTitle(QStringLiteral("Maintenance of shared files (database)"));
  setModal(true);
  MainMenu = new QMenuBar(this);
  commands = new ModuleCommands(this, MainMenu);
  ToolBar = new QToolBar(this);
  ToolBar->setAccessibleName(QStringLiteral("Maintenance tools"));
  CBDataDictionary1 = new maintenance::DictionaryList(this);
  CBDataDictionary1->setTitle(QStringLiteral("Select files"));

  // The actions come first in the menu bar, before the shared Setup and Help.
  auto* actions = new QMenu(QStringLiteral("&Actions"), MainMenu);
  // value(0) yields null when the bar has no menu yet, and inserting before null appends, so the
  // Actions menu lands first either way.
  MainMenu->insertMenu(MainMenu->actions().value(0), actions);
  // Pointers to the member pointers, so the loop can create each button and store it in its named
  // field.
  std::array<QPushButton**, 6> buttons = {&BtSelectAll, &BtDeselectAll, &BtCompress,
                                          &BtReIndex,   &BtReconstruct, &BtQuit};
  auto* panel = new QVBoxLayout;
  for (int i = 0; i < 6; ++i) {
    const QString text = QString::fromLatin1(kTexts[i]);
    Actions[std::size_t(i)] = new QAction(text, this);
    *buttons[std::size_t(i)] = new QPushButton(text, this);
    QPushButton* b = *buttons[std::size_t(i)];
    // A button click triggers the shared action, so the button, menu item and toolbar entry all
    // run the same slot once.
    connect(b, &QPushButton::clicked, Actions[std::size_t(i)], &QAction::trigger);
    // Index 5 is Quit: a stretch pushes it to the bottom of the panel and a separator sets it
    // apart in the menu.
    if (i == 5) {
      panel->addStretch(1);
      actions->addSeparator();
    }
    panel->addWidget(b);
    actions->addAction(Actions[std::size_t(i)]);
    ToolBar->addAction(Actions[std::size_t(i)]);
  }
  panel->addWidget(commands->btHelp);
  panel->addWidget(commands->btMinimize);
  // Action i runs the slot that calls act(i + 1), except Quit, which goes to quit().
  connect(Actions[0], &QAction::triggered, this, &TMaintenanceForm::SelectAllClick);
  connect(Actions[1], &QAction::triggered, this, &TMaintenanceForm::DeselectAllClick);
  connect(Actions[2], &QAction::triggered, this, &TMaintenanceForm::CompressClick);
  connect(Actions[3], &QAction::triggered, this, &TMaintenanceForm::ReIndexClick);
  connect(Actions[4], &QAction::triggered, this, &TMaintenanceForm::ReconstructClick);
  connect(Actions[5], &QAction::triggered, this, &TMaintenanceForm::QuitClick);

  auto* body = new QHBoxLayout;
  body->addWidget(CBDataDictionary1, 1);
  body->addLayout(panel);
  auto* lay = new QVBoxLayout(this);
  lay->setMenuBar(MainMenu);
  lay->addWidget(ToolBar);
  lay->addLayout(body, 1);
  lay->addWidget(commands->StatusBar);
  resize(620, 480);
}

void TMaintenanceForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TMaintenanceForm::FormShow() {
  const AppState& s = appState();
  move(s.GaucheFenetre, s.HautFenetre);
  commands->windowShown();
  // Clears anything left from a previous showing, including a close that had been deferred.
  action_ = 0;
  closeWhenDone_ = false;
  closing_ = false;
  // Painted before the tables are looked at; each step below repaints as it
  // goes from table to table.
  repaint();
  // A structure file that fails to load skips the repairs, but opened() is still emitted.
  if (!CBDataDictionary1->load(s.CheminData, s.CheminData + QStringLiteral("STRU.TXT"))) {
    emit opened();
    return;
  }
  const maintenance::Findings found = CBDataDictionary1->inspect();
  // Structures are repaired before indexes. Each pass ticks just its own tables, runs, then
  // unticks all, so the user starts with nothing ticked. A quit during the first pass sets
  // closeWhenDone_ and skips the second.
  for (const auto& [tables, op] : {std::pair{found.structures, maintenance::Operation::Update},
                                   std::pair{found.indexes, maintenance::Operation::Reindex}}) {
    if (tables.empty() || closeWhenDone_) continue;
    CBDataDictionary1->tick(tables);
    CBDataDictionary1->run(op);
    CBDataDictionary1->untagAll();
  }
  // Shown by exec(), whose loop has not started yet: the window goes from it.
  if (closeWhenDone_) QMetaObject::invokeMethod(this, &TMaintenanceForm::finishClose, Qt::QueuedConnection);
  emit opened();
}

bool TMaintenanceForm::act(int number) {
  if (action_ != 0) {
    platform::dialogs().information(busyText(action_));
    return false;
  }
  // Set before the run, because the list repaints between tables and a second click arriving
  // meanwhile must see a running action.
  action_ = number;
  switch (number) {
    case 1:
      CBDataDictionary1->tagAll();
      break;
    case 2:
      CBDataDictionary1->untagAll();
      break;
    case 3:
      CBDataDictionary1->run(maintenance::Operation::Pack);
      break;
    case 4:
      CBDataDictionary1->run(maintenance::Operation::Reindex);
      break;
    case 5:
      CBDataDictionary1->run(maintenance::Operation::Rebuild);
      break;
  }
  // Only 3 to 5 change the tables; ticking and unticking leave the other windows alone.
  if (number >= 3) afterTableAction();
  action_ = 0;
  // A quit requested during the action takes effect only now, after action_ is back to 0.
  if (closeWhenDone_) finishClose();
  return true;
}

void TMaintenanceForm::afterTableAction() {
  // The tables changed under the menu's choices: the user starts again from
  // the login.
  if (auto* menu = windows().get<TMain>(windowName::Main)) {
    menu->ButtonsEfface();
    menu->hideServiceChoice();
  }
  // Windows not in the registry are skipped.
  if (auto* login = windows().get<TLogin>(windowName::Login)) login->EPassword->clear();
}

void TMaintenanceForm::SelectAllClick() { act(1); }
void TMaintenanceForm::DeselectAllClick() { act(2); }
void TMaintenanceForm::CompressClick() { act(3); }
void TMaintenanceForm::ReIndexClick() { act(4); }
void TMaintenanceForm::ReconstructClick() { act(5); }

void TMaintenanceForm::QuitClick() { quit(false); }
void TMaintenanceForm::reject() { quit(false); }

void TMaintenanceForm::quit(bool deactivated) {
  // The opening repairs run without act(), so action_ stays 0 and busy() is what detects them. A
  // quit then defers silently, without the busy message.
  if (closing_) return;
  if (action_ != 0 || CBDataDictionary1->busy()) {
    if (action_ != 0) platform::dialogs().information(busyText(action_));
    // The quit button, Escape and the close box end the window once the
    // action has returned; losing activation does not.
    if (!deactivated) closeWhenDone_ = true;
    return;
  }
  finishClose();
}

void TMaintenanceForm::finishClose() {
  if (closing_) return;
  closing_ = true;
  action_ = 0;
  // The position saved here is where FormShow places the window next time.
  AppState& s = appState();
  s.HautFenetre = y();
  s.GaucheFenetre = x();
  if (auto* menu = windows().get<TMain>(windowName::Main)) menu->btGroupe[2].setVisible(false);
  // Calls the base class directly, because the overridden reject() would route back into quit().
  QDialog::reject();
}

void TMaintenanceForm::closeEvent(QCloseEvent* e) {
  // The close box is routed through quit() so it waits for a running action; only finishClose's
  // own close gets through to the base.
  if (!closing_) {
    e->ignore();
    quit(false);
    return;
  }
  QDialog::closeEvent(e);
}

void TMaintenanceForm::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Acts only when a visible window has just lost activation.
  if (e->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible()) return;
  // Another window of the program took the focus (the language chooser, the
  // about box): the window goes, unless it is one of its own messages.
  if (qobject_cast<QMessageBox*>(QApplication::activeWindow())) return;
  quit(true);
}

}  // namespace velm::shell
