/*
 * Edits one supplier row as a two-page card over the list's own dataset. attach binds every edit
 * and the hidden note memo to the list's DataLink, so the card changes the row the list put in
 * append or edit state. Each showing resets the flags and marks and, in mode 'M', reads the stored
 * row into opened_ for a later save to compare against. Saving and closing both pass the edits
 * into the row, capitalise the listed fields and check the number and name marks. Closing then
 * drops, refuses or offers to save as decideSupplierClose rules, and drop cancels the pending
 * change and moves the list back onto the current supplier number.
 */
#include "directory/ui/TSupplier2.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "directory/Suppliers.h"
#include "directory/ui/Controls.h"
#include "directory/ui/ReportOutput.h"
#include "directory/ui/TSupplier.h"
#include "directory/ui/WindowPieces.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/MailConfig.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/databinding.h"
#include "widgets/editmask.h"
#include "widgets/layout.h"
#include "widgets/richmemo.h"
#include "widgets/storabletext.h"
#include "widgets/windowkeys.h"

namespace velm::directory {

using shell::appState;

namespace {

// Report kind for the card's report, which is prepared over the current row only.
constexpr int kSupplierCardKind = 36;

// Shorthand for namedEdit. The type is a plain line edit by default and MaskedLineEdit for the
// phone numbers.
template <class Edit = QLineEdit>
Edit* edit(QWidget* parent, const char* name, const char* label) {
  return namedEdit<Edit>(parent, name, label);
}

// The fields whose first letter leaving their edit upper-cases.
const char* const kCapitalised[] = {"SUPPL_NAME", "L_NAME", "F_NAME", "FUNCTION", "DEPART",
                                    "ADRESS",     "CITY",   "ETAT",   "COUNTRY"};

}  // namespace

// Builds both pages and the buttons. No field is bound until attach gives the card a dataset and a
// link.
TSupplier2::TSupplier2(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Supplier2);
  setWindowTitle(QStringLiteral("Suppliers of external services"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  Save1 = file->addAction(QStringLiteral("&Save"));
  Preview1 = file->addAction(QStringLiteral("Pre&view"));
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("E&xit"));
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  Note1 = options->addAction(QStringLiteral("N&ote"));
  Commands = new shell::ModuleCommands(this, menus);
  // After a language change the phone masks are set again from appState().MasqueTel.
  Commands->setAfterLanguage([this] { applyPhoneMasks(); });
  Commands->btMinimize->hide();  // a card over its list

  auto* title = new QLabel(QStringLiteral("Information on the external service supplier"), this);
  STSupplier = new QLabel(this);
  STSupplier->setObjectName("STSupplier");
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setAccessibleName(QStringLiteral("Card pages"));

  auto* info = new QWidget;
  auto* infoForm = new QFormLayout(info);
  // Each row places the edit with its label, buddied so that the label's mnemonic focuses the
  // edit, and adds the edit's mark when markOf finds one.
  const auto row = [&](QFormLayout* form, QWidget* page, const char* label, QLineEdit* e) {
    auto* l = new QLabel(QString::fromLatin1(label), page);
    l->setBuddy(e);
    auto* line = new QHBoxLayout;
    line->addWidget(e);
    if (QLabel* mark = marks_.markOf(e)) line->addWidget(mark);
    form->addRow(l, line);
  };
  E_No_Fourn = edit(info, "E_No_Fourn", "Number :");
  DBECompagny = edit(info, "DBECompagny", "Company:");
  // The marks must be attached before the rows are built, because row only adds a mark that markOf
  // already finds.
  XNo = marks_.attach(E_No_Fourn, "XNo");
  XCompa = marks_.attach(DBECompagny, "XCompa");
  E_L_NAME = edit(info, "E_L_NAME", "Name :");
  E_F_NAME = edit(info, "E_F_NAME", "First name :");
  E_FUNCTION = edit(info, "E_FUNCTION", "Title :");
  DBEDepart = edit(info, "DBEDepart", "Offered services :");
  DBEAdress = edit(info, "DBEAdress", "Address:");
  DBE_Office = edit(info, "DBE_Office", "Office:");
  DBECity = edit(info, "DBECity", "City :");
  DBE_Etat = edit(info, "DBE_Etat", "State:");
  DBECountry = edit(info, "DBECountry", "Country :");
  EEmaiil = edit(info, "EEmaiil", "Zip code:");
  const std::pair<const char*, QLineEdit*> infoRows[] = {
      {"Number :", E_No_Fourn},   {"Company:", DBECompagny}, {"Name :", E_L_NAME},
      {"First name :", E_F_NAME}, {"Title :", E_FUNCTION},   {"Offered services :", DBEDepart},
      {"Address:", DBEAdress},    {"Office:", DBE_Office},   {"City :", DBECity},
      {"State:", DBE_Etat},       {"Country :", DBECountry}, {"Zip code:", EEmaiil}};
  for (const auto& [text, e] : infoRows) row(infoForm, info, text, e);

  auto* phones = new QWidget;
  auto* phoneForm = new QFormLayout(phones);
  E_Phone_Office = edit<widgets::MaskedLineEdit>(phones, "E_Phone_Office", "Office:");
  E_PHONE_EXT = edit(phones, "E_PHONE_EXT", "Extension :");
  E_PHONE_FAX = edit<widgets::MaskedLineEdit>(phones, "E_PHONE_FAX", "Fax :");
  E_PHONE_CEL = edit<widgets::MaskedLineEdit>(phones, "E_PHONE_CEL", "Cellular :");
  E_PHONE_PAGE = edit<widgets::MaskedLineEdit>(phones, "E_PHONE_PAGE", "Pager :");
  DBEPhoneResid = edit<widgets::MaskedLineEdit>(phones, "DBEPhoneResid", "Home :");
  DBE_email = edit(phones, "DBE_email", "Email : ");
  const std::pair<const char*, QLineEdit*> phoneRows[] = {
      {"Office:", E_Phone_Office}, {"Extension :", E_PHONE_EXT}, {"Fax :", E_PHONE_FAX},
      {"Cellular :", E_PHONE_CEL}, {"Pager :", E_PHONE_PAGE},    {"Home :", DBEPhoneResid},
      {"Email : ", DBE_email}};
  for (const auto& [text, e] : phoneRows) row(phoneForm, phones, text, e);
  auto* created = new QGroupBox(QStringLiteral("Creation form's informations"), phones);
  auto* createdForm = new QFormLayout(created);
  LogName = edit(created, "LogName", "Created by :");
  LogCreate = edit(created, "LogCreate", "Create on computer :");
  LogDate = edit(created, "LogDate", "Date and time of creation :");
  // The three creation fields are read-only: the user sees them but cannot type in them.
  for (const auto& [text, e] :
       {std::pair{"Created by :", LogName}, std::pair{"Create on computer :", LogCreate},
        std::pair{"Date and time of creation :", LogDate}}) {
    e->setReadOnly(true);
    row(createdForm, created, text, e);
  }
  phoneForm->addRow(created);
  PageControl->addTab(info, QStringLiteral("Supplier information"));
  PageControl->addTab(phones, QStringLiteral("Telephone"));

  NoteMemo = new widgets::RichMemo(this);
  NoteMemo->setObjectName("NoteMemo");
  NoteMemo->setAccessibleName(QStringLiteral("Note"));
  NoteMemo->hide();  // the note is edited in the full editor only

  BSave = namedButton(this, "BSave", QStringLiteral("&Save"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  Prev = namedButton(this, "Prev", QStringLiteral("Pre&view"));
  B_Note = namedButton(this, "B_Note", QStringLiteral("No&te"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BSave, B_Imprime, Prev, B_Note}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(title);
  layout->addWidget(STSupplier);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  connect(BSave, &QPushButton::clicked, this, &TSupplier2::BSaveClick);
  connect(Save1, &QAction::triggered, this, &TSupplier2::BSaveClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TSupplier2::B_ImprimeClick);
  connect(Prev, &QPushButton::clicked, this, &TSupplier2::B_PrevClick);
  connect(Preview1, &QAction::triggered, this, &TSupplier2::B_PrevClick);
  connect(B_Note, &QPushButton::clicked, this, &TSupplier2::B_NoteClick);
  connect(Note1, &QAction::triggered, this, &TSupplier2::B_NoteClick);
  connect(B_Exit, &QPushButton::clicked, this, &TSupplier2::B_ExitClick);
  connect(Exit1, &QAction::triggered, this, &TSupplier2::B_ExitClick);
  connect(DBE_email, &QLineEdit::editingFinished, this, &TSupplier2::DBE_emailExit);
  auto* keys = new widgets::WindowKeys(this);
  // Enter on the last field of the first page moves to the telephone page, and Enter on the email
  // field goes back to the first page, so the keyboard can cycle through the card.
  keys->setOnEnter(EEmaiil, [this] {
    PageControl->setCurrentIndex(1);
    E_Phone_Office->setFocus();
  });
  keys->setOnEnter(DBE_email, [this] {
    PageControl->setCurrentIndex(0);
    E_No_Fourn->setFocus();
  });
  resize(560, 520);
}

TSupplier2::~TSupplier2() = default;

// The early return keeps a card used again from binding and connecting the same link twice; a
// different link binds every edit again.
void TSupplier2::attach(xbase::Dataset& suppliers, widgets::DataLink* link) {
  if (link_ == link) return;
  suppliers_ = &suppliers;
  link_ = link;
  using widgets::EditOptions;
  // These are the two option sets used below; the phone, email and log fields take the defaults.
  const EditOptions upper{false, true}, capital{true, false};
  const struct {
    QLineEdit* edit;
    const char* field;
    EditOptions options;
  } bound[] = {{E_No_Fourn, "SUP_NUMB", upper},    {DBECompagny, "SUPPL_NAME", capital},
               {E_L_NAME, "L_NAME", capital},      {E_F_NAME, "F_NAME", capital},
               {E_FUNCTION, "FUNCTION", capital},  {DBEDepart, "DEPART", capital},
               {DBEAdress, "ADRESS", capital},     {DBE_Office, "OFFICE", upper},
               {DBECity, "CITY", capital},         {DBE_Etat, "ETAT", capital},
               {DBECountry, "COUNTRY", capital},   {EEmaiil, "CP", upper},
               {E_Phone_Office, "PHONE_OFFI", {}}, {E_PHONE_EXT, "PHONE_EXT", {}},
               {E_PHONE_FAX, "PHONE_FAX", {}},     {E_PHONE_CEL, "PHONE_CEL", {}},
               {E_PHONE_PAGE, "PHONE_PAG", {}},    {DBEPhoneResid, "PHONE_HOME", {}},
               {DBE_email, "EMAIL", {}},           {LogName, "LOG_NAME", {}},
               {LogCreate, "LOG_CREATE", {}},      {LogDate, "LOG_DATE", {}}};
  for (const auto& b : bound) widgets::bindEdit(b.edit, link_, b.field, b.options);
  widgets::bindMemo(NoteMemo, link_, "NOTE");
  // Any field change through the link marks the card modified; FormShow and a successful save
  // clear the flag.
  connect(link_, &widgets::DataLink::fieldChanged, this, [this] { modified_ = true; });
}

// Only the five masked phone edits take the mask; the extension stays plain.
void TSupplier2::applyPhoneMasks() {
  for (widgets::MaskedLineEdit* e : {E_Phone_Office, E_PHONE_FAX, E_PHONE_CEL, E_PHONE_PAGE, DBEPhoneResid})
    e->setEditMask(appState().MasqueTel);
}

void TSupplier2::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TSupplier2::FormShow() {
  shell::AppState& s = appState();
  // Every showing starts clean: no close in progress, no change, all marks hidden, the first page
  // shown.
  closing_ = false;
  modified_ = false;
  marks_.hideAll();
  PageControl->setCurrentIndex(0);
  applyPhoneMasks();
  Commands->windowShown();
  // In mode 'M' the stored row is read into opened_, so that saveSupplier can compare against what
  // was stored when the card opened. A new supplier has no stored row.
  if (s.ModeFicheFournisseur == u'M' && suppliers_) {
    STSupplier->setText(suppliers_->text("SUPPL_NAME").trimmed() + QStringLiteral(" ( ") +
                        suppliers_->text("CITY").trimmed() + QStringLiteral(" )"));
    shell::succeeded(schema::attempt([this] { opened_ = schema::readStoredRow(*suppliers_); }));
  } else
    STSupplier->setText(QStringLiteral("New external service supplier"));
  E_No_Fourn->setFocus();
  // The card takes the position the list stored just before opening it.
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
}

// Returns false only when the edits cannot be passed or the capitalising fails, with the fault
// shown. Otherwise marks holds the result, so true means the check ran, not that it passed. Page 0
// is shown because both marked edits are on it.
bool TSupplier2::checkMarks(SupplierMarks& marks) {
  if (!suppliers_ || !passEdits()) return false;
  PageControl->setCurrentIndex(0);
  const auto passed = schema::attempt([this] {
    // Only a value that changes is written back: for example, 'montreal' becomes 'Montreal', and
    // 'Montreal' is left untouched.
    for (const char* field : kCapitalised) {
      const QString value = suppliers_->text(field);
      const QString capital = widgets::capitalizeFirst(value);
      if (capital != value) suppliers_->setText(field, capital);
    }
  });
  if (!shell::succeeded(passed)) return false;
  marks = supplierMarks(suppliers_->text("SUP_NUMB"), suppliers_->text("SUPPL_NAME"));
  marks_.hideAll();
  marks_.setShown(E_No_Fourn, marks.number);
  marks_.setShown(DBECompagny, marks.name);
  return true;
}

// Refuses at once when some text cannot be stored. The stamp holds the Windows user, the computer
// name and the current time.
bool TSupplier2::save() {
  if (!widgets::textsStorable(this)) return false;
  shell::AppState& s = appState();
  const SaveStamp stamp{s.UsagerWindows, s.NomOrdinateur, QDateTime::currentDateTime()};
  if (s.ModeFicheFournisseur == u'N') {
    // A new supplier gets its number from saveNewSupplier. The card then switches to mode 'M' and
    // reads the stored row again, so a second save is a modification compared against what was
    // just written.
    const auto number = saveNewSupplier(*suppliers_, stamp);
    if (!shell::succeeded(number)) return false;
    s.ModeFicheFournisseur = u'M';
    s.NoFournisseurCourant = number.value();
    if (!shell::succeeded(schema::attempt([this] { opened_ = schema::readStoredRow(*suppliers_); })))
      return false;
  } else {
    const auto saved = saveSupplier(*suppliers_, opened_, stamp);
    if (!shell::succeeded(saved)) return false;
    // When saveSupplier's result has any entry, the user is offered a reload, which clears
    // modified_ when it succeeds. Either way the save counts as not done.
    if (saved->any()) {
      if (shell::offerReload(this, QStringLiteral("external supplier"), saved.value()) &&
          shell::succeeded(schema::reloadEdited(*suppliers_, opened_)))
        modified_ = false;
      return false;
    }
    // NoFournisseurCourant follows the saved row, so drop moves the list back onto it.
    s.NoFournisseurCourant = suppliers_->text("SUP_NUM");
  }
  modified_ = false;
  return true;
}

// A raised mark stops the save with the red-X message; checkMarks has already shown the marks.
void TSupplier2::BSaveClick() {
  SupplierMarks marks;
  if (!checkMarks(marks)) return;
  if (marks.any()) {
    platform::dialogs().information(widgets::kRedXMessage);
    return;
  }
  save();
  E_L_NAME->setFocus();
}

// The number is read before cancel, and the locate on SUP_NUM ignores case. With an empty number
// the list stays wherever cancel leaves it. After a new supplier is saved, this is the number
// saveNewSupplier returned.
void TSupplier2::drop() {
  const QString number = appState().NoFournisseurCourant;
  shell::succeeded(schema::attempt([&] {
    suppliers_->cancel();
    if (!number.isEmpty()) {
      xbase::LocateOptions o;
      o.caseInsensitive = true;
      suppliers_->locate({"SUP_NUM"}, {number}, o);
    }
  }));
}

// updateRecord moves the edits' text into the dataset's row. The check, the save, the close and
// the report all call it first, so they see what is typed.
bool TSupplier2::passEdits() {
  return shell::succeeded(schema::attempt([this] { link_->updateRecord(); }));
}

bool TSupplier2::mayClose() {
  // A card that was never attached closes at once.
  if (!suppliers_) return true;
  if (!passEdits()) return false;
  // Only the user's own changes ask a question, not the capitals put on leaving.
  const bool modified = modified_;
  SupplierMarks marks;
  if (!checkMarks(marks)) return false;
  switch (decideSupplierClose(modified, marks)) {
    case SupplierClose::Drop:
      drop();
      return true;
    case SupplierClose::Refuse:
      platform::dialogs().information(widgets::kRedXMessage);
      return false;
    // Declining the question falls through to drop, which discards the changes. Accepting it and
    // then failing to save keeps the card open.
    case SupplierClose::AskSave:
      if (platform::dialogs().question(QString::fromLatin1(kSupplierSaveQuestion), {}) && !save())
        return false;
      drop();  // after a save this only puts the list back on the supplier
      return true;
  }
  return true;
}

void TSupplier2::B_ExitClick() { close(); }

void TSupplier2::done(int result) {
  // closing_ lets a later done() after an accepted close pass without asking again; FormShow
  // clears it for the next showing.
  if (!closing_ && !mayClose()) return;
  closing_ = true;
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  QDialog::done(result);
}

// Only warns: the address stays in the field, and saving is not blocked here.
void TSupplier2::DBE_emailExit() {
  const QString address = DBE_email->text().trimmed();
  if (!address.isEmpty() && !shell::EmailAddressIsValid(address))
    platform::dialogs().information(QStringLiteral("Email address is NOT VALID !\r\n"));
}

void TSupplier2::B_NoteClick() {
  // Unlike the list, the card does not post the note: it stays in the row until the card is saved
  // or dropped. The editor opens 630 wide.
  if (link_) editSupplierNote(NoteMemo, link_, false, 630);
}

void TSupplier2::loadReportTemplate(const QString& path) { frReport1.loadReportTemplate(path); }

bool TSupplier2::prepareReport() {
  // Passing the edits first makes the report print the card as typed, unsaved changes included,
  // and over the current row only.
  return suppliers_ && passEdits() &&
         frReport1.prepare(kSupplierCardKind, *suppliers_, "supplier", report::Range::CurrentOnly);
}

void TSupplier2::B_PrevClick() {
  if (prepareReport()) showReport(frReport1.report, this, true);
}

void TSupplier2::B_ImprimeClick() {
  if (prepareReport()) showReport(frReport1.report, this, false);
}

}  // namespace velm::directory
