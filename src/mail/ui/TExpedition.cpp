/*
 * Builds the modal confirmation shown after a request is saved: thirteen pictures are painted once
 * into pixmaps on labels, then a twelve-step table played by a single-shot timer shows and hides
 * them by number. Each show, and each reactivation after another window was active, resets the
 * pictures and replays the steps; the bold message appears only after the last one. The copy
 * button records the calling screen, then, only once the steps are done and the mail settings pass
 * their check, hands the saved request to the message editor, hides the new-request window and
 * accepts. A process-wide Pause function can replace each step's wait.
 */
#include "mail/ui/TExpedition.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include "mail/ui/Controls.h"
#include "platform/dialogs.h"
#include "shell/core/AppState.h"
#include "shell/core/MailConfig.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "widgets/mailhelp.h"

namespace velm::mail {

namespace {

// A function-local static, so one pause setting is shared by every dialog and outlives each of
// them; setPause writes it and scheduleStep reads it again at every step.
TExpedition::Pause& pauseInForce() {
  static TExpedition::Pause pause;
  return pause;
}

// ---------------------------------------------------------------- pictures
// The envelope's journey, drawn here rather than shipped as bitmaps: a
// letter, the envelope it goes into, the stamp, the flight and the mailbox.

const QColor kPaper(250, 250, 246), kInk(70, 90, 150), kManila(244, 228, 182), kEdge(139, 111, 58),
    kStamp(200, 40, 40), kBox(46, 92, 154), kGreen(40, 150, 60);

// Paints into a transparent pixmap, so whatever the drawing leaves untouched shows the dialog
// behind the label.
QPixmap drawn(QSize size, const std::function<void(QPainter&)>& draw) {
  QPixmap p(size);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return p;
}

void letter(QPainter& p, const QRectF& r) {
  p.setPen(QPen(Qt::gray, 1));
  p.setBrush(kPaper);
  p.drawRect(r);
  p.setPen(QPen(kInk, 1.2));
  for (int i = 0; i < 4; ++i) {
    const qreal y = r.top() + 7 + i * 6;
    if (y > r.bottom() - 3) break;
    p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - (i == 3 ? 10 : 4), y));
  }
}

// The side folds meet at 55% of the height and a closed flap reaches 60%, so the flap covers their
// meeting point; an open envelope draws no flap here and relies on openFlap for it.
void envelopeBody(QPainter& p, const QRectF& r, bool closed) {
  p.setPen(QPen(kEdge, 1.2));
  p.setBrush(kManila);
  p.drawRect(r);
  // The side folds meet under the flap.
  p.drawLine(r.bottomLeft(), QPointF(r.center().x(), r.top() + r.height() * 0.55));
  p.drawLine(r.bottomRight(), QPointF(r.center().x(), r.top() + r.height() * 0.55));
  if (closed) {
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    flap.lineTo(QPointF(r.center().x(), r.top() + r.height() * 0.6));
    flap.lineTo(r.topRight());
    p.setBrush(kManila.darker(108));
    p.drawPath(flap);
  }
}

// The flap rises `height` pixels above the body's top edge, so the caller leaves that much room
// above the body in the picture.
void openFlap(QPainter& p, const QRectF& body, qreal height) {
  QPainterPath flap;
  flap.moveTo(body.topLeft());
  flap.lineTo(QPointF(body.center().x(), body.top() - height));
  flap.lineTo(body.topRight());
  flap.closeSubpath();
  p.setPen(QPen(kEdge, 1.2));
  p.setBrush(kManila.darker(104));
  p.drawPath(flap);
}

// A white diagonal stroke from lower left to upper right, inset 3 px from each side and 4 px from
// top and bottom.
void stamp(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kStamp.darker(130), 1));
  p.setBrush(kStamp);
  p.drawRect(r);
  p.setPen(QPen(Qt::white, 1.2));
  p.drawLine(QPointF(r.left() + 3, r.bottom() - 4), QPointF(r.right() - 3, r.top() + 4));
}

