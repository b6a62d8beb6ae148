/*
 * Lists the services of the data folder in a grid bound to the service card's TableService, so the
 * list and the card share one table and one cursor. At each showing, listLook reads the screen
 * code appState().CodeEcran and sets the heading, the colours and which buttons appear. The same
 * code decides what a pick does: open a service's staff, transfer a request, open requests,
 * planned or model requests, or open the card. The position is stored in shared fields before
 * another window opens. Closing the list closes the card's table, and the next showing reopens it.
 * Printing reads a separate dataset, report_, so the list's cursor stays where it is.
 */
#include "services/ui/TServices.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "directory/ui/Controls.h"
#include "directory/ui/ReportOutput.h"
#include "report/tablesource.h"
#include "requests/WindowContracts.h"
#include "services/ServiceList.h"
#include "services/WindowContracts.h"
#include "services/ui/Controls.h"
#include "services/ui/TServices_2.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/datagrid.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/mailhelp.h"
#include "widgets/windowkeys.h"

namespace velm::services {

using directory::namedButton;
using shell::appState;
using shell::windows;

namespace {

// Splits a 0xRRGGBB value into its channels: 0xFF8000 gives red 255, green 128 and blue 0.
QColor rgb(std::uint32_t c) { return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF); }

// A list of 3 services gets 95 pixels, 10 get 228, 16 or more 342.
const widgets::GridHeightRule kGridRule{19, 19, 342, 95, 1, 20, -1};

}  // namespace

