#pragma once
// The service list, in the screen code CodeEcran its opener set: 1 choose a
// service to manage its staff, 2 manage the services, 3 choose the service a
// request is transferred to, 4, 5 and 6 choose a service to open its
// requests, planned requests or model requests. It shows the service card's
// dataset.
#include <QWidget>
#include <memory>

#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QAction;
class QLabel;
class QPushButton;

namespace velm::report {
class DatasetSource;
class Report;
}  // namespace velm::report
namespace velm::widgets {
class DataGrid;
}
namespace velm::shell {
class ModuleCommands;
}

namespace velm::services {

class TServices_2;

class TServices : public QWidget, public shell::MenuTarget {
  Q_OBJECT
 public:
  explicit TServices(QWidget* parent = nullptr);
  ~TServices() override;

  // Opens the services of the data folder.
  void prepareForMenu(int key) override;
  // The report of the print and preview buttons in the list's mode: the
  // staff of every service (mode 1) or the services (mode 2). False when it
  // cannot be made (the fault has been shown).
  bool prepareReport(report::Report& report);

  QLabel* StaticTitre;
  widgets::DataGrid* DBGrid1;
  QPushButton *B_Imprime, *B_Appercu, *B_New, *BModify, *B_Delete, *B_OK, *BtTransert, *TB_ADMIN_SERV,
      *TB_Gestion_Sche, *BT_Resolve, *B_Exit;
  QAction *Preview1, *Print1, *Exit1, *New1, *Modify1, *Delete1;
  // Help, minimise, language and about; its status bar shows the hints.
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  // The pick: double click, Enter or OK in the grid.
  void DBGrid1DblClick();
  void B_NewClick();
  void BModifyClick();
  void B_DeleteClick();
  void TB_ADMIN_SERVClick();
  void TB_Gestion_ScheClick();
  void BT_ResolveClick();
  void BtTransertClick();
  void B_AppercuClick();
  void B_ImprimeClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  TServices_2* card() const;
  xbase::Dataset* services() const;
  bool hasService() const;
  void storePosition();
  void openCard(const char* mode);
  // Shows `window` for the chosen service and hides the list; false when
  // that window is not built yet.
  bool openForService(const char* window, bool modal);
  void printList(bool preview);

  xbase::Dataset report_;
  std::unique_ptr<report::DatasetSource> reportSource_;
};

}  // namespace velm::services
