/*
 * Builds and runs the program's main menu: a drawn background with up to four group pictures, up
 * to seven action pictures with titles and descriptions, a status line, a service chooser and a
 * progress bar. Mouse moves, clicks and keys all reach one event filter, which maps each watched
 * widget to a kind and index and calls the hover or click handler. Those handlers keep the current
 * group and action in the shared AppState, the group as tens in GroupeCourant and the action as
 * units in ActionCourante. A click or Enter adds the two into a key that dispatch looks up for the
 * role, which opens a window and hides the menu. Tab order is rebuilt from the role's visible
 * groups on every key, and closing saves the window geometry and ends the program.
 */
#include "shell/ui/TMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QEventLoop>
#include <QProcess>
#include <QProgressDialog>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "maintenance/Settings.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/core/AppState.h"
#include "shell/core/Login.h"
#include "shell/core/MailConfig.h"
#include "shell/core/MainMenu.h"
#include "shell/core/MenuRules.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/Startup.h"
#include "widgets/look.h"
#include "widgets/mailhelp.h"
#include "widgets/windowkeys.h"

namespace velm::shell {

namespace {

// ---- texts

struct ActionText {
  // Key as the menu adds it up: the group's tens plus the action's units, e.g. 23 is the third
  // action of group 2.
  int key;
  const char* title;
  const char* description;
};

// A requester's three actions, by group.
constexpr ActionText kRequesterActions[] = {
    {11, "New work order", "Create a work order for a\r\nservice of your company."},
    {22, "Consult your requests", "Verify the progression of your\r\npersonal work orders."},
    {33, "Modify your client information", "Update your personal information\r\nor change your password."},
};

// Staff actions, found by key in staffAction; a key missing from this table leaves that action's
// title and description empty.
constexpr ActionText kStaffActions[] = {
    {11, "New work order", "Make a work order\r\nfor a client."},
    {12, "Work orders management", "Manage the work orders\r\nfrom your's clients."},
    {13, "Work orders resolver",
     "Consult the existing work orders or the model of work orders\r\nsolutions in order to help you in "
     "solving "
     "the current work order."},
    {14, "Schedule management",
     "Plan repetitive work orders under a certain\r\nperiodicity or defer a work order to\r\nan undetermined "
     "date."},
    {15, "Emails", "Consult and manage the emails\r\nsending by Velmorant."},
    {16, "Consult your requests", "Verify the progression of your\r\npersonal work orders."},
    {17, "Internet requests", "Recover the Requests provided in\r\nthe forms on the website."},
    {21, "Customer companies",
     "Create or modify the information's form of a customer company.\r\nA customer company may include many "
     "clients."},
    {22, "Clients' information",
     "Enter the clients' contact information.\r\nThis accelerates the process of entering work orders."},
    {23, "Workplaces",
     "Predefine the places where the work orders will be accomplished.\r\nExample : Conference room 2A."},
    {24, "Workgroups", "Create Workgroups to classify\r\nthe client belongs for\r\nstatistical purposes."},
    {31, "Internal services",
     "Manage your company's services, such as : management of furniture,\r\nFinances, Software, etc. Each "
     "service is autonomous with its\r\nemployees, receptionists and directors."},
    {32, "Service staff", "Manage the service staff,\r\nemployees, receptionists and directors."},
    {33, "External suppliers",
     "Create information's form for external suppliers to which you \r\nwould like to transfer the work "
     "order."},
    {41, "Import data",
     "Import external suppliers,\r\ncustomer companies or clients\r\nin a customer company."},
    {42, "Export data",
     "Export data in an Excel file in\r\norder to be able to access it\r\nby using another program."},
    {43, "System tools", "Maintenance of the Velmorant\r\nshared files."},
    {44, "Administrators", "Person who has the right to modify the\r\nVelmorant configuration."},
    {45, "Email server", "Allows you to set up POP3\r\nand SMTP server information."},
    {46, "Manage the Internet form", "Create or modify the\r\nInternet request forms."},
};

// Linear search over kStaffActions; returns nullptr when no entry has the key, e.g. 34, since
// group 3 lists only 31 to 33.
const ActionText* staffAction(int key) {
  for (const ActionText& a : kStaffActions)
    if (a.key == key) return &a;
  return nullptr;
}

// Caption of a group picture for a role letter. A requester ('C') has three captions indexed by
// group - 1; other roles use the switch, where only 'A' gets a caption for group 4. Groups not
// listed give an empty string.
QString groupCaption(QChar role, int group) {
  if (role == u'C') {
    static const char* const captions[] = {"Create a \r\nnew work\r\norder",
                                           "Consult your\r\nwork order\r\nrequests",
                                           "Edit your\r\ncontact information"};
    return group <= 3 ? QString::fromLatin1(captions[group - 1]) : QString();
  }
  switch (group) {
    case 1:
      return QStringLiteral("Work order\r\nmanagement");
    case 2:
      return QStringLiteral("Clients\r\ninformation's\r\nmanagement");
    case 3:
      return role == u'A' ? QStringLiteral("Services\r\nadministration")
                          : QStringLiteral("Service\r\nadministration");
    case 4:
      return role == u'A' ? QStringLiteral("System\r\nadminstration") : QString();
  }
  return {};
}

// Receptionist, employee and director show their service and its company, the administrator a
// fixed text, and any other role letter falls through to the client line.
QString statusText(const AppState& s) {
  switch (s.role().unicode()) {
    case 'R':
      return QStringLiteral("Receptionist : %1, %2").arg(s.NomService, s.CompagnieService);
    case 'E':
      return QStringLiteral("Employee : %1, %2").arg(s.NomService, s.CompagnieService);
    case 'D':
      return QStringLiteral("Director : %1, %2").arg(s.NomService, s.CompagnieService);
    case 'A':
      return QStringLiteral("Velmorant administrator ");
    default:
      return QStringLiteral("Client : %1").arg(s.CompagnieUsager);
  }
}

// ---- pictures (drawn here: the program ships no bitmaps of its menu)

const QColor kCaption = Qt::white, kCaptionLit = QColor(0, 255, 255);    // aqua
const QColor kTitle = QColor(0, 0, 128), kTitleLit = QColor(0, 0, 255);  // navy, blue

// Draws the whole background at the reference size; sx and sy divide by that same size, so a
// picture of exactly kRefWidth by kRefHeight makes them return their argument unchanged.
QPixmap menuPicture() {
  QPixmap p(TMain::kRefWidth, TMain::kRefHeight);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, p.height());
  sky.setColorAt(0, QColor(226, 236, 248));
  sky.setColorAt(1, QColor(176, 198, 228));
  g.fillRect(p.rect(), sky);
  // The band of the groups on the left and the title band at the top.
  g.fillRect(QRect(0, 0, 140, p.height()), QColor(40, 72, 128));
  QLinearGradient band(0, 0, p.width(), 0);
  band.setColorAt(0, QColor(20, 44, 96));
  band.setColorAt(1, QColor(86, 128, 196));
  // The title band is 88 pixels high; LService and DBLookupService are placed inside it, between y
  // 60 and 84.
  g.fillRect(QRect(0, 0, p.width(), 88), band);
  QFont title("Sans", 26, QFont::Bold);
  title.setItalic(true);
  g.setFont(title);
  g.setPen(Qt::white);
  g.drawText(QRect(160, 10, p.width() - 260, 60), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("Velmorant"));
  g.setPen(QPen(QColor(255, 255, 255, 90), 2));
  // Four separator lines at y 135, 230, 325 and 420, one every 95 pixels.
  for (int i = 0; i < 4; ++i) g.drawLine(150, 135 + i * 95, p.width() - 20, 135 + i * 95);
  return p;
}

// `state`: 0 normal, 1 highlighted, 2 clicked.
QPixmap groupPicture(int state) {
  // Each state draws a rounded 134 x 72 face; state 1 gets the aqua border of a highlight, state 2
  // a darker face and a 3-pixel border.
  QPixmap p(134, 72);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QColor face = state == 0   ? QColor(58, 96, 160)
                      : state == 1 ? QColor(78, 132, 212)
                                   : QColor(30, 58, 110);
  QLinearGradient grad(0, 0, 0, p.height());
  grad.setColorAt(0, face.lighter(state == 2 ? 100 : 130));
  grad.setColorAt(1, face);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(2, 2, p.width() - 4, p.height() - 4), 10, 10);
  g.fillPath(shape, grad);
  g.setPen(QPen(state == 1 ? QColor(0, 255, 255) : QColor(200, 214, 236), state == 2 ? 3 : 1.5));
  g.drawPath(shape);
  return p;
}

