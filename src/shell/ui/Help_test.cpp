// Help that helps: F1 in every window of the program opens the page of its
// module, the help button the contents, in the working language; every
// page the program names is delivered in English and French.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

#include "directory/ui/DirectoryWindows.h"
#include "exchange/ui/ExchangeWindows.h"
#include "mail/ui/MailWindows.h"
#include "planning/ui/PlanningWindows.h"
#include "requests/ui/RequestWindows.h"
#include "services/ui/ServiceWindows.h"
#include "shell/core/HelpModules.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TChoisirLangue.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/mailhelp.h"

namespace velm::shell {
namespace {

const QString kHelp = QStringLiteral(VELM_SOURCE_DIR "/data/help/");

class Help : public testing::WindowTest {
 protected:
  // F1 pressed in `w`: its help action or its F1 key; false when it has none.
  static bool pressF1(QWidget* w) {
    for (QAction* a : w->findChildren<QAction*>())
      if (a->shortcut() == QKeySequence(Qt::Key_F1)) {
        a->trigger();
        return true;
      }
    for (QShortcut* k : w->findChildren<QShortcut*>())
      if (k->key() == QKeySequence(Qt::Key_F1)) {
        emit k->activated();
        return true;
      }
    return false;
  }
};

TEST_F(Help, EveryPageIsDeliveredInBothLanguages) {
  for (const char* language : {"EN", "FR"}) {
    SCOPED_TRACE(language);
    const QString contents = testing::readFile(kHelp + QStringLiteral("VELMORANT-%1.html").arg(language));
    ASSERT_FALSE(contents.isEmpty());
    for (const QString& module : helpModules()) {
      const QString page = QStringLiteral("VELMORANT-%1-%2.html").arg(language, module);
      SCOPED_TRACE(page.toStdString());
      const QString text = testing::readFile(kHelp + page);
      ASSERT_FALSE(text.isEmpty());
      EXPECT_TRUE(contents.contains("href=\"" + page + "\"")) << "the contents leads to each page";
      EXPECT_TRUE(text.contains("href=\"" + QStringLiteral("VELMORANT-%1.html").arg(language) + "\""))
          << "each page leads back to the contents";
      EXPECT_TRUE(text.contains(QLatin1String(language) == QLatin1String("EN") ? "<html lang=\"en\">"
                                                                                : "<html lang=\"fr\">"));
    }
  }
}

TEST_F(Help, F1InEveryWindowOpensItsModulesPageAndTheButtonTheContents) {
  registerShellWindows();
  directory::registerDirectoryWindows();
  requests::registerRequestWindows();
  services::registerServiceWindows();
  planning::registerPlanningWindows();
  mail::registerMailWindows();
  exchange::registerExchangeWindows();
  QStringList names;
  for (const QString& name : WindowRegistry::creationOrder())
    if (windows().hasFactory(name)) names << name;
  for (const QString& name : windowName::builtElsewhere())
    if (!names.contains(name) && windows().hasFactory(name)) names << name;
  ASSERT_GT(names.size(), 40);

  for (const char* language : {"EN", "FR"}) {
    widgets::setHelpFile(kHelp + QStringLiteral("VELMORANT-%1.HLP").arg(language));
    for (const QString& name : names) {
      SCOPED_TRACE(std::string(language) + " " + name.toStdString());
      QObject* made = windows().find(name) ? windows().find(name) : windows().create(name);
      auto* w = qobject_cast<QWidget*>(made);
      if (!w) continue;  // a data module, no window
      EXPECT_EQ(testing::unplacedButtons(w).join("\n").toStdString(), "") << "every button placed by its layout";
      const QString module = helpModuleOf(name);
      ASSERT_FALSE(module.isEmpty()) << "every window belongs to a module of the help";
      helpOpened.clear();
      if (!pressF1(w)) {
        ADD_FAILURE() << "F1 opens the help";
        continue;
      }
      ASSERT_EQ(helpOpened.size(), 1);
      EXPECT_EQ(helpOpened.front(),
                QUrl::fromLocalFile(kHelp + QStringLiteral("VELMORANT-%1-%2.html").arg(language, module)));
      if (auto* commands = w->findChild<ModuleCommands*>()) {
        commands->btHelp->click();
        ASSERT_EQ(helpOpened.size(), 2);
        EXPECT_EQ(helpOpened.back(), QUrl::fromLocalFile(kHelp + QStringLiteral("VELMORANT-%1.html").arg(language)));
        // The language item in the window's Options menu; the about box on
        // Ctrl+A unless one of the window's own commands has that key.
        QStringList menus;
        for (QObject* o : commands->Langue1->associatedObjects())
          if (auto* m = qobject_cast<QMenu*>(o)) menus << m->title();
        EXPECT_EQ(menus, QStringList{"&Options"});
        commands->windowShown();
        const QKeySequence ctrlA(Qt::CTRL | Qt::Key_A);
        int owners = 0;
        for (QAction* a : w->findChildren<QAction*>())
          if (commandWindow(a) == w && a->shortcuts().contains(ctrlA)) ++owners;
        EXPECT_EQ(owners, 1) << "Ctrl+A belongs to one command of the window";
      }
    }
  }
}

// The working-language chooser, opened from every module, answers F1 too,
// and its list is announced by what it chooses.
TEST_F(Help, TheLanguageChooserOpensTheMenusPageOnF1) {
  widgets::setHelpFile(kHelp + QStringLiteral("VELMORANT-EN.HLP"));
  TChoisirLangue chooser;
  chooser.show();
  ASSERT_TRUE(pressF1(&chooser));
  ASSERT_EQ(helpOpened.size(), 1);
  EXPECT_EQ(helpOpened.front(), QUrl::fromLocalFile(kHelp + QStringLiteral("VELMORANT-EN-menu.html")));
  EXPECT_TRUE(testing::faultless(&chooser));
}

}  // namespace
}  // namespace velm::shell
