/*
 * Lists the logged-in requester's own requests for one chosen service and opens the chosen one in
 * the detail window. Each showing runs FormShow, which saves the detail hand-over values of the
 * shared app state, opens the services table into the lookup combo, writes the user's line and
 * starts the select label blinking. Picking a service stops the blink, stores its code in app
 * state and fills TRequest through openRequesterList. The grid and the View actions reach
 * showDetail, which writes the current row into app state before asking the registered
 * RequestViewer to show it. Closing closes both tables, restores the saved values and shows the
 * main window.
 */
#include "requests/ui/TClientSeeReqest1er.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "directory/WindowContracts.h"
#include "platform/dialogs.h"
#include "requests/WindowContracts.h"
#include "requests/ui/Controls.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/editmask.h"
#include "widgets/layout.h"
#include "widgets/look.h"

namespace velm::requests {

using shell::appState;

namespace {

// The red and blue row colours are also the legend squares built below, so changing one here
// changes both together.
const QColor kRed(255, 79, 79);
const QColor kBlue(87, 159, 249);
const QColor kYellowRows(255, 255, 234);
// Orange red alternates with yellow in the blink of the select label.
const QColor kOrangeRed(234, 23, 0);

// Appends a 12 by 12 coloured square, its caption and a 16 pixel gap to the row; the three calls
// below ignore the returned caption.
QLabel* legend(QWidget* parent, const QColor& colour, const QString& text, QHBoxLayout* into) {
  auto* square = new QLabel(parent);
  square->setFixedSize(12, 12);
  square->setStyleSheet(QStringLiteral("background: %1").arg(colour.name()));
  auto* caption = new QLabel(text, parent);
  into->addWidget(square);
  into->addWidget(caption);
  into->addSpacing(16);
  return caption;
}

}  // namespace

TClientSeeReqest1er::TClientSeeReqest1er(QWidget* parent) : QWidget(parent) {
  setObjectName(shell::windowName::ClientSeeReqest1er);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("View the work orders"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  Voir1 = file->addAction(QStringLiteral("&View the request"));
  Voir1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  Voirficheclient1 = file->addAction(QStringLiteral("Client's &card"));
  Voirficheclient1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  file->addSeparator();
  FileExitItem = file->addAction(QStringLiteral("&Exit"));
  FileExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Window-scoped, so Ctrl+V, Ctrl+C and Ctrl+Q act only while this window is the active one.
  for (QAction* a : {Voir1, Voirficheclient1, FileExitItem}) a->setShortcutContext(Qt::WindowShortcut);
  // The status bar comes from ModuleCommands rather than being made here, and is placed last in
  // the layout below.
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  B_See_Request = namedButton(this, "B_See_Request", QStringLiteral("&View"));
  B_FicheClient = namedButton(this, "B_FicheClient", QStringLiteral("C&lient"));
  TB_Exit = namedButton(this, "TB_Exit", QStringLiteral("&Close"));
  LTitle = new QLabel(QStringLiteral("Consult the work orders"), this);
  LTitle->setObjectName("LTitle");
  wwDBEClient = new QLabel(this);
  wwDBEClient->setObjectName("wwDBEClient");
  LSelect = new QLabel(QStringLiteral(" Select the service :"), this);
  LSelect->setObjectName("LSelect");
  // Without background filling, the Window colour the blink sets on the label's palette would not
  // be painted.
  LSelect->setAutoFillBackground(true);

  // The combo shows the service name and company, 30 characters each, and takes CODE_SER as its
  // value, which DBLookupComboBox1CloseUp reads.
  serviceLink_ = new widgets::DataLink(&TService, this);
  DBLookupComboBox1 = new widgets::LookupCombo(this);
  DBLookupComboBox1->setObjectName("DBLookupComboBox1");
  DBLookupComboBox1->setAccessibleName(QStringLiteral("Service"));
  DBLookupComboBox1->setLookup(serviceLink_,
                               {{QStringLiteral("SERVIC_NAM"), QStringLiteral("Service"), 30},
                                {QStringLiteral("COMPAGNY"), QStringLiteral("Company"), 30}},
                               QStringLiteral("CODE_SER"));
  LSelect->setBuddy(DBLookupComboBox1);

  requestLink_ = new widgets::DataLink(&TRequest, this);
  DBGridReq = new widgets::DataGrid(this);
  DBGridReq->setObjectName("DBGridReq");
  DBGridReq->setAccessibleName(QStringLiteral("My requests"));
  QList<widgets::GridColumn> columns;
  // The grid's fields, titles and widths follow requesterColumns(); its strings are Latin-1 C
  // strings, hence fromLatin1.
  for (const RequesterColumn& c : requesterColumns())
    columns.push_back({QString::fromLatin1(c.field), QString::fromLatin1(c.title), c.widthChars});
  DBGridReq->setDataLink(requestLink_, columns);
  DBGridReq->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridReq->setAlternatingRowColors(true);
  QPalette rows = DBGridReq->palette();
  rows.setColor(QPalette::AlternateBase, kYellowRows);
  DBGridReq->setPalette(rows);
  // Each row's colours come from its supplier name and SEE_REQ value. Finished rows fall through
  // to the default RowColours, the black entry of the legend.
  DBGridReq->datasetModel()->setRowColours([](const xbase::RowView& r) {
    const xbase::Table& t = r.table();
    switch (progressColour(r.text(t.fieldIndex("SUPLI_NAME")),
                           static_cast<double>(r.integer(t.fieldIndex("SEE_REQ"))))) {
      case ProgressColour::Unassigned:
        return widgets::RowColours{kRed, {}};
      case ProgressColour::Assigned:
        return widgets::RowColours{kBlue, {}};
      case ProgressColour::Finished:
        break;
    }
    return widgets::RowColours{};
  });

  auto* toolbar = new QHBoxLayout;
  for (QPushButton* b : {B_See_Request, B_FicheClient}) toolbar->addWidget(b);
  toolbar->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, TB_Exit}) toolbar->addWidget(b);
  auto* service = new QHBoxLayout;
  service->addWidget(LSelect);
  service->addWidget(DBLookupComboBox1, 1);
  auto* legends = new QHBoxLayout;
  legend(this, kRed, QStringLiteral("Un-assigned requests"), legends);
  legend(this, kBlue, QStringLiteral("Assigned and unfinished requests"), legends);
  legend(this, Qt::black, QStringLiteral("Finished requests"), legends);
  legends->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addWidget(LTitle);
  layout->addLayout(service);
  layout->addWidget(wwDBEClient);
  layout->addWidget(DBGridReq, 1);
  layout->addLayout(legends);
  layout->addWidget(StatusBar1);

