#include "shell/ui/TLogin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "platform/identity.h"
#include "shell/core/AppState.h"
#include "shell/core/Language.h"
#include "shell/core/Login.h"
#include "shell/core/MainMenu.h"
#include "shell/core/Practice.h"
#include "shell/core/TableLoginStore.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/Look.h"
#include "shell/ui/Notices.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TChoisirLangue.h"
#include "shell/ui/TMain.h"
#include "widgets/hints.h"
#include "widgets/mailhelp.h"

namespace velm::shell {

namespace {

TMain* mainWindow() { return windows().get<TMain>(windowName::Main); }

}  // namespace

TLogin::TLogin(QWidget* parent) : QWidget(parent) {
  setObjectName(windowName::Login);
  storeFactory_ = [](const QString& folder) { return std::make_unique<TableLoginStore>(folder); };

  ImageFond = new QLabel(this);
  ImageFond->setPixmap(titlePicture(QSize(460, 120), 20, false));
  ImageFond->setObjectName("ImageFond");
  ImageFond->setAccessibleName(QStringLiteral("Velmorant"));
  LBienvenue = new QLabel(this);
  L_Liste = new QLabel(this);
  L_L_Name = new ClickLabel(this);
  L_L_Name->setObjectName("L_L_Name");
  L_Comp = new ClickLabel(this);
  L_Comp->setObjectName("L_Comp");
  ComboClient = new QComboBox(this);
  ComboClient->setObjectName("ComboClient");
  ComboClient->setMinimumWidth(360);
  L_Password = new QLabel(this);
  EPassword = new QLineEdit(this);
  EPassword->setObjectName("EPassword");
  EPassword->setEchoMode(QLineEdit::Password);
  btOK = new QPushButton(this);
  btOK->setObjectName("btOK");
  btPratiquer = new QPushButton(this);
  btPratiquer->setObjectName("btPratiquer");
  btPratiquer->hide();
  btNewUser = new QPushButton(this);
  btNewUser->setObjectName("btNewUser");
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);

  auto* order = new QHBoxLayout;
  order->addWidget(L_Liste);
  order->addWidget(L_L_Name);
  order->addWidget(L_Comp);
  order->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btPratiquer);
  buttons->addWidget(btNewUser);
  buttons->addStretch();
  buttons->addWidget(btOK);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(ImageFond);
  layout->addWidget(LBienvenue);
  layout->addLayout(order);
  layout->addWidget(ComboClient);
  layout->addWidget(L_Password);
  layout->addWidget(EPassword);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  connect(ComboClient, &QComboBox::activated, this, &TLogin::ComboClientCloseUp);
  connect(btOK, &QPushButton::clicked, this, &TLogin::btOKClick);
  connect(btPratiquer, &QPushButton::clicked, this, &TLogin::btPratiquerClick);
  connect(btNewUser, &QPushButton::clicked, this, &TLogin::btNewUserClick);
  connect(L_L_Name, &ClickLabel::clicked, this, &TLogin::L_L_NameClick);
  connect(L_Comp, &ClickLabel::clicked, this, &TLogin::L_CompClick);
  // The edit turns typed letters to upper case, inside the code page.
  connect(EPassword, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int cursor = EPassword->cursorPosition();
    EPassword->setText(cp1252::upperText(text));
    EPassword->setCursorPosition(cursor);
  });
  EPassword->installEventFilter(this);
  ComboClient->installEventFilter(this);
  widgets::installHelpKey(this, QStringLiteral("start"));

  // Creation.
  appState().StatutUsager = QStringLiteral("C");
  ComboClient->setCurrentIndex(-1);
}

LoginStore& TLogin::store() {
  const QString folder = appState().CheminData;
  if (!store_ || storeFolder_ != folder) {
    store_ = storeFactory_(folder);
    storeFolder_ = folder;
  }
  return *store_;
}

void TLogin::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TLogin::FormShow() {
  AppState& s = appState();
  widgets::HintDisplay::instance().route(StatusBar);
  if (!s.ModeReseau) return;

  const schema::RuleResult<ShowResult> shown = prepareShow(s, store(), [] {
    if (auto* card = windows().get<QDialog>(windowName::Enregistrement)) card->exec();
  });
  TChoisirLangue::SetLangue(s.NoLangue, kKindLogin);
  if (shown && shown->endProgram) {
    showNotices(shown->notices);
    ending_ = true;
    endProgram();
    return;
  }

  LBienvenue->setText(
      "If your name is not on the list, click on the button\r\n\"Create user\" and edit your client "
      "information.");
  setWindowTitle("Login");
  L_Liste->setText("Display by : ");
  L_L_Name->setText("name, first name");
  L_Comp->setText("Company");
  L_Password->setText("Password :");
  // Named for assistive technology by what they hold.
  L_Password->setBuddy(EPassword);
  ComboClient->setAccessibleName(QStringLiteral("User"));
  btPratiquer->setText("&Practice");
  btNewUser->setText("&Create user");
  btOK->setText("&OK");
  widgets::setHint(btPratiquer, "| To practice without modifying the network data.");
  widgets::setHint(btNewUser, "| Create a new user in Velmorant.");
  widgets::setHint(btOK, "| To use Velmorant.");
  widgets::setHint(L_L_Name, "List by last name, first name| List by last name, first name.");
  widgets::setHint(L_Comp, "List by company| List by company.");
  widgets::setHint(ComboClient, "Select| Select your name in the list.");

  if (auto* m = mainWindow()) m->hideServiceChoice();
  s.UsagerWindows = platform::userName();
  s.NomOrdinateur = platform::computerName();
  setDatabasePaths(s.CheminData);
  // On a table that cannot be read the window stays: the list is empty and
  // practice mode leads to another folder.
  btPratiquer->setVisible(shown ? shown->practiceAvailable : practiceOffer(s).any());
  if (shown) showNotices(shown->notices);
  if (!shown) {
    showFault(loginFault(shown.fault(), s));
    people_.clear();
    applyListOrder();
  }
  if (!shown || !loadList()) {
    ComboClient->setFocus();
    return;
  }
  ComboClient->setCurrentIndex(-1);
  if (!s.NoClientChoisi.isEmpty()) {
    for (int i = 0; i < int(people_.size()); ++i) {
      if (people_[i].CLIENT_NUM == s.NoClientChoisi) {
        ComboClient->setCurrentIndex(i);
        QApplication::processEvents();
        ComboClientCloseUp();
        return;
      }
    }
  }
  ComboClient->setFocus();
}

