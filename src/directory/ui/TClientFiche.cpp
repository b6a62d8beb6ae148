/*
 * Edits one row of the shared clients table: a new one when ModeFiche is not "M", otherwise the
 * located person. Line edits and a memo are bound to the row through DataSourceClient. Three
 * lookup pickers, for company, workgroup and workplace, write their choice into the row through
 * the pick helpers. The owner of the card opens the table (openTable or prepareForMenu) before
 * showing it. FormShow then appends or edits the row and sets started_. Saving goes through
 * setMarks, to check mandatory fields, and saveCard. Closing goes through mayClose and FormClose,
 * which cancel any edit left open and show the window given by EcranAppelant in the shared app
 * state.
 */
#include "directory/ui/TClientFiche.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "directory/ui/Controls.h"
#include "directory/ui/PeopleReports.h"
#include "directory/ui/ReportOutput.h"
#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/MailConfig.h"
#include "shell/core/TableLoginStore.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/editmask.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/mailhelp.h"
#include "widgets/richmemo.h"
#include "widgets/storabletext.h"
#include "widgets/windowkeys.h"
#include "xbase/fieldtext.h"

namespace velm::directory {

using shell::appState;
namespace windowName = shell::windowName;

namespace {

// The card's screen kind for the working language: its template and the
// telephone masks.
constexpr int kCardKind = 4;

// Creates a lookup combo named for lookup by name. The 320-pixel minimum width leaves room for the
// multi-column texts that showPickerTexts writes into it.
widgets::LookupCombo* picker(QWidget* parent, const char* name, const QString& accessible) {
  auto* p = new widgets::LookupCombo(parent);
  p->setObjectName(name);
  p->setAccessibleName(accessible);
  p->setMinimumWidth(320);
  return p;
}

}  // namespace

// Each of the four datasets gets its own data link. The client link feeds the edits, the memo and
// the people list's grid; the other three feed the pickers.
TClientFiche::TClientFiche(QWidget* parent) : QWidget(parent) {
  setObjectName(windowName::ClientFiche);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Client information"));
  DataSourceClient = new widgets::DataLink(&TClient, this);
  DataSourceCompagny = new widgets::DataLink(&TCompagny, this);
  DataSourceDepart = new widgets::DataLink(&TDepart, this);
  DataSourceLocation = new widgets::DataLink(&TLocation, this);

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  Save1 = file->addAction(QStringLiteral("&Save"));
  Preview1 = file->addAction(QStringLiteral("Pre&view"));
  Print1 = file->addAction(QStringLiteral("&Print"));
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("E&xit"));
  Commands = new shell::ModuleCommands(this, menus);
  Commands->btMinimize->hide();  // a card over its list minimises nothing
  Commands->setAfterLanguage(
      [this] { shell::TChoisirLangue::SetLangue(appState().NoLangue, kCardKind, this); });

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setAccessibleName(QStringLiteral("Card pages"));

