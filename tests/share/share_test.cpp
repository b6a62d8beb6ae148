// On a network share every call on the data folder is a round trip. A day's
// steps through the real windows on a grown organisation, each counted with
// 1,000 and with 100,000 requests by a newly started program: no step may
// pass its goal, nor cost more than a few calls more at a hundred times the
// requests (an index a level deeper is a page more per seek).
#include <gtest/gtest.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "ShareWindows.h"
#include "schema/datafolder.h"
#include "testing/ShareFolder.h"
#include "xbase/cdx_index.h"
#include "xbase/table.h"

namespace velm::share {
namespace {

// Whatever asks the folder, the counting sees it: the engine, Qt's file and
// folder classes, the C library's calls by name and by descriptor (probes,
// the file system's size, closes); a name outside the folder costs nothing.
TEST(ShareCalls, EveryCallOnTheFolderIsCounted) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/share/", outside = dir.path() + "/local/";
  for (const QString& f : {folder, outside}) {
    ASSERT_TRUE(QDir().mkpath(f));
    QFile file(f + "a.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
  }
  testing::ShareFolder share(folder);
  const struct {
    const char* what;
    std::function<void(const QString& f)> act;
    long testing::ShareFolder::Counts::*counted;
  } cases[] = {
      {"stat", [](const QString& f) { QFileInfo(f + "a.txt").size(); }, &testing::ShareFolder::Counts::probes},
      {"statfs",
       [](const QString& f) {
         struct statfs st;
         ::statfs(QFile::encodeName(f).constData(), &st);
       },
       &testing::ShareFolder::Counts::probes},
      {"statvfs",
       [](const QString& f) {
         struct statvfs st;
         ::statvfs(QFile::encodeName(f).constData(), &st);
       },
       &testing::ShareFolder::Counts::probes},
      {"readlink", [](const QString& f) { QFileInfo(f + "a.txt").symLinkTarget(); },
       &testing::ShareFolder::Counts::probes},
      {"close", [](const QString& f) { QFile(f + "a.txt").open(QIODevice::ReadOnly); },
       &testing::ShareFolder::Counts::closes},
      {"read", [](const QString& f) { QFile file(f + "a.txt"); file.open(QIODevice::ReadOnly); file.readAll(); },
       &testing::ShareFolder::Counts::reads},
      {"listing", [](const QString& f) { QDir(f).entryList(); }, &testing::ShareFolder::Counts::listings},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    share.reset();
    c.act(outside);
    EXPECT_EQ(share.calls(), 0);
    c.act(folder);
    EXPECT_GT(share.counts().*c.counted, 0);
  }
}

// The program Day::runFresh starts: does nothing in a normal run.
TEST(ShareDayChild, Run) {
  runDayIfAsked();
  GTEST_SKIP() << "started by the day's test only";
}

TEST(ShareCalls, EachStepOfTheDayStaysUnderItsGoalAndFlatInTheTablesSize) {
  // The grown organisation of bench/share_bench (50,000 people with
  // numbered last names, 20,017 workplaces, 10,000 e-mails, 1,000
  // schedules) with 1,000 and with 100,000 requests.
  Day small(grownOrganisation(1000));
  Day large(grownOrganisation(100000));
  Calls calls[2];
  Times times;
  QString why;
  // The day counted is the second on the folder (the first login on a
  // practice folder moves the passwords into their own table, once), worked
  // by a newly started program: no folder found, no index page read before.
  ASSERT_TRUE(small.run(std::chrono::microseconds(0), calls[0], times, why)) << why.toStdString();
  ASSERT_TRUE(large.run(std::chrono::microseconds(0), calls[1], times, why)) << why.toStdString();
  ASSERT_TRUE(small.runFresh(calls[0], why)) << why.toStdString();
  ASSERT_TRUE(large.runFresh(calls[1], why)) << why.toStdString();
  // A newly started program has read no index page: a step pays each tree's
  // levels down to the pages it needs, and a tree a level deeper a page more
  // per seek. Send puts the new request's key into every tag of the request
  // table, each a seek from its root, and writes the leaves it changed, side
  // by side at 1,000 requests, apart at 100,000.
  std::size_t requestTags = 0;
  {
    auto requests = xbase::Table::open(schema::fileIn(large.dataFolder(), "A01REQ.dbf"));
    requestTags = xbase::StructuralIndex::of(*requests)->tags().size();
  }
  for (int i = 0; i < kSteps; ++i) {
    const StepInfo& step = infoOf(static_cast<Step>(i));
    SCOPED_TRACE(step.name);
    RecordProperty(step.name, std::to_string(calls[0][i]) + " / " + std::to_string(calls[1][i]));
    EXPECT_LE(calls[0][i], step.goal);
    EXPECT_LE(calls[1][i], step.goal);
    const long deeper = 8 + (static_cast<Step>(i) == Step::Send ? 2 * static_cast<long>(requestTags) : 0);
    EXPECT_LE(calls[1][i], calls[0][i] + deeper)
        << calls[0][i] << " calls, then " << calls[1][i] << " at a hundred times the requests";
  }
}

}  // namespace
}  // namespace velm::share
