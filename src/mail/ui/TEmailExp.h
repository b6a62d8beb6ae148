#pragma once
// The progress window of one work-order e-mail: shown modally by the compose
// window once its checks passed; each showing runs one sending job, whose
// stages it shows, and ends in the success or the failure state. Closing it
// while the transfer runs aborts the transfer (the log row is then dropped,
// unless the server had already accepted the message).
#include <QDialog>
#include <memory>

#include "mail/SendJob.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace velm::mail {

class TEmailExp : public QDialog {
  Q_OBJECT
 public:
  explicit TEmailExp(QWidget* parent = nullptr);
  ~TEmailExp() override;

  // What the next showing sends, and the log dataset whose new row it
  // completes and stores.
  void prepareSend(xbase::Dataset& log, SendInput input);
  // The last showing's job (null before the first).
  const SendJob* lastJob() const { return job_.get(); }

  QLabel* L_chargeExpedition;
  QProgressBar* ProgressBarChargement;
  QPushButton* B_Exit;
  // Shown while the transfer runs: it aborts the transfer and closes.
  QPushButton* B_Cancel;

 public slots:
  void FormShow();
  void FormActivate();
  void B_ExitClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;

 private:
  void onProgress(net::SmtpStage stage, qint64 sent, qint64 total);
  void onFinished(bool sent);
  void step();
  void failureState(const QString& reason);
  // The end of a transfer: OK in place of Cancel, the window grown to its text.
  void ended();

  xbase::Dataset* log_ = nullptr;
  std::optional<SendInput> input_;
  std::unique_ptr<SendJob> job_;
  bool ranThisShowing_ = false;
};

}  // namespace velm::mail
