/*
 * A modal dialog that edits the mail-server settings held in shell::mailConfig() on two tabs and
 * the e-mail layout row of the `emailconf` table on a third. The constructor builds the widgets,
 * and FormCreate then fills the server fields from the current config. Each show places the
 * window, reloads the layout row and opens the SMTP tab. OK, Save and the Save menu item all run
 * save(), which checks the passwords, posts the layout row only if it changed, then writes the
 * config. Cancel, Exit, Escape and the close box all go through B_AnnulClick, which asks before
 * dropping changes, and the table is closed when the dialog finishes.
 */
#include "mail/ui/TfmSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/installation.h"
#include "rtf/rtf.h"
#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/hints.h"
#include "widgets/richmemo.h"
#include "widgets/storabletext.h"

namespace velm::mail {

namespace {

// Each field is parented to its page, and its object name is fixed. The accessible name is what
// assistive tools read, since the form label sits in a separate widget.
QLineEdit* edit(QWidget* parent, const char* name, const QString& accessible) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAccessibleName(accessible);
  return e;
}

// Each item carries its MailSecurity value as int data, so setSecurity and security() map through
// the data rather than the row index, and the four items could be reordered without breaking
// stored values.
QComboBox* securityCombo(QWidget* parent, const char* name, const QString& accessible) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setAccessibleName(accessible);
  c->addItem(QStringLiteral("Automatic (TLS when possible, always before a password)"),
             static_cast<int>(shell::MailSecurity::Automatic));
  c->addItem(QStringLiteral("STARTTLS"), static_cast<int>(shell::MailSecurity::StartTls));
  c->addItem(QStringLiteral("TLS from the start"), static_cast<int>(shell::MailSecurity::Implicit));
  c->addItem(QStringLiteral("None (passwords in clear)"), static_cast<int>(shell::MailSecurity::None));
  return c;
}

void setSecurity(QComboBox* c, shell::MailSecurity s) {
  // A value not among the items makes findData return -1, which leaves the box with no selection;
  // security() would then read the invalid data as 0.
  c->setCurrentIndex(c->findData(static_cast<int>(s)));
}
shell::MailSecurity security(const QComboBox* c) {
  return static_cast<shell::MailSecurity>(c->currentData().toInt());
}

// This label is shared by the POP3 and SMTP password rows.
const QString kPasswordHint = QStringLiteral("Password :");

}  // namespace

