/*
 * Lets the user manage the staff of one service. FormShow opens the service's director, employee
 * and receptionist lists by role letter, a combined list of all three that only the report reads,
 * and the people list, then decides once per showing whether changes are allowed. Adding nominates
 * the current row of whichever grid last had focus to the button's role; removing takes the
 * current row of that role's own list; both hand the work to nominate or removeStaff and then read
 * the lists again. done stores the position, closes all five tables and shows the calling window.
 */
#include "directory/ui/TPoste.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "directory/People.h"
#include "directory/Staff.h"
#include "directory/WindowContracts.h"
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
// The kind given to both prepare and run for the staff listing.
constexpr int kStaffReportKind = 22;
}

TPoste::TPoste(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Poste);
  setWindowTitle(QStringLiteral("Management of the service staff"));
  // One link per grid; TableStatusAll gets none, as only the report reads it.
  DataSourceDirecteur = new widgets::DataLink(&TableDirecteur, this);
  DataSourceEmploye = new widgets::DataLink(&TableEmploye, this);
  DataSourceRecept = new widgets::DataLink(&TableRecept, this);
  DataSourceClient = new widgets::DataLink(&TableClient, this);

  auto* menus = new QMenuBar(this);
  Commands = new shell::ModuleCommands(this, menus);
  L_Service = new QLabel(this);
  L_Service->setObjectName("L_Service");
  DBGridDirecteur = staffGrid(this, "DBGridDirecteur", QStringLiteral("Directors"));
  DBGridEmploye = staffGrid(this, "DBGridEmploye", QStringLiteral("Employees"));
  DBGridRecept = staffGrid(this, "DBGridRecept", QStringLiteral("Receptionists"));
  DBGridClient = staffGrid(this, "DBGridClient", QStringLiteral("Persons"));

  B_Dir = namedButton(this, "B_Dir", QStringLiteral("Add a &director"));
  B_Dir_Del = namedButton(this, "B_Dir_Del", QStringLiteral("Remove the director"));
  B_Empl = namedButton(this, "B_Empl", QStringLiteral("Add an &employee"));
  B_Del_Empl = namedButton(this, "B_Del_Empl", QStringLiteral("Remove the employee"));
  B_Recept = namedButton(this, "B_Recept", QStringLiteral("Add a &receptionist"));
  B_Del_Recept = namedButton(this, "B_Del_Recept", QStringLiteral("Remove the receptionist"));
  B_Prev = namedButton(this, "B_Prev", QStringLiteral("Pre&view"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));

  // Each role block takes three grid rows: its title, then its grid spanning two rows with add
  // beside the first and remove beside the second. row steps by 3, so the employee block fills
  // rows 3 to 5 and the receptionist block rows 6 to 8.
  auto* roles = new QGridLayout;
  const struct {
    const char* title;
    widgets::DataGrid* grid;
    QPushButton *add, *remove;
  } columns[] = {{"Directors", DBGridDirecteur, B_Dir, B_Dir_Del},
                 {"Employees", DBGridEmploye, B_Empl, B_Del_Empl},
                 {"Receptionists", DBGridRecept, B_Recept, B_Del_Recept}};
  int row = 0;
  for (const auto& c : columns) {
    auto* title = new QLabel(QString::fromLatin1(c.title), this);
    title->setBuddy(c.grid);
    roles->addWidget(title, row, 0);
    roles->addWidget(c.grid, row + 1, 0, 2, 1);
    roles->addWidget(c.add, row + 1, 1);
    roles->addWidget(c.remove, row + 2, 1, Qt::AlignTop);
    row += 3;
  }
  auto* persons = new QVBoxLayout;
  IncrementalSearch = searchRow(this, persons);
  persons->addWidget(DBGridClient, 1);
  auto* lists = new QHBoxLayout;
  lists->addLayout(roles, 1);
  lists->addLayout(persons, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {B_Prev, B_Imprime}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(L_Service);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  // The filter lets eventFilter record the grid that last took focus, which decides whom a
  // nomination takes.
  for (widgets::DataGrid* g : {DBGridDirecteur, DBGridEmploye, DBGridRecept, DBGridClient})
    g->installEventFilter(this);
  connect(B_Dir, &QPushButton::clicked, this, &TPoste::B_DirClick);
  connect(B_Empl, &QPushButton::clicked, this, &TPoste::B_EmplClick);
  connect(B_Recept, &QPushButton::clicked, this, &TPoste::B_ReceptClick);
  connect(B_Dir_Del, &QPushButton::clicked, this, &TPoste::B_Dir_DelClick);
  connect(B_Del_Empl, &QPushButton::clicked, this, &TPoste::B_Del_EmplClick);
  connect(B_Del_Recept, &QPushButton::clicked, this, &TPoste::B_Del_ReceptClick);
  connect(B_Prev, &QPushButton::clicked, this, &TPoste::B_PrevClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TPoste::B_ImprimeClick);
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(IncrementalSearch, &QLineEdit::textChanged, this, &TPoste::IncrementalSearchChange);
  new widgets::WindowKeys(this);
  resize(820, 560);
}