  auto* client = new QWidget;
  DBENumb = namedEdit(client, "DBENumb", "Employee number :");
  DBELName = namedEdit(client, "DBELName", "Last name :");
  DBEFName = namedEdit(client, "DBEFName", "First name :");
  DBEFunction = namedEdit(client, "DBEFunction", "Title :");
  wwDBLookCopagny = picker(client, "wwDBLookCopagny", QStringLiteral("Company"));
  wwDBLookDepart = picker(client, "wwDBLookDepart", QStringLiteral("Workgroup"));
  wwDBLookupLocation = picker(client, "wwDBLookupLocation", QStringLiteral("Workplace"));
  wwCheckLocation = new QCheckBox(QStringLiteral("All workplaces"), client);
  wwCheckLocation->setObjectName("wwCheckLocation");
  wwCheckLocation->setAccessibleName(QStringLiteral("All workplaces"));
  DBEAdress = namedEdit(client, "DBEAdress", "Address :");
  DBECity = namedEdit(client, "DBECity", "City :");
  DBEEtat = namedEdit(client, "DBEEtat", "State :");
  DBECountry = namedEdit(client, "DBECountry", "Country :");
  DBECP = namedEdit(client, "DBECP", "Zip code :");
  DBEEmail = namedEdit(client, "DBEEmail", "Email : ");
  E_PASSWORD = namedEdit(client, "E_PASSWORD", "Password :");
  E_Confirm_Pass = namedEdit(client, "E_Confirm_Pass", "Confirm the password :");
  // Both password boxes hide what is typed and send their key and focus events to eventFilter.
  // This is how a keystroke marks the password as changed.
  for (QLineEdit* box : {E_PASSWORD, E_Confirm_Pass}) {
    box->setEchoMode(QLineEdit::Password);
    box->installEventFilter(this);
    // Letters turn to upper case, inside the code page, as the login reads
    // them; a text set without keys (an assistive tool's) changes the
    // password as a typed one does. The card's own placeholder is set with
    // the signals blocked.
    connect(box, &QLineEdit::textChanged, this, [this, box](const QString& text) {
      passwordChanged_ = true;
      const QString upper = cp1252::upperText(text);
      if (upper == text) return;
      // The cursor is put back after the text is replaced. For example, typing "b" into "A|c"
      // gives "AB|C" and not a cursor at the end. The replacement re-enters this handler, which
      // finds the text already in upper case and returns.
      const int cursor = box->cursorPosition();
      box->setText(upper);
      box->setCursorPosition(cursor);
    });
  }
  auto* clientForm = new QFormLayout(client);
  // Puts a field on a form row, optionally with a mark label from marks_ beside it. It can also
  // return the row's caption, which is how L_Depart and L_Location are kept so showPlacePickers
  // can hide them.
  const auto addRow = [&](const char* text, QWidget* field, QLabel** caption = nullptr,
                          const char* mark = nullptr, QLabel** markLabel = nullptr) {
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    if (mark) {
      *markLabel = marks_.attach(field, QString::fromLatin1(mark));
      row->addWidget(*markLabel);
    }
    QLabel* l = buddyLabel(client, QString::fromLatin1(text), field);
    if (caption) *caption = l;
    clientForm->addRow(l, row);
  };
  addRow("Employee number :", DBENumb, nullptr, "XNo", &XNo);
  addRow("Last name :", DBELName, nullptr, "XNom", &XNom);
  addRow("First name :", DBEFName, nullptr, "XPrenom", &XPrenom);
  addRow("Title :", DBEFunction);
  addRow("Company :", wwDBLookCopagny, nullptr, "XCompa", &XCompa);
  addRow("Workgroup :", wwDBLookDepart, &L_Depart, "XGroupe", &XGroupe);
  addRow("Workplace :", wwDBLookupLocation, &L_Location, "XLieu", &XLieu);
  // The check box has an empty caption, so it sits under the workplace picker in the field column.
  clientForm->addRow(QString(), wwCheckLocation);
  addRow("Address :", DBEAdress);
  addRow("City :", DBECity);
  addRow("State :", DBEEtat);
  addRow("Country :", DBECountry);
  addRow("Zip code :", DBECP);
  addRow("Email : ", DBEEmail);
  addRow("Password :", E_PASSWORD);
  addRow("Confirm the password :", E_Confirm_Pass);

  auto* phones = new QWidget;
  MaskTelOff = namedEdit<widgets::MaskedLineEdit>(phones, "MaskTelOff", "Office :");
  DBEExt = namedEdit(phones, "DBEExt", "Ext. :");
  MaskFax = namedEdit<widgets::MaskedLineEdit>(phones, "MaskFax", "Fax :");
  MaskCel = namedEdit<widgets::MaskedLineEdit>(phones, "MaskCel", "Cellular :");
  MaskPage = namedEdit<widgets::MaskedLineEdit>(phones, "MaskPage", "Pager :");
  MaskHome = namedEdit<widgets::MaskedLineEdit>(phones, "MaskHome", "Home :");
  auto* phoneForm = new QFormLayout(phones);
  // The phone page has no marks, so its rows are added directly with their caption labels.
  const std::pair<const char*, QLineEdit*> phoneRows[] = {{"Office :", MaskTelOff}, {"Ext. :", DBEExt},
                                                          {"Fax :", MaskFax},       {"Cellular :", MaskCel},
                                                          {"Pager :", MaskPage},    {"Home :", MaskHome}};
  for (const auto& [text, e] : phoneRows)
    phoneForm->addRow(buddyLabel(phones, QString::fromLatin1(text), e), e);
  PageControl->addTab(client, QStringLiteral("Client"));
  PageControl->addTab(phones, QStringLiteral("Telephone"));

  NoteG = new widgets::RichMemo(this);
  NoteG->setObjectName("NoteG");
  NoteG->setAccessibleName(QStringLiteral("General note"));
  NoteG->setMaxLength(kNoteLimit);
  NoteG->hide();

