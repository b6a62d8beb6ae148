/*
 * Shows and edits one periodically planned request: the current row of the schedule dataset owned
 * by the TShc_edDef editor window. Priority, billable flag, object and assignee changes are
 * collected in edits_, and the description in the memo's modified document; nothing reaches the
 * table until save() rewrites the row at its record number. showPlannedRequest locates the row and
 * shows the window, and each show runs FormShow, which opens the staff and supplier lookup tables,
 * then fills the labels, the assignment controls and the periodicity summary. Closing offers to
 * save, puts the editor's cursor back on AppState's NoSchedule, closes the lookup tables and
 * returns to the window recorded in returnTo_. The window position, calling screen and schedule
 * number pass to other windows through appState().
 */
#include "planning/ui/TSHC_REQ.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "directory/ui/TFicheFournisDet.h"
#include "directory/ui/WindowPieces.h"
#include "planning/Summary.h"
#include "planning/ui/TShc_edDef.h"
#include "platform/cp1252.h"
#include "platform/dates.h"
#include "platform/dialogs.h"
#include "requests/NewRequest.h"
#include "requests/RequestDetail.h"
#include "requests/ui/Controls.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/editcommands.h"
#include "widgets/layout.h"
#include "widgets/richmemo.h"
#include "widgets/storabletext.h"
#include "xbase/moment.h"
#include "xbase/predicate.h"

