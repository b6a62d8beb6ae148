// The day's generation of planned requests: once per service and day, also
// when two workstations (here two processes) enter the service together.
#include "shell/core/DailyTrigger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <stdexcept>

#include "platform/ini.h"
#include "testing/NoProgress.h"
#include "testing/testutil.h"

namespace velm::shell {
namespace {

// Two consecutive Julian day numbers; the settings store them as the decimal text "2461000" and
// "2461001".
constexpr qint64 kDay1 = 2461000, kDay2 = 2461001;

using testing::NoProgress;

// Counts the generations by appending one line per run to a file shared by
// every process of a test.
void countGenerationsIn(const QString& file) {
  // Replaces the process-wide generation hook. Each run appends its service code to a file and
  // reports one request written. Appending lets two child processes share one file, so its line
  // count is the number of runs.
  plannedRequestGeneration() = [file](AppState& s, GenerationProgress&) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::Append));
    f.write(s.CodeServiceDemande.toLatin1() + "\n");
    return GenerationReport{1, {}, false};
  };
}

class Trigger : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared settings live in INI under the data folder, so this folder must exist before a
    // day can be claimed.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/INI"));
    state.CheminData = dir.path() + "/";
    countGenerationsIn(generations());
  }
  void TearDown() override {
    // Restores a hook that does nothing, so a later test in the same binary does not write into
    // this test's removed folder.
    plannedRequestGeneration() = [](AppState&, GenerationProgress&) { return GenerationReport{}; };
  }
  QString generations() const { return dir.path() + "/generations.txt"; }
  QByteArray generated() const { return testing::readFile(generations()); }
  DailyTrigger enter(const char* role, const char* service, qint64 day) {
    state.StatutUsager = role;
    // CodeServiceDemande is set to the same code, so the line the hook writes names the service
    // that was entered.
    state.CodeService = state.CodeServiceDemande = service;
    NoProgress progress;
    return runDailyTrigger(state, day, progress).outcome;
  }
  QByteArray stored(const char* service) const {
    // The claimed day is stored under the key " A01 " of section SchUpdate; "none" means the
    // service was never claimed.
    return platform::IniFile::load(dir.path() + "/INI/!Velmor.INI")
        .readString("SchUpdate", QByteArray(" ") + service + " ", "none");
  }

  QTemporaryDir dir;
  AppState state;
};

TEST_F(Trigger, FirstStaffEntryOfTheDayGeneratesOncePerService) {
  struct Step {
    const char* role;
    const char* service;
    qint64 day;
    DailyTrigger outcome;
    const char* generatedSoFar;
  };
  // The steps share one state and one settings file, so each outcome depends on the claims of the
  // steps before it.
  const Step steps[] = {
      {"C", "A01", kDay1, DailyTrigger::NotApplicable, ""},  // a requester never generates
      {"D", "", kDay1, DailyTrigger::NotApplicable, ""},     // nor staff without a service
      {"D", "A01", kDay1, DailyTrigger::Generated, "A01\n"},
      {"D", "A01", kDay1, DailyTrigger::AlreadyDone, "A01\n"},  // re-entry, same day
      {"E", "A01", kDay1, DailyTrigger::AlreadyDone, "A01\n"},  // another role, same service
      {"R", "B02", kDay1, DailyTrigger::Generated, "A01\nB02\n"},
      {"A", "A01", kDay2, DailyTrigger::Generated, "A01\nB02\nA01\n"},  // the next day
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(QString("%1 %2 %3").arg(s.role, s.service).arg(s.day).toStdString());
    EXPECT_EQ(enter(s.role, s.service, s.day), s.outcome);
    EXPECT_EQ(generated(), s.generatedSoFar);
  }
  // A01's claim on the second day overwrote its first one, while B02 keeps the first day.
  EXPECT_EQ(stored("A01"), "2461001");
  EXPECT_EQ(stored("B02"), "2461000");
}

TEST_F(Trigger, DayIsStoredBeforeTheGenerationRuns) {
  QList<QByteArray> seen;
  bool buttonsHidden = false;
  // Checks the order inside the trigger: beforeGeneration has already run and the day is already
  // written when the generation starts.
  plannedRequestGeneration() = [&](AppState&, GenerationProgress&) {
    EXPECT_TRUE(buttonsHidden);
    seen << stored("A01");
    return GenerationReport{};
  };
  state.StatutUsager = "D";
  state.CodeService = "A01";
  NoProgress progress;
  runDailyTrigger(state, kDay1, progress, [&] { buttonsHidden = true; });
  EXPECT_EQ(seen, QList<QByteArray>{"2461000"});
}

