/*
 * Runs the window where a new work order is typed and sent, with each lookup box bound through a
 * DataLink to a dataset that openTables opens from appState().CheminData. FormShow opens the
 * tables, appends a scratch row to the in-memory TableReqTmp and sets the fields for the user's
 * role. Each close-up handler follows its dataset to the chosen row, then writes that row into
 * appState() (NoClientDemande, NoCompagnieClient, CodeServiceSaisie, CodeServiceDemande) and into
 * the scratch row. Send runs markEmptyFields, then saveRequest, which snapshots the form into a
 * NewRequestEntry and appends the scratch row to the service's request table, then confirmSaved
 * and clearFields. requester_, layout_ and the modified flags hold the form's state between these
 * calls, and closeEvent reads them to decide whether to ask before the window goes.
 */
#include "requests/ui/TClientRequestNew.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "mail/WindowContracts.h"
#include "planning/WindowContracts.h"
#include "platform/cp1252.h"
#include "platform/dates.h"
#include "platform/dialogs.h"
#include "requests/RequestDetail.h"
#include "requests/RequesterList.h"
#include "requests/WindowContracts.h"
#include "requests/ui/Controls.h"
#include "schema/RequestRules.h"
#include "schema/datafolder.h"
#include "schema/schema.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/namedcontrols.h"
#include "widgets/richmemo.h"
#include "widgets/storabletext.h"
#include "widgets/windowkeys.h"
#include "xbase/moment.h"
#include "xbase/predicate.h"

namespace velm::requests {

using shell::appState;
namespace wn = shell::windowName;

namespace {

// Sets the Base role, which is the background of the box's text and list. The colour shows which
// client order a box reads.
void setListColour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

// kLightBlue marks the name-ordered client box and the workplace box. kCompanyList marks the
// company-ordered client box once CheckLocalisationClick shows it.
const QColor kLightBlue(185, 216, 240), kCompanyList(227, 228, 184);

// The lookup's dataset on the row the box shows; false when it shows none.
bool follow(const widgets::LookupCombo* box, xbase::Dataset& d, const char* field) {
  const QString v = box->value();
  // An empty box or a closed dataset gives false, and the cursor stays where it was.
  if (v.isEmpty() || !d.isOpen()) return false;
  bool found = false;
  shell::succeeded(schema::attempt([&] {
    // The stored field may carry padding, so it is trimmed before comparing. When the current row
    // already matches, the cursor is not moved at all.
    if (d.text(field).trimmed() == v) {
      found = true;
      return;
    }
    // If locate finds no row, found stays false. If the read throws, the failure goes to
    // shell::succeeded and found keeps the value it had.
    found = d.locate({field}, {v});
  }));
  return found;
}

// Clears the box by selecting the empty value. The dataset behind the box is not moved.
void empty(widgets::LookupCombo* box) { box->selectValue({}); }

// The workplaces the list offers: every one, or those of the company
// `company` (the chosen client's).
std::shared_ptr<const xbase::Condition> workplacesOf(const xbase::Table& location, bool all,
                                                     const QString& company) {
  // A null condition means no filter. filterWorkplaces then clears the filter instead of setting
  // one.
  if (all) return nullptr;
  // The company number is converted to CP1252 so it can be compared with COMP_NUMB as the table
  // holds it.
  return std::make_shared<xbase::Predicate>(
      xbase::Predicate::equals(location, "COMP_NUMB", cp1252::fromUnicodeStd(company)));
}

// The staff a request of the service `codeServ` may be assigned to: its
// employees and directors.
std::shared_ptr<const xbase::Condition> staffOf(const xbase::Table& staff, const QString& codeServ) {
  // The service code is trimmed before the comparison. Only rows of that service whose STATUS is E
  // or D pass, so a row of the service with any other status is left out of the list.
  auto p = xbase::Predicate::equals(staff, "CODE_SERV", cp1252::fromUnicodeStd(codeServ.trimmed())) &&
           (xbase::Predicate::equals(staff, "STATUS", std::string_view("E")) ||
            xbase::Predicate::equals(staff, "STATUS", std::string_view("D")));
  return std::make_shared<xbase::Predicate>(std::move(p));
}

}  // namespace

// TableReqTmp is built from the field list of the reqtmp schema table and lives only in memory.
// The constructor builds the menus, the toolbar and the form, then wires every signal. No table is
// opened here: FormShow does that.
TClientRequestNew::TClientRequestNew(QWidget* parent)
    : QDialog(parent), TableReqTmp(schema::engineFields(*schema::findTable("reqtmp"))) {
  setObjectName(wn::ClientRequestNew);
  setWindowTitle(QStringLiteral("New work order"));
  // No system close box: Close, Escape or the menu end the window.
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);

  auto* menus = new QMenuBar(this);
  // The actions are made before the menus and buttons, because both the menus and the toolbar are
  // built from these same objects.
  FileSendItem = shell::windowAction(this, QStringLiteral("S&end"),
                                     QStringLiteral("Save and send the work order."), Qt::CTRL | Qt::Key_E);
  FileExitItem = shell::windowAction(this, QStringLiteral("&Exit"), QStringLiteral("Quit the module."),
                                     Qt::CTRL | Qt::Key_Q);
  CutItem = shell::windowAction(this, QStringLiteral("&Cut"),
                                QStringLiteral("Delete the selection and put it on the Clipboard."));
  CopyItem = shell::windowAction(this, QStringLiteral("&Copy"),
                                 QStringLiteral("Copy the selection and put it on the Clipboard."));
  PasteItem =
      shell::windowAction(this, QStringLiteral("&Paste"), QStringLiteral("Insert Clipbord contents."));
  ScheduleItem = shell::windowAction(
      this, QStringLiteral("Make a &schedule"),
      QStringLiteral("Replicate this work order under a certain periodicity or defer it to an "
                     "undetermined date."));
  SupplierItem = shell::windowAction(this, QStringLiteral("Supplier &information"),
                                     QStringLiteral("Show supplier contact information."));
  EmployeeItem = shell::windowAction(
      this, QStringLiteral("E&mployee information"),
      QStringLiteral("Show the contact information of the employee assigned to this work order."));
  ClientItem = shell::windowAction(this, QStringLiteral("See &client's form information"),
                                   QStringLiteral("Display the informations of selected client."),
                                   Qt::CTRL | Qt::Key_I);
  EraseItem = shell::windowAction(this, QStringLiteral("E&rase"),
                                  QStringLiteral("Erase the work order in preparation."));
  // Only Send, Exit, the three edit actions and the client card go into menus. The schedule,
  // supplier, employee and erase actions reach the window only through the buttons made from them
  // below.
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  file->addAction(FileSendItem);
  file->addSeparator();
  file->addAction(FileExitItem);
  QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
  for (QAction* a : {CutItem, CopyItem, PasteItem}) edit->addAction(a);
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  options->addAction(ClientItem);
  // The status bar belongs to ModuleCommands. StatusBar1 only points to it, so SendingShown writes
  // into that bar.
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  // Each button is made from one action. Later code shows and hides the actions, never the buttons
  // themselves.
  TB_Expedition = shell::commandButton(this, FileSendItem, "TB_Expedition");
  TB_Copier = shell::commandButton(this, CutItem, "TB_Copier");
  TB_Copy = shell::commandButton(this, CopyItem, "TB_Copy");
  TB_Paste = shell::commandButton(this, PasteItem, "TB_Paste");
  TB_Sch = shell::commandButton(this, ScheduleItem, "TB_Sch");
  TB_Fournis = shell::commandButton(this, SupplierItem, "TB_Fournis");
  TB_FicheEmpl = shell::commandButton(this, EmployeeItem, "TB_FicheEmpl");
  TB_FicheClient = shell::commandButton(this, ClientItem, "TB_FicheClient");
  TB_Annul = shell::commandButton(this, EraseItem, "TB_Annul");
  TB_Exit = shell::commandButton(this, FileExitItem, "TB_Exit");