  BSave = namedButton(this, "BSave", QStringLiteral("&Save"));
  B_Print = namedButton(this, "B_Print", QStringLiteral("&Print"));
  B_Prev = namedButton(this, "B_Prev", QStringLiteral("Pre&view"));
  B_Note = namedButton(this, "B_Note", QStringLiteral("&Note"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&Close"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BSave, B_Print, B_Prev, B_Note}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(Commands->btHelp);
  buttons->addWidget(B_Exit);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  using widgets::EditOptions;
  const EditOptions upper{false, true}, capital{true, false}, both{true, true};
  widgets::bindEdit(DBENumb, DataSourceClient, "NUMB", upper);
  widgets::bindEdit(DBELName, DataSourceClient, "L_NAME", capital);
  widgets::bindEdit(DBEFName, DataSourceClient, "F_NAME", capital);
  widgets::bindEdit(DBEFunction, DataSourceClient, "FUNCTION", capital);
  widgets::bindEdit(DBEAdress, DataSourceClient, "ADRESS", capital);
  widgets::bindEdit(DBECity, DataSourceClient, "CITY", capital);
  widgets::bindEdit(DBEEtat, DataSourceClient, "ETAT", capital);
  widgets::bindEdit(DBECountry, DataSourceClient, "COUNTRY", capital);
  widgets::bindEdit(DBECP, DataSourceClient, "CP", both);
  widgets::bindEdit(DBEEmail, DataSourceClient, "EMAIL");
  widgets::bindEdit(DBEExt, DataSourceClient, "PHONE_EXT");
  for (const auto& [e, field] : {std::pair{MaskTelOff, "PHONE_OFFI"}, std::pair{MaskFax, "PHONE_FAX"},
                                 std::pair{MaskHome, "PHONE_HOME"}, std::pair{MaskCel, "PHONE_CEL"},
                                 std::pair{MaskPage, "PHONE_PAGE"}}) {
    // Each masked box starts with the shared MasqueTel mask. The "field" property records its
    // column, so setPhoneMask can find the box later by field name.
    e->setEditMask(appState().MasqueTel);
    e->setProperty("field", QString::fromLatin1(field));
    widgets::bindEdit(e, DataSourceClient, field);
  }
  widgets::bindMemo(NoteG, DataSourceClient, "NOTE_G");

  wwDBLookCopagny->setLookup(DataSourceCompagny,
                             {{"CUST_NAME", "Company", 30}, {"ADRESS", "Address", 25}, {"CITY", "City", 15}},
                             "CUST_NUM");
  wwDBLookDepart->setLookup(DataSourceDepart, {{"DEPARTEMEN", "Workgroup", 30}, {"COMPAGNY", "Company", 30}},
                            "DEP_NO_AUT");
  // A workgroup is known by its number as well as by its name.
  wwDBLookDepart->lookupModel()->setNumberField(QStringLiteral("DAPART_NUM"));
  wwDBLookupLocation->setLookup(
      DataSourceLocation,
      {{"NO_LOC", "Number", 10}, {"LOCATION", "Workplace", 25}, {"COMPAGNY", "Company", 30}}, "LOC_NO_AUT");
  for (widgets::LookupCombo* p : {wwDBLookCopagny, wwDBLookDepart, wwDBLookupLocation}) {
    p->installEventFilter(this);
    // The pickers show the person's values, not the first column of a row.
    connect(
        p->lookupModel(), &QAbstractItemModel::modelReset, this, [this] { showPickerTexts(); },
        Qt::QueuedConnection);
    connect(p, &widgets::LookupCombo::closeUp, this, [this, p] { pickIfChanged(p); });
  }

  // Field changes made while FormShow loads the row arrive before started_ is set, so only the
  // user's edits set modified_.
  connect(DataSourceClient, &widgets::DataLink::fieldChanged, this, [this] {
    if (started_) modified_ = true;
  });
  connect(BSave, &QPushButton::clicked, this, &TClientFiche::BSaveClick);
  connect(Save1, &QAction::triggered, this, &TClientFiche::BSaveClick);
  connect(B_Print, &QPushButton::clicked, this, &TClientFiche::B_PrintClick);
  connect(Print1, &QAction::triggered, this, &TClientFiche::B_PrintClick);
  connect(B_Prev, &QPushButton::clicked, this, &TClientFiche::B_PrevClick);
  connect(Preview1, &QAction::triggered, this, &TClientFiche::B_PrevClick);
  connect(B_Note, &QPushButton::clicked, this, &TClientFiche::B_NoteClick);
  connect(B_Exit, &QPushButton::clicked, this, &TClientFiche::B_ExitClick);
  // File > Exit takes the close button's path: no half-edited row is left
  // in the shared table.
  connect(Exit1, &QAction::triggered, this, &TClientFiche::B_ExitClick);
  connect(wwCheckLocation, &QCheckBox::clicked, this, &TClientFiche::wwCheckLocationClick);
  connect(DBEEmail, &QLineEdit::editingFinished, this, &TClientFiche::DBEEmailExit);
  // The current tab's text turns dark blue and the other tabs go back to the default colour.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
    for (int i = 0; i < PageControl->count(); ++i)
      PageControl->tabBar()->setTabTextColor(i, i == page ? QColor(Qt::darkBlue) : QColor());
  });

