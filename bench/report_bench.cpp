// Report engine: a client list of N rows laid out and written to PDF through
// the delivered template, two passes for "page N of M". maxrss_MB shows that
// memory does not follow the page count (pages are painted and dropped); the
// preview case keeps every page on purpose.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "report/engine.h"

using namespace velm::report;

namespace {

// Values cycle (first names mod 97, companies mod 41, cities mod 13), so row widths stay alike at
// every size.
std::unique_ptr<MemoryDataSource> clients(int n) {
  auto s = std::make_unique<MemoryDataSource>(
      QStringList{"L_NAME", "F_NAME", "NUMB", "COMPAGNY", "CITY", "PHONE_OFFI", "PHONE_EXT"});
  for (int i = 0; i < n; ++i)
    s->append({QString("Lastname%1").arg(i), QString("First%1").arg(i % 97), QString("E-%1").arg(i),
               QString("Customer company number %1").arg(i % 41), QString("City %1").arg(i % 13),
               QString("514555%1").arg(i % 10000, 4, 10, QChar('0')), QString::number(i % 900)});
  return s;
}

double maxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// Members are destroyed in reverse order, so `report` goes before the two sources it was bound to.
// `enregist` is bound to its current row only; `clients` to every row.
struct Setup {
  MemoryDataSource enregist{{"COMPAGNY", "ADRESS", "CITY", "ETAT", "CP", "PHONE_OFFI"}};
  std::unique_ptr<MemoryDataSource> rows;
  Report report;
  explicit Setup(int n) : rows(clients(n)) {
    enregist.append(
        {"Northwind Facilities Inc.", "1200 Harbour Street", "Montreal", "QC", "H3B 2Y5", "5145550199"});
    QString err;
    // A template that fails to load ends the process with its error, since no case could run
    // without it.
    if (!report.load(QStringLiteral(VELM_SOURCE_DIR) + "/data/report/EN/Letter/ListClient.frf", &err))
      qFatal("%s", qPrintable(err));
    report.bind("enregist", &enregist, Range::CurrentOnly);
    report.bind("clients", rows.get());
  }
};

void BM_ListToPdf(benchmark::State& state) {
  Setup s(int(state.range(0)));
  QTemporaryDir dir;
  const QString pdf = dir.filePath("list.pdf");
  int pages = 0;
  for (auto _ : state) {
    QString err;
    if (!s.report.exportPdf(pdf, &err)) state.SkipWithError(qPrintable(err));
  }
  // Pages are counted by one extra render after the timed loop, so the counting stays out of the
  // timing.
  s.report.render([&](Page&&) { ++pages; });
  state.counters["pages"] = pages;
  state.counters["maxrss_MB"] = maxRssMb();
  // Items are iterations times rows, so throughput reads as rows per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListToPdf)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ListPrepareForPreview(benchmark::State& state) {
  Setup s(int(state.range(0)));
  for (auto _ : state) {
    // Unlike `exportPdf`, `prepare` returns every page held at once, which the `maxrss_MB` taken
    // after shows.
    std::vector<Page> pages = s.report.prepare();
    benchmark::DoNotOptimize(pages.data());
    state.counters["pages"] = double(pages.size());
  }
  state.counters["maxrss_MB"] = maxRssMb();
}
BENCHMARK(BM_ListPrepareForPreview)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform is set before the application object is built, so the run needs no
  // display.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
