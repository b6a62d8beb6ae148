// An organisation's day on a share at full size (tests/stations runs it
// small): one station transfers 600 Internet requests whose newcomers share
// their company's telephone, generates 10,000 planned requests and imports
// 1,200 companies, while two stations save new requests, one edits requests
// and one opens the staff list, every process 1 ms (then 1.5 ms) a call from
// the data folder. Counters (milliseconds unless said):
//   transfer, generation, import   the bulk work's own times
//   hold                           the longest the request table's append or
//                                  index lock was held at a time
//   other_hold                     the same for the other tables written (the
//                                  people and companies of the import and the
//                                  transfer)
//   save, edit, list               the longest step of the other stations
//   failures                       their steps refused (must be 0)
//
// Then each bulk path alone beside the same four stations, on the local disk
// (its files mapped) and on the share 1 ms a call away: a transfer of 3,000
// newcomers each of his own company, the same 3,000 sharing their company's
// telephone, the generation of 10,000 due requests, the import of 1,200
// companies (on the share each stopped after 300 s). Counters as above, and
//   bulk                           the bulk path's time
// Then the same paths with no other station, for the bulk path's own cost
// (on the share also 1.5 ms a call away). Then two stations pressing the
// transfer at once over the same 3,000 waiting rows beside the four
// stations, on the local disk and on the share 1 and 1.5 ms a call away;
// counters as above, and
//   lost_or_twice                  waiting rows made no request or two
//                                  (must be 0; the label says which)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "Stations.h"

using namespace velm::stations;

namespace {

void countWaits(benchmark::State& state, const DayResult& r) {
  state.counters["hold"] = static_cast<double>(r.longestHold.count());
  state.counters["other_hold"] = static_cast<double>(r.longestOtherHold.count());
  state.counters["save"] = static_cast<double>(r.longestSave.count());
  state.counters["edit"] = static_cast<double>(r.longestEdit.count());
  state.counters["list"] = static_cast<double>(r.longestListing.count());
  state.counters["failures"] = r.failures;
}

void BM_DayBesideBulkWork(benchmark::State& state) {
  const std::chrono::microseconds delay(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    // On the share the generation alone takes minutes.
    const DayResult r = runDay(dir.path() + "/", Sizes{}, delay, {}, std::chrono::minutes(45));
    if (!r.problem.isEmpty()) {
      state.SkipWithError(r.problem.toStdString().c_str());
      break;
    }
    if (!r.lostOrTwice.isEmpty()) state.SkipWithError(r.lostOrTwice.toStdString().c_str());
    state.counters["transfer"] = static_cast<double>(r.transferTime.count());
    state.counters["generation"] = static_cast<double>(r.generationTime.count());
    state.counters["import"] = static_cast<double>(r.importTime.count());
    countWaits(state, r);
  }
}
BENCHMARK(BM_DayBesideBulkWork)->Arg(1000)->Arg(1500)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same day with the transfer, the generation and the import each on
// its own station at the same time (on the local disk, then the share 1 ms
// and 1.5 ms a call away); counters as above, and lost_or_twice as below.
void BM_BulkPathsAtOnce(benchmark::State& state) {
  const std::chrono::microseconds delay(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    const DayResult r =
        runDay(dir.path() + "/", Sizes{.bulkAtOnce = true}, delay, {}, std::chrono::minutes(45));
    state.SetLabel((r.problem + u' ' + r.lostOrTwice + u' ' + r.firstFailure).simplified().toStdString());
    state.counters["transfer"] = static_cast<double>(r.transferTime.count());
    state.counters["generation"] = static_cast<double>(r.generationTime.count());
    state.counters["import"] = static_cast<double>(r.importTime.count());
    state.counters["lost_or_twice"] = r.lostOrTwice.isEmpty() ? 0 : 1;
    countWaits(state, r);
  }
}
BENCHMARK(BM_BulkPathsAtOnce)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(1500)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

enum Path { Transfer, TransferSharedTelephone, Generation, Import };

void runBulkPath(benchmark::State& state, bool others, int transfers = 1) {
  const auto path = static_cast<Path>(state.range(0));
  const std::chrono::microseconds delay(state.range(1));
  // A fifth of the rows 5 ms a call away (a station on a slow link), so
  // each path ends within its limit; the counter rows_per_s compares them.
  const int fifth = delay.count() >= 5000 ? 5 : 1;
  Sizes sizes{.transferRows = 0, .dueRequests = 0, .companies = 0, .others = others, .transfers = transfers};
  if (path == Transfer || path == TransferSharedTelephone) {
    sizes.transferRows = 3000 / fifth;
    sizes.sharedTelephone = path == TransferSharedTelephone;
  }
  if (path == Generation) sizes.dueRequests = 10000 / fifth;
  if (path == Import) sizes.companies = 1200 / fifth;
  for (auto _ : state) {
    QTemporaryDir dir;
    // On the share each path is stopped after 300 s (the label says so):
    // the waits and holds are those seen until then.
    const DayResult r = runDay(dir.path() + "/", sizes, delay, {},
                               delay.count() > 0 ? std::chrono::seconds(300) : std::chrono::seconds(600));
    // Told beside the figures, which say what the stations saw until then.
    state.SetLabel((r.problem + u' ' + r.lostOrTwice + u' ' + r.firstFailure).simplified().toStdString());
    const auto bulk = r.transferTime + r.generationTime + r.importTime;
    state.counters["bulk"] = static_cast<double>(bulk.count());
    if (bulk.count() > 0)
      state.counters["rows_per_s"] = 1000.0 * (sizes.transferRows + sizes.dueRequests + sizes.companies) /
                                     static_cast<double>(bulk.count());
    state.counters["lost_or_twice"] = r.lostOrTwice.isEmpty() ? 0 : 1;
    countWaits(state, r);
  }
}

void BM_BulkPathBesideStations(benchmark::State& state) { runBulkPath(state, true); }
BENCHMARK(BM_BulkPathBesideStations)
    ->ArgsProduct({{Transfer, TransferSharedTelephone, Generation, Import}, {0, 1000, 1500, 5000}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_BulkPathAlone(benchmark::State& state) { runBulkPath(state, false); }
BENCHMARK(BM_BulkPathAlone)
    ->ArgsProduct({{Transfer, TransferSharedTelephone, Generation, Import}, {0, 1000, 1500, 5000}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_TwoTransfersBesideStations(benchmark::State& state) { runBulkPath(state, true, 2); }
BENCHMARK(BM_TwoTransfersBesideStations)
    ->ArgsProduct({{Transfer, TransferSharedTelephone}, {0, 1000, 1500}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  runStationIfAsked();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
