#include "shell/ui/TLogin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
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
#include "widgets/datagrid.h"
#include "widgets/hints.h"
#include "widgets/mailhelp.h"
#include "widgets/redx.h"
#include "widgets/windowkeys.h"
#include "xbase/dataset.h"

namespace velm::shell {

namespace {

TMain* mainWindow() { return windows().get<TMain>(windowName::Main); }

// The people as the list shows them: each row's text in the list's layout,
// the column the rows are sorted by searched as the user types.
class PeopleModel : public widgets::DatasetModel {
 public:
  PeopleModel(widgets::DataLink* link, bool byName)
      : DatasetModel(link, {{QString::fromLatin1(byName ? "L_NAME" : "COMPAGNY"), QStringLiteral("User"), 60}},
                     nullptr, widgets::LookupCombo::kScreenRows),
        byName_(byName) {
    setLineFields(byName ? QStringList{"L_NAME", "F_NAME", "COMPAGNY"} : QStringList{"COMPAGNY", "F_NAME", "L_NAME"});
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return DatasetModel::data(index, role);
    const xbase::Row* row = rowAt(index.row());
    if (!row || !link() || !link()->active()) return QString();
    return listText(clientRowOf(link()->dataset()->table(), *row), byName_);
  }

  // A typed name is compared with the whole line the list shows.
  QString lineOf(const xbase::RowView& row) const override {
    if (!link() || !link()->active()) return {};
    return listText(clientRowOf(link()->dataset()->table(), row), byName_);
  }

 private:
  bool byName_;
};

}  // namespace

TLogin::TLogin(QWidget* parent) : QWidget(parent), marks_(std::make_unique<widgets::RedXMarks>()) {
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
  ComboClient = new widgets::LookupCombo(this);
  ComboClient->setObjectName("ComboClient");
  ComboClient->setMinimumWidth(360);
  // Named for assistive technology by what it holds, its text field too.
  ComboClient->setAccessibleName(QStringLiteral("User"));
  ComboClient->lineEdit()->setAccessibleName(QStringLiteral("User"));
  // One column, the list's text: no title over it.
  ComboClient->grid()->horizontalHeader()->hide();
  ComboClient->grid()->horizontalHeader()->setStretchLastSection(true);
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
  // A name that matches nobody is marked beside the box.
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(ComboClient, 1);
  QLabel* noName = marks_->attach(ComboClient, QStringLiteral("XClient"));
  noName->setAccessibleName(QStringLiteral("No such name"));
  nameRow->addWidget(noName);
  layout->addLayout(nameRow);
  // The list's order under the list: Tab, which starts in the name box,
  // reaches the choices before the password and OK.
  layout->addLayout(order);
  layout->addWidget(L_Password);
  layout->addWidget(EPassword);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  connect(ComboClient, &QComboBox::activated, this, &TLogin::ComboClientCloseUp);
  // A name found by typing is picked on Enter or on leaving the box; a
  // choice in the drop-down, already picked as it was clicked, is not again.
  connect(ComboClient, &widgets::LookupCombo::closeUp, this, [this](bool changed) {
    const widgets::DatasetModel* m = ComboClient->lookupModel();
    if (changed && m && m->recnoAt(ComboClient->currentIndex()) != pickedRecno_) ComboClientCloseUp();
  });
  connect(ComboClient, &widgets::LookupCombo::unmatched, this, [this] {
    pickedRecno_ = 0;
    marks_->setShown(ComboClient, true);
  });
  connect(btOK, &QPushButton::clicked, this, &TLogin::btOKClick);
  connect(btPratiquer, &QPushButton::clicked, this, &TLogin::btPratiquerClick);
  connect(btNewUser, &QPushButton::clicked, this, &TLogin::btNewUserClick);
  connect(L_L_Name, &ClickLabel::clicked, this, &TLogin::L_L_NameClick);
  connect(L_Comp, &ClickLabel::clicked, this, &TLogin::L_CompClick);
  // Closing the login ends the program: Escape with no control at work asks
  // first, as in the password.
  widgets::setWindowEscape(this, [this] { askToQuit(); });
  // The edit turns letters to upper case, inside the code page, typed or
  // set by an assistive tool.
  connect(EPassword, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString upper = cp1252::upperText(text);
    if (upper == text) return;
    const int cursor = EPassword->cursorPosition();
    EPassword->setText(upper);
    EPassword->setCursorPosition(cursor);
  });
  EPassword->installEventFilter(this);
  ComboClient->installEventFilter(this);
  widgets::installHelpKey(this, QStringLiteral("start"));

