#pragma once
// The director's Internet-request window: the requests the on-line forms
// sent for the current service (rows of Import), ticked in a column of
// their own, corrected in the edit dialog, deleted, or transferred into the
// service's request table, whose newest requests are listed below. Opened
// by the main menu; closing shows the main menu again.
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace velm::shell {
class ModuleCommands;
}

namespace velm::exchange {

class TickList;
class TReqInt;

class TFTPForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFTPForm(QWidget* parent = nullptr);

  QLabel *P_Serv, *LaDemInternet, *LabelOrder, *L_Taille;
  QTableView *DBGridImport, *DBGridOrder;
  TickList *ListImport, *ListOrder;
  QPushButton *B_ImpData, *B_Select, *B_UnSel, *D_Del, *TB_Exit;
  QProgressBar* ProgressBar1;
  QAction *Importer1, *Quitter1;
  QTimer Timer1;
  shell::ModuleCommands* Commands;

  // The selection: Import records in the order they were ticked.
  std::vector<std::uint32_t> selection() const;

 public slots:
  void FormShow();
  void B_ImpDataClick();
  void B_SelectClick();
  void B_UnSelClick();
  void D_DelClick();
  void DBGridImportDblClick();
  // A click on the tick column, or Enter, ticks or unticks the current row.
  void toggleCurrent();
  void Timer1Timer();
  void TB_ExitClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  // Reads both lists again, keeping the ticks of the rows still there.
  void readLists();
  // The service's existing requests, newest first, read again.
  void readOrderList();
  void showListCommands();
  void setBusy(bool busy);

  bool busy_ = false;
};

}  // namespace velm::exchange