TfmSetup::TfmSetup(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::fmSetup);
  // The dialog is deleted once closed, so its widgets and TableEmailConf do not outlive one use.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Configuration of email server"));
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setAccessibleName(QStringLiteral("Pages"));

  // The page is created without a parent; addTab later reparents it to PageControl, which then
  // owns it.
  auto* pop3 = new QWidget;
  pop3->setObjectName("TabPop3");
  auto* pf = new QFormLayout(pop3);
  E_ServeurPop3 = edit(pop3, "E_ServeurPop3", QStringLiteral("Incoming email server POP3"));
  E_PortPop3 = edit(pop3, "E_PortPop3", QStringLiteral("POP3 port"));
  widgets::setHint(E_PortPop3, QStringLiteral("| Port of communication router POP3 (default= 110)."));
  E_UsagerPop3 = edit(pop3, "E_UsagerPop3", QStringLiteral("POP3 account"));
  E_MotPassePop3 = edit(pop3, "E_MotPassePop3", QStringLiteral("POP3 password"));
  E_MotPassePop3->setEchoMode(QLineEdit::Password);
  ComboSecuritePop3 = securityCombo(pop3, "ComboSecuritePop3", QStringLiteral("POP3 connection security"));
  E_Adresse1 = edit(pop3, "E_Adresse1", QStringLiteral("Email address 1"));
  widgets::setHint(E_Adresse1,
                   QStringLiteral("| The Velmorant Internet form sends all requests to this address."));
  E_Adresse2 = edit(pop3, "E_Adresse2", QStringLiteral("Email address 2"));
  widgets::setHint(E_Adresse2, QStringLiteral("| The email server sends error messages to this address."));
  pf->addRow(QStringLiteral("Incoming email server POP3 :"), E_ServeurPop3);
  pf->addRow(QStringLiteral("Port :"), E_PortPop3);
  pf->addRow(QStringLiteral("Account :"), E_UsagerPop3);
  pf->addRow(kPasswordHint, E_MotPassePop3);
  pf->addRow(QStringLiteral("Security :"), ComboSecuritePop3);
  pf->addRow(QStringLiteral("Email address 1 = Address used by the\nVelmorant form(s):"), E_Adresse1);
  pf->addRow(QStringLiteral("Email address 2= Address used to advise you\nwhen an error has occurred :"),
             E_Adresse2);
  auto* warning = new QLabel(
      QStringLiteral("Warning!  The email address 1 must have an email box reserved only to Velmorant.\n"
                     "Do not use your personal email address as email address 1.\n\n"
                     "Because all emails located in the email box will be deleted\n"
                     "after the Velmorant Rezuzezov program reads the request \"emails\"."),
      pop3);
  warning->setObjectName("L_Warning");
  warning->setStyleSheet(QStringLiteral("color: #8b0000; font-weight: bold"));
  warning->setWordWrap(true);
  pf->addRow(warning);

  auto* smtp = new QWidget;
  smtp->setObjectName("TabSmtp");
  auto* sf = new QFormLayout(smtp);
  E_ServeurSmtp = edit(smtp, "E_ServeurSmtp", QStringLiteral("Outgoing email server SMTP"));
  E_PortSmtp = edit(smtp, "E_PortSmtp", QStringLiteral("SMTP port"));
  widgets::setHint(E_PortSmtp, QStringLiteral("| Port of communication router SMTP (default= 25)."));
  // Row 0 is "None" and row 1 is "Simple Login"; fill and form() translate the stored
  // authentication type to and from these two rows.
  ComboType = new QComboBox(smtp);
  ComboType->setObjectName("ComboType");
  ComboType->setAccessibleName(QStringLiteral("Authentication type"));
  widgets::setHint(ComboType, QStringLiteral("| Connection type (default= none)."));
  ComboType->addItems({QStringLiteral("None"), QStringLiteral("Simple Login")});
  E_UsagerSmtp = edit(smtp, "E_UsagerSmtp", QStringLiteral("SMTP account"));
  E_MotPasseSmtp = edit(smtp, "E_MotPasseSmtp", QStringLiteral("SMTP password"));
  E_MotPasseSmtp->setEchoMode(QLineEdit::Password);
  ComboSecuriteSmtp = securityCombo(smtp, "ComboSecuriteSmtp", QStringLiteral("SMTP connection security"));
  E_FichierCA = edit(smtp, "E_FichierCA", QStringLiteral("Certificate authority file"));
  widgets::setHint(E_FichierCA, QStringLiteral("| Empty: the certificates known to this computer."));
  sf->addRow(QStringLiteral("Outgoing email server SMTP :"), E_ServeurSmtp);
  sf->addRow(QStringLiteral("Port :"), E_PortSmtp);
  sf->addRow(QStringLiteral("Type :"), ComboType);
  sf->addRow(QStringLiteral("Account :"), E_UsagerSmtp);
  sf->addRow(kPasswordHint, E_MotPasseSmtp);
  sf->addRow(QStringLiteral("Security :"), ComboSecuriteSmtp);
  sf->addRow(QStringLiteral("Certificate authorities (file) :"), E_FichierCA);
  sf->addRow(new QLabel(QStringLiteral("More information is available from your Internet service provider \n"
                                       "or from your network administrator."),
                        smtp));

  auto* layoutPage = new QWidget;
  layoutPage->setObjectName("TabEmail");
  auto* lv = new QVBoxLayout(layoutPage);
  CheckLogo = new QCheckBox(QStringLiteral("Use a logo in the email header"), layoutPage);
  CheckLogo->setObjectName("CheckLogo");
  CheckLogo->setAccessibleName(CheckLogo->text());
  L_Adr_Logo = new QLabel(QStringLiteral("Internet address of your company's logo:"), layoutPage);
  L_Adr_Logo->setObjectName("L_Adr_Logo");
  E_Adr_Logo = edit(layoutPage, "E_Adr_Logo", QStringLiteral("Internet address of your company's logo"));
  auto* endLabel = new QLabel(QStringLiteral("Text to be added to end your emails :"), layoutPage);
  endLabel->setObjectName("L_TextEnd");
  // A double click opens the full rich-text editor on it.
  MemoEnd = new widgets::RichMemo(layoutPage);
  MemoEnd->setObjectName("MemoEnd");
  MemoEnd->setAccessibleName(QStringLiteral("Text at the end your emails"));
  MemoEnd->setEditorCaption(QStringLiteral("Text at the end your emails"));
  lv->addWidget(CheckLogo);
  auto* logoRow = new QHBoxLayout;
  logoRow->addWidget(L_Adr_Logo);
  logoRow->addSpacing(5);
  logoRow->addWidget(E_Adr_Logo, 1);
  lv->addLayout(logoRow);
  lv->addWidget(endLabel);
  lv->addWidget(MemoEnd, 1);

  PageControl->addTab(pop3, QStringLiteral("POP3 server informations"));
  PageControl->addTab(smtp, QStringLiteral("SMTP server informations"));
  PageControl->addTab(layoutPage, QStringLiteral("Email setup"));

  // Buttons are parented to the dialog itself rather than to a page, so they stay visible
  // whichever tab is shown.
  const auto button = [&](const char* name, const QString& text, const QString& accessible) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    return b;
  };
  B_Ok = button("B_Ok", QStringLiteral("O&K"), QStringLiteral("OK"));
  B_Save = button("B_Save", QStringLiteral("&Save"), QStringLiteral("Save"));
  B_Annul = button("B_Annul", QStringLiteral("&Cancel"), QStringLiteral("Cancel"));
  B_Exit = button("B_Exit", QStringLiteral("E&xit"), QStringLiteral("Exit"));
  // Its menus (save, exit; language; help and about), help and minimise
  // buttons and the status bar of the hints, as every module window.
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  SaveItem = file->addAction(QStringLiteral("&Save"));
  SaveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  file->addSeparator();
  ExitItem = file->addAction(QStringLiteral("E&xit"));
  // With a window shortcut context, Ctrl+S and Exit fire only while this dialog is the active
  // window.
  for (QAction* a : {SaveItem, ExitItem}) a->setShortcutContext(Qt::WindowShortcut);
  Commands = new shell::ModuleCommands(this, menus);
  Commands->btMinimize->hide();  // a modal window minimises nothing
  widgets::setHint(B_Ok, QStringLiteral("OK| Save the settings."));
  widgets::setHint(B_Save, QStringLiteral("Save| Save the settings."));
  widgets::setHint(B_Annul, QStringLiteral("Cancel| Quit without saving."));
  widgets::setHint(B_Exit, QStringLiteral("Exit| Quit the module."));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Commands->btHelp);
  buttons->addStretch();
  for (QPushButton* b : {B_Ok, B_Save, B_Annul, B_Exit}) buttons->addWidget(b);
  auto* main = new QVBoxLayout(this);
  main->setMenuBar(menus);
  main->addWidget(PageControl);
  main->addLayout(buttons);
  main->addWidget(Commands->StatusBar);
  // The menu items share the button slots, so Exit from the menu also asks about unsaved changes.
  connect(SaveItem, &QAction::triggered, this, &TfmSetup::B_OkClick);
  connect(ExitItem, &QAction::triggered, this, &TfmSetup::B_AnnulClick);

  connect(B_Ok, &QPushButton::clicked, this, &TfmSetup::B_OkClick);
  connect(B_Save, &QPushButton::clicked, this, &TfmSetup::B_OkClick);
  connect(B_Annul, &QPushButton::clicked, this, &TfmSetup::B_AnnulClick);
  connect(B_Exit, &QPushButton::clicked, this, &TfmSetup::B_AnnulClick);
  connect(CheckLogo, &QCheckBox::toggled, this, &TfmSetup::CheckLogoClick);
  // finished is emitted on both accept and reject, so the table is closed however the dialog ends.
  connect(this, &QDialog::finished, this, &TfmSetup::FormClose);
  // This runs last because fill writes into every field built above.
  FormCreate();
}

