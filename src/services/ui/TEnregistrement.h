#pragma once
// The first-run company card: shown by the login on a shared database that
// has no organisation yet. It asks for the organisation, its contact person
// (the first administrator) with his password, and the working language;
// saving seeds the database and opens the service card for the first service.
#include <QDialog>

#include "shell/core/WindowContracts.h"
#include "widgets/redx.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace velm::schema {
struct CompanyCard;
}
namespace velm::widgets {
class MaskedLineEdit;
}

namespace velm::services {

class TEnregistrement : public QDialog, public shell::PhoneMaskClient {
  Q_OBJECT
 public:
  explicit TEnregistrement(QWidget* parent = nullptr);

  void setPhoneMask(const QString& field, const QString& mask) override;
  // Applies the language to the card and, with `write` on the shared data,
  // records it as the installation's language.
  void LangInVLM(int noLangue, bool write);
  // Seeds the database from the card; false when it failed (shown).
  bool SaveEnregistrement();
  schema::CompanyCard card() const;

  QLabel *L_Titre, *L_Texte;
  QLineEdit *E_Compagny, *E_Adress, *E_Office, *E_City, *E_Etat, *E_Country, *E_CP, *E_Ext, *E_FName,
      *E_LName, *E_Function, *E_Email, *E_Password, *E_Confirm;
  widgets::MaskedLineEdit *MaskTel, *MaskFax;
  QComboBox* ComboLangue;
  QPushButton* B_OK;
  QStatusBar* StatusBar;

 public slots:
  void FormShow();
  void B_OKClick();
  void ComboLangueCloseUp();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool mayClose();

  widgets::RedXMarks marks_;
  bool done_ = false;
};

}  // namespace velm::services
