#pragma once
// The mail-server settings window: the POP3 account of the on-line forms'
// mailbox and their two addresses, the SMTP server, the security of both
// connections and the CA file, and the layout of the work-order e-mails (one
// row of `emailconf`). Passwords are masked; one that could not be read back
// once scrambled is refused.
#include <QDialog>

#include "mail/MailSettings.h"
#include "xbase/dataset.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QAction;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class RichMemo;
}

namespace velm::mail {

class TfmSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSetup(QWidget* parent = nullptr);

  QTabWidget* PageControl;
  QLineEdit *E_ServeurPop3, *E_PortPop3, *E_UsagerPop3, *E_MotPassePop3, *E_Adresse1, *E_Adresse2;
  QComboBox* ComboSecuritePop3;
  QLineEdit *E_ServeurSmtp, *E_PortSmtp, *E_UsagerSmtp, *E_MotPasseSmtp, *E_FichierCA;
  QComboBox *ComboType, *ComboSecuriteSmtp;
  QCheckBox* CheckLogo;
  QLabel* L_Adr_Logo;
  QLineEdit* E_Adr_Logo;
  widgets::RichMemo* MemoEnd;
  QPushButton *B_Ok, *B_Save, *B_Annul, *B_Exit;
  QAction *SaveItem, *ExitItem;
  // Help, minimise, language and about; its status bar shows the hints.
  shell::ModuleCommands* Commands;
  xbase::Dataset TableEmailConf;

  MailSettingsForm form() const;

 public slots:
  void FormCreate();
  void FormShow();
  void B_OkClick();
  void B_AnnulClick();
  void CheckLogoClick();
  void FormClose();

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  void fill(const MailSettingsForm& f);
  bool layoutChanged() const;
  // False when the settings could not be saved (shown).
  bool save();
  void loadLayout();
  bool leaving_ = false;
};

}  // namespace velm::mail
