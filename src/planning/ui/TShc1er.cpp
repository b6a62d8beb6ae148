/*
 * Builds the planned-request list window and routes each selection to a filter on the schedule
 * dataset that the periodicity editor owns. The constructor builds six hidden lookup combos from
 * the `looks()` table; at most one is shown at a time, depending on the sort mode picked in
 * `ComboSelect`. A mode without a lookup refilters at once through `selectionFilter` and
 * `reselect`. A mode with a lookup first opens that lookup's table, and the refilter waits until a
 * value is chosen in `lookupChosen`. Opening, re-planning and deleting all act on the current row
 * of the shared `CBTSchedule`, and the first two pass the schedule number and mode through
 * `appState()`. Closing the window closes that shared dataset and every lookup table.
 */
#include "planning/ui/TShc1er.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "directory/ui/WindowPieces.h"
#include "planning/ui/TSHC_REQ.h"
#include "planning/ui/TShc_edDef.h"
#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "requests/RequestList.h"
#include "requests/ui/Controls.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/layout.h"

namespace velm::planning {

using shell::appState;

namespace {

// Describes one lookup combo: the source table, its index tag, the field whose value becomes the
// key, the grid columns of the drop-down, and the text built after a choice.
struct LookupLook {
  Lookup lookup;
  const char* name;
  const char* table;
  const char* tag;
  const char* valueField;
  // Each column is a field, its title and its width in characters, the same shape `bindGrid`
  // builds for the schedule grid.
  QList<widgets::GridColumn> columns;
  // The fields the box shows after a choice, and what goes between them.
  std::vector<std::pair<const char*, const char*>> shown;
};

// Built once, on first call. The constructor pairs entry i with slot i of `lookups_`, and
// `openLookupTable` relies on that pairing, so the order here fixes the slot order. There must be
// exactly six entries to fill the six-slot array.
const std::vector<LookupLook>& looks() {
  static const std::vector<LookupLook> all = {
      {Lookup::Client,
       "wwDBLookupCLient",
       "clients",
       "LFCNU_NAME",
       "CLIENT_NUM",
       {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}, {"COMPAGNY", "Company", 25}},
       {{"L_NAME", "  "}, {"F_NAME", ",     "}, {"COMPAGNY", ""}}},
      {Lookup::Company,
       "DBLookupCompagny",
       "comp_cli",
       "NAMECOMP",
       "CUST_NUM",
       {{"CUST_NAME", "Customer company", 40}, {"CITY", "City", 25}},
       {{"CUST_NAME", ",  "}, {"CITY", ""}}},
      {Lookup::Workgroup,
       "DBLookupDepart",
       "departe",
       "I_DEAPRT",
       "DEP_NO_AUT",
       {{"DEPARTEMEN", "Workgroup", 30}, {"COMPAGNY", "Company", 25}},
       {{"DEPARTEMEN", ",   "}, {"COMPAGNY", ""}}},
      {Lookup::Employee,
       "DBLookupEmploye",
       "statusem",
       "L_F_NAME",
       "CLIENT_NUM",
       {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}, {"COMPAGNY", "Company", 25}},
       {{"L_NAME", "  "}, {"F_NAME", ",  "}, {"COMPAGNY", ""}}},
      {Lookup::Supplier,
       "DBLookupForniseur",
       "supplier",
       "SUPPL_NAME",
       "SUP_NUM",
       {{"SUPPL_NAME", "Supplier", 40}, {"CITY", "City", 25}},
       {{"SUPPL_NAME", ",  "}, {"CITY", ""}}},
      {Lookup::Workplace,
       "DBLookup_Location",
       "location",
       "LOC_NA_COM",
       "LOC_NO_AUT",
       {{"NO_LOC", "NO.", 10}, {"LOCATION", "Workplace", 30}, {"COMPAGNY", "Company", 25}},
       {{"NO_LOC", "  "}, {"LOCATION", ",  "}, {"COMPAGNY", ""}}},
  };
  return all;
}

