// Every screen of a working day on a data folder that is a network share:
// the share Env (xbase::ShareEnv) waits `delay_us` before each call on the
// data folder's files, as a file server that far away would, and counts
// them. Two services: 1,000 requests among 500 people and 100,000 among
// 50,000 (written in bulk once per run).
//   calls   calls on the data folder per run of the screen
//   time    the run's wall time, the waits included
// Every screen but the searches costs the same calls at both sizes. A
// screen whose calls would keep the bench waiting for minutes at 1 ms a
// call is skipped there with its count (see its delay_us:0 run).
//
// Where CMake found SQLite, BM_SQLite/... runs the people list and the
// model-bank search on an SQLite file of the same rows, through a VFS that
// waits the same delay before each call (bench/sqlite_share.h), at 0.3 ms
// a call too.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>
#include <memory>
#include <string>

#include "ShareScreens.h"
#ifdef VELM_HAVE_SQLITE
#include "sqlite_share.h"
#endif

using namespace velm;

namespace {

constexpr long kMostCallsWaitedFor = 20000;

share::Service& service(int requests) {
  static std::map<int, std::unique_ptr<share::Service>> made;
  auto& s = made[requests];
  if (!s) s = std::make_unique<share::Service>(requests / 2, requests);
  return *s;
}

// One for the whole run: the windows a screen leaves open (Service::windows)
// keep files made through it for the screens after.
xbase::ShareEnv& shareEnv() {
  static xbase::ShareEnv share;
  return share;
}

void run(benchmark::State& state, const share::Screen& screen) {
  share::Service& s = service(static_cast<int>(state.range(0)));
  const auto delay = std::chrono::microseconds(state.range(1));
  xbase::ShareEnv& share = shareEnv();
  share.setDelay(std::chrono::microseconds(0));
  if (delay.count() > 0) {
    const long calls = share::callsOf(screen, s, share);
    if (calls > kMostCallsWaitedFor) {
      state.SkipWithError((std::to_string(calls) + " calls: too many to wait for").c_str());
      return;
    }
  }
  share.setDelay(delay);
  long calls = 0;
  try {
    for (auto _ : state) calls += share::callsOf(screen, s, share);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int delay : {0, 1000})
    for (int requests : {1000, 100000}) b->Args({requests, delay});
  b->ArgNames({"requests", "delay_us"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.2);
}

#ifdef VELM_HAVE_SQLITE
bench::SqliteShare& sqliteOf(int requests) {
  static std::map<int, std::unique_ptr<bench::SqliteShare>> made;
  auto& db = made[requests];
  if (!db) {
    share::Service& s = service(requests);
    db = std::make_unique<bench::SqliteShare>(s.folder.toStdString(), "A01", (s.folder + "share.sqlite").toStdString());
  }
  return *db;
}

void runSqlite(benchmark::State& state, int (*query)(bench::SqliteShare&)) {
  bench::SqliteShare& db = sqliteOf(static_cast<int>(state.range(0)));
  db.setDelay(std::chrono::microseconds(state.range(1)));
  db.reset();
  try {
    for (auto _ : state) benchmark::DoNotOptimize(query(db));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  db.setDelay(std::chrono::microseconds(0));
  state.counters["calls"] = static_cast<double>(db.calls()) / static_cast<double>(state.iterations());
}

void sqliteSizes(benchmark::internal::Benchmark* b) {
  for (int delay : {0, 300, 1000})
    for (int requests : {1000, 100000}) b->Args({requests, delay});
  b->ArgNames({"requests", "delay_us"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.2);
}
#endif

[[maybe_unused]] const bool registered = [] {
  for (const share::Screen& screen : share::screens()) {
    std::string name = "BM_Share/";
    for (const char* c = screen.name; *c; ++c) name += (*c == ' ' || *c == ',') ? '_' : *c;
    benchmark::RegisterBenchmark(name.c_str(), [&screen](benchmark::State& st) { run(st, screen); })
        ->Apply(sizes);
  }
#ifdef VELM_HAVE_SQLITE
  benchmark::RegisterBenchmark("BM_SQLite/people_list_first_screen", [](benchmark::State& st) {
    runSqlite(st, [](bench::SqliteShare& db) { return db.peopleFirstScreen(); });
  })->Apply(sqliteSizes);
  benchmark::RegisterBenchmark("BM_SQLite/people_list_whole", [](benchmark::State& st) {
    runSqlite(st, [](bench::SqliteShare& db) { return db.peopleList(); });
  })->Apply(sqliteSizes);
  benchmark::RegisterBenchmark("BM_SQLite/model-bank_search_of_the_requests_no_hit", [](benchmark::State& st) {
    runSqlite(st, [](bench::SqliteShare& db) { return db.searchRequests("compressor"); });
  })->Apply(sqliteSizes);
#endif
  return true;
}();

}  // namespace

// The lists' models are Qt objects: an application object for their timers.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