  // Every 500 ms the label flips between orange red and yellow, until a service is chosen or the
  // window closes.
  Blink = new QTimer(this);
  Blink->setInterval(500);
  connect(Blink, &QTimer::timeout, this, [this] {
    blinkOn_ = !blinkOn_;
    QPalette p = LSelect->palette();
    p.setColor(QPalette::Window, blinkOn_ ? kOrangeRed : QColor(Qt::yellow));
    LSelect->setPalette(p);
  });

  // The list is loaded when the drop-down closes, not on every change of value.
  connect(DBLookupComboBox1, &widgets::LookupCombo::closeUp, this,
          &TClientSeeReqest1er::DBLookupComboBox1CloseUp);
  connect(B_See_Request, &QPushButton::clicked, this, &TClientSeeReqest1er::B_See_RequestClick);
  connect(Voir1, &QAction::triggered, this, &TClientSeeReqest1er::B_See_RequestClick);
  connect(DBGridReq, &QAbstractItemView::doubleClicked, this, &TClientSeeReqest1er::DBGridReqDblClick);
  // Enter in the grid does what a double-click does.
  connect(DBGridReq, &widgets::DataGrid::enterPressed, this, &TClientSeeReqest1er::DBGridReqDblClick);
  connect(B_FicheClient, &QPushButton::clicked, this, &TClientSeeReqest1er::B_FicheClientClick);
  connect(Voirficheclient1, &QAction::triggered, this, &TClientSeeReqest1er::B_FicheClientClick);
  connect(TB_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(FileExitItem, &QAction::triggered, this, &QWidget::close);
  resize(760, 480);
}

// Listeners are cleared in the body, while both datasets still exist. The DataLink children
// outlive these members, since QWidget deletes its children only after the members are destroyed.
TClientSeeReqest1er::~TClientSeeReqest1er() {
  TService.clearListeners();
  TRequest.clearListeners();
}

// Runs on every show, so each visit reloads the tables and the user's line.
void TClientSeeReqest1er::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TClientSeeReqest1er::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  // Taken before this window or the detail change the hand-over values; closeEvent puts them back.
  saved_ = DetailHandOver::save(s);
  // View stays hidden and disabled until a service is chosen.
  B_See_Request->hide();
  Voir1->setEnabled(false);
  // Closing and reloading first keeps the grid from showing the previous visit's list.
  TRequest.close();
  DBGridReq->datasetModel()->reload();
  const auto opened = schema::attempt([&] {
    TService.close();
    TService.setDatabasePath(s.CheminData);
    TService.setTableName(QStringLiteral("services"));
    TService.open();
    TService.first();
  });
  // The result is not checked further: the combo reloads and the window goes on even if the
  // services table failed to open.
  shell::succeeded(opened);
  DBLookupComboBox1->lookupModel()->reload();
  // No service is selected, so the combo's value is empty and the View button refuses until one is
  // picked.
  DBLookupComboBox1->setCurrentIndex(-1);

