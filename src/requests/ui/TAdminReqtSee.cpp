/*
 * Work-order management window. It lists requests from the dataset CBQRequest through a
 * RequestGridModel and narrows them with a sort-mode combo, one lookup combo per mode, two dates
 * and ten tick boxes, all of which write into the shared `requestListFilter()`. `prepareForMenu`
 * opens CBQRequest and runs the opening query, and each show then rebuilds the modes and filters
 * in `FormShow`. Choosing a mode opens that mode's lookup table; closing a lookup, or `TrRequete`,
 * stores the filter keys and reruns the query. Moving in the grid copies the current request's
 * numbers into the app state, so the detail and new-request windows taken from the window registry
 * open on it. Reports rerun the stored query into `reportRows_`, and closing the window closes
 * every table.
 */
#include "requests/ui/TAdminReqtSee.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "report/preview.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestReports.h"
#include "requests/ui/TFrRapReqChoix.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/OpenedWith.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/namedcontrols.h"
#include "widgets/redx.h"
#include "widgets/windowkeys.h"
#include "xbase/cdx_index.h"

namespace velm::requests {

using shell::appState;

namespace {

// Every filter box starts ticked. Its accessible name is the same as its caption.
QCheckBox* box(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QCheckBox(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(text);
  b->setChecked(true);
  return b;
}

// Never viewed by a director (directors, administrators) or not finished
// (employees, receptionists) in blue; an unfinished Immediate request in red.
const QColor kUnreadBlue = widgets::fromBgr(0xF99F57);

}  // namespace

// One entry per lookup mode, owned by `lookups_`. The combo lists `data` through `link`.
// `openedFor` records the folder (and, for employees, the service) that `data` was opened for, so
// that `openLookupTable` can reuse a table that is still valid.
struct TAdminReqtSee::Lookup {
  Mode mode;
  const char* table;
  const char* tag;
  const char* keyField;
  xbase::Dataset data;
  QString openedFor;  // the data folder (and service) it was opened for
  widgets::DataLink* link = nullptr;
  widgets::LookupCombo* combo = nullptr;
};

TAdminReqtSee::TAdminReqtSee(QWidget* parent) : QWidget(parent) {
  setObjectName(shell::windowName::AdminReqtSee);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Management of the work orders"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  ApercuAvImpri = file->addAction(QStringLiteral("&Show it before printing"));
  ApercuAvImpri->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  Imprimer1 = file->addAction(QStringLiteral("&Print"));
  Imprimer1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  file->addSeparator();
  FileExitItem = file->addAction(QStringLiteral("&Exit"));
  FileExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
  Deltem = edit->addAction(QStringLiteral("&Delete"));
  Deltem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  VoirReq = options->addAction(QStringLiteral("&Show selected work order"));
  VoirReq->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  Trier1 = options->addAction(QStringLiteral("&Sort"));
  Trier1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  // With a window context, these shortcuts fire only while this window is active.
  for (QAction* a : {ApercuAvImpri, Imprimer1, FileExitItem, Deltem, VoirReq, Trier1})
    a->setShortcutContext(Qt::WindowShortcut);
  // ModuleCommands supplies the help and minimize buttons and the status bar that the layout below
  // uses, so it must exist before the layout is built.
  Commands = new shell::ModuleCommands(this, menus);

  B_SeePrint = widgets::namedButton(this, "B_SeePrint", QStringLiteral("Pre&view"));
  B_Imprime = widgets::namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Del = widgets::namedButton(this, "B_Del", QStringLiteral("&Delete"));
  BT_NewReq = widgets::namedButton(this, "BT_NewReq", QStringLiteral("&New request"));
  B_See_Request = widgets::namedButton(this, "B_See_Request", QStringLiteral("&Show request"));
  BTree = widgets::namedButton(this, "BTree", QStringLiteral("So&rt"));
  BExit = widgets::namedButton(this, "BExit", QStringLiteral("&Close"));

  EService = widgets::namedLabel(this, "EService");
  LSelectTypeTri = widgets::namedLabel(this, "LSelectTypeTri", QStringLiteral("Select the sorting type :"));
  ComboSelect = new QComboBox(this);
  ComboSelect->setObjectName("ComboSelect");
  ComboSelect->setAccessibleName(QStringLiteral("Sorting type"));
  LSelectTypeTri->setBuddy(ComboSelect);
  Label_Select = widgets::namedLabel(this, "Label_Select");
  XSelect = widgets::namedLabel(this, "XSelect", QStringLiteral("X"));
  XSelect->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

  // `shown`: the fields the box shows for a chosen row, each followed by its
  // separator.
  const auto lookup = [this](Mode mode, const char* name, const char* table, const char* tag,
                             const char* keyField, QList<widgets::GridColumn> columns,
                             std::vector<std::pair<const char*, const char*>> shown) {
    // Each call appends one Lookup to `lookups_`. The order of the calls therefore fixes both the
    // order of the combos in the selection row and the order `lookupOf` searches them.
    auto l = std::make_unique<Lookup>();
    l->mode = mode;
    l->table = table;
    l->tag = tag;
    l->keyField = keyField;
    l->link = new widgets::DataLink(&l->data, this);
    l->combo = new widgets::LookupCombo(this);
    l->combo->setObjectName(QLatin1String(name));
    l->combo->setAccessibleName(modePrompt(mode).remove(u':').trimmed());
    l->combo->setLookup(l->link, columns, QString::fromLatin1(keyField));
    // The list shows a choice as it is made: a name set by an assistive
    // tool is taken then, as a typed one is by Enter.
    l->combo->setTakesSetText(true);
    l->combo->hide();
    // Builds the combo's text from the chosen row's trimmed fields, each followed by its
    // separator. For the client lookup, "Smith", "Ann" and "Acme" give "Smith  Ann,     Acme".
    l->combo->setShownText([combo = l->combo, shown](int row) {
      QString text;
      for (auto [field, separator] : shown)
        text +=
            combo->lookupModel()->fieldValue(row, QLatin1String(field)).trimmed() + QLatin1String(separator);
      return text;
    });
    QPalette dropDown = l->combo->grid()->palette();
    dropDown.setColor(QPalette::Base, widgets::fromBgr(0xFBD5AE));
    l->combo->grid()->setPalette(dropDown);
    // The mode is captured here, so one handler serves all six combos.
    connect(l->combo, &widgets::LookupCombo::closeUp, this, [this, mode](bool) { lookupCloseUp(mode); });
    widgets::LookupCombo* combo = l->combo;
    lookups_.push_back(std::move(l));
    return combo;
  };
  wwDBLookupCLient =
      lookup(Mode::Client, "wwDBLookupCLient", "clients", "LFCNU_NAME", "CLIENT_NUM",
             {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}, {"COMPAGNY", "Company", 25}},
             {{"L_NAME", "  "}, {"F_NAME", ",     "}, {"COMPAGNY", ""}});
  DBLookupCompagny =
      lookup(Mode::Company, "DBLookupCompagny", "comp_cli", "NAMECOMP", "CUST_NUM",
             {{"CUST_NAME", "Company", 40}, {"CITY", "City", 25}}, {{"CUST_NAME", ",  "}, {"CITY", ""}});
  DBLookupDepart = lookup(Mode::Workgroup, "DBLookupDepart", "departe", "I_DEAPRT", "DEP_NO_AUT",
                          {{"DEPARTEMEN", "Workgroup", 30}, {"COMPAGNY", "Company", 25}},
                          {{"DEPARTEMEN", ",   "}, {"COMPAGNY", ""}});
  DBLookupEmploye =
      lookup(Mode::Employee, "DBLookupEmploye", "statusem", "L_F_NAME", "CLIENT_NUM",
             {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}, {"COMPAGNY", "Company", 25}},
             {{"L_NAME", "  "}, {"F_NAME", ",  "}, {"COMPAGNY", ""}});
  DBLookupForniseur =
      lookup(Mode::Supplier, "DBLookupForniseur", "supplier", "SUPPL_NAME", "SUP_NUM",
             {{"SUPPL_NAME", "Supplier", 40}, {"CITY", "City", 25}}, {{"SUPPL_NAME", ",  "}, {"CITY", ""}});
  DBLookup_Location = lookup(Mode::Workplace, "DBLookup_Location", "location", "LOC_NUM", "LOC_NO_AUT",
                             {{"NO_LOC", "NO.", 10}, {"LOCATION", "Local", 25}, {"COMPAGNY", "Company", 30}},
                             {{"NO_LOC", "  "}, {"LOCATION", ",  "}, {"COMPAGNY", ""}});

