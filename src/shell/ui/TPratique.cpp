/*
 * Shows a chooser over a painted background with three choices, the server and two examples, each
 * drawn as a picture, a title and a description that all react to hover and click. FormShow fills
 * the texts and hides the examples that practiceOffer does not offer. An event filter on the
 * choice labels lights the hovered choice, and moving over the bare background clears it. A click
 * hands the choice to chooseServer or chooseExample through WindowEffects, which reaches the menu
 * and login windows through the registry. The dialog is accepted only when that call reports
 * success.
 */
#include "shell/ui/TPratique.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/dialogs.h"
#include "shell/core/AppState.h"
#include "shell/core/Language.h"
#include "shell/core/Practice.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "shell/ui/TLogin.h"
#include "widgets/mailhelp.h"

namespace velm::shell {

namespace {

// The menu and the login, reached through the registry.
class WindowEffects : public PracticeEffects {
 public:
  void leaveMenu() override {
    // Each effect does nothing when its target window is not registered.
    if (auto* menu = menuWindow()) menu->leaveMenu();
  }
  void setPracticeNote(const QString& text) override {
    if (auto* menu = menuWindow()) menu->setPracticeNote(text);
  }
  // The login's screen kind: the practice window applies the language as
  // the login does.
  void applyLanguage(int noLangue) override { TChoisirLangue::SetLangue(noLangue, kKindLogin); }
  // Qualified so that it calls the free function; an unqualified call would resolve to this same
  // member.
  void setDatabasePaths(const QString& folder) override { shell::setDatabasePaths(folder); }
  schema::Outcome resetLogin() override {
    if (auto* login = windows().as<LoginResetTarget>(windowName::Login)) return login->resetForDataFolder();
    // A default Outcome when there is no login window.
    return {};
  }
  void hideServiceChoice() override {
    if (auto* menu = menuWindow()) menu->hideServiceChoice();
  }
  void error(const QString& text) override { platform::dialogs().error(text); }

 private:
  static MenuResetTarget* menuWindow() { return windows().as<MenuResetTarget>(windowName::Main); }
};

const QSize kPictureSize(64, 64);
const QColor kNavy(0, 0, 128);
const QColor kDarkRed(128, 0, 0);

// The vertical line at x = 345 divides the choices on the left from the note at x = 360; the
// constructor fixes the window to this pixmap's size.
QPixmap practicePicture() {
  QPixmap p(QSize(560, 300));
  QPainter g(&p);
  QLinearGradient sky(0, 0, 0, p.height());
  sky.setColorAt(0, QColor(225, 235, 248));
  sky.setColorAt(1, QColor(170, 200, 230));
  g.fillRect(p.rect(), sky);
  g.setPen(QColor(40, 80, 150));
  g.drawLine(345, 20, 345, p.height() - 20);
  return p;
}

// The image of a choice: a server (three stacked disks) or a numbered
// example book; the highlighted one lit with a yellow frame.
QPixmap choicePicture(int choice, bool lit) {
  QPixmap p(kPictureSize);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // Choice 0, the server, is blue with three disks at y = 14, 26 and 38; the examples are red and
  // show their number.
  const QColor body = choice == 0 ? QColor(60, 110, 170) : QColor(150, 70, 50);
  g.setBrush(lit ? body.lighter(150) : body);
  g.setPen(QPen(lit ? QColor(250, 210, 40) : QColor(30, 30, 60), lit ? 4 : 2));
  g.drawRoundedRect(QRectF(4, 4, 56, 56), 8, 8);
  g.setPen(QPen(Qt::white, 2));
  if (choice == 0) {
    for (int i = 0; i < 3; ++i) g.drawEllipse(QRectF(16, 14 + i * 12, 32, 10));
  } else {
    QFont f = g.font();
    f.setPixelSize(30);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(4, 4, 56, 56), Qt::AlignCenter, QString::number(choice));
  }
  return p;
}

void colour(QLabel* label, const QColor& c) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, c);
  label->setPalette(pal);
}

}  // namespace

