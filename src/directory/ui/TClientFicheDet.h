#pragma once
// The read-only person card, shown modally by any window with a person: as a
// client (his workgroup) or as an employee (the service in work). Only the
// person's general note can be changed from it, and what the note editor
// accepts is posted at once.
#include <QDialog>
#include <memory>

#include "directory/WindowContracts.h"
#include "report/engine.h"
#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QAction;
class QLabel;
class QPushButton;

namespace velm::report {
class DatasetSource;
}
namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class RichMemo;
}

namespace velm::directory {

class TClientFicheDet : public QDialog,
                        public shell::PersonCardViewer,
                        public shell::ReportTemplateClient,
                        public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TClientFicheDet(QWidget* parent = nullptr);
  // The people closed; each card shown reads them afresh.
  void closeTables() override;
  ~TClientFicheDet() override;

  // Finds NoClientFicheDet in the people of the data folder and shows him
  // modally in the layout FicheEmploye says, or tells that he is gone.
  void showPersonCard() override;
  void loadReportTemplate(const QString& path) override;
  // The card's report over the person shown; false when it cannot be made
  // (the fault has been shown).
  bool prepareReport();

  xbase::Dataset TableClient;
  report::Report frReport1;

  QLabel *L_Nom, *DBTNumb, *DBTFunction, *L_Service, *L_ServiceText, *L_Office, *DBTAdress, *L_City,
      *DBTCountry, *DBTCP, *DBTEmail;
  QLabel *DBTPhoneOff, *DBTExt, *DBTFax, *DBTCel, *DBTPage, *DBTHome;
  widgets::RichMemo* NoteG;
  QPushButton *B_Preview, *B_Print, *B_Note, *B_Close;
  QAction *Preview1, *Send1, *Note1, *Exit1;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void N_NoteGClick();
  void B_PreviewClick();
  void B_PrintClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void printCard(bool preview);

  QString templatePath_;
  std::unique_ptr<report::DatasetSource> reportSource_;
};

}  // namespace velm::directory