  // Creation.
  appState().StatutUsager = QStringLiteral("C");
  installList(noPeople(), appState().ListeParNom);
  showOrder(appState().ListeParNom);
}

TLogin::~TLogin() {
  // The list's model and link go before the dataset they read.
  delete ComboClient;
  delete link_;
}

void TLogin::installList(std::unique_ptr<xbase::Dataset> list, bool byName) {
  auto* link = new widgets::DataLink(list.get(), this);
  // Replacing the model deletes the old one; its link, then its dataset, go after it.
  ComboClient->setLookup(new PeopleModel(link, byName), QStringLiteral("CLIENT_NUM"));
  delete link_;
  link_ = link;
  list_ = std::move(list);
  pickedRecno_ = 0;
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
    closeList();
  }
  if (!shown || !loadList()) {
    ComboClient->setFocus();
    return;
  }
  if (!s.NoClientChoisi.isEmpty()) {
    const int i = findPerson(s.NoClientChoisi);
    if (i >= 0) {
      ComboClient->setCurrentIndex(i);
      QApplication::processEvents();
      ComboClientCloseUp();
      return;
    }
  }
  ComboClient->setFocus();
}

void TLogin::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // The table is not held open behind the other windows: shown again, the
  // list is read afresh.
  closeList();
}

schema::Outcome TLogin::openList(bool byName) {
  auto list = openPeople(store(), byName);
  installList(list ? std::move(list.value()) : noPeople(), byName);
  showOrder(byName);
  if (!list) return list.fault();
  return {};
}

void TLogin::closeList() {
  installList(noPeople(), L_L_Name->font().bold());
  // Nor the tables the picks and OK read.
  if (store_) store_->release();
}

bool TLogin::loadList() {
  const schema::Outcome opened = openList(appState().ListeParNom);
  if (!opened.ok()) showFault(loginFault(opened.fault(), appState()));
  return opened.ok();
}

void TLogin::showOrder(bool byName) {
  ComboClient->setStyleSheet(byName ? "color: rgb(64, 0, 0)" : "color: navy");
  QFont bold = L_L_Name->font(), plain = L_L_Name->font();
  bold.setBold(true);
  plain.setBold(false);
  L_L_Name->setFont(byName ? bold : plain);
  L_Comp->setFont(byName ? plain : bold);
  adjustSize();
}

void TLogin::applyListOrder() {
  const bool byName = appState().ListeParNom;
  const widgets::DatasetModel* m = ComboClient->lookupModel();
  const int at = ComboClient->currentIndex();
  const QString picked = m && m->recnoAt(at) ? m->fieldValue(at, QStringLiteral("CLIENT_NUM")).trimmed() : QString();
  // The same table in its other order: the rows of its first screen are read.
  const schema::Outcome reordered = schema::attempt([&] {
    if (list_ && list_->isOpen() && !list_->isEmpty()) list_->setIndexTag(peopleTag(byName));
  });
  if (reordered.ok()) {
    ComboClient->setLookup(new PeopleModel(link_, byName), QStringLiteral("CLIENT_NUM"));
  } else {
    showFault(loginFault(reordered.fault(), appState()));
    installList(noPeople(), byName);
  }
  showOrder(byName);
  // The person chosen stays chosen, where this order lists him.
  if (!picked.isEmpty()) ComboClient->selectValue(picked);
}

int TLogin::findPerson(const QString& clientNum) {
  widgets::DatasetModel* m = ComboClient->lookupModel();
  if (!m) return -1;
  const std::uint32_t chosen = m->recnoAt(ComboClient->currentIndex());
  const QString shown = ComboClient->currentText();
  const int row = m->findValue(QStringLiteral("CLIENT_NUM"), clientNum);
  // The rows listed anew around him: the box goes on showing what it
  // showed (a box left empty would take their first row by itself).
  if (m->recnoAt(ComboClient->currentIndex()) != chosen || ComboClient->currentText() != shown) {
    const int at = chosen ? m->rowOf(chosen) : -1;
    ComboClient->setCurrentIndex(at);
    ComboClient->setEditText(shown);
  }
  return row;
}

