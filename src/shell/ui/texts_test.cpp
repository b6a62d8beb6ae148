// Every label and button of the shell's windows shows its whole text, in a
// French and an English working language.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "shell/core/AppState.h"
#include "shell/core/Language.h"
#include "shell/core/MainMenu.h"
#include "shell/core/MenuRules.h"
#include "shell/core/Practice.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TAboutBox.h"
#include "shell/ui/TChoisirLangue.h"
#include "shell/ui/TFormCopierFichiers.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "shell/ui/TPratique.h"
#include "shell/ui/TSplashScreen.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"

namespace velm::shell {
namespace {

using testing::textsFit;

// Each instance runs under one language number; a language counts as French when its code is "FR".
class WindowTexts : public testing::WindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    local = root() + "local/";
    share = root() + "share/";
    const bool french = languageValues(GetParam()).CodeLangue == "FR";
    // The shared data and the first example are seeded in the tested language, so their texts
    // appear in it.
    seedPractice(share + "Velmor/DATA53", 1, french);
    seedPractice(local + "Velmor/DataDemo/Demo1", 1, french);
    seedDelivered(local + "Velmor/ZodeR");
    // The local installation is found by its report templates.
    for (const char* reports : {"FR/A4", "FR/Letter", "EN/A4", "EN/Letter"}) {
      // Each paper size of each language gets a template, since the local installation is
      // recognised by its report templates.
      QDir().mkpath(local + "Velmor/Report/" + reports);
      testing::writeFile(local + "Velmor/Report/" + reports + "/ClientReq.frf", "template");
    }
    // The language is applied before start-up, and again after it at 578, so the tested language
    // is in force whatever start-up set.
    setLanguage();
  }
  void setLanguage() {
    appState().NoLangue = GetParam();
    applyLanguage(appState(), GetParam());
  }
  platform::DriveTable drives() const { return platform::DriveTable({local, share}); }
  void startUp() {
    ASSERT_TRUE(shell::startUp({drives(), dir.path()})) << dialogs.lastText().toStdString();
    setLanguage();
  }

  QString local, share;
};

TEST_P(WindowTexts, LoginAndPractice) {
  startUp();
  auto* login = windows().get<TLogin>("Login");
  ASSERT_TRUE(login && login->isVisible());
  EXPECT_TRUE(textsFit(login));
  // The practice button is shown explicitly, so the layout is also checked with it visible.
  login->btPratiquer->show();
  EXPECT_TRUE(textsFit(login));

  auto* practice = windows().get<TPratique>("Pratique");
  ASSERT_TRUE(practice);
  practice->show();
  EXPECT_TRUE(textsFit(practice));
}

// Every role, every group of its menu, the service choice, the practice
// note and the progress of the planned requests.
TEST_P(WindowTexts, MainMenu) {
  startUp();
  auto* menu = windows().get<TMain>("Main");
  ASSERT_TRUE(menu);
  AppState& s = appState();
  s.NomService = "Buildings and grounds";
  s.CompagnieService = "Northwind Facilities";
  s.CompagnieUsager = "Northwind Facilities";
  // Each role in turn: the unlocked group is reset and the menu opened afresh, so one role's state
  // does not carry into the next.
  for (const QChar role : QStringLiteral("CREDA")) {
    SCOPED_TRACE(role.toLatin1());
    s.StatutUsager = role;
    s.GroupeVerrouille = 0;
    menu->opened({}, false);
    ASSERT_TRUE(menu->isVisible());
    for (const MenuGroup& g : visibleGroups(role)) {
      SCOPED_TRACE(g.group);
      // Hovering a group shows its actions, whose texts must fit as well.
      menu->GroupeMouseMove(g.group);
      EXPECT_TRUE(textsFit(menu));
      // A group's caption is written on its picture.
      const PictureButton& button = menu->btGroupe[g.group - 1];
      // Groups are numbered from 1, the button and label arrays from 0.
      EXPECT_TRUE(button.E->geometry().contains(menu->LaGroupe[g.group - 1]->geometry()));
    }
  }
  StatusRow row;
  row.SERVICE_NA = "Buildings and grounds";
  row.COMPAGNY = "Northwind Facilities";
  row.STATUS = "D";
  // Two status rows, as the heading's service choice needs, with the practice note and the
  // progress text shown together.
  menu->opened({row, row}, true);
  menu->setPracticeNote(practiceNote(2));
  menu->ProgressBarSchTxt->show();
  EXPECT_TRUE(textsFit(menu));
}

TEST_P(WindowTexts, SmallWindows) {
  TChoisirLangue chooser;
  chooser.show();
  EXPECT_TRUE(textsFit(&chooser));

  appState().CheminData = share + "Velmor/DATA53/";
  TAboutBox about;
  about.show();
  EXPECT_TRUE(textsFit(&about));

  TFormCopierFichiers copy(drives());
  copy.show();
  EXPECT_TRUE(textsFit(&copy));

  // Made with new and deleted directly, since FormClose would only schedule the deletion.
  auto* splash = new TSplashScreen(drives());
  splash->show();
  EXPECT_TRUE(textsFit(splash));
  delete splash;
}

// Languages 1 and 6; each instance is named by its language's code.
INSTANTIATE_TEST_SUITE_P(Languages, WindowTexts, ::testing::Values(1, 6),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return languageValues(p.param).CodeLangue.toStdString();
                         });

}  // namespace
}  // namespace velm::shell
