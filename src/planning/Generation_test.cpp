/*
 * Runs GenereSchedule against real tables in a temporary data folder built for each test, always
 * at Monday 2025-03-10 15:30. Fixture helpers append schedule rows of service A01, read back a
 * schedule's DATE_SCHE and SH_D_COMP, and list the generated requests in record order. The tests
 * cover which occurrences are due and how each row advances, the progress bar's threshold, rows
 * skipped untouched, recovery after a run stopped part way or a write failing at each point in
 * turn, and concurrent runs in forked processes, one set beside planned-request saves over a slow
 * share.
 */
#include "planning/Generation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <set>

#include "planning/Schedule.h"
#include "planning/ScheduleStore.h"
#include "schema/datafolder.h"
#include "testing/days.h"
#include "xbase/share_env.h"

namespace velm::planning {
namespace {

using velm::testing::at;

// Monday 2025-03-10, mid-afternoon.
DayCount testNow() { return at(2025, 3, 10, 15, 30); }

// Records every call for checking. menuVisible returns true, so the run counts its occurrences and
// may begin the bar.
class Progress : public shell::GenerationProgress {
 public:
  bool menuVisible() const override { return true; }
  void begin(int maximum, const QString& text) override {
    this->maximum = maximum;
    this->text = text;
  }
  void step() override { ++steps; }
  void end() override { ++ends; }
  // `maximum` stays 0 and `ends` stays 0 when begin is never called.
  int maximum = 0, steps = 0, ends = 0;
  QString text;
};

// One generated request as read back; `state` holds its SEE_REQ value.
struct Generated {
  QString no1, scheduNo, dateReq, objet;
  int state;
};

class Generation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path() + "/";
    // Builds the service tables, including A01SCH and A01REQ, in the empty folder.
    schema::buildDataFolder(folder);
  }

  // A schedule row of A01 numbered `no1`: every day from 2025-01-01 unless
  // `edit` says otherwise.
  void schedule(const QString& no1, const std::function<void(schema::RequestRow&)>& edit) {
    // Opened for each call and closed on return, so every row is on disk before the run opens the
    // table.
    auto t = xbase::Table::open(schema::fileIn(folder, "A01SCH.dbf"));
    xbase::Row r(*t);
    schema::TableRow row(r);
    row.setText("NO1", no1.toStdString());
    row.setText("CODE_SERV", "A01");
    row.setText("OBJET", "Task " + no1.toStdString());
    row.setNumber("DIF_SCHED", Daily);
    row.setNumber("SH_DATE", 1);
    row.setLogical("SEM_5_7", true);
    row.set("DATEREQDEB", dateValue(at(2025, 1, 1)));
    row.set("DATEREQFIN", dateValue(kNoMoreOccurrence));
    row.setText("SH_MONTH", "0");
    // Runs after the defaults, so `edit` can override any of them.
    edit(row);
    t->append(r);
  }
  // DATE_SCHE and SH_D_COMP of schedule `no1`.
  std::pair<QString, QString> dates(const QString& no1) {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01SCH.dbf"));
    xbase::Row r(*t);
    for (std::uint32_t i = 1; i <= t->recordCount(); ++i) {
      t->readRecord(i, r);
      schema::TableRow row(r);
      if (QString::fromStdString(row.text("NO1")) != no1) continue;
      auto text = [&](const char* f) {
        const DayCount v = dayCountOf(row.moment(f));
        // A zero day count reads as "empty", so a date the run never wrote can be told apart from
        // a real one.
        return v == 0 ? QStringLiteral("empty") : platform::dateOf(v).toString(Qt::ISODate);
      };
      return {text("DATE_SCHE"), text("SH_D_COMP")};
    }
    // A pair of empty strings when no row has that number.
    return {};
  }
  // Record order is the order of appending, which the numbering checks rely on.
  std::vector<Generated> requests() {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    std::vector<Generated> out;
    xbase::Row r(*t);
    for (std::uint32_t i = 1; i <= t->recordCount(); ++i) {
      t->readRecord(i, r);
      schema::TableRow row(r);
      out.push_back({QString::fromStdString(row.text("NO1")), QString::fromStdString(row.text("SCHEDU_NO")),
                     platform::dateOf(dayCountOf(row.moment("DATEREQTIM"))).toString(Qt::ISODate),
                     QString::fromStdString(row.text("OBJET")), static_cast<int>(row.number("SEE_REQ"))});
    }
    return out;
  }
  QStringList occurrences(const QString& scheduNo) {
    QStringList out;
    for (const auto& g : requests())
      if (g.scheduNo == scheduNo) out << g.dateReq;
    return out;
  }
  GenerationResult run() {
    const DayCount now = testNow();
    Progress progress;
    // A fresh Progress each time, so nothing recorded by one run leaks into the next.
    return GenereSchedule(folder, "A01", now, progress);
  }

