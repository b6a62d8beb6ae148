#pragma once
// The planned-request detail: one schedule's request template (object,
// description, priority, billing, assignee), the reading of its periodicity
// and the dates of its next generation. Its edits reach the row only on
// Save or a confirmed close, written field by field onto the row as stored
// then, so that a generation's advance of its dates is kept.
#include <QWidget>

#include "directory/WindowContracts.h"
#include "planning/ScheduleStore.h"
#include "planning/WindowContracts.h"
#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataLink;
class LookupCombo;
class RichMemo;
}  // namespace velm::widgets

namespace velm::planning {

class TShc_edDef;

class TSHC_REQ : public QWidget,
                 public shell::PlannedRequestViewer,
                 public shell::StaffLookupClient,
                 public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TSHC_REQ(QWidget* parent = nullptr);
  // The staff and supplier pick lists closed; each showing opens them.
  void closeTables() override;
  ~TSHC_REQ() override;

  void showPlannedRequest(const QString& serviceCode, const QString& no1) override;
  // The supplier list or the staff window closed over the detail.
  void refreshStaff() override;
  // The periodicity's reading and the generation dates, from the row as stored.
  void RedessineShc();

  // What the window has changed and not yet saved.
  const TemplateEdits& edits() const { return edits_; }
  bool isModified() const;

  QLineEdit* EObjet;
  QComboBox *DBComboPriority, *DBComboFourEmpl;
  QCheckBox* DBCheckCharge;
  widgets::RichMemo* DBDemande;
  widgets::LookupCombo *DBComboFourInt, *DBComboFouExt;
  QLabel *DBText8, *LService, *L_Client, *L_Tel, *L_Ext, *L_Workplace, *L_Address, *L_Local,
      *LabelDemanderPar, *L_DemanderPar;
  // The periodicity block and the generation dates.
  QLabel *L_Generation, *L_Periodicity, *L_Heading, *L_Frequency, *L_Second, *L_Third, *L_Starts,
      *L_StartsValue, *L_Finishes, *L_FinishesValue, *L_Delayed, *L_PlanItValue, *L_GenerateIt,
      *L_GenerateItValue;
  QPushButton *TB_Save, *B_Ok, *B_ModSch, *BFicheClient, *B_FicheEmpl, *B_Fournis, *B_NewSuppl, *B_NewClient;
  QPushButton *TB_Copier, *TB_Copy, *TB_Paste;
  QAction *CutItem, *CopyItem, *PasteItem;
  shell::ModuleCommands* Commands;
  QStatusBar* StatusBar1;

 public slots:
  void FormShow();
  void TB_SaveClick();
  void B_ModSchClick();
  void DBComboFourEmplCloseUp();
  void BFicheClientClick();
  void B_FicheEmplClick();
  void B_FournisClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  TShc_edDef* editor() const;
  xbase::Dataset* schedule() const;
  bool openLookups();
  void fillLines();
  void showAssignment();
  // The two pick lists show the assignee stored (or chosen since), never
  // the row their list stands on after a reload; nothing when there is none.
  void showStoredAssignee();
  void employeeChosen();
  void supplierChosen();
  bool save();
  void storePosition();

  xbase::Dataset TEmploye, suppliers_;
  widgets::DataLink *staffLink_, *supplierLink_;
  TemplateEdits edits_;
  QString returnTo_;
  bool loading_ = false;
};

}  // namespace velm::planning
