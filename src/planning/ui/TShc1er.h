#pragma once
// The planned-request list: the schedules of the service in work, one
// selection at a time (a client, a company, a workgroup, an employee, a
// supplier, a workplace, the undetermined, the finished, or all). From it
// a schedule is opened in the detail, its periodicity modified, or deleted.
// Its grid shows the periodicity editor's schedule dataset, which the list,
// the detail and the editor share.
#include <QWidget>
#include <array>
#include <memory>

#include "planning/PlannedList.h"
#include "services/WindowContracts.h"
#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataGrid;
class DataLink;
class LookupCombo;
}  // namespace velm::widgets

namespace velm::planning {

class TShc_edDef;

class TShc1er : public QWidget, public shell::MenuTarget, public shell::ServiceTarget, public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TShc1er(QWidget* parent = nullptr);
  // The lookups' tables closed (the planned requests are the editor's).
  void closeTables() override;
  ~TShc1er() override;

  // The main menu's planned-request action: the schedules of CodeService.
  void prepareForMenu(int key) override;
  // The service list's choice (administrators).
  void openForService(const QString& code) override;

  QComboBox* ComboSelect;
  QLabel *Label_Select, *L_Service, *LTitle;
  widgets::LookupCombo *wwDBLookupCLient, *DBLookupCompagny, *DBLookupDepart, *DBLookupEmploye,
      *DBLookupForniseur, *DBLookup_Location;
  widgets::DataGrid* Grid_Schedule1;
  QPushButton *B_REQ_SHC, *B_ReSchedule, *B_Supp, *BTQuitter, *BTree;
  QAction *ApercuItem, *PrintItem, *ExitItem, *SortItem, *ShowItem, *ModifyItem, *DeleteItem;
  shell::ModuleCommands* Commands;
  QStatusBar* StatusBar1;

  // The keys the lookups chose since the window was last shown.
  const PlannedKeys& keys() const { return keys_; }
  // The lookup of a selection (null for none).
  widgets::LookupCombo* lookupOf(Lookup lookup) const;

 public slots:
  void FormShow();
  void ComboSelectCloseUp();
  void Grid_Schedule1DblClick();
  void B_ReScheduleClick();
  void B_SuppClick();
  void BTQuitterClick();
  // Sort (button and menu): the selection's rows read again.
  void BTreeClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  TShc_edDef* editor() const;
  void bindGrid();
  void showLookup(Lookup lookup, const QString& prompt);
  bool openLookupTable(Lookup lookup);
  void lookupChosen(Lookup lookup);
  // The shared dataset re-pointed (any filter dropped), then `filter`.
  void reselect(const std::optional<xbase::Predicate>& filter);
  void storePosition();

  struct LookupTable {
    Lookup lookup;
    widgets::LookupCombo* combo;
    xbase::Dataset data;
    widgets::DataLink* link = nullptr;
  };
  std::array<std::unique_ptr<LookupTable>, 6> lookups_;
  widgets::DataLink* scheduleLink_ = nullptr;
  PlannedKeys keys_;
};

}  // namespace velm::planning