TServices::TServices(QWidget* parent) : QWidget(parent) {
  setObjectName(shell::windowName::Services);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Management of services"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  Preview1 = file->addAction(QStringLiteral("Pre&view"));
  Print1 = file->addAction(QStringLiteral("&Print"));
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("E&xit"));
  QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
  New1 = edit->addAction(QStringLiteral("&New"));
  Modify1 = edit->addAction(QStringLiteral("&Modify"));
  Delete1 = edit->addAction(QStringLiteral("&Delete"));
  // Help (F1), language, about, minimise and the hint bar, as every module window.
  Commands = new shell::ModuleCommands(this, menus);

  StaticTitre = new QLabel(this);
  StaticTitre->setObjectName("StaticTitre");
  StaticTitre->setAutoFillBackground(true);
  DBGrid1 = new widgets::DataGrid(this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setAccessibleName(QStringLiteral("Services"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Appercu = namedButton(this, "B_Appercu", QStringLiteral("Pre&view"));
  B_New = namedButton(this, "B_New", QStringLiteral("&New"));
  BModify = namedButton(this, "BModify", QStringLiteral("&Modify"));
  B_Delete = namedButton(this, "B_Delete", QStringLiteral("&Delete"));
  B_OK = namedButton(this, "B_OK", QStringLiteral("O&K"));
  BtTransert = namedButton(this, "BtTransert", QStringLiteral("&Transfer"));
  TB_ADMIN_SERV = namedButton(this, "TB_ADMIN_SERV", QStringLiteral("&Staff"));
  TB_Gestion_Sche = namedButton(this, "TB_Gestion_Sche", QStringLiteral("P&lanned requests"));
  BT_Resolve = namedButton(this, "BT_Resolve", QStringLiteral("&Model requests"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {B_Appercu, B_Imprime, B_Delete, B_New, BModify, B_OK, BtTransert, TB_ADMIN_SERV,
                         TB_Gestion_Sche, BT_Resolve})
    buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(Commands->btHelp);
  buttons->addWidget(Commands->btMinimize);
  buttons->addWidget(B_Exit);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(StaticTitre);
  layout->addWidget(DBGrid1);
  layout->addStretch();
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TServices::DBGrid1DblClick);
  connect(DBGrid1, &widgets::DataGrid::enterPressed, this, &TServices::DBGrid1DblClick);
  connect(B_OK, &QPushButton::clicked, this, &TServices::DBGrid1DblClick);
  connect(B_New, &QPushButton::clicked, this, &TServices::B_NewClick);
  // Each menu command acts only while its button is shown, so a mode that hides a button also
  // silences the matching menu entry.
  connect(New1, &QAction::triggered, this, [this] {
    if (B_New->isVisible()) B_NewClick();
  });
  connect(BModify, &QPushButton::clicked, this, &TServices::BModifyClick);
  connect(Modify1, &QAction::triggered, this, [this] {
    if (BModify->isVisible()) BModifyClick();
  });
  connect(B_Delete, &QPushButton::clicked, this, &TServices::B_DeleteClick);
  connect(Delete1, &QAction::triggered, this, [this] {
    if (B_Delete->isVisible()) B_DeleteClick();
  });
  connect(TB_ADMIN_SERV, &QPushButton::clicked, this, &TServices::TB_ADMIN_SERVClick);
  connect(TB_Gestion_Sche, &QPushButton::clicked, this, &TServices::TB_Gestion_ScheClick);
  connect(BT_Resolve, &QPushButton::clicked, this, &TServices::BT_ResolveClick);
  connect(BtTransert, &QPushButton::clicked, this, &TServices::BtTransertClick);
  connect(B_Appercu, &QPushButton::clicked, this, &TServices::B_AppercuClick);
  connect(Preview1, &QAction::triggered, this, [this] {
    if (B_Appercu->isVisible()) B_AppercuClick();
  });
  connect(B_Imprime, &QPushButton::clicked, this, &TServices::B_ImprimeClick);
  connect(Print1, &QAction::triggered, this, [this] {
    if (B_Imprime->isVisible()) B_ImprimeClick();
  });
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  new widgets::WindowKeys(this);
  resize(720, 460);
}

TServices::~TServices() = default;

// Comes from the window registry and is null while the card is not built; every caller checks for
// null before using it.
TServices_2* TServices::card() const { return windows().get<TServices_2>(shell::windowName::Services_2); }

// The list has no dataset of its own: it shows and moves the card's TableService.
xbase::Dataset* TServices::services() const {
  TServices_2* c = card();
  return c ? &c->TableService : nullptr;
}

// Guards every action that reads the current row, so none of them runs on a closed or empty table.
bool TServices::hasService() const {
  const xbase::Dataset* d = services();
  return d && d->isOpen() && !d->isEmpty();
}

void TServices::prepareForMenu(int) {
  if (TServices_2* c = card()) shell::succeeded(c->openServices());
}

void TServices::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TServices::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  TServices_2* c = card();
  if (!c) return;
  DBGrid1->setDataLink(c->DataSourceService, {{"SERVIC_NAM", "Service name", 40},
                                              {"CODE_SER", "Code", 5},
                                              {"COMPAGNY", "Company", 32},
                                              {"ADRESSE", "Address", 30}});
  s.RechercheDansDemandes = true;
  // Shown again after another mode's closing closed the table, it opens it
  // as a fresh opening does.
  if ((s.FreshOpen || !c->TableService.isOpen()) && shell::succeeded(c->openServices())) {
    // Starts at the first service, then fits the grid's height to the number of rows through
    // kGridRule.
    shell::succeeded(schema::attempt([&] { c->TableService.first(); }));
    widgets::sizeGridToRows(DBGrid1, kGridRule);
  }
  const ListLook& look = listLook(s.CodeEcran);
  StaticTitre->setText(QString::fromLatin1(look.heading));
  QPalette title = StaticTitre->palette();
  QPalette grid = DBGrid1->horizontalHeader()->palette();
  // With gridTitlesOnly the heading falls back to the default palette, while the grid's column
  // titles still take the look's colour.
  if (look.gridTitlesOnly) {
    title = QPalette();
  } else {
    title.setColor(QPalette::Window, rgb(look.titleColour));
  }
  grid.setColor(QPalette::Button, rgb(look.titleColour));
  StaticTitre->setPalette(title);
  DBGrid1->horizontalHeader()->setPalette(grid);
  B_Appercu->setVisible(look.print);
  B_Imprime->setVisible(look.print);
  B_Delete->setVisible(look.remove);
  B_New->setVisible(look.add);
  BModify->setVisible(look.modify);
  B_OK->setVisible(look.ok);
  BtTransert->setVisible(look.transfer);
  TB_ADMIN_SERV->setVisible(look.staff);
  TB_Gestion_Sche->setVisible(look.planned);
  BT_Resolve->setVisible(look.models);
  // In modes whose look takes a service on show, the row under the cursor is recorded at once,
  // before any pick.
  if (takesServiceOnShow(s.CodeEcran) && hasService()) showService(s, currentService(c->TableService));
  DBGrid1->setFocus();
}

// Saves the position into the shared HautFenetre and GaucheFenetre fields. Each window's FormShow
// reads these through takePosition, so the next window opens where this one stood.
void TServices::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

void TServices::closeEvent(QCloseEvent* e) {
  storePosition();
  e->accept();
  // Closing the table here is why FormShow reopens it when the list is shown again.
  if (TServices_2* c = card()) {
    c->TableService.close();
  }
  if (menuOnClose(appState().CodeEcran)) shell::showWindow(shell::windowName::Main);
}

void TServices::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  tileBitmap(this, roleBitmap());
}