// A named request-style button that also carries a tooltip.
QPushButton* hintedButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
  QPushButton* b = requests::namedButton(parent, name, text);
  b->setToolTip(hint);
  return b;
}

}  // namespace

TShc1er::TShc1er(QWidget* parent) : QWidget(parent) {
  setObjectName(shell::windowName::Shc1er);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Management of the periodically planned requests"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  ApercuItem = file->addAction(QStringLiteral("&Show it before printing"));
  ApercuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  PrintItem = file->addAction(QStringLiteral("&Print"));
  PrintItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  ExitItem = file->addAction(QStringLiteral("&Exit"));
  ExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  SortItem = options->addAction(QStringLiteral("&Sort"));
  SortItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  ShowItem = options->addAction(QStringLiteral("&Show the planned request"));
  ShowItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  ModifyItem = options->addAction(QStringLiteral("&Modify the periodicity"));
  ModifyItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  DeleteItem = options->addAction(QStringLiteral("&Delete"));
  DeleteItem->setShortcut(QKeySequence(Qt::Key_Delete));
  // Window context keeps these shortcuts working only while this window is active.
  for (QAction* a : {ApercuItem, PrintItem, ExitItem, SortItem, ShowItem, ModifyItem, DeleteItem})
    a->setShortcutContext(Qt::WindowShortcut);
  // `ModuleCommands` provides the status bar and the help and minimize buttons placed in the
  // toolbar below.
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  LTitle = new QLabel(QStringLiteral("Management of the periodical requests"), this);
  LTitle->setObjectName("LTitle");
  L_Service = new QLabel(this);
  L_Service->setObjectName("L_Service");
  L_Service->setAlignment(Qt::AlignCenter);
  auto* sortLabel = new QLabel(QStringLiteral("Select the sorting type :"), this);
  ComboSelect = new QComboBox(this);
  ComboSelect->setObjectName("ComboSelect");
  ComboSelect->setAccessibleName(QStringLiteral("Select the sorting type"));
  sortLabel->setBuddy(ComboSelect);
  Label_Select = new QLabel(QStringLiteral(" Select the company : "), this);
  Label_Select->setObjectName("Label_Select");

  auto* lookupRow = new QHBoxLayout;
  lookupRow->addWidget(Label_Select);
  for (std::size_t i = 0; i < looks().size(); ++i) {
    const LookupLook& look = looks()[i];
    auto t = std::make_unique<LookupTable>();
    t->lookup = look.lookup;
    t->link = new widgets::DataLink(&t->data, this);
    t->combo = new widgets::LookupCombo(this);
    t->combo->setObjectName(QLatin1String(look.name));
    t->combo->setLookup(t->link, look.columns, QLatin1String(look.valueField));
    widgets::LookupCombo* combo = t->combo;
    // The shown text joins each listed field, trimmed, followed by its separator. For example, the
    // Company entry with CUST_NAME "ACME" and CITY "Paris" reads "ACME,  Paris".
    const auto shown = look.shown;
    combo->setShownText([combo, shown](int row) {
      QString text;
      for (const auto& [field, after] : shown)
        text += combo->lookupModel()->fieldValue(row, QLatin1String(field)).trimmed() + QLatin1String(after);
      return text;
    });
    // Each combo stays hidden until `showLookup` picks its lookup.
    combo->hide();
    lookupRow->addWidget(combo, 1);
    const Lookup which = look.lookup;
    // Only a close-up that changed the value refilters the list; dismissing the drop-down does
    // nothing.
    connect(combo, &widgets::LookupCombo::closeUp, this, [this, which](bool changed) {
      if (changed) lookupChosen(which);
    });
    // Slot i now holds lookup i, in the same order as `looks()`.
    lookups_[i] = std::move(t);
  }
  // Every lookup has just been created, so `lookupOf` finds each of the six here.
  wwDBLookupCLient = lookupOf(Lookup::Client);
  DBLookupCompagny = lookupOf(Lookup::Company);
  DBLookupDepart = lookupOf(Lookup::Workgroup);
  DBLookupEmploye = lookupOf(Lookup::Employee);
  DBLookupForniseur = lookupOf(Lookup::Supplier);
  DBLookup_Location = lookupOf(Lookup::Workplace);
  wwDBLookupCLient->setAccessibleName(QStringLiteral("Client"));
  DBLookupCompagny->setAccessibleName(QStringLiteral("Customer company"));
  DBLookupDepart->setAccessibleName(QStringLiteral("Workgroup"));
  DBLookupEmploye->setAccessibleName(QStringLiteral("Service employee"));
  DBLookupForniseur->setAccessibleName(QStringLiteral("External supplier"));
  DBLookup_Location->setAccessibleName(QStringLiteral("Workplace"));

  Grid_Schedule1 = new widgets::DataGrid(this);
  Grid_Schedule1->setObjectName("Grid_Schedule1");
  Grid_Schedule1->setAccessibleName(QStringLiteral("Planned requests"));
  Grid_Schedule1->setEditTriggers(QAbstractItemView::NoEditTriggers);

  B_REQ_SHC = hintedButton(this, "B_REQ_SHC", QStringLiteral("Op&en"),
                           QStringLiteral("Open| Show the planned request."));
  B_ReSchedule = hintedButton(this, "B_ReSchedule", QStringLiteral("&Periodicity"),
                              QStringLiteral("Periodicity| Modify the periodicity."));
  B_Supp = hintedButton(this, "B_Supp", QStringLiteral("&Delete"),
                        QStringLiteral("Delete| Delete the planned request."));
  BTree =
      hintedButton(this, "BTree", QStringLiteral("So&rt"),
                   QStringLiteral("Sort the requests based on the parameters| Sort the requests based on the "
                                  "selected parameters."));
  BTQuitter =
      hintedButton(this, "BTQuitter", QStringLiteral("&Close"), QStringLiteral("Close| Quit the module."));

  auto* toolbar = new QHBoxLayout;
  for (QPushButton* b : {B_REQ_SHC, B_ReSchedule, B_Supp, BTree}) toolbar->addWidget(b);
  toolbar->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, BTQuitter}) toolbar->addWidget(b);
  auto* select = new QHBoxLayout;
  select->addWidget(sortLabel);
  select->addWidget(ComboSelect, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addWidget(LTitle);
  layout->addWidget(L_Service);
  layout->addLayout(select);
  layout->addLayout(lookupRow);
  layout->addWidget(Grid_Schedule1, 1);
  layout->addWidget(StatusBar1);
  resize(900, 520);

  // Each item carries its selection code as data, and `ComboSelectCloseUp` reads that code back.
  for (const Selection& s : selections()) ComboSelect->addItem(s.text, s.code);

  // `activated` fires only on a user's choice, so the `setCurrentIndex(0)` in `FormShow` does not
  // refilter.
  connect(ComboSelect, &QComboBox::activated, this, &TShc1er::ComboSelectCloseUp);
  connect(Grid_Schedule1, &QAbstractItemView::doubleClicked, this, &TShc1er::Grid_Schedule1DblClick);
  connect(Grid_Schedule1, &widgets::DataGrid::enterPressed, this, &TShc1er::Grid_Schedule1DblClick);
  connect(Grid_Schedule1, &widgets::DataGrid::deletePressed, this, &TShc1er::B_SuppClick);
  connect(B_REQ_SHC, &QPushButton::clicked, this, &TShc1er::Grid_Schedule1DblClick);
  connect(B_ReSchedule, &QPushButton::clicked, this, &TShc1er::B_ReScheduleClick);
  connect(ModifyItem, &QAction::triggered, this, &TShc1er::B_ReScheduleClick);
  connect(B_Supp, &QPushButton::clicked, this, &TShc1er::B_SuppClick);
  connect(DeleteItem, &QAction::triggered, this, &TShc1er::B_SuppClick);
  connect(BTQuitter, &QPushButton::clicked, this, &TShc1er::BTQuitterClick);
  connect(ExitItem, &QAction::triggered, this, &TShc1er::BTQuitterClick);
  // No report lists planned requests: the print items stay out of the way
  // rather than open something else.
  for (QAction* a : {ApercuItem, PrintItem}) a->setVisible(false);
  connect(ShowItem, &QAction::triggered, this, &TShc1er::Grid_Schedule1DblClick);
  connect(SortItem, &QAction::triggered, this, &TShc1er::BTreeClick);
  connect(BTree, &QPushButton::clicked, this, &TShc1er::BTreeClick);
  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WindowShortcut);
  addAction(escape);
  // Escape goes through `close()` and `closeEvent`, but unlike Close it leaves `FreshOpen` as it
  // was.
  connect(escape, &QAction::triggered, this, &QWidget::close);
}

