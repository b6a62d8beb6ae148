/*
 * Runs a six-page modal wizard that creates or modifies an online request form. The pages are a
 * description with optional proxy settings, a ticked list of services, the languages, a
 * translation grid, a colour preview, and a finishing page that shows the output folder.
 * B_NextEtatClick checks the current page and does that step's work before it advances step_, and
 * showPage matches the stacked page, buttons, title and prompt to step_. In modify mode (ModeFiche
 * "M") FormShow loads the stored record into form_, and leaving page 0 re-ticks its stored
 * services. buildRows turns the choices into rows_, the translation grid edits them, and
 * writeTheForm passes them with colours_ to forms::writeForm.
 */
#include "exchange/ui/TFTPExpForm.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "exchange/ui/Pieces.h"
#include "exchange/ui/TickList.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/look.h"
#include "widgets/windowkeys.h"

namespace velm::exchange {

using shell::appState;

namespace {

// FormShow fills %1 with the email box that receives the form's requests and %2 with the address
// that receives server error messages, both read from the shared POP3 settings.
const char* const kInfo =
    "The Velmorant forms require an email address to manage the\n\r Internet requests.\r\n\r\n      Email "
    "box "
    "reserved to Velmorant is:  %1    SEE WARNING BELOW!\r\n\r\n      Email address to receive the error\r\n "
    "   "
    "  message from email server is:  %2\r\n\r\n WARNING:\r\n   1)  This email box must never be used by "
    "other "
    "applications.\r\n         Otherwise, you could lose the requests made through the Internet "
    "form.\r\n\r\n   "
    "2)  Do not share this email box with the other email addresses as an alias.\r\n        All emails "
    "different "
    "from those specified in the Velmorant form, spam or other types will\r\n        be destroyed.";
// B_NextEtatClick shows these when page 0, 1 or 2 is left incomplete, and the wizard then stays on
// that page.
const char* const kNoDescription = "A small description of the online form is required!";
const char* const kNoService = "You must select one or more services !";
const char* const kNoLanguage = "You must select one or more languages !";
// setTitle appends the 1-based step number to one of these two, chosen by modify().
const char* const kCreating = "Creating the Velmorant online form,  Step: ";
const char* const kModifying = "Modify the Velmorant online form,  Step: ";
const char* const kDone = "Your online Velmorant form has been successfully created !";

// Converts between the forms module's Rgb triple and QColor; pickColour uses both directions
// around the colour dialog.
QColor qColour(const forms::Rgb& c) { return QColor(c.red, c.green, c.blue); }
forms::Rgb rgb(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

// A word-wrapping label with an object name. The text may be set later, as FormShow and showPage
// do for the title, prompt and info labels.
QLabel* wrapping(QWidget* parent, const char* name, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  return l;
}

// A line edit with both an object name and an accessible name; it is used for every text field of
// the wizard, including the read-only ones.
QLineEdit* edit(QWidget* parent, const char* name, const QString& accessible) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAccessibleName(accessible);
  return e;
}

}  // namespace

// Returns a reference to one function-local static, so assigning to it replaces the dialog for
// every TFTPExpForm. The default lambda turns the invalid QColor of a cancelled QColorDialog into
// nullopt, which pickColour treats as no change.
std::function<std::optional<QColor>(const QColor&)>& TFTPExpForm::chooseColour() {
  static std::function<std::optional<QColor>(const QColor&)> choose =
      [](const QColor& initial) -> std::optional<QColor> {
    const QColor c = QColorDialog::getColor(initial, nullptr, QString(), QColorDialog::DontUseNativeDialog);
    if (!c.isValid()) return std::nullopt;
    return c;
  };
  return choose;
}

// The six pages are added in step order (0 description, 1 services, 2 languages, 3 translations, 4
// colours, 5 finished) because showPage uses step_ directly as the QStackedWidget index. Adding or
// reordering pages must keep that match.
TFTPExpForm::TFTPExpForm(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::FTPExpForm);
  setWindowTitle(QStringLiteral("Online Velmorant form management (Internet or Intranet)"));
  auto* menus = new QMenuBar(this);
  Commands = new shell::ModuleCommands(this, menus);
  Commands->btMinimize->hide();  // a modal wizard minimises nothing
  StaticTitre = wrapping(this, "StaticTitre");
  LabelPrompt = wrapping(this, "LabelPrompt");
  Pages = new QStackedWidget(this);
  Pages->setObjectName("Pages");

