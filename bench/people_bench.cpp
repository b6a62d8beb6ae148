// The people list at size, in shared mode: 50,000 people and 5,000
// companies. Opening the list (its order by name and the rows a grid shows),
// each key of an incremental search, and the list printed to PDF through the
// delivered template (maxrss_MB: memory does not follow the page count).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>

#include "bench_folder.h"
#include "directory/People.h"
#include "directory/ui/PeopleReports.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"

using namespace velm;

namespace {

constexpr int kPeople = 50000;
constexpr int kCompanies = 5000;

double maxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

QString companyName(int i) { return QString("Customer company %1").arg(i, 4, 10, QChar('0')); }

// One data folder for every case, written once.
struct Folder : bench::DataFolder {
  Folder() {
    fill("comp_cli", kCompanies, [](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("CUST_NUM"), QString("%1").arg(100 + i, 8, 10, QChar('0')));
      r.setText(t.requireField("CUST_NAME"), companyName(i));
    });
    static const char* kLast[] = {"Lambert", "Tremblay", "Gagnon",   "Roy",
                                  "Cote",    "Bouchard", "Gauthier", "Morin"};
    fill("clients", kPeople, [](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("CLIENT_NUM"), QString("%1").arg(100 + i, 8, 10, QChar('0')));
      r.setText(t.requireField("L_NAME"), QString("%1%2").arg(kLast[i % 8]).arg(i / 8));
      r.setText(t.requireField("F_NAME"), QString("First%1").arg(i % 97));
      r.setText(t.requireField("COMPAGNY"), companyName(i % kCompanies));
      r.setText(t.requireField("CITY"), QString("City %1").arg(i % 13));
      r.setText(t.requireField("PHONE_OFFI"), QString("514555%1").arg(i % 10000, 4, 10, QChar('0')));
    });
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

std::unique_ptr<xbase::Dataset> openList() { return folder().openOrdered("clients", "NOM_PRE"); }

void BM_PeopleListOpen(benchmark::State& state) {
  folder();
  for (auto _ : state) {
    auto list = openList();
    for (int i = 0; i < 20 && !list->eof(); ++i) list->next();  // the rows the grid shows
    benchmark::DoNotOptimize(list->recno());
  }
}
BENCHMARK(BM_PeopleListOpen)->Unit(benchmark::kMillisecond);

// Each key as the list's Search takes it: the grid narrowed to the people
// whose line starts so, or moved to the one person it names.
void BM_PeopleSearchKey(benchmark::State& state) {
  auto list = openList();
  widgets::DataLink link(list.get());
  widgets::DataGrid grid;
  grid.setDataLink(&link, {{"L_NAME", "Name", 13}, {"F_NAME", "First name", 12}, {"COMPAGNY", "Company", 31}});
  const QString typed = "Tremblay4711";
  int n = 0;
  for (auto _ : state) {
    const auto found = grid.search(typed.left(1 + n++ % typed.size()));
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PeopleSearchKey)->Unit(benchmark::kMillisecond);

void BM_PeopleListToPdf(benchmark::State& state) {
  auto list = openList();
  shell::AppState app;
  app.CheminData = folder().path;
  QTemporaryDir out;
  for (auto _ : state) {
    const auto r =
        directory::printPeople(*list, app, QStringLiteral(VELM_SOURCE_DIR) + "/data/report/EN/Letter",
                               directory::kListTemplate, out.filePath("people.pdf"));
    if (!r.ok()) state.SkipWithError(qPrintable(r.message()));
  }
  state.counters["maxrss_MB"] = maxRssMb();
  state.counters["rows"] = list->recordCount();
  state.SetItemsProcessed(state.iterations() * kPeople);
}
BENCHMARK(BM_PeopleListToPdf)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