namespace velm::planning {

using requests::namedButton;
using requests::namedLabel;
using shell::appState;

namespace {

// Asked by closeEvent only when isModified() reports pending edits or a changed description.
inline constexpr char kCloseQuestion[] = "Would you like to save the modifications\r\nbefore quitting?";
inline constexpr char kDeletedMessage[] = "This planned request has been deleted!";

// Stored text is CP1252 and blank-padded, so every shown or compared field goes through here; an
// all-blank field comes back empty and tests as isEmpty().
QString textOf(const xbase::Value& v) { return cp1252::toUnicode(std::string_view(v.text)).trimmed(); }

}  // namespace

// Only builds menus, widgets and layouts and wires signals; no row is read here, since FormShow
// loads the data on every show.
TSHC_REQ::TSHC_REQ(QWidget* parent) : QWidget(parent) {
  setObjectName(shell::windowName::SHC_REQ);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Details of the periodically planned request"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  QAction* saveItem = file->addAction(QStringLiteral("&Save"));
  saveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  // No report prints a planned request: no print items.
  QAction* exitItem = file->addAction(QStringLiteral("&Exit"));
  exitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // The standard clipboard commands on the focused text, as menu items and buttons.
  const widgets::EditCommands edit = widgets::addEditMenu(menus);
  // Kept as members; the Cut, Copy and Paste buttons below call the same widgets::clipboard
  // functions.
  CutItem = edit.cut;
  CopyItem = edit.copy;
  PasteItem = edit.paste;
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  QAction* modifyItem = options->addAction(QStringLiteral("&Modify the periodicity"));
  QAction* clientItem = options->addAction(QStringLiteral("See &client's form information"));
  clientItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  QAction* employeeItem = options->addAction(QStringLiteral("See &employee's form information"));
  employeeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  QAction* supplierItem = options->addAction(QStringLiteral("See &supplier's form information"));
  supplierItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  // WindowShortcut limits these keys to this window, so the same shortcuts in other open windows
  // do not collide.
  for (QAction* a : {saveItem, exitItem, clientItem, employeeItem, supplierItem})
    a->setShortcutContext(Qt::WindowShortcut);
  // ModuleCommands supplies the status bar and the help and minimize buttons placed at the
  // toolbar's end, and runs the modal windows opened from here.
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  // Labels without a caption here receive their text from fillLines, showAssignment or
  // RedessineShc.
  LService = namedLabel(this, "LService");
  DBText8 = namedLabel(this, "DBText8");
  L_Client = namedLabel(this, "L_Client");
  L_Tel = namedLabel(this, "L_Tel");
  L_Ext = namedLabel(this, "L_Ext");
  L_Workplace = namedLabel(this, "L_Workplace");
  L_Address = namedLabel(this, "L_Address");
  L_Local = namedLabel(this, "L_Local");
  LabelDemanderPar = namedLabel(this, "LabelDemanderPar", QStringLiteral("Requested by :"));
  L_DemanderPar = namedLabel(this, "L_DemanderPar");
  L_Generation = namedLabel(this, "L_Generation");
  L_Periodicity = namedLabel(this, "L_Periodicity", QStringLiteral("Periodicity :"));
  L_Heading = namedLabel(this, "L_Heading");
  L_Frequency = namedLabel(this, "L_Frequency");
  L_Second = namedLabel(this, "L_Second");
  L_Third = namedLabel(this, "L_Third");
  L_Starts = namedLabel(this, "L_Starts", QStringLiteral("Starts :"));
  L_StartsValue = namedLabel(this, "L_StartsValue");
  L_Finishes = namedLabel(this, "L_Finishes", QStringLiteral("Finishes :"));
  L_FinishesValue = namedLabel(this, "L_FinishesValue");
  L_Delayed = namedLabel(this, "L_Delayed");
  L_PlanItValue = namedLabel(this, "L_PlanItValue");
  L_GenerateIt = namedLabel(this, "L_GenerateIt", QStringLiteral("Generate-it :"));
  L_GenerateItValue = namedLabel(this, "L_GenerateItValue");

  EObjet = new QLineEdit(this);
  EObjet->setObjectName("EObjet");
  EObjet->setAccessibleName(QStringLiteral("Object"));
  EObjet->setMaxLength(80);
  DBComboPriority = new QComboBox(this);
  DBComboPriority->setObjectName("DBComboPriority");
  DBComboPriority->setAccessibleName(QStringLiteral("Priority"));
  // The chosen index is stored as the PRIORITY number; fillLines clamps the stored number back
  // into 0..3 to match these four items.
  DBComboPriority->addItems({QStringLiteral("Immediate"), QStringLiteral("Urgent"), QStringLiteral("Normal"),
                             QStringLiteral("Rejected")});
  DBCheckCharge = new QCheckBox(QStringLiteral("Billable"), this);
  DBCheckCharge->setObjectName("DBCheckCharge");
  DBComboFourEmpl = new QComboBox(this);
  DBComboFourEmpl->setObjectName("DBComboFourEmpl");
  DBComboFourEmpl->setAccessibleName(QStringLiteral("Assigned to"));
  // Index 0 means an employee and 1 a supplier; DBComboFourEmplCloseUp and showAssignment both
  // rely on this order.
  DBComboFourEmpl->addItems({QStringLiteral("Service employee"), QStringLiteral("External supplier")});

  // The employee lookup reads TEmploye, opened by openLookups; CLIENT_NUM is the key the combo's
  // value() returns.
  staffLink_ = new widgets::DataLink(&TEmploye, this);
  DBComboFourInt = new widgets::LookupCombo(this);
  DBComboFourInt->setObjectName("DBComboFourInt");
  DBComboFourInt->setAccessibleName(QStringLiteral("Service employee"));
  DBComboFourInt->setLookup(staffLink_,
                            {{QStringLiteral("L_NAME"), QStringLiteral("Name"), 15},
                             {QStringLiteral("F_NAME"), QStringLiteral("First name"), 15},
                             {QStringLiteral("SERVICE_NA"), QStringLiteral("Service"), 25}},
                            QStringLiteral("CLIENT_NUM"));
  // The service part comes from appState's NomService, not from the row: L_NAME "Smith", F_NAME
  // "Ann" and service "IT" give "Smith, Ann,     IT".
  DBComboFourInt->setShownText([this](int row) {
    const widgets::DatasetModel* m = DBComboFourInt->lookupModel();
    return m->fieldValue(row, QStringLiteral("L_NAME")).trimmed() + QStringLiteral(", ") +
           m->fieldValue(row, QStringLiteral("F_NAME")).trimmed() + QStringLiteral(",     ") +
           appState().NomService;
  });
  // The supplier lookup reads suppliers_, keyed by SUP_NUM.
  supplierLink_ = new widgets::DataLink(&suppliers_, this);
  DBComboFouExt = new widgets::LookupCombo(this);
  DBComboFouExt->setObjectName("DBComboFouExt");
  DBComboFouExt->setAccessibleName(QStringLiteral("External supplier"));
  DBComboFouExt->setLookup(supplierLink_,
                           {{QStringLiteral("SUPPL_NAME"), QStringLiteral("Supplier"), 40},
                            {QStringLiteral("CITY"), QStringLiteral("City"), 25}},
                           QStringLiteral("SUP_NUM"));
  // Shows name and city, trimmed of padding, e.g. "Acme ,    Paris".
  DBComboFouExt->setShownText([this](int row) {
    const widgets::DatasetModel* m = DBComboFouExt->lookupModel();
    return m->fieldValue(row, QStringLiteral("SUPPL_NAME")).trimmed() + QStringLiteral(" ,    ") +
           m->fieldValue(row, QStringLiteral("CITY")).trimmed();
  });
  DBDemande = new widgets::RichMemo(this);
  DBDemande->setObjectName("DBDemande");
  DBDemande->setAccessibleName(QStringLiteral("Description"));
  DBDemande->setMaxLength(10000);

  TB_Save = namedButton(this, "TB_Save", QStringLiteral("&Save"));
  B_Ok = namedButton(this, "B_Ok", QStringLiteral("&Close"));
  B_ModSch = namedButton(this, "B_ModSch", QStringLiteral("&Periodicity"));
  BFicheClient = namedButton(this, "BFicheClient", QStringLiteral("C&lient"));
  B_FicheEmpl = namedButton(this, "B_FicheEmpl", QStringLiteral("E&mployee"));
  B_Fournis = namedButton(this, "B_Fournis", QStringLiteral("Supplie&r"));
  B_NewSuppl = namedButton(this, "B_NewSuppl", QStringLiteral("+"));
  B_NewSuppl->setAccessibleName(QStringLiteral("Add a supplier"));
  // This "+" opens the staff window, as its accessible name below says, despite the member's name.
  B_NewClient = namedButton(this, "B_NewClient", QStringLiteral("+"));
  TB_Copier = namedButton(this, "TB_Copier", QStringLiteral("Cu&t"));
  TB_Copy = namedButton(this, "TB_Copy", QStringLiteral("Cop&y"));
  TB_Paste = namedButton(this, "TB_Paste", QStringLiteral("P&aste"));
  B_NewClient->setAccessibleName(QStringLiteral("Add a staff member"));

  // Left group holds the editing commands, then a stretch, then help, minimize and Close on the
  // right.
  auto* toolbar = new QHBoxLayout;
  for (QPushButton* b :
       {TB_Save, TB_Copier, TB_Copy, TB_Paste, B_ModSch, B_FicheEmpl, B_Fournis, BFicheClient})
    toolbar->addWidget(b);
  toolbar->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Ok}) toolbar->addWidget(b);

  auto* lines = new QGridLayout;
  int r = 0;
  // Puts a caption in column 0, the value in column 1 and an optional extra in column 2, then
  // advances r; rows without a caption add their widgets directly and advance r themselves.
  const auto line = [&](const QString& caption, QWidget* value, QWidget* extra = nullptr) {
    lines->addWidget(new QLabel(caption, this), r, 0);
    lines->addWidget(value, r, 1);
    if (extra) lines->addWidget(extra, r, 2);
    ++r;
  };
  line(QStringLiteral("Request number :"), DBText8);
  line(QStringLiteral("Client :"), L_Client);
  auto* phone = new QHBoxLayout;
  phone->addWidget(new QLabel(QStringLiteral("Tel.:"), this));
  phone->addWidget(L_Tel);
  phone->addWidget(new QLabel(QStringLiteral("Ext.:"), this));
  phone->addWidget(L_Ext);
  phone->addStretch();
  // The telephone row has no caption and sits under the client's name in column 1.
  lines->addLayout(phone, r++, 1);
  line(QStringLiteral("Workplace :"), L_Workplace);
  lines->addWidget(L_Address, r++, 1);
  line(QStringLiteral("Local :"), L_Local);
  lines->addWidget(LabelDemanderPar, r, 0);
  lines->addWidget(L_DemanderPar, r++, 1);
  line(QStringLiteral("Object :"), EObjet);
  line(QStringLiteral("Priority :"), DBComboPriority, DBCheckCharge);
  line(QStringLiteral("Assigned to :"), DBComboFourEmpl);
  auto* assignee = new QHBoxLayout;
  // Combos get stretch 1 and the "+" buttons 0, so only the lists widen; showAssignment shows one
  // combo and its "+" at a time.
  for (QWidget* w : {static_cast<QWidget*>(DBComboFourInt), static_cast<QWidget*>(B_NewClient),
                     static_cast<QWidget*>(DBComboFouExt), static_cast<QWidget*>(B_NewSuppl)})
    assignee->addWidget(w, qobject_cast<QPushButton*>(w) ? 0 : 1);
  // A "+" is as wide as its sign, whichever list shows beside it.
  for (QPushButton* b : {B_NewClient, B_NewSuppl}) b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  assignee->addStretch();
  // Spans columns 1 and 2 so the assignee row uses the priority row's extra column too.
  lines->addLayout(assignee, r++, 1, 1, 2);

  // Rows 0 to 9 of the periodicity block; RedessineShc fills them and hides the ones with nothing
  // to show.
  auto* period = new QGridLayout;
  period->addWidget(L_Generation, 0, 0, 1, 2);
  period->addWidget(L_Periodicity, 1, 0);
  period->addWidget(L_Heading, 1, 1);
  period->addWidget(L_Frequency, 2, 1);
  period->addWidget(L_Second, 3, 1);
  period->addWidget(L_Third, 4, 1);
  period->addWidget(L_Delayed, 5, 0, 1, 2);
  period->addWidget(L_Starts, 6, 0);
  period->addWidget(L_StartsValue, 6, 1);
  period->addWidget(L_Finishes, 7, 0);
  period->addWidget(L_FinishesValue, 7, 1);
  period->addWidget(new QLabel(QStringLiteral("Plan-it :"), this), 8, 0);
  period->addWidget(L_PlanItValue, 8, 1);
  period->addWidget(L_GenerateIt, 9, 0);
  period->addWidget(L_GenerateItValue, 9, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addWidget(LService);
  layout->addLayout(lines);
  layout->addWidget(new QLabel(QStringLiteral("Description :"), this));
  layout->addWidget(DBDemande, 1);
  layout->addLayout(period);
  layout->addWidget(StatusBar1);

  // Escape, Exit and Close all end in close(), so each goes through closeEvent's save question.
  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WindowShortcut);
  addAction(escape);
  connect(escape, &QAction::triggered, this, &QWidget::close);
  connect(exitItem, &QAction::triggered, this, &QWidget::close);
  for (QPushButton* b : {TB_Copier, TB_Copy, TB_Paste}) b->setFocusPolicy(Qt::NoFocus);  // the text keeps it
  connect(TB_Copier, &QPushButton::clicked, this, [] { widgets::clipboardCut(); });
  connect(TB_Copy, &QPushButton::clicked, this, [] { widgets::clipboardCopy(); });
  connect(TB_Paste, &QPushButton::clicked, this, [] { widgets::clipboardPaste(); });
  connect(TB_Save, &QPushButton::clicked, this, &TSHC_REQ::TB_SaveClick);
  connect(saveItem, &QAction::triggered, this, &TSHC_REQ::TB_SaveClick);
  connect(B_Ok, &QPushButton::clicked, this, &QWidget::close);
  connect(B_ModSch, &QPushButton::clicked, this, &TSHC_REQ::B_ModSchClick);
  connect(modifyItem, &QAction::triggered, this, &TSHC_REQ::B_ModSchClick);
  connect(BFicheClient, &QPushButton::clicked, this, &TSHC_REQ::BFicheClientClick);
  connect(clientItem, &QAction::triggered, this, &TSHC_REQ::BFicheClientClick);
  connect(B_FicheEmpl, &QPushButton::clicked, this, &TSHC_REQ::B_FicheEmplClick);
  connect(employeeItem, &QAction::triggered, this, &TSHC_REQ::B_FicheEmplClick);
  connect(B_Fournis, &QPushButton::clicked, this, &TSHC_REQ::B_FournisClick);
  connect(supplierItem, &QAction::triggered, this, &TSHC_REQ::B_FournisClick);
  // activated fires only on a user's choice, so showAssignment's setCurrentIndex does not reset
  // the assignee while loading.
  connect(DBComboFourEmpl, &QComboBox::activated, this, &TSHC_REQ::DBComboFourEmplCloseUp);
  // Only a changed choice records a new assignee in edits_.
  connect(DBComboFourInt, &widgets::LookupCombo::closeUp, this, [this](bool changed) {
    if (changed) employeeChosen();
  });
  connect(DBComboFouExt, &widgets::LookupCombo::closeUp, this, [this](bool changed) {
    if (changed) supplierChosen();
  });
  // Each edit is stored under its field name in edits_ and written only by save().
  connect(DBComboPriority, &QComboBox::activated, this,
          [this](int i) { edits_.set("PRIORITY", xbase::Value::numeric(i)); });
  connect(DBCheckCharge, &QCheckBox::clicked, this,
          [this](bool on) { edits_.set("CHARGE", xbase::Value::numeric(on ? 1 : 0)); });
  // textEdited, unlike textChanged, ignores fillLines' setText, so loading the row records no
  // edit.
  connect(EObjet, &QLineEdit::textEdited, this,
          [this](const QString& t) { edits_.setText("OBJET", cp1252::fromUnicodeStd(t)); });
  connect(B_NewSuppl, &QPushButton::clicked, this, [this] {
    // The supplier list comes back to the detail, which keeps its own return.
    storePosition();
    // The supplier window reads EcranAppelant to know it should come back to this window.
    appState().EcranAppelant = QString::fromLatin1(shell::windowName::SHC_REQ);
    shell::showWindow(shell::windowName::Supplier);
  });
  // Admins (role 'A') get the Services window with CodeEcran 1, others the Poste window with
  // CodeEcran 2; after the modal returns, refreshStaff relists the staff so a newly added member
  // can be chosen.
  connect(B_NewClient, &QPushButton::clicked, this, [this] {
    shell::AppState& s = appState();
    storePosition();
    s.EcranAppelant = QString::fromLatin1(shell::windowName::SHC_REQ);
    const bool admin = s.role() == u'A';
    s.CodeEcran = admin ? 1 : 2;
    auto* w = shell::windows().get<QDialog>(admin ? shell::windowName::Services : shell::windowName::Poste);
    if (auto* target = shell::windows().as<shell::MenuTarget>(admin ? shell::windowName::Services
                                                                    : shell::windowName::Poste))
      target->prepareForMenu(0);
    // When the window is not registered nothing opens, but the staff list is still refreshed.
    if (w) Commands->execModal(*w);
    refreshStaff();
  });
}