  // The header bar shows white text on navy. It has no text until showHeader writes the chosen
  // requester into it.
  LF_Name = namedLabel(this, "LF_Name");
  LF_Name->setAutoFillBackground(true);
  {
    QPalette p = LF_Name->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 0x80));
    p.setColor(QPalette::WindowText, Qt::white);
    LF_Name->setPalette(p);
  }
  LClient = namedLabel(this, "LClient", QStringLiteral("Client :"));
  L_Serv = namedLabel(this, "L_Serv", QStringLiteral("Service :"));
  LLieuTravail = namedLabel(this, "LLieuTravail", QStringLiteral("Workplace :"));
  LObjet = namedLabel(this, "LObjet", QStringLiteral("Object :"));
  LDemande = namedLabel(this, "LDemande", QStringLiteral("Request :"));
  L_Priority = namedLabel(this, "L_Priority", QStringLiteral("Priority :"));
  L_IntExt = namedLabel(this, "L_IntExt", QStringLiteral("Int. / ext. :"));
  L_Assigne = namedLabel(this, "L_Assigne", QStringLiteral("Assigned at:"));
  LDate = namedLabel(this, "LDate", QStringLiteral("Date :"));
  // This label starts empty; FormShow writes today's date into it each time the window is shown.
  L_DATE = namedLabel(this, "L_DATE");

  // Makes a lookup box whose list shows `columns` from dataset `d` and whose value is the field
  // `value`. The DataLink is stored into the member passed as `link`, so the destructor can delete
  // it. For example, DBLookupClient lists L_NAME, F_NAME and COMPAGNY but holds CLIENT_NUM.
  const auto lookup = [this](const char* name, const QString& accessible, xbase::Dataset& d,
                             widgets::DataLink*& link, const QList<widgets::GridColumn>& columns,
                             const char* value) {
    auto* box = widgets::namedControl(new widgets::LookupCombo(this), name, accessible);
    link = new widgets::DataLink(&d, this);
    box->setLookup(link, columns, QString::fromLatin1(value));
    return box;
  };
  DBLookupClient = lookup("DBLookupClient", QStringLiteral("Client by name"), TClients, clientLink_,
                          {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}, {"COMPAGNY", "Company", 30}},
                          "CLIENT_NUM");
  // This is the same clients data as the box above, read through TClientsByCompany in company
  // order. At most one of the two client boxes is visible at a time.
  LookupCbComp = lookup("LookupCbComp", QStringLiteral("Client by company"), TClientsByCompany, companyLink_,
                        {{"COMPAGNY", "Company", 30}, {"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}},
                        "CLIENT_NUM");
  DBLookupService = lookup("DBLookupService", QStringLiteral("Service"), TService, serviceLink_,
                           {{"SERVIC_NAM", "Service", 30}, {"COMPAGNY", "Company", 30}}, "CODE_SER");
  wwDBLookupCombo1 = lookup(
      "wwDBLookupCombo1", QStringLiteral("Workplace"), TLocation, workplaceLink_,
      {{"NO_LOC", "Number", 8}, {"LOCATION", "Workplace", 25}, {"COMPAGNY", "Company", 30}}, "LOC_NO_AUT");
  // Staff rows are keyed by CLIENT_NUM too. follow, TB_FicheEmplClick and the person card all use
  // that value as the staff member's number.
  DBComboFourInt = lookup(
      "DBComboFourInt", QStringLiteral("Employee"), TEmploye, employeeLink_,
      {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}, {"SERVICE_NA", "Service", 25}}, "CLIENT_NUM");
  DBComboFouExt = lookup("DBComboFouExt", QStringLiteral("External supplier"), TSupplier, supplierLink_,
                         {{"SUPPL_NAME", "Supplier", 40}, {"CITY", "City", 25}}, "SUP_NUM");
  DBComboFourInt->setToolTip(QStringLiteral("Service's employees."));
  DBComboFouExt->setToolTip(QStringLiteral("External service supplier."));

  // Checked means clients are searched by name (byName()). It starts checked, so the name box is
  // the first one shown.
  CheckCom_L_Nane =
      widgets::namedControl(new QCheckBox(QStringLiteral("Search by last name, first name"), this),
                            "CheckCom_L_Nane", QStringLiteral("Search by last name, first name"));
  CheckCom_L_Nane->setChecked(true);
  // Unchecked, workplacesOf limits the workplaces to those of the chosen client's company
  // (NoCompagnieClient).
  wwCheckLocation = widgets::namedControl(new QCheckBox(QStringLiteral("List all the workplaces"), this),
                                          "wwCheckLocation", QStringLiteral("List all the workplaces"));
  DBCheckCharge = widgets::namedControl(new QCheckBox(QStringLiteral("Billable:"), this), "DBCheckCharge",
                                        QStringLiteral("Billable"));
  DBCheckCharge->setStatusTip(QStringLiteral("If marked, the work order will be charging to client."));
  MObjet = widgets::namedControl(new QLineEdit(this), "MObjet", QStringLiteral("Object"));
  MObjet->setToolTip(QStringLiteral("Object of the work order"));
  MObjet->setStatusTip(QStringLiteral("Object of the work order."));
  DBRichDemande = widgets::namedControl(new widgets::RichMemo(this), "DBRichDemande",
                                        QStringLiteral("Request description"));
  DBRichDemande->setMaxLength(widgets::kMemoWarnLength);
  DBRichDemande->setEditorCaption(QStringLiteral("Request description"));
  DBRichDemande->setStatusTip(QStringLiteral("Double-click to edit and format the text."));
  DBComboPriority = widgets::namedControl(new QComboBox(this), "DBComboPriority", QStringLiteral("Priority"));
  // Each item is a "text\tvalue" pair, and selectMappedValue and mappedValue work on the value
  // after the tab. The values run 0 to 3 in item order, so "2" (Normal) is also index 2, which is
  // the number DBComboPriorityCloseUp writes to PRIORITY.
  widgets::setMappedItems(DBComboPriority, {"Immediate\t0", "Urgent\t1", "Normal\t2", "Rejected\t3"});
  DBComboPriority->setStatusTip(QStringLiteral("Priority of work order."));
  DBComboFourEmpl =
      widgets::namedControl(new QComboBox(this), "DBComboFourEmpl", QStringLiteral("Kind of assignee"));
  // Value "0" means the order goes to a service employee and "1" to an external supplier.
  // showAssigneeKind, Send and confirmSaved all test for "1".
  widgets::setMappedItems(DBComboFourEmpl, {"Service employee\t0", "External supplier\t1"});
  DBComboFourEmpl->setStatusTip(QStringLiteral("Service's employees or external suppliers."));
  // B_NewClientClick opens either the services window or the post window, depending on the user's
  // role.
  B_NewClient = namedButton(this, "B_NewClient", QStringLiteral("Staff"));
  B_NewClient->setAccessibleName(QStringLiteral("Service staff"));
  B_NewClient->setStatusTip(
      QStringLiteral("Manage the service staff, employees, receptionists and directors."));
  B_NewSuppl = namedButton(this, "B_NewSuppl", QStringLiteral("Suppliers"));
  B_NewSuppl->setAccessibleName(QStringLiteral("External suppliers"));
  B_NewSuppl->setStatusTip(
      QStringLiteral("Manage the external suppliers to which you would like to transfer the work order."));

  // The lines of the form, each mark just right of its field.
  auto* grid = new QGridLayout;
  // Puts the field in a row with a stretch factor of 1, attaches its red-X label through marks_,
  // and stores that label in `out` (XClient, XService and so on). markIfEmpty later shows or hides
  // the label.
  const auto withMark = [this](QWidget* field, const char* mark, QLabel*& out) {
    auto* box = new QHBoxLayout;
    box->addWidget(field, 1);
    out = marks_.attach(field, QString::fromLatin1(mark));
    box->addWidget(out);
    return box;
  };
  // Both client boxes share one line. FormShow and CheckLocalisationClick keep at most one of them
  // visible.
  auto* clients = new QHBoxLayout;
  clients->addLayout(withMark(DBLookupClient, "XClient", XClient), 1);
  clients->addLayout(withMark(LookupCbComp, "XClientComp", XClientComp), 1);
  clients->addWidget(CheckCom_L_Nane);
  grid->addWidget(LClient, 0, 0);
  grid->addLayout(clients, 0, 1);
  grid->addWidget(L_Serv, 1, 0);
  grid->addLayout(withMark(DBLookupService, "XService", XService), 1, 1);
  auto* places = new QHBoxLayout;
  places->addLayout(withMark(wwDBLookupCombo1, "XLieu", XLieu), 1);
  places->addWidget(wwCheckLocation);
  grid->addWidget(LLieuTravail, 2, 0);
  grid->addLayout(places, 2, 1);
  grid->addWidget(LObjet, 3, 0);
  grid->addLayout(withMark(MObjet, "xObject", xObject), 3, 1);
  grid->addWidget(LDemande, 4, 0, Qt::AlignTop);
  grid->addWidget(DBRichDemande, 4, 1);
  // This is the dispatch row (priority, billable, assignee). applyLayout shows or hides most of it
  // according to the layout's dispatch flag.
  auto* dispatch = new QHBoxLayout;
  for (QWidget* w :
       std::initializer_list<QWidget*>{L_Priority, DBComboPriority, DBCheckCharge, L_IntExt, DBComboFourEmpl,
                                       L_Assigne, DBComboFourInt, DBComboFouExt, B_NewClient, B_NewSuppl})
    dispatch->addWidget(w);
  dispatch->addStretch();
  grid->addLayout(dispatch, 5, 1);
  auto* date = new QHBoxLayout;
  date->addWidget(LDate);
  date->addWidget(L_DATE);
  date->addStretch();
  grid->addLayout(date, 6, 1);

  // The buttons after Paste keep their order; hidden ones leave no gap.
  auto* toolbar = new widgets::ToolRow;
  for (QToolButton* b : {TB_Expedition, TB_Copier, TB_Copy, TB_Paste, TB_Sch, TB_Fournis, TB_FicheEmpl,
                         TB_FicheClient, TB_Annul})
    toolbar->addWidget(b);
  toolbar->addStretch();
  toolbar->addWidget(Commands->btHelp);
  toolbar->addWidget(Commands->btMinimize);
  toolbar->addWidget(TB_Exit);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addWidget(LF_Name);
  layout->addLayout(grid, 1);
  layout->addWidget(StatusBar1);

  scratchLink_ = new widgets::DataLink(&TableReqTmp, this);
  // The object line edit writes to the OBJET field of the scratch row and capitalizes its text.
  widgets::bindEdit(MObjet, scratchLink_, QStringLiteral("OBJET"), {.capitalize = true});
  // loading_ is true only while appendScratch adds a row. The blank new row therefore does not
  // count as typing, and closeEvent is not asked to warn about it.
  connect(scratchLink_, &widgets::DataLink::fieldChanged, this, [this] {
    if (!loading_) scratchModified_ = true;
  });
  // The description is not bound to the scratch row, so its edits are tracked separately here for
  // closeEvent.
  connect(DBRichDemande, &widgets::RichMemo::memoEdited, this, [this] { descriptionModified_ = true; });

  // A choice acts only when another row was chosen.
  using Handler = void (TClientRequestNew::*)();
  // The box-name numbers do not match the data: combo 2 is the service box and combo 3 is the
  // client-by-name box.
  const std::pair<widgets::LookupCombo*, Handler> choices[] = {
      {DBLookupService, &TClientRequestNew::wwDBLookupCombo2CloseUp},
      {DBLookupClient, &TClientRequestNew::wwDBLookupCombo3CloseUp},
      {LookupCbComp, &TClientRequestNew::LookupCbCompCloseUp},
      {wwDBLookupCombo1, &TClientRequestNew::wwDBLookupCombo1CloseUp},
      {DBComboFourInt, &TClientRequestNew::DBComboFourIntCloseUp},
      {DBComboFouExt, &TClientRequestNew::DBComboFouExtCloseUp}};
  for (auto [box, handler] : choices) {
    // The structured bindings are copied into init-captures, because a lambda may not capture them
    // directly before C++20. A close-up with no new row runs no handler.
    connect(box, &widgets::LookupCombo::closeUp, this, [this, handler = handler](bool changed) {
      if (changed) (this->*handler)();
    });
    // A text that names nobody leaves the field empty, and marked.
    connect(box, &widgets::LookupCombo::unmatched, this, [this, box = box] { marks_.setShown(box, true); });
  }
  // The header names the person Send files under: nobody, once the client
  // box chooses nobody.
  for (widgets::LookupCombo* box : {DBLookupClient, LookupCbComp})
    connect(box, &widgets::LookupCombo::choiceDropped, this, [this] {
      // A requester's own record is fixed at FormShow and is never dropped.
      if (appState().role() == u'C') return;
      requester_ = {};
      // Clearing NoClientDemande leaves Send with no requester until the client box chooses again.
      appState().NoClientDemande.clear();
      showHeader();
    });
  // Both checkboxes go to one handler. It refilters the workplaces and, when the name/company
  // choice changed, swaps the client boxes.
  connect(CheckCom_L_Nane, &QCheckBox::clicked, this, &TClientRequestNew::CheckLocalisationClick);
  connect(wwCheckLocation, &QCheckBox::clicked, this, &TClientRequestNew::CheckLocalisationClick);
  // activated comes only from the user's choice, so selecting a value from code writes nothing to
  // the scratch row.
  connect(DBComboPriority, &QComboBox::activated, this, &TClientRequestNew::DBComboPriorityCloseUp);
  connect(DBComboFourEmpl, &QComboBox::activated, this, &TClientRequestNew::DBComboFourEmplCloseUp);
  connect(FileSendItem, &QAction::triggered, this, &TClientRequestNew::TB_ExpeditionClick);
  // The empty fields are marked first, so the red X's are visible when closeEvent asks whether to
  // save or quit.
  connect(FileExitItem, &QAction::triggered, this, [this] {
    markEmptyFields();
    close();
  });
  connect(ScheduleItem, &QAction::triggered, this, &TClientRequestNew::TB_SchClick);
  connect(SupplierItem, &QAction::triggered, this, &TClientRequestNew::TB_FournisClick);
  connect(EmployeeItem, &QAction::triggered, this, &TClientRequestNew::TB_FicheEmplClick);
  connect(ClientItem, &QAction::triggered, this, &TClientRequestNew::TB_FicheClientClick);
  connect(EraseItem, &QAction::triggered, this, &TClientRequestNew::B_CancelClick);
  connect(B_NewSuppl, &QPushButton::clicked, this, &TClientRequestNew::B_NewSupplClick);
  connect(B_NewClient, &QPushButton::clicked, this, &TClientRequestNew::B_NewClientClick);
  // Cut, copy and paste act on the field being edited.
  const auto onFocus = [](auto line, auto text) {
    return [line, text] {
      QWidget* w = QApplication::focusWidget();
      if (auto* l = qobject_cast<QLineEdit*>(w))
        (l->*line)();
      else if (auto* t = qobject_cast<QTextEdit*>(w))
        (t->*text)();
    };
  };
  connect(CutItem, &QAction::triggered, this, onFocus(&QLineEdit::cut, &QTextEdit::cut));
  connect(CopyItem, &QAction::triggered, this, onFocus(&QLineEdit::copy, &QTextEdit::copy));
  connect(PasteItem, &QAction::triggered, this, onFocus(&QLineEdit::paste, &QTextEdit::paste));

  // Escape anywhere closes the window as the close button does.
  auto* keys = new widgets::WindowKeys(this);
  // Escape goes through the Exit action, so it marks the empty fields and closes exactly as Exit
  // does.
  keys->setOnEscape([this] { FileExitItem->trigger(); });
  resize(760, 560);
}

