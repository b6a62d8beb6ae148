/*
 * Manages the system administrators: one list of people with role 'A', not tied to any service,
 * beside the list of every person. FormShow opens both tables and decides once per showing whether
 * changes are allowed. Adding nominates the people grid's current row; removing takes the
 * administrator list's current row; both pass the work to the staff rules and then read the list
 * again. The Setup menu gains an entry that opens the mail-server settings modally, and done
 * stores the position, closes both tables and shows the main window.
 */
#include "directory/ui/TPosteAdminSyst.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "directory/People.h"
#include "directory/Staff.h"
#include "directory/ui/Controls.h"
#include "directory/ui/ReportOutput.h"
#include "directory/ui/WindowPieces.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/layout.h"
#include "widgets/windowkeys.h"

namespace velm::directory {

using shell::appState;

namespace {
// The kind given to both prepare and run for the administrator listing.
constexpr int kAdminReportKind = 23;
}

TPosteAdminSyst::TPosteAdminSyst(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::PosteAdminSyst);
  setWindowTitle(QStringLiteral("System administrators"));
  DataSourceAdmin = new widgets::DataLink(&TableAdmin, this);
  DataSourceClient = new widgets::DataLink(&TableClient, this);

  auto* menus = new QMenuBar(this);
  const FileMenu file = addFileMenu(menus);
  Preview1 = file.preview, Print1 = file.print, Exit1 = file.exit;
  Commands = new shell::ModuleCommands(this, menus);
  // The mail-server settings join the language in the Setup menu.
  Serveurdecouriel1 =
      qobject_cast<QMenu*>(Commands->Langue1->parent())->addAction(QStringLiteral("&Email server"));

  DBGridAdmin = staffGrid(this, "DBGridAdmin", QStringLiteral("Administrators"));
  DBGridClient = staffGrid(this, "DBGridClient", QStringLiteral("Persons"));
  auto* adminTitle = new QLabel(QStringLiteral("Administrators"), this);
  adminTitle->setBuddy(DBGridAdmin);
  B_Admin = namedButton(this, "B_Admin", QStringLiteral("&Add an administrator"));
  B_Admin_Del = namedButton(this, "B_Admin_Del", QStringLiteral("&Remove the administrator"));
  B_Prev = namedButton(this, "B_Prev", QStringLiteral("Pre&view"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));

  auto* admins = new QVBoxLayout;
  admins->addWidget(adminTitle);
  admins->addWidget(DBGridAdmin, 1);
  admins->addWidget(B_Admin);
  admins->addWidget(B_Admin_Del);
  auto* persons = new QVBoxLayout;
  IncrementalSearch = searchRow(this, persons);
  persons->addWidget(DBGridClient, 1);
  auto* lists = new QHBoxLayout;
  lists->addLayout(admins, 1);
  lists->addLayout(persons, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {B_Prev, B_Imprime}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  connect(B_Admin, &QPushButton::clicked, this, &TPosteAdminSyst::B_AdminClick);
  connect(B_Admin_Del, &QPushButton::clicked, this, &TPosteAdminSyst::B_Admin_DelClick);
  connect(B_Prev, &QPushButton::clicked, this, &TPosteAdminSyst::B_PrevClick);
  connect(Preview1, &QAction::triggered, this, &TPosteAdminSyst::B_PrevClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TPosteAdminSyst::B_ImprimeClick);
  connect(Print1, &QAction::triggered, this, &TPosteAdminSyst::B_ImprimeClick);
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connect(Serveurdecouriel1, &QAction::triggered, this, &TPosteAdminSyst::Serveurdecouriel1Click);
  connect(IncrementalSearch, &QLineEdit::textChanged, this, &TPosteAdminSyst::IncrementalSearchChange);
  new widgets::WindowKeys(this);
  resize(720, 480);
}

TPosteAdminSyst::~TPosteAdminSyst() {
  TableAdmin.clearListeners();
  TableClient.clearListeners();
}

void TPosteAdminSyst::closeTables() {
  TableAdmin.close();
  TableClient.close();
}

void TPosteAdminSyst::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TPosteAdminSyst::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  const QList<widgets::GridColumn> names = {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}};
  DBGridAdmin->setDataLink(DataSourceAdmin, names);
  DBGridClient->setDataLink(DataSourceClient, names + QList<widgets::GridColumn>{{"NUMB", "Number", 10}});
  const auto opened = schema::attempt([&] {
    // The empty service code is passed because administrators belong to no service.
    openStaffList(TableAdmin, s.CheminData, QString(), "A", "L_F_NAME");
    openPersons(TableClient, s.CheminData);
  });
  const auto rows = staffRows(s.CheminData);
  // Changes need both tables open, the staff rows read and mayManageAdministrators' consent for
  // NoClient; the two buttons follow it, and the click handlers check it again.
  mayChange_ =
      shell::succeeded(opened) && shell::succeeded(rows) && mayManageAdministrators(s.NoClient, rows.value());
  B_Admin->setEnabled(mayChange_);
  B_Admin_Del->setEnabled(mayChange_);
  IncrementalSearch->clear();
  // Focus starts in the search so a name can be typed at once.
  IncrementalSearch->setFocus();
}