// Round 32 x 32 badge showing the action's number; the constructor's lambda passes numbers 1 to 7.
QPixmap actionPicture(int action, int state) {
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QColor face = state == 0 ? QColor(64, 104, 176) : state == 1 ? QColor(0, 0, 255) : QColor(0, 0, 128);
  QRadialGradient grad(11, 11, 20);
  grad.setColorAt(0, face.lighter(170));
  grad.setColorAt(1, face);
  g.setBrush(grad);
  g.setPen(QPen(Qt::white, state == 2 ? 3 : 1.5));
  g.drawEllipse(QRectF(2, 2, 28, 28));
  g.setFont(QFont("Sans", 11, QFont::Bold));
  g.drawText(p.rect(), Qt::AlignCenter, QString::number(action));
  return p;
}

// Exit, minimise and help: a cross, a bar and a question mark.
QPixmap smallPicture(char glyph, int state) {
  // 'x' draws a cross, '_' a bar, and any other glyph falls through to the question mark.
  QPixmap p(20, 20);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(state == 0 ? QColor(40, 72, 128) : state == 1 ? QColor(0, 0, 255) : QColor(0, 0, 128));
  g.setPen(QPen(Qt::white, 1));
  g.drawRoundedRect(QRectF(1, 1, 18, 18), 3, 3);
  g.setPen(QPen(Qt::white, 2));
  if (glyph == 'x') {
    g.drawLine(6, 6, 14, 14);
    g.drawLine(14, 6, 6, 14);
  } else if (glyph == '_') {
    g.drawLine(5, 14, 15, 14);
  } else {
    g.setFont(QFont("Sans", 10, QFont::Bold));
    g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("?"));
  }
  return p;
}

// Yellow background of the practice note; its text is a separate label placed over it.
QPixmap notePicture() {
  QPixmap p(150, 66);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(255, 250, 200));
  g.setPen(QPen(QColor(160, 120, 0), 1.5));
  g.drawRoundedRect(QRectF(1, 1, 148, 64), 6, 6);
  return p;
}

// Calls draw once per state, 0 to 2, giving the normal, highlighted and clicked pictures in that
// order; makeButton gives them to E, A and C.
std::array<QPixmap, 3> threePictures(const std::function<QPixmap(int)>& draw) {
  return {draw(0), draw(1), draw(2)};
}

// Text colour goes through the palette's WindowText role; the highlight code switches captions
// between kCaption and kCaptionLit this way.
void setColour(QLabel* label, const QColor& colour) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
}

// Reference positions on the 734 x 552 picture.
constexpr int kGroupTop[] = {137, 222, 314, 400};
// Left edge of each group caption, and how far below the top of the group picture's face it
// starts.
constexpr int kCaptionLeft[] = {30, 33, 36, 39};
constexpr int kCaptionBelow[] = {15, 17, 19, 21};
// Rows of the four-row action layout, each row stepping right as it goes down; indexed by place -
// 1.
constexpr int kFourLeft[] = {144, 183, 243, 321}, kFourTop[] = {135, 231, 324, 411};
constexpr int kFiveLeft[] = {144, 174, 210, 261, 321}, kFiveTop[] = {135, 204, 273, 342, 411};
constexpr int kFiveOrder[] = {1, 2, 7, 3, 4};  // the places of the five-row column, top down
// Left edge of places 5 and 6, which sit at the heights of the first and second rows.
constexpr int kSecondColumn = 424;
constexpr int kFaceInset = 4;  // a group picture's rounded border

// What a watched widget stands for; eventFilter switches on it to choose the hover or click
// handler.
enum Kind { kGroup, kAction, kBackground, kExit, kMinimize, kHelp };

}  // namespace

// ---- picture buttons

void PictureButton::name(const QString& text) const {
  // One accessible name on all three pictures, so whichever one shows is announced the same way.
  for (QLabel* l : {E, A, C}) l->setAccessibleName(text);
}

void PictureButton::place(int left, int top) const {
  // All three pictures stack at one spot; which one is seen depends only on which labels are shown
  // and raised.
  for (QLabel* l : {E, A, C}) l->move(left, top);
}

// Showing a button shows only its normal picture; the highlighted and clicked ones are hidden
// either way, and the highlight and click code later shows and raises them above it.
void PictureButton::setVisible(bool shown) const {
  E->setVisible(shown);
  A->hide();
  C->hide();
}

// A button counts as shown when its normal picture is not hidden, whatever the other two show.
bool PictureButton::visible() const { return !E->isHidden(); }

// ---- the window