  // Description.
  auto* p0 = new QWidget(Pages);
  LabelInfo = wrapping(p0, "LabelInfo");
  DBEDescr = edit(p0, "DBEDescr", QStringLiteral("Name of the online Velmorant form"));
  // 30 characters is the longest description accepted; B_NextEtatClick refuses only an empty one.
  DBEDescr->setMaxLength(30);
  LabelPrompt->setBuddy(DBEDescr);
  CheckProxy = new QCheckBox(QStringLiteral("Connection//firewall (Proxy server):"), p0);
  CheckProxy->setObjectName("CheckProxy");
  CheckProxy->setAccessibleName(QStringLiteral("Proxy server"));
  // The checkbox is never shown and only carries the stored proxy flag. showPage shows PanelProxy
  // when the box is ticked, and only FormShow ticks it, for a modified form stored with a proxy.
  CheckProxy->hide();
  PanelProxy = new QGroupBox(QStringLiteral("Proxy server"), p0);
  PanelProxy->setObjectName("PanelProxy");
  EHost = edit(PanelProxy, "EHost", QStringLiteral("Host"));
  EUser = edit(PanelProxy, "EUser", QStringLiteral("User"));
  EPort = edit(PanelProxy, "EPort", QStringLiteral("Port"));
  EPassword = edit(PanelProxy, "EPassword", QStringLiteral("Password"));
  EPassword->setEchoMode(QLineEdit::Password);
  // The item index is the stored proxyType; FormShow clamps a stored value into 0..count-1.
  ComboTypeCon = new QComboBox(PanelProxy);
  ComboTypeCon->setObjectName("ComboTypeCon");
  ComboTypeCon->setAccessibleName(QStringLiteral("Connection type"));
  ComboTypeCon->addItems({QStringLiteral("General"), QStringLiteral("User and password"),
                          QStringLiteral("User and password (Command SITE)"),
                          QStringLiteral("User and password (Command OPEN)"),
                          QStringLiteral("User and password (Command SendCmd)"),
                          QStringLiteral("User and password (Transparent)")});
  auto* proxy = new QFormLayout(PanelProxy);
  proxy->addRow(QStringLiteral("Host :"), EHost);
  proxy->addRow(QStringLiteral("User :"), EUser);
  proxy->addRow(QStringLiteral("Port :"), EPort);
  proxy->addRow(QStringLiteral("Password :"), EPassword);
  proxy->addRow(QStringLiteral("Connection type :"), ComboTypeCon);
  auto* l0 = new QVBoxLayout(p0);
  l0->addWidget(DBEDescr);
  l0->addWidget(LabelInfo);
  l0->addWidget(CheckProxy);
  l0->addWidget(PanelProxy);
  l0->addStretch();
  Pages->addWidget(p0);

  // Services.
  ListServices = new TickList(this);
  // Rows are filled from services_ by index, so a ticked row number is also an index into
  // services_; chosenServices and both click handlers rely on this.
  ListServices->setColumns(
      {{QString(), QStringLiteral("Service"), 40}, {QString(), QStringLiteral("Company"), 55}}, true);
  DBGridImport = listView(Pages, "DBGridImport", QStringLiteral("Services of the form"), ListServices);
  Pages->addWidget(DBGridImport);

