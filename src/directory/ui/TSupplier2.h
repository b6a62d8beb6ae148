#pragma once
// The supplier card: edits the supplier list's current row, a new one
// (ModeFicheFournisseur 'N') or an existing one ('M'). A new supplier is
// numbered on its first save; from then on the card handles it as any other.
#include <QDialog>
#include <memory>

#include "directory/ui/TemplateReport.h"
#include "schema/StoredRow.h"
#include "shell/core/WindowContracts.h"
#include "widgets/redx.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velm::xbase {
class Dataset;
}
namespace velm::widgets {
class DataLink;
class MaskedLineEdit;
class RichMemo;
}  // namespace velm::widgets

namespace velm::shell {
class ModuleCommands;
}

namespace velm::directory {

struct SupplierMarks;

class TSupplier2 : public QDialog, public shell::ReportTemplateClient {
  Q_OBJECT
 public:
  explicit TSupplier2(QWidget* parent = nullptr);
  ~TSupplier2() override;

  // Binds the card to the list's table and data source (once).
  void attach(xbase::Dataset& suppliers, widgets::DataLink* link);

  void loadReportTemplate(const QString& path) override;
  // "FicheSupplier.frf" over the row being edited; false when it cannot be
  // made (the fault has been shown).
  bool prepareReport();
  TemplateReport frReport1;

  QLabel* STSupplier;
  QTabWidget* PageControl;
  QLineEdit *E_No_Fourn, *DBECompagny, *E_L_NAME, *E_F_NAME, *E_FUNCTION, *DBEDepart, *DBEAdress, *DBE_Office,
      *DBECity, *DBE_Etat, *DBECountry, *EEmaiil, *E_PHONE_EXT, *DBE_email;
  widgets::MaskedLineEdit *E_Phone_Office, *E_PHONE_FAX, *E_PHONE_CEL, *E_PHONE_PAGE, *DBEPhoneResid;
  QLineEdit *LogName, *LogCreate, *LogDate;
  widgets::RichMemo* NoteMemo;
  QLabel *XNo, *XCompa;
  QPushButton *BSave, *B_Imprime, *Prev, *B_Note, *B_Exit;
  QAction *Save1, *Preview1, *Note1, *Exit1;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void BSaveClick();
  void B_ExitClick();
  void DBE_emailExit();
  void B_PrevClick();
  void B_ImprimeClick();
  void B_NoteClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  // Passes the edits to the row; false when the row refused a value (the
  // fault has been shown).
  bool passEdits();
  // Passes the edits, capitalises as leaving the edits does and shows the
  // red marks; false when the row refused a value.
  bool checkMarks(SupplierMarks& marks);
  // Saves as the mode says; false when the save failed (the fault has been shown).
  bool save();
  // Drops the row's pending changes and puts the list back on NoFournisseurCourant.
  void drop();
  bool mayClose();
  void applyPhoneMasks();

  xbase::Dataset* suppliers_ = nullptr;
  widgets::DataLink* link_ = nullptr;
  // The row as the card read it: a save over another station's changes is refused.
  schema::StoredRow opened_;
  bool modified_ = false;
  bool closing_ = false;
  widgets::RedXMarks marks_;
};

}  // namespace velm::directory