TSHC_REQ::~TSHC_REQ() = default;

// The editor window owns the schedule dataset; it is null when that window is not registered.
TShc_edDef* TSHC_REQ::editor() const {
  return shell::windows().get<TShc_edDef>(shell::windowName::Shc_edDef);
}

// Null when there is no editor, the table is closed or it has no rows; callers test this, and
// fillLines and showAssignment run only after FormShow's own test.
xbase::Dataset* TSHC_REQ::schedule() const {
  TShc_edDef* e = editor();
  if (!e || !e->CBTSchedule.isOpen() || e->CBTSchedule.isEmpty()) return nullptr;
  return &e->CBTSchedule;
}

// Pending field edits or a changed description both count, so closeEvent asks before either is
// lost.
bool TSHC_REQ::isModified() const { return !edits_.empty() || DBDemande->document()->isModified(); }

// Points the editor at the service, then finds the row whose NO1 matches the trimmed number,
// ignoring case; a failing step returns without showing, and a missing row shows kDeletedMessage.
void TSHC_REQ::showPlannedRequest(const QString& serviceCode, const QString& no1) {
  shell::AppState& s = appState();
  TShc_edDef* e = editor();
  if (!e || !shell::succeeded(e->pointAt(serviceCode))) return;
  bool found = false;
  if (!shell::succeeded(schema::attempt(
          [&] { found = e->CBTSchedule.locate({"NO1"}, {no1.trimmed()}, {.caseInsensitive = true}); })))
    return;
  if (!found) {
    platform::dialogs().information(QString::fromLatin1(kDeletedMessage));
    return;
  }
  s.NoSchedule = no1.trimmed();
  s.ModeSchedule = static_cast<int>(ScheduleMode::New);
  // FormShow copies this into returnTo_, so closing returns to the request detail window.
  s.EcranAppelant = QString::fromLatin1(shell::windowName::AdminSeeRequestDet);
  // Application modality blocks the other windows while this one shows the schedule row.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
}

