/*
 * Builds a modal dialog that shows one person from the clients table as read-only text, in a
 * client or an employee layout. showPersonCard reopens the table on the CLI_NU index, finds the
 * person numbered NoClientFicheDet and runs the dialog modally; each programmatic show then fills
 * the labels through FormShow from the current row. The general note is the only thing that can be
 * written, through the note editor, and the report prints over the same row the labels read.
 */
#include "directory/ui/TClientFicheDet.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "directory/People.h"
#include "directory/ui/Controls.h"
#include "directory/ui/PeopleReports.h"
#include "directory/ui/ReportOutput.h"
#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/editmask.h"
#include "widgets/hints.h"
#include "widgets/mailhelp.h"
#include "widgets/richmemo.h"
#include "xbase/fieldtext.h"

namespace velm::directory {

using shell::appState;
namespace windowName = shell::windowName;

namespace {

// The read-only card's screen kind for the working language: its template.
constexpr int kReadOnlyKind = 5;

// The labels only show stored text, so they can be selected with the mouse but never edited.
QLabel* value(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

TClientFicheDet::TClientFicheDet(QWidget* parent) : QDialog(parent) {
  setObjectName(windowName::ClientFicheDet);
  setWindowTitle(QStringLiteral("Client information"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  Preview1 = file->addAction(QStringLiteral("&Show it before printing"));
  Send1 = file->addAction(QStringLiteral("&Print"));
  Note1 = file->addAction(QStringLiteral("Show &note on client"));
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("&Exit"));
  Commands = new shell::ModuleCommands(this, menus);
  // The card runs as a modal dialog, so the shared command bar's minimize button is hidden.
  Commands->btMinimize->hide();
  // After each language change, the read-only kind is applied again so that the screen's texts
  // follow the new language.
  Commands->setAfterLanguage([] { shell::TChoisirLangue::SetLangue(appState().NoLangue, kReadOnlyKind); });

  L_Nom = value(this, "L_Nom");
  QFont bold = L_Nom->font();
  bold.setBold(true);
  L_Nom->setFont(bold);
  auto* info = new QFormLayout;
  DBTNumb = value(this, "DBTNumb");
  DBTFunction = value(this, "DBTFunction");
  L_Service = new QLabel(QStringLiteral("Workgroup :"), this);
  L_Service->setObjectName("L_Service");
  L_ServiceText = value(this, "L_ServiceText");
  L_Office = value(this, "L_Office");
  DBTAdress = value(this, "DBTAdress");
  L_City = value(this, "L_City");
  DBTCountry = value(this, "DBTCountry");
  DBTCP = value(this, "DBTCP");
  DBTEmail = value(this, "DBTEmail");
  info->addRow(QStringLiteral("Client number :"), DBTNumb);
  info->addRow(QStringLiteral("Title :"), DBTFunction);
  info->addRow(L_Service, L_ServiceText);
  info->addRow(QStringLiteral("Office:"), L_Office);
  info->addRow(QStringLiteral("Address:"), DBTAdress);
  info->addRow(QString(), L_City);
  info->addRow(QString(), DBTCountry);
  info->addRow(QString(), DBTCP);
  info->addRow(QStringLiteral("Email : "), DBTEmail);

  auto* phones = new QGroupBox(QStringLiteral("TELEPHONE"), this);
  auto* phoneForm = new QFormLayout(phones);
  DBTPhoneOff = value(phones, "DBTPhoneOff");
  DBTExt = value(phones, "DBTExt");
  DBTFax = value(phones, "DBTFax");
  DBTCel = value(phones, "DBTCel");
  DBTPage = value(phones, "DBTPage");
  DBTHome = value(phones, "DBTHome");
  phoneForm->addRow(QStringLiteral("Office:"), DBTPhoneOff);
  phoneForm->addRow(QStringLiteral("Ext.:"), DBTExt);
  phoneForm->addRow(QStringLiteral("Fax :"), DBTFax);
  phoneForm->addRow(QStringLiteral("Cellular :"), DBTCel);
  phoneForm->addRow(QStringLiteral("Pager :"), DBTPage);
  phoneForm->addRow(QStringLiteral("Home :"), DBTHome);

  // The memo widget is never placed in a layout and stays hidden; it only holds the note bytes for
  // its own editor window.
  NoteG = new widgets::RichMemo(this);
  NoteG->setObjectName("NoteG");
  NoteG->setAccessibleName(QStringLiteral("General note"));
  NoteG->setMaxLength(kNoteLimit);
  NoteG->hide();

  B_Preview = namedButton(this, "B_Preview", QStringLiteral("Pre&view"));
  B_Print = namedButton(this, "B_Print", QStringLiteral("&Print"));
  B_Note = namedButton(this, "B_Note", QStringLiteral("&Note"));
  B_Close = namedButton(this, "B_Close", QStringLiteral("&Close"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {B_Preview, B_Print, B_Note, Commands->btHelp}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(B_Close);

  auto* columns = new QHBoxLayout;
  columns->addLayout(info, 3);
  columns->addWidget(phones, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(L_Nom);
  layout->addLayout(columns);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);
  setAutoFillBackground(true);

  connect(B_Preview, &QPushButton::clicked, this, &TClientFicheDet::B_PreviewClick);
  connect(Preview1, &QAction::triggered, this, &TClientFicheDet::B_PreviewClick);
  connect(B_Print, &QPushButton::clicked, this, &TClientFicheDet::B_PrintClick);
  // The File menu's "Print" item opens the mail client's compose window.
  connect(Send1, &QAction::triggered, this, [] { widgets::sendMail(); });
  connect(B_Note, &QPushButton::clicked, this, &TClientFicheDet::N_NoteGClick);
  connect(Note1, &QAction::triggered, this, &TClientFicheDet::N_NoteGClick);
  connect(B_Close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Exit1, &QAction::triggered, this, &QDialog::reject);
}

// Listeners are dropped before the dataset is destroyed, so nothing attached to it is called on a
// half-destroyed dialog.
TClientFicheDet::~TClientFicheDet() { TableClient.clearListeners(); }

void TClientFicheDet::closeTables() { TableClient.close(); }

void TClientFicheDet::loadReportTemplate(const QString& path) { templatePath_ = path; }

void TClientFicheDet::showPersonCard() {
  const shell::AppState& s = appState();
  // Read afresh: the person may have changed on this or another station.
  const auto found = schema::attempt([&] {
    // Closing first lets the same dialog be shown again with another data folder or person,
    // without keeping a stale open table.
    TableClient.close();
    TableClient.setDatabasePath(s.CheminData);
    TableClient.setTableName(QStringLiteral("clients"));
    TableClient.open();
    TableClient.setIndexTag(QStringLiteral("CLI_NU"));
    return true;
  });
  if (!shell::succeeded(found)) return;
  // The person is looked up on the CLI_NU order just set; a failed lookup stops here, and a lookup
  // that completes but finds nobody gets the deleted-person message.
  const auto located = locatePerson(TableClient, s.NoClientFicheDet, true);
  if (!shell::succeeded(located)) return;
  if (!located.value()) {
    platform::dialogs().information(
        QString::fromLatin1(s.FicheEmploye ? kEmployeeDeletedMessage : kClientDeletedMessage));
    return;
  }
  // The dialog is centred over the window that opened it. When it is itself the active window, or
  // no window is active, it keeps its current position.
  if (QWidget* owner = QApplication::activeWindow(); owner && owner != this) {
    adjustSize();
    move(owner->frameGeometry().center() - rect().center());
  }
  // The caller's status bar takes the hints back when the card closes.
  widgets::HintDisplay& hints = widgets::HintDisplay::instance();
  hints.execModal(*this, Commands->StatusBar, hints.target());
}

void TClientFicheDet::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Shows that come from the window system, such as a restore, do not refill the labels; only
  // shows started by the program read the row again.
  if (!e->spontaneous()) FormShow();
}

void TClientFicheDet::FormShow() {
  const shell::AppState& s = appState();
  shell::TChoisirLangue::SetLangue(s.NoLangue, kReadOnlyKind);
  // With the table closed or empty, the labels keep whatever they showed last and the language is
  // still applied.
  if (!TableClient.isOpen() || TableClient.isEmpty()) return;
  // The caption, background colour, name line and the service, office and city lines depend on the
  // client/employee layout and come prepared as one value.
  const ReadOnlyCard card = readOnlyCard(TableClient, s.FicheEmploye, s.NomService, s.CompagnieService);
  setWindowTitle(card.caption);
  QPalette look = palette();
  look.setColor(QPalette::Window, QColor(card.red, card.green, card.blue));
  setPalette(look);
  L_Nom->setText(card.nameLine);
  L_Service->setText(card.serviceLabel);
  L_ServiceText->setText(card.serviceLine);
  L_Office->setText(card.officeLine);
  L_City->setText(card.cityLine);
  DBTNumb->setText(xbase::textWithoutPadding(TableClient, "NUMB"));
  DBTFunction->setText(xbase::textWithoutPadding(TableClient, "FUNCTION"));
  DBTAdress->setText(xbase::textWithoutPadding(TableClient, "ADRESS"));
  DBTCountry->setText(xbase::textWithoutPadding(TableClient, "COUNTRY"));
  DBTCP->setText(xbase::textWithoutPadding(TableClient, "CP"));
  DBTEmail->setText(xbase::textWithoutPadding(TableClient, "EMAIL"));
  const widgets::EditMask mask = widgets::parseEditMask(s.MasqueTel);
  const auto phone = [&](std::string_view field) {
    const QString digits = xbase::textWithoutPadding(TableClient, field);
    // A stored phone is masked only when both it and the mask are non-empty; otherwise the raw
    // digits, or the empty text, are shown.
    return digits.isEmpty() || mask.isEmpty() ? digits : mask.displayOf(digits);
  };
  DBTPhoneOff->setText(phone("PHONE_OFFI"));
  // The extension is shown as stored, with no mask.
  DBTExt->setText(xbase::textWithoutPadding(TableClient, "PHONE_EXT"));
  DBTFax->setText(phone("PHONE_FAX"));
  DBTCel->setText(phone("PHONE_CEL"));
  DBTPage->setText(phone("PHONE_PAGE"));
  DBTHome->setText(phone("PHONE_HOME"));
  // Role C hides both ways into the note; N_NoteGClick checks the same role again for any other
  // caller.
  const bool requester = s.role() == u'C';
  B_Note->setVisible(!requester);
  Note1->setVisible(!requester);
  B_Close->setFocus();
}

void TClientFicheDet::N_NoteGClick() {
  // The role and an open, non-empty table are checked again here, since this slot can be reached
  // other than through the hidden button and menu item.
  if (appState().role() == u'C' || !TableClient.isOpen() || TableClient.isEmpty()) return;
  const int field = TableClient.fieldIndex("NOTE_G");
  NoteG->setMemo(TableClient.current().memoBytes(field));
  NoteG->setEditorCaption(QStringLiteral("General note about the client :  %1 %2 (%3)")
                              .arg(xbase::textWithoutPadding(TableClient, "F_NAME"),
                                   xbase::textWithoutPadding(TableClient, "L_NAME"),
                                   xbase::textWithoutPadding(TableClient, "COMPAGNY")));
  // A fixed width in pixels for the note editor window.
  NoteG->setEditorWidth(630);
  // What the editor accepts reaches the table; what it cancels does not.
  if (!NoteG->openEditor()) return;
  // The editor gives back bytes, which are read as CP-1252 before saving; a save that fails does
  // not stop the dialog.
  shell::succeeded(saveNote(TableClient, cp1252::toUnicode(QByteArrayView(NoteG->memoToSave()))));
}

bool TClientFicheDet::prepareReport() {
  if (!TableClient.isOpen()) return false;
  // The path is emptied before the language for the read-only kind is applied, so a template is
  // only loaded if its path is set again during that step.
  templatePath_.clear();
  shell::TChoisirLangue::SetLangue(appState().NoLangue, kReadOnlyKind);
  const QFileInfo where(templatePath_);
  if (!report::loadTemplate(frReport1, where.path(), where.fileName(),
                            [](const QString& text) { platform::dialogs().error(text); }))
    return false;
  // The report reads the dialog's own open dataset, so it prints the row that the labels show.
  reportSource_ = std::make_unique<report::DatasetSource>(TableClient);
  bindPeople(frReport1, *reportSource_, appState());
  return true;
}

void TClientFicheDet::printCard(bool preview) {
  if (prepareReport()) showReport(frReport1, this, preview);
  // The report source is released after every attempt, whether or not the report was made or
  // shown.
  reportSource_.reset();
}

void TClientFicheDet::B_PreviewClick() { printCard(true); }
void TClientFicheDet::B_PrintClick() { printCard(false); }

}  // namespace velm::directory
