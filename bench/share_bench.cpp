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
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "ShareScreens.h"

using namespace velm;

namespace {

constexpr long kMostCallsWaitedFor = 20000;

share::Service& service(int requests) {
  static std::map<int, std::unique_ptr<share::Service>> made;
  auto& s = made[requests];
  if (!s) s = std::make_unique<share::Service>(requests / 2, requests);
  return *s;
}

void run(benchmark::State& state, const share::Screen& screen) {
  share::Service& s = service(static_cast<int>(state.range(0)));
  const auto delay = std::chrono::microseconds(state.range(1));
  xbase::ShareEnv share;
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

[[maybe_unused]] const bool registered = [] {
  for (const share::Screen& screen : share::screens()) {
    std::string name = "BM_Share/";
    for (const char* c = screen.name; *c; ++c) name += (*c == ' ' || *c == ',') ? '_' : *c;
    benchmark::RegisterBenchmark(name.c_str(), [&screen](benchmark::State& st) { run(st, screen); })
        ->Apply(sizes);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
