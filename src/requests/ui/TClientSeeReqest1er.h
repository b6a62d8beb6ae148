#pragma once
// A requester's own requests, one service at a time: every request of the
// chosen service that he filed (a staff member too: his own requests, not
// his service's work), newest first, coloured by progress. Opens one in the
// read-only detail. Made for each visit from the main menu; the service
// values it hands the detail are put back when it closes.
#include <QWidget>

#include "requests/RequesterList.h"
#include "shell/core/WindowContracts.h"

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataGrid;
class DataLink;
class LookupCombo;
}  // namespace velm::widgets

namespace velm::requests {

class TClientSeeReqest1er : public QWidget, public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TClientSeeReqest1er(QWidget* parent = nullptr);
  ~TClientSeeReqest1er() override;

  xbase::Dataset TService, TRequest;
  // The services and the request table closed; each showing opens them.
  void closeTables() override;

  widgets::LookupCombo* DBLookupComboBox1;
  widgets::DataGrid* DBGridReq;
  QLabel *LSelect, *wwDBEClient, *LTitle;
  QPushButton *B_See_Request, *B_FicheClient, *TB_Exit;
  QAction *Voir1, *Voirficheclient1, *FileExitItem;
  QTimer* Blink;
  shell::ModuleCommands* Commands;
  QStatusBar* StatusBar1;

 public slots:
  void FormShow();
  void DBLookupComboBox1CloseUp();
  void B_See_RequestClick();
  void DBGridReqDblClick();
  void B_FicheClientClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void showDetail();
  void followGrid();

  widgets::DataLink *serviceLink_, *requestLink_;
  DetailHandOver saved_;
  bool blinkOn_ = false;
};

}  // namespace velm::requests