// FormShow runs on every show, including after the window is re-shown, so pending edits are
// dropped and the row is reread each time.
void TSHC_REQ::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

// Returns false when opening either table fails; the guard's destructor runs after the attempt
// returns, so both lists are relisted even when opening stopped partway.
bool TSHC_REQ::openLookups() {
  const shell::AppState& s = appState();
  // The boxes list the reopened rows at once: the stored assignee is looked
  // up in them right after, not in what they listed before.
  struct Relist {
    TSHC_REQ* w;
    ~Relist() {
      w->DBComboFourInt->lookupModel()->reload();
      w->DBComboFouExt->lookupModel()->reload();
    }
  } relist{this};
  return shell::succeeded(schema::attempt([&] {
    // Staff are opened for the current service code from AppState.
    directory::openStaffList(TEmploye, s.CheminData, s.CodeService.trimmed(), "ED", "F_NA_SER");
    // Closing first lets the table reopen on the current data path; it is then ordered by
    // SUPPL_NAME and positioned on the first row.
    suppliers_.close();
    suppliers_.setDatabasePath(s.CheminData);
    suppliers_.setTableName(QStringLiteral("supplier"));
    suppliers_.open();
    suppliers_.setIndexTag(QStringLiteral("SUPPL_NAME"));
    suppliers_.first();
  }));
}

