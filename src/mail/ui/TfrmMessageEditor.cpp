/*
 * A top-level window that prepares and sends one work-order e-mail for a request. mailWorkOrder
 * records the request and the calling screen in mail_ and the shared AppState, then shows the
 * window. FormShow runs on every non-spontaneous show; after a fresh open it calls initialise,
 * which opens the tables, appends an unsent `email` row, finds the request, requester and
 * supplier, and presets the recipient, language and preview. The To and Cc controls open the
 * shared EmailSelect chooser with EmailTarget set. B_ExpedierClick checks the send, gathers the
 * rows into a SendInput for the TEmailExp progress window, and then prepares a fresh row. Closing
 * drops every table and shows the calling window again.
 */
#include "mail/ui/TfrmMessageEditor.h"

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

#include "mail/ui/Controls.h"
#include "mail/ui/MailWindows.h"
#include "mail/ui/TEmailExp.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "report/preview.h"
#include "report/tablesource.h"
#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "shell/core/MailConfig.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/layout.h"
#include "widgets/richmemo.h"

namespace velm::mail {

namespace {

using shell::appState;
namespace wn = shell::windowName;

// This is the most characters the message memo accepts.
constexpr int kMessageLimit = 10000;

// White on navy, as the recipient panels read.
shell::ClickLabel* panel(QWidget* parent, const char* name, const QString& accessible) {
  auto* l = new shell::ClickLabel(parent);
  l->setObjectName(name);
  l->setAccessibleName(accessible);
  // The base name is kept in a property so setRecipientText can rebuild the accessible name each
  // time the text changes.
  l->setProperty("panelName", accessible);
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, QColor(0, 0, 128));
  p.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(p);
  l->setMinimumWidth(420);
  l->setMinimumHeight(22);
  l->setMargin(3);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

}  // namespace

// The accessible name follows the text. For example, panel "Recipient" with text " Sales  Desk\n"
// reads "Recipient: Sales Desk", while blank text leaves just "Recipient".
void setRecipientText(QLabel* panel, const QString& text) {
  panel->setText(text);
  const QString name = panel->property("panelName").toString();
  panel->setAccessibleName(text.trimmed().isEmpty() ? name : name + QStringLiteral(": ") + text.simplified());
}

namespace {

// The preview inside the window: closing it would leave a hole, so it
// never closes.
class EmbeddedPreview : public report::ReportPreview {
 public:
  explicit EmbeddedPreview(QWidget* parent) : ReportPreview(parent) {
    // Widget flags embed the preview as a child of this window instead of a separate window.
    setWindowFlags(Qt::Widget);
    setCloseVisible(false);
  }
  void reject() override {}
};

}  // namespace

// The Qt::Window flag makes this a top-level window even when it has a parent.
TfrmMessageEditor::TfrmMessageEditor(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(wn::frmMessageEditor);
  setWindowTitle(QStringLiteral("Send by email"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  FileExitItem = file->addAction(QStringLiteral("E&xit"));
  FileExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Commands = new shell::ModuleCommands(this, menus);

  edtTo = panel(this, "edtTo", QStringLiteral("Recipient"));
  edtCC = panel(this, "edtCC", QStringLiteral("Copy"));
  B_Email = namedButton(this, "B_Email", QStringLiteral("To... ->"));
  B_Copy = namedButton(this, "B_Copy", QStringLiteral("Cc... ->"));
  L_TypeForm = namedLabel(this, "L_TypeForm");
  ComboForm = new QComboBox(this);
  ComboForm->setObjectName("ComboForm");
  ComboForm->setAccessibleName(QStringLiteral("Form"));
  // The items hold their value after a tab: the box shows only the text.
  widgets::setMappedItems(ComboForm, {QStringLiteral(" Internal\t0"), QStringLiteral(" External\t1")});
  L_Language = namedLabel(this, "L_Language");
  ComboLang = new QComboBox(this);
  ComboLang->setObjectName("ComboLang");
  ComboLang->setAccessibleName(QStringLiteral("Communication language"));
  L_Message = namedLabel(this, "L_Message");
  MemoEntete = new widgets::RichMemo(this);
  MemoEntete->setObjectName("MemoEntete");
  MemoEntete->setAccessibleName(QStringLiteral("Message"));
  // The limit applies to the memo's text.
  MemoEntete->setMaxLength(kMessageLimit);
  MemoEntete->setEditorCaption(QStringLiteral("Message"));
  B_Expedier = namedButton(this, "B_Expedier", QStringLiteral("&Send"));
  B_Expedier->setToolTip(QStringLiteral("Send"));
  B_Expedier->setStatusTip(QStringLiteral("Send the email."));
  BExit = namedButton(this, "BExit", QStringLiteral("E&xit"));
  frPreview1 = new EmbeddedPreview(this);
  frPreview1->setObjectName("frPreview1");
  // The links listen to the tables and are deleted explicitly in the destructor, before the
  // tables.
  DataSourceClient = new widgets::DataLink(&TableClient, this);
  DataSourceCopyClient = new widgets::DataLink(&TableCopyClient, this);
  DataSourceSupplier = new widgets::DataLink(&TableSupplier, this);

  auto* fields = new QGridLayout;
  fields->addWidget(B_Email, 0, 0);
  fields->addWidget(edtTo, 0, 1, 1, 3);
  fields->addWidget(B_Copy, 1, 0);
  fields->addWidget(edtCC, 1, 1, 1, 3);
  fields->addWidget(L_Language, 2, 0);
  fields->addWidget(ComboLang, 2, 1);
  fields->addWidget(L_TypeForm, 2, 2);
  fields->addWidget(ComboForm, 2, 3);
  fields->addWidget(L_Message, 3, 0, Qt::AlignTop);
  fields->addWidget(MemoEntete, 3, 1, 1, 3);
  fields->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(B_Expedier);
  buttons->addStretch(1);
  buttons->addWidget(Commands->btHelp);
  buttons->addWidget(Commands->btMinimize);
  buttons->addWidget(BExit);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->addWidget(frPreview1, 1);
  layout->addWidget(Commands->StatusBar);
  resize(820, 720);  // with its frame, within a 1280 x 800 screen

  // Clicking a recipient panel acts exactly like its button.
  connect(edtTo, &shell::ClickLabel::clicked, this, &TfrmMessageEditor::B_EmailClick);
  connect(B_Email, &QPushButton::clicked, this, &TfrmMessageEditor::B_EmailClick);
  connect(edtCC, &shell::ClickLabel::clicked, this, &TfrmMessageEditor::B_CopyClick);
  connect(B_Copy, &QPushButton::clicked, this, &TfrmMessageEditor::B_CopyClick);
  // activated fires only on a user's pick, not on setCurrentIndex, so initialise can set the form
  // without reloading the preview twice.
  connect(ComboForm, &QComboBox::activated, this, &TfrmMessageEditor::ComboFormCloseUp);
  connect(ComboLang, &QComboBox::activated, this, &TfrmMessageEditor::ComboLangCloseUp);
  connect(B_Expedier, &QPushButton::clicked, this, &TfrmMessageEditor::B_ExpedierClick);
  connect(BExit, &QPushButton::clicked, this, &TfrmMessageEditor::BExitClick);
  connect(FileExitItem, &QAction::triggered, this, &TfrmMessageEditor::BExitClick);
}

TfrmMessageEditor::~TfrmMessageEditor() {
  // The report is cleared first, before the links and tables it reads from go.
  frReport1.clear();
  // The links go before the tables they listen to.
  delete DataSourceClient;
  delete DataSourceCopyClient;
  delete DataSourceSupplier;
  // The listeners are cleared after the links are deleted, so no dataset calls back into a link
  // that is gone.
  for (xbase::Dataset* d :
       {&TableClient, &TableCopyClient, &TableSupplier, &TableEmail, &request_, &requester_, &supplier_})
    d->clearListeners();
}

// ---------------------------------------------------------------- opening

void TfrmMessageEditor::mailWorkOrder(const shell::WorkOrderMail& mail) {
  shell::AppState& s = appState();
  // mail_ is kept for the whole session; initialise, openTables, B_ExpedierClick and closeEvent
  // all read it.
  mail_ = mail;
  origin_ = mail.fromNewRequest ? Origin::NewRequest : Origin::StaffRequest;
  s.EmailOrigin = mail.fromNewRequest ? QStringLiteral("NY") : QStringLiteral("NN");
  s.EcranAppelant = mail.returnTo;
  s.TextePriorite = mail.priorityText;
  // FreshOpen makes the next FormShow run initialise, so a new request rebuilds the mail.
  s.FreshOpen = true;
  // An already visible window receives no show event, so FormShow is called directly; otherwise
  // show() reaches it through showEvent.
  if (isVisible()) {
    FormShow();
  } else {
    show();
  }
  raise();
  activateWindow();
}

void TfrmMessageEditor::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Spontaneous shows come from the window system, such as restoring from minimised, and keep the
  // mail being prepared as it is.
  if (!e->spontaneous()) FormShow();
}

void TfrmMessageEditor::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  setWindowTitle(QStringLiteral("Send by email"));
  L_Language->setText(QStringLiteral("Communication language:"));
  L_TypeForm->setText(QStringLiteral("Form :"));
  L_Message->setText(QStringLiteral("Message :"));
  B_Email->setText(QStringLiteral("To... ->"));
  B_Copy->setText(QStringLiteral("Cc... ->"));
  // The chosen language survives the relabelling; on the first show the box is empty and -1
  // becomes English at index 0.
  const int language = ComboLang->currentIndex();
  ComboLang->clear();
  ComboLang->addItems({QStringLiteral(" English"), QStringLiteral(" French")});
  ComboLang->setCurrentIndex(language < 0 ? 0 : language);
  // The SMTP config is reread from CheminData on each show, so edits made in the setup dialog take
  // effect.
  shell::mailConfig() = shell::ReadSMTPConfig(s.CheminData).config;
  if (s.FreshOpen) initialise();
  // Later shows keep the prepared mail until mailWorkOrder sets the flag again.
  s.FreshOpen = false;
}

bool TfrmMessageEditor::locateIn(xbase::Dataset& ds, const char* field, const QString& value) {
  // A blank value is never searched and counts as not found; otherwise the trimmed value is
  // matched without regard to case.
  if (value.trimmed().isEmpty()) return false;
  return ds.locate({field}, {value.trimmed()}, {.caseInsensitive = true});
}

bool TfrmMessageEditor::openTables() {
  const shell::AppState& s = appState();
  // The result is false when any table fails to open, and initialise then stops.
  return shell::succeeded(schema::attempt([&] {
    // Each table is closed and reopened, so a new request starts from fresh cursors; an empty tag
    // leaves the natural order.
    const auto open = [&](xbase::Dataset& ds, const QString& table, const QString& tag) {
      if (ds.isOpen()) ds.close();
      ds.setDatabasePath(s.CheminData);
      ds.setTableName(table);
      ds.open();
      if (!tag.isEmpty()) ds.setIndexTag(tag);
    };
    // `clients` is opened three times as separate cursors, so moving one, as the chooser or
    // preview does, does not move the others.
    open(TableCopyClient, QStringLiteral("clients"), QStringLiteral("LFCNU_NAME"));
    open(TableClient, QStringLiteral("clients"), QStringLiteral("LFCNU_NAME"));
    open(TableSupplier, QStringLiteral("supplier"), QStringLiteral("SUPPL_NAME"));
    open(TableEmail, QStringLiteral("email"), {});
    // The request table is named after the service code. For example, service code " ABC " opens
    // "ABCREQ".
    open(request_, mail_.serviceCode.trimmed() + QStringLiteral("REQ"), {});
    open(requester_, QStringLiteral("clients"), {});
    open(supplier_, QStringLiteral("supplier"), {});
  }));
}

void TfrmMessageEditor::closeTables() {
  // The report and preview drop their pages before the sources are reset and the tables closed.
  frReport1.clear();
  frPreview1->setPages({}, QPageLayout());
  requestSource_.reset();
  requesterSource_.reset();
  supplierSource_.reset();
  shell::succeeded(schema::attempt([&] {
    // A prepared row not sent is dropped with its table.
    if (TableEmail.isOpen() && TableEmail.state() != xbase::DatasetState::Browse) TableEmail.cancel();
    for (xbase::Dataset* d :
         {&TableClient, &TableCopyClient, &TableSupplier, &TableEmail, &request_, &requester_, &supplier_})
      if (d->isOpen()) d->close();
  }));
}

// Opens `email` if needed and cancels any pending row, so there is only ever one unsent row. The
// appended row stays out of Browse state, and B_ExpedierClick refuses to send without it.
bool TfrmMessageEditor::appendPrepared() {
  return shell::succeeded(schema::attempt([&] {
    if (!TableEmail.isOpen()) {
      TableEmail.setDatabasePath(appState().CheminData);
      TableEmail.setTableName(QStringLiteral("email"));
      TableEmail.open();
    }
    if (TableEmail.state() != xbase::DatasetState::Browse) TableEmail.cancel();
    TableEmail.append();
  }));
}

void TfrmMessageEditor::initialise() {
  shell::AppState& s = appState();
  // Every fresh open starts from the To target with no recipients and an empty header text.
  EmailTarget = Target::To;
  // The list order of addresses comes from the user's settings for this data folder.
  EmailListBy =
      listByFromSetting(platform::settings::UserSettings(s.CheminData, s.UsagerWindows).emailListBy());
  MemoEntete->setFocus();
  TexteEntete.clear();
  edtCC->clear();
  edtTo->clear();
  recipients_ = {};
  s.OptionsRecherche = true;
  // On failure the window stays up with its fields cleared and no preview.
  if (!openTables() || !appendPrepared()) return;

  bool found = false;
  // A failed search aborts quietly here because attempt's outcome has already been handled.
  if (!shell::succeeded(schema::attempt([&] { found = locateIn(request_, "NO1", mail_.no1); }))) return;
  if (!found) {
    platform::dialogs().information(
        QStringLiteral("The request %1 is no longer in the service's requests.").arg(mail_.no1));
    return;
  }
  const QString client = request_.text("CLIENT_NUM").trimmed(), sup = request_.text("SUPPLI_NUM").trimmed();
  s.NoClientDemande = client;
  // The preset decides the form, whether the form choice is shown and which template is previewed.
  preset_ = preset(origin_, mail_.external ? Form::External : Form::Internal);
  ComboForm->setCurrentIndex(preset_.form == Form::External ? 1 : 0);
  ComboForm->setVisible(preset_.formChoiceShown);
  L_TypeForm->setVisible(preset_.formChoiceShown);

  shell::succeeded(schema::attempt([&] {
    requesterFound_ = locateIn(requester_, "CLIENT_NUM", client);
    supplierFound_ = locateIn(supplier_, "SUP_NUM", sup);
    // The chooser's OK without a pick takes the preset recipient.
    TableClient.setIndexTag(QStringLiteral("CLI_NU"));
    locateIn(TableClient, "CLIENT_NUM", client);
    locateIn(TableSupplier, "SUP_NUM", sup);
  }));
  // Rows that were not found are passed as null. presetRecipient fills recipients_ and returns the
  // text to show, plus any notice.
  const PresetRecipient to =
      presetRecipient(TableEmail, preset_, requesterFound_ ? &requester_.current() : nullptr,
                      supplierFound_ ? &supplier_.current() : nullptr, EmailListBy, s.CompagnieUsager,
                      s.NoCompagnieUsager, recipients_);
  setRecipientText(edtTo, to.toText);
  if (!to.notice.isEmpty()) platform::dialogs().information(to.notice);

  // With no requester, CHK is empty. When mailIsFrench gives no answer, the language box keeps its
  // current choice.
  const QString chk = requesterFound_ ? requester_.text("CHK") : QString();
  if (const auto french = mailIsFrench(chk, s.NoLangue)) {
    ComboLang->setCurrentIndex(*french ? 1 : 0);
    applyLanguage(*french);
  }
  // The preview loads last, so it sees the located rows and the language set above.
  loadPreview(preset_.templateName);
}

// ---------------------------------------------------------------- preview

void TfrmMessageEditor::applyLanguage(bool french) {
  report::FormatDefaults d = frReport1.formatDefaults();
  // Only the date and time formats change; the pages already prepared are not rebuilt.
  d.shortDate = mailShortDateFormat(french);
  d.longTime = mailLongTimeFormat(french);
  frReport1.setFormatDefaults(d);
}

void TfrmMessageEditor::loadPreview(const QString& templateName) {
  const shell::AppState& s = appState();
  const auto error = [](const QString& text) { platform::dialogs().error(text); };
  const bool french = ComboLang->currentIndex() == 1;
  // An unloadable template leaves an empty preview; the error callback shows the reason.
  if (!report::loadTemplate(frReport1, s.DisqueLocal + s.DossierRapports, templateName, error)) {
    frPreview1->setPages({}, QPageLayout());
    return;
  }
  applyLanguage(french);
  // The sources are rebuilt on each load and replace the previous ones. Each feeds only the
  // current row of its table.
  requestSource_ = std::make_unique<report::DatasetSource>(request_);
  requesterSource_ = std::make_unique<report::DatasetSource>(requester_);
  supplierSource_ = std::make_unique<report::DatasetSource>(supplier_);
  frReport1.bind(QStringLiteral("request"), requestSource_.get(), report::Range::CurrentOnly);
  // A requester or supplier not found previews empty rather than somebody else.
  if (requesterFound_)
    frReport1.bind(QStringLiteral("clients"), requesterSource_.get(), report::Range::CurrentOnly);
  if (supplierFound_)
    frReport1.bind(QStringLiteral("supplier"), supplierSource_.get(), report::Range::CurrentOnly);
  // Only a source declared as "enregist", in any case, is resolved from the data folder; any other
  // undeclared source gets null.
  frReport1.setSourceResolver([folder = report::dataFolderResolver(s.CheminData)](
                                  const report::SourceDecl& d) -> std::shared_ptr<report::DataSource> {
    if (d.name.compare(QLatin1String("enregist"), Qt::CaseInsensitive) == 0) return folder(d);
    return nullptr;
  });
  // Variables are looked up at prepare time through `this`, so they read TexteEntete as it stands
  // then; it stays empty until a send copies the memo into it.
  frReport1.setVariables([this](const QString& name) {
    return workOrderVariable(name, appState(), appState().TextePriorite, TexteEntete);
  });
  QString err;
  std::vector<report::Page> pages = frReport1.prepare(&err);
  // No pages clears the preview; a message is shown only when prepare reported one.
  if (pages.empty()) {
    if (!err.isEmpty()) error(err);
    frPreview1->setPages({}, QPageLayout());
    return;
  }
  const report::TemplateSpec* spec = frReport1.spec();
  // The page layout uses the template's size and orientation with zero margins.
  frPreview1->setPages(std::move(pages), QPageLayout(spec->pageSize, spec->orientation, QMarginsF()));
}

void TfrmMessageEditor::ComboFormCloseUp() {
  const Form chosen = ComboForm->currentIndex() == 1 ? Form::External : Form::Internal;
  // The preview is reloaded only when a request is loaded; the template depends on both the origin
  // and the chosen form.
  if (request_.isOpen() && !request_.isEmpty()) loadPreview(formTemplate(origin_, chosen));
  MemoEntete->setFocus();
}

void TfrmMessageEditor::ComboLangCloseUp() {
  // The formats of the page to send; the preview stays as it is.
  applyLanguage(ComboLang->currentIndex() == 1);
}

// ---------------------------------------------------------------- recipients

void TfrmMessageEditor::openChooser(Target target) {
  EmailTarget = target;
  // An existing chooser is reused, or else one is created. If neither gives a QDialog, nothing
  // opens.
  auto* chooser = qobject_cast<QDialog*>(shell::windows().find(wn::EmailSelect));
  if (!chooser) chooser = qobject_cast<QDialog*>(shell::windows().create(wn::EmailSelect));
  if (chooser) Commands->execModal(*chooser);
}

void TfrmMessageEditor::B_EmailClick() { openChooser(Target::To); }

void TfrmMessageEditor::B_CopyClick() {
  // The copy chooser always starts at the first client in name order. A failure here does not open
  // it.
  if (!shell::succeeded(schema::attempt([&] {
        if (!TableCopyClient.isOpen()) return;
        TableCopyClient.setIndexTag(QStringLiteral("LFCNU_NAME"));
        TableCopyClient.first();
      })))
    return;
  openChooser(Target::Cc);
}

void TfrmMessageEditor::refreshClientTables() {
  shell::succeeded(schema::attempt([&] {
    // Both client cursors are refreshed so they show rows changed elsewhere; closed ones are
    // skipped.
    for (xbase::Dataset* d : {&TableClient, &TableCopyClient})
      if (d->isOpen()) d->refresh();
  }));
}

void TfrmMessageEditor::refreshSuppliers() {
  shell::succeeded(schema::attempt([&] {
    if (TableSupplier.isOpen()) TableSupplier.refresh();
  }));
}

// ---------------------------------------------------------------- sending

void TfrmMessageEditor::B_ExpedierClick() {
  shell::AppState& s = appState();
  // Sending needs the prepared `email` row and a request; without them the click does nothing.
  if (!TableEmail.isOpen() || TableEmail.state() == xbase::DatasetState::Browse || !request()) return;
  // The config is reread just before checking, so the send uses the latest saved server settings.
  shell::mailConfig() = shell::ReadSMTPConfig(s.CheminData).config;
  SendCheckInput check = sendCheckInput(TableEmail, recipients_);
  check.config = shell::mailConfig();
  check.form = ComboForm->currentIndex() == 1 ? Form::External : Form::Internal;
  check.toShown = edtTo->text();
  check.ccShown = edtCC->text();
  check.EmailUsager = s.EmailUsager;
  // A blocked send is shown as a warning or as information, as the verdict says, and nothing is
  // sent.
  const SendCheck verdict = checkSend(check);
  if (verdict.block != SendBlock::None) {
    if (verdict.warning)
      platform::dialogs().warning(verdict.text);
    else
      platform::dialogs().information(verdict.text);
    return;
  }

  // The rows the page is made of, read as they stand now.
  xbase::Dataset service, user, layout, organisation;
  // Each flag records whether its table yielded a row; rows not found are passed to the send as
  // null.
  bool serviceFound = false, userFound = false, layoutFound = false, organisationFound = false;
  if (!shell::succeeded(schema::attempt([&] {
        const auto open = [&](xbase::Dataset& ds, const char* table) {
          ds.setDatabasePath(s.CheminData);
          ds.setTableName(QString::fromLatin1(table));
          ds.open();
        };
        open(service, "services");
        open(user, "clients");
        open(layout, "emailconf");
        open(organisation, "enregist");
        // The service is found by the first three characters of the request's CODE_SERV, for
        // example "ABCD" gives "ABC", and falls back to the mail's own service code.
        serviceFound = locateIn(service, "CODE_SER", request_.text("CODE_SERV").left(3));
        if (!serviceFound) serviceFound = locateIn(service, "CODE_SER", mail_.serviceCode);
        userFound = locateIn(user, "CLIENT_NUM", s.NoClient);
        // This is the same first row in TITRE order that the setup dialog edits.
        layout.setIndexTag(QStringLiteral("TITRE"));
        layout.first();
        layoutFound = !layout.isEmpty();
        organisation.first();
        organisationFound = !organisation.isEmpty();
      })))
    return;

  // TexteEntete is refreshed here, so the report variables and messageText carry the memo as sent.
  TexteEntete = MemoEntete->toPlainText();
  SendInput in;
  in.order.origin = origin_;
  in.order.form = check.form;
  in.order.french = ComboLang->currentIndex() == 1;
  in.order.NoLangue = s.NoLangue;
  in.order.disqueLocal = s.DisqueLocal;
  in.order.message = MemoEntete->memoToSave();
  in.order.now = QDateTime::currentDateTime();
  // These pointers refer to the current rows of local datasets; they stay valid because the modal
  // progress window finishes before this function returns.
  in.rows.request = &request_.current();
  in.rows.requester = requesterFound_ ? &requester_.current() : nullptr;
  in.rows.service = serviceFound ? &service.current() : nullptr;
  in.rows.supplier = supplierFound_ ? &supplier_.current() : nullptr;
  in.rows.user = userFound ? &user.current() : nullptr;
  in.rows.layout = layoutFound ? &layout.current() : nullptr;
  in.sender = {s.PrenomUsager, s.NomUsager, s.CompagnieUsager, s.TelUsager, s.PosteUsager};
  in.convert = rtfConverter();
  in.messageText = TexteEntete;
  in.CodeServiceDemande = mail_.serviceCode.trimmed();
  in.EmailUsager = s.EmailUsager;
  in.NoCompagnieUsager = s.NoCompagnieUsager;
  in.NoClient = s.NoClient;
  in.toAddress = recipients_.to;
  in.ccAddress = recipients_.cc;
  in.ccShown = !edtCC->text().isEmpty();
  in.organization = organisationFound ? organisation.text("COMPAGNY").trimmed() : QString();
  in.server = smtpServer(shell::mailConfig());

  // The progress window is reused if it already exists.
  auto* progress = qobject_cast<TEmailExp*>(shell::windows().find(wn::EmailExp));
  if (!progress) progress = qobject_cast<TEmailExp*>(shell::windows().create(wn::EmailExp));
  if (!progress) return;
  progress->prepareSend(TableEmail, std::move(in));
  Commands->execModal(*progress);
  // A send counts only when the window ran a job and that job reports it went out.
  const bool sent = progress->lastJob() && progress->lastJob()->sent();
  // Only a mail that went out takes its message with it.
  if (sent) MemoEntete->setMemo({});
  // Sent or not, a fresh row is prepared and the recipients are cleared, so each mail needs its
  // recipients chosen again.
  appendPrepared();
  edtTo->clear();
  edtCC->clear();
  recipients_ = {};
}

// ---------------------------------------------------------------- closing

void TfrmMessageEditor::BExitClick() { close(); }

void TfrmMessageEditor::closeEvent(QCloseEvent* e) {
  // Closing always succeeds. It drops tables, message and recipients, then shows the calling
  // screen if the mail named one.
  closeTables();
  MemoEntete->setMemo({});
  edtTo->clear();
  edtCC->clear();
  recipients_ = {};
  e->accept();
  QWidget::closeEvent(e);
  if (!mail_.returnTo.isEmpty()) shell::showWindow(mail_.returnTo);
}

}  // namespace velm::mail
