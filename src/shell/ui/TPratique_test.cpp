/*
 * Drives the practice window the way a user reaches it, from the login's practice button, over
 * shared data with only the second example installed. The window runs modally, so each test acts
 * on it from a timer that fires inside the modal loop. Once the button's click returns, the test
 * checks where the data folder, the customer data component and the login list stand. One test
 * covers the labels, the mouse highlighting, a failed INI creation and a successful switch; the
 * other shows a damaged example table leaving the user on the shared folder.
 */
#include "shell/ui/TPratique.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include "platform/dialogs.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TCustomerData.h"
#include "shell/ui/TLogin.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"

namespace velm::shell {
namespace {

// Sends a buttonless move at the widget's centre, in its own coordinates, so the window reacts as
// it would to a real pointer resting on that widget.
void moveOver(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

class PracticeWindow : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    AppState& s = appState();
    s.DisqueLocal = root() + "local/";
    s.DisqueData = root() + "share/";
    s.CheminProgramme = root() + "prog/";
    s.UsagerWindows = "alice";
    s.ModeReseau = true;
    seedPractice(s.DisqueData + "Velmor/DATA53");
    // Only the second example is installed.
    example2 = seedPractice(s.DisqueLocal + "Velmor/DataDemo/Demo2/", 2);
    // With its INI folder gone, the switch must create it, which is checked once the window has
    // closed.
    QDir(example2 + "INI").removeRecursively();
    // The tests start on the shared data, which sharedDataInUse later confirms.
    s.CheminData = AppState::dataFolderUnder(s.DisqueData);
    createWindows({windowName::Login, windowName::Main, windowName::Pratique, windowName::CustomerData});
  }
  TLogin* login() const { return windows().get<TLogin>(windowName::Login); }