// The links are children of the window, so the QDialog base destructor would otherwise delete
// them. That destructor runs after the dataset members are already destroyed, so the links are
// deleted here first.
TClientRequestNew::~TClientRequestNew() {
  // The links leave their datasets while these still live.
  for (widgets::DataLink* l :
       {scratchLink_, clientLink_, companyLink_, serviceLink_, workplaceLink_, employeeLink_, supplierLink_})
    delete l;
}

// The path argument is ignored. Closing the tables is enough, because openTables reads the path
// from appState().CheminData when FormShow next runs.
void TClientRequestNew::setDatabasePath(const QString&) { closeTables(); }

// Refilters the employee list to the service being entered (CodeServiceSaisie) and reloads its
// box.
void TClientRequestNew::refreshStaff() {
  filterStaff(appState().CodeServiceSaisie);
  DBComboFourInt->lookupModel()->reload();
}

// ---------------------------------------------------------------- tables

bool TClientRequestNew::openTables() {
  const shell::AppState& s = appState();
  return shell::succeeded(schema::attempt([&] {
    // Each table opened once, on its order's first row already (the first
    // row its filter shows); the lists that read one table in two orders
    // are two cursors over it.
    const auto open = [&](xbase::Dataset& d, const char* table, const char* tag,
                          const xbase::Dataset::FilterOf& filter = {}) {
      // Closing first lets a reopen take a new path or a new filter from a clean state.
      d.close();
      d.setDatabasePath(s.CheminData);
      d.setTableName(QString::fromLatin1(table));
      d.openOrdered(QString::fromLatin1(tag), filter);
    };
    // Opens a second cursor over a table that is already open, in another index tag, so the two
    // cursors move independently.
    const auto besides = [](xbase::Dataset& d, const xbase::Dataset& opened, const char* tag) {
      d.close();
      d.openSharing(opened, QString::fromLatin1(tag));
    };
    open(TClients, "clients", "NOM_PRE");
    // The company order is read once the company field shows.
    TClientsByCompany.close();
    // When the company field is the one shown, its order is opened right away instead of waiting
    // for openCompanyOrder.
    if (!byName()) besides(TClientsByCompany, TClients, "COMP_FNAME");
    // The checkbox is read once here, before the filter lambda captures the result.
    const bool allPlaces = wwCheckLocation->isChecked();
    open(TLocation, "location", "LOC_NA_COM",
         [&](const xbase::Table& t) { return workplacesOf(t, allPlaces, s.NoCompagnieClient); });
    open(TService, "services", "SER_NAM_CO");
    open(TEmploye, "statusem", "F_NA_SER",
         [&](const xbase::Table& t) { return staffOf(t, s.CodeServiceDemande); });
    // Only looked up in (a role in a service): no order to stand in.
    besides(TStatus, TEmploye, "");
    open(TSupplier, "supplier", "SUPPL_NAME");
    // The request being typed lives in memory until it is sent.
    TableReqTmp.open();
  }));
}