  auto* keys = new widgets::WindowKeys(this);
  keys->setOnEscape([this] {
    // A key pressed in a password box marks both boxes, Escape too.
    QWidget* f = focusWidget();
    if (f == E_PASSWORD || f == E_Confirm_Pass) passwordChanged_ = true;
    B_ExitClick();
  });
  // Enter in the confirmation box moves on to the telephone page. Enter in the last phone box
  // moves back to the first page. This makes one loop through the card.
  keys->setOnEnter(E_Confirm_Pass, [this] {
    PageControl->setCurrentIndex(1);
    MaskTelOff->setFocus();
  });
  keys->setOnEnter(MaskHome, [this] {
    PageControl->setCurrentIndex(0);
    (isNewCard() ? DBENumb : DBELName)->setFocus();
  });
  resize(560, 600);
}

// The data links are child objects, deleted by the QWidget base after the dataset members are
// gone. The datasets drop their listeners before that happens.
TClientFiche::~TClientFiche() {
  for (xbase::Dataset* d : {&TClient, &TCompagny, &TDepart, &TLocation}) d->clearListeners();
}

void TClientFiche::closeTables() {
  closeCardLookups(lookups_);
  TClient.close();
}

// Any ModeFiche other than "M", an empty one included, counts as a new card.
bool TClientFiche::isNewCard() const { return appState().ModeFiche != u"M"; }

bool TClientFiche::LocalisationAll() const { return wwCheckLocation->isChecked(); }

// Only the box whose "field" property matches takes the new mask; an unknown field changes
// nothing. The value is read before the mask changes and written back after, so a mask switch does
// not lose the number.
void TClientFiche::setPhoneMask(const QString& field, const QString& mask) {
  for (widgets::MaskedLineEdit* e : {MaskTelOff, MaskFax, MaskHome, MaskCel, MaskPage}) {
    if (e->property("field").toString() != field) continue;
    const QString value = e->value();
    e->setEditMask(mask);
    e->setValue(value);
  }
}

void TClientFiche::loadReportTemplate(const QString& path) { templatePath_ = path; }

// Reopens the clients table from the CheminData folder and leaves it on the first row of the given
// order. It returns whether the whole attempt succeeded.
bool TClientFiche::openTable(const QString& tag) {
  const QString folder = appState().CheminData;
  return shell::succeeded(schema::attempt([&] {
    TClient.close();
    TClient.setDatabasePath(folder);
    TClient.setTableName(QStringLiteral("clients"));
    TClient.open();
    TClient.setIndexTag(tag);  // on the order's first row
  }));
}

// Opens the table in CLI_NU order and moves it to NoClientChoisi, using the shared search options.
void TClientFiche::prepareForMenu(int) {
  const shell::AppState& s = appState();
  if (!openTable(QStringLiteral("CLI_NU"))) return;
  shell::succeeded(locatePerson(TClient, s.NoClientChoisi, s.OptionsRecherche));
}

void TClientFiche::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

