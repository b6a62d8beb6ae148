#pragma once
// The maintenance window of the main program: the tables of the structure
// file the structure tool left in the data folder, repaired as the window
// opens (structures first, then indexes), and compressed, re-indexed or
// rebuilt on the administrator's command.
//
// One action at a time: while one runs the window keeps repainting, a second
// command shows the busy message naming the running action, and quitting
// waits until the action has returned.
#include <QDialog>
#include <array>

#include "maintenance/Operations.h"

class QAction;
class QMenuBar;
class QPushButton;
class QToolBar;

namespace velm::maintenance {
class DictionaryList;
}

namespace velm::shell {

class ModuleCommands;

class TMaintenanceForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMaintenanceForm(QWidget* parent = nullptr);

  // 0 while no action runs, otherwise the running one: 1 tick all,
  // 2 untick all, 3 compress, 4 re-index, 5 rebuild.
  int actionNumber() const { return action_; }
  // The busy message for a running action.
  static QString busyText(int action);

  QPushButton *BtSelectAll, *BtDeselectAll, *BtCompress, *BtReIndex, *BtReconstruct, *BtQuit;
  // Toolbar and menu share these, one per button.
  std::array<QAction*, 6> Actions{};
  QToolBar* ToolBar;
  QMenuBar* MainMenu;
  maintenance::DictionaryList* CBDataDictionary1;
  ModuleCommands* commands;

 signals:
  // The repairs of the opening are done (or the structure file failed).
  void opened();

 public slots:
  void FormShow();
  void SelectAllClick();
  void DeselectAllClick();
  void CompressClick();
  void ReIndexClick();
  void ReconstructClick();
  void QuitClick();
  void reject() override;  // Escape

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Runs action `number`; false (after the busy message) when one runs.
  bool act(int number);
  void quit(bool deactivated);
  void finishClose();
  void afterTableAction();

  int action_ = 0;
  bool closeWhenDone_ = false;
  bool closing_ = false;
};

}  // namespace velm::shell