TMain::TMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  // The title bar carries no system buttons of its own (CustomizeWindowHint with only a title
  // hint); exit, minimise and help are the drawn pictures placed below.
  setObjectName(windowName::Main);
  widgets::installHelpKey(this, QStringLiteral("menu"));
  // The background label is created first so that every later child stacks above it; sx and sy
  // read its pixmap, so they cannot be called before it is set.
  VLM_MAIN = new QLabel(this);
  VLM_MAIN->setObjectName("VLM_MAIN");
  // The menu's picture bears the program's name; a screen reader says it.
  VLM_MAIN->setAccessibleName(QStringLiteral("Velmorant"));
  VLM_MAIN->setPixmap(menuPicture());
  VLM_MAIN->resize(VLM_MAIN->pixmap().size());
  VLM_MAIN->setMouseTracking(true);
  // Index 0: moves over the background itself clear the current action through FondMouseMove.
  watch(VLM_MAIN, kBackground, 0);
  // The window is exactly the picture's size, so width() in fitServiceChoice and setStatusLine
  // equals the picture's width.
  setFixedSize(VLM_MAIN->size());

  const int w = VLM_MAIN->width();
  btExit = makeButton("btExit", threePictures([](int s) { return smallPicture('x', s); }));
  btMinimize = makeButton("btMinimize", threePictures([](int s) { return smallPicture('_', s); }));
  btHelp = makeButton("btHelp", threePictures([](int s) { return smallPicture('?', s); }));
  btExit.name(QStringLiteral("Exit"));
  btMinimize.name(QStringLiteral("Minimize"));
  btHelp.name(QStringLiteral("Help"));
  // Right-aligned from the top corner: on a 734-wide picture btExit stands at x 702, minimise at
  // 681 and help at 659.
  btExit.place(w - 32, 6);
  btMinimize.place(w - 53, 6);
  btHelp.place(w - 75, 6);
  // All three labels of a button are watched, because whichever one is on top receives the mouse.
  for (auto [b, kind] : {std::pair{&btExit, kExit}, {&btMinimize, kMinimize}, {&btHelp, kHelp}}) {
    b->setVisible(true);
    for (QLabel* l : {b->E, b->A, b->C}) watch(l, kind, 0);
  }

  txtStatut = new QLabel(this);
  txtStatut->setObjectName("txtStatut");
  txtStatut->setFont(QFont("Sans", 10, QFont::Bold));
  setColour(txtStatut, kTitle);
  BevelStatut = new QFrame(this);
  BevelStatut->setObjectName("BevelStatut");
  BevelStatut->setFrameShape(QFrame::Panel);
  BevelStatut->setFrameShadow(QFrame::Sunken);
  // The sunken frame sits just under the status text, so the text draws over it.
  BevelStatut->stackUnder(txtStatut);

  for (int g = 0; g < 4; ++g) {
    btGroupe[g] = makeButton(QString("btGroupe%1").arg(g + 1), threePictures(groupPicture));
    // Groups start 11 pixels below their reference row; at the reference size group 1 lands at y
    // 148.
    btGroupe[g].place(4, sy(kGroupTop[g]) + 11);
    LaGroupe[g] = new QLabel(this);
    LaGroupe[g]->setObjectName(QString("LaGroupe%1").arg(g + 1));
    LaGroupe[g]->setFont(QFont("Sans", 8, QFont::Bold));
    LaGroupe[g]->setWordWrap(true);
    LaGroupe[g]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The caption's box is its picture's face, from the caption's place on.
    const QRect face = btGroupe[g].E->geometry().adjusted(0, 0, -kFaceInset, -kFaceInset);
    LaGroupe[g]->setGeometry(
        QRect(QPoint(sx(kCaptionLeft[g]), face.top() + kCaptionBelow[g]), face.bottomRight()));
    setColour(LaGroupe[g], kCaption);
    // The caption covers part of the picture, so it is watched under the same group index and
    // reacts as the picture does.
    for (QWidget* x : {static_cast<QWidget*>(btGroupe[g].E), static_cast<QWidget*>(btGroupe[g].A),
                       static_cast<QWidget*>(btGroupe[g].C), static_cast<QWidget*>(LaGroupe[g])})
      watch(x, kGroup, g + 1);
  }
  for (int a = 0; a < 7; ++a) {
    // The three pictures of each action carry its number, 1 to 7, drawn by actionPicture.
    btAction[a] = makeButton(QString("btAction%1").arg(a + 1),
                             threePictures([a](int s) { return actionPicture(a + 1, s); }));
    laAction[a] = new QLabel(this);
    laAction[a]->setObjectName(QString("laAction%1").arg(a + 1));
    laAction[a]->setFont(QFont("Sans", 10, QFont::Bold));
    setColour(laAction[a], kTitle);
    laActionTxt[a] = new QLabel(this);
    laActionTxt[a]->setObjectName(QString("laActionTxt%1").arg(a + 1));
    laActionTxt[a]->setFont(QFont("Sans", 8));
    // Title and description report the same action index, so hovering the text highlights just as
    // hovering the picture does.
    for (QWidget* x : {static_cast<QWidget*>(btAction[a].E), static_cast<QWidget*>(btAction[a].A),
                       static_cast<QWidget*>(btAction[a].C), static_cast<QWidget*>(laAction[a]),
                       static_cast<QWidget*>(laActionTxt[a])})
      watch(x, kAction, a + 1);
  }

  LService = new QLabel(this);
  LService->setObjectName("LService");
  // In the title band, clear of the status line below it.
  LService->move(sx(372), sy(63));
  LService->setFont(QFont("Sans", 9, QFont::Bold));
  setColour(LService, Qt::white);
  DBLookupService = new QComboBox(this);
  DBLookupService->setObjectName("DBLookupService");
  DBLookupService->setAccessibleName(QStringLiteral("Service"));
  // Same band as LService; FormShow and fitServiceChoice later move both.
  DBLookupService->setGeometry(sx(500), sy(60), sx(224), 24);
  // Editable only so that the closed list can show the chosen service in its
  // own words; nothing can be typed.
  DBLookupService->setEditable(true);
  DBLookupService->lineEdit()->setReadOnly(true);
  // Watched for focus-out, when DBLookupServiceExit rewrites the text shown.
  DBLookupService->lineEdit()->installEventFilter(this);
  // activated fires only when the user picks an item, not on the changes made in code while the
  // list is filled.
  connect(DBLookupService, &QComboBox::activated, this, &TMain::DBLookupServiceCloseUp);

  ProgressBarSchTxt = new QLabel(this);
  ProgressBarSchTxt->setObjectName("ProgressBarSchTxt");
  ProgressBarSchTxt->move(sx(160), sy(492));
  ProgressBarSch = new QProgressBar(this);
  ProgressBarSch->setObjectName("ProgressBarSch");
  ProgressBarSch->setGeometry(sx(160), sy(510), sx(360), 16);
  // Hidden until begin reports a generation.
  ProgressBarSch->hide();
  ProgressBarSchTxt->hide();

  NotePratiquer = new QLabel(this);
  NotePratiquer->setObjectName("NotePratiquer");
  NotePratiquer->setAccessibleName(QStringLiteral("Practice note"));
  NotePratiquer->setPixmap(notePicture());
  NotePratiquer->adjustSize();
  // Pinned 162 from the right and 81 from the bottom of the picture; its text sits 7 further right
  // and 23 lower.
  NotePratiquer->move(VLM_MAIN->width() - 162, VLM_MAIN->height() - 81);
  TxtNotePratiquer = new QLabel(this);
  TxtNotePratiquer->setObjectName("TxtNotePratiquer");
  TxtNotePratiquer->setFont(QFont("Sans", 9, QFont::Bold));
  TxtNotePratiquer->move(VLM_MAIN->width() - 155, VLM_MAIN->height() - 58);
  // An empty note hides both the note picture and its text.
  setPracticeNote(QString());

  // The menu starts blank, with no chooser, groups or actions, until opened or GroupeButtonAffiche
  // fills it.
  hideServiceChoice();
  Boutons4Vertical();
  ButtonsEfface();
  setWindowTitle("Main menu");
  // Closing the menu ends the program, which Escape never asks for.
  widgets::setWindowEscape(this, {});
}