  LDateDebut = widgets::namedLabel(this, "LDateDebut", QStringLiteral("Start date :"));
  LDateFin = widgets::namedLabel(this, "LDateFin", QStringLiteral("End date :"));
  DatePickDebut = new widgets::DatePicker(this);
  DatePickDebut->setObjectName("DatePickDebut");
  DatePickDebut->setAccessibleName(QStringLiteral("Start date"));
  DateTimePickerEnd = new widgets::DatePicker(this);
  DateTimePickerEnd->setObjectName("DateTimePickerEnd");
  DateTimePickerEnd->setAccessibleName(QStringLiteral("End date"));
  LDateDebut->setBuddy(DatePickDebut);
  LDateFin->setBuddy(DateTimePickerEnd);

  CHKImmediat = box(this, "CHKImmediat", QStringLiteral("Immediate"));
  CHKUrgent = box(this, "CHKUrgent", QStringLiteral("Urgent"));
  CHKNormale = box(this, "CHKNormale", QStringLiteral("Normal"));
  CHKReject = box(this, "CHKReject", QStringLiteral("Rejected"));
  CheckBFacturable = box(this, "CheckBFacturable", QStringLiteral("Billable"));
  CheckNonFactuarble = box(this, "CheckNonFactuarble", QStringLiteral("Not billable"));
  CheckBAssigne = box(this, "CheckBAssigne", QStringLiteral("Assigned"));
  CheckBNonAssgn = box(this, "CheckBNonAssgn", QStringLiteral("Un-Assigned"));
  CheckBTerminer = box(this, "CheckBTerminer", QStringLiteral("Finished"));
  CheckBNonTerminer = box(this, "CheckBNonTerminer", QStringLiteral("Not finished"));

