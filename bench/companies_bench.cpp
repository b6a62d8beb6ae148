// The companies at size, in shared mode: 5,000 companies, each with its
// reserved workplace and workgroup and ten people (50,000 people in all).
// Opening the company list in name order, saving a new company (its number
// and its two reserved rows), and deleting a company with its people,
// workplaces and workgroups, which reads the people and staff tables whole.
#include <benchmark/benchmark.h>

#include "bench_folder.h"
#include "directory/Companies.h"

using namespace velm;

namespace {

constexpr int kCompanies = 5000;
constexpr int kPeoplePerCompany = 10;

QString custNum(int i) { return QString("%1").arg(100 + i, 8, 10, QChar('0')); }

struct Folder : bench::DataFolder {
  int nextToDelete = 0;
  Folder() {
    fill("comp_cli", kCompanies, [](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("CUST_NUM"), custNum(i));
      r.setText(t.requireField("CUST_NAME"), QString("Customer company %1").arg(i, 4, 10, QChar('0')));
      r.setText(t.requireField("CITY"), QString("City %1").arg(i % 13));
    });
    fillReservedPlaces(kCompanies, custNum);
    fill("clients", kCompanies * kPeoplePerCompany, [](xbase::Table& t, xbase::Row& r, int n) {
      r.setText(t.requireField("CLIENT_NUM"), QString("%1").arg(1000 + n, 8, 10, QChar('0')));
      r.setText(t.requireField("L_NAME"), QString("Person%1").arg(n % kPeoplePerCompany));
      r.setText(t.requireField("COMP_NUMB"), custNum(n / kPeoplePerCompany));
    });
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

std::unique_ptr<xbase::Dataset> openList() { return folder().openOrdered("comp_cli", "NAMECOMP"); }

void BM_OpenCompanyList(benchmark::State& state) {
  folder();
  for (auto _ : state) {
    auto list = openList();
    // The rows a grid shows first.
    for (int i = 0; i < 20 && !list->eof(); ++i) list->next();
    benchmark::DoNotOptimize(list->recno());
  }
}
BENCHMARK(BM_OpenCompanyList)->Unit(benchmark::kMillisecond);

void BM_SaveNewCompany(benchmark::State& state) {
  auto list = openList();
  const directory::SaveStamp stamp{"bench", "STATION", QDateTime::currentDateTime()};
  for (auto _ : state) {
    list->append();
    list->setText("CUST_NAME", "New company");
    list->setText("CITY", "Lyon");
    auto number = directory::saveNewCompany(*list, folder().path, stamp);
    if (!number) state.SkipWithError(number.message().toStdString().c_str());
    list->cancel();
  }
}
BENCHMARK(BM_SaveNewCompany)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_DeleteCompanyWithItsPeople(benchmark::State& state) {
  auto list = openList();
  for (auto _ : state) {
    const int i = folder().nextToDelete++ % kCompanies;
    state.PauseTiming();
    list->setIndexTag("CUST_NUM");
    const bool found = list->locate({"CUST_NUM"}, {custNum(i)});
    state.ResumeTiming();
    if (!found) continue;
    auto r = directory::deleteCompany(*list, folder().path);
    if (!r || !r->deleted) state.SkipWithError("not deleted");
  }
}
BENCHMARK(BM_DeleteCompanyWithItsPeople)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
