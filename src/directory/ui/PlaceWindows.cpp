/*
 * Builds one list window and one edit dialog that serve two kinds of place, each set up by a
 * constant PlaceLook giving its table, registry names, texts, grid columns, sizes and report step.
 * The list opens its Dataset on one company's rows through openFor, fills the grid when shown, and
 * prints or previews those rows through a report whose template the language step loads by calling
 * loadReportTemplate. New, Modify and Delete all go through openDialog, which checks the current
 * row, finds the paired dialog in the window registry and runs it modally on the list's Table. The
 * dialog gets a PlaceDecision from decidePlaceOk or decidePlaceClose and carryOut acts on it;
 * closing_ and the shared VerifierFermeture flag keep one close from being judged twice.
 */
#include "directory/ui/PlaceWindows.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "directory/ui/Controls.h"
#include "directory/ui/ReportOutput.h"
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
#include "widgets/hints.h"
#include "widgets/layout.h"
#include "widgets/mailhelp.h"
#include "widgets/storabletext.h"
#include "widgets/windowkeys.h"

namespace velm::directory {

using shell::appState;

// Workplaces show three columns and get a Send item in the File menu; their prompts and captions
// are ordered New, Modify, Delete to match modeIndex.
const PlaceLook kWorkplaceLook{
    &kWorkplaces,
    shell::windowName::Location,
    shell::windowName::Location_2,
    "LOC_NUM",
    "Management of workplaces",
    "List of workplaces : %1",
    " Search the number :",
    {{"NO_LOC", "NO.", 10}, {"LOCATION", "Description", 35}, {"COMPAGNY", "Company", 36}},
    22,
    328,
    -1,
    {"Add a workplace", "Modify the name of the workplace", "Would you like to delete this workplace?"},
    {"Add a workplace", "Modify the name of the workplace", "Delete the workplace"},
    18,
    true,
    "workplace"};
// The third column has a null field, which FormShow skips, so the workgroup grid shows two
// columns; sendItem is false, so this list has no Send item.
const PlaceLook kWorkgroupLook{
    &kWorkgroups,
    shell::windowName::Departement,
    shell::windowName::Departement2,
    "I_DEAPRT",
    " Management of workgroups",
    "List of workgroups\r\n%1",
    " Search :",
    {{"DEPARTEMEN", "Description", 45}, {"DAPART_NUM", "Number", 15}, {nullptr, nullptr, 0}},
    10,
    316,
    20,
    {"Add a workgroup", "Modify the workgroup", "Would you like to delete this workgroup?"},
    {"Add a workgroup", "Modify the workgroup", "Edit a workgroup"},
    11,
    false,
    "workgroup"};

namespace {

// Maps New to 0, Modify to 1 and every other mode (Delete) to 2, the index into PlaceLook's
// prompts and captions.
int modeIndex(PlaceMode m) { return m == PlaceMode::New ? 0 : m == PlaceMode::Modify ? 1 : 2; }

}  // namespace

// ------------------------------------------------------------------ the list

PlaceList::PlaceList(const PlaceLook& look, QWidget* parent) : QDialog(parent), look_(look) {
  setObjectName(look.listName);
  // Links the grid to Table; FormShow hands this link to the grid together with the columns.
  DataSource = new widgets::DataLink(&Table, this);

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  Preview1 = file->addAction(QStringLiteral("Pre&view"));
  // Stays null when the look has no send item, so any code using Send1 must check it.
  Send1 = nullptr;
  if (look.sendItem) {
    Send1 = file->addAction(QStringLiteral("Sen&d..."));
    widgets::setActionHint(Send1, QStringLiteral("Send| Write a message in the mail client."));
    connect(Send1, &QAction::triggered, this, [] { widgets::sendMail(); });
  }
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("E&xit"));
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  New1 = options->addAction(QStringLiteral("&New"));
  Modify1 = options->addAction(QStringLiteral("&Modify"));
  Delete1 = options->addAction(QStringLiteral("&Delete"));
  // Supplies the help and minimize buttons and the status bar placed in the layout below, so it
  // must exist before the layout is built.
  Commands = new shell::ModuleCommands(this, menus);

