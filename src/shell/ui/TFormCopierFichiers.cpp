/*
 * Runs the first-installation copy. The user picks a root of the drive table through a panel that
 * covers the drive list. Next has FirstInstallCopy prepare the target, then copies file by file
 * with a progress bar, letting the event loop run. Cancel, or a preparation that ends the program,
 * sets the end-program flag. While copying_ is set, reject and close are refused, and the guard in
 * btSuivantClick clears it on every way out.
 */
#include "shell/ui/TFormCopierFichiers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/core/AppState.h"
#include "shell/ui/Notices.h"
#include "widgets/look.h"

namespace velm::shell {

TFormCopierFichiers::TFormCopierFichiers(const platform::DriveTable& drives, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), copy_(drives) {
  setObjectName("FormCopierFichiers");
  LDrive = new QLabel(this);
  DriveComboBox = new QComboBox(this);
  DriveComboBox->setObjectName("DriveComboBox");
  // The list offers every root of the drive table given.
  DriveComboBox->addItems(drives.roots());
  DriveComboBox->setAccessibleName(QStringLiteral("Drive"));
  LDrive->setBuddy(DriveComboBox);
  DrivePanel = new QPushButton(this);
  DrivePanel->setObjectName("DrivePanel");
  LabDATA = new QLabel(this);
  LData = new QLabel(this);
  LData->setWordWrap(true);
  ProgressBarDATA = new QProgressBar(this);
  btSuivant = new QPushButton(this);
  btSuivant->setObjectName("btSuivant");
  BtOk = new QPushButton(this);
  BtOk->setObjectName("BtOk");
  B_Annul = new QPushButton(this);
  B_Annul->setObjectName("B_Annul");

  // The panel lies over the drive list until a drive is chosen.
  auto* drive = new QGridLayout;
  drive->addWidget(DriveComboBox, 0, 0);
  // Both share one cell; the panel, added last, lies on top of the list.
  drive->addWidget(DrivePanel, 0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btSuivant);
  buttons->addWidget(BtOk);
  buttons->addWidget(B_Annul);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LDrive);
  layout->addLayout(drive);
  layout->addWidget(LabDATA);
  layout->addWidget(LData);
  layout->addWidget(ProgressBarDATA);
  layout->addLayout(buttons);
  resize(520, 240);

  // Only activated, a choice made by the user, marks a drive as chosen; the change handler does
  // nothing.
  connect(DriveComboBox, &QComboBox::activated, this, &TFormCopierFichiers::DriveComboBoxClick);
  connect(DriveComboBox, &QComboBox::currentIndexChanged, this, &TFormCopierFichiers::DriveComboBoxChange);
  connect(DrivePanel, &QPushButton::clicked, this, &TFormCopierFichiers::DrivePanelClick);
  connect(btSuivant, &QPushButton::clicked, this, &TFormCopierFichiers::btSuivantClick);
  connect(BtOk, &QPushButton::clicked, this, &TFormCopierFichiers::BtOkClick);
  connect(B_Annul, &QPushButton::clicked, this, &TFormCopierFichiers::B_AnnulClick);
}

void TFormCopierFichiers::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TFormCopierFichiers::FormShow() {
  // Every show starts over: no drive chosen and the panel covering the list again.
  driveChosen_ = false;
  setWindowTitle("Copy the shared files on the server");
  LDrive->setText("Select the network drive on which you would like to keep the shared files");
  DrivePanel->setText("Select the network drive");
  DrivePanel->show();
  DrivePanel->raise();
  btSuivant->setText("&Next");
  BtOk->setText("&OK");
  B_Annul->setText("&Cancel");
  // OK, the progress bar and the copy labels stay hidden until a copy is made.
  BtOk->hide();
  ProgressBarDATA->hide();
  LabDATA->hide();
  LData->hide();
}

void TFormCopierFichiers::DriveComboBoxChange() {}

void TFormCopierFichiers::DriveComboBoxClick() {
  // Hiding the panel uncovers the drive list.
  DrivePanel->hide();
  driveChosen_ = true;
  btSuivant->setFocus();
}

