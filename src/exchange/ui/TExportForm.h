#pragma once
// The export window: the rows of clients, customer companies or external
// suppliers with a tick column; "Process" hands the ticked rows, with the
// kind's file name, title, header and footer, to the export wizard. Opened
// by the main menu; closing shows the main menu again.
#include <QDate>
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace velm::shell {
class ModuleCommands;
}

namespace velm::exchange {

class TickList;
class TExportWizard;

class TExportForm : public QDialog {
  Q_OBJECT
 public:
  explicit TExportForm(QWidget* parent = nullptr);

  QLabel *StaticTitre, *LabelKind;
  QComboBox* DBComTypeImp;
  QTableView* DBGridExist;
  TickList* ListExist;
  QPushButton *B_Export, *B_SelClientImpot, *B_DelAll, *SpeedButton1, *TB_Exit;
  shell::ModuleCommands* Commands;

  // Today, for the file name and the lines of the export (tests set it).
  std::function<QDate()> today = [] { return QDate::currentDate(); };
  // Runs the wizard modally; tests look at it before it runs.
  std::function<void(TExportWizard&)> runWizard;

 public slots:
  void FormShow();
  void DBComTypeImpCloseUp();
  void B_ExportClick();
  void B_SelClientImpotClick();
  void B_DelAllClick();
  void DBGridExistDblClick();
  void TB_ExitClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  void openKind(int kind);
};

}  // namespace velm::exchange