// What the run reports reaches the menu as one message; only a run that an
// error stopped is a failure.
TEST_F(Trigger, TheRunsReportIsPassedOn) {
  struct Case {
    const char* name;
    std::function<GenerationReport()> run;
    DailyTrigger outcome;
    int written;
    const char* message;
  };
  // Each case uses the next day, so every case claims afresh and reaches the generation. A thrown
  // exception reaches the result as the wrapper's message and counts as stopped.
  const Case cases[] = {
      {"all went well",
       [] {
         return GenerationReport{4, {}, false};
       },
       DailyTrigger::Generated, 4, ""},
      {"rows skipped",
       [] {
         return GenerationReport{2, "000007: it names no service", false};
       },
       DailyTrigger::Generated, 2, "000007: it names no service"},
      {"stopped",
       [] {
         return GenerationReport{1, "The generation stopped", true};
       },
       DailyTrigger::Failed, 1, "The generation stopped"},
      {"thrown", []() -> GenerationReport { throw std::runtime_error("disk gone"); }, DailyTrigger::Failed, 0,
       "The operation could not be completed:\r\ndisk gone"},
  };
  qint64 day = kDay1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plannedRequestGeneration() = [&](AppState&, GenerationProgress&) { return c.run(); };
    state.StatutUsager = "D";
    state.CodeService = "A01";
    NoProgress progress;
    const DailyTriggerResult r = runDailyTrigger(state, day++, progress);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.written, c.written);
    EXPECT_EQ(r.message, c.message);
  }
}

TEST_F(Trigger, UnwritableSettingsGenerateNothing) {
  // This folder has no INI folder, so the claim cannot be written. The error makes the outcome
  // Failed, and the hook never runs.
  state.CheminData = dir.path() + "/nowhere/";
  state.StatutUsager = "D";
  state.CodeService = "A01";
  NoProgress progress;
  const DailyTriggerResult r = runDailyTrigger(state, kDay1, progress);
  EXPECT_EQ(r.outcome, DailyTrigger::Failed);
  EXPECT_FALSE(r.message.isEmpty());
  EXPECT_EQ(generated(), "");
}

// ---- two workstations: the test binary runs itself twice at once

const char* kChildVar = "VELM_TRIGGER_CHILD";

TEST(TriggerChild, Run) {
  // The variable holds "folder|service|start time". A normal run of the binary does not set it, so
  // this test skips.
  const QStringList args = qEnvironmentVariable(kChildVar).split('|');
  if (args.size() != 3) GTEST_SKIP() << "started by the trigger tests only";
  const QString folder = args[0];
  const qint64 startAt = args[2].toLongLong();
  countGenerationsIn(folder + "/generations.txt");
  AppState s;
  s.CheminData = folder + "/";
  s.StatutUsager = "D";
  s.CodeService = s.CodeServiceDemande = args[1];
  // Both children enter the service at the same moment.
  while (QDateTime::currentMSecsSinceEpoch() < startAt) QThread::usleep(200);
  NoProgress progress;
  const DailyTrigger outcome = runDailyTrigger(s, kDay1, progress).outcome;
  // Either child may win the race, so the outcome alone decides nothing; the parent counts the
  // lines.
  EXPECT_TRUE(outcome == DailyTrigger::Generated || outcome == DailyTrigger::AlreadyDone);
}

TEST_F(Trigger, TwoProcessesEnteringTogetherGenerateOnce) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const QString service = QString("S%1").arg(round);
    // The start lies one second ahead, to leave time for both children to start before it.
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1000;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 2; ++i) {
      auto p = std::make_unique<QProcess>();
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(kChildVar, dir.path() + "|" + service + "|" + QString::number(startAt));
      p->setProcessEnvironment(env);
      p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      // Runs this same binary filtered to the child test; the forwarded error channel shows the
      // child's failures.
      p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TriggerChild.Run"});
      children.push_back(std::move(p));
    }
    for (auto& p : children) {
      ASSERT_TRUE(p->waitForFinished(120000));
      // A failed EXPECT in a child gives it a nonzero exit code.
      EXPECT_EQ(p->exitCode(), 0);
    }
    // Exactly one line for this round's service: the claim let only one child generate. Four
    // rounds with distinct services give four chances to catch a race.
    EXPECT_EQ(generated().count(service.toLatin1() + "\n"), 1);
  }
}

}  // namespace
}  // namespace velm::shell