  // Languages.
  auto* p2 = new QWidget(Pages);
  CheckEn = new QCheckBox(QStringLiteral(" English"), p2);
  CheckEn->setObjectName("CheckEn");
  CheckFr = new QCheckBox(QStringLiteral(" French"), p2);
  CheckFr->setObjectName("CheckFr");
  CheckEn->setAccessibleName(QStringLiteral("English"));
  CheckFr->setAccessibleName(QStringLiteral("French"));
  // Both languages start ticked. FormShow does not reset them, but rebuildSelection overwrites
  // them from a modified form's stored codes.
  CheckEn->setChecked(true);
  CheckFr->setChecked(true);
  DBLangParDefault = new QComboBox(p2);
  DBLangParDefault->setObjectName("DBLangParDefault");
  DBLangParDefault->setAccessibleName(QStringLiteral("Default language"));
  // Index 1 means French by default; languages() and rebuildSelection both use that mapping.
  DBLangParDefault->addItems(
      {QStringLiteral("Default language: English"), QStringLiteral("Default language: French")});
  auto* l2 = new QVBoxLayout(p2);
  l2->addWidget(CheckEn);
  l2->addWidget(CheckFr);
  l2->addWidget(DBLangParDefault);
  l2->addStretch();
  Pages->addWidget(p2);

  // Translations.
  DBGridLang = new QTableWidget(0, 3, Pages);
  // fillTranslations makes the service-name and language columns read-only. Only column 2 holds
  // the editable translation, which readTranslations reads back.
  DBGridLang->setObjectName("DBGridLang");
  widgets::tabLeaves(DBGridLang);
  DBGridLang->setAccessibleName(QStringLiteral("Translations"));
  DBGridLang->setHorizontalHeaderLabels(
      {QStringLiteral("Service name"), QStringLiteral("Language"),
       QStringLiteral("Type all the translations in the corresponding cells")});
  DBGridLang->horizontalHeader()->setStretchLastSection(true);
  DBGridLang->setSelectionMode(QAbstractItemView::SingleSelection);
  Pages->addWidget(DBGridLang);

  // Colours.
  auto* p4 = new QWidget(Pages);
  // Panel2 sits inside Panel1 with an 18-pixel margin, so the outer-frame colour shows around the
  // page colour in the preview.
  Panel1 = new QFrame(p4);
  Panel1->setObjectName("Panel1");
  Panel1->setAccessibleName(QStringLiteral("Color of the outer frame"));
  Panel1->setAutoFillBackground(true);
  Panel2 = new QFrame(Panel1);
  Panel2->setObjectName("Panel2");
  Panel2->setAccessibleName(QStringLiteral("Color of the page"));
  Panel2->setAutoFillBackground(true);
  L_YouComp = new QLabel(QStringLiteral("Color of your company's name"), Panel2);
  L_YouComp->setObjectName("L_YouComp");
  L_Label = new QLabel(QStringLiteral("Color of labels :"), Panel2);
  L_Label->setObjectName("L_Label");
  L_Label2 = new QLabel(QStringLiteral("Color of labels :"), Panel2);
  L_Label2->setObjectName("L_Label2");
  for (QLabel* l : {L_YouComp, L_Label, L_Label2}) l->setAccessibleName(l->text());
  ETextBack1 = edit(Panel2, "ETextBack1", QStringLiteral("Color of the cells' background"));
  // The edits show their own role as text and are read-only. Their background and text colours
  // preview color1 and color2.
  ETextBack1->setText(QStringLiteral("Color of the cells' background"));
  ETextColr = edit(Panel2, "ETextColr", QStringLiteral("Color of text inside the cells"));
  ETextColr->setText(QStringLiteral("Color of text inside the cells"));
  for (QLineEdit* e : {ETextBack1, ETextColr}) e->setReadOnly(true);
  auto* inner = new QFormLayout(Panel2);
  inner->addRow(L_YouComp);
  inner->addRow(L_Label, ETextBack1);
  inner->addRow(L_Label2, ETextColr);
  auto* outer = new QVBoxLayout(Panel1);
  outer->setContentsMargins(18, 18, 18, 18);
  outer->addWidget(Panel2);
  auto* l4 = new QVBoxLayout(p4);
  l4->addWidget(Panel1);
  l4->addStretch();
  // Each preview widget sends its events through eventFilter, where a double-click opens the
  // colour picker for that element.
  for (QWidget* w :
       std::initializer_list<QWidget*>{Panel1, Panel2, L_YouComp, L_Label, L_Label2, ETextBack1, ETextColr})
    w->installEventFilter(this);
  Pages->addWidget(p4);