// formFrom turns the stored config into the text fields' form; the layout tab is loaded separately
// on each show.
void TfmSetup::FormCreate() { fill(formFrom(shell::mailConfig())); }

void TfmSetup::fill(const MailSettingsForm& f) {
  E_ServeurPop3->setText(f.pop3Server);
  E_PortPop3->setText(f.pop3Port);
  E_UsagerPop3->setText(f.pop3User);
  E_MotPassePop3->setText(f.pop3Password);
  E_Adresse1->setText(f.address1);
  E_Adresse2->setText(f.address2);
  setSecurity(ComboSecuritePop3, f.pop3Security);
  E_ServeurSmtp->setText(f.smtpServer);
  E_PortSmtp->setText(f.smtpPort);
  // Only the stored type 1 selects "Simple Login"; any other value, including types beyond the two
  // rows, shows "None".
  ComboType->setCurrentIndex(f.authType == 1 ? 1 : 0);
  E_UsagerSmtp->setText(f.smtpUser);
  E_MotPasseSmtp->setText(f.smtpPassword);
  setSecurity(ComboSecuriteSmtp, f.smtpSecurity);
  E_FichierCA->setText(f.caFile);
}

MailSettingsForm TfmSetup::form() const {
  MailSettingsForm f;
  f.pop3Server = E_ServeurPop3->text();
  f.pop3Port = E_PortPop3->text();
  f.pop3User = E_UsagerPop3->text();
  f.pop3Password = E_MotPassePop3->text();
  f.address1 = E_Adresse1->text();
  f.address2 = E_Adresse2->text();
  f.pop3Security = security(ComboSecuritePop3);
  f.smtpServer = E_ServeurSmtp->text();
  f.smtpPort = E_PortSmtp->text();
  // A type the file held beyond the two listed is kept until one is chosen.
  const int stored = shell::mailConfig().TypeAuthentificationSmtp;
  // The stored type survives unless the user picks a different row. Example: stored 2 shows row 0;
  // if row 0 is left, 0 == 0 and 2 is kept; if row 1 is picked, 1 != 0 and 1 is stored. With
  // stored 1 and row 0 picked, 0 != 1 gives 0.
  f.authType = ComboType->currentIndex() == (stored == 1 ? 1 : 0) ? stored : ComboType->currentIndex();
  f.smtpUser = E_UsagerSmtp->text();
  f.smtpPassword = E_MotPasseSmtp->text();
  f.smtpSecurity = security(ComboSecuriteSmtp);
  f.caFile = E_FichierCA->text();
  return f;
}