schema::RuleResult<std::optional<ClientRow>> TLogin::currentPerson() {
  const int i = ComboClient->currentIndex();
  const widgets::DatasetModel* m = ComboClient->lookupModel();
  const std::uint32_t recno = m ? m->recnoAt(i) : 0;
  // A text typed over a name stands for nobody.
  if (recno == 0 || ComboClient->currentText() != ComboClient->shownText(i) || !list_ || !list_->isOpen())
    return std::optional<ClientRow>();
  // As the record is now: the row listed may be older than his password.
  // Read by its number alone: the list's cursor has nowhere to go.
  return schema::attempt([&]() -> std::optional<ClientRow> {
    xbase::Table& t = list_->table();
    xbase::Row row(t);
    t.readRecord(recno, row);
    if (row.deleted()) return std::nullopt;
    return clientRowOf(t, row);
  });
}

void TLogin::ComboClientCloseUp() {
  // The row is this pick's before anything is read: a message shown below
  // runs the event loop, and the drop-down's close-up told meanwhile is this
  // same pick, not another.
  const std::uint32_t before = pickedRecno_;
  const std::uint32_t recno = ComboClient->lookupModel()->recnoAt(ComboClient->currentIndex());
  pickedRecno_ = recno;
  const auto read = currentPerson();
  if (!read || !read.value()) {
    if (!read) showFault(loginFault(read.fault(), appState()));
    pickedRecno_ = before;
    return;
  }
  const ClientRow& person = *read.value();
  if (!succeeded(pickPerson(appState(), store(), person))) {
    pickedRecno_ = 0;
    ComboClient->setCurrentIndex(-1);
    return;
  }
  pickedRecno_ = recno;
  marks_->hideAll();
  // The choice is the box's own: it stays while the rows are listed again.
  ComboClient->selectValue(person.CLIENT_NUM);
  if (auto* m = mainWindow()) m->hideServiceChoice();
  EPassword->clear();
  EPassword->setFocus();
}

void TLogin::btOKClick() {
  AppState& s = appState();
  if (auto* m = mainWindow()) m->hideServiceChoice();
  // The name as it stands in the box, however it came there: the one person
  // it names is the one OK logs in (OK picks him itself), several open the
  // list, nobody is refused below.
  if (ComboClient->resolveText(false) == widgets::LookupCombo::Match::Several) return;
  const auto read = currentPerson();
  if (!read) {
    showFault(loginFault(read.fault(), s));
    return;
  }
  const std::optional<ClientRow>& person = read.value();
  const schema::RuleResult<LoginResult> result =
      pressOk(s, store(), ComboClient->currentText(), person, EPassword->text());
  if (result) showNotices(result->notices);
  if (!succeeded(result) || !result->admitted) {
    if (person) {
      EPassword->setFocus();
      EPassword->selectAll();
    }
    return;
  }
  pickedRecno_ = ComboClient->lookupModel()->recnoAt(ComboClient->currentIndex());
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
  const schema::Outcome opened = openList(L_L_Name->font().bold());
  ComboClient->setFocus();
  EPassword->clear();
  return opened;
}

void TLogin::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  // The login is the main window: closing it ends the program.
  if (!ending_) {
    ending_ = true;
    endProgram();
  }
}

void TLogin::askToQuit() {
  if (platform::dialogs().question("Are you sure you want to quit?", QString())) {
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
    askToQuit();
    return true;
  }
  if (o == ComboClient && enter) {
    // The name typed is taken: the one person it names is picked and the
    // password comes next; several open the list, nobody is marked.
    if (ComboClient->resolveEnter() == widgets::LookupCombo::Match::Picked) {
      const widgets::DatasetModel* m = ComboClient->lookupModel();
      if (m && m->recnoAt(ComboClient->currentIndex()) != pickedRecno_) ComboClientCloseUp();
      EPassword->setFocus();
    }
    return true;
  }
  if (o == ComboClient && key == Qt::Key_Escape) {
    ComboClient->setCurrentIndex(-1);
    marks_->hideAll();
    return true;
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace velm::shell