TPoste::~TPoste() {
  for (xbase::Dataset* d : {&TableDirecteur, &TableEmploye, &TableRecept, &TableStatusAll, &TableClient})
    d->clearListeners();
}

void TPoste::closeTables() {
  for (xbase::Dataset* d : {&TableDirecteur, &TableEmploye, &TableRecept, &TableStatusAll, &TableClient}) d->close();
}

void TPoste::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TPoste::FormShow() {
  shell::AppState& s = appState();
  // The position comes from the shared HautFenetre and GaucheFenetre and is stored back in done,
  // so windows using the same pair reopen where the last one closed.
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  L_Service->setText(s.NomService + QStringLiteral("  (") + s.CompagnieService + QStringLiteral(")"));
  const QList<widgets::GridColumn> names = {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}};
  DBGridDirecteur->setDataLink(DataSourceDirecteur, names);
  DBGridEmploye->setDataLink(DataSourceEmploye, names);
  DBGridRecept->setDataLink(DataSourceRecept, names);
  // The people grid adds a number column to the two name columns.
  DBGridClient->setDataLink(DataSourceClient, names + QList<widgets::GridColumn>{{"NUMB", "Number", 10}});
  // All five tables open in one attempt; a failure in any of them leaves opened failed and so
  // mayChange_ false.
  const auto opened = schema::attempt([&] {
    const struct {
      xbase::Dataset* table;
      const char* letters;
      const char* tag;
    } lists[] = {{&TableDirecteur, "D", "L_F_NAME"},
                 {&TableEmploye, "E", "L_F_NAME"},
                 {&TableRecept, "R", "L_F_NAME"},
                 {&TableStatusAll, "DER", "SE_STAT_LF"}};
    for (const auto& l : lists) openStaffList(*l.table, s.CheminData, s.CodeService, l.letters, l.tag);
    openPersons(TableClient, s.CheminData);
  });
  const auto rows = staffRows(s.CheminData);
  // Changes need the tables open, the staff rows read and mayManageStaff's consent for NoClient in
  // this service. The six buttons follow it, and nominateAs and removeAs check it again.
  mayChange_ = shell::succeeded(opened) && shell::succeeded(rows) &&
               mayManageStaff(s.NoClient, s.CodeService, rows.value());
  for (QPushButton* b : {B_Dir, B_Dir_Del, B_Empl, B_Del_Empl, B_Recept, B_Del_Recept})
    b->setEnabled(mayChange_);
  // Each showing starts with the people list as the source of a nomination, until another grid
  // takes focus.
  lastList_ = DBGridClient;
  IncrementalSearch->clear();
}

xbase::Dataset& TPoste::roleTable(QChar letter) {
  // Any letter other than 'D' or 'E' gives the receptionist list.
  return letter == u'D' ? TableDirecteur : letter == u'E' ? TableEmploye : TableRecept;
}

widgets::DataGrid* TPoste::roleGrid(QChar letter) {
  return letter == u'D' ? DBGridDirecteur : letter == u'E' ? DBGridEmploye : DBGridRecept;
}

bool TPoste::eventFilter(QObject* watched, QEvent* event) {
  // Only a FocusIn on a DataGrid changes lastList_; the event is always passed on to the base
  // filter, never consumed here.
  if (event->type() == QEvent::FocusIn)
    if (auto* grid = qobject_cast<widgets::DataGrid*>(watched)) lastList_ = grid;
  return QDialog::eventFilter(watched, event);
}

QString TPoste::selectedPerson() const {
  // lastList_ maps back to its table; anything that is not a role grid, including null, means the
  // people table.
  const xbase::Dataset* d = lastList_ == DBGridDirecteur ? &TableDirecteur
                            : lastList_ == DBGridEmploye ? &TableEmploye
                            : lastList_ == DBGridRecept  ? &TableRecept
                                                         : &TableClient;
  // A search that left nobody chosen names nobody.
  if (!d->isOpen() || d->isEmpty() || (d == &TableClient && !DBGridClient->hasChoice())) return {};
  return d->text("CLIENT_NUM");
}

