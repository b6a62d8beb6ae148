#include "shell/ui/ModuleCommands.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "shell/core/HelpModules.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TAboutBox.h"
#include "shell/ui/TChoisirLangue.h"
#include "shell/ui/TMain.h"
#include "widgets/hints.h"
#include "widgets/look.h"
#include "widgets/mailhelp.h"

namespace velm::shell {

namespace {

QPushButton* button(QWidget* window, const char* name, const QString& text, const QString& hint) {
  auto* b = new QPushButton(text, window);
  b->setObjectName(name);
  b->setAutoDefault(false);
  widgets::setHint(b, hint);
  return b;
}

}  // namespace

ModuleCommands::ModuleCommands(QWidget* window, QMenuBar* menus) : QObject(window), window_(window) {
  // The language item goes into the window's own Options menu, or one of its own.
  QMenu* options = nullptr;
  for (QAction* a : menus->actions())
    if (a->menu() && a->text() == QLatin1String("&Options")) options = a->menu();
  if (options)
    options->addSeparator();
  else
    options = menus->addMenu(QStringLiteral("&Options"));
  Langue1 = options->addAction(QStringLiteral("Change the &language"));
  widgets::setActionHint(Langue1, QStringLiteral("Language| Choose the working language."));
  QMenu* help = menus->addMenu(QStringLiteral("&Help"));
  Aide1 = help->addAction(QStringLiteral("&Help"));
  Aide1->setShortcut(QKeySequence(Qt::Key_F1));
  Aide1->setShortcutContext(Qt::WindowShortcut);
  widgets::setActionHint(Aide1, QStringLiteral("Help| Help to use Velmorant."));
  HelpAboutItem = help->addAction(QStringLiteral("&About Velmorant"));
  widgets::setActionHint(HelpAboutItem, QStringLiteral("About| About Velmorant."));
  // No letter of its own: Alt+H opens the Help menu beside it (a letter two
  // controls share presses neither), and F1 does what the button does.
  btHelp = button(window, "btHelp", QStringLiteral("Help"), QStringLiteral("Help| Help to use Velmorant."));
  btMinimize = button(window, "btMinimize", QStringLiteral("Minimi&ze"),
                      QStringLiteral("Minimize| Minimize the application."));
  StatusBar = new QStatusBar(window);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);

  connect(Langue1, &QAction::triggered, this, &ModuleCommands::Langue1Click);
  connect(Aide1, &QAction::triggered, this, &ModuleCommands::Aide1Click);
  connect(btHelp, &QPushButton::clicked, this, &ModuleCommands::btHelpClick);
  connect(btMinimize, &QPushButton::clicked, this, &ModuleCommands::btMinimizeClick);
  connect(HelpAboutItem, &QAction::triggered, this, &ModuleCommands::HelpAboutItemClick);
}

void ModuleCommands::windowShown() {
  // Ctrl+A for the about box, unless a command of the window has it already
  // (the staff list's preview): a shared shortcut would fire neither.
  if (HelpAboutItem->shortcut().isEmpty()) {
    const QKeySequence about(Qt::CTRL | Qt::Key_A);
    bool taken = false;
    // Only the window's own commands: a window made inside it has its own keys.
    for (QAction* a : window_->findChildren<QAction*>())
      taken = taken || (a != HelpAboutItem && commandWindow(a) == window_ && a->shortcuts().contains(about));
    if (!taken) {
      HelpAboutItem->setShortcut(about);
      HelpAboutItem->setShortcutContext(Qt::WindowShortcut);
    }
  }
  widgets::HintDisplay::instance().route(StatusBar);
  widgets::setTiledBackground(window_, QPixmap(TMain::CouleurEcran()));
}

int ModuleCommands::execModal(QDialog& child, QStatusBar* childBar) {
  return widgets::HintDisplay::instance().execModal(child, childBar, StatusBar);
}

void ModuleCommands::Langue1Click() {
  TChoisirLangue chooser(window_);
  if (execModal(chooser, chooser.StatusBar) == QDialog::Accepted && afterLanguage_) afterLanguage_();
}

void ModuleCommands::btHelpClick() { widgets::showHelp(); }

void ModuleCommands::Aide1Click() { widgets::showHelp(helpModuleOfWindow(window_)); }

QString helpModuleOfWindow(const QWidget* window) {
  // A window the registry does not hold (a card its list makes) belongs to
  // the module of the window it was made for.
  for (const QWidget* w = window; w; w = w->parentWidget()) {
    for (const QString& name : windows().names())
      if (windows().find(name) == w) return helpModuleOf(name);
    if (QString module = helpModuleOf(w->objectName()); !module.isEmpty()) return module;
  }
  return {};
}

void ModuleCommands::btMinimizeClick() { minimizeApplication(); }

void ModuleCommands::HelpAboutItemClick() {
  TAboutBox box(window_);
  execModal(box);
}

const QWidget* commandWindow(const QAction* command) {
  for (QObject* o = command->parent(); o; o = o->parent())
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !qobject_cast<QMenu*>(w)) return w;
  return nullptr;
}

void minimizeApplication() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->showMinimized();
}

QAction* windowAction(QWidget* window, const QString& text, const QString& hint, QKeySequence key) {
  auto* a = new QAction(text, window);
  a->setShortcut(key);
  a->setShortcutContext(Qt::WindowShortcut);
  a->setStatusTip(hint);
  a->setToolTip(QString(text).remove(u'&'));
  window->addAction(a);
  return a;
}

QToolButton* commandButton(QWidget* window, QAction* command, const char* name) {
  auto* b = new QToolButton(window);
  b->setDefaultAction(command);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(command->toolTip());
  QObject::connect(command, &QAction::changed, b, [command, b] { b->setVisible(command->isVisible()); });
  return b;
}

}  // namespace velm::shell