TShc1er::~TShc1er() = default;

// A linear search by kind. It returns null for a kind with no slot, such as `Lookup::None`.
widgets::LookupCombo* TShc1er::lookupOf(Lookup lookup) const {
  for (const auto& t : lookups_)
    if (t && t->lookup == lookup) return t->combo;
  return nullptr;
}

// The editor is another registered window and may be absent, so every caller checks for null.
TShc_edDef* TShc1er::editor() const { return shell::windows().get<TShc_edDef>(shell::windowName::Shc_edDef); }

// Binds the grid once, and only when an editor exists. A second call returns early, and with no
// editor the binding is tried again on a later call.
void TShc1er::bindGrid() {
  if (scheduleLink_ || !editor()) return;
  scheduleLink_ = new widgets::DataLink(&editor()->CBTSchedule, this);
  QList<widgets::GridColumn> columns;
  for (const PlannedColumn& c : plannedColumns())
    columns.push_back({QString::fromLatin1(c.field), QString::fromLatin1(c.title), c.widthChars});
  Grid_Schedule1->setDataLink(scheduleLink_, columns);
}

// Each model is reloaded after its table closes so that no combo keeps rows from a closed table.
// The next `openLookupTable` reopens the table.
void TShc1er::closeTables() {
  for (const auto& t : lookups_) {
    t->data.close();
    t->combo->lookupModel()->reload();
  }
}