TMain::~TMain() = default;

// Makes three labels named after the button plus 'E', 'A' or 'C' (e.g. btExit gives btExitE,
// btExitA, btExitC), each sized to its picture; the button starts hidden.
PictureButton TMain::makeButton(const QString& name, const std::array<QPixmap, 3>& pictures) {
  PictureButton b;
  QLabel** parts[] = {&b.E, &b.A, &b.C};
  const char suffix[] = {'E', 'A', 'C'};
  for (int i = 0; i < 3; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(name + QLatin1Char(suffix[i]));
    l->setPixmap(pictures[std::size_t(i)]);
    l->resize(pictures[std::size_t(i)].size());
    *parts[i] = l;
  }
  // The normal picture is the one the keyboard reaches: Tab moves to it as
  // the mouse moves over it, Enter or Space clicks it.
  b.E->setFocusPolicy(Qt::StrongFocus);
  b.setVisible(false);
  return b;
}

// Mouse tracking delivers moves without a pressed button; the pair stored in watched_ is what
// eventFilter searches for the kind and index.
void TMain::watch(QWidget* w, int kind, int index) {
  w->setMouseTracking(true);
  w->installEventFilter(this);
  watched_.push_back({w, Watched{kind, index}});
}

// Scales reference coordinates to the picture as x * width / kRefWidth, rounded down by integer
// division; e.g. 500 on a picture kRefWidth wide stays 500.
int TMain::sx(int x) const { return x * VLM_MAIN->pixmap().width() / kRefWidth; }
int TMain::sy(int y) const { return y * VLM_MAIN->pixmap().height() / kRefHeight; }

// Role 'C' is the requester, whose groups double as its actions.
bool TMain::requester() const { return appState().role() == u'C'; }

// ---- showing

void TMain::showEvent(QShowEvent* e) {
  // Base handling first, then FormShow, so every showing reapplies the position and rereads the
  // mail settings.
  QWidget::showEvent(e);
  FormShow();
}

void TMain::FormShow() {
  AppState& s = appState();
  setWindowTitle("Main menu");
  LService->setText(" Select the service :");
  LService->adjustSize();
  // The label's width depends on its text, so it is placed after adjustSize, right-aligned 4
  // pixels before the chooser.
  LService->move(DBLookupService->x() - LService->width() - 4, LService->y());
  ProgressBarSchTxt->setText("Generates the planned requests");
  ProgressBarSchTxt->adjustSize();

  // The screen the window is on, or the primary screen when it has none yet; menuEdge receives the
  // saved edge with the screen and frame sizes.
  const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->geometry();
  const QSize frame = frameGeometry().size();
  move(menuEdge(s.GaucheFenetre, screen.width(), frame.width()),
       menuEdge(s.HautFenetre, screen.height(), frame.height()));

  // The login window is hidden once the menu shows.
  if (auto* login = windows().get<QWidget>(windowName::Login)) login->hide();
  // Mail settings are reread on every showing; a problem is only a warning and the menu stays
  // open.
  MailConfigRead mail = ReadSMTPConfig(s.CheminData);
  mailConfig() = mail.config;
  if (!mail.warning.isEmpty()) platform::dialogs().warning(mail.warning);
}

void TMain::opened(const std::vector<StatusRow>& services, bool showChoice) {
  // A copy of the rows, so the chooser's indexes keep matching services_ whatever the caller does
  // with its vector.
  services_ = services;
  {
    // Signals blocked while the list is rebuilt, so clearing and refilling it picks no service.
    QSignalBlocker block(DBLookupService);
    DBLookupService->clear();
    // Each item shows the service, its company and its rights text, separated by tabs.
    for (const StatusRow& r : services_)
      DBLookupService->addItem(r.SERVICE_NA + "\t" + r.COMPAGNY + "\t" + rightsText(r.STATUS));
    // No service is preselected: the user must pick one, which then fires activated.
    DBLookupService->setCurrentIndex(-1);
  }
  LService->setVisible(showChoice);
  DBLookupService->setVisible(showChoice);
  if (showChoice) ButtonsEfface();
  // show() runs FormShow before the groups are built; without a chooser the groups appear straight
  // after.
  show();
  if (!showChoice) GroupeButtonAffiche();
}

void TMain::leaveMenu() {
  // Blanks the menu and drops the service list.
  ButtonsEfface();
  CloseTable();
}

void TMain::hideServiceChoice() {
  LService->hide();
  DBLookupService->hide();
}

void TMain::setDatabasePath(const QString& folder) { databasePath_ = folder; }

// Sets the note's text and shows the note only when that text is not empty.
void TMain::setPracticeNote(const QString& text) {
  TxtNotePratiquer->setText(text);
  TxtNotePratiquer->adjustSize();
  NotePratiquer->setVisible(!text.isEmpty());
  TxtNotePratiquer->setVisible(!text.isEmpty());
}

// Applies the chosen service to AppState, rebuilds the groups for it, then rewrites the chooser's
// text.
void TMain::DBLookupServiceCloseUp() {
  const int i = DBLookupService->currentIndex();
  // Ignores index -1, which the list has when nothing is chosen, and any index past the end of
  // services_.
  if (i < 0 || i >= int(services_.size())) return;
  chooseService(appState(), services_[std::size_t(i)]);
  ButtonsEfface();
  GroupeButtonAffiche();
  DBLookupServiceExit();
}

void TMain::DBLookupServiceExit() {
  const int i = DBLookupService->currentIndex();
  if (i < 0 || i >= int(services_.size())) return;
  // Shows the chosen row in serviceChoiceText's words instead of the tab-joined item.
  DBLookupService->setEditText(serviceChoiceText(services_[std::size_t(i)]));
  fitServiceChoice();
}

void TMain::fitServiceChoice() {
  // The whole choice in sight, from its start: the box grows to its text,
  // leftwards once it meets the window's edge, its label before it.
  constexpr int kMargin = 8, kGap = 4;
  QLineEdit* edit = DBLookupService->lineEdit();
  // chrome is the part of the box's width the text field does not use, plus 12 spare pixels.
  const int chrome = DBLookupService->width() - edit->width() + 12;
  const int wanted = edit->fontMetrics().horizontalAdvance(edit->text()) + chrome;
  const int room = width() - 2 * kMargin - LService->width() - kGap;
  // Worked case: window 734, label 120 wide, text needing 300 gives room 594 and w 300; then x =
  // max(132, min(500, 426)) = 426, so the box shifts left and the label follows it.
  const int w = std::clamp(wanted, sx(224), std::max(sx(224), room));
  // The left edge never goes left of the label's space nor right of the reference place 500.
  const int x = std::max(kMargin + LService->width() + kGap, std::min(sx(500), width() - kMargin - w));
  DBLookupService->setGeometry(x, DBLookupService->y(), w, DBLookupService->height());
  LService->move(x - LService->width() - kGap, LService->y());
  // Scrolls the text back to its start so the service name shows first.
  edit->setCursorPosition(0);
}

