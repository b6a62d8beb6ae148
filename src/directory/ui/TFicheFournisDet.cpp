/*
 * Shows one supplier's row read-only in a modal dialog. The free showSupplierCard records the
 * number in the app state, fetches the registered card window, has openFor open the supplier table
 * and stand on that row, then runs the card modally. Every edit, label and the memo follow the
 * table's current row through DataSourceSupplier, while FormShow applies the role, the language
 * and the telephone mask and composes the name and city labels. Closing by any path ends in done,
 * which closes the table, so each showing needs a fresh openFor.
 */
#include "directory/ui/TFicheFournisDet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "directory/Suppliers.h"
#include "directory/ui/Controls.h"
#include "directory/ui/ReportOutput.h"
#include "directory/ui/TSupplier.h"
#include "directory/ui/WindowPieces.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/databinding.h"
#include "widgets/editmask.h"
#include "widgets/layout.h"
#include "widgets/richmemo.h"
#include "widgets/windowkeys.h"

namespace velm::directory {

using shell::appState;

namespace {

// Used as the kind both for the language setting in FormShow and for the report in prepareReport,
// so the card's texts and its printed card share one kind.
constexpr int kReadOnlyCardKind = 15;

// Builds a named, labelled edit of type Edit (a plain QLineEdit unless a masked edit is asked for)
// and makes it read-only, as every field of this card is.
template <class Edit = QLineEdit>
Edit* shown(QWidget* parent, const char* name, const char* label) {
  auto* e = namedEdit<Edit>(parent, name, label);
  e->setReadOnly(true);
  return e;
}

}  // namespace

// NoFournisseurFiche is set first, so it holds supNum even when no window is registered or the
// supplier is not found. Only a completed lookup that finds nothing runs onMissing; a failed
// openFor returns silently.
void showSupplierCard(const QString& supNum, const std::function<void()>& onMissing,
                      shell::ModuleCommands* caller) {
  appState().NoFournisseurFiche = supNum;
  // A null window means nothing is shown and onMissing is not run either.
  auto* card = shell::windows().get<TFicheFournisDet>(shell::windowName::FicheFournisDet);
  if (!card) return;
  const auto found = card->openFor(supNum);
  if (!shell::succeeded(found)) return;
  if (!found.value()) {
    onMissing();
    return;
  }
  // With a caller, the modal run goes through the caller's ModuleCommands, handed this card's
  // status bar; without one it is a plain exec.
  if (caller)
    caller->execModal(*card, card->Commands->StatusBar);
  else
    card->exec();
}

// Returns false only when the lookup completed and found no supplier; a missing window or a failed
// open leaves found at true, since the callback never runs.
bool TFicheFournisDet::showSupplierCard() {
  bool found = true;
  directory::showSupplierCard(
      appState().NoFournisseurFiche, [&found] { found = false; }, nullptr);
  return found;
}

TFicheFournisDet::TFicheFournisDet(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::FicheFournisDet);
  setWindowTitle(QStringLiteral("Supplier information"));
  // Ties TableSupplier to every bound widget below; the table itself is opened only by openFor.
  DataSourceSupplier = new widgets::DataLink(&TableSupplier, this);

  auto* menus = new QMenuBar(this);
  const FileMenu file = addFileMenu(menus);
  Preview1 = file.preview, Print1 = file.print, Exit1 = file.exit;
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  Note1 = options->addAction(QStringLiteral("N&ote"));
  Commands = new shell::ModuleCommands(this, menus);
  Commands->btMinimize->hide();  // a card over the window that named the supplier

  L_Suppl_Name = new QLabel(this);
  L_Suppl_Name->setObjectName("L_Suppl_Name");
  QFont big = L_Suppl_Name->font();
  big.setBold(true);
  L_Suppl_Name->setFont(big);
  L_Name = new QLabel(this);
  L_Name->setObjectName("L_Name");
  L_City = new QLabel(this);
  L_City->setObjectName("L_City");
  T_SupNumb = shown(this, "T_SupNumb", "Supplier number:");
  T_Function = shown(this, "T_Function", "Title :");
  T_Depart = shown(this, "T_Depart", "Service :");
  T_Adress = shown(this, "T_Adress", "Address:");
  T_Office = shown(this, "T_Office", "Office:");
  T_Country = shown(this, "T_Country", "Country");
  T_CP = shown(this, "T_CP", "Zip code");
  T_Phone = shown<widgets::MaskedLineEdit>(this, "T_Phone", "Office telephone");
  T_Ext = shown(this, "T_Ext", "Ext.:");
  T_Fax = shown<widgets::MaskedLineEdit>(this, "T_Fax", "Fax :");
  T_Cel = shown<widgets::MaskedLineEdit>(this, "T_Cel", "Cellular :");
  T_Pag = shown<widgets::MaskedLineEdit>(this, "T_Pag", "Pager :");
  T_Home = shown<widgets::MaskedLineEdit>(this, "T_Home", "Home :");
  T_Email = shown(this, "T_Email", "Email : ");
  DBRichNote = new widgets::RichMemo(this);
  DBRichNote->setObjectName("DBRichNote");
  DBRichNote->setAccessibleName(QStringLiteral("Note"));
  DBRichNote->setReadOnly(true);
  DBRichNote->setMaximumHeight(70);