// The key argument plays no part; the service in work always comes from `appState()`.
void TShc1er::prepareForMenu(int) { openForService(appState().CodeService); }

void TShc1er::openForService(const QString& code) {
  bindGrid();
  // Re-points the shared dataset at the chosen service's schedules, with any failure passed
  // through `shell::succeeded`.
  if (TShc_edDef* e = editor()) shell::succeeded(e->pointAt(code));
}

void TShc1er::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

// Restores the selection remembered in `requestListFilter()` and shows its lookup. A fresh open
// then hides the lookup again and shows the first selection. That leaves `SelectionMode` and the
// dataset's filter as they were until the user picks anew.
void TShc1er::FormShow() {
  shell::AppState& s = appState();
  bindGrid();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  L_Service->setText(QStringLiteral("Service %1 (%2)").arg(s.NomService, s.CompagnieService));
  const QString mode = requests::requestListFilter().SelectionMode;
  const std::optional<Selection> selection = selectionOf(mode);
  showLookup(selection ? selection->lookup : Lookup::None, selection ? selection->prompt : QString());
  // Focus goes to the visible lookup except in mode "KE" and for the employee and supplier
  // lookups.
  if (selection && selection->lookup != Lookup::None && mode != QLatin1String("KE") &&
      selection->lookup != Lookup::Supplier && selection->lookup != Lookup::Employee)
    lookupOf(selection->lookup)->setFocus();
  // Keys chosen before this showing are dropped, which matches what the header says of `keys()`.
  keys_ = {};
  if (s.FreshOpen) {
    showLookup(Lookup::None, {});
    ComboSelect->setCurrentIndex(0);
  }
}

// Shows at most one combo. `Lookup::None` hides every combo and also the prompt label.
void TShc1er::showLookup(Lookup lookup, const QString& prompt) {
  for (const auto& t : lookups_) t->combo->setVisible(t->lookup == lookup);
  Label_Select->setText(prompt);
  Label_Select->setVisible(lookup != Lookup::None);
}

