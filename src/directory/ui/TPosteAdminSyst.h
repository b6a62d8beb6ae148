#pragma once
// The system administrators beside every person, with a button to add the
// chosen person and one to remove the chosen administrator (never the
// last). Made anew by the main menu for each visit. Only an administrator
// changes anything; anyone else sees the lists read-only.
#include "shell/core/WindowContracts.h"
#include <QDialog>
#include <memory>

#include "directory/ui/TemplateReport.h"
#include "xbase/dataset.h"

class QAction;
class QLineEdit;
class QPushButton;

namespace velm::widgets {
class DataGrid;
class DataLink;
}  // namespace velm::widgets

namespace velm::shell {
class ModuleCommands;
}

namespace velm::directory {

class TPosteAdminSyst : public QDialog, public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TPosteAdminSyst(QWidget* parent = nullptr);
  // Its administrators and people closed; each showing opens them.
  void closeTables() override;
  ~TPosteAdminSyst() override;

  // "ListStatusAdmin.frf" over the administrators; false when it cannot be
  // made (the fault has been shown).
  bool prepareReport();
  TemplateReport frReport1;
  bool mayChange() const { return mayChange_; }

  xbase::Dataset TableAdmin, TableClient;
  widgets::DataLink *DataSourceAdmin, *DataSourceClient;
  widgets::DataGrid *DBGridAdmin, *DBGridClient;
  QLineEdit* IncrementalSearch;
  QPushButton *B_Admin, *B_Admin_Del, *B_Prev, *B_Imprime, *B_Exit;
  QAction *Preview1, *Print1, *Exit1, *Serveurdecouriel1;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void B_AdminClick();
  void B_Admin_DelClick();
  void B_PrevClick();
  void B_ImprimeClick();
  void Serveurdecouriel1Click();
  void IncrementalSearchChange(const QString& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  void refreshAdmins(std::uint32_t recno);

  bool mayChange_ = false;
};

}  // namespace velm::directory