// Works from whichever list had focus last, so someone already in one role list can be nominated
// to another: focus the employees grid, then press Add a director. The result carries a message to
// show and the record to stand on.
void TPoste::nominateAs(QChar letter) {
  const QString person = selectedPerson();
  if (!mayChange_ || person.isEmpty()) return;
  const shell::AppState& s = appState();
  const auto r = nominate(s.CheminData, s.NoClient, serviceOf(s), person, letter);
  if (!shell::succeeded(r)) return;
  if (!r->message.isEmpty()) platform::dialogs().information(r->message, QStringLiteral("Message"));
  refreshLists(letter, r->recno);
}

void TPoste::removeAs(QChar letter) {
  // Removal acts on the current row of the role's own list, whatever grid has focus.
  xbase::Dataset& list = roleTable(letter);
  if (!mayChange_ || !list.isOpen() || list.isEmpty()) return;
  // The person number is read before the call, since the refresh below moves the list.
  const QString person = list.text("CLIENT_NUM");
  const shell::AppState& s = appState();
  const auto r = removeStaff(s.CheminData, s.NoClient, serviceOf(s), list.recno(), person, letter);
  if (!shell::succeeded(r)) return;
  if (!r->message.isEmpty()) platform::dialogs().information(r->message, QStringLiteral("Message"));
  // 0 leaves the refreshed lists where refresh puts them.
  refreshLists(letter, 0);
  // The people list is then put on the removed person; the outcome of that search is only passed
  // to succeeded.
  shell::succeeded(schema::attempt([&] { TableClient.locate({"CLIENT_NUM"}, {person}); }));
}

void TPoste::refreshLists(QChar letter, std::uint32_t recno) {
  shell::succeeded(schema::attempt([&] {
    // Only the four staff tables are read again; the people table is left as it is.
    for (xbase::Dataset* d : {&TableDirecteur, &TableEmploye, &TableRecept, &TableStatusAll}) d->refresh();
    if (recno != 0) roleTable(letter).gotoBookmark(recno);
  }));
}

void TPoste::B_DirClick() { nominateAs(u'D'); }
void TPoste::B_EmplClick() { nominateAs(u'E'); }
void TPoste::B_ReceptClick() { nominateAs(u'R'); }
void TPoste::B_Dir_DelClick() { removeAs(u'D'); }
void TPoste::B_Del_EmplClick() { removeAs(u'E'); }
void TPoste::B_Del_ReceptClick() { removeAs(u'R'); }

void TPoste::IncrementalSearchChange(const QString& text) {
  // The search goes through the people grid; when it leaves nobody chosen, selectedPerson names
  // nobody.
  DBGridClient->search(text);
}

// The staff report runs over the combined list, not over any one role list.
bool TPoste::prepareReport() { return frReport1.prepare(kStaffReportKind, TableStatusAll, "statusem"); }

void TPoste::B_PrevClick() { frReport1.run(this, true, kStaffReportKind, TableStatusAll, "statusem"); }
void TPoste::B_ImprimeClick() { frReport1.run(this, false, kStaffReportKind, TableStatusAll, "statusem"); }

void TPoste::done(int result) {
  shell::AppState& s = appState();
  // The position is stored before the tables close and the base done hides the window.
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  for (xbase::Dataset* d : {&TableDirecteur, &TableEmploye, &TableRecept, &TableStatusAll, &TableClient})
    d->close();
  QDialog::done(result);
  namespace wn = shell::windowName;
  const QString caller = s.EcranAppelant;
  // The request windows get refreshStaff before being shown again, so their staff lists reflect
  // the changes made here; the services window is only shown, and any other caller leads to the
  // main window.
  if (caller == QLatin1String(wn::ClientRequestNew) || caller == QLatin1String(wn::AdminSeeRequestDet) ||
      caller == QLatin1String(wn::SHC_REQ)) {
    if (auto* c = shell::windows().as<shell::StaffLookupClient>(caller)) c->refreshStaff();
    shell::showWindow(caller);
  } else if (caller == QLatin1String(wn::Services)) {
    shell::showWindow(wn::Services);
  } else {
    shell::showWindow(wn::Main);
  }
}

}  // namespace velm::directory
