#pragma once
// The people list: every person in name order, with an incremental search;
// new, modify (the person card), delete (refused, with his rights shown, for
// a staff member), the read-only card, and the printed list. It shows the
// person card's table through the card's data source: the main menu (staff)
// or the recipient chooser opens that table and shows the list.
#include <QWidget>
#include <memory>

#include "report/engine.h"
#include "shell/core/WindowContracts.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace velm::report {
class DatasetSource;
}
namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataGrid;
}

namespace velm::directory {

class TClientFiche;

class TAdminClient1er : public QWidget, public shell::MenuTarget, public shell::ReportTemplateClient {
  Q_OBJECT
 public:
  explicit TAdminClient1er(QWidget* parent = nullptr);
  ~TAdminClient1er() override;

  // The people table in name order, at its first row.
  void prepareForMenu(int key) override;
  void loadReportTemplate(const QString& path) override;
  // The list's report over its rows in their order; false when it cannot
  // be made (the fault has been shown).
  bool prepareReport();

  // The person card, whose table the list shows.
  TClientFiche* card() const;

  QLabel* StaticTitre;
  QLineEdit* IncrementalSearch;
  widgets::DataGrid* DBGridClient;
  QLabel* L_Droits;
  QTableWidget* DBGridDroits;
  QPushButton *B_New, *BModify, *B_Delete, *TB_FicheClient, *B_Prev, *B_Imprime, *B_Exit;
  QAction *Preview1, *Print1, *Exit1, *New1, *Modify1, *Delete1, *SeeClient1;
  shell::ModuleCommands* Commands;
  report::Report frReport1;

 public slots:
  void FormShow();
  void B_NewClick();
  void BModifyClick();
  void B_DeleteClick();
  void TB_FicheClientClick();
  void B_PrevClick();
  void B_ImprimeClick();
  void IncrementalSearchChange(const QString& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void storePosition();
  void hideRights();
  void openCard(bool isNew);
  void printList(bool preview);
  void FormClose();

  QString templatePath_;
  std::unique_ptr<report::DatasetSource> reportSource_;
};

}  // namespace velm::directory
