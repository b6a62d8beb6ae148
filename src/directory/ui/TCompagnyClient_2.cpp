/*
 * The customer-company card: a dialog that edits one row of the company dataset it is given,
 * through a DataLink that binds each edit to a field of that row. The constructor builds the pages
 * and bindings and then calls FormShow, which appends a row or puts the current one in edit,
 * keeping the stored row in opened_ for later comparison. Saving and closing both begin with
 * checkMarks, which writes the edits into the row, capitalises the address fields and shows the
 * marks. decideSave or decideClose then picks the step from the mode, the modified flag and the
 * marks. Printing writes the edits first and binds only the current row to the report.
 */
#include "directory/ui/TCompagnyClient_2.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "directory/ui/Controls.h"
#include "directory/ui/ReportOutput.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/MailConfig.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/databinding.h"
#include "widgets/editmask.h"
#include "widgets/hints.h"
#include "widgets/layout.h"
#include "widgets/mailhelp.h"
#include "widgets/richmemo.h"
#include "widgets/storabletext.h"
#include "widgets/windowkeys.h"

namespace velm::directory {

using shell::appState;

TCompagnyClient_2::TCompagnyClient_2(xbase::Dataset& companies, widgets::DataLink* link, QWidget* parent)
    : QDialog(parent), companies_(companies), link_(link) {
  setObjectName("CompagnyClient_2");
  setWindowTitle(QStringLiteral("Customer company information"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  Save1 = file->addAction(QStringLiteral("&Save"));
  Preview1 = file->addAction(QStringLiteral("Pre&view"));
  Send1 = file->addAction(QStringLiteral("Sen&d..."));
  widgets::setActionHint(Send1, QStringLiteral("Send| Write a message in the mail client."));
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("E&xit"));
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  Note1 = options->addAction(QStringLiteral("&Note"));
  Commands = new shell::ModuleCommands(this, menus);
  Commands->btMinimize->hide();  // a card over its list minimises nothing

  L_Compagny = new QLabel(this);
  L_Compagny->setObjectName("L_Compagny");
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setAccessibleName(QStringLiteral("Card pages"));

  auto* info = new QWidget;
  DBNoCompClient = namedEdit(info, "DBNoCompClient", "Number :");
  DBECompagny = namedEdit(info, "DBECompagny", "Company:");
  DBEAdress = namedEdit(info, "DBEAdress", "Address:");
  DB_Office = namedEdit(info, "DB_Office", "Office:");
  DBECity = namedEdit(info, "DBECity", "City :");
  DBE_Etat = namedEdit(info, "DBE_Etat", "State:");
  DBECountry = namedEdit(info, "DBECountry", "Country :");
  CodePostal = namedEdit(info, "CodePostal", "Zip code:");
  DBEEMail = namedEdit(info, "DBEEMail", "Email : ");
  auto* infoForm = new QFormLayout(info);
  // Each edit is paired with its label text; only the company and city rows also get a mark beside
  // the edit.
  const std::pair<const char*, QLineEdit*> infoRows[] = {
      {"Number :", DBNoCompClient}, {"Company:", DBECompagny}, {"Address:", DBEAdress},
      {"Office:", DB_Office},       {"City :", DBECity},       {"State:", DBE_Etat},
      {"Country :", DBECountry},    {"Zip code:", CodePostal}, {"Email : ", DBEEMail}};
  for (const auto& [text, e] : infoRows) {
    auto* row = new QHBoxLayout;
    row->addWidget(e);
    // XCompa and XCity are the marks of the name and city edits; checkMarks shows or hides them
    // through marks_ by their edits.
    if (e == DBECompagny) XCompa = marks_.attach(e, "XCompa");
    if (e == DBECity) XCity = marks_.attach(e, "XCity");
    if (e == DBECompagny || e == DBECity) row->addWidget(marks_.markOf(e));
    infoForm->addRow(buddyLabel(info, QString::fromLatin1(text), e), row);
  }
  auto* created = new QGroupBox(QStringLiteral("Creation form's informations"), info);
  auto* createdForm = new QFormLayout(created);
  LoginName = namedEdit(created, "LoginName", "Created by :");
  LoginComp = namedEdit(created, "LoginComp", "Create on computer :");
  LoginDate = namedEdit(created, "LoginDate", "Date and time of creation :");
  for (const auto& [text, e] :
       {std::pair{"Created by :", LoginName}, std::pair{"Create on computer :", LoginComp},
        std::pair{"Date and time of creation :", LoginDate}}) {
    // The creation fields show what the row stores and cannot be typed into.
    e->setReadOnly(true);
    createdForm->addRow(buddyLabel(created, QString::fromLatin1(text), e), e);
  }
  infoForm->addRow(created);

  auto* phones = new QWidget;
  MaskTelOff = namedEdit<widgets::MaskedLineEdit>(phones, "MaskTelOff", "Office:");
  E_PHONE_EXT = namedEdit(phones, "E_PHONE_EXT", "Ext.:");
  MaskFax = namedEdit<widgets::MaskedLineEdit>(phones, "MaskFax", "Fax :");
  MaskCel = namedEdit<widgets::MaskedLineEdit>(phones, "MaskCel", "Cellular :");
  MaskPaget = namedEdit<widgets::MaskedLineEdit>(phones, "MaskPaget", "Pager :");
  MaskHome = namedEdit<widgets::MaskedLineEdit>(phones, "MaskHome", "Home :");
  auto* phoneForm = new QFormLayout(phones);
  const std::pair<const char*, QLineEdit*> phoneRows[] = {{"Office:", MaskTelOff}, {"Ext.:", E_PHONE_EXT},
                                                          {"Fax :", MaskFax},      {"Cellular :", MaskCel},
                                                          {"Pager :", MaskPaget},  {"Home :", MaskHome}};
  for (const auto& [text, e] : phoneRows)
    phoneForm->addRow(buddyLabel(phones, QString::fromLatin1(text), e), e);
  PageControl->addTab(info, QStringLiteral("Company information"));
  PageControl->addTab(phones, QStringLiteral("Telephone"));

  BSave = namedButton(this, "BSave", QStringLiteral("&Save"));
  B_Print = namedButton(this, "B_Print", QStringLiteral("&Print"));
  B_Prev = namedButton(this, "B_Prev", QStringLiteral("Pre&view"));
  B_Note = namedButton(this, "B_Note", QStringLiteral("No&te"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));
  DBNote = new widgets::RichMemo(this);
  DBNote->setObjectName("DBNote");
  DBNote->setAccessibleName(QStringLiteral("General note"));
  DBNote->setEditorWidth(630);
  DBNote->hide();
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BSave, B_Print, B_Prev, B_Note}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {Commands->btHelp, B_Exit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(L_Compagny);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);
  widgets::setHint(BSave, QStringLiteral("Save| Save the customer company."));
  widgets::setHint(B_Print, QStringLiteral("Print| Print the card of the customer company."));
  widgets::setHint(B_Prev, QStringLiteral("Preview| Show the card of the customer company before printing."));
  widgets::setHint(B_Note, QStringLiteral("Note| Write a general note about the customer company."));
  widgets::setHint(B_Exit, QStringLiteral("Close| Close the card."));

  using widgets::EditOptions;
  // NO_COMPAGN takes upper, OFFICE_NAM and CP take both, the other address fields take capital;
  // EMAIL, PHONE_EXT, the login fields and the note get default options.
  const EditOptions upper{false, true}, capital{true, false}, both{true, true};
  widgets::bindEdit(DBNoCompClient, link_, "NO_COMPAGN", upper);
  widgets::bindEdit(DBECompagny, link_, "CUST_NAME", capital);
  widgets::bindEdit(DBEAdress, link_, "ADRESS", capital);
  widgets::bindEdit(DB_Office, link_, "OFFICE_NAM", both);
  widgets::bindEdit(DBECity, link_, "CITY", capital);
  widgets::bindEdit(DBE_Etat, link_, "ETAT", capital);
  widgets::bindEdit(DBECountry, link_, "COUNTRY", capital);
  widgets::bindEdit(CodePostal, link_, "CP", both);
  widgets::bindEdit(DBEEMail, link_, "EMAIL");
  widgets::bindEdit(E_PHONE_EXT, link_, "PHONE_EXT");
  // Each telephone field gets its masked edit through phoneEdit and starts with the working
  // language's mask; setPhoneMask can replace that mask later while the card is open.
  for (const char* field : kCompanyPhoneFields) {
    widgets::MaskedLineEdit* e = phoneEdit(field);
    e->setEditMask(appState().MasqueTel);
    widgets::bindEdit(e, link_, field);
  }
  widgets::bindEdit(LoginName, link_, "LOGIN_NAME");
  widgets::bindEdit(LoginComp, link_, "LOGIN_COMP");
  widgets::bindEdit(LoginDate, link_, "LOGIN_DATE");
  widgets::bindMemo(DBNote, link_, "NOTE");

  // Any change made through the link marks the card modified; FormShow, a successful save and a
  // reload clear the flag, and decideSave and decideClose read it.
  connect(link_, &widgets::DataLink::fieldChanged, this, [this] { modified_ = true; });
  connect(BSave, &QPushButton::clicked, this, &TCompagnyClient_2::BSaveClick);
  connect(Save1, &QAction::triggered, this, &TCompagnyClient_2::BSaveClick);
  connect(B_Print, &QPushButton::clicked, this, &TCompagnyClient_2::B_PrintClick);
  connect(B_Prev, &QPushButton::clicked, this, &TCompagnyClient_2::B_PrevClick);
  connect(Preview1, &QAction::triggered, this, &TCompagnyClient_2::B_PrevClick);
  connect(Send1, &QAction::triggered, this, [] { widgets::sendMail(); });
  connect(B_Note, &QPushButton::clicked, this, &TCompagnyClient_2::B_NoteClick);
  connect(Note1, &QAction::triggered, this, &TCompagnyClient_2::B_NoteClick);
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connect(DBEEMail, &QLineEdit::editingFinished, this, &TCompagnyClient_2::DBEEMailExit);
  // Enter in the email edit moves on to the Telephone page and its first edit.
  auto* keys = new widgets::WindowKeys(this);
  keys->setOnEnter(DBEEMail, [this] {
    PageControl->setCurrentIndex(1);
    MaskTelOff->setFocus();
  });

  // The row is appended or put in edit during construction; if that fails, closing_ is set and the
  // card can only close.
  FormShow();
}

TCompagnyClient_2::~TCompagnyClient_2() = default;

// Finds the masked edit of a telephone field by name, ignoring case, so "phone_fax" gives MaskFax.
// Any other name, PHONE_EXT included, gives null, and setPhoneMask then does nothing.
widgets::MaskedLineEdit* TCompagnyClient_2::phoneEdit(const QString& field) const {
  const std::pair<const char*, widgets::MaskedLineEdit*> edits[] = {{"PHONE_OFF", MaskTelOff},
                                                                    {"PHONE_FAX", MaskFax},
                                                                    {"PHONE_CEL", MaskCel},
                                                                    {"PHONE_PAG", MaskPaget},
                                                                    {"PHONE_HOME", MaskHome}};
  for (const auto& [name, e] : edits)
    if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return e;
  return nullptr;
}

void TCompagnyClient_2::setPhoneMask(const QString& field, const QString& mask) {
  if (widgets::MaskedLineEdit* e = phoneEdit(field)) e->setEditMask(mask);
}

void TCompagnyClient_2::B_NoteClick() {
  // The caption names the company as its edits give it now.
  if (!shell::succeeded(schema::attempt([this] { link_->updateRecord(); }))) return;
  DBNote->setEditorCaption(QStringLiteral("General note about the customer company :   %1,   %2")
                               .arg(companies_.text("CUST_NAME"), companies_.text("CITY")));
  DBNote->openEditor();
}

void TCompagnyClient_2::loadReportTemplate(const QString& path) {
  QString error;
  templateLoaded_ = frReport1.load(path, &error);
  // templateLoaded_ records the outcome, and the load error text is shown to the user.
  if (!templateLoaded_) platform::dialogs().error(error);
}

bool TCompagnyClient_2::prepareReport() {
  if (!shell::succeeded(schema::attempt([this] { link_->updateRecord(); }))) return false;
  // The flag is cleared before SetLangue and read after it, so the report goes on only when a
  // template was loaded during that call.
  templateLoaded_ = false;
  shell::TChoisirLangue::SetLangue(appState().NoLangue, 10, this);
  if (!templateLoaded_) return false;
  bindCommonSources(frReport1);
  // The source is kept in a member so it lives while the report is shown; making a new one drops
  // the previous source. CurrentOnly gives the report only the card's row.
  reportSource_ = std::make_unique<report::DatasetSource>(companies_);
  frReport1.bind(QStringLiteral("comp_cli"), reportSource_.get(), report::Range::CurrentOnly);
  return true;
}

void TCompagnyClient_2::B_PrevClick() {
  if (prepareReport()) showReport(frReport1, this, true);
}

void TCompagnyClient_2::B_PrintClick() {
  if (prepareReport()) showReport(frReport1, this, false);
}

void TCompagnyClient_2::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  marks_.hideAll();
  PageControl->setCurrentIndex(0);
  // ModeFicheCompagnie 'N' appends a new row; any other value edits the current row and reads its
  // stored state into opened_, which saveCompany and reload receive later.
  mode_ = s.ModeFicheCompagnie == u'N' ? CardMode::New : CardMode::Modify;
  const auto started = schema::attempt([this] {
    if (mode_ == CardMode::New) {
      companies_.append();
    } else {
      companies_.edit();
      opened_ = schema::readStoredRow(companies_);
    }
  });
  if (!shell::succeeded(started)) {
    closing_ = true;  // nothing to edit: the card only closes
    return;
  }
  // Every opening starts unmodified; only the link's fieldChanged sets the flag again.
  modified_ = false;
  if (mode_ == CardMode::New)
    L_Compagny->setText(QStringLiteral("Information of the new customer company "));
  else
    L_Compagny->setText(QStringLiteral("Customer company information :  %1   ( %2 )")
                            .arg(companies_.text("CUST_NAME"), companies_.text("CITY")));
  DBNoCompClient->setFocus();
}