  QTemporaryDir dir;
  QString folder;
};

TEST_F(Generation, DueOccurrencesBecomeNumberedRequestsAndRowsAdvance) {
  // Only once, three days ahead of a start three days away: generated today.
  schedule("000001", [](schema::RequestRow& r) {
    r.setNumber("DIF_SCHED", OnlyOnce);
    r.set("DATEREQDEB", dateValue(at(2025, 3, 13)));
    r.setNumber("NB_AV_GENE", 3);
    r.set("SH_D_COMP", dateValue(at(2025, 3, 10)));
  });
  // Every day, last generated five days ago: the four missed days and today.
  schedule("000002", [](schema::RequestRow& r) {
    r.set("DATE_SCHE", dateValue(at(2025, 3, 5)));
    r.set("SH_D_COMP", dateValue(at(2025, 3, 6)));
    r.setText("ASS_LF_NUM", "00000007");
  });
  // Mondays, seven days ahead: next Monday's is generated today.
  schedule("000003", [](schema::RequestRow& r) {
    r.setNumber("DIF_SCHED", Weekly);
    r.setNumber("RANG_HEBD", kMondayBit);
    r.setNumber("NB_AV_GENE", 7);
    r.set("DATE_SCHE", dateValue(at(2025, 3, 10)));
    r.set("SH_D_COMP", dateValue(at(2025, 3, 10)));
  });
  // Undetermined: never due.
  schedule("000004", [](schema::RequestRow& r) {
    r.setNumber("DIF_SCHED", Undetermined);
    r.set("SH_D_COMP", dateValue(kUndeterminedDate));
  });
  // An end passed: the last occurrence before it, then finished.
  schedule("000005", [](schema::RequestRow& r) {
    r.setNumber("DIF_SCHED", MonthlyByDate);
    r.setNumber("SCH_JOUR", 15);
    r.setLogical("FIN", true);
    r.set("DATEREQFIN", dateValue(at(2025, 2, 28)));
    r.set("DATE_SCHE", dateValue(at(2025, 1, 15)));
    r.set("SH_D_COMP", dateValue(at(2025, 2, 15)));
    r.setText("SUPPLI_NUM", "S1");
  });
  // Due later.
  schedule("000006", [](schema::RequestRow& r) { r.set("SH_D_COMP", dateValue(at(2025, 3, 11))); });

  const GenerationResult result = run();
  EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
  EXPECT_TRUE(result.skipped.empty());
  // 1 + 5 + 1 + 1 requests from schedules 1, 2, 3 and 5.
  EXPECT_EQ(result.written, 8);
  EXPECT_EQ(occurrences("000001"), QStringList{"2025-03-13"});
  EXPECT_EQ(occurrences("000002"),
            (QStringList{"2025-03-06", "2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10"}));
  EXPECT_EQ(occurrences("000003"), QStringList{"2025-03-17"});
  EXPECT_EQ(occurrences("000005"), QStringList{"2025-02-15"});
  EXPECT_TRUE(occurrences("000004").isEmpty());
  EXPECT_TRUE(occurrences("000006").isEmpty());

  EXPECT_EQ(dates("000001"), std::pair(QString("3000-01-01"), QString("3000-01-01")));
  EXPECT_EQ(dates("000002"), std::pair(QString("2025-03-10"), QString("2025-03-11")));
  EXPECT_EQ(dates("000003"), std::pair(QString("2025-03-17"), QString("2025-03-17")));
  EXPECT_EQ(dates("000005"), std::pair(QString("3000-01-01"), QString("3000-01-01")));
  // Never touched: DATE_SCHE was never set and stays empty.
  EXPECT_EQ(dates("000006"), std::pair(QString("empty"), QString("2025-03-11")));

  // Numbered from "000001" in the order of the schedules' tag (highest first).
  const auto all = requests();
  ASSERT_EQ(all.size(), 8u);
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i].no1, QString("%1").arg(i + 1, 6, 10, QChar('0')));
  EXPECT_EQ(all.front().scheduNo, "000005");
  // Schedule 5 names a supplier, and its request gets state 5.
  EXPECT_EQ(all.front().state, 5);  // a supplier
  EXPECT_EQ(all[1].scheduNo, "000003");
  // Schedule 3 names no assignee, and its request gets state 1.
  EXPECT_EQ(all[1].state, 1);
  // The third request is schedule 2's first, which has an employee as assignee.
  EXPECT_EQ(all[2].state, 5);  // an employee

  // The same day again: nothing is due.
  EXPECT_EQ(run().written, 0);
  EXPECT_EQ(requests().size(), 8u);
}