  auto* form = new QFormLayout;
  const auto add = [&](const char* label, QWidget* w) {
    auto* l = new QLabel(QString::fromLatin1(label), this);
    l->setBuddy(w);
    form->addRow(l, w);
  };
  add("Supplier number:", T_SupNumb);
  add("Contact:", L_Name);
  add("Title :", T_Function);
  add("Service :", T_Depart);
  add("Address:", T_Adress);
  add("Office:", T_Office);
  // City, country and zip code sit on rows without a label, under the address and office.
  form->addRow(QString(), L_City);
  form->addRow(QString(), T_Country);
  form->addRow(QString(), T_CP);
  auto* phones = new QFormLayout;
  auto* phoneTitle = new QLabel(QStringLiteral("TELEPHONE"), this);
  phones->addRow(phoneTitle);
  // Each label becomes its edit's buddy, so the label's mnemonic moves focus to that edit.
  const std::pair<const char*, QLineEdit*> phoneRows[] = {
      {"Office:", T_Phone}, {"Ext.:", T_Ext},   {"Fax :", T_Fax},     {"Cellular :", T_Cel},
      {"Pager :", T_Pag},   {"Home :", T_Home}, {"Email : ", T_Email}};
  for (const auto& [text, e] : phoneRows) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setBuddy(e);
    phones->addRow(l, e);
  }
  auto* columns = new QHBoxLayout;
  columns->addLayout(form, 1);
  columns->addLayout(phones, 1);

  N_NoteG = namedButton(this, "N_NoteG", QStringLiteral("No&te"));
  B_Fourn = namedButton(this, "B_Fourn", QStringLiteral("Pre&view"));
  SpeedButton2 = namedButton(this, "SpeedButton2", QStringLiteral("&Print"));
  BExit = namedButton(this, "BExit", QStringLiteral("&Close"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {N_NoteG, B_Fourn, SpeedButton2}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, BExit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(L_Suppl_Name);
  layout->addLayout(columns);
  layout->addWidget(DBRichNote);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  // The contact name and the city line are not bound here: FormShow composes them from several
  // fields.
  const std::pair<QLineEdit*, const char*> bound[] = {
      {T_SupNumb, "SUP_NUMB"}, {T_Function, "FUNCTION"}, {T_Depart, "DEPART"}, {T_Adress, "ADRESS"},
      {T_Office, "OFFICE"},    {T_Country, "COUNTRY"},   {T_CP, "CP"},         {T_Phone, "PHONE_OFFI"},
      {T_Ext, "PHONE_EXT"},    {T_Fax, "PHONE_FAX"},     {T_Cel, "PHONE_CEL"}, {T_Pag, "PHONE_PAG"},
      {T_Home, "PHONE_HOME"},  {T_Email, "EMAIL"}};
  for (const auto& [e, field] : bound) widgets::bindEdit(e, DataSourceSupplier, field);
  widgets::bindLabel(L_Suppl_Name, DataSourceSupplier, "SUPPL_NAME");
  widgets::bindMemo(DBRichNote, DataSourceSupplier, "NOTE");

  connect(B_Fourn, &QPushButton::clicked, this, &TFicheFournisDet::B_FournClick);
  connect(Preview1, &QAction::triggered, this, &TFicheFournisDet::B_FournClick);
  connect(SpeedButton2, &QPushButton::clicked, this, &TFicheFournisDet::SpeedButton2Click);
  connect(Print1, &QAction::triggered, this, &TFicheFournisDet::SpeedButton2Click);
  connect(N_NoteG, &QPushButton::clicked, this, &TFicheFournisDet::N_NoteGClick);
  connect(Note1, &QAction::triggered, this, &TFicheFournisDet::N_NoteGClick);
  // Close and Exit both call close; QDialog turns that into reject and so into done, which closes
  // the table however the card is left.
  connect(BExit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  new widgets::WindowKeys(this);
  resize(620, 420);
}

// The table's listeners are dropped in the destructor body, before the members they could reach
// are destroyed.
TFicheFournisDet::~TFicheFournisDet() { TableSupplier.clearListeners(); }

// Closing only; the next openFor reopens the table from CheminData.
void TFicheFournisDet::closeTables() { TableSupplier.close(); }

// The steps run inside attempt, so the caller gets either a failure or the found flag and can tell
// the two apart.
schema::RuleResult<bool> TFicheFournisDet::openFor(const QString& supNum) {
  return schema::attempt([&] {
    // Closing first makes every call reopen from the current CheminData, even when the card was
    // already open on another supplier.
    TableSupplier.close();
    TableSupplier.setDatabasePath(appState().CheminData);
    TableSupplier.setTableName(QStringLiteral("supplier"));
    TableSupplier.open();
    TableSupplier.setIndexTag(QStringLiteral("SUP_NUM"));
    xbase::LocateOptions o;
    o.caseInsensitive = true;
    // A blank number counts as not found without searching: "  " trims to empty and locate is
    // never called. Otherwise the trimmed number is matched on SUP_NUM ignoring case.
    const bool found =
        !supNum.trimmed().isEmpty() && TableSupplier.locate({"SUP_NUM"}, {supNum.trimmed()}, o);
    // On a miss the table is closed, so the card is never left standing on some other supplier's
    // row.
    if (!found) TableSupplier.close();
    return found;
  });
}

void TFicheFournisDet::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TFicheFournisDet::FormShow() {
  const shell::AppState& s = appState();
  // The note button and menu item are hidden for role 'C'; N_NoteGClick checks the role again, so
  // hiding is not the only guard.
  N_NoteG->setVisible(s.role() != u'C');
  Note1->setVisible(s.role() != u'C');
  shell::TChoisirLangue::SetLangue(s.NoLangue, kReadOnlyCardKind);
  // The mask is applied on each showing, so a change to MasqueTel reaches the next card shown.
  for (widgets::MaskedLineEdit* e : {T_Phone, T_Fax, T_Cel, T_Pag, T_Home}) e->setEditMask(s.MasqueTel);
  Commands->windowShown();
  // The composed labels need an open table with a row; the steps above run either way.
  if (!TableSupplier.isOpen() || TableSupplier.isEmpty()) return;
  // Last name, two spaces, first name, each trimmed: "L " and " F" give "L  F". The city line is
  // built the same way as "CITY  ( ETAT )".
  L_Name->setText(TableSupplier.text("L_NAME").trimmed() + QStringLiteral("  ") +
                  TableSupplier.text("F_NAME").trimmed());
  L_City->setText(TableSupplier.text("CITY").trimmed() + QStringLiteral("  ( ") +
                  TableSupplier.text("ETAT").trimmed() + QStringLiteral(" )"));
}

void TFicheFournisDet::N_NoteGClick() {
  // The role is checked here as well as in FormShow, so the note cannot be reached by role 'C'
  // through any path.
  if (appState().role() == u'C') return;
  if (!TableSupplier.isOpen() || TableSupplier.isEmpty()) return;
  // Shown, not changed: the card's memo, and so its editor, is read-only.
  DBRichNote->setEditorCaption(
      QString::fromLatin1(kSupplierNoteCaption)
          .arg(TableSupplier.text("SUPPL_NAME").trimmed(), TableSupplier.text("CITY").trimmed()));
  DBRichNote->openEditor();
}

bool TFicheFournisDet::prepareReport() {
  // An empty table gives false without calling prepare; CurrentOnly limits the printed card to the
  // supplier shown.
  return !TableSupplier.isEmpty() &&
         frReport1.prepare(kReadOnlyCardKind, QStringLiteral("FicheSupplierDet.frf"), TableSupplier,
                           "supplier", report::Range::CurrentOnly);
}

void TFicheFournisDet::B_FournClick() {
  // Preview and print share prepareReport; showReport's last argument is true for the preview and
  // false for printing.
  if (prepareReport()) showReport(frReport1.report, this, true);
}

void TFicheFournisDet::SpeedButton2Click() {
  if (prepareReport()) showReport(frReport1.report, this, false);
}

void TFicheFournisDet::done(int result) {
  // The table is closed before the base done hides the dialog and ends the modal run.
  TableSupplier.close();
  QDialog::done(result);
}

}  // namespace velm::directory
