#pragma once
// The confirmation of a new request: shown modally by the new-request window
// after each save, it plays a short envelope animation, names the requester
// and the service, and offers staff to mail a copy of the request through
// the message editor. A requester gets no such offer.
#include <QDialog>
#include <array>
#include <functional>

#include "mail/WindowContracts.h"

class QLabel;
class QPushButton;
class QTimer;

namespace velm::mail {

class TExpedition : public QDialog, public shell::SavedRequestConfirmation {
  Q_OBJECT
 public:
  explicit TExpedition(QWidget* parent = nullptr);
  ~TExpedition() override;

  // Names `saved` and shows the window modally.
  void confirmSavedRequest(const shell::SavedRequest& saved) override;
  // The texts of `saved`, without showing the window.
  void setSavedRequest(const shell::SavedRequest& saved);

  // How long each step of the animation waits, given the length the
  // animation asks for; tests run it without waiting. Applies to every
  // window made afterwards; an empty function restores real time.
  using Pause = std::function<int(int ms)>;
  static void setPause(Pause pause);

  // The last picture is up: a copy may be sent.
  bool animationFinished() const { return step_ >= kSteps; }

  QLabel *LVotreReqExpedier, *LDe, *LPrenom, *LNom, *LCompagnie, *LAuService, *LService, *LCompService;
  // The pictures of the animation, Image1 to Image13.
  std::array<QLabel*, 13> Images{};
  QPushButton *BitBtn1, *B_Email;

  static constexpr int kSteps = 12;

 public slots:
  void FormShow();
  void FormActivate();
  void B_EmailClick();
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QLabel* image(int n) const { return Images[static_cast<std::size_t>(n - 1)]; }
  void nextStep();
  void scheduleStep();
  void placeNames();

  shell::SavedRequest saved_;
  QTimer* timer_;
  int step_ = 0;
  // Another window was active since the animation last started: the next
  // activation plays it again.
  bool leftSinceStart_ = false;
};

}  // namespace velm::mail