TEST_F(Generation, ProgressBarFromThreeOccurrences) {
  // Two occurrences stay under the bar's threshold; three begin it. The total is counted before
  // any write.
  for (int due : {2, 3}) {
    SCOPED_TRACE(due);
    QTemporaryDir fresh;
    // A new folder each round, so the first round's requests and advanced row cannot affect the
    // second.
    folder = fresh.path() + "/";
    schema::buildDataFolder(folder);
    schedule("000001", [&](schema::RequestRow& r) {
      // Daily with a last date `due` days before March 10 yields exactly `due` occurrences, ending
      // on March 10.
      r.set("DATE_SCHE", dateValue(at(2025, 3, 10) - due));
      // March 1 is well before now, so the row is due.
      r.set("SH_D_COMP", dateValue(at(2025, 3, 1)));
    });
    Progress progress;
    EXPECT_EQ(GenereSchedule(folder, "A01", testNow(), progress).written, due);
    // The bar's maximum is the counted total, each occurrence steps it once, and it ends once,
    // only when it has begun.
    EXPECT_EQ(progress.maximum, due > 2 ? due : 0);
    EXPECT_EQ(progress.steps, due > 2 ? due : 0);
    EXPECT_EQ(progress.ends, due > 2 ? 1 : 0);
    if (due > 2) {
      EXPECT_EQ(progress.text, "Generate the planned requests!");
    }
  }
}

TEST_F(Generation, BadRowsAreSkippedUntouchedAndNamed) {
  // Schedules 1 and 5 are valid, with a last date of March 9, so each writes March 10 alone.
  schedule("000001", [](schema::RequestRow& r) { r.set("DATE_SCHE", dateValue(at(2025, 3, 9))); });
  // Kind 9 is refused by the row checks.
  schedule("000002", [](schema::RequestRow& r) { r.setNumber("DIF_SCHED", 9); });
  schedule("000003", [](schema::RequestRow& r) {
    r.setNumber("DIF_SCHED", AnnuallyByDate);
    r.setNumber("SCH_JOUR", 1);
    // Month 13 is refused by the row checks.
    r.setText("SH_MONTH", "13");
  });
  schedule("000004", [](schema::RequestRow& r) { r.setText("CODE_SERV", ""); });
  schedule("000005", [](schema::RequestRow& r) { r.set("DATE_SCHE", dateValue(at(2025, 3, 9))); });

  const GenerationResult result = run();
  EXPECT_TRUE(result.error.isEmpty());
  EXPECT_EQ(result.written, 2);
  EXPECT_EQ(occurrences("000001"), QStringList{"2025-03-10"});
  EXPECT_EQ(occurrences("000005"), QStringList{"2025-03-10"});
  // The skipped rows are listed in processing order, highest number first: 4, then 3, then 2.
  ASSERT_EQ(result.skipped.size(), 3u);
  EXPECT_EQ(result.skipped[0].no1, "000004");
  EXPECT_EQ(result.skipped[1].no1, "000003");
  EXPECT_EQ(result.skipped[2].no1, "000002");
  for (const char* no : {"000002", "000003", "000004"})
    EXPECT_EQ(dates(no), std::pair(QString("empty"), QString("empty")));
  const QString message = result.message();
  EXPECT_TRUE(message.contains("000002")) << message.toStdString();
  EXPECT_TRUE(message.contains("000003"));
  EXPECT_TRUE(message.contains("000004"));
}

TEST_F(Generation, AStoppedRunRunAgainGivesEachOccurrenceOnce) {
  // The last date is March 6, so March 7 to 10 are due.
  schedule("000001", [](schema::RequestRow& r) { r.set("DATE_SCHE", dateValue(at(2025, 3, 6))); });
  // The process ended after writing the first occurrence: the schedule row
  // was not advanced.
  {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    schema::TableRow row(r);
    row.setText("NO1", "000001");
    row.setText("SCHEDU_NO", "000001");
    row.setNumber("SCHEDULE", 1);
    // March 7 at time 0, the date the run checks against its set of existing occurrences.
    row.setMoment("DATEREQTIM", {static_cast<std::int32_t>(QDate(2025, 3, 7).toJulianDay()), 0});
    t->append(r);
  }
  // The run reads the existing March 7 request of schedule 000001 and skips it, so it writes only
  // March 8, 9 and 10.
  EXPECT_EQ(run().written, 3);
  EXPECT_EQ(occurrences("000001"), (QStringList{"2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10"}));
  EXPECT_EQ(dates("000001"), std::pair(QString("2025-03-10"), QString("2025-03-11")));
}