// Opens the company order only once, and only over an open clients table. The box is reloaded so
// its list shows the new cursor's rows.
void TClientRequestNew::openCompanyOrder() {
  if (TClientsByCompany.isOpen() || !TClients.isOpen()) return;
  shell::succeeded(
      schema::attempt([this] { TClientsByCompany.openSharing(TClients, QStringLiteral("COMP_FNAME")); }));
  LookupCbComp->lookupModel()->reload();
}

void TClientRequestNew::closeTables() {
  (void)dropScratchRow(TableReqTmp);
  for (xbase::Dataset* d :
       std::initializer_list<xbase::Dataset*>{&TableReqTmp, &TRequest, &TClients, &TClientsByCompany,
                                              &TService, &TLocation, &TEmploye, &TStatus, &TSupplier})
    d->close();
}

// Adds a blank scratch row while loading_ keeps the link from counting it as an edit. Both
// modified flags are then reset, so the new request starts untouched.
void TClientRequestNew::appendScratch() {
  loading_ = true;
  shell::succeeded(schema::attempt([this] {
    if (TableReqTmp.isOpen()) TableReqTmp.append();
  }));
  loading_ = false;
  scratchModified_ = false;
  descriptionModified_ = false;
}

void TClientRequestNew::filterWorkplaces() {
  if (!TLocation.isOpen()) return;
  shell::succeeded(schema::attempt([&] {
    // A filter set puts the dataset on its first row.
    const auto filter =
        workplacesOf(TLocation.table(), wwCheckLocation->isChecked(), appState().NoCompagnieClient);
    // With a null filter the filter is cleared, and first() is called so both branches leave the
    // cursor on the first row.
    if (!filter) {
      TLocation.clearFilter();
      TLocation.first();
    } else {
      TLocation.setFilter(filter);
    }
  }));
  wwDBLookupCombo1->lookupModel()->reload();
}

// A closed staff table is left alone. Otherwise the filter is replaced and the employee box is
// reloaded to show the new rows.
void TClientRequestNew::filterStaff(const QString& codeServ) {
  if (!TEmploye.isOpen()) return;
  shell::succeeded(schema::attempt([&] {
    TEmploye.setFilter(staffOf(TEmploye.table(), codeServ));  // on its first row
  }));
  DBComboFourInt->lookupModel()->reload();
}

// ---------------------------------------------------------------- showing

void TClientRequestNew::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A show that comes from outside the application, such as a window restore, leaves the form as
  // it is. Only a show from the program resets it.
  if (e->spontaneous()) return;
  // Records the opening, so closeEvent can use openedWith_.closed() to return to where the window
  // was opened from.
  openedWith_.shown();
  FormShow();
}

// Resets the whole form for a new request: window position, tables, scratch row, client fields for
// the role, default priority and assignee kind, date, colours, and focus.
void TClientRequestNew::FormShow() {
  shell::AppState& s = appState();
  // The window is open again, so closeEvent must run its questions again.
  closing_ = false;
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  marks_.hideAll();
  // The workplaces and the staff come filtered already.
  if (!openTables()) return;
  for (widgets::LookupCombo* c :
       {DBLookupClient, LookupCbComp, DBLookupService, wwDBLookupCombo1, DBComboFourInt, DBComboFouExt})
    c->lookupModel()->reload();
  appendScratch();

  // Role 'C' is the requester role: that user files for himself and never sees the client fields.
  const QChar role = s.role();
  const bool requester = role == u'C';
  for (QWidget* w : std::initializer_list<QWidget*>{LClient, CheckCom_L_Nane}) w->setVisible(!requester);
  requester_ = {};
  empty(DBLookupClient);
  empty(LookupCbComp);
  if (requester) {
    DBLookupClient->hide();
    LookupCbComp->hide();
    // A requester files for himself.
    shell::succeeded(schema::attempt([&] {
      xbase::LocateOptions o;
      o.caseInsensitive = true;
      // The user's own client number is looked up case-insensitively. If it is not found,
      // requester_ stays empty, and NoClientDemande is set to that empty number.
      if (TClients.locate({"CLIENT_NUM"}, {s.NoClient}, o)) requester_ = requesterOf(TClients);
    }));
    s.NoClientDemande = requester_.clientNum;
  } else {
    DBLookupClient->setVisible(byName());
    LookupCbComp->setVisible(!byName());
  }
  showHeader();
  // Every new request starts at Normal priority (value "2").
  widgets::selectMappedValue(DBComboPriority, QStringLiteral("2"));
  EmployeeItem->setVisible(false);
  SupplierItem->setVisible(false);
  B_NewSuppl->hide();
  widgets::selectMappedValue(DBComboFourEmpl, QStringLiteral("0"));
  applyLayout(shownLayout(role));
  // Today's date is written in a long form, with the day, the month name and the year.
  L_DATE->setText(platform::formatDateTime(u"d mmmm, yyyy", platform::today()));
  for (QWidget* w : std::initializer_list<QWidget*>{DBLookupClient, LookupCbComp, wwDBLookupCombo1})
    setListColour(w, kLightBlue);
  // The service, supplier, employee and workplace boxes are emptied. The client boxes were already
  // emptied above.
  for (widgets::LookupCombo* c : {DBLookupService, DBComboFouExt, DBComboFourInt, wwDBLookupCombo1}) empty(c);
  DBRichDemande->setMemo({});
  descriptionModified_ = false;
  // A requester has no client field to fill, so focus starts at the service box.
  if (requester)
    DBLookupService->setFocus();
  else
    activeClientField()->setFocus();
}