void TfmSetup::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TfmSetup::loadLayout() {
  const shell::AppState& s = shell::appState();
  // The whole open sequence runs inside schema::attempt; ok is true only when shell::succeeded
  // accepts its outcome.
  const bool ok = shell::succeeded(schema::attempt([&] {
    // The table is closed first, so each show reopens it from the current CheminData.
    TableEmailConf.close();
    TableEmailConf.setDatabasePath(s.CheminData);
    TableEmailConf.setTableName(QStringLiteral("emailconf"));
    TableEmailConf.open();
    TableEmailConf.setIndexTag(QStringLiteral("TITRE"));
    // Only the first row in TITRE order is read here, and it is the same row save() edits.
    TableEmailConf.first();
  }));
  // Without an open table or a row, the tab shows unchecked, an empty address and an empty memo.
  const bool row = ok && !TableEmailConf.isEmpty();
  CheckLogo->setChecked(row && TableEmailConf.current().logical(TableEmailConf.fieldIndex("LOGO_YN")));
  if (ok) widgets::fitToField(E_Adr_Logo, TableEmailConf.table(), "LOGO");  // stored whole or not typed
  E_Adr_Logo->setText(row ? TableEmailConf.text("LOGO") : QString());
  if (row)
    rtf::read(TableEmailConf.current().memoBytes(TableEmailConf.fieldIndex("TEXTE_END")),
              MemoEnd->document());
  else
    MemoEnd->clear();
  // Clearing the flag after loading sets the baseline, so layoutChanged counts only the user's
  // edits to the memo.
  MemoEnd->document()->setModified(false);
}

void TfmSetup::FormShow() {
  const shell::AppState& s = shell::appState();
  // The dialog takes the shared window position kept in AppState.
  move(s.GaucheFenetre, s.HautFenetre);
  Commands->windowShown();
  loadLayout();
  // setChecked emits toggled only when the state changes, so the logo row's visibility is synced
  // explicitly here.
  CheckLogoClick();
  // Index 1 is the SMTP tab.
  PageControl->setCurrentIndex(1);
}

