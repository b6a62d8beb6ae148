#pragma once
// The service card, always modal, in the mode ModeEdition holds: "N" a new
// service, "P" the first service of a new installation, "M" modify the
// list's current service, "D" delete it. Its dataset over `services` is the
// one the service list shows and other windows open to pick a service.
#include <QDialog>
#include <vector>

#include "schema/StoredRow.h"
#include "services/ServiceList.h"
#include "shell/core/WindowContracts.h"
#include "widgets/redx.h"
#include "xbase/dataset.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace velm::widgets {
class DataLink;
class LookupCombo;
class MaskedLineEdit;
}  // namespace velm::widgets
namespace velm::shell {
class ModuleCommands;
}

namespace velm::services {

class TServices_2 : public QDialog, public shell::PhoneMaskClient, public shell::FirstServiceOffer {
  Q_OBJECT
 public:
  explicit TServices_2(QWidget* parent = nullptr);
  ~TServices_2() override;

  // Opens `services` of the data folder in name order at its first row,
  // unless it is open on that folder already.
  schema::Outcome openServices();
  void setPhoneMask(const QString& field, const QString& mask) override;
  // When the organisation has no service: asks, then shows the card for
  // the first one.
  void offerFirstService() override;
  CardMode mode() const { return mode_; }

  xbase::Dataset TableService;
  widgets::DataLink* DataSourceService;

  QLabel* L_Titre;
  QLineEdit *E_Descrip, *E_Code, *E_Comp, *E_Adresse, *E_City, *E_CP;
  widgets::MaskedLineEdit *MaskTel, *MaskFax;
  // The customer companies in name order, read a screen at a time.
  widgets::LookupCombo* DBLookupComboCompagny;
  QCheckBox* DBCheckFacturable;
  QLabel *XDescrip, *XCompa, *XCode;
  QPushButton *BSave, *B_OK1, *BExit, *B_Exit;
  QAction *Save1, *Exit1;
  QStatusBar* StatusBar;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void BSaveClick();
  void B_OK1Click();
  void BExitClick();
  void DBLookupComboCompagnyCloseUp();
  // The card's save action in its mode: a modified service posted, a new
  // one created, or (mode D) the question and the deletion.
  void CreateNewService();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void paintEvent(QPaintEvent* e) override;

 private:
  struct Company {
    QString number, name, city, address, postalCode, phone, fax;
  };
  bool loadCompanies();
  void showCompany(const Company* c);
  // Marks the empty fields; true when none is.
  bool checkMarks();
  // Creates the service the card holds; true when it was created.
  bool create();
  bool modified() const;
  bool postModified();
  void deleteService();
  // Puts the list back on the service the card showed.
  void backToCode();
  void switchToModify();
  void finish();

  CardMode mode_ = CardMode::Modify;
  bool prepared_ = false, closing_ = false;
  QString openedFolder_, shownCode_, shownName_;
  bool shownBillable_ = false;
  // The row as the card read it: a save writes what the card changed since,
  // and is refused when another station changed the same fields.
  schema::StoredRow opened_;
  xbase::Dataset companies_;
  widgets::DataLink* companyLink_ = nullptr;
  widgets::RedXMarks marks_;
};

}  // namespace velm::services
