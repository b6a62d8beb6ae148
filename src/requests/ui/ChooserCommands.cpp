/*
 * Gives a report chooser dialog a help button, F1 help and its own status bar. A filter parented
 * to the dialog points the shared hint display at that bar while the dialog shows and gives the
 * previous target back on hide.
 */
#include "requests/ui/ChooserCommands.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

#include "widgets/hints.h"
#include "widgets/mailhelp.h"

namespace velm::requests {

namespace {

// Routes the hints to the chooser's bar while it shows, back on hiding.
class HintRoute : public QObject {
 public:
  // Parented to the chooser, so the filter is destroyed with it.
  HintRoute(QDialog& chooser, QStatusBar* bar) : QObject(&chooser), bar_(bar) { chooser.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      // route returns the target it replaces; it is kept so Hide can put it back.
      previous_ = widgets::HintDisplay::instance().route(bar_);
    } else if (e->type() == QEvent::Hide) {
      widgets::HintDisplay::instance().route(previous_);
    }
    // The event is always passed on; the filter only watches.
    return QObject::eventFilter(watched, e);
  }

 private:
  QStatusBar* bar_;
  // A QPointer becomes null if the earlier bar is destroyed while the chooser is up, so a deleted
  // bar is never routed to.
  QPointer<QStatusBar> previous_;
};

}  // namespace

ChooserCommands addChooserCommands(QDialog& chooser, QBoxLayout& buttons, QBoxLayout& layout) {
  ChooserCommands c{new QPushButton(QStringLiteral("&Help"), &chooser), new QStatusBar(&chooser)};
  c.help->setObjectName("btHelp");
  c.help->setAccessibleName(QStringLiteral("Help"));
  c.help->setAutoDefault(false);
  widgets::setHint(c.help, QStringLiteral("Help| Help to use Velmorant."));
  QObject::connect(c.help, &QPushButton::clicked, [] { widgets::showHelp(); });
  widgets::installHelpKey(&chooser, QStringLiteral("requests"));
  c.bar->setObjectName("StatusBar1");
  c.bar->setSizeGripEnabled(false);
  buttons.addWidget(c.help);
  layout.addWidget(c.bar);
  // Ownership passes to the chooser through the parent, so the result need not be kept.
  new HintRoute(chooser, c.bar);
  return c;
}

}  // namespace velm::requests