bool TLogin::loadList() {
  auto people = loadPeople(store(), appState().ListeParNom);
  people_ = people ? std::move(people.value()) : std::vector<ClientRow>();
  applyListOrder();
  if (!people) showFault(loginFault(people.fault(), appState()));
  return bool(people);
}

void TLogin::applyListOrder() {
  const bool byName = appState().ListeParNom;
  const QString picked = currentPerson() ? currentPerson()->CLIENT_NUM : QString();
  people_ = sortedClients(std::move(people_), byName);
  QSignalBlocker block(ComboClient);
  ComboClient->clear();
  int current = -1;
  for (int i = 0; i < int(people_.size()); ++i) {
    ComboClient->addItem(listText(people_[i], byName));
    if (!picked.isEmpty() && people_[i].CLIENT_NUM == picked) current = i;
  }
  ComboClient->setCurrentIndex(current);
  ComboClient->setStyleSheet(byName ? "color: rgb(64, 0, 0)" : "color: navy");
  QFont bold = L_L_Name->font(), plain = L_L_Name->font();
  bold.setBold(true);
  plain.setBold(false);
  L_L_Name->setFont(byName ? bold : plain);
  L_Comp->setFont(byName ? plain : bold);
  adjustSize();
}

std::optional<ClientRow> TLogin::currentPerson() const {
  const int i = ComboClient->currentIndex();
  if (i < 0 || i >= int(people_.size())) return std::nullopt;
  return people_[static_cast<std::size_t>(i)];
}

void TLogin::ComboClientCloseUp() {
  const auto person = currentPerson();
  if (!person) return;
  if (!succeeded(pickPerson(appState(), store(), *person))) {
    ComboClient->setCurrentIndex(-1);
    return;
  }
  if (auto* m = mainWindow()) m->hideServiceChoice();
  EPassword->clear();
  EPassword->setFocus();
}

void TLogin::btOKClick() {
  AppState& s = appState();
  if (auto* m = mainWindow()) m->hideServiceChoice();
  const schema::RuleResult<LoginResult> result =
      pressOk(s, store(), ComboClient->currentText(), currentPerson(), EPassword->text());
  if (result) showNotices(result->notices);
  if (!succeeded(result) || !result->admitted) {
    if (currentPerson()) {
      EPassword->setFocus();
      EPassword->selectAll();
    }
    return;
  }
  // An organisation without any service: its administrator creates the first.
  if (s.StatutUsager == QLatin1String("A") && s.sharedDataInUse())
    if (auto* offer = windows().as<FirstServiceOffer>(windowName::Services_2)) offer->offerFirstService();
  if (auto* m = mainWindow()) {
    m->opened(result->services, result->showServiceChoice);
    m->show();
    hide();
  }
}

void TLogin::btPratiquerClick() {
  if (auto* w = windows().get<QDialog>(windowName::Pratique)) w->exec();
}

void TLogin::btNewUserClick() {
  AppState& s = appState();
  ComboClient->setCurrentIndex(-1);
  s.EcranAppelant = windowName::Login;
  s.StatutUsager = QStringLiteral("C");
  s.ModeFiche = QStringLiteral("N");
  // The login comes back when the card closes, its list read again with the
  // new person in it.
  if (showWindow(windowName::ClientFiche)) hide();
}

void TLogin::L_L_NameClick() {
  appState().ListeParNom = true;
  applyListOrder();
}

void TLogin::L_CompClick() {
  appState().ListeParNom = false;
  applyListOrder();
}

schema::Outcome TLogin::resetForDataFolder() {
  const bool byName = L_L_Name->font().bold();
  auto people = loadPeople(store(), byName);
  people_ = people ? std::move(people.value()) : std::vector<ClientRow>();
  QSignalBlocker block(ComboClient);
  ComboClient->clear();
  for (const ClientRow& p : people_) ComboClient->addItem(listText(p, byName));
  ComboClient->setCurrentIndex(-1);
  ComboClient->setFocus();
  EPassword->clear();
  if (!people) return people.fault();
  return {};
}

void TLogin::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  // The login is the main window: closing it ends the program.
  if (!ending_) {
    ending_ = true;
    endProgram();
  }
}

bool TLogin::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
  const int key = static_cast<QKeyEvent*>(e)->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (o == EPassword && enter) {
    btOKClick();
    return true;
  }
  if (o == EPassword && key == Qt::Key_Escape) {
    if (platform::dialogs().question("Are you sure you want to quit?", QString())) {
      ending_ = true;
      endProgram();
    }
    return true;
  }
  if (o == ComboClient && enter) {
    focusNextChild();
    return true;
  }
  if (o == ComboClient && key == Qt::Key_Escape) {
    ComboClient->setCurrentIndex(-1);
    return true;
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace velm::shell
