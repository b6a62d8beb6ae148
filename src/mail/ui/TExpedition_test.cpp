#include "mail/ui/TExpedition.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "mail/ui/MailWindows.h"
#include "shell/core/AppState.h"
#include "shell/core/MailConfig.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "testing/WindowTest.h"
#include "testing/textfit.h"

namespace velm::mail {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

const shell::SavedRequest kSaved = {.firstName = "Marc",
                                    .lastName = "Gagnon",
                                    .company = "Acme",
                                    .serviceName = "Buildings",
                                    .serviceCompany = "Velmorant Inc.",
                                    .serviceCode = "A01",
                                    .no1 = "000007"};

class Confirmation : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The animation runs without waiting; the pauses it asks for are kept.
    TExpedition::setPause([this](int ms) {
      pauses.push_back(ms);
      return 0;
    });
    shell::mailConfig() = shell::MailConfig{};
    appState().StatutUsager = "D";
    registerMailWindows();
  }
  void TearDown() override {
    delete window;
    TExpedition::setPause({});
    WindowTest::TearDown();
  }
  // The confirmation of kSaved, shown without waiting for it.
  TExpedition* open() {
    window = qobject_cast<TExpedition*>(windows().create(windowName::Expedition));
    window->setSavedRequest(kSaved);
    window->show();
    return window;
  }
  QStringList visiblePictures() const {
    QStringList out;
    for (int n = 1; n <= 13; ++n)
      if (window->Images[n - 1]->isVisible()) out << QString::number(n);
    return out;
  }

  TExpedition* window = nullptr;
  std::vector<int> pauses;
};

TEST_F(Confirmation, NamesTheRequesterAndTheServiceWithNamedControlsAndFittingTexts) {
  open();
  QTRY_VERIFY(window->animationFinished());
  EXPECT_TRUE(windows().as<shell::SavedRequestConfirmation>(windowName::Expedition));
  EXPECT_EQ(window->windowTitle(), "Confirmation of the work order");
  EXPECT_EQ(window->LVotreReqExpedier->text(), "Your request has been successfully sent!");
  EXPECT_EQ(window->LPrenom->text() + " " + window->LNom->text() + ", " + window->LCompagnie->text(),
            "Marc Gagnon, Acme");
  EXPECT_EQ(window->LService->text() + ", " + window->LCompService->text(), "Buildings, Velmorant Inc.");
  // The last name five pixels after the first name's text, the copy button
  // 150 wide and ten pixels left of Close.
  EXPECT_EQ(window->LNom->x(),
            window->LPrenom->x() + QFontMetrics(window->LPrenom->font()).horizontalAdvance("Marc") + 5);
  EXPECT_EQ(window->B_Email->width(), 150);
  EXPECT_EQ(window->B_Email->geometry().right() + 1 + 10, window->BitBtn1->x());
  EXPECT_EQ(testing::unnamedControls(window), QStringList());
  EXPECT_TRUE(testing::textsFit(window));
}

TEST_F(Confirmation, OffersTheCopyToStaffButNotToARequester) {
  for (const char* role : {"C", "R", "E", "D", "A"}) {
    SCOPED_TRACE(role);
    appState().StatutUsager = role;
    open();
    EXPECT_EQ(window->B_Email->isVisible(), QString(role) != "C");
    EXPECT_TRUE(window->BitBtn1->isVisible());
    delete window;
  }
  window = nullptr;
}

TEST_F(Confirmation, TheEnvelopeTravelsForASecondAndAHalfThenTheTextShows) {
  open();
  EXPECT_FALSE(window->LVotreReqExpedier->isVisible());
  EXPECT_EQ(visiblePictures(), QStringList({"11"}));
  EXPECT_EQ(window->Images[10]->pos(), QPoint(75, 23));
  QTRY_VERIFY(window->animationFinished());
  EXPECT_EQ(pauses, std::vector<int>({200, 200, 200, 100, 100, 100, 100, 100, 100, 100, 100, 100}));
  EXPECT_EQ(visiblePictures(), QStringList({"11", "12", "13"}));
  EXPECT_EQ(window->Images[10]->pos(), QPoint(75, 40));
  EXPECT_TRUE(window->LVotreReqExpedier->isVisible());
}

TEST_F(Confirmation, EachActivationAfterAnotherWindowReplaysIt) {
  open();
  QTRY_VERIFY(window->animationFinished());
  QApplication::setActiveWindow(window);
  EXPECT_TRUE(window->animationFinished()) << "the same activation again replays nothing";
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(window);
  EXPECT_FALSE(window->animationFinished());
  EXPECT_FALSE(window->LVotreReqExpedier->isVisible());
  QTRY_VERIFY(window->animationFinished());
  EXPECT_EQ(pauses.size(), 24u);
}

TEST_F(Confirmation, TheCopyWaitsForTheLastPictureAndForCompleteSettings) {
  TExpedition::setPause([](int) { return 60 * 60 * 1000; });  // the animation stands still
  open();
  window->B_Email->click();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(dialogs.shown().isEmpty()) << "before the last picture the click checks nothing";
  EXPECT_EQ(appState().EcranAppelant, windowName::ClientRequestNew);
  EXPECT_TRUE(appState().FreshOpen);

  TExpedition::setPause([](int) { return 0; });
  delete window;
  open();
  QTRY_VERIFY(window->animationFinished());
  window->B_Email->click();
  EXPECT_TRUE(window->isVisible()) << "a refused check leaves it open";
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.shown().front().kind, platform::DialogKind::Warning);
  EXPECT_TRUE(dialogs.lastText().contains("Outgoing email server SMTP :")) << dialogs.lastText().toStdString();
}

}  // namespace
}  // namespace velm::mail