void TServices::DBGrid1DblClick() {
  if (!hasService()) return;
  shell::AppState& s = appState();
  storePosition();
  s.ModeleDepuisDemande = false;
  s.ModeEdition = QStringLiteral("M");
  const ServiceValues chosen = currentService(*services());
  // Every pick first sets edit mode M and clears ModeleDepuisDemande. Then the screen code chooses
  // the path: 1 opens staff, 3 transfers, 4 opens the service's requests, 5 planned requests, 6
  // model requests, and any other code opens the card to modify.
  switch (s.CodeEcran) {
    case 1:
      TB_ADMIN_SERVClick();
      return;
    case 3:
      BtTransertClick();
      return;
    case 4: {
      chooseService(s, chosen);
      // NoClientDetail gets the newest requester of the chosen service, or an empty string when
      // none is found or the lookup fails.
      const auto requester = newestRequester(s.CheminData, chosen.code);
      s.NoClientDetail = requester ? requester.value() : QString();
      openForService(shell::windowName::AdminReqtSee, false);
      return;
    }
    case 5:
      chooseService(s, chosen);
      TB_Gestion_ScheClick();
      // Set only after the planned-requests window has been opened; the list's FormShow reads it
      // to reopen its table on the next showing.
      s.FreshOpen = true;
      return;
    case 6:
      // The model requests run modally, so the service is chosen only after that dialog has
      // closed. For a user whose StatutUsager is not A, nothing opens, but the service is still
      // chosen.
      BT_ResolveClick();
      chooseService(s, chosen);
      return;
    default:
      chooseService(s, chosen);
      openCard("M");
      return;
  }
}

// A window that takes a service receives appState().CodeService before it shows. A modal dialog
// runs over the list, which stays visible. Any other window, including a dialog asked for without
// modal, is shown while the list hides.
bool TServices::openForService(const char* window, bool modal) {
  auto* target = windows().get<QWidget>(window);
  if (!target) return false;
  if (auto* t = windows().as<shell::ServiceTarget>(window)) t->openForService(appState().CodeService);
  if (auto* dialog = qobject_cast<QDialog*>(target); dialog && modal) {
    dialog->exec();
    return true;
  }
  target->show();
  hide();
  return true;
}

void TServices::TB_ADMIN_SERVClick() {
  if (!hasService()) return;
  shell::AppState& s = appState();
  storePosition();
  // The staff window is told it was opened from this list.
  s.EcranAppelant = QString::fromLatin1(shell::windowName::Services);
  s.ModeleDepuisDemande = false;
  s.ModeEdition = QStringLiteral("M");
  chooseService(s, currentService(*services()));
  openForService(shell::windowName::Poste, false);
}

