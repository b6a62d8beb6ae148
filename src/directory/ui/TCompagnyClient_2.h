#pragma once
// The company card: edits the company list's current row (mode 'M') or a new
// row of it (mode 'N', from ModeFicheCompagnie). A new company is numbered
// and given its reserved workplace and workgroup on its first save; from
// then on the card handles it as any other company.
#include <QDialog>

#include "directory/Companies.h"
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
}  // namespace velm::widgets

namespace velm::directory {

class TCompagnyClient_2 : public QDialog {
  Q_OBJECT
 public:
  // Edits the current row of `companies` through `link` (the list's data source).
  TCompagnyClient_2(xbase::Dataset& companies, widgets::DataLink* link, QWidget* parent = nullptr);

  CardMode mode() const { return mode_; }

  QTabWidget* PageControl;
  QLabel* L_Compagny;
  QLineEdit *DBNoCompClient, *DBECompagny, *DBEAdress, *DB_Office, *DBECity, *DBE_Etat, *DBECountry,
      *CodePostal, *DBEEMail, *E_PHONE_EXT;
  widgets::MaskedLineEdit *MaskTelOff, *MaskFax, *MaskCel, *MaskPaget, *MaskHome;
  QLineEdit *LoginName, *LoginComp, *LoginDate;
  QLabel *XCompa, *XCity;
  QPushButton *BSave, *B_Exit;
  QAction *Save1, *Exit1;

 public slots:
  void FormShow();
  void BSaveClick();
  void DBEEMailExit();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  // Passes the edits to the row and shows the red marks; false when the
  // row refused a value (the fault has been shown).
  bool checkMarks(CardMarks& marks);
  // Saves as the mode says; false when the save failed (the fault has been shown).
  bool save();
  // Drops the row's pending changes and puts the list back on the company.
  void drop();
  // Whether the card may close; asks what the close questions ask.
  bool mayClose();

  xbase::Dataset& companies_;
  widgets::DataLink* link_;
  CardMode mode_ = CardMode::Modify;
  bool modified_ = false;
  bool closing_ = false;
  widgets::RedXMarks marks_;
};

}  // namespace velm::directory