// Resets the per-show state and moves the table into append or edit. It opens the lookups filtered
// by the person's company, clears the pickers and passwords, and only then sets started_. This
// order keeps the loading from counting as an edit.
void TClientFiche::FormShow() {
  shell::AppState& s = appState();
  closing_ = false;
  started_ = false;
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  shell::TChoisirLangue::SetLangue(s.NoLangue, kCardKind, this);
  marks_.hideAll();
  PageControl->setCurrentIndex(0);
  const bool isNew = isNewCard();
  // A user registering himself finds the table of the folder in use.
  const bool fromLogin = s.EcranAppelant == QLatin1String(windowName::Login);
  // When the login window is the caller, the table is always reopened from the folder. Otherwise
  // an open table is reused as the list left it.
  const bool ready = (!fromLogin && TClient.isOpen()) || openTable(QStringLiteral("CLI_NU"));
  if (!ready || !shell::succeeded(schema::attempt([&] {
        if (isNew) {
          TClient.append();
        } else {
          TClient.edit();
          // opened_ keeps the row as it was stored when editing began. saveCard and reload use it
          // to notice changes made elsewhere.
          opened_ = schema::readStoredRow(TClient);
        }
      }))) {
    // Nothing to edit: the card only closes.
    closing_ = true;
    // The close is queued and closing_ is set, so closeEvent skips mayClose. Nothing was started,
    // so there is nothing to confirm.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  {
    QSignalBlocker block(wwCheckLocation);
    wwCheckLocation->setChecked(s.LocalisationAll);
  }
  // The workgroup and workplace lookups are filtered by the row's COMP_NUMB. LocalisationAll
  // decides how the workplaces are filtered.
  shell::succeeded(openCardLookups(s.CheminData, lookups_, TClient.text("COMP_NUMB"), s.LocalisationAll));
  reloadPickers();
  // With the last picks forgotten, the first choice in each picker counts as a change.
  // selectValue({}) leaves each picker with no chosen row.
  picked_.clear();
  for (widgets::LookupCombo* p : {wwDBLookCopagny, wwDBLookDepart, wwDBLookupLocation}) p->selectValue({});
  // An existing person shows the placeholder instead of a stored password; a new one shows empty
  // boxes. The text is set with signals blocked, so passwordChanged_ stays false.
  const QString password = isNew ? QString() : QString::fromLatin1(kPasswordPlaceholder);
  showPassword(password);
  started_ = true;
  showPickerTexts();
  // The workgroup and workplace pickers are shown for a new card. For an existing person they are
  // shown only when isOtherCompany does not flag COMP_NUMB.
  showPlacePickers(isNew || !isOtherCompany(TClient.text("COMP_NUMB")));
  modified_ = false;
  passwordChanged_ = false;
  // Role 'C' gets no note button.
  B_Note->setVisible(s.role() != u'C');
  (isNew ? DBENumb : DBELName)->setFocus();
}

// Before started_ all three pickers are emptied. After that each picker shows text built from the
// row's columns. A picker that has focus is skipped unless it is the one just picked, so what the
// user is typing is not overwritten. For example, an empty COMPAGNY leaves the company picker
// blank. The workplace text needs either OFFICE_NUM or OFFICE_NAM to be non-empty.
void TClientFiche::showPickerTexts(const widgets::LookupCombo* picked) {
  if (!started_) {
    for (widgets::LookupCombo* p : {wwDBLookCopagny, wwDBLookDepart, wwDBLookupLocation}) p->setEditText({});
    return;
  }
  // A picker left a moment ago is told of its choice once the event loop
  // runs: the one the user is in may already hold what he types.
  const auto show = [picked](widgets::LookupCombo* p, const QString& text) {
    if (p != picked && p->hasFocus()) return;
    p->setEditText(text);
  };
  const xbase::Dataset& c = TClient;
  show(wwDBLookCopagny, xbase::textWithoutPadding(c, "COMPAGNY").isEmpty()
                            ? QString()
                            : companyText(c.text("COMPAGNY"), c.text("ADRESS"), c.text("CITY")));
  show(wwDBLookDepart, xbase::textWithoutPadding(c, "DEPARTEMEN").isEmpty()
                           ? QString()
                           : workgroupText(c.text("DEPARTEMEN"), c.text("DEP_COMP")));
  show(wwDBLookupLocation, xbase::textWithoutPadding(c, "OFFICE_NUM").isEmpty() &&
                                   xbase::textWithoutPadding(c, "OFFICE_NAM").isEmpty()
                               ? QString()
                               : workplaceText(xbase::textWithoutPadding(c, "OFFICE_NUM"),
                                               c.text("OFFICE_NAM"), c.text("OFFICE_COM")));
}

// Hides or shows the workgroup and workplace pickers together with their captions and the check
// box. Hiding also clears their mandatory marks, so no mark points at a field the user cannot see.
void TClientFiche::showPlacePickers(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{wwDBLookDepart, wwDBLookupLocation, L_Depart, L_Location,
                                                    wwCheckLocation})
    w->setVisible(shown);
  if (!shown) {
    marks_.setShown(wwDBLookDepart, false);
    marks_.setShown(wwDBLookupLocation, false);
  }
}

// Filters the place lookups again by the row's current company and the check box, then reloads the
// pickers' lists at once.
void TClientFiche::refilterPlaces() {
  shell::succeeded(filterCardPlaces(lookups_, TClient.text("COMP_NUMB"), wwCheckLocation->isChecked()));
  reloadPickers();
}