// Relisting after closing keeps the combos from showing rows of tables that are no longer open.
void TSHC_REQ::closeTables() {
  TEmploye.close();
  suppliers_.close();
  DBComboFourInt->lookupModel()->reload();
  DBComboFouExt->lookupModel()->reload();
}

// Reopens both lists, then puts the stored assignee back in the combos, since a reload moves them
// to their first row.
void TSHC_REQ::refreshStaff() {
  openLookups();
  showStoredAssignee();
}

// A pending edit wins over the stored row through edits_.valueOr. The employee key is used only
// when no supplier is set: with supplier "S12" named "Acme", the employee box shows nothing and
// the supplier box selects S12, or shows "Acme" when S12 is no longer listed.
void TSHC_REQ::showStoredAssignee() {
  xbase::Dataset* data = schedule();
  if (!data) return;
  const requests::DatasetRow row(*data);
  const auto stored = [&](const char* f) { return textOf(edits_.valueOr(f, row)); };
  const QString employee = stored("ASS_LF_NUM"), supplier = stored("SUPPLI_NUM");
  const QString employeeName = employee.isEmpty()
                                   ? QString()
                                   : stored("ASSIGN_L_N") + QStringLiteral(", ") + stored("ASSIGN_F_N") +
                                         QStringLiteral(",     ") + stored("SERVICE");
  const struct {
    widgets::LookupCombo* combo;
    QString key, name;
  } boxes[] = {{DBComboFourInt, supplier.isEmpty() ? employee : QString(), employeeName},
               {DBComboFouExt, supplier, supplier.isEmpty() ? QString() : stored("SUPLI_NAME")}};
  for (const auto& b : boxes) {
    // Blocking signals keeps these selections from emitting closeUp and recording them as new
    // edits.
    const QSignalBlocker quiet(b.combo);
    // A reload puts a combo box on its first row: the stored key decides;
    // one no longer listed shows its stored name, none shows nothing.
    if (b.combo->selectValue(b.key))
      b.combo->setEditText(b.combo->shownText(b.combo->currentIndex()));
    else
      b.combo->setEditText(b.key.isEmpty() ? QString() : b.name);
  }
}

// loading_ is true for the whole load. returnTo_ is captured now because later windows overwrite
// EcranAppelant, this window included. openLookups runs before showAssignment so the stored keys
// are looked up in the fresh lists.
void TSHC_REQ::FormShow() {
  shell::AppState& s = appState();
  loading_ = true;
  returnTo_ = s.EcranAppelant;
  // Discards any edit left from the previous showing.
  edits_.clear();
  Commands->windowShown();
  openLookups();
  if (xbase::Dataset* row = schedule()) {
    fillLines();
    showAssignment();
    RedessineShc();
    requests::DatasetRow fields(*row);
    // Loading the memo replaces the document, so isModified() starts from the stored description.
    DBDemande->setMemo(QByteArray::fromStdString(fields.get("DESCRIPTIO").text));
    DBDemande->moveCursor(QTextCursor::Start);
  }
  // Uses the position saved by storePosition, here or in another window.
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  DBCheckCharge->setFocus();
  loading_ = false;
}

