#pragma once
// The new-request window: a requester files his own request; staff file one
// for a client chosen by name or by company; a director of the chosen
// service may assign it at once to a service employee or an external
// supplier. Sending saves it into the service's request table; closing asks
// about what was typed. Shown by the main menu (not modal) or by the staff
// request list (modal).
#include <QDialog>
#include <memory>

#include "directory/WindowContracts.h"
#include "requests/NewRequest.h"
#include "shell/core/WindowContracts.h"
#include "shell/ui/OpenedWith.h"
#include "widgets/redx.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataLink;
class LookupCombo;
class RichMemo;
}  // namespace velm::widgets

namespace velm::requests {

class TClientRequestNew : public QDialog,
                          public shell::DataFolderClient,
                          public shell::StaffLookupClient,
                          public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TClientRequestNew(QWidget* parent = nullptr);
  ~TClientRequestNew() override;

  // The tables close; the next showing opens them in the new folder.
  void setDatabasePath(const QString& folder) override;
  // Its scratch row dropped and every table closed; each showing opens them.
  void closeTables() override;
  // The staff window closed over this one: its new employees can be chosen.
  void refreshStaff() override;

  // The person the request in preparation is for; changed only by the client
  // choices and the search-mode switch (a requester: himself).
  const Requester& requester() const { return requester_; }
  // The number of the last request saved here, empty before the first.
  const QString& lastSaved() const { return lastSaved_; }

  // The scratch row of the request being typed, with the layout of a
  // request row, kept in memory: nothing of it reaches the data folder
  // until it is sent, as a request. The service's request table it goes to.
  xbase::MemoryDataset TableReqTmp;
  xbase::Dataset TRequest;
  // The lookups' lists.
  xbase::Dataset TClients, TClientsByCompany, TService, TLocation, TEmploye, TStatus, TSupplier;

  QLabel *LF_Name, *LClient, *L_Serv, *LLieuTravail, *LObjet, *LDemande, *L_Priority, *L_IntExt, *L_Assigne,
      *LDate, *L_DATE;
  widgets::LookupCombo *DBLookupClient, *LookupCbComp, *DBLookupService, *wwDBLookupCombo1, *DBComboFourInt,
      *DBComboFouExt;
  QCheckBox *CheckCom_L_Nane, *wwCheckLocation, *DBCheckCharge;
  QLineEdit* MObjet;
  widgets::RichMemo* DBRichDemande;
  QComboBox *DBComboPriority, *DBComboFourEmpl;
  QPushButton *B_NewClient, *B_NewSuppl;
  // Toolbar buttons and their menu items share one action.
  QAction *FileSendItem, *FileExitItem, *CutItem, *CopyItem, *PasteItem, *ScheduleItem, *SupplierItem,
      *EmployeeItem, *ClientItem, *EraseItem;
  QToolButton *TB_Expedition, *TB_Copier, *TB_Copy, *TB_Paste, *TB_Sch, *TB_Fournis, *TB_FicheEmpl,
      *TB_FicheClient, *TB_Annul, *TB_Exit;
  QLabel *XService, *XClient, *XClientComp, *XLieu, *xObject;
  shell::ModuleCommands* Commands;
  QStatusBar* StatusBar1;

 public slots:
  void FormShow();
  // Choices.
  void wwDBLookupCombo2CloseUp();  // service
  void wwDBLookupCombo3CloseUp();  // client by name
  void LookupCbCompCloseUp();      // client by company
  void CheckLocalisationClick();   // search mode or all workplaces
  void wwDBLookupCombo1CloseUp();  // workplace
  void DBComboPriorityCloseUp();
  void DBComboFourEmplCloseUp();  // assignee kind
  void DBComboFourIntCloseUp();   // employee
  void DBComboFouExtCloseUp();    // supplier
  // Commands.
  void TB_ExpeditionClick();
  void TB_SchClick();
  void B_CancelClick();
  void TB_FicheClientClick();
  void TB_FicheEmplClick();
  void TB_FournisClick();
  void B_NewSupplClick();
  void B_NewClientClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  bool openTables();
  // The clients in the company order (a second cursor over the clients
  // table), for the company field, once it shows.
  void openCompanyOrder();
  void appendScratch();
  void filterWorkplaces();
  void filterStaff(const QString& codeServ);
  void applyLayout(const NewRequestLayout& l);
  void showAssigneeKind();
  bool byName() const;
  widgets::LookupCombo* activeClientField() const;
  void chooseClient(const xbase::Dataset& list);
  // The workplace the box shows taken into the request and shown whole;
  // false when it shows none.
  bool takeWorkplace();
  void showHeader();
  // The red X marks of the empty mandatory fields; true when one shows.
  bool markEmptyFields();
  NewRequestEntry entry() const;
  // Whether the request has its requester: the person the client field
  // shows (taken as the requester when it was chosen without its close-up).
  bool requesterChosen();
  // SaveReq and SaveRequest; false when the save was refused (shown).
  bool saveRequest();
  // The confirmation of the request just saved, shown modally.
  void confirmSaved();
  // The fields emptied for the next request.
  void clearFields();
  void storePosition();
  void execChild(const char* window);

  widgets::DataLink *scratchLink_ = nullptr, *clientLink_ = nullptr, *companyLink_ = nullptr,
                    *serviceLink_ = nullptr, *workplaceLink_ = nullptr, *employeeLink_ = nullptr,
                    *supplierLink_ = nullptr;
  widgets::RedXMarks marks_;
  Requester requester_;
  QString lastSaved_;
  NewRequestLayout layout_;
  bool scratchModified_ = false, descriptionModified_ = false;
  bool loading_ = false;
  bool closing_ = false;
  shell::OpenedWith openedWith_;
};

}  // namespace velm::requests