TPratique::TPratique(QWidget* parent) : QDialog(parent) {
  setObjectName(windowName::Pratique);
  widgets::installHelpKey(this, QStringLiteral("start"));
  setModal(true);
  // Tracking is needed so that moves arrive without a button held, both here and on each label
  // below.
  setMouseTracking(true);
  background_ = practicePicture();
  setFixedSize(background_.size());

  QFont titleFont = font();
  titleFont.setBold(true);
  titleFont.setPointSize(titleFont.pointSize() + 2);
  for (int i = 0; i < 3; ++i) {
    plain_[i] = choicePicture(i, false);
    lit_[i] = choicePicture(i, true);
    // Rows start at y = 20, 110 and 200; each 64-pixel picture sits at x = 20, with the title 6
    // pixels and the description 34 pixels below the row's top.
    const int top = 20 + i * 90;
    Image[i] = new ClickLabel(this);
    Image[i]->setObjectName(QStringLiteral("Image%1").arg(i));
    Image[i]->setPixmap(plain_[i]);
    Image[i]->setGeometry(QRect(QPoint(20, top), kPictureSize));
    Title[i] = new ClickLabel(this);
    Title[i]->setObjectName(QStringLiteral("Title%1").arg(i));
    Title[i]->setFont(titleFont);
    Title[i]->setGeometry(100, top + 6, 230, 24);
    Description[i] = new ClickLabel(this);
    Description[i]->setObjectName(QStringLiteral("Description%1").arg(i));
    Description[i]->setGeometry(100, top + 34, 230, 22);
    for (ClickLabel* w : {Image[i], Title[i], Description[i]}) {
      w->setMouseTracking(true);
      w->setCursor(Qt::PointingHandCursor);
      // The filter routes hover on every part of a choice to eventFilter, and a click on any part
      // chooses it.
      w->installEventFilter(this);
      connect(w, &ClickLabel::clicked, this, [this, i] { ChoiceClick(i); });
    }
    // The picture is the choice the keyboard reaches; its caption names it.
    Title[i]->setFocusPolicy(Qt::NoFocus);
    Description[i]->setFocusPolicy(Qt::NoFocus);
  }
  TxtNote = new QLabel(this);
  TxtNote->setObjectName("TxtNote");
  TxtNote->setGeometry(360, 20, 185, 260);
  TxtNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  TxtNote->setWordWrap(true);
}

void TPratique::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TPratique::FormShow() {
  setWindowTitle("Practice");
  Title[0]->setText("Server");
  Description[0]->setText("Shared real data.");
  for (int i : {1, 2}) {
    Title[i]->setText(QStringLiteral("Example number %1").arg(i));
    Description[i]->setText("Unshared fictious data");
  }
  for (int i = 0; i < 3; ++i) {
    Image[i]->setAccessibleName(Title[i]->text());
    Image[i]->setAccessibleDescription(Description[i]->text());
  }
  TxtNote->setText(
      "While implanting Velmorant, we suggest\n\ryou create items as so :\n\r\n\r    1) Workgroup;\n\r    2) "
      "Workplace;\n\r    3) Clients;\n\r    4) Services;\n\r    5) Nominate the staff for each service.");

  const PracticeOffer offer = practiceOffer(appState());
  // The server is always offered; each example appears only if the offer includes it.
  const bool shown[3] = {true, offer.example1, offer.example2};
  for (int i = 0; i < 3; ++i)
    for (QWidget* w : {static_cast<QWidget*>(Image[i]), static_cast<QWidget*>(Title[i]),
                       static_cast<QWidget*>(Description[i])})
      w->setVisible(shown[i]);
  // Nothing is lit until the pointer reaches a choice.
  highlight(-1);
}

void TPratique::highlight(int choice) {
  // -1 matches no index, so every choice returns to its plain look.
  highlighted_ = choice;
  for (int i = 0; i < 3; ++i) {
    const bool on = i == choice;
    Image[i]->setPixmap(on ? lit_[i] : plain_[i]);
    colour(Title[i], on ? QColor(Qt::blue) : kNavy);
    // A lit description is yellow for the server and dark red for an example; an unlit one is
    // black.
    colour(Description[i], !on ? QColor(Qt::black) : i == 0 ? QColor(Qt::yellow) : kDarkRed);
  }
}

void TPratique::ChoiceClick(int choice) {
  WindowEffects fx;
  AppState& s = appState();
  const bool done = choice == 0 ? chooseServer(s, fx) : chooseExample(s, choice, fx);
  // On failure the window stays open for another choice.
  if (done) accept();
}

bool TPratique::ChangeDemo() {
  WindowEffects fx;
  const schema::Outcome changed = shell::ChangeDemo(appState(), fx);
  if (changed) return true;
  // The failing outcome's message is shown and false is returned.
  fx.error(changed.message());
  return false;
}

void TPratique::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // Drawn over the whole window; the child labels paint on top of it.
  QPainter(this).drawPixmap(0, 0, background_);
}

// Only moves over the background reach the window itself: the choices'
// widgets keep theirs.
void TPratique::mouseMoveEvent(QMouseEvent* e) {
  highlight(-1);
  QDialog::mouseMoveEvent(e);
}

bool TPratique::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) {
    for (int i = 0; i < 3; ++i) {
      if (o == Image[i] || o == Title[i] || o == Description[i]) {
        // Avoids repainting on every move within the same choice.
        if (highlighted_ != i) highlight(i);
        // Consuming the move keeps it from propagating to the dialog, whose mouseMoveEvent would
        // clear the highlight; Enter is passed on.
        return e->type() == QEvent::MouseMove;
      }
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace velm::shell