// Requires a current schedule row. Phone and address come from the clients and comp_cli tables,
// opened locally; when a number is empty or not found, the telephone stays blank and the address
// stays "Not found".
void TSHC_REQ::fillLines() {
  const shell::AppState& s = appState();
  requests::DatasetRow row(*schedule());
  const auto t = [&](const char* f) { return textOf(row.get(f)); };
  DBText8->setText(t("NO1"));
  LService->setText(
      QStringLiteral("Periodical work order, service : %1 ( %2 ) ").arg(t("SERVICE"), t("COMP_SERV")));
  L_Client->setText(t("L_NAME") + QStringLiteral(", ") + t("F_NAME") + QStringLiteral("  ( ") +
                    t("COMPAGNY") + QStringLiteral(" )"));
  L_Workplace->setText(t("LOC_COMP"));
  L_Local->setText(t("LOCAT_NUMB") + QStringLiteral(" ( ") + t("LOCATION") + QStringLiteral(" )"));
  // The requested-by row appears only when another person's last name is stored.
  const bool by = !t("OTHE_LNAME").isEmpty();
  LabelDemanderPar->setVisible(by);
  L_DemanderPar->setVisible(by);
  L_DemanderPar->setText(t("OTHE_LNAME") + QStringLiteral(", ") + t("OTHE_FNAME"));
  EObjet->setText(t("OBJET"));
  // Out-of-range numbers are pulled to the ends: 7 shows "Rejected", -1 shows "Immediate".
  DBComboPriority->setCurrentIndex(std::clamp(static_cast<int>(row.number("PRIORITY")), 0, 3));
  // Any nonzero CHARGE checks the box.
  DBCheckCharge->setChecked(row.number("CHARGE") != 0);
  L_Tel->clear();
  L_Ext->clear();
  L_Address->setText(QStringLiteral("Not found"));
  const QString client = t("CLIENT_NUM");
  const QString company = t("LOC_COMPNO");
  // A failure here only leaves the telephone and address labels at their cleared values.
  shell::succeeded(schema::attempt([&] {
    // The telephone of the schedule's own client.
    xbase::Dataset clients;
    clients.setDatabasePath(s.CheminData);
    clients.setTableName(QStringLiteral("clients"));
    clients.open();
    if (!client.isEmpty() && clients.locate({"CLIENT_NUM"}, {client}, {.caseInsensitive = true})) {
      L_Tel->setText(requests::officePhoneText(clients.text("PHONE_OFFI"), s.FormatTel));
      L_Ext->setText(clients.text("PHONE_EXT").trimmed());
    }
    xbase::Dataset companies;
    companies.setDatabasePath(s.CheminData);
    companies.setTableName(QStringLiteral("comp_cli"));
    companies.open();
    if (!company.isEmpty() && companies.locate({"CUST_NUM"}, {company}, {.caseInsensitive = true}))
      L_Address->setText(companies.text("ADRESS").trimmed() + QStringLiteral("  (") +
                         companies.text("CITY").trimmed() + u')');
  }));
}

// Three cases are handled: nobody assigned hides both card buttons; a supplier with no employee
// name shows the supplier box with SUPLI_NAME as placeholder; an employee name with no supplier
// shows "Last  First  ( Service )" as placeholder. When both are stored, none of these branches
// runs and the employee box stays visible.
void TSHC_REQ::showAssignment() {
  requests::DatasetRow row(*schedule());
  const QString employee = textOf(row.get("ASS_LF_NUM"));
  const QString supplier = textOf(row.get("SUPPLI_NUM"));
  const QString employeeName = textOf(row.get("ASSIGN_L_N"));
  // Index -1 empties both boxes so only the placeholder shows until showStoredAssignee selects a
  // key.
  DBComboFourInt->setCurrentIndex(-1);
  DBComboFouExt->setCurrentIndex(-1);
  DBComboFourInt->setPlaceholderText({});
  DBComboFouExt->setPlaceholderText({});
  bool supplierShown = false;
  if (employee.isEmpty() && supplier.isEmpty()) {
    B_FicheEmpl->hide();
    B_Fournis->hide();
  } else if (!supplier.isEmpty() && employeeName.isEmpty()) {
    DBComboFouExt->setPlaceholderText(textOf(row.get("SUPLI_NAME")));
    supplierShown = true;
    B_FicheEmpl->hide();
    B_Fournis->show();
  } else if (supplier.isEmpty() && !employeeName.isEmpty()) {
    DBComboFourInt->setPlaceholderText(employeeName + QStringLiteral("  ") + textOf(row.get("ASSIGN_F_N")) +
                                       QStringLiteral("  ( ") + textOf(row.get("SERVICE")) +
                                       QStringLiteral(" )"));
    B_FicheEmpl->show();
    B_Fournis->hide();
    // The employee's own row: NOSTATCOD order.
    shell::succeeded(schema::attempt([&] {
      // The employee list is ordered by NOSTATCOD and put on its first row.
      TEmploye.setIndexTag(QStringLiteral("NOSTATCOD"));
      TEmploye.first();
    }));
  }
  DBComboFourInt->setVisible(!supplierShown);
  DBComboFouExt->setVisible(supplierShown);
  B_NewSuppl->setVisible(supplierShown);
  B_NewClient->setVisible(!supplierShown);
  // For role 'E' the lookups and add buttons are hidden at this point.
  if (appState().role() == u'E') {
    for (QWidget* w : {static_cast<QWidget*>(DBComboFourInt), static_cast<QWidget*>(DBComboFouExt),
                       static_cast<QWidget*>(B_NewSuppl), static_cast<QWidget*>(B_NewClient)})
      w->hide();
  }
  // Set without a user action, so activated does not fire and DBComboFourEmplCloseUp is not run.
  DBComboFourEmpl->setCurrentIndex(supplier.isEmpty() ? 0 : 1);
  if (supplier.isEmpty()) B_NewClient->show();
  showStoredAssignee();
}