// Opens the table of the slot whose kind matches, using its `looks()` entry at the same index, and
// reports through `shell::succeeded`. It returns false when no slot has that kind.
bool TShc1er::openLookupTable(Lookup lookup) {
  for (std::size_t i = 0; i < lookups_.size(); ++i) {
    LookupTable& t = *lookups_[i];
    if (t.lookup != lookup) continue;
    const LookupLook& look = looks()[i];
    return shell::succeeded(schema::attempt([&] {
      if (lookup == Lookup::Employee) {
        // The employees and directors of the service.
        directory::openStaffList(t.data, appState().CheminData, appState().CodeService.trimmed(), "ED",
                                 look.tag);
        return;
      }
      t.data.close();
      t.data.setDatabasePath(appState().CheminData);
      t.data.setTableName(QLatin1String(look.table));
      t.data.open();
      t.data.setIndexTag(QLatin1String(look.tag));
      t.data.first();
    }));
  }
  return false;
}

// The dataset is re-pointed on every call, so an empty `filter` leaves all the service's schedules
// in view. The filter, copied into a shared predicate, is applied only after a successful
// re-point. Grid updates stay off until the end so the grid repaints once.
void TShc1er::reselect(const std::optional<xbase::Predicate>& filter) {
  TShc_edDef* e = editor();
  if (!e) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Grid_Schedule1->setUpdatesEnabled(false);
  if (shell::succeeded(e->pointAt(appState().CodeService)) && filter) {
    shell::succeeded(schema::attempt([&] {
      e->CBTSchedule.setFilter(std::make_shared<xbase::Predicate>(*filter));
      e->CBTSchedule.first();
    }));
  }
  Grid_Schedule1->setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
}

// The chosen code is stored as `SelectionMode` before it is checked, so `FormShow` restores it
// even when `selectionOf` knows no such code.
void TShc1er::ComboSelectCloseUp() {
  const QString code = ComboSelect->currentData().toString();
  requests::requestListFilter().SelectionMode = code;
  const std::optional<Selection> selection = selectionOf(code);
  if (!selection) return;
  // A selection without a lookup refilters at once. "T" also clears the chosen keys, and "Z" shows
  // a wait message during the sort.
  if (selection->lookup == Lookup::None) {
    showLookup(Lookup::None, {});
    if (code == QLatin1String("T")) keys_ = {};
    if (code == QLatin1String("Z")) {
      StatusBar1->showMessage(QStringLiteral("Sorting, one moment please wait..."));
      StatusBar1->repaint();
    }
    const shell::AppState& s = appState();
    TShc_edDef* e = editor();
    // A closed dataset is pointed at the service first, because `selectionFilter` needs its table.
    if (!e || (!e->CBTSchedule.isOpen() && !shell::succeeded(e->pointAt(s.CodeService)))) return;
    const auto filter =
        selectionFilter(e->CBTSchedule.table(), Lookup::None, code, {}, s.role(), code, s.NoClient);
    reselect(filter);
    StatusBar1->clearMessage();
    Grid_Schedule1->setFocus();
    return;
  }
  showLookup(selection->lookup, selection->prompt);
  // If the lookup table fails to open, the combo stays visible but nothing more is done.
  if (!openLookupTable(selection->lookup)) return;
  widgets::LookupCombo* combo = lookupOf(selection->lookup);
  // Clearing the combo means the first choice always counts as a change and reaches
  // `lookupChosen`.
  combo->setCurrentIndex(-1);
  if (selection->lookup != Lookup::Employee && selection->lookup != Lookup::Supplier) combo->setFocus();
}

// Records the chosen key in `keys_` through `choose`, then refilters the schedules on that key
// within the current mode.
void TShc1er::lookupChosen(Lookup lookup) {
  const shell::AppState& s = appState();
  widgets::LookupCombo* combo = lookupOf(lookup);
  const QString key = combo->value();
  const QString mode = requests::requestListFilter().SelectionMode;
  choose(keys_, lookup, key, s.role(), mode, s.NoClient);
  TShc_edDef* e = editor();
  if (!e) return;
  if (!e->CBTSchedule.isOpen() && !shell::succeeded(e->pointAt(s.CodeService))) return;
  reselect(selectionFilter(e->CBTSchedule.table(), lookup, {}, key, s.role(), mode, s.NoClient));
  Grid_Schedule1->setFocus();
}

