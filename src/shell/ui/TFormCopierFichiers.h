#pragma once
// The first installation: copies the delivered database to the chosen root
// of the drive table.
#include <QDialog>

#include "platform/drives.h"
#include "shell/core/DataLocation.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace velm::shell {

class TFormCopierFichiers : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCopierFichiers(const platform::DriveTable& drives, QWidget* owner = nullptr);

  QComboBox* DriveComboBox;
  QPushButton* DrivePanel;
  QLabel *LDrive, *LabDATA, *LData;
  QProgressBar* ProgressBarDATA;
  QPushButton *btSuivant, *BtOk, *B_Annul;

  // True once Cancel (or a scratch folder that cannot be made) has ended
  // the program.
  bool endProgram() const { return endProgram_; }

 public slots:
  void FormShow();
  void DriveComboBoxChange();
  void DriveComboBoxClick();
  void DrivePanelClick();
  void btSuivantClick();
  void BtOkClick();
  void B_AnnulClick();

 public slots:
  // Refused while the copy runs: the window stays until it is done.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  FirstInstallCopy copy_;
  bool driveChosen_ = false;
  bool endProgram_ = false;
  bool copying_ = false;  // the copy runs (and lets the event loop run between files)
};

}  // namespace velm::shell