// Motion lines sit at 30%, 50% and 70% of the height, between x 1 and 10. The envelope is drawn
// about its own centre at 60% of the width, rotated by `tilt` degrees; save and restore keep the
// transform from reaching later drawing. In a 60×40 picture the centre is (36, 20), so the 40-wide
// body spans x 16 to 56.
void flying(QPainter& p, QSize size, qreal tilt) {
  // Motion lines behind, the stamped envelope ahead.
  p.setPen(QPen(Qt::gray, 1.5, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    const qreal y = size.height() * (0.3 + 0.2 * i);
    p.drawLine(QPointF(1, y), QPointF(10, y));
  }
  p.save();
  p.translate(size.width() * 0.6, size.height() / 2.0);
  p.rotate(tilt);
  const QRectF body(-20, -13, 40, 26);
  envelopeBody(p, body, true);
  stamp(p, QRectF(body.right() - 10, body.top() + 3, 7, 8));
  p.restore();
}

// For picture 12 (62×74): the post is 6 wide from x 28 and from y 40.7 down, the box spans x 2 to
// 52 from y 11.1, and the flag stands at x 51. The slot is a black bar with the closed envelope
// drawn over it.
void mailbox(QPainter& p, QSize size) {
  const qreal w = size.width(), h = size.height();
  p.setPen(QPen(kEdge.darker(120), 1));
  p.setBrush(QColor(120, 90, 60));
  p.drawRect(QRectF(w / 2 - 3, h * 0.55, 6, h * 0.45 - 1));  // the post
  p.setPen(QPen(kBox.darker(140), 1.2));
  p.setBrush(kBox);
  p.drawRoundedRect(QRectF(2, h * 0.15, w - 12, h * 0.42), 8, 8);
  // The flag is up: there is mail.
  p.setBrush(kStamp);
  p.drawRect(QRectF(w - 11, h * 0.05, 3, h * 0.3));
  p.drawRect(QRectF(w - 11, h * 0.05, 9, 6));
  // The envelope half through the slot.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(QRectF(10, h * 0.27, w - 30, 3));
  envelopeBody(p, QRectF(14, h * 0.27 - 14, w - 38, 15), true);
}

// The disc is inset 1 px. The tick is an open three-point path, so the brush is cleared before
// drawing it to keep it from being filled.
void check(QPainter& p, QSize size) {
  const QRectF r(1, 1, size.width() - 2, size.height() - 2);
  p.setPen(QPen(kGreen.darker(130), 1));
  p.setBrush(kGreen);
  p.drawEllipse(r);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath tick;
  tick.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.52);
  tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.70);
  tick.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.32);
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

// Where a picture sits in the dialog, its pixmap size, and the function that paints it given that
// size.
struct Picture {
  QPoint at;
  QSize size;
  std::function<void(QPainter&, QSize)> draw;
};

// Image1 to Image13, where the design puts them.
std::array<Picture, 13> pictures() {
  // A 38-high envelope body resting on the bottom of the picture: for 56×54 it is QRectF(1, 15,
  // 54, 38).
  const auto body = [](QSize s) { return QRectF(1, s.height() - 39, s.width() - 2, 38); };
  // Pictures 6 to 10 share this closure and differ only by tilt: the envelope climbs nose-up,
  // levels off at picture 8, then dips toward the mailbox.
  const auto flyer = [](qreal tilt) { return [tilt](QPainter& p, QSize s) { flying(p, s, tilt); }; };
  return {{
      // 1: the envelope opens under the letter.
      {{60, 40},
       {56, 54},
       [body](QPainter& p, QSize s) {
         envelopeBody(p, body(s), false);
         openFlap(p, body(s), 14);
       }},
      // 2: the letter goes in.
      {{60, 40},
       {56, 54},
       [body](QPainter& p, QSize s) {
         // Order matters: flap first, then the letter, then the body moved 12 px lower (y 27 to
         // 53), so the letter's lower part (y 4 to 34) is hidden inside the envelope.
         openFlap(p, body(s), 14);
         letter(p, QRectF(15, 4, 26, 30));
         envelopeBody(p, body(s).adjusted(0, 12, 0, 0), false);
       }},
      // 3: closed.
      {{60, 56},
       {56, 38},
       [](QPainter& p, QSize s) { envelopeBody(p, QRectF(1, 1, s.width() - 2, 36), true); }},
      // 4: the stamp comes down on it.
      {{99, 59},
       {13, 15},
       [](QPainter& p, QSize s) { stamp(p, QRectF(1, 1, s.width() - 2, s.height() - 2)); }},
      // 5: stamped.
      {{60, 56},
       {56, 38},
       [](QPainter& p, QSize s) {
         // The stamp goes 16 px in from the right edge, as a 12×14 rectangle that matches the look
         // of picture 4.
         envelopeBody(p, QRectF(1, 1, s.width() - 2, 36), true);
         stamp(p, QRectF(s.width() - 16, 4, 12, 14));
       }},
      // 6 to 10: it flies to the service.
      {{112, 46}, {60, 40}, flyer(-12)},
      {{152, 28}, {60, 40}, flyer(-8)},
      {{192, 16}, {60, 40}, flyer(0)},
      {{232, 20}, {60, 40}, flyer(8)},
      {{266, 34}, {60, 40}, flyer(14)},
      // 11: the letter; the sender keeps his copy.
      {{75, 23},
       {26, 32},
       [](QPainter& p, QSize s) { letter(p, QRectF(0.5, 0.5, s.width() - 1, s.height() - 1)); }},
      // 12: in the service's mailbox.
      {{310, 30}, {62, 74}, [](QPainter& p, QSize s) { mailbox(p, s); }},
      // 13: received.
      {{352, 12}, {26, 26}, [](QPainter& p, QSize s) { check(p, s); }},
  }};
}