  DBGridReq = new RequestGrid(this);
  DBGridReq->setObjectName("DBGridReq");
  DBGridReq->setAccessibleName(QStringLiteral("Requests"));
  // The model reads CBQRequest's rows; `followGrid` maps a grid row back to its record through
  // `recnoAt`.
  model_ = new RequestGridModel(CBQRequest, this);
  DBGridReq->setGridModel(model_);

  auto* blue = widgets::namedLabel(this, "ShapeNonLue");
  blue->setFixedSize(12, 12);
  blue->setStyleSheet(QStringLiteral("background: %1").arg(widgets::fromBgr(0xE2441D).name()));
  L_nonLue = widgets::namedLabel(this, "L_nonLue");
  auto* red = widgets::namedLabel(this, "ShapeImmediat");
  red->setFixedSize(12, 12);
  red->setStyleSheet(QStringLiteral("background: red"));
  LDemImmEtNonTerminer =
      widgets::namedLabel(this, "LDemImmEtNonTerminer", QStringLiteral("Immediate and unfinished requests"));
  StatusBar1 = Commands->StatusBar;

  auto* toolbar = new QHBoxLayout;
  for (QPushButton* b : {B_SeePrint, B_Imprime, B_Del, BT_NewReq, B_See_Request, BTree})
    toolbar->addWidget(b);
  toolbar->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, BExit}) toolbar->addWidget(b);
  auto* selection = new QHBoxLayout;
  selection->addWidget(LSelectTypeTri);
  selection->addWidget(ComboSelect);
  selection->addWidget(Label_Select);
  for (const auto& l : lookups_) selection->addWidget(l->combo, 1);
  selection->addWidget(XSelect);
  selection->addStretch();
  auto* filters = new QGridLayout;
  filters->addWidget(LDateDebut, 0, 0);
  filters->addWidget(DatePickDebut, 0, 1);
  filters->addWidget(LDateFin, 1, 0);
  filters->addWidget(DateTimePickerEnd, 1, 1);
  // The dates take columns 0 and 1. The five pairs of boxes fill columns 2 to 6, one pair per
  // column with the first box above the second, and column 7 takes the spare width.
  int column = 2;
  for (auto pair : {std::pair(CHKImmediat, CHKUrgent), std::pair(CHKNormale, CHKReject),
                    std::pair(CheckBFacturable, CheckNonFactuarble), std::pair(CheckBAssigne, CheckBNonAssgn),
                    std::pair(CheckBTerminer, CheckBNonTerminer)}) {
    filters->addWidget(pair.first, 0, column);
    filters->addWidget(pair.second, 1, column++);
  }
  filters->setColumnStretch(column, 1);
  auto* legends = new QHBoxLayout;
  legends->addWidget(blue);
  legends->addWidget(L_nonLue);
  legends->addSpacing(20);
  legends->addWidget(red);
  legends->addWidget(LDemImmEtNonTerminer);
  legends->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addWidget(EService);
  layout->addLayout(selection);
  layout->addLayout(filters);
  layout->addWidget(DBGridReq, 1);
  layout->addLayout(legends);
  layout->addWidget(StatusBar1);

  connect(B_SeePrint, &QPushButton::clicked, this, &TAdminReqtSee::B_SeePrintClick);
  connect(ApercuAvImpri, &QAction::triggered, this, &TAdminReqtSee::B_SeePrintClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TAdminReqtSee::B_ImprimeClick);
  connect(Imprimer1, &QAction::triggered, this, &TAdminReqtSee::B_ImprimeClick);
  connect(B_Del, &QPushButton::clicked, this, &TAdminReqtSee::B_DelClick);
  connect(Deltem, &QAction::triggered, this, &TAdminReqtSee::B_DelClick);
  connect(DBGridReq, &RequestGrid::deletePressed, this, &TAdminReqtSee::B_DelClick);
  connect(BT_NewReq, &QPushButton::clicked, this, &TAdminReqtSee::BT_NewReqClick);
  // Insert opens a new request without setting RafraichirListe; the button sets it (see
  // `openNewRequest`).
  connect(DBGridReq, &RequestGrid::insertPressed, this, [this] { openNewRequest(false); });
  connect(B_See_Request, &QPushButton::clicked, this, &TAdminReqtSee::DBGridReqDblClick);
  connect(DBGridReq, &QAbstractItemView::doubleClicked, this, &TAdminReqtSee::DBGridReqDblClick);
  connect(VoirReq, &QAction::triggered, this, &TAdminReqtSee::DBGridReqDblClick);
  // Enter opens the detail modally. A double-click, the button or the menu item open it without
  // modality, after putting CBQRequest into edit.
  connect(DBGridReq, &RequestGrid::enterPressed, this, [this] { openDetail(true); });
  connect(DBGridReq, &RequestGrid::escapePressed, this, &QWidget::close);
  connect(DBGridReq, &RequestGrid::rowChanged, this, &TAdminReqtSee::followGrid);
  connect(BTree, &QPushButton::clicked, this, &TAdminReqtSee::TrRequete);
  connect(Trier1, &QAction::triggered, this, &TAdminReqtSee::TrRequete);
  connect(BExit, &QPushButton::clicked, this, &QWidget::close);
  connect(FileExitItem, &QAction::triggered, this, &QWidget::close);
  connect(ComboSelect, qOverload<int>(&QComboBox::activated), this, &TAdminReqtSee::ComboSelectCloseUp);
  // Each box passes its own StateBox to `stateBoxClicked`.
  const std::pair<QCheckBox*, StateBox> stateBoxes[] = {{CheckBAssigne, StateBox::Assigned},
                                                        {CheckBNonAssgn, StateBox::Unassigned},
                                                        {CheckBTerminer, StateBox::Finished},
                                                        {CheckBNonTerminer, StateBox::NotFinished}};
  for (auto [b, which] : stateBoxes)
    connect(b, &QCheckBox::clicked, this, [this, which] { stateBoxClicked(which); });
  const std::pair<QCheckBox*, PriorityBox> priorityBoxes[] = {{CHKImmediat, PriorityBox::Immediate},
                                                              {CHKUrgent, PriorityBox::Urgent},
                                                              {CHKNormale, PriorityBox::Normal},
                                                              {CHKReject, PriorityBox::Rejected}};
  for (auto [b, which] : priorityBoxes)
    connect(b, &QCheckBox::clicked, this, [this, which] { priorityBoxClicked(which); });
  connect(CheckBFacturable, &QCheckBox::clicked, this, [this] { billableBoxClicked(true); });
  connect(CheckNonFactuarble, &QCheckBox::clicked, this, [this] { billableBoxClicked(false); });
  for (widgets::DatePicker* d : {DatePickDebut, DateTimePickerEnd}) {
    // A picked date is stored in the shared filter and marks FiltersChanged, so a later report
    // reruns `TrRequete` before printing.
    connect(d, &widgets::DatePicker::picked, this, [this, d](const QDate& date) {
      RequestListFilter& f = requestListFilter();
      (d == DatePickDebut ? f.VDEBUT : f.VFIN) = date;
      f.FiltersChanged = true;
    });
  }
  // Escape leaves the mode combo and the lookups to close their drop-down;
  // everywhere else it closes the list.
  auto* keys = new widgets::WindowKeys(this);
  // While the focus is in the mode combo or in any lookup, Escape is left to that control.
  keys->setOnEscape([this] {
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == ComboSelect || ComboSelect->isAncestorOf(focus))) return;
    for (const auto& l : lookups_)
      if (focus && (focus == l->combo || l->combo->isAncestorOf(focus))) return;
    close();
  });
  resize(900, 560);
}

