// The program's own windows never stand in the way of its maintenance: an
// administrator who has worked in the request list, a request, the
// directory and the planned requests, then closed them, compresses every
// table; and a service whose requests were viewed can be deleted.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "directory/ui/DirectoryWindows.h"
#include "maintenance/ui/DictionaryList.h"
#include "planning/ui/PlanningWindows.h"
#include "planning/ui/TSHC_REQ.h"
#include "planning/ui/TShc1er.h"
#include "requests/RequestList.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "schema/datafolder.h"
#include "schema/seed.h"
#include "services/ServiceTables.h"
#include "services/ui/ServiceWindows.h"
#include "services/ui/TServices.h"
#include "services/ui/TServices_2.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "shell/ui/TMaintenanceForm.h"
#include "testing/WindowTest.h"
#include "xbase/heldhere.h"
#include "xbase/table.h"

namespace velm::shell {
namespace {

class WindowTables : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    directory::registerDirectoryWindows();
    requests::registerRequestWindows();
    services::registerServiceWindows();
    planning::registerPlanningWindows();
    requests::requestListFilter() = requests::RequestListFilter{};
  }

  static TMain* menu() { return windows().get<TMain>(windowName::Main); }
  template <class W>
  static W* window(const char* name) {
    return windows().get<W>(name);
  }

  // The menu's action `key` (group and action), then, where it opens the
  // service list, service A01 picked there.
  static void act(int key, bool throughServiceList = false) {
    menu()->GroupeMouseMove(key / 10);
    menu()->ActionClick(key % 10);
    if (!throughServiceList) return;
    auto* list = window<services::TServices>(windowName::Services);
    auto* card = window<services::TServices_2>(windowName::Services_2);
    ASSERT_TRUE(list && list->isVisible()) << "the service list for action " << key;
    ASSERT_TRUE(card->TableService.locate({"CODE_SER"}, {QStringLiteral("A01")}));
    list->B_OK->click();
  }

  // The tables of the data folder this process has open now.
  static QStringList heldTables(const QString& data) {
    QStringList held;
    for (const QString& f : QDir(data).entryList({QStringLiteral("*.dbf")}, QDir::Files))
      if (xbase::openInThisProcess(data + f)) held << f;
    return held;
  }

  // Works in the request list, a request, the directory and the planned
  // requests of service A01, closing each window again.
  void workEverywhere() {
    act(12, true);
    auto* list = window<requests::TAdminReqtSee>(windowName::AdminReqtSee);
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_FALSE(list->CBQRequest.isEmpty());
    list->DBGridReqDblClick();
    auto* detail = window<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
    ASSERT_TRUE(detail && detail->isVisible()) << "the request's detail";
    detail->close();
    list->close();
    window<QWidget>(windowName::Services)->close();

    for (int key : {21, 22, 33}) {
      act(key);
      QWidget* shown = nullptr;
      for (const QString& name : windows().names())
        if (auto* w = windows().get<QWidget>(name); w && w->isVisible() && w != menu()) shown = w;
      ASSERT_TRUE(shown && shown != menu()) << "the window of action " << key;
      shown->close();
    }

    act(14, true);
    auto* planned = window<planning::TShc1er>(windowName::Shc1er);
    ASSERT_TRUE(planned && planned->isVisible());
    planned->B_REQ_SHC->click();
    auto* plannedDetail = window<planning::TSHC_REQ>(windowName::SHC_REQ);
    ASSERT_TRUE(plannedDetail && plannedDetail->isVisible()) << "the planned request's detail";
    plannedDetail->close();
    planned->close();
    window<QWidget>(windowName::Services)->close();
    ASSERT_TRUE(menu()->isVisible());
  }
};

TEST_F(WindowTables, CompressAfterWorkingEverywhereFailsOnNoTable) {
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn(QString::fromLatin1(schema::kFirstAdministrator), &data));
  const QString tools = root() + "local/Velmor/TOOLS/";
  ASSERT_TRUE(QDir().mkpath(tools));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VELM_BINARY_DIR "/src/schema/velmgen"), tools + "velmgen"));
  workEverywhere();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(heldTables(data).isEmpty()) << "the windows keep their tables while the menu shows";

  QString done;
  QStringList heldThen;
  auto* form = window<TMaintenanceForm>(windowName::MaintenanceForm);
  QObject::connect(
      form, &TMaintenanceForm::opened, form,
      [&] {
        heldThen = heldTables(data);
        form->BtSelectAll->click();
        form->BtCompress->click();
        done = form->CBDataDictionary1->messagePanel()->text();
        form->BtQuit->click();
      },
      Qt::QueuedConnection);
  dialogs.clear();
  act(43);
  EXPECT_EQ(heldThen, QStringList{});
  EXPECT_TRUE(done.startsWith("Done: ")) << done.toStdString();
  EXPECT_FALSE(done.contains("failed")) << done.toStdString();
  for (const QString& text : dialogs.texts()) EXPECT_FALSE(text.contains("in use")) << text.toStdString();
}

// Deleting a service whose request list was viewed: the closed windows
// hold none of its tables. A table still open in this program is named as such,
// never as another workstation's.
TEST_F(WindowTables, AServiceWhoseRequestsWereViewedCanBeDeleted) {
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn(QString::fromLatin1(schema::kFirstAdministrator), &data));
  act(12, true);
  auto* list = window<requests::TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(list && list->isVisible());
  list->close();
  // Closed, the list holds its service's requests no more.
  ASSERT_FALSE(xbase::openInThisProcess(schema::fileIn(data, "A01REQ.dbf")));

  auto* card = window<services::TServices_2>(windowName::Services_2);
  auto* services = window<services::TServices>(windowName::Services);
  ASSERT_TRUE(services->isVisible());
  ASSERT_TRUE(card->TableService.locate({"CODE_SER"}, {QStringLiteral("A01")}));
  const auto deleteA01 = [&] {
    QTimer::singleShot(0, card, [&] {
      dialogs.answerYes();
      card->B_OK1->click();
    });
    services->B_Delete->click();
  };

  // Held by a table of the program's own that no window answers for.
  xbase::OpenOptions quick;
  quick.locks.attempts = 1;
  auto own = xbase::Table::open(schema::fileIn(data, "A01SCH.dbf"), quick);
  card->TableService.table().setLockSettings({1, 1});
  deleteA01();
  EXPECT_TRUE(dialogs.lastText().contains("open in a window of this program")) << dialogs.lastText().toStdString();
  EXPECT_FALSE(dialogs.lastText().contains("another workstation"));
  own.reset();

  ASSERT_TRUE(card->TableService.locate({"CODE_SER"}, {QStringLiteral("A01")}));
  deleteA01();
  EXPECT_FALSE(QFile::exists(schema::fileIn(data, "A01REQ.dbf"))) << dialogs.lastText().toStdString();
  EXPECT_FALSE(card->TableService.locate({"CODE_SER"}, {QStringLiteral("A01")}));
}

}  // namespace
}  // namespace velm::shell