// A write refused half-way (a full disk, a dropped share), at every write the
// run makes in turn: the run stops with its message, and the next run gives
// every occurrence once and advances both rows.
TEST_F(Generation, AFailingWriteStopsTheRunAndTheNextRunCompletesIt) {
  schedule("000001", [](schema::RequestRow& r) { r.set("DATE_SCHE", dateValue(at(2025, 3, 7))); });
  schedule("000002", [](schema::RequestRow& r) { r.set("DATE_SCHE", dateValue(at(2025, 3, 8))); });
  const QDir data(folder);
  // Every file of both tables, not only the .dbf, so each attempt starts from exactly the same
  // bytes.
  const QStringList tables = data.entryList({"A01SCH.*", "A01REQ.*"}, QDir::Files);
  std::map<QString, QByteArray> before;
  for (const QString& f : tables) {
    QFile file(data.filePath(f));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    before[f] = file.readAll();
  }
  // From last dates of March 7 and March 8, the complete result is three and two occurrences, five
  // requests in all.
  const QStringList all1 = {"2025-03-08", "2025-03-09", "2025-03-10"};
  const QStringList all2 = {"2025-03-09", "2025-03-10"};
  // The n-th write of the run fails. The loop goes on until n passes the run's last write and a
  // run finishes cleanly; the assert below stops it should that never happen.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    for (const auto& [f, bytes] : before) {
      QFile file(data.filePath(f));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(bytes);
    }
    // Passes every call to the posix environment, except the n-th write, which fails.
    xbase::FaultEnv faults(*xbase::Env::posix());
    faults.failWrite(n);
    xbase::OpenOptions options;
    options.env = &faults;
    Progress progress;
    const GenerationResult stopped = GenereSchedule(folder, "A01", testNow(), progress, options);
    // No write failed, so this is the complete run, and more than ten writes must have been tried
    // before it.
    if (stopped.error.isEmpty()) {
      EXPECT_EQ(stopped.written, 5);
      EXPECT_GT(n, 10);  // the faults did hit the run's writes
      break;
    }
    EXPECT_TRUE(stopped.message().startsWith("The generation of the planned requests stopped:"));
    EXPECT_TRUE(stopped.message().contains("cannot be read or written")) << stopped.message().toStdString();
    // The bar has begun only if the failure came after the counting, and whenever it began it was
    // taken down.
    EXPECT_EQ(progress.ends, progress.maximum > 0 ? 1 : 0);  // the bar is taken down
    // The plain rerun must finish the work: each occurrence once, both rows advanced, and no
    // request number repeated.
    const GenerationResult again = run();
    EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
    EXPECT_EQ(occurrences("000001"), all1);
    EXPECT_EQ(occurrences("000002"), all2);
    EXPECT_EQ(dates("000001"), std::pair(QString("2025-03-10"), QString("2025-03-11")));
    EXPECT_EQ(dates("000002"), std::pair(QString("2025-03-10"), QString("2025-03-11")));
    std::set<QString> numbers;
    for (const auto& g : requests()) EXPECT_TRUE(numbers.insert(g.no1).second) << g.no1.toStdString();
    ASSERT_LT(n, 500);
  }
}

TEST_F(Generation, TwoProcessesAtOnceGenerateEachOccurrenceOnce) {
  // 20 schedules, each due March 6 to 10: 100 requests in all.
  for (int i = 1; i <= 20; ++i) {
    schedule(QString("%1").arg(i, 6, 10, QChar('0')),
             [](schema::RequestRow& r) { r.set("DATE_SCHE", dateValue(at(2025, 3, 5))); });
  }
  // The child and this process generate the same service at the same time, each with its own table
  // handles and locks.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Progress progress;
    const auto r = GenereSchedule(folder, "A01", testNow(), progress);
    // _exit ends the child without running the test framework's exit handlers a second time.
    _exit(r.error.isEmpty() ? 0 : 1);
  }
  const GenerationResult mine = run();
  int status = 0;
  // The child's result is read only after this process's own run has finished.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(mine.error.isEmpty()) << mine.error.toStdString();
  const auto all = requests();
  EXPECT_EQ(all.size(), 100u);
  std::set<std::pair<QString, QString>> seen;
  std::set<QString> numbers;
  for (const auto& g : all) {
    // A repeated schedule-and-date pair would mean both processes wrote the same occurrence.
    EXPECT_TRUE(seen.emplace(g.scheduNo, g.dateReq).second)
        << g.scheduNo.toStdString() << g.dateReq.toStdString();
    EXPECT_TRUE(numbers.insert(g.no1).second);
  }
}

