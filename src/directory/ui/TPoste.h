#pragma once
// The staff of one service (CodeService): its directors, employees and
// receptionists beside every person, with a button to add and one to remove
// for each role. Only an administrator or a director of the service changes
// anything; anyone else sees the lists read-only.
#include "shell/core/WindowContracts.h"
#include <QDialog>
#include <memory>

#include "directory/ui/TemplateReport.h"
#include "xbase/dataset.h"

class QLabel;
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

class TPoste : public QDialog, public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TPoste(QWidget* parent = nullptr);
  // Its staff and people lists closed; each showing opens them.
  void closeTables() override;
  ~TPoste() override;

  // "ListStatus.frf" over the service's staff; false when it cannot be made
  // (the fault has been shown).
  bool prepareReport();
  TemplateReport frReport1;

  // Whether the user may change this service's staff (read when shown).
  bool mayChange() const { return mayChange_; }

  xbase::Dataset TableDirecteur, TableEmploye, TableRecept, TableStatusAll, TableClient;
  widgets::DataLink *DataSourceDirecteur, *DataSourceEmploye, *DataSourceRecept, *DataSourceClient;
  QLabel* L_Service;
  widgets::DataGrid *DBGridDirecteur, *DBGridEmploye, *DBGridRecept, *DBGridClient;
  QLineEdit* IncrementalSearch;
  QPushButton *B_Dir, *B_Dir_Del, *B_Empl, *B_Del_Empl, *B_Recept, *B_Del_Recept;
  QPushButton *B_Prev, *B_Imprime, *B_Exit;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void B_DirClick();
  void B_EmplClick();
  void B_ReceptClick();
  void B_Dir_DelClick();
  void B_Del_EmplClick();
  void B_Del_ReceptClick();
  void B_PrevClick();
  void B_ImprimeClick();
  void IncrementalSearchChange(const QString& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  xbase::Dataset& roleTable(QChar letter);
  widgets::DataGrid* roleGrid(QChar letter);
  // The person a nomination acts on: the current row of the list last used.
  QString selectedPerson() const;
  void nominateAs(QChar letter);
  void removeAs(QChar letter);
  // The role lists read again; `letter`'s list put on row `recno`.
  void refreshLists(QChar letter, std::uint32_t recno);

  const widgets::DataGrid* lastList_ = nullptr;
  bool mayChange_ = false;
};

}  // namespace velm::directory
