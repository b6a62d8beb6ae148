/*
 * Adds, modifies or deletes one service, or creates the organisation's first service, on
 * TableService, the dataset that the service list also shows. Each showing turns
 * appState().ModeEdition into mode_, opens the services table, fills the card and only then sets
 * prepared_. The Save, OK and Cancel buttons and the close event all branch on mode_. While
 * VerifierFermeture is set and closing_ is not, closeEvent blocks any close that would lose an
 * edit or leave a new card half filled; finish() sets the flags so the close goes through
 * unchecked.
 */
#include "services/ui/TServices_2.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "directory/ui/Controls.h"
#include "platform/dialogs.h"
#include "schema/datafolder.h"
#include "services/FirstRun.h"
#include "services/ServiceTables.h"
#include "services/ui/Controls.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/editmask.h"
#include "widgets/hints.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/mailhelp.h"
#include "widgets/storabletext.h"
#include "widgets/windowkeys.h"
#include "xbase/table.h"

namespace velm::services {

using directory::namedButton;
using shell::appState;

namespace {

// The wait cursor for as long as it lives.
struct WaitCursor {
  // Both creation and removal hold one inside a block that ends before any message box, so the
  // cursor is restored even on failure and never stays over a question.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TServices_2::TServices_2(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Services_2);
  // The list's grid binds to this link, so both windows follow TableService's cursor.
  DataSourceService = new widgets::DataLink(&TableService, this);

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  Save1 = file->addAction(QStringLiteral("&Save"));
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("E&xit"));
  // Help (F1), language, about, minimise and the hint bar, as every module window.
  Commands = new shell::ModuleCommands(this, menus);

  L_Titre = headingLabel(this, "L_Titre");

  E_Descrip = namedEdit(this, "E_Descrip", QStringLiteral("Service name"));
  E_Descrip->setMaxLength(40);
  E_Code = namedEdit(this, "E_Code", QStringLiteral("Service code"));
  E_Code->setMaxLength(3);
  DBLookupComboCompagny = new widgets::LookupCombo(this);
  DBLookupComboCompagny->setObjectName("DBLookupComboCompagny");
  DBLookupComboCompagny->setAccessibleName(QStringLiteral("Company providing the service"));
  DBLookupComboCompagny->setMinimumContentsLength(36);
  companyLink_ = new widgets::DataLink(&companies_, this);
  // Companies come from comp_cli. A choice is stored as CUST_NUM, while the drop-down shows the
  // name and city columns.
  DBLookupComboCompagny->setLookup(companyLink_,
                                   {{QStringLiteral("CUST_NAME"), QStringLiteral("Company"), 30},
                                    {QStringLiteral("CITY"), QStringLiteral("City"), 20}},
                                   QStringLiteral("CUST_NUM"));
  // The closed combo reads "Name  ( City )": the name, two spaces, then the city in brackets.
  DBLookupComboCompagny->setShownText([this](int row) {
    const widgets::DatasetModel* m = DBLookupComboCompagny->lookupModel();
    return m->fieldValue(row, QStringLiteral("CUST_NAME")) + QStringLiteral("  ( ") +
           m->fieldValue(row, QStringLiteral("CITY")) + QStringLiteral(" )");
  });
  // Takes the combo's place in modify and delete modes, where the company can no longer change.
  E_Comp = namedEdit(this, "E_Comp", QStringLiteral("Company providing the service"));
  E_Comp->setReadOnly(true);
  E_Adresse = namedEdit(this, "E_Adresse", QStringLiteral("Address"));
  E_City = namedEdit(this, "E_City", QStringLiteral("City"));
  E_CP = namedEdit(this, "E_CP", QStringLiteral("Zip code"));
  MaskTel = new widgets::MaskedLineEdit(this);
  MaskTel->setObjectName("MaskTel");
  MaskTel->setAccessibleName(QStringLiteral("Telephone"));
  MaskFax = new widgets::MaskedLineEdit(this);
  MaskFax->setObjectName("MaskFax");
  MaskFax->setAccessibleName(QStringLiteral("Fax"));
  // What the company gives the service is shown, never typed.
  for (QLineEdit* e :
       {E_Adresse, E_City, E_CP, static_cast<QLineEdit*>(MaskTel), static_cast<QLineEdit*>(MaskFax)})
    e->setReadOnly(true);
  DBCheckFacturable = new QCheckBox(QStringLiteral("Billable requests"), this);
  DBCheckFacturable->setObjectName("DBCheckFacturable");
  DBCheckFacturable->setAccessibleName(QStringLiteral("Billable requests"));