  L_Compagny = new QLabel(this);
  L_Compagny->setObjectName("L_Compagny");
  L_Search = new QLabel(QString::fromLatin1(look.searchLabel), this);
  L_Search->setObjectName("L_Search");
  IncrementalSearch = new QLineEdit(this);
  IncrementalSearch->setObjectName("IncrementalSearch");
  IncrementalSearch->setAccessibleName(QStringLiteral("Search"));
  L_Search->setBuddy(IncrementalSearch);
  Grid = new widgets::DataGrid(this);
  Grid->setObjectName("Grid");
  Grid->setAccessibleName(QString::fromLatin1(look.caption).trimmed());
  B_New = namedButton(this, "B_New", QStringLiteral("&New"));
  BModify = namedButton(this, "BModify", QStringLiteral("&Modify"));
  B_Delete = namedButton(this, "B_Delete", QStringLiteral("&Delete"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Prev = namedButton(this, "B_Prev", QStringLiteral("Pre&view"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));

  auto* search = new QHBoxLayout;
  search->addWidget(L_Search);
  search->addWidget(IncrementalSearch, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {B_Imprime, B_Prev, B_New, BModify, B_Delete}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(L_Compagny);
  layout->addLayout(search);
  layout->addWidget(Grid, 1);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);
  const QString noun = QString::fromLatin1(look.noun);
  widgets::setHint(IncrementalSearch, QStringLiteral("| Type the first characters to find a %1.").arg(noun));
  widgets::setHint(Grid, QStringLiteral("| Double-click or Enter: modify the selected %1.").arg(noun));
  widgets::setHint(B_New, QStringLiteral("New| Add a %1.").arg(noun));
  widgets::setHint(BModify, QStringLiteral("Modify| Modify the selected %1.").arg(noun));
  widgets::setHint(B_Delete, QStringLiteral("Delete| Delete the selected %1.").arg(noun));
  widgets::setHint(B_Imprime, QStringLiteral("Print| Print the %1s of the company.").arg(noun));
  widgets::setHint(B_Prev, QStringLiteral("Preview| Show the %1s of the company before printing.").arg(noun));
  widgets::setHint(B_Exit, QStringLiteral("Close| Quit the module."));

  // New, Modify and Delete can each be reached from a button, a menu item and a grid key; all of
  // them go through the click slots, so Modify and Delete always keep the hasChoice check.
  connect(B_New, &QPushButton::clicked, this, &PlaceList::B_NewClick);
  connect(New1, &QAction::triggered, this, &PlaceList::B_NewClick);
  connect(Grid, &widgets::DataGrid::insertPressed, this, &PlaceList::B_NewClick);
  connect(BModify, &QPushButton::clicked, this, &PlaceList::BModifyClick);
  connect(Modify1, &QAction::triggered, this, &PlaceList::BModifyClick);
  connect(Grid, &QAbstractItemView::doubleClicked, this, &PlaceList::BModifyClick);
  connect(Grid, &widgets::DataGrid::enterPressed, this, &PlaceList::BModifyClick);
  connect(B_Delete, &QPushButton::clicked, this, &PlaceList::B_DeleteClick);
  connect(Delete1, &QAction::triggered, this, &PlaceList::B_DeleteClick);
  connect(Grid, &widgets::DataGrid::deletePressed, this, &PlaceList::B_DeleteClick);
  connect(B_Imprime, &QPushButton::clicked, this, &PlaceList::B_ImprimeClick);
  connect(B_Prev, &QPushButton::clicked, this, &PlaceList::B_PrevClick);
  connect(Preview1, &QAction::triggered, this, &PlaceList::B_PrevClick);
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  // Each change to the search text moves the grid at once; FormShow clears the field each time the
  // window shows.
  connect(IncrementalSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { Grid->search(text); });
  new widgets::WindowKeys(this);
  resize(560, 380);
}

// Table's listeners are dropped before the members and child widgets are torn down.
PlaceList::~PlaceList() { Table.clearListeners(); }

void PlaceList::closeTables() {
  // The report source wraps Table, so it is released before Table closes.
  reportSource_.reset();
  Table.close();
}

void PlaceList::loadReportTemplate(const QString& path) {
  QString error;
  // The result is kept in templateLoaded_, which prepareReport reads after the language step has
  // called back here.
  templateLoaded_ = frReport1.load(path, &error);
  if (!templateLoaded_) platform::dialogs().error(error);
}

bool PlaceList::prepareReport() {
  if (!Table.isOpen()) return false;
  // Leaves ImpressionComplete false, which the report reads as its PREVTOUTE variable.
  appState().ImpressionComplete = false;
  // Cleared first so that only a load made during SetLangue counts; if the step loads nothing, no
  // report is made.
  templateLoaded_ = false;
  shell::TChoisirLangue::SetLangue(appState().NoLangue, look_.reportKind, this);
  if (!templateLoaded_) return false;
  bindCommonSources(frReport1);
  // Held as a member so the source outlives the report run; closeTables and the next prepareReport
  // replace it.
  reportSource_ = std::make_unique<report::DatasetSource>(Table);
  frReport1.bind(QString::fromLatin1(look_.kind->table.table), reportSource_.get());
  return true;
}

void PlaceList::printList(bool preview) {
  storePosition();
  // The grid is locked while the report runs and unlocked whether or not a report was made.
  Grid->setEnabled(false);
  if (prepareReport()) showReport(frReport1, this, preview);
  Grid->setEnabled(true);
  // Table goes back to its first row afterwards; a failure there is reported through succeeded.
  if (Table.isOpen()) shell::succeeded(schema::attempt([this] { Table.first(); }));
}

void PlaceList::B_PrevClick() { printList(true); }
void PlaceList::B_ImprimeClick() { printList(false); }

// Closes first, so a second call simply reopens on another company; the index tag is set before
// the filter and first row, and any failure comes back as the Outcome.
schema::Outcome PlaceList::openFor(const QString& custNum) {
  return schema::attempt([&] {
    Table.close();
    Table.setDatabasePath(appState().CheminData);
    Table.setTableName(QString::fromLatin1(look_.kind->table.table));
    Table.open();
    Table.setIndexTag(QString::fromLatin1(look_.listTag));
    Table.setFilter(companyFilter(custNum));
    Table.first();
  });
}

void PlaceList::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void PlaceList::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  setWindowTitle(QString::fromLatin1(look_.caption));
  // The heading's %1 takes the chosen company's name, as in "List of workplaces : " followed by
  // that name.
  L_Compagny->setText(QString::fromLatin1(look_.heading).arg(s.NomCompagnieChoisie));
  QList<widgets::GridColumn> columns;
  for (const auto& c : look_.columns)
    if (c.field) columns.push_back({QString::fromLatin1(c.field), QString::fromLatin1(c.title), c.width});
  Grid->setDataLink(DataSource, columns);
  sizeGrid();
  IncrementalSearch->clear();
  IncrementalSearch->setFocus();
}

// Does nothing while Table is closed; with 18 per row, workplaces use extra 22, cap 328, cap test
// -1, and workgroups 10, 316 and 20.
void PlaceList::sizeGrid() {
  if (!Table.isOpen()) return;
  widgets::GridHeightRule rule;
  rule.perRow = 18;
  rule.extra = look_.gridExtra;
  rule.cap = look_.gridCap;
  rule.capTestExtra = look_.gridCapTestExtra;
  rule.countStart = 0;
  rule.maxCount = 1000;
  widgets::sizeGridToRows(Grid, rule);
}

void PlaceList::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

// The table closes with the window, so openFor must run before it is shown again.
void PlaceList::closeEvent(QCloseEvent* e) {
  storePosition();
  Table.close();
  QDialog::closeEvent(e);
}

// Looked up by the look's dialog name; when no such window is registered this is null and
// openDialog only resizes the grid.
PlaceDialog* PlaceList::dialog() const { return shell::windows().get<PlaceDialog>(look_.dialogName); }

// The position is stored even when nothing opens. New needs only an open table; Modify and Delete
// also need a current row and no refusal from placeRefusal for its number, which is shown instead
// of the dialog. The dialog runs modally, so sizeGrid afterwards sees any added or deleted row.
void PlaceList::openDialog(PlaceMode mode) {
  storePosition();
  if (!Table.isOpen()) return;
  if (mode != PlaceMode::New) {
    if (Table.isEmpty()) return;
    const QString refusal = placeRefusal(*look_.kind, mode, Table.text(look_.kind->table.numberField));
    if (!refusal.isEmpty()) {
      platform::dialogs().information(refusal);
      return;
    }
  }
  if (PlaceDialog* d = dialog()) d->run(*this, mode);
  sizeGrid();
}

void PlaceList::B_NewClick() { openDialog(PlaceMode::New); }
// A search that left nobody chosen names no place to change.
void PlaceList::BModifyClick() {
  if (Grid->hasChoice()) openDialog(PlaceMode::Modify);
}
void PlaceList::B_DeleteClick() {
  if (Grid->hasChoice()) openDialog(PlaceMode::Delete);
}

// ------------------------------------------------------------------ the dialog

PlaceDialog::PlaceDialog(const PlaceLook& look, QWidget* parent) : QDialog(parent), look_(look) {
  // F1 help for this dialog uses the "directory" topic.
  widgets::installHelpKey(this, QStringLiteral("directory"));
  setObjectName(look.dialogName);
  L_Prompt = new QLabel(this);
  L_Prompt->setObjectName("L_Prompt");
  E_Number = new QLineEdit(this);
  E_Number->setObjectName("E_Number");
  E_Number->setAccessibleName(QStringLiteral("Number"));
  // Only a first limit; run narrows both fields to the table's field sizes when the table is open.
  E_Number->setMaxLength(8);
  E_Description = new QLineEdit(this);
  E_Description->setObjectName("E_Description");
  E_Description->setAccessibleName(QStringLiteral("Description"));
  B_Ok = namedButton(this, "B_Ok", QStringLiteral("&OK"));
  B_Annul = namedButton(this, "B_Annul", QStringLiteral("&Cancel"));
  auto* form = new QFormLayout;
  auto* number = new QLabel(QStringLiteral("Number :"), this);
  number->setBuddy(E_Number);
  auto* description = new QLabel(QStringLiteral("Description:"), this);
  description->setBuddy(E_Description);
  form->addRow(number, E_Number);
  form->addRow(description, E_Description);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(B_Ok);
  buttons->addWidget(B_Annul);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(L_Prompt);
  layout->addLayout(form);
  layout->addLayout(buttons);

  widgets::capitalizeOnLeave(E_Description);
  // textEdited fires only on typing, so the upper-casing setText here does not fire again, and
  // run's setText calls leave modified_ false; the cursor is put back after the text is replaced.
  connect(E_Number, &QLineEdit::textEdited, this, [this](const QString& text) {
    modified_ = true;
    const int cursor = E_Number->cursorPosition();
    E_Number->setText(text.toUpper());
    E_Number->setCursorPosition(cursor);
  });
  connect(E_Description, &QLineEdit::textEdited, this, [this] { modified_ = true; });
  connect(B_Ok, &QPushButton::clicked, this, &PlaceDialog::B_OkClick);
  connect(B_Annul, &QPushButton::clicked, this, &PlaceDialog::B_AnnulClick);
  auto* keys = new widgets::WindowKeys(this);
  keys->setOnEscape([this] { B_OkClick(); });  // Escape in an edit does what OK does
}

// rowNumber_ and rowAuto_ come from the current row, or stay empty in mode New, so returnToRow
// does nothing for a new row. In Modify the stored row is read into opened_ for save's check. exec
// blocks until the dialog closes; list_ is then cleared, so a later B_OkClick does nothing.
void PlaceDialog::run(PlaceList& list, PlaceMode mode) {
  list_ = &list;
  mode_ = mode;
  closing_ = false;
  const PlaceTable& t = look_.kind->table;
  rowNumber_ = mode == PlaceMode::New ? QString() : list.Table.text(t.numberField);
  rowAuto_ = mode == PlaceMode::New ? QString() : list.Table.text(t.autoField);
  E_Number->setText(mode == PlaceMode::New ? QString() : rowNumber_);
  E_Description->setText(mode == PlaceMode::New ? QString() : list.Table.text(t.nameField));
  // What is typed is what is stored: no more than the table's fields hold.
  if (list.Table.isOpen()) {
    widgets::fitToField(E_Number, list.Table.table(), t.numberField);
    widgets::fitToField(E_Description, list.Table.table(), t.nameField);
  }
  // The whole of the longest value the table holds shows.
  widgets::widthForChars(E_Description, E_Description->maxLength());
  if (mode == PlaceMode::Modify)
    shell::succeeded(schema::attempt([&] { opened_ = schema::readStoredRow(list.Table); }));
  FormShow();
  exec();
  list_ = nullptr;
}

void PlaceDialog::FormShow() {
  // Arms closeEvent's check; modified_ is reset only after run has filled the fields.
  appState().VerifierFermeture = true;
  modified_ = false;
  const int m = modeIndex(mode_);
  L_Prompt->setText(QString::fromLatin1(look_.prompts[m]));
  setWindowTitle(QString::fromLatin1(look_.captions[m]));
  // In Delete mode both fields are read-only and greyed, and focus goes to OK, so Enter confirms
  // the delete.
  const bool editable = mode_ != PlaceMode::Delete;
  for (QLineEdit* e : {E_Number, E_Description}) {
    e->setReadOnly(!editable);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, editable ? Qt::white : Qt::lightGray);
    p.setColor(QPalette::Text, editable ? Qt::black : Qt::blue);
    e->setPalette(p);
  }
  if (editable)
    E_Number->setFocus();
  else
    B_Ok->setFocus();
}