void TServices::TB_Gestion_ScheClick() {
  if (!hasService()) return;
  storePosition();
  appState().CodeService = currentService(*services()).code;
  openForService(shell::windowName::Shc1er, false);
}

void TServices::BT_ResolveClick() {
  // Only users with status A may open it; the dialog then runs modally over the list.
  if (!hasService() || appState().StatutUsager != QLatin1String("A")) return;
  appState().CodeService = currentService(*services()).code;
  openForService(shell::windowName::Resolve, true);
}

void TServices::BtTransertClick() {
  // Runs only in mode 3 and only while the request detail window exists. After the transfer the
  // list closes, which also closes the card's table.
  if (!hasService() || appState().CodeEcran != 3) return;
  auto* detail = windows().as<shell::RequestTransfer>(shell::windowName::AdminSeeRequestDet);
  if (!detail) return;
  detail->transferRequestTo(currentService(*services()).code);
  close();
}

void TServices::openCard(const char* mode) {
  TServices_2* c = card();
  if (!c) return;
  // ModeEdition is set before exec because the card's FormShow turns it into its mode; exec blocks
  // until the card closes, and focus then returns to the grid.
  appState().ModeEdition = QString::fromLatin1(mode);
  c->exec();
  DBGrid1->setFocus();
}

void TServices::B_NewClick() {
  // Unlike the other actions, this needs only an open table, so a service can be added to an empty
  // list.
  if (!services() || !services()->isOpen()) return;
  storePosition();
  openCard("N");
}

void TServices::BModifyClick() {
  if (!hasService()) return;
  storePosition();
  // Records the current row before the card opens it for modifying.
  showService(appState(), currentService(*services()));
  openCard("M");
}

void TServices::B_DeleteClick() {
  if (!hasService()) return;
  storePosition();
  appState().CodeService = currentService(*services()).code;
  openCard("D");
}

bool TServices::prepareReport(report::Report& report) {
  shell::AppState& s = appState();
  // Mode 1 prints the staff table statusem by its SE_STAT_LF index; every other mode prints
  // services by SERNA_Comp.
  const bool staff = s.CodeEcran == 1;
  shell::TChoisirLangue::SetLangue(s.NoLangue, 28);
  const QString table = staff ? QStringLiteral("statusem") : QStringLiteral("services");
  if (!directory::loadTemplate(report,
                               staff ? QStringLiteral("ListStatus.frf") : QStringLiteral("ListServices.frf")))
    return false;
  directory::bindCommonSources(report);
  // Sets the template's variables: ALLSERVICE is always true, PREVTOUTE follows
  // ImpressionComplete, and any other name has no value.
  report.setVariables([](const QString& name) -> QVariant {
    if (name == QLatin1String("ALLSERVICE")) return true;
    if (name == QLatin1String("PREVTOUTE")) return appState().ImpressionComplete;
    return {};
  });
  // report_ is a dataset of its own, so printing never moves the list's cursor. Closing it first
  // means each print starts from a fresh opening.
  const auto opened = schema::attempt([&] {
    report_.close();
    report_.setDatabasePath(s.CheminData);
    report_.setTableName(table);
    report_.open();
    report_.setIndexTag(staff ? QStringLiteral("SE_STAT_LF") : QStringLiteral("SERNA_Comp"));
    report_.first();
  });
  if (!shell::succeeded(opened)) return false;
  // The report is bound to a raw pointer, so the source is kept in a member that lives until
  // printList resets it.
  reportSource_ = std::make_unique<report::DatasetSource>(report_);
  report.bind(table, reportSource_.get());
  return true;
}

void TServices::printList(bool preview) {
  storePosition();
  report::Report report;
  if (prepareReport(report)) directory::showReport(report, this, preview);
  // The source is released before the dataset it reads is closed, which leaves both empty for the
  // next print.
  reportSource_.reset();
  report_.close();
}

void TServices::B_AppercuClick() { printList(true); }
void TServices::B_ImprimeClick() { printList(false); }

}  // namespace velm::services