// Saves the window's place in `appState()`, where `FormShow` reads it back through `takePosition`.
// Every hand-off to another window calls this first.
void TShc1er::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

// The shown flags are reset before the row check, so even an empty list clears `RafraichirListe`
// and `FreshOpen`. The caller's name, the trimmed NO1 and Modify mode are left in `appState()` for
// the detail, and the list hides while the detail is open.
void TShc1er::Grid_Schedule1DblClick() {
  shell::AppState& s = appState();
  storePosition();
  s.RafraichirListe = false;
  s.FreshOpen = false;
  TShc_edDef* e = editor();
  auto* detail = shell::windows().get<TSHC_REQ>(shell::windowName::SHC_REQ);
  if (!e || !detail || !e->CBTSchedule.isOpen() || e->CBTSchedule.isEmpty()) return;
  s.EcranAppelant = QString::fromLatin1(shell::windowName::Shc1er);
  s.NoSchedule = e->CBTSchedule.text("NO1").trimmed();
  s.ModeSchedule = static_cast<int>(ScheduleMode::Modify);
  detail->setWindowModality(Qt::NonModal);
  detail->show();
  detail->raise();
  hide();
}

// Opens the periodicity editor modally on the current row. The list stays open behind it.
void TShc1er::B_ReScheduleClick() {
  shell::AppState& s = appState();
  storePosition();
  s.RafraichirListe = false;
  TShc_edDef* e = editor();
  if (!e || !e->CBTSchedule.isOpen() || e->CBTSchedule.isEmpty()) return;
  s.ModeSchedule = static_cast<int>(ScheduleMode::Modify);
  s.NoSchedule = e->CBTSchedule.text("NO1").trimmed();
  Commands->execModal(*e);
}

// Asks for confirmation before checking for a row, so under an empty view a Yes answer removes
// nothing.
void TShc1er::B_SuppClick() {
  storePosition();
  if (!platform::dialogs().question(QStringLiteral("Would you like to delete this periodical request?"), {}))
    return;
  TShc_edDef* e = editor();
  // Only a row the selection shows: under an empty view there is none.
  if (!e || !e->CBTSchedule.isOpen() || e->CBTSchedule.isEmpty()) return;
  shell::succeeded(schema::attempt([&] { e->CBTSchedule.remove(); }));
}

void TShc1er::BTreeClick() {
  TShc_edDef* e = editor();
  if (!e || !e->CBTSchedule.isOpen()) return;
  // The rows of the selection read again, in the list's order, as other
  // workstations left them.
  const QString current = e->CBTSchedule.isEmpty() ? QString() : e->CBTSchedule.text("NO1").trimmed();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  shell::succeeded(schema::attempt([&] {
    e->CBTSchedule.refresh();
    e->CBTSchedule.first();
    if (!current.isEmpty()) e->CBTSchedule.locate({"NO1"}, {current});
  }));
  // The grid's model is reloaded so it shows the re-read rows.
  Grid_Schedule1->datasetModel()->reload();
  QApplication::restoreOverrideCursor();
  Grid_Schedule1->setFocus();
}

// Setting `FreshOpen` makes the next `FormShow` start again from the first selection.
void TShc1er::BTQuitterClick() {
  appState().FreshOpen = true;
  close();
}

void TShc1er::closeEvent(QCloseEvent* e) {
  storePosition();
  e->accept();
  // Administrators (role 'A') return to the service list; any other role returns to the main
  // window.
  shell::showWindow(appState().role() == u'A' ? shell::windowName::Services : shell::windowName::Main);
  // Closing the editor's dataset also ends the grid's rows and any view the detail holds on them.
  // `openForService` or the next `reselect` points it again.
  if (TShc_edDef* editor = this->editor()) editor->CBTSchedule.close();
  closeTables();
}

}  // namespace velm::planning
