// The Internet request transfer at size, in shared mode: 1,000 Import rows
// into a service whose request table holds 100,000 requests, among 50,000
// people of 5,000 companies. Of the rows, half are known requesters (found
// by telephone), a quarter newcomers of a known company (found by its
// telephone) and a quarter newcomers of a new company, which is created
// with its workplace and workgroup. The target is under 5 s a transfer.
// Saves are synced unless VELM_SYNC_WRITES=0; the transfer commits in
// batches (local disk: 279 ms synced, 190 ms unsynced, 12.8 s synced row by
// row).
//
// Then the director's window on a share (0.5 ms a call): one ticked request
// transferred with 3 or 551 requests waiting in Import beside it (three in
// four for another service, listed before A01 by the list's order), timed
// from the click to the lists shown again.
//   calls   calls on the data folder per transfer
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include "bench_folder.h"
#include "exchange/InternetTransfer.h"
#include "exchange/ui/TFTPForm.h"
#include "exchange/ui/TickList.h"
#include "platform/dialogs.h"
#include "rtf/rtf.h"
#include "shell/core/AppState.h"
#include "xbase/share_env.h"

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

// Answers nothing: the path benchmarked asks nothing.
class Quiet : public platform::Dialogs {
 public:
  void message(platform::DialogKind, const QString&, const QString&) override {}
  bool question(const QString&, const QString&) override { return false; }
  QString openFile(const platform::FileDialogRequest&) override { return {}; }
  QString saveFile(const platform::FileDialogRequest&) override { return {}; }
};

// Requests waiting, received one minute apart: for service A01, or three in
// four for service 000 when `mixed`. Returns the last of A01.
std::uint32_t receiveWaiting(const QString& path, int count, bool mixed = true) {
  std::uint32_t last = 0;
  auto t = xbase::Table::open(path + "Import.dbf");
  for (int k = 0; k < count; ++k) {
    xbase::Row r(*t);
    auto set = [&](const char* f, const QString& v) { r.setText(t->requireField(f), v); };
    const bool own = !mixed || k % 4 == 0;
    set("CODE_SERV", own ? "A01" : "000");
    set("DATE", QString("2004-05-12 %1:%2").arg(10 + k / 60 % 10).arg(k % 60, 2, 10, QChar('0')));
    set("L_NAME", QString("Waiting%1").arg(k));
    set("COMPAGNY", "Harbour Lights Ltd");
    set("PHONE_OFFI", "902 555 0177");
    set("OBJET", "Leaking roof");
    r.setMemoText(t->requireField("DESCRIPT"), "Water drips in the hall.");
    const std::uint32_t recno = t->append(r);
    if (own) last = recno;
  }
  return last;
}

void BM_TransferOneTickedRowInTheWindow(benchmark::State& state) {
  static Quiet quiet;
  platform::setDialogs(&quiet);
  bench::DataFolder f;
  receiveWaiting(f.path, static_cast<int>(state.range(0)));
  shell::AppState& s = shell::appState();
  s.CheminData = f.path;
  s.CodeService = "A01";
  xbase::ShareEnv share(*xbase::Env::posixUnmapped(), std::chrono::microseconds(500));
  long calls = 0;
  {
    exchange::TFTPForm w;
    xbase::ScopedStandardEnv onShare(&share);
    w.show();
    for (auto _ : state) {
      state.PauseTiming();
      const std::uint32_t ticked = receiveWaiting(f.path, 1, false);
      w.FormShow();
      w.ListImport->toggle(w.ListImport->rowOfRecno(ticked));
      share.reset();
      state.ResumeTiming();
      w.B_ImpData->click();
      state.PauseTiming();
      calls += share.calls();
      state.ResumeTiming();
    }
    w.hide();
  }
  state.counters["calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TransferOneTickedRowInTheWindow)
    ->Arg(3)
    ->Arg(551)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
