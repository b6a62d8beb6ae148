#pragma once
// The read-only supplier card, shown modally by whichever window names a
// supplier (NoFournisseurFiche): its texts, its note (not for a requester)
// and its printed card.
#include <QDialog>
#include <functional>
#include <memory>

#include "directory/WindowContracts.h"
#include "directory/ui/TemplateReport.h"
#include "schema/outcome.h"
#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velm::widgets {
class DataLink;
class MaskedLineEdit;
class RichMemo;
}  // namespace velm::widgets

namespace velm::shell {
class ModuleCommands;
}

namespace velm::directory {

class TFicheFournisDet : public QDialog, public shell::SupplierCardViewer, public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TFicheFournisDet(QWidget* parent = nullptr);
  // The suppliers closed; each card shown reads them afresh.
  void closeTables() override;
  ~TFicheFournisDet() override;

  // Opens the card's table on SUP_NUM and stands on supplier `supNum`
  // (found without regard to case); false when there is no such supplier.
  schema::RuleResult<bool> openFor(const QString& supNum);
  // The supplier NoFournisseurFiche, modally; false when there is none.
  bool showSupplierCard() override;
  // "FicheSupplierDet.frf" over the supplier shown; false when it cannot be
  // made (the fault has been shown).
  bool prepareReport();
  TemplateReport frReport1;

  xbase::Dataset TableSupplier;
  widgets::DataLink* DataSourceSupplier;
  QLabel *L_Suppl_Name, *L_Name, *L_City;
  QLineEdit *T_SupNumb, *T_Function, *T_Depart, *T_Adress, *T_Office, *T_Country, *T_CP, *T_Email, *T_Ext;
  widgets::MaskedLineEdit *T_Phone, *T_Fax, *T_Cel, *T_Pag, *T_Home;
  widgets::RichMemo* DBRichNote;
  QPushButton *N_NoteG, *B_Fourn, *SpeedButton2, *BExit;
  QAction *Preview1, *Print1, *Note1, *Exit1;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void B_FournClick();
  void SpeedButton2Click();
  void N_NoteGClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
};

// Sets NoFournisseurFiche to `supNum` and shows the read-only card of that
// supplier modally (the hints of `caller`'s window handed over, when given);
// `onMissing` runs instead when there is none.
void showSupplierCard(const QString& supNum, const std::function<void()>& onMissing,
                      shell::ModuleCommands* caller = nullptr);

}  // namespace velm::directory