bool TCompagnyClient_2::checkMarks(CardMarks& marks) {
  // The first page is shown so that the name and city marks are visible.
  PageControl->setCurrentIndex(0);
  // What leaving the edits does, whether or not the focus left them.
  const auto passed = schema::attempt([this] {
    link_->updateRecord();
    // The first letter of each of these seven fields is capitalised, and a field is written back
    // only when the text changes. A failed write returns false and the caller stops there.
    for (const char* field : {"CUST_NAME", "ADRESS", "OFFICE_NAM", "CITY", "ETAT", "COUNTRY", "CP"}) {
      const QString value = companies_.text(field);
      const QString capital = widgets::capitalizeFirst(value);
      if (capital != value) companies_.setText(field, capital);
    }
  });
  if (!shell::succeeded(passed)) return false;
  // The marks come from the name and city as the row now holds them; all are hidden first, then
  // the two are shown or hidden afresh.
  marks = cardMarks(companies_.text("CUST_NAME"), companies_.text("CITY"));
  marks_.hideAll();
  marks_.setShown(DBECompagny, marks.name);
  marks_.setShown(DBECity, marks.city);
  return true;
}

bool TCompagnyClient_2::save() {
  // textsStorable runs before anything is written; if it returns false the row is left unsaved.
  if (!widgets::textsStorable(this)) return false;
  shell::AppState& s = appState();
  // The stamp carries the Windows user, the computer name and the current time.
  const SaveStamp stamp{s.UsagerWindows, s.NomOrdinateur, QDateTime::currentDateTime()};
  if (mode_ == CardMode::New) {
    const auto number = saveNewCompany(companies_, s.CheminData, stamp);
    // The company may be posted even though its reserved rows failed: it has
    // its number, and a later save must not give it another.
    if (companies_.state() == xbase::DatasetState::Edit && !companies_.text("CUST_NUM").isEmpty()) {
      mode_ = CardMode::Modify;
      s.NoCompagnieChoisie = companies_.text("CUST_NUM");
      // opened_ is reread so the next save, now in Modify mode, compares against the row just
      // posted.
      if (!shell::succeeded(schema::attempt([this] { opened_ = schema::readStoredRow(companies_); })))
        return false;
    }
    if (!shell::succeeded(number)) return false;
  } else {
    const auto saved = saveCompany(companies_, opened_, stamp);
    if (!shell::succeeded(saved)) return false;
    // When the saveCompany result reports anything, the user is offered a reload. save returns
    // false either way, so the caller does not treat the row as saved.
    if (saved->any()) {
      if (shell::offerReload(this, QStringLiteral("customer company"), saved.value())) reload();
      return false;
    }
  }
  modified_ = false;
  return true;
}