// Empties the model and detaches every listener from CBQRequest and the lookup datasets while the
// widgets and links attached to them still exist.
TAdminReqtSee::~TAdminReqtSee() {
  model_->clear();
  for (const auto& l : lookups_) l->data.clearListeners();
  CBQRequest.clearListeners();
}

// Clearing `openedFor` forces the next `openLookupTable` to reopen its table. Reloading each
// lookup model leaves the combo with nothing to list.
void TAdminReqtSee::closeTables() {
  model_->clear();
  for (const auto& l : lookups_) {
    l->data.close();
    l->openedFor.clear();
    l->combo->lookupModel()->reload();
  }
  reportRows_.close();
  CBQRequest.close();
}

// Returns null for Mode::All and Mode::Unknown, since no lookup is built for either.
widgets::LookupCombo* TAdminReqtSee::lookupOf(Mode mode) const {
  for (const auto& l : lookups_)
    if (l->mode == mode) return l->combo;
  return nullptr;
}

// ---------------------------------------------------------------- opening and showing

void TAdminReqtSee::prepareForMenu(int) {
  // The menu argument is ignored. Employees ("E") start without any narrowing keys. The grid is
  // reloaded only if `openList` succeeds.
  shell::AppState& s = appState();
  if (s.role() == u'E') requestListFilter().clearKeys();
  model_->clear();
  query_ = openingQuery(s);
  if (shell::succeeded(openList(CBQRequest, s.CheminData, s.CodeService))) reloadGrid();
}

// Sets FreshOpen so that the next `FormShow` resets the filters for the new service.
void TAdminReqtSee::openForService(const QString& code) {
  shell::AppState& s = appState();
  s.CodeService = code;
  s.FreshOpen = true;
  prepareForMenu(12);
}

// The busy cursor and the status message stay up only while the model reloads. `succeeded` reports
// any failure after the message has been cleared.
void TAdminReqtSee::reloadGrid() {
  widgets::BusyCursor busy;
  StatusBar1->showMessage(QStringLiteral("Sorting, one moment please wait..."));
  const auto listed = schema::attempt([this] { model_->reload(query_); });
  StatusBar1->clearMessage();
  shell::succeeded(listed);
}

// `openedWith_` records the showing before FormShow reads and resets the app state.
void TAdminReqtSee::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  openedWith_.shown();
  FormShow();
}

