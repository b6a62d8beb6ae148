#pragma once
// The staff request list: the requests of the current service for its
// directors, administrators, receptionists and employees (an employee sees
// those assigned to him), chosen by client, company, workgroup, workplace,
// employee or supplier, with date, priority, billing and state filters,
// newest first. Its current row is the current request the detail, the
// transfer and the printing work on.
#include <QWidget>
#include <memory>

#include "requests/RequestList.h"
#include "requests/WindowContracts.h"
#include "services/WindowContracts.h"
#include "shell/core/WindowContracts.h"
#include "shell/ui/OpenedWith.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;

namespace velm::report {
class Report;
}
namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataLink;
class DatePicker;
class LookupCombo;
}  // namespace velm::widgets

namespace velm::requests {

class RequestGrid;
class RequestGridModel;

class TAdminReqtSee : public QWidget,
                      public shell::MenuTarget,
                      public shell::RequestListRefresh,
                      public shell::ServiceTarget,
                      public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TAdminReqtSee(QWidget* parent = nullptr);
  ~TAdminReqtSee() override;

  // The opener's work: the current service's request table, every request
  // of it (an employee: those assigned to him), newest first.
  void prepareForMenu(int key) override;
  // The service list's request mode: the same opening, on the service an
  // administrator picked there, with the filters of a fresh opening.
  void openForService(const QString& code) override;
  // Runs the query of the current filters and mode again.
  void TrRequete() override;
  // The request table, the lookups' tables and the report's rows closed;
  // the next opening reads them again.
  void closeTables() override;

  // The list's query set; its current row is the current request.
  xbase::Dataset CBQRequest;
  xbase::Dataset& CurrentRequest() { return CBQRequest; }
  RequestGridModel* gridModel() const { return model_; }
  // The report of the current mode and type over the listed rows, its dates
  // written out in full for a preview; false when it cannot be made (the
  // fault has been shown).
  bool prepareReport(report::Report& report, bool full, bool preview = false);
  // The lookup of a mode, null for "T" and "TE".
  widgets::LookupCombo* lookupOf(Mode mode) const;

  QComboBox* ComboSelect;
  widgets::LookupCombo *wwDBLookupCLient, *DBLookupCompagny, *DBLookupDepart, *DBLookupEmploye,
      *DBLookupForniseur, *DBLookup_Location;
  QLabel *Label_Select, *XSelect, *LSelectTypeTri, *EService, *L_nonLue, *LDemImmEtNonTerminer, *LDateDebut,
      *LDateFin;
  widgets::DatePicker *DatePickDebut, *DateTimePickerEnd;
  QCheckBox *CHKImmediat, *CHKUrgent, *CHKNormale, *CHKReject, *CheckBFacturable, *CheckNonFactuarble,
      *CheckBAssigne, *CheckBNonAssgn, *CheckBTerminer, *CheckBNonTerminer;
  QPushButton *B_SeePrint, *B_Imprime, *B_Del, *BT_NewReq, *B_See_Request, *BTree, *BExit;
  QAction *ApercuAvImpri, *Imprimer1, *FileExitItem, *Deltem, *VoirReq, *Trier1;
  RequestGrid* DBGridReq;
  // Help, minimise, language and about; its status bar is StatusBar1.
  shell::ModuleCommands* Commands;
  QStatusBar* StatusBar1;

 public slots:
  void FormShow();
  void ComboSelectCloseUp();
  void DBGridReqDblClick();
  void BT_NewReqClick();
  void B_DelClick();
  void B_SeePrintClick();
  void B_ImprimeClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The current request's row as the table holds it now.
  void showCurrentAsStored();
  struct Lookup;
  void storePosition();
  // Shows the rows of `query` (nullopt: the list keeps its rows).
  void run(const std::optional<ListQuery>& query);
  // The grid lists the current query again.
  void reloadGrid();
  // A lookup's drop-down closed: its key, the other keys cleared, the query.
  void lookupCloseUp(Mode mode);
  bool openLookupTable(Mode mode);
  void stateBoxClicked(StateBox box);
  void priorityBoxClicked(PriorityBox box);
  void billableBoxClicked(bool billable);
  void setStateBoxes(const StateBoxes& b);
  StateBoxes stateBoxes() const;
  void setRoleLayout();
  void applyGridColumns();
  // The grid's current row as the list's current record and the detail's numbers.
  void followGrid();
  // Opens the detail window: not modal from a double click (the row in edit
  // state, EcranAppelant set), modal from Enter.
  void openDetail(bool modal);
  void openNewRequest(bool fromButton);
  // Selection check, then the chooser.
  void reportClick(bool print);

  RequestGridModel* model_ = nullptr;
  ListQuery query_;            // what the grid lists
  xbase::Dataset reportRows_;  // the query's rows for a report
  std::vector<std::unique_ptr<Lookup>> lookups_;
  bool running_ = false;
  shell::OpenedWith openedWith_;
};

}  // namespace velm::requests
