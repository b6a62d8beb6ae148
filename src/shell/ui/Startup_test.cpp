/*
 * Tests of the start-up windows. The first runs the program's event loop and checks that hiding
 * the menu and rejecting a dialog does not end the program, while closing the menu does. The
 * second checks that each window the program names is either built or listed as not built yet,
 * never both. The third registers every module's windows, creates each registered one in creation
 * order and checks its object name and the contracts the shell reaches it through.
 */
#include "shell/ui/Startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

#include "directory/WindowContracts.h"
#include "directory/ui/DirectoryWindows.h"
#include "exchange/ui/ExchangeWindows.h"
#include "planning/WindowContracts.h"
#include "planning/ui/PlanningWindows.h"
#include "requests/WindowContracts.h"
#include "requests/ui/RequestWindows.h"
#include "services/WindowContracts.h"
#include "services/ui/ServiceWindows.h"
#include "shell/core/Language.h"
#include "shell/core/MenuRules.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TAboutBox.h"
#include "testing/WindowTest.h"

namespace velm::shell {
namespace {

using Windows = testing::WindowTest;

// Every window the program names: the creation order, the dispatch table and
// the language's windows.
QStringList namedWindows() {
  // The creation order is the start: every window made at start-up counts as named.
  QStringList named = WindowRegistry::creationOrder();
  for (const DispatchRow& r : dispatchTable()) {
    // Each dispatch row names its window and, when it has one, the calling screen.
    named << QString::fromLatin1(r.window);
    if (r.ecranAppelant) named << QString::fromLatin1(r.ecranAppelant);
  }
  // Screen kinds 0 to 63 are each asked for their step; a step's mask and template windows count
  // when they are not empty.
  for (int kind = 0; kind < 64; ++kind) {
    const ScreenKindStep step = screenKindStep(kind);
    for (const QString& w : {step.maskWindow, step.templateWindow})
      if (!w.isEmpty()) named << w;
  }
  // Each name is checked once below, however many sources name it.
  named.removeDuplicates();
  return named;
}

// Inside the program's event loop, a dialog closed by reject() with the menu
// hidden leaves no window of the program shown. The program does not end:
// the menu comes back. Closing the menu ends it.
TEST_F(Windows, TheProgramEndsOnlyWhenTheUserAsks) {
  // The main menu must be shown before the test hides it.
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* menu = windows().get<QWidget>(windowName::Main);
  ASSERT_TRUE(menu && menu->isVisible());
  TAboutBox box;
  QTimer watch;
  // The watch is started only after the menu is hidden, so its first tick that finds the menu
  // visible means the menu came back; exec then returns 42.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (menu->isVisible()) QCoreApplication::exit(42);
  });
  // Queued with a zero delay, so these steps run inside exec's loop, where ending the program on
  // the last hidden window would happen.
  QTimer::singleShot(0, [&] {
    box.show();
    menu->hide();
    // At this point no window of the program is shown: the box is rejected and the menu hidden.
    box.reject();
    watch.start(10);
  });
  // Should the menu not come, a guard against waiting for ever.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(43); });
  guard.start(10000);
  // 42 comes from the watch and 43 from the guard; any other value, such as 0, means exec returned
  // before either timer fired.
  EXPECT_EQ(QApplication::exec(), 42) << "0: the program ended; 43: no window came back";
  // Both timers are stopped so that neither fires inside the second exec below.
  watch.stop();
  guard.stop();
  EXPECT_TRUE(menu->isVisible());