// Stores the role's background bitmap path in FichierFond and returns it.
QString TMain::CouleurEcran() {
  AppState& s = appState();
  s.FichierFond = widgets::roleBitmapPath(s.CheminProgramme, s.role());
  return s.FichierFond;
}

// ---- the layout

void TMain::GroupeButtonAffiche() {
  AppState& s = appState();
  // The daily run may need a blank menu, so its callback clears the buttons only when group 1 is
  // shown; its message waits until the menu is rebuilt.
  const DailyTriggerResult daily = runDailyTrigger(s, todayJulianDay(), *this, [this] {
    if (btGroupe[0].visible()) ButtonsEfface();
  });

  // Group 1 with its first action is the starting selection.
  s.GroupeCourant = 10;
  s.ActionCourante = 1;
  const QChar role = s.role();
  for (int g = 0; g < 4; ++g) {
    LaGroupe[g]->setText(groupCaption(role, g + 1));
    // The accessible name is the caption with its line breaks collapsed into single spaces.
    btGroupe[g].name(LaGroupe[g]->text().simplified());
    btGroupe[g].setVisible(false);
    LaGroupe[g]->hide();
  }
  // All four groups were hidden above; only the role's visible groups come back, each caption
  // raised over its picture.
  for (const MenuGroup& g : visibleGroups(role)) {
    btGroupe[g.group - 1].setVisible(true);
    LaGroupe[g.group - 1]->show();
    LaGroupe[g.group - 1]->raise();
  }
  // Titles are set before layout, so SousButtonAffiche and layOutActions work with labels already
  // sized.
  SousButtonTxt();
  SousButtonAffiche();

  // Clears any leftover highlight before group 1 and action 1 light up.
  GroupeButtonExit();
  SousButtonExit();
  setStatusLine();
  highlightGroup(1);
  highlightAction(1);
  // The keyboard starts on the group highlighted, which shows already.
  focusGroup_ = 1;
  btGroupe[0].E->setFocus(Qt::TabFocusReason);
  // Told once the menu is up: the menu works without the day's generation.
  // Rows skipped by a run that went on are news, not a failure.
  if (!daily.message.isEmpty()) {
    // A failed run warns; any other run with a message, such as one that skipped rows, only
    // informs.
    if (daily.outcome == DailyTrigger::Failed)
      platform::dialogs().warning(daily.message);
    else
      platform::dialogs().information(daily.message);
  }
}

void TMain::setStatusLine() {
  txtStatut->setText(statusText(appState()));
  txtStatut->adjustSize();
  // Just under the title band and centred with a 50-pixel shift: a 200-wide text goes to x (734 -
  // 200) / 2 + 50 = 317, the bevel 10 wider on each side.
  const int top = sy(84) + 11;
  const int left = (VLM_MAIN->width() - txtStatut->width()) / 2 + 50;
  txtStatut->move(left, top);
  BevelStatut->setGeometry(left - 10, top - 2, txtStatut->width() + 20, txtStatut->height() + 4);
  BevelStatut->show();
  txtStatut->show();
}

// For staff the key is GroupeCourant + a + 1, e.g. group 30 gives 31, 32, 33 and empty titles from
// 34 on; a requester gets its three fixed actions whatever the group.
void TMain::SousButtonTxt() {
  const AppState& s = appState();
  for (int a = 0; a < 7; ++a) {
    const ActionText* t = nullptr;
    if (requester())
      t = a < 3 ? &kRequesterActions[a] : nullptr;
    else
      t = staffAction(s.GroupeCourant + a + 1);
    laAction[a]->setText(t ? QString::fromLatin1(t->title) : QString());
    btAction[a].name(laAction[a]->text().simplified());
    laActionTxt[a]->setText(t ? QString::fromLatin1(t->description) : QString());
    laAction[a]->adjustSize();
    laActionTxt[a]->adjustSize();
  }
}

void TMain::SousButtonAffiche() {
  const AppState& s = appState();
  const QChar role = s.role();
  for (int a = 0; a < 7; ++a) {
    btAction[a].setVisible(false);
    laAction[a]->hide();
    laActionTxt[a]->hide();
  }
  // Only a director on group 1 uses the five-row layout.
  fiveRows_ = role == u'D' && s.GroupeCourant == 10;
  if (fiveRows_)
    Boutons5Vertical();
  else
    Boutons4Vertical();
  if (role == u'C') {
    // A requester's groups are his actions: their titles show as text.
    for (int a = 0; a < 3; ++a) {
      laAction[a]->show();
      laActionTxt[a]->show();
    }
  } else {
    // Only the actions listed for the current group are shown, each at its one-based index.
    for (const MenuGroup& g : visibleGroups(role)) {
      if (g.group * 10 != s.GroupeCourant) continue;
      for (const MenuAction& m : g.actions) {
        btAction[m.action - 1].setVisible(true);
        laAction[m.action - 1]->show();
        laActionTxt[m.action - 1]->show();
      }
    }
  }
  layOutActions();
}

// Places 5 and 6 are in the second column in both layouts. In five rows kFiveOrder gives the row
// of a place, e.g. place 7 is the third row at (210, 273); in four rows places 1 to 4 map to their
// rows. Any other place returns (0, 0).
QPoint TMain::actionPlace(int place) const {
  if (place == 6) return {sx(kSecondColumn), sy(kFourTop[0])};
  if (place == 5) return {sx(kSecondColumn), sy(kFourTop[1])};
  if (fiveRows_) {
    for (int i = 0; i < 5; ++i)
      if (kFiveOrder[i] == place) return {sx(kFiveLeft[i]), sy(kFiveTop[i])};
  } else if (place >= 1 && place <= 4) {
    return {sx(kFourLeft[place - 1]), sy(kFourTop[place - 1])};
  }
  return {};
}

// Puts pictures 1 to 6 at their own places in four rows; the titles move later in layOutActions.
void TMain::Boutons4Vertical() {
  fiveRows_ = false;
  for (int place = 1; place <= 6; ++place) {
    const QPoint p = actionPlace(place);
    btAction[place - 1].place(p.x(), p.y());
  }
}

void TMain::Boutons5Vertical() {
  fiveRows_ = true;
  for (int place = 1; place <= 7; ++place) {
    const QPoint p = actionPlace(place);
    btAction[place - 1].place(p.x(), p.y());
  }
}

void TMain::Boutons4ou5relatif() { layOutActions(); }