// Two stations generate the service at once over a share 1 ms a call away,
// saving as the programs do (so the generations go in batches), while a
// third saves planned requests: new schedules and changes to the ones in
// work. Every save goes through, and every schedule's requests are made
// once.
TEST_F(Generation, PlannedRequestSavesBesideTwoGenerationsAllGoThrough) {
  constexpr int kSchedules = 60;
  for (int i = 1; i <= kSchedules; ++i)
    schedule(QString("%1").arg(i, 6, 10, QChar('0')),
             [](schema::RequestRow& r) { r.set("DATE_SCHE", dateValue(at(2025, 3, 5))); });
  // Each environment call is delayed by 1000 microseconds, so batches fill and the generations
  // meet the saves.
  xbase::ShareEnv share(*xbase::Env::posixUnmapped(), std::chrono::microseconds(1000));
  xbase::OpenOptions onShare;
  onShare.env = &share;
  onShare.syncJournal = true;
  std::vector<pid_t> generations;
  for (int g = 0; g < 2; ++g) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Progress progress;
      const auto r = GenereSchedule(folder, "A01", testNow(), progress, onShare);
      _exit(r.error.isEmpty() ? 0 : 1);
    }
    generations.push_back(child);
  }
  auto schedules = xbase::Table::open(schema::fileIn(folder, "A01SCH.dbf"), onShare);
  int saves = 0, edits = 0;
  QString refused;
  std::map<pid_t, int> exited;  // the generations' statuses
  const auto running = [&] {
    for (const pid_t p : generations)
      if (int status = 0; !exited.count(p) && waitpid(p, &status, WNOHANG) == p) exited[p] = status;
    return exited.size() < generations.size();
  };
  do {
    try {
      // Even saves append an Undetermined schedule, which is never due, so it adds no requests.
      // Odd saves rewrite the subject of schedules 1 to 60 in turn, some of them held by a
      // generation at that moment.
      if (saves % 2 == 0) {
        schema::MemoryRow seeded;
        seeded.setText("CODE_SERV", "A01");
        seeded.setText("OBJET", "Saved beside " + std::to_string(saves));
        seeded.setNumber("DIF_SCHED", Undetermined);
        seeded.set("SH_D_COMP", dateValue(kUndeterminedDate));
        appendSchedule(*schedules, seeded);
      } else {
        const auto recno = static_cast<std::uint32_t>(1 + (saves / 2) % kSchedules);
        rewriteSchedule(*schedules, recno, [&](schema::RequestRow& r) {
          r.setText("OBJET", "Edited beside " + std::to_string(saves));
        });
        ++edits;
      }
      ++saves;
    } catch (const std::exception& e) {
      refused = QString::fromLocal8Bit(e.what());
      break;
    }
  } while (running());
  // Reaps the generations the polling loop did not see finish.
  for (const pid_t p : generations)
    if (int status = 0; !exited.count(p) && waitpid(p, &status, 0) == p) exited[p] = status;
  int generationsFailed = 0;
  for (const auto& [p, status] : exited)
    generationsFailed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(refused.isEmpty()) << "after " << saves << " saves: " << refused.toStdString();
  EXPECT_GT(edits, 0);
  EXPECT_EQ(generationsFailed, 0);
  std::map<QString, QStringList> made;
  std::set<QString> numbers;
  for (const auto& g : requests()) {
    made[g.scheduNo] << g.dateReq;
    EXPECT_TRUE(numbers.insert(g.no1).second) << g.no1.toStdString();
  }
  const QStringList each = {"2025-03-06", "2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10"};
  // Only the 60 original schedules made requests; the appended Undetermined ones made none.
  ASSERT_EQ(made.size(), std::size_t(kSchedules));
  for (const auto& [no1, dates] : made) EXPECT_EQ(dates, each) << no1.toStdString();
  for (int i = 1; i <= kSchedules; ++i) {
    const QString no1 = QString("%1").arg(i, 6, 10, QChar('0'));
    // Every schedule was advanced once: last generated March 10, next due March 11.
    EXPECT_EQ(dates(no1), std::pair(QString("2025-03-10"), QString("2025-03-11"))) << no1.toStdString();
  }
}

TEST_F(Generation, AMissingServiceTableIsAnError) {
  Progress progress;
  // No Z99 tables exist, so opening the schedule table fails and the run returns the error rather
  // than throwing.
  const auto r = GenereSchedule(folder, "Z99", testNow(), progress);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_TRUE(r.message().startsWith("The generation of the planned requests stopped:"));
}

}  // namespace
}  // namespace velm::planning