  // Finished.
  auto* p5 = new QWidget(Pages);
  LabelFinish1 =
      wrapping(p5, "LabelFinish1",
               QStringLiteral("To install your Velmorant form on your website (Internet or Intranet),\r\n"
                              "copy the following folder on your website, using a FTP software."));
  EditFolder = edit(p5, "EditFolder", QStringLiteral("Folder of the form"));
  EditFolder->setReadOnly(true);
  LabelFinish2 =
      wrapping(p5, "LabelFinish2",
               QStringLiteral("Next, allow the following rights:\r\n           Read, Write and Execute on "
                              "folder,\r\n           then allow Read and Write on request.txt file\r\n    "
                              "       and then allow Read on all files in the folder."));
  LabelFinish3 = wrapping(
      p5, "LabelFinish3",
      QStringLiteral(
          " Warning! Do not rename any files.\r\n The importation of your Internet requests would not "
          "function normally if you rename files.\r\n\r\n Your Internet or Intranet server must include a "
          "PHP server.\r\n Most Internet hosting companies are offering this service at no additional "
          "cost.\r\n Get more information from them or from your network administrator."));
  auto* l5 = new QVBoxLayout(p5);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelFinish1, EditFolder, LabelFinish2, LabelFinish3})
    l5->addWidget(w);
  l5->addStretch();
  Pages->addWidget(p5);

  B_Prec = button(this, "B_Prec", QStringLiteral("Back"), QStringLiteral("| Previous step."));
  B_NextEtat = button(this, "B_NextEtat", QStringLiteral("&Next"), QStringLiteral("| Next step."));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Commands->btHelp);
  buttons->addStretch();
  buttons->addWidget(B_Prec);
  buttons->addWidget(B_NextEtat);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(StaticTitre);
  layout->addWidget(LabelPrompt);
  layout->addWidget(Pages, 1);
  layout->addLayout(buttons);
  layout->addWidget(Commands->StatusBar);

  connect(B_NextEtat, &QPushButton::clicked, this, &TFTPExpForm::B_NextEtatClick);
  connect(B_Prec, &QPushButton::clicked, this, &TFTPExpForm::B_PrecClick);
  connect(CheckEn, &QCheckBox::clicked, this, &TFTPExpForm::CheckLangClick);
  connect(CheckFr, &QCheckBox::clicked, this, &TFTPExpForm::CheckLangClick);
  // pressed toggles the row's tick, and the first press of a double-click does so too before
  // DBGridImportDblClick runs.
  connect(DBGridImport, &QTableView::pressed, this, &TFTPExpForm::DBGridImportClick);
  connect(DBGridImport, &QTableView::doubleClicked, this, &TFTPExpForm::DBGridImportDblClick);
  resize(760, 600);
}

// Every showing resets and reloads the wizard through FormShow, so reopening the dialog starts
// again at step 0.
void TFTPExpForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

// The mode comes from the shared application state, not from this dialog: "M" modifies form
// NoFormulaire, and any other value creates a new form.
bool TFTPExpForm::modify() const { return appState().ModeFiche == QLatin1String("M"); }