// Each shown action goes to its place (some roles show an action in another
// one's place); titles stand 40 right of the picture, descriptions 18 below.
void TMain::layOutActions() {
  const AppState& s = appState();
  const QChar role = s.role();
  // Action n defaults to place n; each action listed for the current group overrides it with its
  // own place.
  std::array<int, 7> place{1, 2, 3, 4, 5, 6, 7};
  for (const MenuGroup& g : visibleGroups(role))
    if (g.group * 10 == s.GroupeCourant)
      for (const MenuAction& m : g.actions) place[std::size_t(m.action - 1)] = m.place;
  for (int a = 0; a < 7; ++a) {
    const QPoint p = actionPlace(place[std::size_t(a)]);
    btAction[a].place(p.x(), p.y());
    laAction[a]->move(p.x() + 40, p.y());
    laActionTxt[a]->move(p.x() + 40, p.y() + 18);
    // Texts are raised so they draw over any picture they overlap.
    for (QWidget* w : {static_cast<QWidget*>(laAction[a]), static_cast<QWidget*>(laActionTxt[a])}) w->raise();
  }
}

// Returns all groups and actions to their plain pictures and colours.
void TMain::GroupeButtonExit() {
  for (int g = 0; g < 4; ++g) {
    btGroupe[g].A->hide();
    setColour(LaGroupe[g], kCaption);
  }
  SousButtonExit();
}

void TMain::SousButtonExit() {
  for (int a = 0; a < 7; ++a) {
    btAction[a].A->hide();
    setColour(laAction[a], kTitle);
  }
}

void TMain::highlightGroup(int group) {
  // Ignores numbers outside 1 to 4 and groups the role does not show.
  if (group < 1 || group > 4 || !btGroupe[group - 1].visible()) return;
  btGroupe[group - 1].A->show();
  btGroupe[group - 1].A->raise();
  setColour(LaGroupe[group - 1], kCaptionLit);
  LaGroupe[group - 1]->raise();
}

void TMain::highlightAction(int action) {
  if (action < 1 || action > 7) return;
  // A requester's action pictures are hidden, so only its title lights up.
  if (btAction[action - 1].visible() && !requester()) {
    btAction[action - 1].A->show();
    btAction[action - 1].A->raise();
  }
  setColour(laAction[action - 1], kTitleLit);
}

// Hides everything except the chooser, the background and the small buttons, then returns to four
// rows with picture 6 back at its four-row place.
void TMain::ButtonsEfface() {
  txtStatut->hide();
  BevelStatut->hide();
  for (int g = 0; g < 4; ++g) {
    btGroupe[g].setVisible(false);
    LaGroupe[g]->hide();
  }
  for (int a = 0; a < 7; ++a) {
    btAction[a].setVisible(false);
    laAction[a]->hide();
    laActionTxt[a]->hide();
  }
  fiveRows_ = false;
  const QPoint six = actionPlace(6);
  btAction[5].place(six.x(), six.y());
}

// ---- mouse

void TMain::GroupeMouseMove(int group) {
  AppState& s = appState();
  // While a click holds one group, hovering another changes nothing; hovering the current group is
  // ignored too, so the actions are not rebuilt on every move.
  if (s.GroupeVerrouille != 0 && s.GroupeVerrouille != group) return;
  if (s.GroupeCourant == group * 10) return;
  s.GroupeCourant = group * 10;
  s.ActionCourante = 0;
  GroupeButtonExit();
  highlightGroup(group);
  // For a requester the group is the action, so group 2 selects action 2 and lights its title.
  if (requester()) {
    s.ActionCourante = group;
    highlightAction(group);
  } else {
    SousButtonTxt();
    SousButtonAffiche();
  }
}

void TMain::GroupeClick(int group) {
  AppState& s = appState();
  // A requester's click dispatches at once: group 2 sets GroupeCourant 20 and action 2, key 22,
  // its second action. Both values are set again because GroupeMouseMove returns early under a
  // held group or when the group is already current.
  if (requester()) {
    GroupeMouseMove(group);
    s.GroupeCourant = group * 10;
    s.ActionCourante = group;
    AppelEcrans();
    return;
  }
  // Clicking the held group again releases it and hides its clicked picture.
  if (s.GroupeVerrouille == group) {
    s.GroupeVerrouille = 0;
    btGroupe[group - 1].C->hide();
    return;
  }
  s.GroupeVerrouille = group;
  // Only the held group shows its clicked picture, and only when that group is shown.
  for (int g = 0; g < 4; ++g) btGroupe[g].C->setVisible(g == group - 1 && btGroupe[g].visible());
  btGroupe[group - 1].C->raise();
  LaGroupe[group - 1]->raise();
  // The mouse is over the group it fixed: its actions show as on the next move.
  GroupeMouseMove(group);
}

void TMain::ActionMouseMove(int action) {
  AppState& s = appState();
  // Repeated moves over the same action do nothing.
  if (s.ActionCourante == action) return;
  s.ActionCourante = action;
  SousButtonExit();
  highlightAction(action);
  // For a requester, actions 1 to 3 are its groups, so the matching group lights too and
  // GroupeCourant follows.
  if (requester() && action <= 3) {
    s.GroupeCourant = action * 10;
    for (int g = 0; g < 4; ++g) {
      btGroupe[g].A->hide();
      setColour(LaGroupe[g], kCaption);
    }
    highlightGroup(action);
  }
}

void TMain::ActionClick(int action) {
  // The hover makes the clicked action current first, so AppelEcrans adds up the right key.
  ActionMouseMove(action);
  AppelEcrans();
}

void TMain::FondMouseMove() {
  // Leaving the actions for the background clears the current action; the group stays.
  appState().ActionCourante = 0;
  SousButtonExit();
}

// ---- keyboard

// The service choice, then each group with its actions in the order of the
// role's menu, then the help, minimise and exit pictures: the same round
// whatever group shows, each action reached by showing its group first.
std::vector<TMain::KeyStop> TMain::keyStops() const {
  std::vector<KeyStop> stops;
  if (DBLookupService->isVisible()) stops.push_back({DBLookupService});
  for (const MenuGroup& g : visibleGroups(appState().role())) {
    if (!btGroupe[g.group - 1].visible()) continue;
    stops.push_back({btGroupe[g.group - 1].E, g.group});
    if (requester()) continue;  // a requester's groups are his actions
    // Every action of every group is a stop, so one action widget can appear under several groups;
    // currentKeyStop tells them apart with focusGroup_.
    for (const MenuAction& a : g.actions) stops.push_back({btAction[a.action - 1].E, g.group, a.action});
  }
  // Help, minimise and exit end the round.
  for (const PictureButton* b : {&btHelp, &btMinimize, &btExit}) stops.push_back({b->E});
  return stops;
}

int TMain::currentKeyStop(const std::vector<KeyStop>& stops) const {
  const QWidget* f = focusWidget();
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const KeyStop& s = stops[i];
    // A stop matches when it or a widget inside it has focus; an action stop also needs its group
    // to equal focusGroup_. Returns -1 when nothing matches.
    if (f != s.widget && !(f && s.widget->isAncestorOf(f))) continue;
    if (s.action == 0 || s.group == focusGroup_) return static_cast<int>(i);
  }
  return -1;
}

