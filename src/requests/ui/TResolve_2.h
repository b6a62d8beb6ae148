#pragma once
// The model window: one row of a service's model-request bank (or, when the
// bank searches the previous requests, a request row shown read-only), to
// read, edit and save, print, and, when the bank was opened from the staff
// detail, to copy its action into the request open there.
#include <QDialog>

#include "widgets/editcommands.h"
#include "xbase/dataset.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class RichMemo;
}

namespace velm::requests {

// How the bank shows a row.
struct ModelView {
  bool readOnly = false;     // a previous request, or a model the bank lists as found
  bool newModel = false;     // made from the request open in the staff detail
  bool copyOffered = false;  // the bank was opened from the staff detail to consult it
  bool saveOffered = false;  // the bank lists all its models
};

class TResolve_2 : public QDialog {
  Q_OBJECT
 public:
  explicit TResolve_2(QWidget* parent = nullptr);

  // Shows `row`'s current record modally. For a new model, `request` is the
  // request it was made from: the quit question marks it.
  int showModel(xbase::Dataset& row, const ModelView& how, xbase::Dataset* request = nullptr);

  QLabel *L_DateCaption, *StaticResolve, *DBRichEdit3, *StaticAssign, *L_Int_Ext, *DBL_NAME, *LDemandePar, *LDate, *ETel,
      *DBPose, *ELocal, *EClient, *EService, *ECompagnie;
  QLineEdit* EObjet;
  widgets::RichMemo *DBDemande, *DBRichAction;
  QCheckBox* CheckFact;
  QPushButton *B_Save, *B_Preview, *B_Imprime, *B_Copie, *B_Fournis, *B_Employ, *BFicheClient, *B_Quitter;
  QAction *FileSaveItem, *FileExitItem, *AppAvImpression, *Imprimer1, *Voirficheclient1, *VoirFicheEmploye,
      *VoirFicheFourniseur;
  shell::ModuleCommands* Commands;
  // Cut, copy and paste on the focused text.
  widgets::EditCommands Edit{};
  QStatusBar* StatusBar1;

 public slots:
  void B_SaveClick();
  void B_QuitterClick();
  void B_CopieClick();
  void B_PreviewClick();
  void B_ImprimeClick();
  void BFicheClientClick();
  void B_EmployClick();
  void B_FournisClick();

 public:
  void reject() override;  // Escape goes through the quit question

 private:
  void fill();
  bool modified() const;
  void markSaved();
  void writeEdits();
  void print(bool preview);
  void personCard(const QString& number, bool employee);

  xbase::Dataset* row_ = nullptr;
  xbase::Dataset* request_ = nullptr;
  ModelView how_;
  QString loadedObjet_;
  bool loadedCharge_ = false;
  bool closing_ = false;
};

}  // namespace velm::requests
