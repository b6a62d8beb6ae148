// Data folders made from the schema: the delivered database written through
// the engine, and the seeded folder a test asks for (copied once built).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "schema/datafolder.h"

namespace {

void BM_DeliveredDatabase(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir dir;
    velm::schema::writeDeliveredDatabase(dir.filePath("ZodeR"));
  }
}
BENCHMARK(BM_DeliveredDatabase)->Unit(benchmark::kMillisecond);

void BM_SeededTestFolder(benchmark::State& state) {
  QTemporaryDir warm;
  velm::schema::buildDataFolder(warm.path());
  for (auto _ : state) {
    QTemporaryDir dir;
    velm::schema::buildDataFolder(dir.path());
  }
}
BENCHMARK(BM_SeededTestFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
