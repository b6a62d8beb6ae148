/*
 * The working-language chooser lists the language entries, preselects the current language and, on
 * OK, stores the chosen number and applies it through SetLangue. SetLangue also runs without the
 * chooser: it applies the language's variables and help file, sets telephone masks on windows
 * found by name, and loads a report template for the window the screen kind names or for the
 * caller.
 */
#include "shell/ui/TChoisirLangue.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "shell/core/AppState.h"
#include "shell/core/Language.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Look.h"
#include "widgets/hints.h"
#include "widgets/look.h"
#include "widgets/mailhelp.h"

namespace velm::shell {

TChoisirLangue::TChoisirLangue(QWidget* owner) : QDialog(owner) {
  setObjectName("ChoisirLangue");
  SelectLangue = new QLabel(this);
  DBComboLangue = new QComboBox(this);
  DBComboLangue->setObjectName("DBComboLangue");
  // The filter below gives the combo its own Enter and Escape handling.
  DBComboLangue->installEventFilter(this);
  DBComboLangue->setAccessibleName(QStringLiteral("Working language"));
  SelectLangue->setBuddy(DBComboLangue);
  B_Ok = new QPushButton(this);
  B_Ok->setObjectName("B_Ok");
  B_Annul = new QPushButton(this);
  B_Annul->setObjectName("B_Annul");
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(B_Ok);
  buttons->addWidget(B_Annul);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SelectLangue);
  layout->addWidget(DBComboLangue);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  connect(B_Ok, &QPushButton::clicked, this, &TChoisirLangue::B_OkClick);
  connect(B_Annul, &QPushButton::clicked, this, &TChoisirLangue::B_AnnulClick);
  // F1 opens the help topic passed here.
  widgets::installHelpKey(this, QStringLiteral("menu"));
}

void TChoisirLangue::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TChoisirLangue::FormShow() {
  // Hints of this dialog's controls are routed to its own status bar while it is shown.
  widgets::HintDisplay::instance().route(StatusBar);
  setWindowTitle("Choose a working language");
  SelectLangue->setText("Select the working language");
  B_Ok->setText("&OK");
  B_Annul->setText("&Cancel");
  widgets::setHint(DBComboLangue, "| Select the country and language to work in.");
  widgets::setHint(B_Annul, "| Cancel the selection.");
  widgets::setHint(B_Ok, "| Accept the selected item.");
  DBComboLangue->clear();
  const QStringList& entries = languageEntries();
  // Each item's data is its index in the entry list; OK reads the language number back from it.
  for (int i = 0; i < entries.size(); ++i) DBComboLangue->addItem(entries[i], i);
  const int current = appState().NoLangue;
  // An out-of-range language number leaves nothing selected: with 3 entries and NoLangue 5 the
  // index is -1, and OK then acts as Cancel.
  DBComboLangue->setCurrentIndex(current >= 0 && current < entries.size() ? current : -1);
  adjustSize();
}

void TChoisirLangue::B_OkClick() {
  const int index = DBComboLangue->currentIndex();
  // Nothing selected: as Cancel, rather than switching to French.
  if (index < 0) {
    reject();
    return;
  }
  // The item's data, not the combo index, is stored as the language number.
  appState().NoLangue = DBComboLangue->currentData().toInt();
  // The chooser's own screen kind decides which masks and template follow the language.
  SetLangue(appState().NoLangue, kKindChooserOk);
  accept();
}

void TChoisirLangue::B_AnnulClick() { reject(); }

void TChoisirLangue::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // The background is tiled with the current role's bitmap; a missing or unreadable file leaves
  // the plain dialog.
  const QPixmap tile(widgets::roleBitmapPath(appState().CheminProgramme, appState().role()));
  if (tile.isNull()) return;
  QPainter p(this);
  widgets::tileBackground(p, tile, rect());
}

bool TChoisirLangue::eventFilter(QObject* o, QEvent* e) {
  if (o == DBComboLangue && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter in the combo moves focus to the next control instead of pressing a button.
      focusNextChild();
      return true;
    }
    // Escape in the combo cancels the dialog.
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  // Other keys and objects take the usual handling.
  return QDialog::eventFilter(o, e);
}

namespace {

void setPhoneMask(const QString& window, const QString& field, const QString& mask) {
  // A window not created yet, or not answering the phone-mask contract, is passed over without
  // error.
  if (auto* w = windows().as<PhoneMaskClient>(window)) w->setPhoneMask(field, mask);
}

}  // namespace

void TChoisirLangue::SetLangue(int noLangue, int screenKind, ReportTemplateClient* caller) {
  AppState& s = appState();
  // The language is applied first; the help file and the mask read below come from the state it
  // sets.
  applyLanguage(s, noLangue);
  widgets::setHelpFile(s.FichierAide);
  const ScreenKindStep step = screenKindStep(screenKind);
  // ClientFiche and CompagnyClient spell their telephone fields differently, so each gets its own
  // list of names.
  if (step.commonMasks) {
    const QStringList clientPhones = {"PHONE_OFFI", "PHONE_FAX", "PHONE_HOME", "PHONE_CEL", "PHONE_PAGE"};
    const QStringList companyPhones = {"PHONE_FAX", "PHONE_CEL", "PHONE_PAG", "PHONE_HOME", "PHONE_OFF"};
    // The main menu holds no telephone field here: it reads people through
    // the login's store.
    for (const QString& f : clientPhones) setPhoneMask(windowName::ClientFiche, f, s.MasqueTel);
    for (const QString& f : companyPhones) setPhoneMask(windowName::CompagnyClient, f, s.MasqueTel);
  }
  // The kind's own mask fields, on the window its step names.
  for (const QString& f : step.maskFields) setPhoneMask(step.maskWindow, f, s.MasqueTel);
  // A kind without a report template stops here.
  if (step.reportTemplate.isEmpty()) return;
  // The local disk, the reports folder and the template name are joined as they are, with no
  // separator added.
  const QString path = s.DisqueLocal + s.DossierRapports + step.reportTemplate;
  // A window named by the step takes the template in place of the caller; with neither, nothing is
  // loaded.
  if (!step.templateWindow.isEmpty()) caller = windows().as<ReportTemplateClient>(step.templateWindow);
  if (caller) caller->loadReportTemplate(path);
}

}  // namespace velm::shell
