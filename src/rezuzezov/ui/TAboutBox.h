#pragma once
// The messenger's about box: its data folder, the versions and the memory.
#include <QDialog>

class QLabel;
class QPushButton;

namespace velm::rezuzezov {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  TAboutBox(const QString& dataFolder, QWidget* owner = nullptr);
  QLabel *TxtDirDataBase, *L_Version, *LEnreWindows, *L_User, *LMemTotal, *L_Tot, *LMemDisponible, *L_Dip;
  QPushButton* OKButton;
};

}  // namespace velm::rezuzezov