  auto* company = new QHBoxLayout;
  company->addWidget(DBLookupComboCompagny, 1);
  company->addWidget(E_Comp, 1);
  auto* form = new QFormLayout;
  const auto addRow = [&](const char* text, QWidget* field, QLayout* row = nullptr) {
    auto* label = new QLabel(QString::fromLatin1(text), this);
    label->setBuddy(field);
    if (row)
      form->addRow(label, row);
    else
      form->addRow(label, field);
  };
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(E_Descrip, 1);
  // Each red X sits beside its field, and marks_ shows or hides it field by field.
  XDescrip = marks_.attach(E_Descrip, "XDescrip");
  nameRow->addWidget(XDescrip);
  auto* codeRow = new QHBoxLayout;
  codeRow->addWidget(E_Code);
  XCode = marks_.attach(E_Code, "XCode");
  codeRow->addWidget(XCode);
  codeRow->addStretch();
  XCompa = marks_.attach(DBLookupComboCompagny, "XCompa");
  company->addWidget(XCompa);
  addRow("Service name :", E_Descrip, nameRow);
  addRow("Code :", E_Code, codeRow);
  addRow("Company :", DBLookupComboCompagny, company);
  addRow("Address :", E_Adresse);
  addRow("City :", E_City);
  addRow("Zip code :", E_CP);
  addRow("Telephone :", MaskTel);
  addRow("Fax :", MaskFax);
  form->addRow(DBCheckFacturable);

  BSave = namedButton(this, "BSave", QStringLiteral("&Save"));
  B_OK1 = namedButton(this, "B_OK1", QStringLiteral("O&K"));
  BExit = namedButton(this, "BExit", QStringLiteral("&Cancel"));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("C&lose"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BSave);
  buttons->addStretch();
  buttons->addWidget(B_OK1);
  buttons->addWidget(BExit);
  buttons->addWidget(Commands->btHelp);
  buttons->addWidget(Commands->btMinimize);
  buttons->addWidget(B_Exit);
  StatusBar = Commands->StatusBar;
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(L_Titre);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  widgets::setHint(BSave, QStringLiteral("| Save the service."));
  widgets::setHint(B_OK1, QStringLiteral("| Close the card."));
  widgets::setHint(BExit, QStringLiteral("| Close without saving."));
  widgets::setHint(E_Code,
                   QStringLiteral("| One to three letters or digits; they name the service's tables."));

  // Each edit passes through typedCode and the cursor goes back to its index, so correcting the
  // middle of a code does not jump to the end.
  connect(E_Code, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int cursor = E_Code->cursorPosition();
    E_Code->setText(typedCode(text));
    E_Code->setCursorPosition(cursor);
  });
  widgets::capitalizeOnLeave(E_Descrip);
  connect(DBLookupComboCompagny, &QComboBox::activated, this, &TServices_2::DBLookupComboCompagnyCloseUp);
  // A drop-down closed without a change leaves the shown company as it was; activation and a
  // changed close-up both fill the address fields.
  connect(DBLookupComboCompagny, &widgets::LookupCombo::closeUp, this, [this](bool changed) {
    if (changed) DBLookupComboCompagnyCloseUp();
  });
  connect(BSave, &QPushButton::clicked, this, &TServices_2::BSaveClick);
  connect(Save1, &QAction::triggered, this, &TServices_2::BSaveClick);
  connect(B_OK1, &QPushButton::clicked, this, &TServices_2::B_OK1Click);
  connect(BExit, &QPushButton::clicked, this, &TServices_2::BExitClick);
  connect(B_Exit, &QPushButton::clicked, this, &QWidget::close);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  new widgets::WindowKeys(this);
}

