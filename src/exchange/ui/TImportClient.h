#pragma once
// The import window, a wizard of four steps under one "Next" button: the
// kind, the workbook (and for clients their company); the matching of the
// fields to the workbook's columns beside the workbook; the rows read, to
// tick, beside the list of what exists; the import, after which "Cancel"
// takes back what it created. Opened by the main menu; closing shows the
// main menu again.
#include <QDialog>
#include <memory>

#include "exchange/Import.h"
#include "exchange/Workbook.h"
#include "xbase/dataset.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataLink;
class LookupCombo;
}  // namespace velm::widgets

namespace velm::exchange {

class TickList;

inline constexpr char kSelectCompanyMessage[] =
    "You must select the company witch you\r\nto do process import your clients list!";
inline constexpr char kSelectFileMessage[] =
    "You must select an Excel file containing the\r\nlist of clients that you want to import!";

class TImportClient : public QDialog {
  Q_OBJECT
 public:
  explicit TImportClient(QWidget* parent = nullptr);
  ~TImportClient() override;

  QLabel *StaticTitre, *LabelKind, *LabelCompany, *LabelFile;
  QComboBox* DBComTypeImp;
  // The customer companies in name order, read a screen at a time.
  widgets::LookupCombo* ComboImportComp;
  QLineEdit* DBEFichier;
  QPushButton *B_Open, *B_Next, *B_Back, *B_Supp, *B_SelClientImpot, *B_DelAll, *B_Del, *TBExit;
  QGroupBox *BoxExcel, *BoxMatching, *BoxImport, *BoxExist;
  QTabWidget* PageExcel;
  QTableWidget* DBGridExcel;
  QTableView *DBGridImport, *DBGridExist;
  TickList *ListImport, *ListExist;
  shell::ModuleCommands* Commands;

  int step() const { return step_; }
  const ImportLog& log() const { return log_; }

 public slots:
  void FormShow();
  void DBComTypeImpCloseUp();
  void B_OpenClick();
  void ComboImportCompCloseUp();
  void B_NextClick();
  void B_BackClick();
  void B_SuppClick();
  void B_SelClientImpotClick();
  void B_DelAllClick();
  void B_DelClick();
  void DBGridImportDblClick();
  void TBExitClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Kind kind() const;
  void showStep0();
  void showMatching();
  bool ChargeExcel();
  bool LoadFihierExecel();
  void ProcedeAImportClient();
  void resetWizard();
  void openExisting();
  void fillCompanies();
  void showImportRows();
  void matchingEdited(int row, int column);

  int step_ = 0;
  QString chosenFile_;
  Workbook book_;
  std::vector<SetRow> set_;
  std::vector<ImportRow> rows_;
  ImportLog log_;
  bool filling_ = false;
  xbase::Dataset companies_;
  widgets::DataLink* companyLink_ = nullptr;
};

}  // namespace velm::exchange