void TAdminReqtSee::FormShow() {
  shell::AppState& s = appState();
  RequestListFilter& f = requestListFilter();
  const QChar role = s.role();
  f.FiltersChanged = false;

  // The role's modes. A code the list does not know for this role (another
  // window's, another role's) starts the list over, as a fresh opening does.
  ComboSelect->clear();
  // Each item's data is its mode code, which `findData` matches against the stored SelectionMode;
  // the leading space is only part of the shown text.
  for (const ModeItem& item : modeItems(role)) ComboSelect->addItem(u' ' + item.text, item.code);
  const bool known = ComboSelect->findData(f.SelectionMode) >= 0;
  if (s.FreshOpen || !known) {
    // `setStateBoxes` blocks signals, so the defaults in StateBoxes{} do not start the click
    // rules.
    setStateBoxes(StateBoxes{});
    for (QCheckBox* b : {CHKImmediat, CHKUrgent, CHKNormale, CHKReject, CheckBFacturable, CheckNonFactuarble})
      b->setChecked(true);
    freshFilters(f);
    f.SelectionMode = startMode(role);
    for (const auto& l : lookups_) {
      l->combo->hide();
      l->combo->setCurrentIndex(-1);
    }
    Label_Select->hide();
    showDates(f, QDate::currentDate());
  }
  ComboSelect->setCurrentIndex(ComboSelect->findData(f.SelectionMode));
  for (auto [picker, date] : {std::pair(DatePickDebut, f.VDEBUT), std::pair(DateTimePickerEnd, f.VFIN)})
    picker->setValue(date);
  XSelect->hide();
  // Clearing RafraichirListe here means a refresh set by the new-request button applies only until
  // the list is shown again.
  s.RafraichirListe = false;
  showCurrentAsStored();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  setRoleLayout();
  applyGridColumns();
  SetSeeCondition(stateBoxes(), f);
  EService->setText(s.NomService + QStringLiteral("   (") + s.CompagnieService + QStringLiteral(" )"));
  Commands->windowShown();
  DBGridReq->setFocus();
  // Later showings keep the current filters until FreshOpen is set again.
  s.FreshOpen = false;
}

void TAdminReqtSee::showCurrentAsStored() {
  // The detail edits the list's current request in place; back here, its row
  // shows what was saved (or left) there, without waiting for a new query.
  shell::succeeded(schema::attempt([this] {
    // Nothing is reread when there is no current record or when the detail still holds the record
    // in edit.
    if (!CBQRequest.isOpen() || CBQRequest.isEmpty() || CBQRequest.recno() == 0) return;
    if (CBQRequest.state() != xbase::DatasetState::Browse) return;  // still being edited
    (void)CBQRequest.gotoBookmark(CBQRequest.recno());  // read again, whether the query still admits it
    model_->showRecord(CBQRequest.current());
  }));
}

void TAdminReqtSee::setRoleLayout() {
  const QChar role = appState().role();
  // "D" and "A" count as directors: only they can delete. Employees ("E") do not see the
  // assigned/unassigned boxes.
  const bool director = role == u'D' || role == u'A';
  CheckBAssigne->setVisible(role != u'E');
  CheckBNonAssgn->setVisible(role != u'E');
  B_Del->setVisible(director);
  Deltem->setEnabled(director);
  L_nonLue->setText(role == u'A'   ? QStringLiteral("Requests that have not been viewed by director")
                    : role == u'D' ? QStringLiteral("Requests that have not been viewed")
                                   : QStringLiteral("Unfinished requests"));
  // PRIORITY 0 with SEE_REQ other than 7 is red. Otherwise directors see SEE_REQ 1 in blue and
  // other roles see any SEE_REQ below 7 in blue. For example, a row with priority 1 and state 5 is
  // blue for an employee and uncoloured for a director.
  model_->setRowColour([director](const xbase::RowView& r) {
    const int see = r.table().fieldIndex("SEE_REQ"), priority = r.table().fieldIndex("PRIORITY");
    const qint64 state = r.integer(see);
    if (r.integer(priority) == 0 && state != 7) return QColor(Qt::red);
    if (director ? state == 1 : state < 7) return kUnreadBlue;
    return QColor();
  });
}

// The grid's columns depend on the current mode, so this runs after every mode change and on every
// show.
void TAdminReqtSee::applyGridColumns() {
  model_->setColumns(gridColumns(modeOf(requestListFilter().SelectionMode)));
  DBGridReq->applyColumnWidths();
}

void TAdminReqtSee::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

// All tables are closed after the position is stored. If `openedWith_.closed()` returns 4, the
// services window is shown as well; the main window is always shown.
void TAdminReqtSee::closeEvent(QCloseEvent* e) {
  storePosition();
  e->accept();
  closeTables();  // closed, it holds nothing another program's maintenance needs
  if (openedWith_.closed() == 4) shell::showWindow(shell::windowName::Services);
  shell::showWindow(shell::windowName::Main);
}

// ---------------------------------------------------------------- the query

void TAdminReqtSee::run(const std::optional<ListQuery>& query) {
  // A missing query, or a CBQRequest that is not open, leaves both `query_` and the grid as they
  // were.
  if (!query || !CBQRequest.isOpen()) return;
  query_ = *query;
  reloadGrid();
}

// `running_` makes a nested call (for example from the delete path) return at once. It is cleared
// on every exit path.
void TAdminReqtSee::TrRequete() {
  if (running_) return;
  running_ = true;
  RequestListFilter& f = requestListFilter();
  f.FiltersChanged = false;
  bool anyText = false;
  // Every lookup's value counts, not only the visible one. With the red X showing and all lookups
  // empty, the user only gets the red-X message.
  for (const auto& l : lookups_) anyText = anyText || !l->combo->value().isEmpty();
  if (!XSelect->isHidden() && !anyText) {
    platform::dialogs().information(widgets::kRedXMessage);
    running_ = false;
    return;
  }
  SetSeeCondition(stateBoxes(), f);
  const Mode mode = modeOf(f.SelectionMode);
  if (mode == Mode::All) f.clearKeys();
  if (mode == Mode::Workplace) f.SelectedPlaceKey = DBLookup_Location->value();
  // The employee key is stored with a trailing space, as `lookupCloseUp` does.
  if (mode == Mode::Employee && !DBLookupEmploye->value().isEmpty())
    appState().SelectedEmployee = DBLookupEmploye->value() + u' ';
  run(refreshQuery(f, appState(), f.SelectionMode));
  // The people windows open on the employee the list was narrowed to.
  if (mode == Mode::Employee) appState().NoClientFicheDet = appState().SelectedEmployee.trimmed();
  running_ = false;
}