TServices_2::~TServices_2() {
  // DataSourceService and the list's grid listen to this member dataset, so its listeners are
  // cleared before it is destroyed.
  TableService.clearListeners();
  // The link goes before the dataset it listens to.
  delete companyLink_;
}

schema::Outcome TServices_2::openServices() {
  // Does nothing while the table is open on the current data folder. Otherwise it reopens the
  // table there, on the SER_NAM_CO index, at its first row. openedFolder_ is set last, so a
  // failure partway leaves it stale and the next call tries again.
  return schema::attempt([this] {
    const QString folder = appState().CheminData;
    if (TableService.isOpen() && openedFolder_ == folder) return;
    TableService.close();
    TableService.setDatabasePath(folder);
    TableService.setTableName(QStringLiteral("services"));
    TableService.open();
    TableService.setIndexTag(QStringLiteral("SER_NAM_CO"));
    TableService.first();
    openedFolder_ = folder;
  });
}

void TServices_2::setPhoneMask(const QString& field, const QString& mask) {
  // Any other field name is ignored.
  if (field == QLatin1String("PHONE_OFFI")) MaskTel->setEditMask(mask);
  if (field == QLatin1String("PHONE_FAX")) MaskFax->setEditMask(mask);
}

void TServices_2::offerFirstService() {
  const auto none = hasNoService(appState().CheminData);
  // Nothing is offered when the lookup failed or a service already exists.
  if (!none || !none.value()) return;
  if (!platform::dialogs().question(
          QStringLiteral("Your organisation has no service yet.\r\n\r\nWould you like to create the first "
                         "service now?"),
          {}))
    return;
  if (!shell::succeeded(openServices())) return;
  // Set before exec because FormShow reads ModeEdition to choose the card's mode.
  appState().ModeEdition = QStringLiteral("P");
  exec();
}

bool TServices_2::loadCompanies() {
  // Reloaded at each showing so that companies added meanwhile appear; the selection is cleared
  // even when loading failed.
  const auto loaded = schema::attempt([this] {
    companies_.close();
    companies_.setDatabasePath(appState().CheminData);
    companies_.setTableName(QStringLiteral("comp_cli"));
    companies_.open();
    companies_.setIndexTag(QStringLiteral("NAMECOMP"));
    DBLookupComboCompagny->lookupModel()->reload();
  });
  DBLookupComboCompagny->selectValue({});
  return shell::succeeded(loaded);
}

void TServices_2::showCompany(const Company* c) {
  // A null company clears all five fields.
  E_Adresse->setText(c ? c->address : QString());
  E_City->setText(c ? c->city : QString());
  E_CP->setText(c ? c->postalCode : QString());
  MaskTel->setValue(c ? c->phone : QString());
  MaskFax->setValue(c ? c->fax : QString());
}