// The copy's two places: the high one is picture 11's design position; the low one is where
// nextStep moves it once the envelope takes off.
const QPoint kLetterHigh(75, 23), kLetterLow(75, 40);

// ---------------------------------------------------------------- steps

struct Step {
  // The wait in milliseconds before this step's pictures change. The pauses add up to 3×200 +
  // 9×100 = 1500 ms.
  int pauseMs;
  // Picture numbers, counted from 1 as in Image1. Picture 11 is never shown by this table:
  // FormActivate and nextStep show it.
  std::initializer_list<int> show, hide;
};

// After each pause, the pictures shown and hidden; about 1.5 s in all.
const Step kAnimation[TExpedition::kSteps] = {
    {200, {1}, {}},     {200, {2}, {1, 11}}, {200, {3}, {2}},   {100, {4}, {}},
    {100, {5}, {4, 3}}, {100, {6}, {5}},     {100, {7}, {6}},   {100, {8}, {7}},
    {100, {9}, {8}},    {100, {10}, {9}},    {100, {12}, {10}}, {100, {13}, {}},
};

// The x of the name column and the y of both buttons; 28-high buttons at y 250 end at 278, inside
// the 290-high dialog.
const int kNamesLeft = 100, kButtonsTop = 250;

}  // namespace

TExpedition::TExpedition(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Expedition);
  widgets::installHelpKey(this, QStringLiteral("mail"));
  setModal(true);
  // The pictures use fixed coordinates, so the size is fixed; the farthest picture, the tick, ends
  // at x 378.
  setFixedSize(400, 290);

  // Pixmaps are painted only here; from then on the animation only shows and hides labels.
  const std::array<Picture, 13> drawnPictures = pictures();
  // What each picture shows, for those who hear the window.
  static const std::array<const char*, 13> said = {
      "Envelope opening",   "Request going into the envelope", "Envelope closed",
      "Stamp",              "Envelope stamped",                "Envelope on its way to the service",
      "Envelope on its way to the service", "Envelope on its way to the service",
      "Envelope on its way to the service", "Envelope on its way to the service",
      "Your copy of the request",           "The service's mailbox",  "Received by the service"};
  for (int n = 1; n <= 13; ++n) {
    const Picture& pic = drawnPictures[static_cast<std::size_t>(n - 1)];
    QLabel* l = namedLabel(this, qPrintable(QStringLiteral("Image%1").arg(n)));
    l->setAccessibleName(QString::fromLatin1(said[static_cast<std::size_t>(n - 1)]));
    // The lambda captures `pic` by reference, which holds only because `drawn` calls it before
    // returning.
    l->setPixmap(drawn(pic.size, [&](QPainter& p) { pic.draw(p, pic.size); }));
    l->setGeometry(QRect(pic.at, pic.size));
    // Every picture starts hidden; FormActivate decides what shows first.
    l->hide();
    Images[static_cast<std::size_t>(n - 1)] = l;
  }
  // The flight passes over the letter, the mailbox under the tick.
  image(11)->lower();
  image(12)->lower();

  LVotreReqExpedier = namedLabel(this, "LVotreReqExpedier");
  QFont bold = LVotreReqExpedier->font();
  bold.setBold(true);
  // The message is drawn 15% larger than the label's default font.
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  LVotreReqExpedier->setFont(bold);
  LVotreReqExpedier->setAlignment(Qt::AlignCenter);
  // Centred across the dialog, with 10 px margins on each side, below the picture strip.
  LVotreReqExpedier->setGeometry(10, 115, width() - 20, 28);
  LDe = namedLabel(this, "LDe");
  LPrenom = namedLabel(this, "LPrenom");
  LNom = namedLabel(this, "LNom");
  LCompagnie = namedLabel(this, "LCompagnie");
  LAuService = namedLabel(this, "LAuService");
  LService = namedLabel(this, "LService");
  LCompService = namedLabel(this, "LCompService");
  QFont names = LPrenom->font();
  names.setBold(true);
  for (QLabel* l : {LPrenom, LNom, LService}) l->setFont(names);
  // LNom is not placed here: placeNames puts it after the first name's text once that text is
  // known.
  LDe->move(15, 150);
  LPrenom->move(kNamesLeft, 150);
  LCompagnie->move(kNamesLeft, 170);
  LAuService->move(15, 198);
  LService->move(kNamesLeft, 198);
  LCompService->move(kNamesLeft, 218);

  // These texts are temporary: FormShow sets them again on every show.
  BitBtn1 = namedButton(this, "BitBtn1", {}, QStringLiteral("Close"));
  B_Email = namedButton(this, "B_Email", {}, QStringLiteral("Send a copy by email"));
  connect(BitBtn1, &QPushButton::clicked, this, &TExpedition::BitBtn1Click);
  connect(B_Email, &QPushButton::clicked, this, &TExpedition::B_EmailClick);
  // Makes Enter close the dialog.
  BitBtn1->setDefault(true);

  // A single-shot timer that scheduleStep starts again for each step, so each step gets its own
  // pause. The dialog owns it as its parent.
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &TExpedition::nextStep);
}