// Stores the layout so that serviceChosenLayout can derive the next one from it. The dispatch flag
// shows or hides the dispatch controls. The assignee kind always restarts at service employees, so
// everything for suppliers is hidden.
void TClientRequestNew::applyLayout(const NewRequestLayout& l) {
  layout_ = l;
  for (QWidget* w :
       std::initializer_list<QWidget*>{DBCheckCharge, DBComboPriority, L_Priority, DBComboFourEmpl, L_IntExt,
                                       L_Assigne, DBComboFourInt, B_NewClient})
    w->setVisible(l.dispatch);
  EmployeeItem->setVisible(l.dispatch);
  // The assignee kind starts at the service's employees.
  DBComboFouExt->hide();
  B_NewSuppl->hide();
  SupplierItem->setVisible(false);
  ScheduleItem->setVisible(l.schedule);
  DBRichDemande->setFixedHeight(l.descriptionHeight);
}

bool TClientRequestNew::byName() const { return CheckCom_L_Nane->isChecked(); }

widgets::LookupCombo* TClientRequestNew::activeClientField() const {
  return byName() ? DBLookupClient : LookupCbComp;
}

// The header is empty while no requester is chosen. It uses the company form only for a
// non-requester who searches by company.
void TClientRequestNew::showHeader() {
  const bool byCompany = appState().role() != u'C' && !byName();
  LF_Name->setText(requester_.isEmpty() ? QString()
                                        : headerLine(requester_, byCompany, appState().FormatTel));
}

// ---------------------------------------------------------------- choices

void TClientRequestNew::wwDBLookupCombo2CloseUp() {
  if (!follow(DBLookupService, TService, "CODE_SER")) return;
  shell::AppState& s = appState();
  const ChosenService service = serviceOf(TService);
  s.CodeServiceSaisie = service.noStat;
  s.CodeServiceDemande = service.codeSer;
  const QChar role = s.role();
  // For role 'A' the layout stays as it is. For any other role, the user's role in the chosen
  // service decides the layout, and a failed lookup counts as ServiceRole::None.
  if (role != u'A') {
    const auto inService = roleInService(TStatus, s.CodeServiceDemande, s.NoClient);
    const ServiceRole r = inService ? inService.value() : ServiceRole::None;
    applyLayout(serviceChosenLayout(role, r, layout_));
    widgets::selectMappedValue(DBComboPriority, QStringLiteral("2"));
    // Only a director of the service assigns work, so only a director gets that service's staff
    // and the assignee kind reset to employees.
    if (r == ServiceRole::Director) {
      filterStaff(s.CodeServiceSaisie);
      widgets::selectMappedValue(DBComboFourEmpl, QStringLiteral("0"));
    }
    empty(DBComboFouExt);
    empty(DBComboFourInt);
  }
  DBCheckCharge->setChecked(service.billable);
  // A new service empties the workplace and the employee choice as well.
  empty(wwDBLookupCombo1);
  empty(DBComboFourInt);
  DBLookupService->setEditText(service.name + QStringLiteral(" ,   ") + service.company);
  wwDBLookupCombo1->setFocus();
}

// Shared by both client boxes. `list` is whichever dataset the box that chose the client reads.
void TClientRequestNew::chooseClient(const xbase::Dataset& list) {
  shell::AppState& s = appState();
  requester_ = requesterOf(list);
  s.NoClientDemande = requester_.clientNum;
  s.NoCompagnieClient = requester_.compNumb;
  showHeader();
  // The workplaces are refiltered to the new client's company before takeWorkplace tries to keep
  // the workplace already chosen.
  filterWorkplaces();
  // A workplace chosen before the client stays when the client's list still
  // offers it (all workplaces listed, or one of his company's): a client
  // typed last and taken by Send keeps the request whole.
  if (!takeWorkplace()) empty(wwDBLookupCombo1);
  DBLookupService->setFocus();
}

void TClientRequestNew::wwDBLookupCombo3CloseUp() {
  if (!follow(DBLookupClient, TClients, "CLIENT_NUM")) return;
  chooseClient(TClients);
  DBLookupClient->setEditText(clientByNameText(requester_));
  // Only one client box may hold a value, so choosing by name empties the company box.
  empty(LookupCbComp);
}

void TClientRequestNew::LookupCbCompCloseUp() {
  if (!follow(LookupCbComp, TClientsByCompany, "CLIENT_NUM")) return;
  empty(DBLookupClient);
  chooseClient(TClientsByCompany);
  LookupCbComp->setEditText(clientByCompanyText(requester_));
}

// Runs for both checkboxes. The workplaces are always refiltered. For a non-requester, the client
// boxes are swapped only when the name/company choice changed.
void TClientRequestNew::CheckLocalisationClick() {
  filterWorkplaces();
  if (appState().role() == u'C') return;
  if (!byName()) openCompanyOrder();
  // The newly shown field takes the list's current row: the client chosen
  // so far, or the first of the new order.
  const bool name = byName();
  xbase::Dataset& list = name ? TClients : TClientsByCompany;
  widgets::LookupCombo* shown = name ? DBLookupClient : LookupCbComp;
  widgets::LookupCombo* other = name ? LookupCbComp : DBLookupClient;
  // For example, ticking "List all the workplaces" while the name box already shows and the
  // company box is hidden returns here, after the refilter only.
  if (shown->isVisible() && !other->isVisible()) return;  // only the workplaces changed
  empty(other);
  other->hide();
  shown->show();
  setListColour(shown, name ? kLightBlue : kCompanyList);
  shell::succeeded(schema::attempt([&] {
    if (!list.isOpen()) return;
    // The new order is put on the client chosen so far. If there is none, or that client is not
    // found, it goes to its first row.
    if (requester_.isEmpty() || !list.locate({"CLIENT_NUM"}, {requester_.clientNum})) list.first();
  }));
  // That row becomes the requester, so switching orders with no client chosen selects the first
  // client of the new order.
  if (list.isOpen() && !list.isEmpty()) {
    requester_ = requesterOf(list);
    appState().NoClientDemande = requester_.clientNum;
    appState().NoCompagnieClient = requester_.compNumb;
    shown->selectValue(requester_.clientNum);
    shown->setEditText(name ? clientByNameText(requester_) : clientByCompanyText(requester_));
  }
  showHeader();
  // NoCompagnieClient may have changed just above, so the workplaces are filtered again.
  filterWorkplaces();
}

// Focus moves to the object only when a workplace was actually taken.
void TClientRequestNew::wwDBLookupCombo1CloseUp() {
  if (takeWorkplace()) MObjet->setFocus();
}

// Returns false when the box is empty or its row is not found. Otherwise it copies the workplace's
// name, numbers and company into the scratch row and writes the box text as "number  ( place )
// company".
bool TClientRequestNew::takeWorkplace() {
  if (!follow(wwDBLookupCombo1, TLocation, "LOC_NO_AUT")) return false;
  const ChosenWorkplace w = workplaceOf(TLocation);
  shell::succeeded(schema::attempt([&] {
    TableReqTmp.setText("LOCATION", w.location);
    TableReqTmp.setText("LOC_AUTO", w.locNoAut);
    TableReqTmp.setText("LOCAT_NUMB", w.noLoc);
    TableReqTmp.setText("LOC_COMP", w.company);
    TableReqTmp.setText("LOC_COMPNO", w.compNumb);
  }));
  wwDBLookupCombo1->setEditText(w.noLoc + QStringLiteral("  ( ") + w.location + QStringLiteral(" )  ") +
                                w.company);
  return true;
}

