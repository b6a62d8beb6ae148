#pragma once
// One request shown read-only to the person who filed it (or to staff): its
// object, description and action, workplace, assignee, times, dates,
// priority and transfer. Follows a transfer into the service that received
// the request, one step per click, and prints the request. Writes nothing.
#include <QDialog>

#include "widgets/editcommands.h"
#include "requests/RequesterList.h"
#include "requests/WindowContracts.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::report {
class Report;
}
namespace velm::widgets {
class RichMemo;
}

namespace velm::requests {

class TClientSeeRequestDet : public QDialog, public shell::RequestViewer {
  Q_OBJECT
 public:
  explicit TClientSeeRequestDet(QWidget* parent = nullptr);
  ~TClientSeeRequestDet() override;

  void showRequest() override;

  xbase::Dataset TableRequest;

  // The report over the request shown; false when it cannot be made (the
  // fault has been shown).
  bool prepareReport(report::Report& report);

  QLineEdit* EObjet;
  widgets::RichMemo *RichDecription, *RichComent;
  QCheckBox* DBCheckCharge;
  QLabel *EClient, *ETel, *EPoste, *ELocal, *EAdresse, *EService, *ENumero, *EDate, *LDate, *LDemande,
      *LObjet, *LTrans_par, *DBETrans_par, *LDemandePar, *EDemandePar, *EditAssign, *L_Terminer, *EFinished,
      *EAssignDate, *ETotal, *ETravel, *ERequired, *LPriority, *EPriority;
  QPushButton *BtTrans, *B_Trans, *TB_ViewPrint, *B_Imprime, *BT_Fourn_Int, *TB_Fournisseur, *BFicheClient,
      *TB_Exit;
  QAction *ApercuAvImprimer, *Imprimer1, *Voirficheclient1, *VoirFicheEmploye, *VoirFicheFourniseur, *FileExitItem;
  shell::ModuleCommands* Commands;
  // Cut, copy and paste on the focused text.
  widgets::EditCommands Edit{};
  QStatusBar* StatusBar1;

 public slots:
  void BtTransClick();
  void TB_ViewPrintClick();
  void B_ImprimeClick();
  void BFicheClientClick();
  void BT_Fourn_IntClick();
  void TB_FournisseurClick();

 public:
  void done(int result) override;

 private:
  // The request's lines; `first` also the requester, workplace, address and
  // entry date, which a followed transfer keeps.
  void fill(bool first);
  void print(bool preview);
  void personCard(const QString& number, bool employee);
};

}  // namespace velm::requests
