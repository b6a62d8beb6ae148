#pragma once
// The staff request detail: one request, the staff list's current row,
// edited in place. Directors and administrators assign it to an employee or
// a supplier and set its priority; directors, administrators and employees
// record the action taken, the times, billing and the execution moment;
// receptionists look. Which controls show is the layout by role and state.
#include <QDialog>
#include <array>
#include <memory>

#include "directory/WindowContracts.h"
#include "requests/DetailLayout.h"
#include "requests/RequestDetail.h"
#include "requests/WindowContracts.h"
#include "shell/core/WindowContracts.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QToolButton;

namespace velm::report {
class DatasetSource;
class Report;
}  // namespace velm::report
namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DatePicker;
class DataLink;
class LookupCombo;
class RichMemo;
class ToolRow;
}  // namespace velm::widgets

namespace velm::requests {

class TAdminSeeRequestDet : public QDialog,
                            public shell::RequestDetailLayout,
                            public shell::RequestTransfer,
                            public shell::RequestDetailTexts,
                            public shell::StaffLookupClient,
                            public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TAdminSeeRequestDet(QWidget* parent = nullptr);
  ~TAdminSeeRequestDet() override;

  // The request shown: the staff list's current row (null when the list is
  // not built or stands on no row).
  xbase::Dataset* CurrentRequest() const;
  // Its pick lists and the requester's and company's tables closed; each
  // showing opens them again.
  void closeTables() override;

  QLabel *L_CodSer, *L_Name, *EService, *L_AdrLocComp, *LDate, *L_Date, *LDecription, *L_Objet, *L_Prior,
      *L_Int_Ext, *DBL_NAME, *DBEFournisseurExt, *DBEDateAssgn, *L_Terminer, *Exec, *L_A, *L_TimeTot,
      *LabelDemanderPar, *AskLName, *LTransf_par, *DBETrans_Par, *DBText7, *DBTel, *L_AdressLoca, *ECompagnie;
  QLineEdit* EObjet;
  // A double-click opens the full rich-text editor.
  widgets::RichMemo *wwDBRichEdit1, *RichComent;
  QComboBox *DBComboPriority, *DBComboFourEmpl, *SpinHour, *SpinMinute;
  widgets::LookupCombo *DBComboFourInt, *DBComboFouExt;
  QCheckBox* DBCheckCharge;
  QSpinBox *DB_Time, *DBSpinTimeDoM, *DB_TimeDeplace, *SpiTra_M;
  widgets::DatePicker* DateTimePickExec;
  QPushButton *BtSeeTrans, *B_NewClient, *B_NewSuppl;
  // Toolbar buttons and their menu items share one action: hiding or
  // disabling the button also takes its shortcut away.
  QAction *FileSaveItem, *FileExitItem, *ApercuAvImprimer, *Imprimer1, *TB_Expedition, *TransfertReqType1,
      *ChercheResoudre1, *Client1, *Employ1, *fournisseur1, *TransferItem, *SeeTransferItem, *ScheduleItem,
      *SeeScheduleItem, *CutItem, *CopyItem, *PasteItem;
  QToolButton *TB_Save, *TB_Exit, *TB_AppImp, *B_Imprime, *TB_Mail, *TB_Copier, *TB_Copy, *TB_Paste,
      *TB_VoirReqTrans, *TB_Transfert, *TB_Req_Type, *BT_Schedule, *TB_Voir_Req_Sch, *TB_Fourn_Ext,
      *BT_Fourn_Int, *TB_FicheClient, *TB_QuoiFaire;
  shell::ModuleCommands* Commands;
  QStatusBar* StatusBar1;

  // The layout of the role and the request's state, applied to the controls.
  void DeplaceBouton() override;
  // The request shown goes to the service `code` (the service list's
  // transfer mode); the detail then shows it transferred.
  void transferRequestTo(const QString& code) override;
  // The work and travel times added up in L_TimeTot.
  void CompteTemps();
  // The model bank's view of the two rich-text editors, saved or not.
  QByteArray descriptionText() const override;
  QByteArray actionText() const override;
  void replaceActionText(const QByteArray& rtf) override;
  // The pick lists of the service's staff and of the suppliers read again,
  // as when the staff or supplier window closes over this one.
  void refreshStaff() override;
  // The execution moment being edited: the date, hour and minute chosen.
  QDate executionDate() const { return execDate_; }
  bool isModified() const { return modified_; }
  // The work order of the request shown, internal or external, its
  // requester and its own supplier bound; false when it cannot be made (the
  // fault, or the missing template named, has been shown).
  bool prepareWorkOrder(report::Report& report, bool external);

 public slots:
  void FormShow();
  void B_SaveClick();
  void TB_FicheClientClick();
  void BT_Fourn_IntClick();
  void DateTimePickExecCloseUp();
  void SpinHourCloseUp();
  // The hour list's text being edited: the execution moment keeps its date
  // and hour and takes the minute list's minutes.
  void SpinHourChange();
  void TB_Req_TypeClick();
  void TB_QuoiFaireClick();
  void TB_Fourn_ExtClick();
  void TB_Voir_Req_SchClick();
  void B_NewClientClick();
  void B_NewSupplClick();
  void BtSeeTransClick();
  void TB_AppImpClick();
  void B_ImprimeClick();
  // The work order mailed through the message editor.
  void TB_ExpeditionClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void keepFocus();
  QObject* control(DetailControl c) const { return controls_[static_cast<std::size_t>(c)]; }
  void bindOnce(xbase::Dataset& request);
  bool openTables();
  // The suppliers' table, opened when first needed; false when it cannot be (shown).
  bool openSuppliers();
  void fillLabels();
  void kindChosen();
  void employeeChosen();
  void supplierChosen();
  void timeEdited();
  // The layout of the role and the request's state; `opening`: the
  // showing's own rules too (DetailLayout).
  // `moveFocus` false: the focus stays where the user sent it (after a pick).
  void applyLayout(bool opening, bool moveFocus = true);
  void placeToolbar();
  void storePosition();
  // A rule's write to the row being edited; false when it failed (shown).
  bool write(const std::function<void(schema::RequestRow&)>& change);
  void showPersonCard(bool employee, const QString& number);
  void openRegistered(const char* window);
  void workOrder(bool preview);

  std::array<QObject*, kDetailControlCount> controls_{};
  std::unique_ptr<report::DatasetSource> requestSource_, clientSource_, supplierSource_;
  std::array<int, kDetailControlCount> lefts_{};
  widgets::ToolRow* toolbar_ = nullptr;
  widgets::DataLink* link_ = nullptr;
  xbase::Dataset* bound_ = nullptr;
  struct Tables;
  std::unique_ptr<Tables> tables_;
  StoredRequest opened_;
  QDate execDate_;
  QString priorityText_;  // the last request's that had a known priority
  bool modified_ = false;
  bool loading_ = false;
  bool noRequest_ = false;
  bool closing_ = false;
};

}  // namespace velm::requests