TExpedition::~TExpedition() = default;

// An empty function counts as false in scheduleStep, so passing {} gives back the table's own
// pauses.
void TExpedition::setPause(Pause pause) { pauseInForce() = std::move(pause); }

// Keeps a copy for B_EmailClick. The texts must be set before placeNames, because LNom's position
// is measured from LPrenom's text.
void TExpedition::setSavedRequest(const shell::SavedRequest& saved) {
  saved_ = saved;
  LPrenom->setText(saved.firstName);
  LNom->setText(saved.lastName);
  LCompagnie->setText(saved.company);
  LService->setText(saved.serviceName);
  LCompService->setText(saved.serviceCompany);
  placeNames();
}

// exec blocks until either button accepts the dialog or it is closed.
void TExpedition::confirmSavedRequest(const shell::SavedRequest& saved) {
  setSavedRequest(saved);
  exec();
}

void TExpedition::placeNames() {
  // Each label is resized to fit its current text.
  for (QLabel* l : {LDe, LPrenom, LNom, LCompagnie, LAuService, LService, LCompService}) l->adjustSize();
  // The last name follows the first name's text.
  LNom->move(LPrenom->x() + QFontMetrics(LPrenom->font()).horizontalAdvance(LPrenom->text()) + 5,
             LPrenom->y());
}

// Runs on every show. Close sits at x 305 (400 − 95) and the copy button at 305 − 10 − 150 = 145.
void TExpedition::FormShow() {
  setWindowTitle(QStringLiteral("Confirmation of the work order"));
  LVotreReqExpedier->setText(QStringLiteral("Your request has been successfully sent!"));
  LDe->setText(QStringLiteral("From :"));
  LAuService->setText(QStringLiteral("To service :"));
  BitBtn1->setText(QStringLiteral("&Close"));
  B_Email->setText(QStringLiteral("&Send a copy by email"));
  BitBtn1->setGeometry(width() - 95, kButtonsTop, 85, 28);
  // The string table gives the button's width, so a translation may widen it.
  B_Email->setGeometry(BitBtn1->x() - 10 - 150, kButtonsTop, 150, 28);
  // Only the requester role 'C' loses the copy offer; Close stays for every role.
  B_Email->setVisible(shell::appState().role() != u'C');
  placeNames();
}