void TCompagnyClient_2::reload() {
  // The row is reloaded against opened_; only on success are the flag cleared and the title
  // rewritten from the reloaded row.
  if (!shell::succeeded(schema::reloadEdited(companies_, opened_))) return;
  modified_ = false;
  L_Compagny->setText(QStringLiteral("Customer company information :  %1   ( %2 )")
                          .arg(companies_.text("CUST_NAME"), companies_.text("CITY")));
}

void TCompagnyClient_2::BSaveClick() {
  CardMarks marks;
  if (!checkMarks(marks)) return;
  const SaveDecision d = decideSave(mode_, modified_, marks);
  switch (d.step) {
    case SaveStep::Refuse:
      platform::dialogs().information(d.message);
      break;
    case SaveStep::SaveNew:
    case SaveStep::Post:
      // After a successful save the row is put back in edit so that the card keeps editing it.
      if (save()) shell::succeeded(schema::attempt([this] { companies_.edit(); }));
      break;
    case SaveStep::Nothing:
      break;
  }
  // Focus returns to the company name on every path that passed checkMarks.
  DBECompagny->setFocus();
}

void TCompagnyClient_2::drop() {
  // The number is read before cancel ends the append or edit. When it is set, the chosen company
  // becomes it and the list is located on that row, ignoring case; with an empty number the cursor
  // stays where cancel leaves it.
  const QString custNum = companies_.text("CUST_NUM");
  shell::succeeded(schema::attempt([&] {
    companies_.cancel();
    if (!custNum.isEmpty()) {
      appState().NoCompagnieChoisie = custNum;
      xbase::LocateOptions o;
      o.caseInsensitive = true;
      companies_.locate({"CUST_NUM"}, {custNum}, o);
    }
  }));
}

