#pragma once
// The company list: the customer companies in name order, with an
// incremental search, in one of three modes set by the main menu
// (ModeCompagnies): 0 manage the companies, 1 choose a company and manage
// its workplaces, 2 choose one and manage its workgroups.
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::report {
class DatasetSource;
class Report;
}  // namespace velm::report
namespace velm::widgets {
class DataGrid;
class DataLink;
}  // namespace velm::widgets

namespace velm::directory {

class TCompagnyClient_2;

class TCompagnyClient : public QWidget,
                        public shell::MenuTarget,
                        public shell::PhoneMaskClient,
                        public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TCompagnyClient(QWidget* parent = nullptr);
  // The companies and the report's workplaces closed; the next opening reads them.
  void closeTables() override;
  ~TCompagnyClient() override;

  // Opens the company table of the data folder in name order.
  void prepareForMenu(int key) override;
  // The report the print and preview buttons make in the list's mode: the
  // companies as listed, or every company's workplaces or workgroups grouped
  // by company. False when it cannot be made (the fault has been shown).
  bool prepareReport(report::Report& report);

  // The telephone fields of comp_cli take the working language's mask; the
  // card open over the list takes it at once.
  void setPhoneMask(const QString& field, const QString& mask) override;
  // The mask of a telephone field: the one set last, or the working
  // language's before any was set.
  QString phoneMask(const QString& field) const;

  xbase::Dataset TableCompClient;
  widgets::DataLink* DataSourceCompagnyClient;
  QLabel* StaticTitre;
  QLineEdit* IncrementalSearch;
  widgets::DataGrid* DBGridSuppliers;
  QPushButton *B_Imprime, *B_Prev, *B_Delete, *B_New, *BModify, *B_Localisation, *B_Depart__Ok, *B_Exit;
  QAction *Preview1, *Print1, *Exit1, *New1, *Modify1, *Delete1;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void DBGridSuppliersDblClick();
  void B_Depart__OkClick();
  void B_NewClick();
  void B_DeleteClick();
  void IncrementalSearchChange(const QString& text);
  void B_PrevClick();
  void B_ImprimeClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void storePosition();
  // Opens the card over the list's current row ('M') or a new one ('N').
  void openCard(bool isNew);
  // Shows the chosen company's workplaces or workgroups.
  void openPlaces(const char* window);
  void printList(bool preview);

  QHash<QString, QString> phoneMasks_;
  QPointer<TCompagnyClient_2> card_;  // while the card is open
  xbase::Dataset allPlaces_;          // every company's workplaces or workgroups, for their lists
  std::unique_ptr<report::DatasetSource> reportSource_;
};

}  // namespace velm::directory