// The index is written as PRIORITY. With the items in value order, Urgent gives 1.
void TClientRequestNew::DBComboPriorityCloseUp() {
  const int index = DBComboPriority->currentIndex();
  shell::succeeded(schema::attempt([&] { TableReqTmp.setNumber("PRIORITY", index); }));
  DBCheckCharge->setFocus();
}

// Shows either the supplier controls (supplier box, new-supplier button, supplier card) or the
// employee controls, never both at once.
void TClientRequestNew::showAssigneeKind() {
  const bool supplier = widgets::mappedValue(DBComboFourEmpl) == QLatin1String("1");
  SupplierItem->setVisible(supplier);
  B_NewSuppl->setVisible(supplier);
  EmployeeItem->setVisible(!supplier);
  DBComboFourInt->setVisible(!supplier);
  B_NewClient->setVisible(!supplier);
  DBComboFouExt->setVisible(supplier);
}

// Runs when the assignee kind is chosen. For employees, the user's director status is checked
// again and the staff are refiltered. Either way, both assignee boxes and the scratch row's
// assignee fields are cleared, so an earlier choice does not survive the switch.
void TClientRequestNew::DBComboFourEmplCloseUp() {
  const bool supplier = widgets::mappedValue(DBComboFourEmpl) == QLatin1String("1");
  shell::AppState& s = appState();
  if (!supplier) {
    // Whether the user still directs the chosen service.
    const auto inService = roleInService(TStatus, s.CodeServiceDemande, s.NoClient);
    const bool director = inService && inService.value() == ServiceRole::Director;
    filterStaff(s.CodeServiceSaisie);
    for (QWidget* w : std::initializer_list<QWidget*>{L_Assigne, DBComboFourEmpl, L_IntExt})
      w->setVisible(director);
    ScheduleItem->setVisible(director);
    if (!director) DBCheckCharge->hide();
    // A director keeps the shorter description, which leaves room for the dispatch controls.
    // Anyone else gets 180.
    DBRichDemande->setFixedHeight(director ? 136 : 180);
    if (follow(DBLookupService, TService, "CODE_SER")) {
      const ChosenService service = serviceOf(TService);
      DBLookupService->setEditText(service.name + QStringLiteral(",   ") + service.company);
    }
  }
  showAssigneeKind();
  empty(DBComboFourInt);
  empty(DBComboFouExt);
  shell::succeeded(schema::attempt([&] {
    for (const char* f : {"SUPLI_NAME", "ASSIGN_L_N", "ASSIGN_F_N", "SUPPLI_NUM"}) TableReqTmp.setText(f, {});
  }));
  (supplier ? static_cast<QWidget*>(DBComboFouExt) : DBComboFourInt)->setFocus();
}

// Runs when an employee is chosen. The supplier box is emptied, and SEE_REQ is set to 5 as it is
// for a supplier. The employee card and the schedule action become available.
void TClientRequestNew::DBComboFourIntCloseUp() {
  if (!follow(DBComboFourInt, TEmploye, "CLIENT_NUM")) return;
  empty(DBComboFouExt);
  const StaffMember m = staffMemberOf(TEmploye);
  DBComboFourInt->setEditText(m.lastName + QStringLiteral("  ") + m.firstName + QStringLiteral(",  ") +
                              m.serviceName);
  shell::succeeded(schema::attempt([&] { TableReqTmp.setNumber("SEE_REQ", 5); }));
  EmployeeItem->setVisible(true);
  ScheduleItem->setVisible(true);
  SupplierItem->setVisible(false);
  B_NewSuppl->hide();
  DBRichDemande->setFocus();
}

void TClientRequestNew::DBComboFouExtCloseUp() {
  if (!follow(DBComboFouExt, TSupplier, "SUP_NUM")) return;
  empty(DBComboFourInt);
  const ChosenSupplier sup = supplierOf(TSupplier);
  DBComboFouExt->setEditText(sup.name + QStringLiteral(",    ") + sup.city);
  // The supplier number is put into appState() as well as into the box.
  appState().NoFournisseurDemande = sup.supNum;
  shell::succeeded(schema::attempt([&] { TableReqTmp.setNumber("SEE_REQ", 5); }));
  EmployeeItem->setVisible(false);
  ScheduleItem->setVisible(true);
  SupplierItem->setVisible(true);
  B_NewSuppl->show();
  DBRichDemande->setFocus();
}

// ---------------------------------------------------------------- sending

bool TClientRequestNew::markEmptyFields() {
  marks_.hideAll();
  marks_.markIfEmpty(DBLookupService, DBLookupService->value());
  marks_.markIfEmpty(MObjet, MObjet->text().trimmed());
  marks_.markIfEmpty(wwDBLookupCombo1, wwDBLookupCombo1->value());
  if (appState().role() != u'C') marks_.markIfEmpty(activeClientField(), activeClientField()->value());
  return marks_.anyShown();
}

// Takes a snapshot of the form from the rows the datasets stand on. The caller must first follow
// each box to its row. The employee and the supplier are included only when their box holds a
// value.
NewRequestEntry TClientRequestNew::entry() const {
  const shell::AppState& s = appState();
  NewRequestEntry e;
  e.role = s.role();
  e.nomUsager = s.NomUsager;
  e.prenomUsager = s.PrenomUsager;
  e.requester = requester_;
  e.service = serviceOf(TService);
  e.workplace = workplaceOf(TLocation);
  if (!DBComboFourInt->value().isEmpty()) e.employee = staffMemberOf(TEmploye);
  if (!DBComboFouExt->value().isEmpty()) e.supplier = supplierOf(TSupplier);
  e.priorityIndex = DBComboPriority->currentIndex();
  e.billable = DBCheckCharge->isChecked();
  e.description = DBRichDemande->memoToSave();
  return e;
}

// A requester only needs requester_ to be set. For anyone else, the shown client box is followed
// to its row, and requester_ is replaced when it names someone else.
bool TClientRequestNew::requesterChosen() {
  if (appState().role() == u'C') return !requester_.isEmpty();
  // The person the client field shows, however he was chosen there.
  widgets::LookupCombo* box = activeClientField();
  xbase::Dataset& list = byName() ? TClients : TClientsByCompany;
  if (!follow(box, list, "CLIENT_NUM")) return false;
  // Both sides are trimmed before comparing, because the stored number may be padded.
  if (requester_.clientNum.trimmed() != box->value()) {
    requester_ = requesterOf(list);
    appState().NoClientDemande = requester_.clientNum;
    showHeader();
  }
  return !requester_.isEmpty();
}

