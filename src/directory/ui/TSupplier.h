#pragma once
// The external suppliers in name order, with an incremental search, the
// chosen supplier's note, and the commands that create, modify, delete and
// show them. Opened by the main menu and by the request windows; closing
// returns to the window named by EcranAppelant.
#include "shell/core/WindowContracts.h"
#include <QDialog>
#include <memory>

#include "directory/ui/TemplateReport.h"
#include "xbase/dataset.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velm::widgets {
class DataGrid;
class DataLink;
class RichMemo;
}  // namespace velm::widgets

namespace velm::shell {
class ModuleCommands;
}

namespace velm::directory {

class TSupplier : public QDialog, public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TSupplier(QWidget* parent = nullptr);
  // The suppliers closed; each showing opens them.
  void closeTables() override;
  ~TSupplier() override;

  // "ListSupplier.frf" over every supplier; false when it cannot be made
  // (the fault has been shown).
  bool prepareReport();
  TemplateReport frReport1;

  // The list's table, also read by the supplier lookups of the request windows.
  xbase::Dataset TableSupplier;
  widgets::DataLink* DataSourceSupplier;
  QLabel* StaticTitre;
  QLineEdit* IncrementalSearch;
  widgets::DataGrid* DBGridSuppliers;
  widgets::RichMemo* DBRichSuppliNote;
  QPushButton *B_New, *BModify, *B_Sup, *B_NoteFourn, *B_FicheDetSuppl, *B_Prev, *B_Imprime, *B_Exit;
  shell::ModuleCommands* Commands;
  QAction *Preview1, *Print1, *Exit1, *New1, *Modify1, *Delete1, *Note1, *FicheDet1;

 public slots:
  void FormShow();
  void B_NewClick();
  void DBGridSuppliersDblClick();
  void B_SupClick();
  void B_NoteFournClick();
  void B_FicheDetSupplClick();
  void B_PrevClick();
  void B_ImprimeClick();
  void IncrementalSearchChange(const QString& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  void openCard();
  void printList(bool preview);

  QString openedIn_;  // the data folder the table was opened in
};

// The supplier's note (`memo`, bound to NOTE of `link`'s row) in the
// rich-text editor titled with his name and city. What the editor accepts
// goes to the row; with `post` the row is posted at once (the list),
// otherwise it is saved with the card.
void editSupplierNote(widgets::RichMemo* memo, widgets::DataLink* link, bool post, int width = 0);

}  // namespace velm::directory
