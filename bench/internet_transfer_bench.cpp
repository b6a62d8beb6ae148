// The Internet request transfer at size, in shared mode: 1,000 Import rows
// into a service whose request table holds 100,000 requests, among 50,000
// people of 5,000 companies. Of the rows, half are known requesters (found
// by telephone), a quarter newcomers of a known company (found by its
// telephone) and a quarter newcomers of a new company, which is created
// with its workplace and workgroup. The target is under 5 s a transfer.
#include <benchmark/benchmark.h>

#include "bench_folder.h"
#include "exchange/InternetTransfer.h"
#include "rtf/rtf.h"

using namespace velm;

namespace {

constexpr int kCompanies = 5000;
constexpr int kPeople = 50000;
constexpr int kRequests = 100000;
constexpr int kRows = 1000;

QString custNum(int i) { return QString("%1").arg(100 + i, 8, 10, QChar('0')); }
QString companyPhone(int i) { return QString("%1").arg(6130000000LL + i); }
QString personPhone(int n) { return QString("%1").arg(8190000000LL + n); }

struct Folder : bench::DataFolder {
  int batch = 0;
  Folder() {
    fill("comp_cli", kCompanies, [](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("CUST_NUM"), custNum(i));
      r.setText(t.requireField("CUST_NAME"), QString("Customer company %1").arg(i, 4, 10, QChar('0')));
      r.setText(t.requireField("ADRESS"), QString("%1 Bank Street").arg(i));
      r.setText(t.requireField("PHONE_OFF"), companyPhone(i));
    });
    fillReservedPlaces(kCompanies, custNum);
    fill("clients", kPeople, [](xbase::Table& t, xbase::Row& r, int n) {
      r.setText(t.requireField("CLIENT_NUM"), QString("%1").arg(1000 + n, 8, 10, QChar('0')));
      r.setText(t.requireField("L_NAME"), QString("Person%1").arg(n));
      r.setText(t.requireField("F_NAME"), QString("First%1").arg(n % 97));
      r.setText(t.requireField("PHONE_OFFI"), personPhone(n));
      r.setText(t.requireField("COMP_NUMB"), custNum(n / 10));
    });
    fill("A01REQ", kRequests, [](xbase::Table& t, xbase::Row& r, int n) {
      r.setText(t.requireField("NO1"), QString("%1").arg(n + 1, 6, 10, QChar('0')));
      r.setText(t.requireField("CLIENT_NUM"), QString("%1").arg(1000 + n % kPeople, 8, 10, QChar('0')));
      r.setText(t.requireField("OBJET"), QString("Request %1").arg(n));
    });
  }

  // The next 1,000 rows received for service A01.
  void receive() {
    const int b = batch++;
    fill("Import", kRows, [b](xbase::Table& t, xbase::Row& r, int k) {
      auto set = [&](const char* f, const QString& v) { r.setText(t.requireField(f), v); };
      set("CODE_SERV", "A01");
      set("DATE", "2004-05-12 14:30");
      set("OBJET", "Broken window");
      r.setMemoText(t.requireField("DESCRIPT"), "The window of room 12\r\nis broken.");
      const int n = (b * kRows + k) * 37 % kPeople;
      if (k % 2 == 0) {  // a known requester
        set("L_NAME", QString("Person%1").arg(n));
        set("F_NAME", QString("First%1").arg(n % 97));
        set("COMPAGNY", QString("Customer company %1").arg(n / 10, 4, 10, QChar('0')));
        set("PHONE_OFFI", "+1 " + personPhone(n));
      } else if (k % 4 == 1) {  // a newcomer of a known company
        set("L_NAME", QString("New%1-%2").arg(b).arg(k));
        set("COMPAGNY", "Some name");
        set("PHONE_OFFI", companyPhone(n % kCompanies));
      } else {  // a newcomer of a new company
        set("L_NAME", QString("New%1-%2").arg(b).arg(k));
        set("COMPAGNY", QString("New company %1-%2").arg(b).arg(k));
        set("ADRESS", "1 New Street");
        set("PHONE_OFFI", QString("%1").arg(4500000000LL + b * kRows + k));
      }
    });
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

void BM_TransferThousandRequests(benchmark::State& state) {
  Folder& f = folder();
  for (auto _ : state) {
    state.PauseTiming();
    f.receive();
    state.ResumeTiming();
    const auto report = exchange::transferAllRequests(f.path, "A01", rtf::fromPlainText);
    if (!report || report->numbers.size() != kRows) {
      state.SkipWithError("the transfer did not write every row");
      break;
    }
    // Half the rows are known requesters, a quarter bring a new company.
    state.counters["clients_created"] = report->clientsCreated;
    state.counters["companies_created"] = report->companiesCreated;
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TransferThousandRequests)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
