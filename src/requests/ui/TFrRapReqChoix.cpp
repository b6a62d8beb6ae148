/*
 * Builds the report-type chooser: two radio buttons, Summary checked from the start, above a row
 * of preview, print and close buttons, plus the shared help button and status bar. Preview and
 * print pass the state of Full and whether to preview to the callback given at construction, which
 * does the building. Neither button closes the dialog, so several reports can be made in turn;
 * only Close rejects it. A flag drops a click that arrives while the callback is still running, so
 * only one report is built at a time.
 */
#include "requests/ui/TFrRapReqChoix.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "requests/ui/ChooserCommands.h"
#include "widgets/hints.h"

namespace velm::requests {

TFrRapReqChoix::TFrRapReqChoix(QWidget* parent, Make make) : QDialog(parent), make_(std::move(make)) {
  setObjectName("FrRapReqChoix");
  setWindowTitle(QStringLiteral("Select the report type"));
  RadioRaportReq = new QGroupBox(QStringLiteral("Report"), this);
  RadioRaportReq->setObjectName("RadioRaportReq");
  Summary = new QRadioButton(QStringLiteral("Summary report"), RadioRaportReq);
  Summary->setObjectName("Summary");
  Full = new QRadioButton(QStringLiteral("Full report"), RadioRaportReq);
  Full->setObjectName("Full");
  for (QRadioButton* r : {Summary, Full}) r->setAccessibleName(r->text());
  Summary->setChecked(true);
  auto* radios = new QVBoxLayout(RadioRaportReq);
  radios->addWidget(Summary);
  radios->addWidget(Full);
  const auto button = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    widgets::setHint(b, hint);
    return b;
  };
  BT_Preview = button("BT_Preview", QStringLiteral("Pre&view"),
                      QStringLiteral("Preview| Show the report before printing."));
  BT_Print = button("BT_Print", QStringLiteral("&Print"), QStringLiteral("Print| Print the selected report."));
  BExit = button("BExit", QStringLiteral("&Close"), QStringLiteral("Close| Quit the module."));
  widgets::setHint(Summary, QStringLiteral("Summary report| The main fields of the requests listed."));
  widgets::setHint(Full, QStringLiteral("Full report| The requests listed with all their fields."));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BT_Preview, BT_Print, BExit}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RadioRaportReq);
  layout->addLayout(buttons);
  // The help button and status bar come back from the shared chooser helper, which is given both
  // layouts.
  const ChooserCommands commands = addChooserCommands(*this, *buttons, *layout);
  btHelp = commands.help;
  StatusBar1 = commands.bar;
  connect(BT_Preview, &QPushButton::clicked, this, &TFrRapReqChoix::BT_PreviewClick);
  connect(BT_Print, &QPushButton::clicked, this, &TFrRapReqChoix::BT_PrintClick);
  connect(BExit, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog is centred once, at construction: with a parent centre at (500, 400) and a dialog
  // rect centre at (150, 80), it moves to (350, 320).
  if (parent) move(parent->geometry().center() - rect().center());
}

void TFrRapReqChoix::BT_PreviewClick() {
  if (busy_) return;
  busy_ = true;
  // The first argument is the state of Full, so a Summary choice passes false.
  make_(Full->isChecked(), true);
  busy_ = false;
}

void TFrRapReqChoix::BT_PrintClick() {
  if (busy_) return;
  busy_ = true;
  make_(Full->isChecked(), false);
  busy_ = false;
}

}  // namespace velm::requests
