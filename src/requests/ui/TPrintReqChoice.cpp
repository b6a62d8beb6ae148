/*
 * Builds the form chooser: Internal and External radio buttons above print, preview and close
 * buttons, plus the shared help button and status bar. Unlike the report chooser, it takes no
 * callback when built. Each opener installs one with setMake, and until then print and preview do
 * nothing. The callback receives whether External is checked and whether to preview; the dialog
 * stays open after it returns, and only Close rejects it. Each showing resets the choice to
 * Internal and recentres the dialog over its parent.
 */
#include "requests/ui/TPrintReqChoice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "requests/ui/ChooserCommands.h"
#include "shell/core/WindowNames.h"
#include "widgets/hints.h"

namespace velm::requests {

TPrintReqChoice::TPrintReqChoice(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::PrintReqChoice);
  setWindowTitle(QStringLiteral("Select the form type"));
  RadioRaportReq = new QGroupBox(QStringLiteral("Form"), this);
  RadioRaportReq->setObjectName("RadioRaportReq");
  RadioRaportReq->setToolTip(QStringLiteral("Select the form type."));
  Internal = new QRadioButton(QStringLiteral("Internal form"), RadioRaportReq);
  Internal->setObjectName("Internal");
  External = new QRadioButton(QStringLiteral("External form"), RadioRaportReq);
  External->setObjectName("External");
  for (QRadioButton* r : {Internal, External}) r->setAccessibleName(r->text());
  auto* radios = new QVBoxLayout(RadioRaportReq);
  radios->addWidget(Internal);
  radios->addWidget(External);
  const auto button = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    widgets::setHint(b, hint);
    return b;
  };
  BT_Print = button("BT_Print", QStringLiteral("&Print"),
                    QStringLiteral("Print| Print the type of the selected report."));
  BT_Preview = button("BT_Preview", QStringLiteral("Pre&view"),
                      QStringLiteral("Preview| Show the report before printing."));
  BT_Close = button("BT_Close", QStringLiteral("&Close"), QStringLiteral("Close| Quit the module."));
  widgets::setHint(Internal, QStringLiteral("Internal form| The form of a request done by the service's employee."));
  widgets::setHint(External, QStringLiteral("External form| The form of a request sent to an external supplier."));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BT_Print, BT_Preview, BT_Close}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RadioRaportReq);
  layout->addLayout(buttons);
  const ChooserCommands commands = addChooserCommands(*this, *buttons, *layout);
  btHelp = commands.help;
  StatusBar1 = commands.bar;
  connect(BT_Preview, &QPushButton::clicked, this, &TPrintReqChoice::BT_PreviewClick);
  connect(BT_Print, &QPushButton::clicked, this, &TPrintReqChoice::BT_PrintClick);
  connect(BT_Close, &QPushButton::clicked, this, &QDialog::reject);
  // Internal is the starting choice. showEvent sets it again on every showing, so a choice made in
  // an earlier opening never carries over.
  Internal->setChecked(true);
}

void TPrintReqChoice::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Internal->setChecked(true);
  // Centring happens here rather than in the constructor, so it uses the parent's geometry at the
  // time of each showing.
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
}

void TPrintReqChoice::make(bool preview) {
  // An empty callback means no opener has called setMake yet. busy_ drops a click that arrives
  // while the callback is still running.
  if (busy_ || !make_) return;
  busy_ = true;
  // The first argument is the state of External, so an Internal choice asks for the internal form.
  make_(External->isChecked(), preview);
  busy_ = false;
}

void TPrintReqChoice::BT_PreviewClick() { make(true); }
void TPrintReqChoice::BT_PrintClick() { make(false); }

}  // namespace velm::requests