// Stores the chosen mode, clears every lookup and shows only the chosen mode's lookup. "All"
// reruns the query at once. Any other known mode shows its prompt and the red X and waits for a
// lookup choice. An unknown mode only hides the lookups.
void TAdminReqtSee::ComboSelectCloseUp() {
  RequestListFilter& f = requestListFilter();
  f.SelectionMode = ComboSelect->currentData().toString();
  const Mode mode = modeOf(f.SelectionMode);
  XSelect->hide();
  for (const auto& l : lookups_) {
    l->combo->setCurrentIndex(-1);
    l->combo->setVisible(l->mode == mode);
  }
  if (mode == Mode::All) {
    Label_Select->hide();
    f.clearKeys();
    SetSeeCondition(stateBoxes(), f);
    run(refreshQuery(f, appState(), f.SelectionMode));
    DBGridReq->setFocus();
  } else if (mode != Mode::Unknown) {
    Label_Select->setText(modePrompt(mode));
    Label_Select->show();
    XSelect->show();
    openLookupTable(mode);
  }
  applyGridColumns();
}

// Returns false when no lookup exists for the mode or when opening fails. The key joins the folder
// with the requesting service, but only for employees: "data/" and B02 give "data/\nB02" for
// employees and "data/\n" for the other modes.
bool TAdminReqtSee::openLookupTable(Mode mode) {
  for (const auto& l : lookups_) {
    if (l->mode != mode) continue;
    const shell::AppState& s = appState();
    // Opened once while the list is open (its closing closes it): on a
    // share every open costs round trips, and an open table reads what
    // others wrote at every seek and walk. Choosing the mode again lists
    // its rows again from the first.
    const QString key = s.CheminData + u'\n' + (mode == Mode::Employee ? s.CodeServiceDemande : QString());
    const auto opened = schema::attempt([&] {
      // A table that is already open for the same key is reused and rewound to its first row; the
      // index tag and filter set on it earlier still hold.
      const bool kept = l->data.isOpen() && l->openedFor == key;
      if (!kept) {
        l->openedFor.clear();
        l->data.close();
        l->data.setDatabasePath(s.CheminData);
        l->data.setTableName(QString::fromLatin1(l->table));
        l->data.open();
      }
      // One read lock of the index over the order, the filter and the
      // first screen of the list: one round trip where each took its own.
      xbase::IndexReadLock lock(l->data.table());
      if (kept) {
        l->data.first();
      } else {
        l->data.setIndexTag(QString::fromLatin1(l->tag));  // on its first row
        if (mode == Mode::Employee) {
          // The service's employees and directors.
          const xbase::Table& t = l->data.table();
          const std::string service = cp1252::fromUnicodeStd(s.CodeServiceDemande);
          auto p = xbase::Predicate::equals(t, "CODE_SERV", service) &&
                   (xbase::Predicate::equals(t, "STATUS", std::string_view("E")) ||
                    xbase::Predicate::equals(t, "STATUS", std::string_view("D")));
          l->data.setFilter(std::make_shared<xbase::Predicate>(std::move(p)));  // on its first row
        }
        l->openedFor = key;
      }
      l->combo->lookupModel()->reload();
    });
    // After a failure, the closed table and the cleared key make the next choice reopen it from
    // the start.
    if (!opened.ok()) {
      // Nothing half-opened is listed.
      l->data.close();
      l->openedFor.clear();
      l->combo->lookupModel()->reload();
    }
    l->combo->setCurrentIndex(-1);
    return shell::succeeded(opened);
  }
  return false;
}