void TServices_2::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TServices_2::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  shell::TChoisirLangue::SetLangue(s.NoLangue, 29);
  // prepared_ stays false until the card is filled. While it is false, Save is ignored, OK only
  // finishes and closeEvent checks nothing.
  prepared_ = false;
  closing_ = false;
  marks_.hideAll();
  StatusBar->clearMessage();
  s.VerifierFermeture = true;
  BExit->show();
  mode_ = cardMode(s.ModeEdition);
  if (!shell::succeeded(openServices())) {
    closing_ = true;  // nothing to work on: the card only closes
    return;
  }
  // The Temp folder name is appended straight to CheminData, so a data path "/data/app/" gives
  // "/data/app/Temp". If the folder cannot be created, the card stays unprepared and can only
  // close.
  const QString temp = s.CheminData + QStringLiteral("Temp");
  if (!QDir().mkpath(temp)) {
    platform::dialogs().error(
        QStringLiteral("Cannot create the folder,\r\n\r\n %1 \r\n").arg(QDir::toNativeSeparators(temp)));
    closing_ = true;
    return;
  }
  loadCompanies();
  // New and first-service modes pick a company in the combo; the other modes show the stored
  // company read-only in E_Comp.
  const bool isNew = mode_ == CardMode::New || mode_ == CardMode::First;
  DBLookupComboCompagny->setVisible(isNew);
  E_Comp->setVisible(!isNew);
  BSave->setVisible(mode_ != CardMode::Delete);
  E_Descrip->setReadOnly(mode_ == CardMode::Delete);
  DBCheckFacturable->setEnabled(mode_ != CardMode::Delete);
  QPalette title = L_Titre->palette();
  title.setColor(QPalette::WindowText, mode_ == CardMode::Delete ? widgets::fromBgr(0x2617d9) : Qt::black);
  L_Titre->setPalette(title);
  if (isNew) {
    E_Descrip->clear();
    E_Code->clear();
    E_Code->setEnabled(true);
    E_Code->setReadOnly(false);
    DBCheckFacturable->setChecked(false);
    showCompany(nullptr);
    shownCode_.clear();
    if (mode_ == CardMode::New) {
      setWindowTitle(QStringLiteral("Add a service"));
      E_Code->setFocus();
    } else {
      setWindowTitle(QStringLiteral("Create a first service"));
      BExit->hide();
      // Tables left under A01 (a removal cut short) must not hold the
      // installation up: the code is then the user's to choose.
      const auto taken = schema::attempt([&] { return codeRefusal(s.CheminData, kFirstServiceCode); });
      // The code is fixed only when the check ran and found no refusal; a failed check also leaves
      // the code to the user.
      if (taken && taken.value().isEmpty()) {
        E_Code->setText(kFirstServiceCode);
        E_Code->setEnabled(false);
        E_Descrip->setFocus();
      } else {
        E_Code->setFocus();
      }
    }
  } else {
    // An empty table gives nothing to modify or delete, so the card stays unprepared and can only
    // close.
    if (TableService.isEmpty()) {
      closing_ = true;
      return;
    }
    // Snapshot of the row as opened. modified() compares the fields with it, backToCode returns to
    // shownCode_, and postModified checks the stored row against opened_.
    shownCode_ = TableService.text("CODE_SER");
    shownName_ = TableService.text("SERVIC_NAM");
    shownBillable_ = TableService.text("FACTURABLE") == QLatin1String("T");
    shell::succeeded(schema::attempt([this] { opened_ = schema::readStoredRow(TableService); }));
    E_Descrip->setText(shownName_);
    E_Code->setText(shownCode_);
    E_Code->setEnabled(false);
    DBCheckFacturable->setChecked(shownBillable_);
    // The company's number and name are left empty: only its address fields are shown here, and
    // the name goes to E_Comp below.
    const Company row{{},
                      {},
                      TableService.text("CITY"),
                      TableService.text("ADRESSE"),
                      TableService.text("CP"),
                      TableService.text("PHONE_OFFI"),
                      TableService.text("PHONE_FAX")};
    showCompany(&row);
    if (mode_ == CardMode::Delete) {
      setWindowTitle(QStringLiteral("Delete the service"));
      L_Titre->setText(QStringLiteral("Would you like to delete this service?"));
      E_Comp->setText(TableService.text("COMPAGNY") + QStringLiteral("   (") + TableService.text("CITY") +
                      QStringLiteral(" )"));
      B_OK1->setFocus();
    } else {
      setWindowTitle(QStringLiteral("Modify the service"));
      E_Comp->setText(TableService.text("COMPAGNY") + QStringLiteral("     ( ") + TableService.text("CITY") +
                      QStringLiteral(" )"));
      E_Descrip->setFocus();
    }
  }
  // In delete mode the heading stays the deletion question.
  if (mode_ != CardMode::Delete) L_Titre->setText(windowTitle());
  prepared_ = true;
}

void TServices_2::DBLookupComboCompagnyCloseUp() {
  // An index of -1 (nothing chosen) or out of range clears the address fields. The companies table
  // spells two field names ADRESS and PHONE_OFF, unlike the services table.
  const int i = DBLookupComboCompagny->currentIndex();
  const widgets::DatasetModel* m = DBLookupComboCompagny->lookupModel();
  const auto field = [&](const char* f) { return m->fieldValue(i, QLatin1String(f)); };
  const Company row{field("CUST_NUM"), field("CUST_NAME"), field("CITY"),     field("ADRESS"),
                    field("CP"),       field("PHONE_OFF"), field("PHONE_FAX")};
  showCompany(i >= 0 && i < m->rowCount() ? &row : nullptr);
  E_Descrip->setFocus();
}

