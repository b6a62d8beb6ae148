// An organisation's day on a share at full size (tests/stations runs it
// small): one station transfers 600 Internet requests whose newcomers share
// their company's telephone, generates 10,000 planned requests and imports
// 1,200 companies, while two stations save new requests, one edits requests
// and one opens the staff list, every process 1 ms (then 1.5 ms) a call from
// the data folder. Counters (milliseconds unless said):
//   transfer, generation, import   the bulk work's own times
//   hold                           the longest the request table's append or
//                                  index lock was held at a time
//   save, edit, list               the longest step of the other stations
//   failures                       their steps refused (must be 0)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "Stations.h"

using namespace velm::stations;

namespace {

void BM_DayBesideBulkWork(benchmark::State& state) {
  const std::chrono::microseconds delay(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    const DayResult r = runDay(dir.path() + "/", Sizes{}, delay, {});
    if (!r.problem.isEmpty()) {
      state.SkipWithError(r.problem.toStdString().c_str());
      break;
    }
    if (!r.lostOrTwice.isEmpty()) state.SkipWithError(r.lostOrTwice.toStdString().c_str());
    state.counters["transfer"] = static_cast<double>(r.transferTime.count());
    state.counters["generation"] = static_cast<double>(r.generationTime.count());
    state.counters["import"] = static_cast<double>(r.importTime.count());
    state.counters["hold"] = static_cast<double>(r.longestHold.count());
    state.counters["save"] = static_cast<double>(r.longestSave.count());
    state.counters["edit"] = static_cast<double>(r.longestEdit.count());
    state.counters["list"] = static_cast<double>(r.longestListing.count());
    state.counters["failures"] = r.failures;
  }
}
BENCHMARK(BM_DayBesideBulkWork)->Arg(1000)->Arg(1500)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  runStationIfAsked();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