// Saves in a fixed order: check the requester, follow the boxes, take the snapshot, hold the
// requester, complete the scratch row, open the request table, append, then refresh the list
// window. Any failed step returns false and leaves the fields as typed.
bool TClientRequestNew::saveRequest() {
  shell::AppState& s = appState();
  if (!requesterChosen()) {
    marks_.markIfEmpty(activeClientField(), QString());
    platform::dialogs().information(QString::fromLatin1(kNoRequesterMessage));
    return false;
  }
  // The rows the fields show, wherever a card or a refresh moved the lists.
  follow(DBLookupService, TService, "CODE_SER");
  follow(wwDBLookupCombo1, TLocation, "LOC_NO_AUT");
  follow(DBComboFourInt, TEmploye, "CLIENT_NUM");
  follow(DBComboFouExt, TSupplier, "SUP_NUM");
  const NewRequestEntry e = entry();
  // Held until the request is saved: the person it is for cannot go meanwhile.
  // Both lists read the one clients table: its row numbers are theirs.
  xbase::Dataset& clients = TClients.isOpen() ? TClients : TClientsByCompany;
  // When neither clients cursor is open, no table is passed to holdRequester.
  const auto requester =
      holdRequester(s.CheminData, e.requester, clients.isOpen() ? &clients.table() : nullptr);
  if (!shell::succeeded(requester)) return false;
  const auto completed = schema::attempt([&] {
    scratchLink_->updateRecord();
    // The row is put into edit mode before the fields are set, in case it is only being browsed.
    if (TableReqTmp.state() == xbase::DatasetState::Browse) TableReqTmp.edit();
    // Sending leaves the object field as surely as a click elsewhere does.
    const QString objet = TableReqTmp.text("OBJET"), raised = widgets::capitalizeFirst(objet);
    if (raised != objet) TableReqTmp.setText("OBJET", raised);
    DatasetRow row(TableReqTmp);
    completeNewRequest(row, e, xbase::nowMoment());
  });
  if (!shell::succeeded(completed)) return false;
  // The service's request table is opened once and kept: each save appends
  // through it.
  const QString requests = e.service.noStat + QStringLiteral("REQ");
  if (!TRequest.isOpen() || TRequest.tableName() != requests) {
    const auto opened = schema::attempt([&] {
      TRequest.close();
      TRequest.setDatabasePath(s.CheminData);
      TRequest.setTableName(requests);
      TRequest.open();
    });
    if (!shell::succeeded(opened)) return false;
  }
  const auto saved = saveNewRequest(TableReqTmp, TRequest);
  if (!shell::succeeded(saved)) return false;
  // The returned value is kept so that confirmSaved can pass it as no1.
  lastSaved_ = saved.value();
  s.CodeServiceSaisie = e.service.noStat;
  // When RafraichirListe is set, the admin request list window, if it exists, re-reads its
  // requests.
  if (s.RafraichirListe)
    if (auto* list = shell::windows().as<shell::RequestListRefresh>(wn::AdminReqtSee)) list->TrRequete();
  return true;
}

// Must run before clearFields, because it reads the service, the requester and the assignee kind
// from the form. The window is deleted when this method returns.
void TClientRequestNew::confirmSaved() {
  // A new confirmation for each save; none while the mail windows are not built.
  const std::unique_ptr<QObject> window(shell::windows().create(wn::Expedition));
  auto* confirmation = dynamic_cast<shell::SavedRequestConfirmation*>(window.get());
  if (!confirmation) return;
  // The fields still show the request: the confirmation names it and a copy
  // mailed from there reads it.
  const ChosenService service = serviceOf(TService);
  confirmation->confirmSavedRequest(
      {.firstName = requester_.firstName,
       .lastName = requester_.lastName,
       .company = requester_.company,
       .serviceName = service.name,
       .serviceCompany = service.suppliNam,
       .serviceCode = service.noStat,
       .no1 = lastSaved_,
       .toSupplier = widgets::mappedValue(DBComboFourEmpl) == QLatin1String("1")});
}

// Selecting Normal and then index -1 leaves no priority shown. A requester keeps requester_; every
// other role loses it.
void TClientRequestNew::clearFields() {
  widgets::selectMappedValue(DBComboPriority, QStringLiteral("2"));
  DBComboPriority->setCurrentIndex(-1);
  widgets::selectMappedValue(DBComboFourEmpl, QStringLiteral("0"));
  for (widgets::LookupCombo* c :
       {DBComboFourInt, DBComboFouExt, DBLookupService, DBLookupClient, LookupCbComp, wwDBLookupCombo1})
    empty(c);
  MObjet->clear();
  DBRichDemande->setMemo({});
  requester_ = appState().role() == u'C' ? requester_ : Requester{};
  descriptionModified_ = false;
}

namespace {
// The save may wait for the request table while another station's bulk
// work holds it (a moment, at most the wait limit): the person sees that
// it waits. The wait runs on this thread and takes no events, so nothing
// clicked meanwhile reaches the window; Send is off all the same.
class SendingShown {
 public:
  // Remembers whether Send was enabled, so the destructor restores that state instead of always
  // enabling it.
  explicit SendingShown(TClientRequestNew& w) : w_(w), enabled_(w.FileSendItem->isEnabled()) {
    w_.FileSendItem->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w_.StatusBar1->showMessage(QStringLiteral("Sending the request..."));
    // The bar is repainted at once, because no events are processed until the save returns.
    w_.StatusBar1->repaint();
  }
  ~SendingShown() {
    w_.StatusBar1->clearMessage();
    QApplication::restoreOverrideCursor();
    w_.FileSendItem->setEnabled(enabled_);
  }
  SendingShown(const SendingShown&) = delete;
  SendingShown& operator=(const SendingShown&) = delete;

 private:
  TClientRequestNew& w_;
  bool enabled_;
};
}  // namespace

// The steps run in this order: storable texts, lookups resolved, a supplier when the kind is
// supplier, priority text, marks. Only then is the request saved. Any step that fails returns and
// leaves the form as it is.
void TClientRequestNew::TB_ExpeditionClick() {
  if (!widgets::textsStorable(this)) return;
  shell::AppState& s = appState();
  s.EmailOrigin = QStringLiteral("NY");
  B_NewSuppl->hide();
  B_NewClient->hide();
  // The lookups take the texts they hold, however they came there: several
  // rows matching one open its list, and nothing is sent until a choice.
  for (widgets::LookupCombo* box :
       {DBLookupService, activeClientField(), wwDBLookupCombo1, DBComboFourInt, DBComboFouExt})
    if (box->isVisible() && box->resolveText() == widgets::LookupCombo::Match::Several) return;
  // When the kind is supplier, a supplier must be chosen. Otherwise the user is told to choose one
  // and nothing is sent.
  if (widgets::mappedValue(DBComboFourEmpl) == QLatin1String("1") && DBComboFouExt->value().isEmpty()) {
    platform::dialogs().information(QString::fromLatin1(kSelectSupplierMessage));
    return;
  }
  const QString priority = priorityText(DBComboPriority->currentIndex());
  // TextePriorite is updated only for an index from 0 to 3. After clearFields the index is -1, and
  // the previous text stays.
  if (DBComboPriority->currentIndex() >= 0 && DBComboPriority->currentIndex() <= 3)
    s.TextePriorite = priority;
  if (markEmptyFields()) {
    widgets::tellRedXMarks(marks_);
    return;
  }
  bool saved = false;
  {
    const SendingShown sending(*this);
    saved = saveRequest();
  }
  if (!saved) return;
  // The saved request gets a fresh scratch row, but the fields still show it until clearFields, so
  // confirmSaved can read them.
  appendScratch();
  confirmSaved();
  const QChar role = s.role();
  applyLayout(shownLayout(role));
  EmployeeItem->setVisible(false);
  SupplierItem->setVisible(false);
  clearFields();
  if (role == u'C') DBLookupService->setFocus();
  showHeader();
}