  // The user's line names the user logged in, whose requests are listed.
  wwDBEClient->clear();
  xbase::Dataset clients;
  const auto user = schema::attempt([&] {
    clients.setDatabasePath(s.CheminData);
    clients.setTableName(QStringLiteral("clients"));
    clients.open();
    xbase::LocateOptions options;
    options.caseInsensitive = true;
    // An empty NoClient or an unknown number leaves the line blank without an error.
    if (s.NoClient.isEmpty() || !clients.locate({"CLIENT_NUM"}, {s.NoClient}, options)) return;
    const auto text = [&](const char* f) { return clients.text(f); };
    const QString phone = text("PHONE_OFFI");
    // For example, last name L, first name F and company C give "  L, F (C)".
    QString line = QStringLiteral("  %1, %2 (%3)").arg(text("L_NAME"), text("F_NAME"), text("COMPAGNY"));
    // The phone is appended only when present, shown through the mask built from FormatTel.
    if (!phone.isEmpty())
      line += QStringLiteral(" Tel.: ") +
              widgets::parseEditMask(widgets::phoneMask(s.FormatTel)).displayOf(phone);
    wwDBEClient->setText(line);
  });
  shell::succeeded(user);
  // Reset so that the first tick paints the label orange red.
  blinkOn_ = false;
  Blink->start();
  Commands->windowShown();
  DBLookupComboBox1->setFocus();
}

void TClientSeeReqest1er::DBLookupComboBox1CloseUp() {
  const QString code = DBLookupComboBox1->value();
  // An empty value, such as the drop-down dismissed with nothing chosen, changes nothing and the
  // blink goes on.
  if (code.isEmpty()) return;
  Blink->stop();
  QPalette p = LSelect->palette();
  p.setColor(QPalette::Window, Qt::yellow);
  LSelect->setPalette(p);
  B_See_Request->show();
  Voir1->setEnabled(true);
  shell::AppState& s = appState();
  // The detail window locates its request with this service code.
  s.CodeServiceDetail = code;
  // The busy cursor lasts until the method returns.
  widgets::BusyCursor busy;
  StatusBar1->showMessage(QStringLiteral("Sorting, one moment please wait..."));
  // Filters TRequest by the service code and the logged-in requester's number. The grid reloads
  // and the message clears before any failure is reported.
  const auto listed = openRequesterList(TRequest, s.CheminData, code, s.NoClient);
  DBGridReq->datasetModel()->reload();
  StatusBar1->clearMessage();
  shell::succeeded(listed);
  DBGridReq->setFocus();
}

// Copies the current grid row into the app state values the detail reads.
void TClientSeeReqest1er::followGrid() { writeHandOver(TRequest, appState()); }

void TClientSeeReqest1er::B_See_RequestClick() {
  shell::AppState& s = appState();
  // The position is stored before the detail opens, so the detail can take it up.
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  if (DBLookupComboBox1->value().isEmpty()) {
    platform::dialogs().information(QString::fromLatin1(kSelectServiceText));
    return;
  }
  // A closed or empty list shows nothing, without a message.
  if (!TRequest.isOpen() || TRequest.isEmpty()) return;
  showDetail();
}

void TClientSeeReqest1er::DBGridReqDblClick() {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  // The combo is not checked here: a closed or empty list gives the select-service message
  // instead.
  if (!TRequest.isOpen() || TRequest.isEmpty()) {
    platform::dialogs().information(QString::fromLatin1(kSelectServiceText));
    return;
  }
  showDetail();
}

// followGrid must come first, or the detail would locate the previously chosen request.
// showRequest runs the detail modally, so windowShown runs only after the detail has closed.
void TClientSeeReqest1er::showDetail() {
  followGrid();
  if (auto* detail = shell::windows().as<shell::RequestViewer>(shell::windowName::ClientSeeRequestDet))
    detail->showRequest();
  Commands->windowShown();
}

// Shows the logged-in requester's own card, as a client and not as an employee.
void TClientSeeReqest1er::B_FicheClientClick() {
  shell::AppState& s = appState();
  s.FicheEmploye = false;
  s.NoClientFicheDet = s.NoClient;
  s.NoClientDetail = s.NoClient;
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(shell::windowName::ClientFicheDet))
    viewer->showPersonCard();
}

// Each model reloads after its table closes, so no view is left reading a closed table.
void TClientSeeReqest1er::closeTables() {
  TRequest.close();
  DBGridReq->datasetModel()->reload();
  TService.close();
  DBLookupComboBox1->lookupModel()->reload();
}

void TClientSeeReqest1er::closeEvent(QCloseEvent* e) {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  // The blink stops before the tables close.
  Blink->stop();
  closeTables();  // closed, it holds nothing another program's maintenance needs
  // Restoring comes after the tables close, so the detail values in app state are those from
  // before this visit.
  saved_.restore(s);
  e->accept();
  shell::showWindow(shell::windowName::Main);
}

}  // namespace velm::requests
