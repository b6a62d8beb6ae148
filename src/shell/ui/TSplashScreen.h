#pragma once
// The start-up window: a picture, a loading text and a progress bar that
// advances as the windows are created.
#include <QWidget>
#include <optional>

#include "platform/drives.h"
#include "shell/core/DataLocation.h"

class QLabel;
class QProgressBar;
class QStatusBar;

namespace velm::shell {

class TSplashScreen : public QWidget {
  Q_OBJECT
 public:
  // Runs the creation step: finds the shared data folder and reads the
  // installation's language; newerVersion() holds the warning, if any.
  explicit TSplashScreen(const platform::DriveTable& drives);

  QLabel* Paysage;
  QLabel* Chargement;
  QProgressBar* ProgressBarChargement;
  QStatusBar* StatusBar;

  const std::optional<Notice>& newerVersion() const { return newerVersion_; }
  // One step of the bar; the status text alternates with an empty one.
  void step(bool loadingText);

 public slots:
  void FormShow();
  void FormClose();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::optional<Notice> newerVersion_;
};

}  // namespace velm::shell