// Hands the typed request to the planner instead of saving it, after the same checks Send makes.
void TClientRequestNew::TB_SchClick() {
  shell::AppState& s = appState();
  storePosition();
  // Moving focus through the object field to the description leaves whichever field was being
  // edited.
  MObjet->setFocus();
  DBRichDemande->setFocus();
  const bool marked = markEmptyFields();
  // When nothing at all was typed, the user is sent to the object field, and the marks already set
  // are not explained.
  const bool nothing = DBLookupService->value().isEmpty() && wwDBLookupCombo1->value().isEmpty() &&
                       MObjet->text().trimmed().isEmpty() && DBLookupClient->value().isEmpty() &&
                       LookupCbComp->value().isEmpty();
  if (nothing) {
    MObjet->setFocus();
    return;
  }
  if (marked) {
    widgets::tellRedXMarks(marks_);
    return;
  }
  if (!requesterChosen()) {
    platform::dialogs().information(QString::fromLatin1(kNoRequesterMessage));
    return;
  }
  // Turns on schedule mode in appState() before the planner is reached.
  s.ModeSchedule = 1;
  follow(DBLookupService, TService, "CODE_SER");
  follow(wwDBLookupCombo1, TLocation, "LOC_NO_AUT");
  follow(DBComboFourInt, TEmploye, "CLIENT_NUM");
  follow(DBComboFouExt, TSupplier, "SUP_NUM");
  auto* planner = shell::windows().as<shell::RequestPlanner>(wn::Shc_edDef);
  if (!planner) {
    execChild(wn::Shc_edDef);  // the editor comes with a later change
    return;
  }
  schema::MemoryRow seed;
  // The planner row is seeded from the snapshot, the capitalized object, today's Julian day number
  // and the current moment.
  seedSchedule(seed, entry(), widgets::capitalizeFirst(MObjet->text()),
               std::int32_t(QDate::currentDate().toJulianDay()), xbase::nowMoment());
  // If the planner does not accept the request, the form stays as it is.
  if (!planner->planFromNewRequest(seed)) return;
  // The planned request is saved; the request itself is not: a fresh one.
  (void)dropScratchRow(TableReqTmp);
  appendScratch();
  applyLayout(shownLayout(s.role()));
  clearFields();
  showHeader();
}

// Erases the request in preparation. The scratch edits are cancelled, the dispatch controls are
// hidden, the boxes and the description are cleared, and a fresh scratch row is added. A requester
// keeps requester_.
void TClientRequestNew::B_CancelClick() {
  shell::succeeded(schema::attempt([this] {
    if (TableReqTmp.state() != xbase::DatasetState::Browse) TableReqTmp.cancel();
  }));
  for (QWidget* w :
       std::initializer_list<QWidget*>{L_Assigne, L_IntExt, L_Priority, DBComboPriority, DBCheckCharge,
                                       DBComboFourEmpl, DBComboFourInt, B_NewClient, DBComboFouExt})
    w->hide();
  layout_.dispatch = false;
  // 180 is the same height a non-director gets when switching to employees.
  DBRichDemande->setFixedHeight(180);
  for (widgets::LookupCombo* c :
       {wwDBLookupCombo1, DBComboFourInt, LookupCbComp, DBLookupClient, DBLookupService})
    empty(c);
  if (appState().role() != u'C') requester_ = {};
  DBRichDemande->setMemo({});
  appendScratch();
  showHeader();
}

// ---------------------------------------------------------------- cards and lists

void TClientRequestNew::TB_FicheClientClick() {
  shell::AppState& s = appState();
  if (s.role() != u'C' && DBLookupClient->value().isEmpty() && LookupCbComp->value().isEmpty()) {
    platform::dialogs().information(QString::fromLatin1(kNoClientSelectedMessage));
    return;
  }
  s.FicheEmploye = false;
  s.NoClientFicheDet = s.role() == u'C' ? s.NoClient : requester_.clientNum;
  storePosition();
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(wn::ClientFicheDet))
    viewer->showPersonCard();
}

// Works only while the employee action is visible and an employee is chosen. The card then reads
// the staff member's number.
void TClientRequestNew::TB_FicheEmplClick() {
  shell::AppState& s = appState();
  if (!EmployeeItem->isVisible()) return;
  if (DBComboFourInt->value().isEmpty()) {
    platform::dialogs().information(QString::fromLatin1(kNoEmployeeSelectedMessage));
    return;
  }
  s.FicheEmploye = true;
  s.NoClientFicheDet = DBComboFourInt->value();
  storePosition();
  // The card shows the employee; the request stays the chosen client's.
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(wn::ClientFicheDet))
    viewer->showPersonCard();
}

// The same message appears when no supplier is chosen, when no card window exists, or when the
// card declines to show.
void TClientRequestNew::TB_FournisClick() {
  shell::AppState& s = appState();
  s.FicheEmploye = false;
  s.NoFournisseurFiche = DBComboFouExt->value();
  storePosition();
  auto* card = shell::windows().as<shell::SupplierCardViewer>(wn::FicheFournisDet);
  if (DBComboFouExt->value().isEmpty() || !card || !card->showSupplierCard())
    platform::dialogs().information(QString::fromLatin1(kSupplierCardMessage), QStringLiteral("Message"));
}

// The supplier list is re-read after the child window, so a supplier made there can be chosen.
void TClientRequestNew::B_NewSupplClick() {
  appState().EcranAppelant = QString::fromLatin1(wn::ClientRequestNew);
  execChild(wn::Supplier);
  // A supplier made there can be chosen at once.
  shell::succeeded(schema::attempt([this] {
    if (TSupplier.isOpen()) TSupplier.refresh();
  }));
  DBComboFouExt->lookupModel()->reload();
}

// Role 'A' opens the services window with CodeEcran 1. Any other role opens the post window with
// CodeEcran 0.
void TClientRequestNew::B_NewClientClick() {
  shell::AppState& s = appState();
  s.EcranAppelant = QString::fromLatin1(wn::ClientRequestNew);
  const bool admin = s.role() == u'A';
  s.CodeEcran = admin ? 1 : 0;
  execChild(admin ? wn::Services : wn::Poste);
}

// A dialog runs modal through ModuleCommands. Any other window is shown application-modal, and
// this method returns at once without waiting for it.
void TClientRequestNew::execChild(const char* window) {
  storePosition();
  auto* w = qobject_cast<QWidget*>(shell::windows().find(window));
  if (!w) return;  // not built: nothing opens
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    Commands->execModal(*dialog);
  } else {
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
  }
}

void TClientRequestNew::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

// ---------------------------------------------------------------- closing

void TClientRequestNew::reject() { close(); }

// While closing_ is false, the typed fields decide through closeDecision whether to quit, ask to
// save or ask to quit. Once closing_ is set, any further close before the next FormShow skips the
// questions.
void TClientRequestNew::closeEvent(QCloseEvent* e) {
  shell::AppState& s = appState();
  if (!closing_) {
    // Pending edits are written into the scratch row first, so scratchModified_ counts them.
    shell::succeeded(schema::attempt([this] { scratchLink_->updateRecord(); }));
    EnteredFields f;
    f.service = !DBLookupService->value().isEmpty();
    f.object = !MObjet->text().trimmed().isEmpty();
    f.workplace = !wwDBLookupCombo1->value().isEmpty();
    f.clientByName = !DBLookupClient->value().isEmpty();
    f.clientByCompany = !LookupCbComp->value().isEmpty();
    f.scratchModified = scratchModified_;
    f.descriptionModified = descriptionModified_;
    switch (closeDecision(s.role(), f)) {
      case CloseDecision::Quit:
        break;
      case CloseDecision::AskSave:
        if (platform::dialogs().question(QString::fromLatin1(kNewRequestSaveQuestion), {})) {
          // A refused save keeps the window open on what was typed.
          if (!saveRequest()) {
            e->ignore();
            return;
          }
        }
        break;
      case CloseDecision::AskQuit:
        if (!platform::dialogs().question(QString::fromLatin1(kNewRequestQuitQuestion), {})) {
          e->ignore();
          return;
        }
        break;
    }
    // The fields are cleared only after the user lets the window go.
    clearFields();
  }
  closing_ = true;
  closeTables();
  TRequest.close();
  storePosition();
  e->accept();
  // The base reject ends a modal run. Calling this class's reject would only call close again.
  QDialog::reject();  // ends a modal showing
  // Where it was opened from, whatever its staff button set meanwhile.
  const int from = openedWith_.closed();
  // Origin 0 shows the main window. Origins 7 and 4 show the admin request list. Any other origin
  // shows nothing.
  if (from == 0)
    shell::showWindow(wn::Main);
  else if (from == 7 || from == 4)
    shell::showWindow(wn::AdminReqtSee);
}

}  // namespace velm::requests