// Needs both a live run and the row's auto value; a new row has none, so nothing moves.
void PlaceDialog::returnToRow() {
  if (list_ && !rowAuto_.isEmpty()) returnToPlace(list_->Table, *look_.kind, rowAuto_);
}

// False keeps the dialog open. When savePlace reports changes, the pending edit is cancelled,
// offerReload lists the changed fields by caption, and if the user reloads, the fields and opened_
// take the stored row; the dialog stays open either way so the user can look again.
bool PlaceDialog::save() {
  if (!widgets::textsStorable(this)) return false;
  const shell::AppState& s = appState();
  const auto saved =
      savePlace(list_->Table, *look_.kind, mode_, {s.NoCompagnieChoisie, s.NomCompagnieChoisie},
                E_Number->text().trimmed(), E_Description->text().trimmed(), &opened_);
  if (!shell::succeeded(saved)) return false;
  if (!saved->changes.any()) return true;
  // Nothing was written: the list's row goes back to what is stored.
  xbase::Dataset& places = list_->Table;
  if (!shell::succeeded(schema::attempt([&] { places.cancel(); }))) return false;
  const PlaceTable& t = look_.kind->table;
  // Field names to the labels offerReload shows; both company fields show as "Company".
  const std::map<std::string, QString> captions = {{t.numberField, QStringLiteral("Number")},
                                                   {t.nameField, QStringLiteral("Description")},
                                                   {"COMPAGNY", QStringLiteral("Company")},
                                                   {"COMP_NUMB", QStringLiteral("Company")}};
  if (shell::offerReload(this, QString::fromLatin1(look_.noun), saved->changes, captions) &&
      shell::succeeded(schema::attempt([&] { opened_ = schema::readStoredRow(places); }))) {
    rowNumber_ = places.text(t.numberField);
    E_Number->setText(rowNumber_);
    E_Description->setText(places.text(t.nameField));
    modified_ = false;
  }
  return false;
}