// The pickers list their rows now, not once the event loop runs: a pick
// may follow at once.
void TClientFiche::reloadPickers() {
  for (widgets::LookupCombo* p : {wwDBLookCopagny, wwDBLookDepart, wwDBLookupLocation})
    p->lookupModel()->reload();
}

// Acts only on a real new choice: after started_, with a value that is not empty and differs from
// the last one picked there. Otherwise only the texts are restored. For example, choosing the same
// company twice runs the company handler once. Pending edits are written to the row first; if that
// fails, nothing is picked.
void TClientFiche::pickIfChanged(widgets::LookupCombo* p) {
  const QString value = p->value();
  if (!started_ || value.isEmpty() || picked_.value(p) == value) {
    showPickerTexts(p);
    return;
  }
  picked_[p] = value;
  // What was typed before the pick reaches the row first, as when the focus
  // moves to the picker.
  if (!shell::succeeded(schema::attempt([this] { DataSourceClient->updateRecord(); }))) return;
  if (p == wwDBLookCopagny)
    wwDBLookCopagnyCloseUp();
  else if (p == wwDBLookDepart)
    wwDBLookDepartCloseUp();
  else
    wwDBLookupLocationCloseUp();
}

// When pickCompany asks for the pickers to be hidden, the place pickers go and no address question
// is asked. Otherwise the pickers are shown and the company's address is copied into the row if
// the user agrees. The places are then filtered for the new company. The text is shown again at
// the end, because the company text reads the row's ADRESS and CITY, which the copy may have
// changed.
void TClientFiche::wwDBLookCopagnyCloseUp() {
  CompanyPick pick;
  if (!shell::succeeded(schema::attempt([&] { pick = pickCompany(TClient, TCompagny); }))) return;
  showPickerTexts(wwDBLookCopagny);
  if (pick.hidePickers) {
    showPlacePickers(false);
    return;
  }
  showPlacePickers(true);
  if (pick.askAddress && platform::dialogs().question(QString::fromLatin1(kAddressQuestion), {}))
    shell::succeeded(schema::attempt([&] { copyCompanyAddress(TClient, TCompagny); }));
  refilterPlaces();
  showPickerTexts(wwDBLookCopagny);
}

void TClientFiche::wwDBLookDepartCloseUp() {
  shell::succeeded(schema::attempt([&] { pickWorkgroup(TClient, TDepart); }));
  showPickerTexts(wwDBLookDepart);
}

void TClientFiche::wwDBLookupLocationCloseUp() {
  shell::succeeded(schema::attempt([&] { pickWorkplace(TClient, TLocation); }));
  showPickerTexts(wwDBLookupLocation);
}

// The choice is stored in the app state, so the next FormShow starts with it. The places are
// refiltered only after started_; during FormShow the check box is set with its signals blocked.
void TClientFiche::wwCheckLocationClick() {
  appState().LocalisationAll = wwCheckLocation->isChecked();
  if (started_) refilterPlaces();
}

// Runs when editing of the email box finishes. An empty address passes; an invalid one only brings
// up a notice and does not block leaving the field.
void TClientFiche::DBEEmailExit() {
  const QString address = DBEEmail->text().trimmed();
  if (!address.isEmpty() && !shell::EmailAddressIsValid(address))
    platform::dialogs().information(QString::fromLatin1(kEmailInvalidMessage));
}

// Enter and Return are left out of the password check because they move the focus on (see the
// constructor's key setup), so they do not count as changing the password. Select-all on focus is
// queued so it runs after the box's own focus handling. A focus loss caused by the picker's own
// drop-down opening is ignored. The queued pick is skipped while the drop-down is visible, because
// closeUp handles that case.
bool TClientFiche::eventFilter(QObject* o, QEvent* e) {
  const bool passwordBox = o == E_PASSWORD || o == E_Confirm_Pass;
  if (passwordBox && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) passwordChanged_ = true;
  } else if (passwordBox && e->type() == QEvent::FocusIn) {
    auto* box = static_cast<QLineEdit*>(o);
    QTimer::singleShot(0, box, &QLineEdit::selectAll);
  } else if (e->type() == QEvent::FocusOut &&
             static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
    // Typing in a picker and leaving it picks the row found, as a choice in
    // its drop-down does; the box has taken that row once its own handling ran.
    if (auto* p = qobject_cast<widgets::LookupCombo*>(o))
      QTimer::singleShot(0, this, [this, p] {
        if (!p->view()->isVisible()) pickIfChanged(p);
      });
  }
  return QWidget::eventFilter(o, e);
}