bool TServices_2::checkMarks() {
  // Every mark is hidden first, then only the fields cardMarks flags are shown; the result is true
  // when none is shown.
  marks_.hideAll();
  const CardMarks m = cardMarks(E_Descrip->text(), DBLookupComboCompagny->currentText(), E_Code->text());
  marks_.setShown(E_Descrip, m.name);
  marks_.setShown(DBLookupComboCompagny, m.company);
  marks_.setShown(E_Code, m.code);
  return !m.any();
}

bool TServices_2::create() {
  shell::AppState& s = appState();
  const int i = DBLookupComboCompagny->currentIndex();
  // Without a company in the list there is nothing to create, and the method returns false with no
  // message.
  if (i < 0 || i >= DBLookupComboCompagny->lookupModel()->rowCount()) return false;
  // The code and the name are trimmed, the name's first letter is capitalized, and the Windows
  // user and computer name are recorded with them.
  NewService service{E_Code->text().trimmed(),
                     widgets::capitalizeFirst(E_Descrip->text().trimmed()),
                     DBLookupComboCompagny->lookupModel()->fieldValue(i, QStringLiteral("CUST_NUM")),
                     DBCheckFacturable->isChecked(),
                     s.UsagerWindows,
                     s.NomOrdinateur};
  schema::RuleResult<CreateResult> r = CreateResult{};
  {
    WaitCursor wait;
    StatusBar->showMessage(QStringLiteral("Creating service, please wait..."));
    // The repaint draws the message at once, since createService runs without returning to the
    // event loop.
    StatusBar->repaint();
    r = createService(TableService, s.CheminData, service);
    StatusBar->clearMessage();
  }
  if (!shell::succeeded(r)) return false;
  // A refused code reopens the code field with its mark, even in first-service mode where the
  // field was disabled.
  if (!r->created) {
    platform::dialogs().information(r->refusal);
    marks_.setShown(E_Code, true);
    E_Code->setEnabled(true);
    E_Code->setFocus();
    return false;
  }
  // Once created, the card stays open on the new service in modify mode.
  switchToModify();
  return true;
}

void TServices_2::switchToModify() {
  shell::AppState& s = appState();
  // Cleared because the card is now saved, so it closes without its checks until the next showing
  // sets the flag again.
  s.VerifierFermeture = false;
  s.ModeEdition = QStringLiteral("M");
  mode_ = CardMode::Modify;
  // Reads the row TableService is on after createService, as a modify showing would.
  shownCode_ = TableService.text("CODE_SER");
  shownName_ = TableService.text("SERVIC_NAM");
  shownBillable_ = TableService.text("FACTURABLE") == QLatin1String("T");
  shell::succeeded(schema::attempt([this] { opened_ = schema::readStoredRow(TableService); }));
  E_Descrip->setText(shownName_);
  E_Code->setEnabled(false);
  E_Comp->setText(TableService.text("COMPAGNY") + QStringLiteral("     ( ") + TableService.text("CITY") +
                  QStringLiteral(" )"));
  E_Comp->show();
  DBLookupComboCompagny->hide();
  BExit->show();
  setWindowTitle(QStringLiteral("Modify the service"));
  L_Titre->setText(windowTitle());
}

bool TServices_2::modified() const {
  // False outside modify mode and before the card is filled; leading or trailing spaces alone do
  // not count as a change.
  return mode_ == CardMode::Modify && prepared_ &&
         (E_Descrip->text().trimmed() != shownName_.trimmed() ||
          DBCheckFacturable->isChecked() != shownBillable_);
}