// Resets all wizard state, then reloads the services and, in modify mode, the stored record,
// before it shows page 0.
void TFTPExpForm::FormShow() {
  shell::AppState& s = appState();
  // The dialog is placed 25 pixels right of and below the position recorded in the application
  // state.
  move(s.GaucheFenetre + 25, s.HautFenetre + 25);
  Commands->windowShown();
  step_ = 0;
  rows_.clear();
  removed_.clear();
  written_.clear();
  form_.reset();
  DBLangParDefault->setCurrentIndex(0);
  StaticTitre->setText(
      QStringLiteral(" Make an Internet or Intranet Velmorant form online to include in your website."));

  auto services = forms::readServices(s.CheminData);
  // A failed read leaves the service list empty, and page 1 can then never be passed because
  // nothing can be ticked.
  services_ = shell::succeeded(services) ? services.value() : std::vector<forms::Service>{};
  // The cell callback reads services_ by row, so services_ must not change while the list shows
  // these rows.
  ListServices->setRows(int(services_.size()), [this](int row, int col) {
    const forms::Service& sv = services_[std::size_t(row)];
    return col == 0 ? sv.name : sv.company;
  });
  sizeColumns(DBGridImport);

  const platform::settings::Pop3Values pop3 = platform::settings::SharedSettings(s.CheminData).pop3();
  LabelInfo->setText(QString::fromLatin1(kInfo).arg(pop3.emailReceiveForm, pop3.emailSendFormError));

  // The fields are cleared before the stored record is applied, so a new form never shows values
  // from a previous run.
  DBEDescr->clear();
  CheckProxy->setChecked(false);
  EHost->clear();
  EUser->clear();
  EPort->clear();
  EPassword->clear();
  ComboTypeCon->setCurrentIndex(0);
  if (modify()) {
    auto forms = forms::readForms(s.CheminData);
    if (shell::succeeded(forms))
      for (const forms::FormRecord& f : forms.value())
        if (f.number == s.NoFormulaire) form_ = f;
    if (form_) {
      DBEDescr->setText(form_->description);
      if (form_->proxy) {
        CheckProxy->setChecked(true);
        EPort->setText(form_->proxyPort);
        EPassword->setText(form_->proxyPassword);
        EUser->setText(form_->proxyUser);
        EHost->setText(form_->proxyHost);
        // clamp keeps an out-of-range stored type on the first or last entry; for example, 9 with
        // six entries becomes 5.
        ComboTypeCon->setCurrentIndex(std::clamp(form_->proxyType, 0, ComboTypeCon->count() - 1));
      }
    }
  }
  showPage();
  DBEDescr->setFocus();
}

// stepShown is 1-based, so step_ 0 shows "Step: 1".
void TFTPExpForm::setTitle(int stepShown) {
  setWindowTitle(QString::fromLatin1(modify() ? kModifying : kCreating) + QString::number(stepShown));
}

void TFTPExpForm::showPage() {
  Pages->setCurrentIndex(step_);
  // Back is hidden on page 0 and on the finished page, so the finished page can be left only
  // through Finished, which replaces Next there.
  B_Prec->setVisible(step_ > 0 && step_ < 5);
  B_NextEtat->setVisible(true);
  B_NextEtat->setText(step_ == 5 ? QStringLiteral("Finished") : QStringLiteral("&Next"));
  PanelProxy->setVisible(CheckProxy->isChecked());
  setTitle(step_ + 1);
  switch (step_) {
    case 0:
      LabelPrompt->setText(
          modify() ? QStringLiteral("Online form description")
                   : QStringLiteral("Enter a small description of the online form you wish to create :"));
      DBEDescr->setFocus();
      break;
    case 1:
      LabelPrompt->setText(
          QStringLiteral("Select all service(s) that you want to include in the online request form:"));
      DBGridImport->setFocus();
      break;
    case 2:
      LabelPrompt->setText(
          QStringLiteral("Select all language(s) that you want to include in the online request form:"));
      // The default-language choice matters only when both languages are chosen, so it is hidden
      // otherwise; CheckLangClick keeps this in step while the page is open.
      DBLangParDefault->setVisible(CheckEn->isChecked() && CheckFr->isChecked());
      break;
    case 3:
      LabelPrompt->setText(
          QStringLiteral("Translate the services' names that are included in the online request form: "));
      DBGridLang->setFocus();
      break;
    case 4:
      LabelPrompt->setText(QStringLiteral(
          "Double click on the appropriate sections of your form and select the color of your choice:"));
      break;
    case 5:
      LabelPrompt->setText(QString::fromLatin1(kDone));
      break;
  }
}