void TClientFiche::showPassword(const QString& text) {
  for (QLineEdit* box : {E_PASSWORD, E_Confirm_Pass}) {
    const QSignalBlocker block(box);
    box->setText(text);
  }
}

// The save and close checks receive both texts and whether the user touched either box.
PasswordBoxes TClientFiche::boxes() const {
  return {E_PASSWORD->text(), E_Confirm_Pass->text(), passwordChanged_};
}

// Switches to the first page, where the marks live. It writes pending edits and capitalises the
// first letter of the name and address fields, then shows a mark beside each missing mandatory
// field. It returns false only when writing the row fails.
bool TClientFiche::setMarks(Marks& marks) {
  PageControl->setCurrentIndex(0);
  // What leaving the edits does, whether or not the focus left them.
  const auto passed = schema::attempt([this] {
    DataSourceClient->updateRecord();
    for (const char* field : {"L_NAME", "F_NAME", "FUNCTION", "ADRESS", "CITY", "ETAT", "COUNTRY", "CP"}) {
      const QString value = TClient.text(field);
      const QString capital = widgets::capitalizeFirst(value);
      if (capital != value) TClient.setText(field, capital);
    }
  });
  if (!shell::succeeded(passed)) return false;
  marks = mandatoryMarks(TClient);
  marks_.hideAll();
  marks_.setShown(DBELName, marks.nom);
  marks_.setShown(DBEFName, marks.prenom);
  marks_.setShown(wwDBLookCopagny, marks.compa);
  marks_.setShown(wwDBLookDepart, marks.groupe);
  marks_.setShown(wwDBLookupLocation, marks.lieu);
  return true;
}

// The card's texts must be storable and the row must be written before saveCard runs. Nothing to
// save returns true and leaves the focus where it is. A refusal shows the reason. A save clears
// both change flags. A row changed elsewhere offers a reload and counts as not saved. Every case
// except the first ends with the focus in the password box.
bool TClientFiche::save() {
  if (!widgets::textsStorable(this)) return false;
  Marks marks;
  if (!setMarks(marks)) return false;
  shell::AppState& s = appState();
  shell::TableLoginStore store(s.CheminData);
  const auto result = saveCard(s, TClient, store, boxes(), modified_, &opened_);
  if (!shell::succeeded(result)) return false;
  bool saved = true;
  switch (result->kind) {
    case SaveResult::Nothing:
      return true;
    case SaveResult::Refused:
      platform::dialogs().information(result->message);
      saved = false;
      break;
    case SaveResult::Saved:
      modified_ = false;
      passwordChanged_ = false;
      break;
    case SaveResult::ChangedElsewhere:
      saved = false;
      if (shell::offerReload(this, QStringLiteral("person"), result->changes)) reload();
      break;
  }
  E_PASSWORD->setFocus();
  return saved;
}

// Reloads the edited row against opened_. After a reload the picks, the picker texts, the place
// pickers and the placeholder password follow the stored row, and both change flags are cleared.
void TClientFiche::reload() {
  if (!shell::succeeded(schema::reloadEdited(TClient, opened_))) return;
  picked_.clear();
  showPickerTexts();
  showPlacePickers(!isOtherCompany(TClient.text("COMP_NUMB")));
  showPassword(QString::fromLatin1(kPasswordPlaceholder));
  modified_ = false;
  passwordChanged_ = false;
}

void TClientFiche::BSaveClick() {
  if (started_) save();
}

// Cancels the edit through cancelCard. With reorder, the table goes back to LFCNU_NAME order and
// onto NoClientChoisi, so the list stands on that person. An empty NoClientChoisi only changes the
// order.
void TClientFiche::cancelAndReturn(bool reorder) {
  shell::AppState& s = appState();
  shell::succeeded(cancelCard(s, TClient));
  if (!reorder || !TClient.isOpen()) return;
  shell::succeeded(schema::attempt([&] {
    TClient.setIndexTag(QStringLiteral("LFCNU_NAME"));
    if (!s.NoClientChoisi.isEmpty())
      TClient.locate({"CLIENT_NUM"}, {s.NoClientChoisi}, {s.OptionsRecherche, false});
  }));
}