bool TServices_2::postModified() {
  const QString name = widgets::capitalizeFirst(E_Descrip->text().trimmed());
  const bool billable = DBCheckFacturable->isChecked();
  // The service is found again by its code in case the cursor has moved; a row removed meanwhile
  // fails as NotFound. saveUnlessChanged posts only while the stored row still matches opened_,
  // and its result lists the fields that differ.
  const auto posted = schema::attempt([&] {
    xbase::LocateOptions o;
    o.caseInsensitive = true;
    if (!TableService.locate({"CODE_SER"}, {shownCode_}, o))
      throw xbase::Error(xbase::ErrorCode::NotFound,
                         "the service " + shownCode_.toStdString() + " no longer exists");
    return schema::saveUnlessChanged(TableService, opened_, [&] {
      TableService.setText("SERVIC_NAM", name);
      TableService.setLogical("FACTURABLE", billable);
      TableService.post();
    });
  });
  // On a failure or a conflict, any pending edit is cancelled so the table is back in browse
  // state.
  if (!posted || posted->any()) {
    shell::succeeded(schema::attempt([this] {
      if (TableService.state() != xbase::DatasetState::Browse) TableService.cancel();
    }));
    if (!shell::succeeded(posted)) return false;
    const std::map<std::string, QString> captions = {{"SERVIC_NAM", QStringLiteral("Service name")},
                                                     {"FACTURABLE", QStringLiteral("Billable requests")}};
    // Reloaded, the card shows the service as stored now.
    if (shell::offerReload(this, QStringLiteral("service"), posted.value(), captions) &&
        shell::succeeded(schema::attempt([this] { opened_ = schema::readStoredRow(TableService); }))) {
      shownName_ = TableService.text("SERVIC_NAM");
      shownBillable_ = TableService.text("FACTURABLE") == QLatin1String("T");
      E_Descrip->setText(shownName_);
      DBCheckFacturable->setChecked(shownBillable_);
    }
    // A conflict returns false whether or not the user reloads, so callers keep the card open.
    return false;
  }
  // After a save the snapshot takes the saved values, so modified() is false again, and the
  // service is recorded in the app state.
  shownName_ = name;
  shownBillable_ = billable;
  E_Descrip->setText(name);
  showService(appState(), currentService(TableService));
  return true;
}

void TServices_2::CreateNewService() {
  // Nothing is saved while any text on the card cannot be stored.
  if (!widgets::textsStorable(this)) return;
  switch (mode_) {
    case CardMode::Modify:
      if (modified()) postModified();
      return;
    case CardMode::Delete:
      deleteService();
      return;
    case CardMode::New:
    case CardMode::First:
      appState().VerifierFermeture = true;
      if (mode_ == CardMode::First && E_Code->text() == kFirstServiceCode) E_Code->setEnabled(false);
      // Incomplete fields stop creation and show the red X message.
      if (!checkMarks()) {
        platform::dialogs().information(widgets::kRedXMessage);
        return;
      }
      create();
      return;
  }
}

void TServices_2::BSaveClick() {
  // Save is ignored until FormShow has filled the card.
  if (!prepared_) return;
  CreateNewService();
}

void TServices_2::deleteService() {
  shell::AppState& s = appState();
  // A declined question deletes nothing, and the card stays open.
  if (!platform::dialogs().question(deleteQuestion(shownName_), {})) return;
  schema::RuleResult<RemoveResult> r = RemoveResult{};
  {
    WaitCursor wait;
    StatusBar->showMessage(QStringLiteral("Deleting the service, one moment please wait..."));
    StatusBar->repaint();
    // The service's tables, as closed windows of this program left them
    // open, must be free to move.
    shell::closeWindowTables(true);
    r = removeService(TableService, s.CheminData, shownCode_);
    StatusBar->clearMessage();
  }
  if (!shell::succeeded(r)) return;
  // A refusal is shown as information and a notice as a warning; one removal may bring either,
  // both or neither.
  if (!r->refusal.isEmpty()) platform::dialogs().information(r->refusal);
  if (!r->notice.isEmpty()) platform::dialogs().warning(r->notice);
}

void TServices_2::B_OK1Click() {
  // An unprepared card has nothing to save and just closes.
  if (!prepared_) {
    finish();
    return;
  }
  switch (mode_) {
    case CardMode::Modify:
      if (modified()) {
        // Declining the question discards the changes; only a failed save keeps the card open.
        if (platform::dialogs().question(kSaveQuestion, {})) {
          if (!postModified()) return;
        }
      }
      backToCode();
      finish();
      return;
    case CardMode::Delete:
      // The card finishes whether or not the deletion was confirmed or carried out.
      CreateNewService();
      finish();
      return;
    case CardMode::New:
    case CardMode::First:
      // Unlike modify and delete, OK here takes the normal close path, so closeEvent's checks
      // decide whether the service is created.
      close();
      return;
  }
}

