#pragma once
// The periodicity editor: a planned request's kind of periodicity, its
// parameters, start and end and days ahead, for a request being typed (mode
// 1), a stored schedule (mode 2) or a staff request (mode 3). It owns the
// schedule dataset that the planned-request list and detail share, and after
// a confirmed save its close generates what has come due.
#include <QDialog>
#include <array>
#include <functional>

#include "planning/Editor.h"
#include "planning/WindowContracts.h"
#include "schema/outcome.h"
#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStatusBar;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DatePicker;
}

namespace velm::planning {

class TShc_edDef : public QDialog,
                   public shell::RequestPlanner,
                   public shell::StaffRequestPlanner,
                   public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TShc_edDef(QWidget* parent = nullptr);
  // The planned-request table closed; pointAt() opens it again.
  void closeTables() override;
  ~TShc_edDef() override;

  // The schedule table of the planned-request windows (CBTSchedule).
  xbase::Dataset CBTSchedule;
  // Re-points it at the schedule table of service `code` (which drops its
  // filter), in NO_DESC order on its first row.
  schema::Outcome pointAt(const QString& code);
  // The service whose schedule table it was last pointed at.
  const QString& scheduleService() const { return service_; }
  ScheduleMode mode() const { return mode_; }

  // Mode 1, from the new-request window: true once the planned request is
  // stored (the window then starts a blank entry), whatever a later question
  // at the close was answered.
  bool planFromNewRequest(const schema::MemoryRow& seed) override;
  // Mode 3, from the staff detail.
  void planRequest(const QString& serviceCode, const schema::RequestRow& request, int priorityIndex,
                   bool billable, const std::function<void(const QString& no1)>& mark) override;

  QGroupBox* DBRadioPerio;
  QButtonGroup* kinds_;
  QSpinBox *DBNJoursAvant, *BFreq, *DBNJours;
  QComboBox *RangSemaine, *RangJour, *RangMois;
  std::array<QCheckBox*, 7> Jour{};  // Jour0 (Sunday) ... Jour6 (Saturday)
  QCheckBox *FinSemaine, *BtPasDeFin;
  widgets::DatePicker *ScD_Debut, *ScD_Fin;
  QLabel *TxtTypeSch, *TxtFreq, *TxtDebut, *TxtReporte, *TxtSelectJour1, *TxtSelectJour2, *Txt_Generer_1,
      *Txt_Generer_2, *L_No, *DBEL_Name, *L_Tel, *L_Locale, *L_Obj;
  QPushButton *BSave, *VoirSch, *B_OK;
  shell::ModuleCommands* Commands;
  QStatusBar* StatusBar1;

 public slots:
  void FormShow();
  void DBRadioPerioClick();
  void BSaveClick();
  void VoirSchClick();
  void BtPasDeFinClick();

 protected:
  void showEvent(QShowEvent* e) override;
  // Escape, the close box and B_OK all come here: the close may be refused.
  void done(int result) override;

 private:
  // The change classification, the weekly mask first rebuilt from the boxes.
  void classify();
  void controlsFromWorkingSet();
  void showHeader(const schema::RequestRow& row);
  void apply(const SaveSteps& steps);
  bool store();
  int openModal(ScheduleMode mode);

  ScheduleMode mode_ = ScheduleMode::Modify;
  QString service_;
  // Modes 1 and 3: the new row until a save stores it, then where it is.
  schema::MemoryRow pending_, request_;
  std::uint32_t storedRecno_ = 0;
  QString storedNo1_;
  std::function<void(const QString&)> mark_;
  bool loading_ = false;
};

}  // namespace velm::planning