// The base class runs first, then texts and layout are set before the animation restarts.
void TExpedition::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
  FormActivate();
}

void TExpedition::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Only activation changes matter here. Losing focus sets the flag; the first activation after a
  // show finds the flag already cleared by FormActivate, so it does not replay.
  if (e->type() != QEvent::ActivationChange) return;
  if (!isActiveWindow())
    leftSinceStart_ = true;
  else if (leftSinceStart_ && isVisible())
    FormActivate();
}

// Stops any pending step before resetting, so a timeout from the previous run cannot advance the
// new one. Only the copy, at its high place, is visible when step 0 is scheduled.
void TExpedition::FormActivate() {
  leftSinceStart_ = false;
  timer_->stop();
  step_ = 0;
  LVotreReqExpedier->hide();
  for (QLabel* l : Images) l->hide();
  image(11)->move(kLetterHigh);
  image(11)->show();
  scheduleStep();
}

void TExpedition::scheduleStep() {
  // step_ is below kSteps here: FormActivate passes 0, and nextStep calls this only when the
  // animation is unfinished.
  const int ms = kAnimation[step_].pauseMs;
  // The pause function gets the table's milliseconds and returns the wait actually used; tests
  // return 0, or an hour to freeze the animation.
  timer_->start(pauseInForce() ? pauseInForce()(ms) : ms);
}

void TExpedition::nextStep() {
  // Ignores a timeout that arrives after the last step.
  if (animationFinished()) return;
  const Step& s = kAnimation[step_];
  for (int n : s.show) image(n)->show();
  for (int n : s.hide) image(n)->hide();
  ++step_;
  // step_ becomes 6 just after the step that shows picture 6 and hides 5: the envelope has left,
  // so the copy hidden at the second step comes back lower.
  if (step_ == 6) {
    image(11)->move(kLetterLow);
    image(11)->show();
  }
  // After the twelfth step the timer is not started again; pictures 11, 12 and 13 and the message
  // stay visible.
  if (animationFinished())
    LVotreReqExpedier->show();
  else
    scheduleStep();
}

// The calling screen and FreshOpen are set before the guard, so even a click during the animation
// records them.
void TExpedition::B_EmailClick() {
  shell::AppState& s = shell::appState();
  s.EcranAppelant = QString::fromLatin1(shell::windowName::ClientRequestNew);
  s.FreshOpen = true;
  // Before the last picture the click does nothing more: no settings check and no dialog.
  if (!animationFinished()) return;
  // A refusal text means the mail settings are incomplete; the warning shows it and the dialog
  // stays open.
  if (const auto refused = shell::CheckEMailSMTP(shell::mailConfig())) {
    platform::dialogs().warning(*refused);
    return;
  }
  // The editor is looked up by window name through the WorkOrderMailer interface; if it is
  // missing, the dialog stays open and nothing is sent.
  auto* editor = shell::windows().as<shell::WorkOrderMailer>(shell::windowName::frmMessageEditor);
  if (!editor) return;
  // returnTo is the new-request window name just stored, which tells the editor where to go back
  // to.
  editor->mailWorkOrder({.fromNewRequest = true,
                         .serviceCode = saved_.serviceCode,
                         .no1 = saved_.no1,
                         .external = saved_.toSupplier,
                         .priorityText = s.TextePriorite,
                         .returnTo = s.EcranAppelant});
  // The editor shows the new-request window again when it closes.
  if (auto* w = shell::windows().get<QWidget>(shell::windowName::ClientRequestNew)) w->hide();
  // Closing with accept lets confirmSavedRequest's exec return.
  accept();
}

// Close also accepts, so exec reports Accepted whichever button ends the dialog.
void TExpedition::BitBtn1Click() { accept(); }

}  // namespace velm::mail