// recno 0 means no row to return to; a nonzero one puts the list on the row just nominated.
void TPosteAdminSyst::refreshAdmins(std::uint32_t recno) {
  shell::succeeded(schema::attempt([&] {
    TableAdmin.refresh();
    if (recno != 0) TableAdmin.gotoBookmark(recno);
  }));
}

void TPosteAdminSyst::B_AdminClick() {
  // The person always comes from the people grid, and only when the search left someone chosen
  // there.
  if (!mayChange_ || !TableClient.isOpen() || TableClient.isEmpty() || !DBGridClient->hasChoice()) return;
  const shell::AppState& s = appState();
  const auto r = nominateAdministrator(s.CheminData, s.NoClient, TableClient.text("CLIENT_NUM"));
  if (!shell::succeeded(r)) return;
  if (!r->message.isEmpty()) platform::dialogs().information(r->message, QStringLiteral("Message"));
  refreshAdmins(r->recno);
}

void TPosteAdminSyst::B_Admin_DelClick() {
  if (!mayChange_ || !TableAdmin.isOpen() || TableAdmin.isEmpty()) return;
  const shell::AppState& s = appState();
  // Read before removal, since refreshAdmins moves the list; the people list is then put on that
  // person.
  const QString person = TableAdmin.text("CLIENT_NUM");
  const auto r = removeAdministrator(s.CheminData, s.NoClient, TableAdmin.recno(), person);
  if (!shell::succeeded(r)) return;
  if (!r->message.isEmpty()) platform::dialogs().information(r->message);
  refreshAdmins(0);
  shell::succeeded(schema::attempt([&] { TableClient.locate({"CLIENT_NUM"}, {person}); }));
}

void TPosteAdminSyst::Serveurdecouriel1Click() {
  // A fresh setup window is made on each click and deleted when it closes; a null result, or one
  // that is not a QDialog, shows nothing.
  auto* setup = qobject_cast<QDialog*>(shell::windows().create(shell::windowName::fmSetup));
  if (!setup) return;
  setup->setAttribute(Qt::WA_DeleteOnClose);
  Commands->execModal(*setup);
}

void TPosteAdminSyst::IncrementalSearchChange(const QString& text) {
  DBGridClient->search(text);
}

// The administrator report runs over the administrator list itself.
bool TPosteAdminSyst::prepareReport() { return frReport1.prepare(kAdminReportKind, TableAdmin, "statusem"); }

void TPosteAdminSyst::B_PrevClick() { frReport1.run(this, true, kAdminReportKind, TableAdmin, "statusem"); }
void TPosteAdminSyst::B_ImprimeClick() {
  frReport1.run(this, false, kAdminReportKind, TableAdmin, "statusem");
}

void TPosteAdminSyst::done(int result) {
  shell::AppState& s = appState();
  // The position is stored and both tables closed before the base done; the main window is shown
  // after, whatever opened this one.
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  TableAdmin.close();
  TableClient.close();
  QDialog::done(result);
  shell::showWindow(shell::windowName::Main);
}

}  // namespace velm::directory