void TServices_2::BExitClick() {
  // Cancel saves nothing: it hides the marks, returns the list to the shown service, and finish
  // bypasses closeEvent's checks.
  marks_.hideAll();
  backToCode();
  finish();
}

void TServices_2::backToCode() {
  // A new card without a code has nothing to return to; case sensitivity of the search follows
  // OptionsRecherche.
  if (shownCode_.isEmpty() || !TableService.isOpen()) return;
  shell::succeeded(schema::attempt([this] {
    xbase::LocateOptions o;
    o.caseInsensitive = appState().OptionsRecherche;
    TableService.locate({"CODE_SER"}, {shownCode_}, o);
  }));
}

void TServices_2::finish() {
  // Both flags are set before close() so that closeEvent skips its checks.
  appState().VerifierFermeture = false;
  closing_ = true;
  close();
}

void TServices_2::closeEvent(QCloseEvent* e) {
  shell::AppState& s = appState();
  // Checks run only for a filled card that is not already finishing, and only while
  // VerifierFermeture is on.
  if (!closing_ && prepared_ && s.VerifierFermeture) {
    switch (mode_) {
      case CardMode::Modify:
        // With unsaved changes the close asks to save. Declining closes without saving; only a
        // failed save keeps the card open.
        if (modified() && platform::dialogs().question(kSaveQuestion, {}) && !postModified()) {
          e->ignore();
          return;
        }
        backToCode();
        break;
      case CardMode::Delete:
        backToCode();
        break;
      case CardMode::New:
      case CardMode::First: {
        const CardMarks m =
            cardMarks(E_Descrip->text(), DBLookupComboCompagny->currentText(), E_Code->text());
        marks_.hideAll();
        // A card with every field empty shows no red X; a partly filled one shows which fields are
        // missing.
        if (!m.all()) {
          marks_.setShown(E_Descrip, m.name);
          marks_.setShown(DBLookupComboCompagny, m.company);
          marks_.setShown(E_Code, m.code);
        }
        // The code is checked against existing tables only when every field is filled; a check
        // that fails keeps the card open.
        const auto refusal =
            m.any() ? schema::RuleResult<QString>(QString())
                    : schema::attempt([&] { return codeRefusal(s.CheminData, E_Code->text().trimmed()); });
        if (!shell::succeeded(refusal)) {
          e->ignore();
          return;
        }
        const NewCloseDecision d = decideNewClose(m, refusal.value());
        if (d.step == NewCloseStep::Refuse) {
          platform::dialogs().information(d.text);
          // With every field filled, the refusal is about the code, so the code field is reopened
          // and marked.
          if (!m.any()) {
            marks_.setShown(E_Code, true);
            E_Code->setEnabled(true);
            E_Code->setFocus();
          }
          e->ignore();
          return;
        }
        if (d.step == NewCloseStep::AskCreate) {
          if (platform::dialogs().question(d.text, {})) {
            if (!create()) {
              e->ignore();
              return;
            }
          } else if (!mayDeclineCreation(mode_, E_Code->text())) {
            platform::dialogs().information(firstServiceRequired(E_Code->text().trimmed()));
            e->ignore();
            return;
          }
        } else if (mode_ == CardMode::First) {
          e->ignore();  // the first service has a code: never all three empty
          return;
        }
        break;
      }
    }
  }
  // Every accepted close clears the check flag, marks the card as closing (reject() relies on
  // this) and saves the position for the next window.
  s.VerifierFermeture = false;
  closing_ = true;
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  QDialog::closeEvent(e);
}

// Escape takes the path of the close button.
void TServices_2::reject() {
  // close() runs closeEvent. If that ignored the close, closing_ stays false and the dialog stays
  // up.
  if (isVisible()) close();
  if (closing_) QDialog::reject();
}

void TServices_2::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // Tiles the role's bitmap over the standard painting.
  tileBitmap(this, roleBitmap());
}

}  // namespace velm::services