void TMain::focusKeyStop(const KeyStop& stop, bool next) {
  const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
  AppState& s = appState();
  if (stop.group) {
    // A group fixed by a click lets the keyboard show another one.
    if (s.GroupeVerrouille != 0 && s.GroupeVerrouille != stop.group) {
      s.GroupeVerrouille = 0;
      for (const PictureButton& g : btGroupe) g.C->hide();
    }
    // Through the group's picture: the focus never rests on an action being
    // hidden as the group's own show. Shown here, not left to the focus
    // event, which an inactive window does not get.
    btGroupe[stop.group - 1].E->setFocus(reason);
    GroupeMouseMove(stop.group);
    focusGroup_ = stop.group;
  }
  // The stop's own widget takes focus after its group shows; for an action stop, the hover then
  // makes it current.
  stop.widget->setFocus(reason);
  if (stop.action) ActionMouseMove(stop.action);
}

bool TMain::focusNextPrevChild(bool next) {
  const std::vector<KeyStop> stops = keyStops();
  if (stops.empty()) return QWidget::focusNextPrevChild(next);
  const QWidget* f = focusWidget();
  if (f && f != this && !f->isVisible()) {
    // An action hidden under the focus (the mouse showed another group):
    // the window keeps it until the next key.
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  const int n = static_cast<int>(stops.size());
  const int at = currentKeyStop(stops);
  // Wraps at both ends: with 5 stops, Shift+Tab from stop 0 goes to (0 + 4) % 5 = 4; with no
  // current stop, Tab starts at the first and Shift+Tab at the last.
  const int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
  focusKeyStop(stops[static_cast<std::size_t>(to)], next);
  return true;
}

bool TMain::eventFilter(QObject* o, QEvent* e) {
  // Focus leaving the chooser's text field restores the chosen service's words.
  if (o == DBLookupService->lineEdit() && e->type() == QEvent::FocusOut) DBLookupServiceExit();
  // Gaining focus counts as a hover, so keyboard focus highlights as the mouse does.
  const bool move = e->type() == QEvent::MouseMove || e->type() == QEvent::Enter || e->type() == QEvent::FocusIn;
  bool click =
      e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Return, Enter and Space act as a left click on the watched picture.
    click = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  }
  // Any other event passes on untouched.
  if (!move && !click) return QWidget::eventFilter(o, e);
  // Each widget is watched once, in the constructor, so the first match is the only one.
  for (const auto& [w, what] : watched_) {
    if (w != o) continue;
    switch (what.kind) {
      case kGroup:
        click ? GroupeClick(what.index) : GroupeMouseMove(what.index);
        break;
      case kAction:
        // Keyboard focus on an action ties focus to the current group, which currentKeyStop needs
        // to tell repeated action stops apart.
        if (e->type() == QEvent::FocusIn) focusGroup_ = appState().GroupeCourant / 10;
        click ? ActionClick(what.index) : ActionMouseMove(what.index);
        break;
      case kBackground:
        if (move) FondMouseMove();
        break;
      case kExit:
        if (click) btExitClick();
        break;
      case kMinimize:
        if (click) btMinimizeClick();
        break;
      case kHelp:
        if (click) btHelpClick();
        break;
    }
    // Clicks and keys are consumed; moves, enters and focus also reach the widget.
    return click;
  }
  return QWidget::eventFilter(o, e);
}

// close() runs closeEvent, which saves the settings and ends the program.
void TMain::btExitClick() { close(); }

void TMain::btMinimizeClick() { minimizeApplication(); }

void TMain::btHelpClick() { widgets::showHelp(); }

// ---- the dispatcher

void TMain::AppelEcrans() {
  const AppState& s = appState();
  // The key is the group's tens plus the action, e.g. 20 + 3 = 23.
  dispatch(s.GroupeCourant + s.ActionCourante);
}

QWidget* TMain::dispatchTarget(const DispatchRow& row) {
  // Reuses the registry's window unless the row asks for a new one, which is then deleted when
  // closed; null when none can be had.
  if (!row.anew) return windows().get<QWidget>(row.window);
  auto* w = qobject_cast<QWidget*>(windows().create(row.window));
  if (w) w->setAttribute(Qt::WA_DeleteOnClose);
  return w;
}

void TMain::dispatch(int key) {
  // A second click while the first one's window opens, or once the menu
  // has hidden for it, dispatches nothing.
  if (dispatching_ || !isVisible()) return;
  // The Done guard clears the flag on every return below.
  dispatching_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{dispatching_};

  AppState& s = appState();
  // The menu's position is saved so FormShow can put it back at the next showing.
  s.CodeEcran = 0;
  s.HautFenetre = y();
  s.GaucheFenetre = x();
  const auto row = dispatchRow(s.role(), key);
  // A key with no row for the role does nothing.
  if (!row) return;

  // The units digit picks the picture, e.g. key 23 shows btAction[2]'s clicked picture while the
  // dispatch runs; HideClicked hides it on any return.
  const int action = key % 10;
  const PictureButton* clicked = requester() || action < 1 || action > 7 ? nullptr : &btAction[action - 1];
  if (clicked && clicked->visible()) {
    clicked->C->show();
    clicked->C->raise();
  }
  struct HideClicked {
    const PictureButton* b;
    ~HideClicked() {
      if (b) b->C->hide();
    }
  } hideClicked{clicked};

  switch (row->gate) {
    case DispatchGate::MessengerVersion:
      // The gate can stop the dispatch with a warning before any window opens.
      if (auto warning = messengerVersionWarning(s.CheminData)) {
        platform::dialogs().warning(*warning);
        return;
      }
      break;
    case DispatchGate::Maintenance:
      // Maintenance runs its own flow and returns without opening the row's window.
      maintenance();
      return;
    case DispatchGate::OnlineForms:
      // When onlineFormsReady returns false, which it is given openMailSetup to offer, the
      // dispatch stops.
      if (!onlineFormsReady(s.CheminData, [this] { openMailSetup(); })) return;
      break;
    case DispatchGate::None:
      break;
  }
  if (row->modal) {  // the mail-server settings; the menu stays
    openMailSetup();
    return;
  }

  // Hand-over values go into AppState before the window is made or fetched.
  applyHandOver(*row, s);
  QWidget* target = dispatchTarget(*row);
  if (!target) return;  // that window is not built: the menu stays
  // The target prepares its tables for the key and role when it has that step.
  if (auto* prepared = dynamic_cast<MenuTarget*>(target)) prepared->prepareForMenu(key);
  // Online forms open at the menu's own place.
  if (row->gate == DispatchGate::OnlineForms) target->move(x(), y());
  target->show();
  // The menu hides once the target shows; while it is hidden, dispatch refuses any further key.
  hide();
}