void TfmSetup::CheckLogoClick() {
  L_Adr_Logo->setVisible(CheckLogo->isChecked());
  E_Adr_Logo->setVisible(CheckLogo->isChecked());
}

bool TfmSetup::layoutChanged() const {
  // If the table never opened, nothing was loaded, so nothing is reported as changed and save()
  // writes no row.
  if (!TableEmailConf.isOpen()) return false;
  const bool row = !TableEmailConf.isEmpty();
  const bool logo = row && TableEmailConf.current().logical(TableEmailConf.fieldIndex("LOGO_YN"));
  const QString address = row ? TableEmailConf.text("LOGO") : QString();
  // The address is compared trimmed because save() stores it trimmed; a stored "logo" against a
  // typed "logo  " is not a change.
  return CheckLogo->isChecked() != logo || E_Adr_Logo->text().trimmed() != address ||
         MemoEnd->document()->isModified();
}

bool TfmSetup::save() {
  // When the dialog's texts cannot be stored, nothing at all is written.
  if (!widgets::textsStorable(this)) return false;
  PageControl->setCurrentIndex(2);
  const MailSettingsForm f = form();
  // Both passwords are tried against the installation's mail password key. The first refusal is
  // shown and stops the save before any row or file is written.
  for (const QString& password : {f.pop3Password, f.smtpPassword}) {
    if (const auto refused = refusedPassword(password, platform::Installation::current().mailPasswordKey())) {
      platform::dialogs().warning(*refused);
      return false;
    }
  }
  // The layout row is written only when it differs. It is appended when the table is empty, and
  // otherwise the current first row is edited.
  if (layoutChanged()) {
    const bool posted = shell::succeeded(schema::attempt([&] {
      if (TableEmailConf.isEmpty())
        TableEmailConf.append();
      else
        TableEmailConf.edit();
      TableEmailConf.setLogical("LOGO_YN", CheckLogo->isChecked());
      TableEmailConf.setText("LOGO", E_Adr_Logo->text().trimmed());
      const QByteArray end = rtf::write(*MemoEnd->document());
      // The memo bytes go in through a callback that receives the row and field index; `end` is
      // captured by reference and lives until post() below.
      TableEmailConf.setField("TEXTE_END", [&](xbase::Row& r, int i) { r.setMemo(i, end); });
      TableEmailConf.post();
    }));
    // A failed post stops here, before the server settings are touched.
    if (!posted) return false;
    // Resetting the flag makes a following Cancel see no layout change.
    MemoEnd->document()->setModified(false);
  }
  // The in-memory config is replaced before the file is written, so it holds the new values even
  // when saveMailSettings reports failure.
  shell::mailConfig() = configFrom(f);
  const MailSettingsSave r =
      saveMailSettings(shell::appState().CheminData, f, platform::Installation::current().mailPasswordKey());
  if (!r.saved) {
    platform::dialogs().error(r.message);
    return false;
  }
  return true;
}

// The result is dropped: the dialog stays open after a save, whether it succeeded or not.
void TfmSetup::B_OkClick() { save(); }

void TfmSetup::B_AnnulClick() {
  PageControl->setCurrentIndex(2);
  // Both the server fields, compared with the stored config, and the layout row count as changes;
  // either one triggers the question.
  const bool changed = differs(form(), shell::mailConfig()) || layoutChanged();
  if (changed) {
    if (platform::dialogs().confirmation(
            QStringLiteral("Would you like to save the modifications\r\nbefore quitting?"))) {
      // A failed save keeps the dialog open with the user's entries intact.
      if (!save()) return;
    } else {
      // "No" restores the fields and the layout tab to what is stored before leaving.
      fill(formFrom(shell::mailConfig()));
      loadLayout();
    }
  }
  // Once set, a later reject() passes straight to QDialog::reject instead of asking again.
  leaving_ = true;
  QDialog::reject();
}

void TfmSetup::reject() {
  // Escape and the window's close box leave through the same question.
  if (leaving_) {
    QDialog::reject();
    return;
  }
  // B_AnnulClick ends in QDialog::reject unless the user chose to save and the save failed.
  B_AnnulClick();
}

// Runs on the finished signal, for both accept and reject.
void TfmSetup::FormClose() { TableEmailConf.close(); }

}  // namespace velm::mail