// Decides whether the card may close, after the same checks as a save. A refusal keeps the card
// open with focus on the name. In AskSaveOrDrop, "no" drops the edits, while "yes" saves and
// closes only if the save succeeds. In AskDropOrStay, "no" keeps the card open.
bool TCompagnyClient_2::mayClose() {
  CardMarks marks;
  if (!checkMarks(marks)) return false;
  const CloseDecision d = decideClose(mode_, modified_, marks);
  switch (d.step) {
    case CloseStep::Drop:
      drop();
      return true;
    case CloseStep::Refuse:
      platform::dialogs().information(d.text);
      DBECompagny->setFocus();
      return false;
    case CloseStep::AskSaveOrDrop: {
      if (!platform::dialogs().question(d.text, {})) {
        drop();
        return true;
      }
      const bool creating = mode_ == CardMode::New;
      if (!save()) return false;
      // Records whether the company saved at close was a new one.
      createdOnClose_ = creating;
      drop();  // the row is posted: this only puts the list back on it
      return true;
    }
    case CloseStep::AskDropOrStay:
      if (!platform::dialogs().question(d.text, {})) return false;
      drop();
      return true;
  }
  return true;
}

void TCompagnyClient_2::closeEvent(QCloseEvent* e) {
  // closing_ skips the checks once the card has decided to close or could not start editing.
  if (!closing_ && !mayClose()) {
    e->ignore();
    return;
  }
  closing_ = true;
  // The position goes into the shared state, where FormShow's takePosition reads it at the next
  // opening.
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  QDialog::closeEvent(e);
}

// Escape takes the path of the close button.
void TCompagnyClient_2::reject() {
  // Setting closing_ before QDialog::reject lets a later closeEvent pass without asking again.
  if (closing_ || mayClose()) {
    closing_ = true;
    widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
    QDialog::reject();
  }
}

void TCompagnyClient_2::DBEEMailExit() {
  // Only a non-empty address is checked, after trimming. An invalid address gets a warning but
  // stays as typed, and saving is not blocked.
  const QString address = DBEEMail->text().trimmed();
  if (!address.isEmpty() && !shell::EmailAddressIsValid(address))
    platform::dialogs().information(QStringLiteral("Email address is NOT VALID !\r\n"));
}

}  // namespace velm::directory