// Stay shows the text and keeps the dialog open. Drop puts the list back on its row and closes.
// Ask saves on yes and drops on no. Delete closes only if the delete succeeded.
bool PlaceDialog::carryOut(const PlaceDecision& d) {
  switch (d.step) {
    case PlaceStep::Stay:
      platform::dialogs().information(d.text);
      return false;
    case PlaceStep::Save:
      return save();
    case PlaceStep::Drop:
      returnToRow();
      return true;
    case PlaceStep::Delete:
      return shell::succeeded(deletePlace(list_->Table, *look_.kind));
    case PlaceStep::Ask:
      if (platform::dialogs().question(d.text, {})) return save();
      returnToRow();
      return true;
    case PlaceStep::Nothing:
      return true;
  }
  // Any step not listed above lets the dialog close.
  return true;
}

// VerifierFermeture is cleared and the description capitalized before the decision, so the rules
// see the final text and the close() below is not judged again; closing_ is set first so
// closeEvent and reject pass straight through.
void PlaceDialog::B_OkClick() {
  if (!list_) return;
  appState().VerifierFermeture = false;
  E_Description->setText(widgets::capitalizeFirst(E_Description->text()));
  if (!carryOut(
          decidePlaceOk(*look_.kind, mode_, modified_, E_Number->text(), E_Description->text(), rowNumber_)))
    return;
  closing_ = true;
  close();
}

