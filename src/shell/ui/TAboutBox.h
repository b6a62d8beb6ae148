#pragma once
// Where the program finds its data, its versions, the machine's memory and
// the name the account was set up with.
#include <QDialog>

class QLabel;
class QPushButton;

namespace velm::shell {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* owner = nullptr);

  QLabel *TxtDirDataBase, *TxtDirDataDemo, *L_Version, *LEnreWindows, *L_User, *L_Comp;
  QLabel *LMemTotal, *L_Tot, *LMemDisponible, *L_Dip;
  QPushButton* OKButton;

 public slots:
  void FormShow();

 protected:
  void showEvent(QShowEvent* e) override;
};

// Creates the box, shows it modally and frees it, as every about item does.
void showAboutBox(QWidget* owner);

}  // namespace velm::shell