// A card that never started closes freely. Otherwise the marks are refreshed and personCloseStep
// picks one of four paths. Returning false keeps the card open.
bool TClientFiche::mayClose() {
  if (!started_) return true;
  Marks marks;
  if (!setMarks(marks)) return false;
  platform::Dialogs& d = platform::dialogs();
  switch (personCloseStep(isNewCard(), changed(), marks)) {
    case PersonCloseStep::Close:
      cancelAndReturn(false);
      return true;
    case PersonCloseStep::StayWithRedX:
      d.information(QString::fromLatin1(kRedXMessage));
      return false;
    case PersonCloseStep::AskQuitUnsaved:
      if (!d.question(QString::fromLatin1(kQuitUnfinishedQuestion), {})) return false;
      cancelAndReturn(true);
      return true;
    case PersonCloseStep::AskSave: {
      if (!d.question(QString::fromLatin1(kSaveBeforeQuitQuestion), {})) {
        cancelAndReturn(true);
        return true;
      }
      // Agreeing to save while the two password boxes disagree leads to one more question instead:
      // leave without saving, or stay.
      if (closeNeedsDifferQuestion(boxes())) {
        if (!d.question(QString::fromLatin1(kQuitDifferingQuestion), {})) return false;
        cancelAndReturn(true);
        return true;
      }
      // Read before save(), because saveCard receives the app state whose ModeFiche isNewCard
      // reads.
      const bool changedPerson = !isNewCard();
      if (!save()) return false;
      // Saved: leaving the edit drops nothing, and the list stands on him.
      cancelAndReturn(changedPerson);
      return true;
    }
  }
  return true;
}

// close() triggers closeEvent, so the exit button goes through the same checks as any other close.
void TClientFiche::B_ExitClick() { close(); }

void TClientFiche::closeEvent(QCloseEvent* e) {
  // closing_ is set only when FormShow failed, and then the card closes without asking anything.
  if (!closing_ && !mayClose()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
  FormClose();
}

// An edit still open after started_ is cancelled, so no half-edited row stays in the shared table.
// The lookups are then closed. Role 'C' goes back to the login or main window. A caller outside
// the listed windows gets no window shown.
void TClientFiche::FormClose() {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  if (started_ && TClient.isOpen() && TClient.state() != xbase::DatasetState::Browse)
    shell::succeeded(cancelCard(s, TClient));
  started_ = false;
  closeCardLookups(lookups_);
  const QString caller = s.EcranAppelant;
  const bool toLogin = caller == QLatin1String(windowName::Login);
  // The people list is never shown to a requester.
  if (s.role() == u'C') {
    shell::showWindow(toLogin ? windowName::Login : windowName::Main);
    return;
  }
  if (toLogin) {
    shell::showWindow(windowName::Login);
    return;
  }
  for (const char* back : {windowName::Main, windowName::EmailSelect, windowName::ClientRequestNew,
                           windowName::AdminSeeRequestDet, windowName::SHC_REQ})
    if (caller == QLatin1String(back)) shell::showWindow(windowName::AdminClient1er);
}

// The note editor's caption is built from the first name, last name and company, with padding
// removed, for example "General note about the client :  Ann Lee (Acme)".
void TClientFiche::B_NoteClick() {
  if (!started_) return;
  NoteG->setEditorCaption(QStringLiteral("General note about the client :  %1 %2 (%3)")
                              .arg(xbase::textWithoutPadding(TClient, "F_NAME"),
                                   xbase::textWithoutPadding(TClient, "L_NAME"),
                                   xbase::textWithoutPadding(TClient, "COMPAGNY")));
  NoteG->setEditorWidth(630);
  NoteG->openEditor();
}

// Same steps as the list's report, but with the card's screen kind. The report source wraps the
// clients table as it is now.
bool TClientFiche::prepareReport() {
  templatePath_.clear();
  shell::TChoisirLangue::SetLangue(appState().NoLangue, kCardKind, this);
  const QFileInfo where(templatePath_);
  if (!report::loadTemplate(frReport1, where.path(), where.fileName(),
                            [](const QString& text) { platform::dialogs().error(text); }))
    return false;
  reportSource_ = std::make_unique<report::DatasetSource>(TClient);
  bindPeople(frReport1, *reportSource_, appState());
  return true;
}

// Pending edits are written first. If anything changed, the user must agree to save and the save
// must succeed before printing. Declining cancels the print. The report source is released
// afterwards whether or not a report was shown.
void TClientFiche::printCard(bool preview) {
  if (!started_) return;
  if (!shell::succeeded(schema::attempt([this] { DataSourceClient->updateRecord(); }))) return;
  if (changed()) {
    if (!platform::dialogs().question(QString::fromLatin1(kSaveBeforePrintQuestion), {})) return;
    if (!save()) return;
  }
  if (prepareReport()) showReport(frReport1, this, preview);
  reportSource_.reset();
}

void TClientFiche::B_PrintClick() { printCard(false); }
void TClientFiche::B_PrevClick() { printCard(true); }

}  // namespace velm::directory