// Redraws the periodicity block from the current row: texts come from summaryOf, the dates block
// shows only when datesShown is set, optional lines hide when empty, and plan and generation dates
// are computed against the present time. Also run after the periodicity editor returns.
void TSHC_REQ::RedessineShc() {
  xbase::Dataset* data = schedule();
  if (!data) return;
  requests::DatasetRow row(*data);
  const Summary s = summaryOf(row);
  L_Generation->setText(s.generation);
  for (QWidget* w : {static_cast<QWidget*>(L_Periodicity), static_cast<QWidget*>(L_Starts),
                     static_cast<QWidget*>(L_StartsValue), static_cast<QWidget*>(L_Finishes),
                     static_cast<QWidget*>(L_FinishesValue)})
    w->setVisible(s.datesShown);
  L_StartsValue->setText(s.starts);
  L_FinishesValue->setText(s.finishes);
  L_Heading->setText(s.heading);
  L_Frequency->setText(s.frequency);
  L_Frequency->setVisible(!s.frequency.isEmpty());
  L_Second->setText(s.second);
  L_Second->setVisible(!s.second.isEmpty());
  L_Third->setText(s.third);
  L_Third->setVisible(!s.third.isEmpty());
  L_Delayed->setText(s.delayed);
  L_Delayed->setVisible(!s.delayed.isEmpty());
  const GenerationDates g = generationDatesOf(row, platform::now());
  L_PlanItValue->setText(g.planIt);
  L_GenerateIt->setVisible(g.generateShown);
  L_GenerateItValue->setVisible(g.generateShown);
  L_GenerateItValue->setText(g.generateIt);
}

// Runs when the user picks between employee and supplier: shows the chosen kind's box, "+" and
// card button, and empties both boxes.
void TSHC_REQ::DBComboFourEmplCloseUp() {
  const bool supplier = DBComboFourEmpl->currentIndex() == 1;
  if (!supplier) {
    // Before the employee box shows again, the list is ordered by NOSTATCOD and put on its first
    // row.
    shell::succeeded(schema::attempt([&] {
      TEmploye.setIndexTag(QStringLiteral("NOSTATCOD"));
      TEmploye.first();
    }));
  }
  DBComboFourInt->setVisible(!supplier);
  B_NewClient->setVisible(!supplier);
  B_FicheEmpl->setVisible(!supplier);
  DBComboFouExt->setVisible(supplier);
  B_NewSuppl->setVisible(supplier);
  B_Fournis->setVisible(supplier);
  DBComboFouExt->setCurrentIndex(-1);
  DBComboFouExt->setPlaceholderText({});
  DBComboFourInt->setCurrentIndex(-1);
  DBComboFourInt->setPlaceholderText({});
  // Nobody is assigned until a choice is made.
  switchAssignee(edits_);
  (supplier ? static_cast<QWidget*>(DBComboFouExt) : static_cast<QWidget*>(DBComboFourInt))->setFocus();
}

// Records the chosen key with the names from its lookup row, AppState's service code and name and
// the present moment in edits_; an empty key records nothing.
void TSHC_REQ::employeeChosen() {
  const shell::AppState& s = appState();
  const QString number = DBComboFourInt->value();
  if (number.isEmpty()) return;
  const widgets::DatasetModel* m = DBComboFourInt->lookupModel();
  const int row = DBComboFourInt->currentIndex();
  const xbase::DateTime now = xbase::nowMoment();
  chooseEmployee(edits_, number, m->fieldValue(row, QStringLiteral("L_NAME")),
                 m->fieldValue(row, QStringLiteral("F_NAME")), s.CodeService, s.NomService, now);
  B_FicheEmpl->show();
  // The focus stays where the user's key or click sent it.
}

// Records the chosen supplier's key and name with the present moment in edits_; an empty key
// records nothing.
void TSHC_REQ::supplierChosen() {
  const QString number = DBComboFouExt->value();
  if (number.isEmpty()) return;
  const widgets::DatasetModel* m = DBComboFouExt->lookupModel();
  const xbase::DateTime now = xbase::nowMoment();
  chooseSupplier(edits_, number, m->fieldValue(DBComboFouExt->currentIndex(), QStringLiteral("SUPPL_NAME")),
                 now);
  B_Fournis->show();
}

