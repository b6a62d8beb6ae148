#pragma once
// The model-request bank of a service: the list of its models, a keyword
// search among the models or among the service's previous requests, the
// deletion of a model, and the model window over the chosen row. Opened by
// the main menu, and by the staff detail to copy a request into the bank or
// to consult the bank while a request is open.
#include <QWidget>
#include <vector>

#include "requests/WindowContracts.h"
#include "services/WindowContracts.h"
#include "widgets/editcommands.h"
#include "requests/ModelBank.h"
#include "shell/core/WindowContracts.h"

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataGrid;
class DataLink;
}  // namespace velm::widgets

namespace velm::requests {

class TResolve_2;

class TResolve : public QWidget,
                 public shell::MenuTarget,
                 public shell::ServiceTarget,
                 public shell::ModelBankCommands,
                 public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TResolve(QWidget* parent = nullptr);
  ~TResolve() override;

  void prepareForMenu(int key) override;
  // The service an administrator picked in the service list.
  void openForService(const QString& code) override;
  void copyIntoBank(xbase::Dataset& request) override;
  void consultFromDetail() override;
  void detailClosed() override;
  // The model and request tables of the service closed, the results emptied.
  void closeTables() override;

  // The model table and the request table of the service.
  xbase::Dataset TableResolve, CBTableReq;

  BankOption option() const { return option_; }
  void setOption(BankOption option);
  // The result grid's rows: the hits and the empty rows after them.
  const std::vector<BankHit>& resultRows() const { return rows_; }

  QLineEdit* E_Recherche;
  QRadioButton *RadioAll, *RadioModels, *RadioRequests;
  widgets::DataGrid* DBGridReq;
  QTableWidget* StringGridReq;
  QLabel *StaticText1, *L_Trouver;
  QPushButton *B_Recherche, *B_voir, *S_Sup, *BExit;
  QAction *RequsType1, *Voir1, *FileExitItem;
  shell::ModuleCommands* Commands;
  // Cut, copy and paste on the focused text.
  widgets::EditCommands Edit{};
  QStatusBar* StatusBar1;

 public slots:
  void FormShow();
  void B_RechercheClick();
  void B_voirClick();
  void DBGridReqDblClick();
  void S_SupClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Both tables of `code` opened, on their first rows; option 0.
  bool openService(const QString& code);
  void showRows();
  void showModel(xbase::Dataset& row, bool readOnly);
  TResolve_2* modelWindow() const;

  BankOption option_ = BankOption::AllModels;
  std::vector<BankHit> rows_;
  widgets::DataLink* link_ = nullptr;
  QButtonGroup* options_ = nullptr;
  bool busy_ = false;
};

}  // namespace velm::requests