// All keys are cleared first, so only the chosen mode narrows the query. Client, employee and
// supplier keys get a trailing space. The employee key goes to the app state, not to the filter.
// For a workgroup, the row's COMP_NUMB becomes the place key and, when it is not blank, the
// workgroup's company.
void TAdminReqtSee::lookupCloseUp(Mode mode) {
  widgets::LookupCombo* combo = lookupOf(mode);
  if (!combo) return;
  const QString key = combo->value();
  RequestListFilter& f = requestListFilter();
  shell::AppState& s = appState();
  f.clearKeys();
  switch (mode) {
    case Mode::Client:
      f.SelectedClient = key + u' ';
      break;
    case Mode::Company:
      f.SelectedCompany = key;
      break;
    case Mode::Workgroup: {
      f.SelectedWorkgroup = key;
      f.SelectedWorkgroupCompany.clear();
      const int row = combo->currentIndex();
      const QString company =
          row >= 0 ? combo->lookupModel()->fieldValue(row, QStringLiteral("COMP_NUMB")) : QString();
      f.SelectedPlaceKey = company;
      f.SelectedWorkgroupCompany = company.trimmed().isEmpty() ? QString() : company;
      break;
    }
    case Mode::Workplace:
      f.SelectedWorkplace = key;
      f.SelectedPlaceKey = key;
      break;
    case Mode::Employee:
      s.SelectedEmployee = key + u' ';
      break;
    case Mode::Supplier:
      f.SelectedSupplier = key + u' ';
      break;
    default:
      return;
  }
  // The edit text shows the row's composed text rather than the bare key.
  if (combo->currentIndex() >= 0) combo->setEditText(combo->shownText(combo->currentIndex()));
  // The red X stays up while nothing is chosen, which later blocks `TrRequete`.
  XSelect->setVisible(key.isEmpty());
  SetSeeCondition(stateBoxes(), f);
  // The lookup's own mode, whatever the combo says; an employee keeps his suffix.
  QString code = f.SelectionMode;
  if (modeOf(code) != mode) code = ComboSelect->currentData().toString();
  run(refreshQuery(f, s, code));
  DBGridReq->setFocus();
}

// ---------------------------------------------------------------- filter boxes

StateBoxes TAdminReqtSee::stateBoxes() const {
  return {CheckBAssigne->isChecked(), CheckBNonAssgn->isChecked(), CheckBTerminer->isChecked(),
          CheckBNonTerminer->isChecked()};
}

// Signals are blocked so that setting the boxes does not call `stateBoxClicked` again.
void TAdminReqtSee::setStateBoxes(const StateBoxes& b) {
  const std::pair<QCheckBox*, bool> boxes[] = {{CheckBAssigne, b.assigned},
                                               {CheckBNonAssgn, b.unassigned},
                                               {CheckBTerminer, b.finished},
                                               {CheckBNonTerminer, b.notFinished}};
  for (auto [c, ticked] : boxes) {
    const QSignalBlocker quiet(c);
    c->setChecked(ticked);
  }
}

// Undoes the toggle, applies `clickStateBox` to the state before the click, and writes all four
// boxes back. The `toggled` array is indexed by StateBox, so its order must follow the enum's.
void TAdminReqtSee::stateBoxClicked(StateBox which) {
  // The click has toggled the box already: the rules start from before it.
  StateBoxes before = stateBoxes();
  bool* toggled[] = {&before.assigned, &before.unassigned, &before.finished, &before.notFinished};
  *toggled[static_cast<int>(which)] = !*toggled[static_cast<int>(which)];
  setStateBoxes(clickStateBox(before, which));
  RequestListFilter& f = requestListFilter();
  SetSeeCondition(stateBoxes(), f);
  f.FiltersChanged = true;
}

// When `clickPriorityBox` refuses the change, the message is shown and the clicked box is ticked
// again with signals blocked. Otherwise the boxes keep what the click left.
void TAdminReqtSee::priorityBoxClicked(PriorityBox which) {
  QCheckBox* boxes[] = {CHKImmediat, CHKUrgent, CHKNormale, CHKReject};
  PriorityBoxes p{CHKImmediat->isChecked(), CHKUrgent->isChecked(), CHKNormale->isChecked(),
                  CHKReject->isChecked()};
  bool* toggled[] = {&p.immediate, &p.urgent, &p.normal, &p.rejected};
  *toggled[static_cast<int>(which)] = !*toggled[static_cast<int>(which)];
  if (!clickPriorityBox(p, which, requestListFilter())) {
    platform::dialogs().information(QString::fromLatin1(kOnePriorityText));
    const QSignalBlocker quiet(boxes[static_cast<int>(which)]);
    boxes[static_cast<int>(which)]->setChecked(true);
  }
}

// `clickBillableBox` may change both values; each box is then written back silently.
void TAdminReqtSee::billableBoxClicked(bool billable) {
  BillableBoxes b{CheckBFacturable->isChecked(), CheckNonFactuarble->isChecked()};
  (billable ? b.billable : b.notBillable) = !(billable ? b.billable : b.notBillable);
  clickBillableBox(b, billable, requestListFilter());
  for (auto [c, ticked] :
       {std::pair(CheckBFacturable, b.billable), std::pair(CheckNonFactuarble, b.notBillable)}) {
    const QSignalBlocker quiet(c);
    c->setChecked(ticked);
  }
}

// ---------------------------------------------------------------- rows

void TAdminReqtSee::followGrid() {
  // Record number 0 means the row has no record. The dataset moves only if it is on another
  // record. The client number and NO1 go to the app state, where the detail reads them.
  const int row = DBGridReq->currentIndex().row();
  const std::uint32_t recno = model_->recnoAt(row);
  shell::AppState& s = appState();
  if (recno == 0 || !CBQRequest.isOpen()) return;
  if (CBQRequest.recno() != recno) shell::succeeded(schema::attempt([&] { CBQRequest.gotoBookmark(recno); }));
  s.NoClientDetail = model_->text(row, "CLIENT_NUM");
  s.NoDemandeChoisie = s.NoDemandeDetail = model_->text(row, "NO1");
}

void TAdminReqtSee::DBGridReqDblClick() { openDetail(false); }