// Returns {english, french, frenchByDefault} from the page-2 controls. frenchByDefault is true
// whenever index 1 is selected, even when the combo is hidden because one language is off.
forms::Languages TFTPExpForm::languages() const {
  return {CheckEn->isChecked(), CheckFr->isChecked(), DBLangParDefault->currentIndex() == 1};
}

// Ticked row numbers index services_ directly, in the order TickList::ticked returns them.
std::vector<forms::Service> TFTPExpForm::chosenServices() const {
  std::vector<forms::Service> out;
  for (int row : ListServices->ticked()) out.push_back(services_[std::size_t(row)]);
  return out;
}

// Each case checks its page and prepares the next one. A return inside a case keeps the current
// step, and a break advances by one. Any step past 4 (the finished page) resets step_ and accepts
// the dialog.
void TFTPExpForm::B_NextEtatClick() {
  platform::Dialogs& d = platform::dialogs();
  switch (step_) {
    case 0:
      if (DBEDescr->text().isEmpty()) {
        d.information(QString::fromLatin1(kNoDescription));
        return;
      }
      // Modifying re-ticks the stored services and languages each time page 0 is left. Choices
      // made on pages 1 and 2 and then passed back through page 0 are therefore replaced, except
      // that services in removed_ stay off.
      if (modify()) rebuildSelection();
      break;
    case 1:
      if (ListServices->ticked().empty()) {
        d.information(QString::fromLatin1(kNoService));
        return;
      }
      break;
    case 2:
      if (!CheckEn->isChecked() && !CheckFr->isChecked()) {
        d.information(QString::fromLatin1(kNoLanguage));
        return;
      }
      // Rows are rebuilt from the current choices each time page 2 is left. Translations typed on
      // page 3 are read only by its Next, so going Back drops them.
      buildRows();
      break;
    case 3:
      // Typed translations are copied into rows_ before the colours page. A modified form starts
      // from its stored colours, and a new one starts from the defaults.
      readTranslations();
      if (modify() && form_) {
        colours_ = form_->colours;
        paintColours();
      } else {
        SetDefaultFormColours();
      }
      break;
    case 4:
      // If the write fails, the error has already been shown and the colours page stays. On
      // success the next page shows the written folder.
      if (!writeTheForm()) return;  // stays on the colours
      break;
    default:
      step_ = 0;
      accept();
      return;
  }
  ++step_;
  showPage();
}

void TFTPExpForm::B_PrecClick() {
  // Back does nothing on page 0 or on the finished page; once page 5 is reached, the form has
  // already been written.
  if (step_ <= 0 || step_ >= 5) return;
  --step_;
  showPage();
}

void TFTPExpForm::CheckLangClick() {
  DBLangParDefault->setVisible(CheckEn->isChecked() && CheckFr->isChecked());
}

void TFTPExpForm::DBGridImportClick(const QModelIndex& index) {
  // Invalid indexes, such as a press outside the rows, are ignored.
  if (index.isValid()) ListServices->toggle(index.row());
}

// In mode M, a double-click on a ticked service takes it off the form: its
// stored rows are left out when the form is written.
void TFTPExpForm::DBGridImportDblClick(const QModelIndex& index) {
  if (!modify() || !index.isValid()) return;
  const forms::Service& s = services_[std::size_t(index.row())];
  if (ListServices->isTicked(index.row())) ListServices->toggle(index.row());
  // removed_ lasts until FormShow clears it. rebuildSelection no longer re-ticks this service, and
  // buildRows passes the set to forms::modifiedServiceRows.
  removed_.insert(s.code.trimmed());
}

