/*
 * Builds the start-up window and, in its constructor, advances the bar once and looks for the
 * shared data, keeping any newer-version notice for the caller. Later callers call step once per
 * created window; the bar stops at its maximum of 38 however many steps come. On show, the
 * installation's language is applied and the loading text set; FormClose pauses, closes and
 * schedules the widget's deletion.
 */
#include "shell/ui/TSplashScreen.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include "shell/core/AppState.h"
#include "shell/core/Language.h"
#include "shell/ui/Look.h"
#include "shell/ui/TChoisirLangue.h"

namespace velm::shell {

namespace {

const QString kLoading = QStringLiteral("Loading, please wait");

}  // namespace

TSplashScreen::TSplashScreen(const platform::DriveTable& drives) : QWidget(nullptr) {
  setObjectName("SplashScreen");
  setWindowTitle("Velmorant");
  setCursor(Qt::WaitCursor);
  Paysage = new QLabel(this);
  Paysage->setPixmap(titlePicture(QSize(420, 220), 28, true));
  Chargement = new QLabel(this);
  ProgressBarChargement = new QProgressBar(this);
  ProgressBarChargement->setRange(2, 38);
  ProgressBarChargement->setValue(2);
  ProgressBarChargement->setTextVisible(false);
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(Paysage);
  layout->addWidget(Chargement);
  layout->addWidget(ProgressBarChargement);
  layout->addWidget(StatusBar);

  // Creation step.
  step(true);
  newerVersion_ = locateSharedData(appState(), drives);
}

void TSplashScreen::step(bool loadingText) {
  // Past the maximum a step only changes the status text.
  if (ProgressBarChargement->value() < ProgressBarChargement->maximum())
    ProgressBarChargement->setValue(ProgressBarChargement->value() + 1);
  StatusBar->showMessage(loadingText ? kLoading : QString());
  // Steps taken before the window shows, such as the constructor's, do not run the event loop.
  if (isVisible()) QApplication::processEvents();
}

void TSplashScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TSplashScreen::FormShow() {
  TChoisirLangue::SetLangue(appState().NoLangue, kKindSplash);
  Chargement->setText(kLoading);
  StatusBar->showMessage(kLoading);
}

void TSplashScreen::FormClose() {
  QThread::msleep(150);
  close();
  deleteLater();
}

}  // namespace velm::shell