// The modal path neither puts CBQRequest into edit nor sets EcranAppelant. The non-modal path does
// both, and gives up if the edit fails.
void TAdminReqtSee::openDetail(bool modal) {
  storePosition();
  if (!CBQRequest.isOpen() || model_->rowCount() == 0 || DBGridReq->currentIndex().row() < 0) return;
  followGrid();
  auto* detail = qobject_cast<QWidget*>(shell::windows().find(shell::windowName::AdminSeeRequestDet));
  if (!detail) return;  // not built: the list stays
  if (modal) {
    if (auto* dialog = qobject_cast<QDialog*>(detail)) {
      Commands->execModal(*dialog);
    } else {
      detail->setWindowModality(Qt::ApplicationModal);
      detail->show();
    }
    return;
  }
  if (!shell::succeeded(schema::attempt([this] { CBQRequest.edit(); }))) return;
  appState().EcranAppelant = QString::fromLatin1(shell::windowName::AdminReqtSee);
  detail->show();
}

void TAdminReqtSee::BT_NewReqClick() { openNewRequest(true); }

// The window is run as a dialog when it is one; otherwise it is shown application-modal without
// waiting.
void TAdminReqtSee::openNewRequest(bool fromButton) {
  storePosition();
  if (fromButton) appState().RafraichirListe = true;
  auto* window = qobject_cast<QWidget*>(shell::windows().find(shell::windowName::ClientRequestNew));
  if (!window) return;
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    Commands->execModal(*dialog);
  } else {
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
  }
}

// The role is checked here because the button, the menu item and the Delete key all lead to this
// method.
void TAdminReqtSee::B_DelClick() {
  storePosition();
  // Directors and administrators only, however the deletion is asked for.
  if (!canDelete(appState().role())) return;
  if (!CBQRequest.isOpen() || model_->rowCount() == 0 || DBGridReq->currentIndex().row() < 0) return;
  followGrid();
  if (!platform::dialogs().question(QString::fromLatin1(kDeleteQuestion), {})) return;
  const bool first = DBGridReq->currentIndex().row() == 0;
  const auto deleted = deleteRequest(CBQRequest, appState().role());
  if (!shell::succeeded(deleted)) return;
  // After deleting the first row, the query reruns through `TrRequete`. Otherwise the grid
  // reloads, fetches until it can reach the old row, and selects that row clamped to the end:
  // deleting row 5 of 6 leaves 5 rows and selects row 4.
  if (first) {
    requestListFilter().FiltersChanged = true;
    TrRequete();
  } else {
    const int row = DBGridReq->currentIndex().row();
    reloadGrid();
    while (model_->rowCount() <= row && model_->canFetchMore({})) model_->fetchMore({});
    if (model_->rowCount() > 0)
      DBGridReq->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), 0));
  }
}

// ---------------------------------------------------------------- reports

void TAdminReqtSee::B_SeePrintClick() { reportClick(false); }
void TAdminReqtSee::B_ImprimeClick() { reportClick(true); }

// An unknown mode does nothing. A mode without a lookup ("All") counts as having a value.
// `reportSelectionMessage` decides whether the report can go ahead.
void TAdminReqtSee::reportClick(bool print) {
  const QString mode = requestListFilter().SelectionMode;
  if (modeOf(mode) == Mode::Unknown) return;
  widgets::LookupCombo* lookup = lookupOf(modeOf(mode));
  const QString message = reportSelectionMessage(mode, !lookup || !lookup->value().isEmpty(), print);
  if (!message.isEmpty()) {
    platform::dialogs().information(message);
    return;
  }
  TFrRapReqChoix chooser(this, [this](bool full, bool preview) {
    // Filters changed since the last query are applied before the report reads its rows.
    if (requestListFilter().FiltersChanged) TrRequete();
    report::Report r;
    if (!prepareReport(r, full, preview)) return;
    const auto error = [](const QString& text) { platform::dialogs().error(text); };
    if (preview)
      report::previewReport(r, this, error);
    else
      report::printReport(r, this, error);
    // The report rows are closed once the report has been shown or printed.
    reportRows_.close();
  });
  Commands->execModal(chooser);
}

// The rows are read through their own dataset on the same table, ordered by NO_DESC and run
// through the stored `query_`, so CBQRequest and its current record stay as they are.
bool TAdminReqtSee::prepareReport(report::Report& r, bool full, bool preview) {
  if (!CBQRequest.isOpen()) return false;
  const shell::AppState& s = appState();
  // The listed rows in their order, apart from the current request.
  const auto opened = schema::attempt([&] {
    reportRows_.close();
    reportRows_.setDatabasePath(s.CheminData);
    reportRows_.setTableName(CBQRequest.tableName());
    reportRows_.open();
    reportRows_.setIndexTag(QStringLiteral("NO_DESC"));
  });
  if (!shell::succeeded(opened) || !shell::succeeded(runQuery(reportRows_, query_))) return false;
  auto bound = std::make_shared<RequestListReport>(reportRows_, requestListFilter(), s, preview);
  const QString name = reportTemplate(requestListFilter().SelectionMode, full);
  if (!bound->prepare(r, s.DisqueLocal + s.DossierRapports, name,
                      [](const QString& text) { platform::dialogs().error(text); }))
    return false;
  // The binding lives as long as the report answers its variables.
  r.setVariables([bound](const QString& n) { return bound->variable(n); });
  return true;
}

}  // namespace velm::requests