// Saves nothing: the list goes back to its row and the dialog closes without any decision.
void PlaceDialog::B_AnnulClick() {
  appState().VerifierFermeture = false;
  returnToRow();
  closing_ = true;
  close();
}

// Only a close from the window itself, during a run, with the check armed, is decided here; if
// carryOut refuses, the close is ignored and the dialog stays.
void PlaceDialog::closeEvent(QCloseEvent* e) {
  if (!closing_ && list_ && appState().VerifierFermeture) {
    E_Description->setText(widgets::capitalizeFirst(E_Description->text()));
    if (!carryOut(decidePlaceClose(*look_.kind, mode_, modified_, E_Number->text(), E_Description->text()))) {
      e->ignore();
      return;
    }
  }
  closing_ = true;
  appState().VerifierFermeture = false;
  QDialog::closeEvent(e);
}

// Escape does what OK does; the window's own close button is closeEvent's.
void PlaceDialog::reject() {
  // Once closing_ is set, reject really closes; before that, Escape goes through OK's decision.
  if (closing_)
    QDialog::reject();
  else
    B_OkClick();
}

// Each window class only pairs the shared list or dialog with its look.
TLocation::TLocation(QWidget* parent) : PlaceList(kWorkplaceLook, parent) {}
TLocation_2::TLocation_2(QWidget* parent) : PlaceDialog(kWorkplaceLook, parent) {}
TDepartement::TDepartement(QWidget* parent) : PlaceList(kWorkgroupLook, parent) {}
TDepartement2::TDepartement2(QWidget* parent) : PlaceDialog(kWorkgroupLook, parent) {}

}  // namespace velm::directory
