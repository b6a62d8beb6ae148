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
#include "shell/ui/Look.h"
#include "shell/ui/Notices.h"
#include "widgets/hints.h"
#include "widgets/look.h"
#include "widgets/mailhelp.h"

namespace velm::shell {

TChoisirLangue::TChoisirLangue(QWidget* owner) : QDialog(owner) {
  setObjectName("ChoisirLangue");
  SelectLangue = new QLabel(this);
  DBComboLangue = new QComboBox(this);
  DBComboLangue->setObjectName("DBComboLangue");
  DBComboLangue->installEventFilter(this);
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
}

void TChoisirLangue::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TChoisirLangue::FormShow() {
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
  for (int i = 0; i < entries.size(); ++i) DBComboLangue->addItem(entries[i], i);
  const int current = appState().NoLangue;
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
  appState().NoLangue = DBComboLangue->currentData().toInt();
  SetLangue(appState().NoLangue, kKindChooserOk);
  accept();
}

void TChoisirLangue::B_AnnulClick() { reject(); }

void TChoisirLangue::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  const QString role = appState().StatutUsager;
  const QPixmap tile(
      widgets::roleBitmapPath(appState().CheminProgramme, role.isEmpty() ? QLatin1Char('C') : role.at(0)));
  if (tile.isNull()) return;
  QPainter p(this);
  widgets::tileBackground(p, tile, rect());
}

bool TChoisirLangue::eventFilter(QObject* o, QEvent* e) {
  if (o == DBComboLangue && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TChoisirLangue::SetLangue(int noLangue, int screenKind, QObject* caller) {
  AppState& s = appState();
  applyLanguage(s, noLangue);
  widgets::setHelpFile(s.FichierAide);
  const ScreenKindStep step = screenKindStep(screenKind);
  if (step.commonMasks) {
    const QStringList clientPhones = {"PHONE_OFFI", "PHONE_FAX", "PHONE_HOME", "PHONE_CEL", "PHONE_PAGE"};
    const QStringList companyPhones = {"PHONE_FAX", "PHONE_CEL", "PHONE_PAG", "PHONE_HOME", "PHONE_OFF"};
    for (const QString& f : clientPhones) {
      callWindow("Main", "setPhoneMask", f, s.MasqueTel);
      callWindow("ClientFiche", "setPhoneMask", f, s.MasqueTel);
    }
    for (const QString& f : companyPhones) callWindow("CompagnyClient", "setPhoneMask", f, s.MasqueTel);
  }
  for (const QString& f : step.maskFields) callWindow(step.maskWindow, "setPhoneMask", f, s.MasqueTel);
  if (step.reportTemplate.isEmpty()) return;
  const QString path = s.DisqueLocal + s.DossierRapports + step.reportTemplate;
  if (!step.templateWindow.isEmpty()) {
    callWindow(step.templateWindow, "loadReportTemplate", path);
  } else if (caller && caller->metaObject()->indexOfSlot("loadReportTemplate(QString)") >= 0) {
    QMetaObject::invokeMethod(caller, "loadReportTemplate", Qt::DirectConnection, Q_ARG(QString, path));
  }
}

}  // namespace velm::shell
