/*
 * Runs one e-mail send per showing of this modal progress dialog and reports the result.
 * prepareSend stores the log dataset and the input. The first showEvent of a showing queues
 * FormActivate, which builds a SendJob, shows its notices, and then either starts it or enters the
 * failure state. The job's progress signal advances the label and bar, and its finished signal
 * leads to the success text or failureState; both paths end in ended(), which swaps Cancel for OK.
 * done() aborts a running job and clears the per-showing flag, so the next showing sends again.
 */
#include "mail/ui/TEmailExp.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "shell/core/WindowNames.h"
#include "widgets/mailhelp.h"

namespace velm::mail {

namespace {

// Sets the text colour through a palette copy and the point size through a font copy; this
// switches the label between its neutral, success and failure looks.
void paint(QLabel* label, const QColor& color, int pointSize) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  QFont f = label->font();
  f.setPointSize(pointSize);
  label->setFont(f);
}

}  // namespace

TEmailExp::TEmailExp(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::EmailExp);
  widgets::installHelpKey(this, QStringLiteral("mail"));
  // No system menu or close box: the OK button or a click ends it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  L_chargeExpedition = new QLabel(this);
  L_chargeExpedition->setObjectName("L_chargeExpedition");
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  L_chargeExpedition->setFont(f);
  L_chargeExpedition->setWordWrap(true);
  L_chargeExpedition->setMinimumSize(340, 70);
  ProgressBarChargement = new QProgressBar(this);
  ProgressBarChargement->setObjectName("ProgressBarChargement");
  // The bar counts steps out of 45: step() adds one per progress signal, and Writing progress is
  // scaled onto the same range.
  ProgressBarChargement->setRange(0, 45);
  ProgressBarChargement->setAccessibleName(QStringLiteral("Sending progress"));
  B_Exit = new QPushButton(QStringLiteral("OK"), this);
  B_Exit->setObjectName("B_Exit");
  B_Exit->setAccessibleName(QStringLiteral("OK"));
  B_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  B_Cancel->setObjectName("B_Cancel");
  B_Cancel->setAccessibleName(QStringLiteral("Cancel"));
  // Hidden until a job has been started; ended() hides it again.
  B_Cancel->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(L_chargeExpedition);
  layout->addWidget(ProgressBarChargement);
  layout->addWidget(B_Exit, 0, Qt::AlignHCenter);
  layout->addWidget(B_Cancel, 0, Qt::AlignHCenter);
  connect(B_Exit, &QPushButton::clicked, this, &TEmailExp::B_ExitClick);
  // reject() goes through done(), which aborts a running job before the window closes.
  connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TEmailExp::~TEmailExp() = default;

void TEmailExp::prepareSend(xbase::Dataset& log, SendInput input) {
  log_ = &log;
  input_ = std::move(input);
}

void TEmailExp::FormShow() { setWindowTitle(QStringLiteral("Email sending progress")); }

void TEmailExp::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
  // showEvent can arrive more than once in one showing; the flag keeps FormActivate to a single
  // run, and done() clears it.
  if (ranThisShowing_) return;
  ranThisShowing_ = true;
  // After the window is up, as its activation would.
  QTimer::singleShot(0, this, &TEmailExp::FormActivate);
}

// Adds one unit and clamps at the maximum, so at 45 of 45 the bar stays at 45.
void TEmailExp::step() {
  ProgressBarChargement->setValue(
      std::min(ProgressBarChargement->value() + 1, ProgressBarChargement->maximum()));
}

void TEmailExp::FormActivate() {
  paint(L_chargeExpedition, Qt::black, font().pointSize());
  B_Exit->hide();
  ProgressBarChargement->setValue(0);
  L_chargeExpedition->setText(QStringLiteral("Email sending progress") + QStringLiteral(" :"));
  // Either prepareSend was never called, or an earlier showing already consumed the input: the
  // dialog fails with no reason text.
  if (!log_ || !input_) {
    failureState(QString());
    return;
  }
  job_ = std::make_unique<SendJob>(*log_, *input_);
  input_.reset();  // one job per showing
  connect(job_.get(), &SendJob::progress, this, &TEmailExp::onProgress);
  connect(job_.get(), &SendJob::finished, this, &TEmailExp::onFinished);
  // The notices are shown whether or not preparation succeeded, and before any error.
  const bool ready = job_->prepare();
  for (const QString& notice : job_->notices()) platform::dialogs().information(notice);
  if (!ready) {
    platform::dialogs().error(job_->error());
    failureState(job_->error());
    return;
  }
  // One step marks that preparation passed, before the transfer starts.
  step();
  B_Cancel->show();
  job_->start();
}

void TEmailExp::onProgress(net::SmtpStage stage, qint64 sent, qint64 total) {
  // The Connecting and Accepted stages keep the current text; every other stage replaces it with
  // its stageLabel.
  if (stage != net::SmtpStage::Connecting && stage != net::SmtpStage::Accepted)
    L_chargeExpedition->setText(stageLabel(stage));
  step();
  // While writing, the bar follows bytes sent: 500 of 1000 gives 500*45/1000 = 22. max() keeps the
  // bar from dropping below a value that step() already reached, and total > 0 avoids a division
  // by zero.
  if (stage == net::SmtpStage::Writing && total > 0)
    ProgressBarChargement->setValue(std::max<int>(
        ProgressBarChargement->value(), static_cast<int>(sent * ProgressBarChargement->maximum() / total)));
}

void TEmailExp::onFinished(bool sent) {
  if (!sent) {
    failureState(job_ ? job_->error() : QString());
    return;
  }
  L_chargeExpedition->setText(stageLabel(net::SmtpStage::Accepted));
  L_chargeExpedition->setText(successText());
  paint(L_chargeExpedition, QColor(0, 0, 128), 10);
  ProgressBarChargement->setValue(ProgressBarChargement->maximum());
  ended();
}

void TEmailExp::failureState(const QString& reason) {
  QString text = failureText();
  // A non-empty reason goes below the failure text, after a blank line.
  if (!reason.isEmpty()) text += QStringLiteral("\r\n\r\n") + reason;
  L_chargeExpedition->setText(text);
  paint(L_chargeExpedition, QColor(200, 2, 32), 8);
  ProgressBarChargement->setValue(0);
  ended();
}

void TEmailExp::ended() {
  B_Cancel->hide();
  B_Exit->show();
  // The server's reason can be long: the window grows to show it whole.
  adjustSize();
}

void TEmailExp::B_ExitClick() { accept(); }

// Any click on the dialog's own area closes it, even mid-transfer; done() then aborts the job.
void TEmailExp::mousePressEvent(QMouseEvent* e) {
  QDialog::mousePressEvent(e);
  accept();
}

void TEmailExp::closeEvent(QCloseEvent* e) { QDialog::closeEvent(e); }

void TEmailExp::done(int r) {
  // Closing during the transfer aborts it; the job waits for its thread.
  if (job_ && job_->running()) job_->abort();
  // Cleared so that the next showing runs FormActivate again.
  ranThisShowing_ = false;
  QDialog::done(r);
}

}  // namespace velm::mail