  QString example2;
};

TEST_F(PracticeWindow, ExampleTwoFromTheLogin) {
  login()->show();
  ASSERT_TRUE(login()->btPratiquer->isVisible());
  auto listed = [this] {
    QStringList items;
    for (int i = 0; i < login()->ComboClient->count(); ++i) items << login()->ComboClient->itemText(i);
    return items;
  };
  const QStringList sharedPeople = listed();
  // A chosen person and a typed password, so the test can show that the switch clears both.
  login()->ComboClient->setCurrentIndex(2);
  emit login()->ComboClient->activated(2);
  login()->EPassword->setText("SECRET");

  // The window runs modally from the login's button: act once it is up.
  int rounds = 0;
  // Polling every 10 ms waits until the modal window is active; only the first round acts, and
  // rounds staying at 1 proves the window was seen once.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* w = qobject_cast<TPratique*>(QApplication::activeModalWidget());
    if (!w) return;
    ++rounds;
    if (rounds == 1) {
      EXPECT_EQ(w->windowTitle(), "Practice");
      EXPECT_TRUE(w->Image[0]->isVisible());
      EXPECT_EQ(w->Title[0]->text(), "Server");
      EXPECT_EQ(w->Description[0]->text(), "Shared real data.");
      // The first example is not installed, so its image and title stay hidden.
      EXPECT_FALSE(w->Image[1]->isVisible());
      EXPECT_FALSE(w->Title[1]->isVisible());
      EXPECT_TRUE(w->Image[2]->isVisible());
      EXPECT_EQ(w->Title[2]->text(), "Example number 2");
      EXPECT_EQ(w->Description[2]->text(), "Unshared fictious data");
      EXPECT_TRUE(w->TxtNote->text().startsWith("While implanting Velmorant, we suggest\n\ryou create"));

      // The mouse lights the choice under it, the background none.
      moveOver(w->Title[2]);
      EXPECT_EQ(w->highlighted(), 2);
      // A lit choice's description turns dark red while the other titles keep navy; the shared
      // choice, when lit, shows its description in yellow instead.
      EXPECT_EQ(w->Description[2]->palette().color(QPalette::WindowText), QColor(128, 0, 0));
      EXPECT_EQ(w->Title[0]->palette().color(QPalette::WindowText), QColor(0, 0, 128));
      moveOver(w->Image[0]);
      EXPECT_EQ(w->Description[0]->palette().color(QPalette::WindowText), QColor(Qt::yellow));
      // Over the window's own background no choice is lit, so highlighted() returns to -1.
      moveOver(w);
      EXPECT_EQ(w->highlighted(), -1);

      // A file where the example's INI folder goes: the error, and the
      // user stays on the shared data.
      testing::writeFile(example2 + "INI", "in the way");
      QTest::mouseClick(w->Image[2], Qt::LeftButton);
      EXPECT_EQ(dialogs.lastText(), "Cannot create " + example2 + "INI");
      EXPECT_TRUE(w->isVisible());
      EXPECT_TRUE(appState().sharedDataInUse());
      EXPECT_EQ(windows().get<TCustomerData>(windowName::CustomerData)->CBDataBaseClient.dataPath,
                appState().CheminData);
      QFile::remove(example2 + "INI");
      // A click on the description chooses as the image does, and this time the window closes.
      QTest::mouseClick(w->Description[2], Qt::LeftButton);
      EXPECT_FALSE(w->isVisible());
      poll.stop();
    }
  });
  poll.start();
  // The click blocks in the modal loop until the window closes; the timer's lambda runs inside
  // that loop.
  QTest::mouseClick(login()->btPratiquer, Qt::LeftButton);
  EXPECT_EQ(rounds, 1);

  EXPECT_EQ(appState().CheminData, example2);
  EXPECT_EQ(windows().get<TCustomerData>(windowName::CustomerData)->CBDataBaseClient.dataPath, example2);
  EXPECT_TRUE(QFileInfo(example2 + "INI").isDir());
  // The login lists the example's people, nobody chosen, no password.
  EXPECT_FALSE(listed().isEmpty());
  EXPECT_NE(listed(), sharedPeople);
  // The switched login lists the example's people with none selected.
  EXPECT_EQ(login()->ComboClient->currentIndex(), -1);
  EXPECT_EQ(login()->EPassword->text(), "");
}

// The example's people cannot be read: the user is told which table and
// stays on the folder he was on, its people listed again.
TEST_F(PracticeWindow, ADamagedExampleLeavesTheUserWhereHeWas) {
  // The record count claims more rows than the file holds.
  QByteArray table = testing::readFile(example2 + "clients.dbf");
  // The dBase header holds the record count as a little-endian 32-bit value at byte 4; adding 50
  // claims rows the file does not hold.
  qToLittleEndian(qFromLittleEndian<quint32>(table.constData() + 4) + 50, table.data() + 4);
  testing::writeFile(example2 + "clients.dbf", table);
  const QString shared = appState().CheminData;
  login()->show();
  const int people = login()->ComboClient->count();
  ASSERT_GT(people, 0);

  // A zero-delay shot fires inside the modal loop once the window runs; ASSERT_TRUE only leaves
  // the lambda.
  QTimer::singleShot(0, [this] {
    auto* w = qobject_cast<TPratique*>(QApplication::activeModalWidget());
    ASSERT_TRUE(w);
    QTest::mouseClick(w->Image[2], Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    // Rejecting ends the modal loop, so the button's click returns.
    w->reject();
  });
  QTest::mouseClick(login()->btPratiquer, Qt::LeftButton);

  EXPECT_TRUE(dialogs.lastText().startsWith("The shared table clients.dbf is damaged:"))
      << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().CheminData, shared);
  EXPECT_EQ(windows().get<TCustomerData>(windowName::CustomerData)->CBDataBaseClient.dataPath, shared);
  // The same count as before shows the shared folder's people were listed again.
  EXPECT_EQ(login()->ComboClient->count(), people);
}

}  // namespace
}  // namespace velm::shell