// Restores pages 1 and 2 from the stored form. The languages are decoded from lang and defLang,
// then the service of each stored row is ticked, skipping rows whose language is not stored and
// services in removed_. If the row read fails, the languages are set but nothing is ticked.
void TFTPExpForm::rebuildSelection() {
  ListServices->untickAll();
  rows_.clear();
  if (!form_) return;
  const forms::Languages stored = forms::Languages::fromCode(form_->lang, form_->defLang);
  CheckEn->setChecked(stored.english);
  CheckFr->setChecked(stored.french);
  DBLangParDefault->setCurrentIndex(stored.frenchByDefault ? 1 : 0);
  auto rows = forms::readServiceRows(appState().CheminData, form_->number);
  if (!shell::succeeded(rows)) return;
  for (const forms::ServiceRow& r : rows.value()) {
    if ((r.lang == QLatin1String(forms::kEnglish) && !stored.english) ||
        (r.lang == QLatin1String(forms::kFrench) && !stored.french) || removed_.contains(r.code))
      continue;
    // A service with rows in both languages matches twice; the isTicked check keeps the second
    // match from unticking it.
    for (int i = 0; i < int(services_.size()); ++i)
      if (services_[std::size_t(i)].code == r.code && !ListServices->isTicked(i)) ListServices->toggle(i);
  }
}

// A modified form merges its stored rows with the current choices through
// forms::modifiedServiceRows, while a new form builds rows from the choices alone. Both stamp the
// date from now(). If the stored rows cannot be read, rows_ and the grid keep their previous
// content.
void TFTPExpForm::buildRows() {
  const QString description = DBEDescr->text();
  const QDate today = now().date();
  if (modify() && form_) {
    auto stored = forms::readServiceRows(appState().CheminData, form_->number);
    if (!shell::succeeded(stored)) return;
    rows_ = forms::modifiedServiceRows(stored.value(), removed_, chosenServices(), languages(), description,
                                       today);
  } else {
    rows_ = forms::newServiceRows(chosenServices(), languages(), description, today);
  }
  fillTranslations();
}

void TFTPExpForm::fillTranslations() {
  // The grid has one row per rows_ entry in the same order, so readTranslations can write back by
  // row index.
  DBGridLang->setRowCount(int(rows_.size()));
  for (int i = 0; i < int(rows_.size()); ++i) {
    const forms::ServiceRow& r = rows_[std::size_t(i)];
    auto* name = new QTableWidgetItem(r.serviceName);
    auto* lang = new QTableWidgetItem(r.lang == QLatin1String(forms::kFrench) ? QStringLiteral(" French")
                                                                              : QStringLiteral(" English"));
    // The name and language cells lack ItemIsEditable, so only column 2 can be typed into.
    for (QTableWidgetItem* fixed : {name, lang}) fixed->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    DBGridLang->setItem(i, 0, name);
    DBGridLang->setItem(i, 1, lang);
    DBGridLang->setItem(i, 2, new QTableWidgetItem(r.translation));
  }
  DBGridLang->resizeColumnsToContents();
  if (!rows_.empty()) DBGridLang->setCurrentCell(0, 2);
}

// Copies column 2 back into rows_ by index, cutting each translation to 40 characters. Rows beyond
// the shorter of the two counts, and rows with no cell, are left unchanged.
void TFTPExpForm::readTranslations() {
  for (int i = 0; i < int(rows_.size()) && i < DBGridLang->rowCount(); ++i)
    if (const QTableWidgetItem* t = DBGridLang->item(i, 2))
      rows_[std::size_t(i)].translation = t->text().left(40);
}

