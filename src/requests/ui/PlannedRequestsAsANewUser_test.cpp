// A new user on a practice database: a director's first entry of the day
// into a service whose planned requests are due generates them under the
// menu's progress bar, and the staff list then shows them.
#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QProgressBar>

#include "planning/Generation.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/WindowTest.h"
#include "xbase/table.h"

namespace velm::requests {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

using PlannedRequestsAsANewUser = testing::WindowTest;

// The first planned request of the service made daily, five days behind.
void makeDueDaily(const QString& folder, const QDate& start) {
  auto t = xbase::Table::open(schema::fileIn(folder, "A01SCH.dbf"));
  xbase::Row r(*t);
  for (std::uint32_t recno = 1; recno <= t->recordCount(); ++recno) {
    t->readRecord(recno, r);
    if (r.text(t->requireField("NO1")).trimmed() != "000001") continue;
    r.setNumber(t->requireField("DIF_SCHED"), planning::Daily);
    r.setNumber(t->requireField("SH_DATE"), 1);
    r.setNumber(t->requireField("NB_AV_GENE"), 0);
    r.setLogical(t->requireField("SEM_5_7"), true);
    r.setDate(t->requireField("DATEREQDEB"), start);
    r.setDate(t->requireField("SH_D_COMP"), start);
    t->update(recno, r);
    return;
  }
  FAIL() << "the practice service has no planned request 000001";
}

// The requests of planned request 000001 in the service's table.
int planned(const QString& folder) {
  auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
  xbase::Row r(*t);
  int n = 0;
  for (std::uint32_t recno = 1; recno <= t->recordCount(); ++recno) {
    t->readRecord(recno, r);
    if (!r.deleted() && r.text(t->requireField("SCHEDU_NO")).trimmed() == "000001") ++n;
  }
  return n;
}

// Uses the practice database of user "00000006". The callback makes planned request 000001 due
// every day from four days back, counts its requests, and watches the menu's progress bar before
// the director enters service A01.
TEST_F(PlannedRequestsAsANewUser, ADirectorsFirstEntryOfTheDayGeneratesUnderTheBar) {
  registerRequestWindows();
  planning::installPlannedRequestGeneration();
  // Resets the shared list filter so a filter set by an earlier test cannot hide generated rows.
  requestListFilter() = RequestListFilter{};
  // From start to today is five days (for example the 6th through the 10th), which is the bar's
  // expected maximum and highest value, and the number of requests that should be added.
  const QDate today = QDate::currentDate(), start = today.addDays(-4);
  int highest = 0, maximum = 0, before = 0;
  bool shownWithText = false;
  QString data;
  ASSERT_TRUE(startPracticeAndLogIn("00000006", &data, [&](const QString& folder) {
    makeDueDaily(folder, start);
    before = planned(folder);
    auto* menu = windows().get<shell::TMain>(windowName::Main);
    // The progress bar is watched as it changes, because it is taken down once the generation
    // ends.
    QObject::connect(menu->ProgressBarSch, &QProgressBar::valueChanged, menu, [&, menu](int value) {
      highest = std::max(highest, value);
      maximum = menu->ProgressBarSch->maximum();
      shownWithText = shownWithText || (menu->ProgressBarSch->isVisible() &&
                                        menu->ProgressBarSchTxt->text() == planning::kGenerationProgressText);
    });
  }));
  ASSERT_EQ(appState().CodeService, "A01");
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  EXPECT_TRUE(shownWithText);
  EXPECT_EQ(maximum, 5);
  EXPECT_EQ(highest, 5);
  // A bar left on screen after the run would fail this check.
  EXPECT_FALSE(menu->ProgressBarSch->isVisible());  // taken down after the run
  EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();

  menu->GroupeMouseMove(1);
  menu->ActionClick(2);
  auto* list = windows().get<TAdminReqtSee>(windowName::AdminReqtSee);
  ASSERT_TRUE(list && list->isVisible());
  RequestGridModel* m = list->gridModel();
  while (m->canFetchMore({})) m->fetchMore({});
  QStringList listed;
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->text(r, "SCHEDU_NO").trimmed() == "000001") listed << m->text(r, "DATEREQ").trimmed();
  EXPECT_EQ(listed.size(), before + 5);
  for (QDate d = start; d <= today; d = d.addDays(1))
    EXPECT_TRUE(listed.contains(d.toString(Qt::ISODate))) << listed.join(' ').toStdString();
}

}  // namespace
}  // namespace velm::requests
