#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/dialogs.h"
#include "schema/datafolder.h"
#include "schema/demo.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/MainStandIn.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TLogin.h"
#include "xbase/cdx_index.h"
#include "xbase/table.h"

namespace velm::shell {
namespace {

// A new user's first run on the demo installation that scripts/run.sh lays
// out: the report templates and the delivered database on the local root, a
// practice database as the shared data.
class DemoInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the process-wide state so one test's login does not carry into the next.
    appState() = AppState{};
    platform::setDialogs(&dialogs);
    local = dir.path() + "/local/";
    share = dir.path() + "/share/";
    const QString reports = QStringLiteral(VELM_SOURCE_DIR) + "/data/report/EN/Letter";
    QDir().mkpath(local + "Velmor/Report/EN/Letter");
    for (const QString& f : QDir(reports).entryList(QDir::Files))
      QFile::copy(reports + "/" + f, local + "Velmor/Report/EN/Letter/" + f);
    // Today's Julian day number is given to the demo database writer.
    const auto today = static_cast<std::int32_t>(QDate::currentDate().toJulianDay());
    schema::writeDeliveredDatabase(local + "Velmor/ZodeR");
    schema::writeDemoDatabase(share + "Velmor/DATA53", 1, false, today);
  }
  void TearDown() override {
    // Windows are destroyed before the scripted dialogs are detached, while anything shown during
    // teardown still has a dialogs service.
    destroyWindows();
    platform::setDialogs(nullptr);
  }

  void logInAs(const char* clientNum) {
    auto* login = windows().get<TLogin>("Login");
    ASSERT_TRUE(login && login->isVisible());
    int i = 0;
    while (i < int(login->people().size()) && login->people()[i].CLIENT_NUM != clientNum) ++i;
    ASSERT_LT(i, int(login->people().size())) << clientNum;
    login->ComboClient->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so it is
    // emitted by hand to run the login's handler.
    emit login->ComboClient->activated(i);
    QTest::keyClicks(login->EPassword, QString::fromLatin1(schema::kDemoPassword).toLower());
    QTest::mouseClick(login->btOK, Qt::LeftButton);
  }

  QTemporaryDir dir;
  QString local, share;
  platform::ScriptedDialogs dialogs;
};

TEST_F(DemoInstallation, DirectorThenRequesterReachTheMainWindow) {
  // Drive roots are local then share, with the temporary folder as the second argument. A false
  // result aborts the test.
  ASSERT_TRUE(startUp({platform::DriveTable({local, share}), dir.path()}));
  auto* main = windows().get<MainStandIn>("Main");
  ASSERT_TRUE(main);

  logInAs("00000006");  // the first service's director
  // On failure, the last message the program showed is printed to explain why Main did not open.
  ASSERT_TRUE(main->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().StatutUsager, "D");
  EXPECT_FALSE(appState().CodeService.isEmpty());
  EXPECT_EQ(appState().LigneOrganisation.isEmpty(), false);

  // Hiding Main and showing Login again lets a second user log in within the same process and
  // windows.
  main->hide();
  windows().get<TLogin>("Login")->show();
  logInAs("00000018");  // a requester of a customer company
  ASSERT_TRUE(main->isVisible()) << dialogs.lastText().toStdString();
  EXPECT_EQ(appState().StatutUsager, "C");
  EXPECT_EQ(appState().CodeServiceDetail, "Request");

  // The two passwords became hashes; the indexes of what was written still agree with their tables.
  for (const char* name : {"clients.dbf", "passhash.dbf"}) {
    auto t = xbase::Table::open(share + "Velmor/DATA53/" + name);
    auto* index = xbase::StructuralIndex::of(*t);
    ASSERT_TRUE(index) << name;
    // An empty string from check() means the index matches its table.
    EXPECT_EQ(index->check(*t), "") << name;
    if (QString(name) == "passhash.dbf") {
      // One hash record per user who logged in: the director and the requester.
      EXPECT_EQ(t->recordCount(), 2u);
    }
  }
}

}  // namespace
}  // namespace velm::shell