void TFTPExpForm::SetDefaultFormColours() {
  colours_ = forms::defaultColours();
  paintColours();
}

// The stored colours are strings; colourOf and ColorToHtml turn each one into a style-sheet
// colour. The object-name selectors keep the backgrounds of Panel1 and Panel2 from spreading to
// their child widgets.
void TFTPExpForm::paintColours() {
  const auto css = [](const QString& stored) { return forms::ColorToHtml(forms::colourOf(stored)); };
  Panel1->setStyleSheet(QStringLiteral("QFrame#Panel1 { background-color: %1; }").arg(css(colours_.panel1)));
  Panel2->setStyleSheet(QStringLiteral("QFrame#Panel2 { background-color: %1; }").arg(css(colours_.panel2)));
  L_YouComp->setStyleSheet(QStringLiteral("color: %1;").arg(css(colours_.colorCo)));
  for (QLabel* l : {L_Label, L_Label2})
    l->setStyleSheet(QStringLiteral("color: %1;").arg(css(colours_.label)));
  for (QLineEdit* e : {ETextBack1, ETextColr})
    e->setStyleSheet(
        QStringLiteral("background-color: %1; color: %2;").arg(css(colours_.color1), css(colours_.color2)));
}

// Only the preview widgets install this filter, so any double-click reaching it opens the picker
// for that widget and is consumed. Other events pass on unchanged.
bool TFTPExpForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (auto* w = qobject_cast<QWidget*>(watched)) {
      pickColour(w);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Maps the clicked widget to its field in colours_; the two label widgets share label. The dialog
// starts at the stored colour, and the choice is stored back as the string from ColorToDelphiHex
// before repainting. Cancel leaves colours_ unchanged.
void TFTPExpForm::pickColour(QWidget* element) {
  QString* target = nullptr;
  if (element == Panel1)
    target = &colours_.panel1;
  else if (element == Panel2)
    target = &colours_.panel2;
  else if (element == L_YouComp)
    target = &colours_.colorCo;
  else if (element == L_Label || element == L_Label2)
    target = &colours_.label;
  else if (element == ETextBack1)
    target = &colours_.color1;
  else if (element == ETextColr)
    target = &colours_.color2;
  if (!target) return;
  const auto chosen = chooseColour()(qColour(forms::colourOf(*target)));
  if (!chosen) return;
  *target = forms::ColorToDelphiHex(rgb(*chosen));
  paintColours();
  if (element == ETextBack1 || element == ETextColr) Panel1->setFocus();
}

// Gathers the wizard's state into a FormRequest and writes it under a busy cursor. currentRow
// becomes 0 when no grid cell is current (-1), and lastService is the final ticked service, left
// unset when none is ticked. On failure the error is shown and nothing changes. On success the
// written number and folder are kept and rows_ is cleared.
bool TFTPExpForm::writeTheForm() {
  const shell::AppState& s = appState();
  const std::vector<forms::Service> chosen = chosenServices();
  forms::FormRequest request;
  request.mode = modify() ? forms::Mode::Modify : forms::Mode::New;
  request.number = form_ ? form_->number : QString();
  request.description = DBEDescr->text();
  request.languages = languages();
  request.rows = rows_;
  request.currentRow = std::max(0, DBGridLang->currentRow());
  if (!chosen.empty()) request.lastService = chosen.back();
  request.colours = colours_;
  // Starts as a fault so the variable outlives the inner block; that block ends the busy cursor
  // before any error dialog appears.
  schema::RuleResult<forms::WrittenForm> written = schema::Fault{};
  {
    widgets::BusyCursor busy;
    written = forms::writeForm({s.CheminData, s.CheminProgramme, s.DisqueData}, request, now());
  }
  if (!written) {
    platform::dialogs().error(written.message());
    return false;
  }
  written_ = written->number;
  EditFolder->setText(QDir::toNativeSeparators(written->folder));
  rows_.clear();
  return true;
}

}  // namespace velm::exchange