void TFormCopierFichiers::DrivePanelClick() {
  DriveComboBoxClick();
  // Clicking the panel counts as a choice and opens the list at once.
  DriveComboBox->showPopup();
}

void TFormCopierFichiers::btSuivantClick() {
  // Next needs a drive the user chose and a valid index; otherwise it tells the user and returns
  // to the list.
  if (!driveChosen_ || DriveComboBox->currentIndex() < 0) {
    platform::dialogs().information("Select a network drive!\r\n");
    DriveComboBox->setFocus();
    return;
  }
  // Cancel is hidden for the copy and shown again only if it fails.
  B_Annul->hide();
  const QString root = DriveComboBox->currentText();
  const FirstInstallCopy::Prepared prepared = copy_.prepare(root);
  showNotices(prepared.notices);
  // copying_ is still false here, so reject closes the window.
  if (prepared.endProgram) {
    endProgram_ = true;
    reject();
    return;
  }

  // The copy lets the event loop run between its files: nothing that would
  // start it again, choose another drive or close the window answers until
  // it is done.
  copying_ = true;
  // The guard's destructor clears copying_ and re-enables the drive controls and Next on every
  // return below, success included.
  struct Running {
    TFormCopierFichiers* w;
    ~Running() {
      w->copying_ = false;
      for (QWidget* c : std::initializer_list<QWidget*>{w->btSuivant, w->DriveComboBox, w->DrivePanel})
        c->setEnabled(true);
    }
  } running{this};
  for (QWidget* c : std::initializer_list<QWidget*>{btSuivant, DriveComboBox, DrivePanel}) c->setEnabled(false);
  LData->setText(FirstInstallCopy::copyingText(prepared.target));
  LData->setStyleSheet({});
  const FirstInstallCopy::Counts counts = copy_.count();
  // The bar runs from 0 to the file count and the copy's callback adds one per file: with 120
  // files it ends at 120.
  ProgressBarDATA->setRange(0, counts.files);
  ProgressBarDATA->setValue(0);
  LabDATA->setText(FirstInstallCopy::countText(counts));
  LabDATA->show();
  LData->show();
  // Lets the labels paint before the copy starts.
  QApplication::processEvents();

  ProgressBarDATA->show();
  const FirstInstallCopy::Result r = copy_.copy(prepared.target, [this] {
    ProgressBarDATA->setValue(ProgressBarDATA->value() + 1);
    QApplication::processEvents();
  });
  showNotices(r.notices);
  // On success Next is replaced by OK, which accepts the dialog.
  if (r.succeeded) {
    LData->setStyleSheet("color: blue");
    LData->setText(FirstInstallCopy::doneText(prepared.target));
    btSuivant->hide();
    BtOk->show();
    BtOk->setFocus();
    return;
  }
  LData->setText(FirstInstallCopy::notDoneText());
  // The warning lists the files that failed, and only when there are some.
  if (!r.failed.isEmpty())
    platform::dialogs().warning(FirstInstallCopy::failedFilesText(prepared.target, r.failed));
  // Another attempt, or leave.
  B_Annul->show();
}

void TFormCopierFichiers::reject() {
  // Refused while the copy runs, whether from Escape or from code.
  if (!copying_) QDialog::reject();
}

void TFormCopierFichiers::closeEvent(QCloseEvent* e) {
  if (copying_) {
    // Closing the window is ignored during the copy.
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void TFormCopierFichiers::BtOkClick() { accept(); }

void TFormCopierFichiers::B_AnnulClick() {
  // Cancel ends the program, which the owner reads through endProgram().
  endProgram_ = true;
  reject();
}

void TFormCopierFichiers::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // The background uses role 'A' whatever the current role is.
  const QPixmap tile(widgets::roleBitmapPath(appState().CheminProgramme, QLatin1Char('A')));
  if (tile.isNull()) return;
  QPainter p(this);
  widgets::tileBackground(p, tile, rect());
}

}  // namespace velm::shell