// Returns false when a text cannot be stored, there is no row or the write fails; with nothing
// pending it returns true without writing. Edits are cleared only after a successful write, so a
// failed save keeps them for another try.
bool TSHC_REQ::save() {
  if (!widgets::textsStorable(this)) return false;
  xbase::Dataset* data = schedule();
  if (!data) return false;
  const bool description = DBDemande->document()->isModified();
  if (edits_.empty() && !description) return true;
  // The record number is taken before the rewrite so the cursor returns to the same row after the
  // refresh.
  const std::uint32_t recno = data->recno();
  const auto saved = schema::attempt([&] {
    rewriteSchedule(data->table(), recno, [&](schema::RequestRow& row) {
      edits_.applyTo(row);
      if (description) row.set("DESCRIPTIO", xbase::Value::character(DBDemande->memoToSave().toStdString()));
    });
    data->refresh();
    data->gotoBookmark(recno);
  });
  if (!shell::succeeded(saved)) return false;
  edits_.clear();
  DBDemande->document()->setModified(false);
  return true;
}

void TSHC_REQ::TB_SaveClick() { save(); }

// The editor reads NoSchedule and ModeSchedule when it opens. Saving comes first so the editor
// sees the current row; if saving fails the editor is not opened. After it returns, the summary is
// redrawn from the row.
void TSHC_REQ::B_ModSchClick() {
  shell::AppState& s = appState();
  xbase::Dataset* data = schedule();
  TShc_edDef* e = editor();
  if (!data || !e) return;
  storePosition();
  s.NoSchedule = data->text("NO1").trimmed();
  s.ModeSchedule = static_cast<int>(ScheduleMode::Modify);
  if (!save()) return;
  Commands->execModal(*e);
  RedessineShc();
}

// FicheEmploye false makes the card viewer treat NoClientFicheDet as the schedule's client.
void TSHC_REQ::BFicheClientClick() {
  xbase::Dataset* data = schedule();
  if (!data) return;
  shell::AppState& s = appState();
  s.FicheEmploye = false;
  s.NoClientFicheDet = data->text("CLIENT_NUM").trimmed();
  storePosition();
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(shell::windowName::ClientFicheDet))
    viewer->showPersonCard();
}

void TSHC_REQ::B_FicheEmplClick() {
  xbase::Dataset* data = schedule();
  if (!data) return;
  // A chosen row's text is used, otherwise the stored assignee's placeholder; neither means no
  // employee is assigned.
  const QString shown =
      DBComboFourInt->currentIndex() >= 0 ? DBComboFourInt->currentText() : DBComboFourInt->placeholderText();
  if (shown.trimmed().isEmpty()) {
    platform::dialogs().information(QStringLiteral("No employee is selected!"));
    return;
  }
  shell::AppState& s = appState();
  s.FicheEmploye = true;
  // The number comes from a pending choice first, then from the stored row.
  s.NoClientFicheDet = textOf(edits_.valueOr("ASS_LF_NUM", requests::DatasetRow(*data)));
  storePosition();
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(shell::windowName::ClientFicheDet))
    viewer->showPersonCard();
}

// Passes the pending or stored supplier number, a message for showSupplierCard to show, and
// Commands.
void TSHC_REQ::B_FournisClick() {
  xbase::Dataset* data = schedule();
  if (!data) return;
  storePosition();
  directory::showSupplierCard(
      textOf(edits_.valueOr("SUPPLI_NUM", requests::DatasetRow(*data))),
      [] {
        platform::dialogs().information(
            QStringLiteral("You must select the external supplier\r\n before viewing its information!"),
            QStringLiteral("Message"));
      },
      Commands);
}

// FormShow's takePosition reads these two AppState values back.
void TSHC_REQ::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

// A yes to the question saves and a no discards the pending edits; the window closes either way.
// The editor's cursor is then put back on NoSchedule, the lookup tables are closed, and the window
// captured in returnTo_ is shown: the request detail, or Shc1er with FreshOpen cleared when the
// window was opened from Shc1er, Poste or itself. Any other caller gets no window shown.
void TSHC_REQ::closeEvent(QCloseEvent* e) {
  shell::AppState& s = appState();
  if (isModified()) {
    if (platform::dialogs().question(QString::fromLatin1(kCloseQuestion), {})) {
      save();
    } else {
      edits_.clear();
      DBDemande->document()->setModified(false);
    }
  }
  if (TShc_edDef* ed = editor(); ed && ed->CBTSchedule.isOpen())
    shell::succeeded(
        schema::attempt([&] { ed->CBTSchedule.locate({"NO1"}, {s.NoSchedule}, {.caseInsensitive = true}); }));
  storePosition();
  e->accept();
  // Closed, it holds nothing: another program's maintenance needs the tables.
  closeTables();
  if (returnTo_ == QLatin1String(shell::windowName::AdminSeeRequestDet)) {
    shell::showWindow(shell::windowName::AdminSeeRequestDet);
  } else if (returnTo_ == QLatin1String(shell::windowName::Shc1er) ||
             returnTo_ == QLatin1String(shell::windowName::Poste) ||
             returnTo_ == QLatin1String(shell::windowName::SHC_REQ)) {
    s.FreshOpen = false;
    shell::showWindow(shell::windowName::Shc1er);
  }
}

}  // namespace velm::planning
