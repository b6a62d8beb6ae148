// The recurrence engine per kind, and the generation of a service's planned
// requests over a data folder in shared mode.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

#include "planning/Generation.h"
#include "planning/Schedule.h"
#include "schema/datafolder.h"

namespace vp = velm::planning;
namespace vs = velm::schema;
using velm::platform::DayCount;

namespace {

// Converts a calendar date to the platform's day count, the scale every date in this file is given
// on.
DayCount at(int y, int m, int d) { return velm::platform::toDayCount(QDate(y, m, d)); }

// Fills every field any kind might read, so one struct serves each kind 0 to 7. Only `kind` and
// `weekendsIncluded` vary: Daily alone leaves weekends out.
vp::Periodicity periodicity(int kind) {
  vp::Periodicity p;
  p.kind = kind;
  p.start = at(1995, 1, 2);
  p.frequency = 1;
  p.day = 31;
  p.weekdayMask = vp::kMondayBit | vp::kWednesdayBit | vp::kFridayBit;
  p.weekday = 4;
  p.rank = 4;
  p.month = 1;
  p.weekendsIncluded = kind != vp::Daily;
  return p;
}

// Kind 1 without weekends is the working-day kind; lasts 30 years after the start.
void BM_ProchaineDate(benchmark::State& state) {
  const vp::Periodicity p = periodicity(static_cast<int>(state.range(0)));
  DayCount last = at(2025, 3, 11);
  for (auto _ : state) {
    const DayCount next = vp::ProchaineDate(p, last);
    benchmark::DoNotOptimize(next);
    // Feeding each result back walks forward through successive occurrences. A result at or above
    // `kSentinelThreshold` is not a date, so the walk restarts from 2025-03-11 and every iteration
    // still computes a real next date.
    last = next < vp::kSentinelThreshold ? next : at(2025, 3, 11);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProchaineDate)->DenseRange(0, 7);

// Answers `menuVisible` with true and ignores `begin`, `step` and `end`, so the timed generation
// draws nothing.
class NoProgress : public velm::shell::GenerationProgress {
 public:
  bool menuVisible() const override { return true; }
  void begin(int, const QString&) override {}
  void step() override {}
  void end() override {}
};

// A service with `schedules` daily rows whose last occurrence was `behind`
// days before 2025-03-10, over `requests` requests already written.
struct Folder {
  QTemporaryDir dir;
  QString path;
  Folder(int schedules, int behind, int requests) {
    path = dir.path() + "/";
    vs::buildDataFolder(path);
    {
      auto t = velm::xbase::Table::open(vs::fileIn(path, "A01REQ.dbf"));
      velm::xbase::Row r(*t);
      vs::TableRow row(r);
      row.setText("CODE_SERV", "A01");
      row.setText("OBJET", "Earlier request");
      // Every field but NO1 is set once before the loop, so all rows share them and only the
      // number changes per append.
      for (int i = 1; i <= requests; ++i) {
        // Commits and reopens a batch at i = 1, 5001, 10001 and so on; the `commitBatch` after the
        // loop closes the last one.
        if (i % 5000 == 1) t->commitBatch(), t->beginBatch();  // set up at bulk speed
        row.setText("NO1", vs::formatRequestNumber(i));
        t->append(r);
      }
      t->commitBatch();
    }
    auto t = velm::xbase::Table::open(vs::fileIn(path, "A01SCH.dbf"));
    velm::xbase::Row r(*t);
    vs::TableRow row(r);
    row.setText("CODE_SERV", "A01");
    row.setText("OBJET", "Planned task");
    row.setNumber("DIF_SCHED", vp::Daily);
    row.setNumber("SH_DATE", 1);
    row.setLogical("SEM_5_7", true);
    row.set("DATEREQDEB", vp::dateValue(at(2000, 1, 1)));
    row.set("DATEREQFIN", vp::dateValue(vp::kNoMoreOccurrence));
    // For `behind` = 1 the last occurrence is 2025-03-09. SH_D_COMP is 2025-03-10 when `behind` >
    // 0, otherwise 2025-03-11.
    row.set("DATE_SCHE", vp::dateValue(at(2025, 3, 10) - behind));
    row.set("SH_D_COMP", vp::dateValue(behind > 0 ? at(2025, 3, 10) : at(2025, 3, 11)));
    for (int i = 1; i <= schedules; ++i) {
      if (i % 5000 == 1) t->commitBatch(), t->beginBatch();
      row.setText("NO1", vs::formatRequestNumber(i));
      t->append(r);
    }
    t->commitBatch();
  }
};

void generate(benchmark::State& state, int schedules, int behind, int requests) {
  std::unique_ptr<Folder> folder;
  for (auto _ : state) {
    state.PauseTiming();
    // The old folder is destroyed before the new one is built, so its temporary directory goes
    // first and two folders never exist at once.
    folder.reset();
    folder = std::make_unique<Folder>(schedules, behind, requests);
    NoProgress progress;
    state.ResumeTiming();
    // Generation runs for 2025-03-10 plus 0.5 on the day-count scale.
    const auto r = vp::GenereSchedule(folder->path, "A01", at(2025, 3, 10) + 0.5, progress);
    if (!r.error.isEmpty()) state.SkipWithError(r.error.toStdString().c_str());
    benchmark::DoNotOptimize(r.written);
  }
}

// Each run rebuilds its folder outside the timing. The three cases are: 10,000 schedules one day
// behind, the same schedules with none behind, and one schedule 3,653 days behind over an empty
// request table.
void BM_GenerateTenThousandDue(benchmark::State& state) { generate(state, 10000, 1, 100000); }
void BM_GenerateNothingDue(benchmark::State& state) { generate(state, 10000, 0, 100000); }
void BM_GenerateTenYearsBehind(benchmark::State& state) { generate(state, 1, 3653, 0); }
BENCHMARK(BM_GenerateTenThousandDue)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GenerateNothingDue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GenerateTenYearsBehind)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