// The mail-server settings window: a new one at the menu's place plus 185
// right and 131 down, modal. False when that window is not built.
bool TMain::openMailSetup() {
  // Looked up as the administrator's row for kMailSetupKey whatever the current role; exec blocks
  // until the dialog closes.
  const auto row = dispatchRow(u'A', kMailSetupKey);
  auto* dialog = row ? qobject_cast<QDialog*>(dispatchTarget(*row)) : nullptr;
  if (!dialog) return false;
  dialog->move(x() + 185, y() + 131);
  dialog->exec();
  return true;
}

TMain::StructureToolRun& TMain::structureToolRun() {
  // One function object for the whole run, returned by reference so it can be replaced;
  // CallStruExec calls it only when it holds a callable.
  static StructureToolRun run = [](const QString& tool, const QString& cheminData) {
    // Waited for with the event loop running, so the windows repaint and
    // the busy notice shows; the caller's modal notice keeps the menu
    // from being used meanwhile.
    QProcess p;
    QEventLoop wait;
    QObject::connect(&p, &QProcess::finished, &wait, &QEventLoop::quit);
    // Arguments are the word stru and the data folder; if the tool cannot start, the loop is
    // skipped and the call returns at once.
    p.start(tool, {QStringLiteral("stru"), cheminData});
    if (p.waitForStarted()) wait.exec();
  };
  return run;
}

void TMain::CallStruExec() {
  const AppState& s = appState();
  const auto tool = structureToolPath(s.DisqueLocal);
  if (!tool) return;
  const QString tools = QFileInfo(*tool).absolutePath();
  QString fault;
  // A failure to write the tool's settings is reported, but the run goes on.
  if (!velm::maintenance::writeToolSettings(tools, s.CheminData, &fault)) platform::dialogs().error(fault);
  platform::dialogs().information(kMaintenanceWarning);
  // A structure file of an earlier run must not pass for the tool's.
  if (auto old = structureFile(s.CheminData)) QFile::remove(*old);
  {
    widgets::BusyCursor busy;
    // The menu says why it waits, and nothing in it can be started again
    // until the tool has ended: the notice is modal over it.
    QProgressDialog running(kStructureToolRunning, QString(), 0, 0, this);
    running.setObjectName(QStringLiteral("StructureToolRunning"));
    running.setWindowTitle(windowTitle());
    running.setCancelButton(nullptr);
    running.setMinimumDuration(0);
    running.setWindowModality(Qt::WindowModal);
    running.show();
    // The notice and the busy cursor end with this block, after the tool has finished.
    if (structureToolRun()) structureToolRun()(*tool, s.CheminData);
  }
  // Repainted straight away to clear what the notice covered.
  repaint();
  // The copy beside the program; a program folder we may not write to keeps
  // the one it has.
  if (auto stru = structureFile(s.CheminData)) {
    // STRU.TXT beside the program, joined by childPath, or appended to the folder path when it
    // gives no result.
    const QString copy = platform::childPath(s.CheminProgramme, u"STRU.TXT")
                             .value_or(s.CheminProgramme + QStringLiteral("STRU.TXT"));
    // Copied to a .new file first, so the old copy is removed only once a new one exists; a failed
    // rename drops the .new file.
    const QString tmp = copy + QStringLiteral(".new");
    QFile::remove(tmp);
    if (QFile::copy(*stru, tmp)) {
      QFile::remove(copy);
      if (!QFile::rename(tmp, copy)) QFile::remove(tmp);
    }
  }
}

void TMain::maintenance() {
  AppState& s = appState();
  const auto tool = structureToolPath(s.DisqueLocal);
  if (!tool) {
    platform::dialogs().warning(missingToolText(s.DisqueLocal));
    return;
  }
  // Drops the menu's service list before every window's tables close.
  CloseTable();
  // The structure tool and the maintenance window need every table free,
  // those the program's closed windows still hold too. A window still at
  // work keeps its own, and the maintenance names it.
  closeWindowTables(true);
  CallStruExec();
  // The maintenance window runs only when the tool produced a structure file.
  if (auto stru = structureFile(s.CheminData)) {
    if (auto* form = windows().get<QDialog>(windowName::MaintenanceForm)) form->exec();
    ButtonsEfface();
    hideServiceChoice();
    // The structure file is deleted afterwards unless developerMarker finds the program folder
    // marked.
    if (!developerMarker(s.CheminProgramme)) QFile::remove(*stru);
  } else {
    platform::dialogs().information(noStructureFileText(s.CheminData));
  }
  // The user logs in again.
  DBLookupService->clear();
  ButtonsEfface();
  // Back to the login: the menu hides with its service list empty.
  if (auto* login = windows().get<QWidget>(windowName::Login)) login->show();
  hide();
}

// ---- generation progress

bool TMain::menuVisible() const { return isVisible(); }

void TMain::begin(int maximum, const QString& text) {
  // Range 0 to maximum, starting at 0; step adds one per call.
  ProgressBarSch->setRange(0, maximum);
  ProgressBarSch->setValue(0);
  ProgressBarSchTxt->setText(text);
  ProgressBarSchTxt->adjustSize();
  ProgressBarSch->show();
  ProgressBarSchTxt->show();
  // Painted now, without running the event loop: no click is taken while
  // the generation runs.
  ProgressBarSchTxt->repaint();
  ProgressBarSch->repaint();
}

void TMain::step() {
  // Each step repaints at once, because the event loop does not run meanwhile.
  ProgressBarSch->setValue(ProgressBarSch->value() + 1);
  ProgressBarSch->repaint();
}

void TMain::end() {
  // Hides the bar and its text until the next begin.
  ProgressBarSch->hide();
  ProgressBarSchTxt->hide();
}

// ---- closing

void TMain::CloseTable() {
  // The login's tables open for each read and close again; what the menu
  // keeps open is the service list of its choice.
  services_.clear();
  // Signals blocked so that emptying the list picks no service.
  QSignalBlocker block(DBLookupService);
  DBLookupService->clear();
}

void TMain::closeEvent(QCloseEvent* e) {
  // Base handling first; FormClose then saves and ends the program.
  QWidget::closeEvent(e);
  FormClose();
}

void TMain::FormClose() {
  // Runs once, so a second close cannot repeat the save.
  if (closing_) return;
  closing_ = true;
  AppState& s = appState();
  // Frame geometry, title bar included, so the saved place is where the window itself stood.
  MenuGeometry g;
  g.maximized = isMaximized();
  g.top = frameGeometry().y();
  g.left = frameGeometry().x();
  g.height = frameGeometry().height();
  g.width = frameGeometry().width();
  // The user card's all-workplaces check, when that card is built.
  std::optional<bool> localisationAll;
  if (auto* card = windows().as<AllWorkplacesChoice>(windowName::ClientFiche))
    localisationAll = card->LocalisationAll();
  writeClosingSettings(s, g, localisationAll);
  // Settings are written before the tables close and the program ends.
  CloseTable();
  endProgram();
}

}  // namespace velm::shell