  // The second run must end by itself with 0, because the user closed the menu.
  QTimer::singleShot(0, [&] { menu->close(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(menu->isVisible());
}

// Shell windows only are registered here; windows of other modules are expected on the
// built-elsewhere list.
TEST_F(Windows, EveryNamedWindowIsRegisteredOrNotBuiltYet) {
  registerShellWindows();
  const QStringList& waiting = windowName::notBuiltYet();
  const QStringList named = namedWindows();
  const QStringList& elsewhere = windowName::builtElsewhere();
  for (const QString& name : named) {
    // A window counts as built when it has a factory here or is on the built-elsewhere list.
    const bool built = windows().hasFactory(name) || elsewhere.contains(name);
    // Exactly one of built and waiting must hold: a built window left on the not-built list fails,
    // as does a window in neither place.
    EXPECT_NE(built, waiting.contains(name)) << name.toStdString()
                                             << (built ? ": built, so no longer on the not-built list"
                                                       : ": neither registered nor on the not-built list");
    // A window with a factory here must not also be on the built-elsewhere list.
    EXPECT_FALSE(windows().hasFactory(name) && elsewhere.contains(name)) << name.toStdString();
  }
  // The reverse check: a name on either list that nothing names is a stale entry.
  for (const QString& name : waiting + elsewhere)
    EXPECT_TRUE(named.contains(name)) << name.toStdString() << " is named nowhere";
}

TEST_F(Windows, RegisteredWindowsAnswerTheirNamesAndContracts) {
  registerShellWindows();
  requests::registerRequestWindows();
  directory::registerDirectoryWindows();
  services::registerServiceWindows();
  planning::registerPlanningWindows();
  exchange::registerExchangeWindows();
  // Names without a factory, built elsewhere or not built yet, are skipped.
  for (const QString& name : WindowRegistry::creationOrder()) {
    if (!windows().hasFactory(name)) continue;
    const QObject* w = windows().create(name);
    ASSERT_TRUE(w) << name.toStdString();
    // The object name must equal the registry name, since windows are found by that name.
    EXPECT_EQ(w->objectName(), name);
  }
  // Each case pairs a window with a test that it can be reached as one contract through
  // windows().as, and a label for the failure message; a window may appear in several rows, once
  // per contract.
  const struct {
    const char* window;
    std::function<bool(const char*)> answers;
    const char* contract;
  } cases[] = {
      {windowName::Main, [](const char* n) { return windows().as<MenuResetTarget>(n) != nullptr; },
       "menu reset"},
      {windowName::Main, [](const char* n) { return windows().as<DataFolderClient>(n) != nullptr; },
       "data folder"},
      {windowName::CustomerData, [](const char* n) { return windows().as<DataFolderClient>(n) != nullptr; },
       "data folder"},
      {windowName::Login, [](const char* n) { return windows().as<LoginResetTarget>(n) != nullptr; },
       "login reset"},
      {windowName::AdminReqtSee, [](const char* n) { return windows().as<MenuTarget>(n) != nullptr; },
       "menu target"},
      {windowName::AdminReqtSee, [](const char* n) { return windows().as<RequestListRefresh>(n) != nullptr; },
       "request list refresh"},
      {windowName::AdminReqtSee, [](const char* n) { return windows().as<ServiceTarget>(n) != nullptr; },
       "service target"},
      {windowName::AdminSeeRequestDet,
       [](const char* n) { return windows().as<RequestDetailLayout>(n) != nullptr; },
       "request detail layout"},
      {windowName::AdminSeeRequestDet,
       [](const char* n) { return windows().as<RequestTransfer>(n) != nullptr; }, "request transfer"},
      {windowName::AdminClient1er, [](const char* n) { return windows().as<MenuTarget>(n) != nullptr; },
       "menu target"},
      {windowName::AdminClient1er,
       [](const char* n) { return windows().as<ReportTemplateClient>(n) != nullptr; }, "report template"},
      {windowName::ClientFiche, [](const char* n) { return windows().as<MenuTarget>(n) != nullptr; },
       "menu target"},
      {windowName::ClientFiche, [](const char* n) { return windows().as<PhoneMaskClient>(n) != nullptr; },
       "phone masks"},
      {windowName::ClientFiche, [](const char* n) { return windows().as<AllWorkplacesChoice>(n) != nullptr; },
       "all workplaces"},
      {windowName::ClientFiche,
       [](const char* n) { return windows().as<ReportTemplateClient>(n) != nullptr; }, "report template"},
      {windowName::ClientFicheDet, [](const char* n) { return windows().as<PersonCardViewer>(n) != nullptr; },
       "person card"},
      {windowName::ClientFicheDet,
       [](const char* n) { return windows().as<ReportTemplateClient>(n) != nullptr; }, "report template"},
      {windowName::CompagnyClient, [](const char* n) { return windows().as<MenuTarget>(n) != nullptr; },
       "menu target"},
      {windowName::Supplier2, [](const char* n) { return windows().as<ReportTemplateClient>(n) != nullptr; },
       "report template"},
      {windowName::Services, [](const char* n) { return windows().as<MenuTarget>(n) != nullptr; },
       "menu target"},
      {windowName::Services_2, [](const char* n) { return windows().as<PhoneMaskClient>(n) != nullptr; },
       "phone masks"},
      {windowName::Services_2, [](const char* n) { return windows().as<FirstServiceOffer>(n) != nullptr; },
       "first service offer"},
      {windowName::Enregistrement, [](const char* n) { return windows().as<PhoneMaskClient>(n) != nullptr; },
       "phone masks"},
      {windowName::Resolve, [](const char* n) { return windows().as<MenuTarget>(n) != nullptr; },
       "menu target"},
      {windowName::Resolve, [](const char* n) { return windows().as<ServiceTarget>(n) != nullptr; },
       "service target"},
      {windowName::Resolve, [](const char* n) { return windows().as<ModelBankCommands>(n) != nullptr; },
       "model bank commands"},
      {windowName::ClientSeeRequestDet,
       [](const char* n) { return windows().as<RequestViewer>(n) != nullptr; }, "request viewer"},
      {windowName::ClientRequestNew,
       [](const char* n) { return windows().as<DataFolderClient>(n) != nullptr; }, "data folder"},
      {windowName::ClientRequestNew,
       [](const char* n) { return windows().as<StaffLookupClient>(n) != nullptr; }, "staff lookup"},
      {windowName::FicheFournisDet,
       [](const char* n) { return windows().as<SupplierCardViewer>(n) != nullptr; }, "supplier card"},
      {windowName::Shc1er, [](const char* n) { return windows().as<MenuTarget>(n) != nullptr; },
       "menu target"},
      {windowName::Shc1er, [](const char* n) { return windows().as<ServiceTarget>(n) != nullptr; },
       "service target"},
      {windowName::Shc_edDef, [](const char* n) { return windows().as<RequestPlanner>(n) != nullptr; },
       "request planner"},
      {windowName::Shc_edDef, [](const char* n) { return windows().as<StaffRequestPlanner>(n) != nullptr; },
       "staff request planner"},
      {windowName::SHC_REQ, [](const char* n) { return windows().as<PlannedRequestViewer>(n) != nullptr; },
       "planned request viewer"},
      {windowName::SHC_REQ, [](const char* n) { return windows().as<StaffLookupClient>(n) != nullptr; },
       "staff lookup"},
  };
  // Each failure names the window and the contract it does not answer.
  for (const auto& c : cases) EXPECT_TRUE(c.answers(c.window)) << c.window << " " << c.contract;
}

}  // namespace
}  // namespace velm::shell
