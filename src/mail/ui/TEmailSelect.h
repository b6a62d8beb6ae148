#pragma once
// The recipient chooser of the compose window: the To or the Cc person
// picked from the clients by name or by customer company, or from the
// external suppliers. A pick is held until OK, which writes it into the
// prepared row and the compose window's field; Cancel writes nothing (and
// empties a copy when a client list was shown). The client list and the
// supplier list can be opened from here to add a person; they bring the
// chooser back when they close.
#include <QDialog>

#include "mail/Compose.h"
#include "xbase/dataset.h"

class QLabel;
class QPushButton;

namespace velm::shell {
class ClickLabel;
}
namespace velm::widgets {
class LookupCombo;
}  // namespace velm::widgets

namespace velm::mail {

class TfrmMessageEditor;

class TEmailSelect : public QDialog {
  Q_OBJECT
 public:
  explicit TEmailSelect(QWidget* parent = nullptr);

  // The list shown now.
  ListBy activeList() const { return list_; }

  QLabel *lblTo, *L_List;
  shell::ClickLabel *L_Client, *L_Comp, *L_Fourn;
  widgets::LookupCombo *ComboClient, *DB_Fournis;
  QPushButton *B_NewClient, *B_NewSuppl, *B_Exit, *B_Annul;

 public slots:
  void FormShow();
  void L_ClientClick();
  void L_CompClick();
  void L_FournClick();
  void B_ExitClick();
  void B_AnnulClick();
  void B_NewClientClick();
  void B_NewSupplClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TfrmMessageEditor* editor() const;
  xbase::Dataset* clientTable() const;  // the target's client list
  void showClients(ListBy list, const std::optional<QString>& tag);
  void showSuppliers();
  void bold(shell::ClickLabel* active);
  void labelClicked(ListBy list);
  void leaveForList();

  ListBy list_ = ListBy::None;
  // Where the lists stood when the chooser showed: Cancel puts them back.
  xbase::Dataset::Bookmark clientMark_ = 0, copyMark_ = 0, supplierMark_ = 0;
};

}  // namespace velm::mail
