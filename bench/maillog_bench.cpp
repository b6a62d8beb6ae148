// The mail log window over a log of 100,000 mails (five services, twenty
// senders, 3,000 clients of 500 companies, one mail in ten to one of fifty
// suppliers), each operation timed to its first screen drawn: the window
// opened from the main menu (the role's conditions, send order, the first
// mail shown below the list), another order chosen (its lookup table opened),
// one company or client chosen.
//   rows         rows the grid holds (its first batch)
//   page_reads   reads of the memo file (the pages) per operation: the page
//                shown, read in two parts, and on opening the memo file's
//                header for each of the window's two cursors on the log;
//                no other page
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include "bench_folder.h"
#include "mail/ui/LogGrid.h"
#include "mail/ui/TAdminEmail.h"
#include "platform/dialogs.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "testing/MemoReads.h"
#include "widgets/datagrid.h"

using namespace velm;
using namespace velm::mail;

namespace {

constexpr int kMails = 100000;
constexpr int kClients = 3000;
constexpr int kCompanies = 500;
constexpr int kSuppliers = 50;
const char* const kServices[] = {"A01", "B01", "C01", "D01", "E01"};

// Tables and indexes as the engine maps them, the memo file read through
// counted calls.
testing::MemoReads memoFiles;

QString num(int n, int width) { return QString("%1").arg(n, width, 10, QChar('0')); }
QString companyName(int i) { return QString("Customer company %1").arg(i, 3, 10, QChar('0')); }

// A page of the size a work order has.
QByteArray page(int i) {
  QByteArray p = "<html><head><title>Service request</title></head><body><h2>Work order</h2><table>";
  for (int line = 0; line < 40; ++line)
    p += "<tr><td>Line " + QByteArray::number(line) + "</td><td>Request " + QByteArray::number(i) +
         ", a description of what is to be done and where, with the requester's words</td></tr>";
  return p + "</table></body></html>";
}

struct Log : bench::DataFolder {
  Log() {
    fill("comp_cli", kCompanies, [](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("CUST_NUM"), num(100 + i, 8));
      r.setText(t.requireField("CUST_NAME"), companyName(i));
      r.setText(t.requireField("CITY"), QString("City %1").arg(i % 13));
    });
    fill("clients", kClients, [](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("CLIENT_NUM"), num(1000 + i, 8));
      r.setText(t.requireField("L_NAME"), QString("Last%1").arg(i));
      r.setText(t.requireField("F_NAME"), QString("First%1").arg(i % 50));
      r.setText(t.requireField("COMPAGNY"), companyName(i % kCompanies));
    });
    fill("supplier", kSuppliers, [](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("SUP_NUM"), num(i + 1, 10));
      r.setText(t.requireField("SUPPL_NAME"), QString("Supplier %1").arg(i));
    });
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    fill("email", kMails, [&](xbase::Table& t, xbase::Row& r, int i) {
      // Spread apart from the service and the sender, both taken from i % 5.
      const int client = static_cast<int>((static_cast<quint32>(i) * 2654435761u >> 12) % kClients),
                company = client % kCompanies;
      r.setText(t.requireField("NO_EMAIL"), num(i, 9));
      r.setText(t.requireField("SERVICE_NU"), kServices[i % 5]);
      r.setText(t.requireField("SERVICE"), QString("Service %1").arg(i % 5));
      r.setText(t.requireField("CLI_NUM_DE"), num(6 + i % 20, 8));
      r.setText(t.requireField("L_NAME_DE"), QString("Staff%1").arg(i % 20));
      r.setText(t.requireField("CLIENT_NUM"), num(1000 + client, 8));
      r.setText(t.requireField("L_NAME"), QString("Last%1").arg(client));
      r.setText(t.requireField("F_NAME"), QString("First%1").arg(client % 50));
      r.setText(t.requireField("COMPAGNY"), companyName(company));
      r.setText(t.requireField("COMP_NUMB"), num(100 + company, 8));
      r.setText(t.requireField("ADR_EMAIL"), QString("client%1@example.com").arg(client));
      if (i % 10 == 0) {
        r.setText(t.requireField("CUST_NO"), num(1 + i % kSuppliers, 10));
        r.setText(t.requireField("CUSTOMER"), QString("Supplier %1").arg(i % kSuppliers));
      }
      r.setDateTime(t.requireField("DATE"), start.date().addDays(i / 50), QTime(8 + i % 10, i % 60));
      r.setText(t.requireField("NO_DEMANDE"), QString("%1%2").arg(kServices[i % 5]).arg(num(i / 5 + 1, 6)));
      r.setText(t.requireField("OBJET"), QString("Request %1").arg(i));
      r.setMemo(t.requireField("HTML1"), page(i));
    });
  }
};

Log& log() {
  static Log l;
  return l;
}

// Answers every question No: nothing is asked on these paths.
class Quiet : public platform::Dialogs {
 public:
  void message(platform::DialogKind, const QString&, const QString&) override {}
  bool question(const QString&, const QString&) override { return false; }
  QString openFile(const platform::FileDialogRequest&) override { return {}; }
  QString saveFile(const platform::FileDialogRequest&) override { return {}; }
};

struct Window {
  explicit Window(char role) {
    static Quiet quiet;
    platform::setDialogs(&quiet);
    shell::AppState& s = shell::appState();
    s.CheminData = log().path;
    s.DisqueLocal = log().path;  // the report folder: the pages shown are written here
    s.DossierRapports = "";
    s.StatutUsager = QString(QChar(role));
    s.CodeService = "A01";
    s.NoClient = "00000011";  // an employee of A01: one mail in four of the service
    s.NomService = "Service 0";
    xbase::OpenOptions o;
    o.env = &memoFiles;
    w.setOpenOptions(o);
  }
  ~Window() { w.close(); }
  // What the user sees of it, drawn.
  void draw() {
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(w.grab());
  }
  void chooseOrder(LogOrder order) {
    const int item = w.ComboSelect->findData(static_cast<int>(order));
    w.ComboSelect->setCurrentIndex(item);
    w.ComboSelectCloseUp();
  }
  TAdminEmail w;
};

void report(benchmark::State& state, long reads, const Window& window) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["page_reads"] = static_cast<double>(memoFiles.reads - reads) / runs;
  state.counters["rows"] = window.w.gridModel()->rowCount();
}

const char kRoles[] = "ADE";

// The main menu's action: the role's mails in send order, the first shown.
void BM_LogOpen(benchmark::State& state) {
  log();
  Window window(kRoles[state.range(0)]);
  const long reads = memoFiles.reads;
  long rows = 0;
  for (auto _ : state) {
    window.w.prepareForMenu(15);
    window.w.show();
    window.draw();
    state.PauseTiming();
    rows += window.w.gridModel()->rowCount();
    window.w.close();
    state.ResumeTiming();
  }
  report(state, reads, window);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

// Another order chosen in the open window: its lookup table read, the log
// listed again.
void BM_LogOrderChange(benchmark::State& state) {
  log();
  Window window(kRoles[state.range(0)]);
  window.w.prepareForMenu(15);
  window.w.show();
  const LogOrder orders[] = {LogOrder::Companies, LogOrder::Clients, LogOrder::Suppliers};
  const bool employee = kRoles[state.range(0)] == 'E';
  const long reads = memoFiles.reads;
  int n = 0;
  for (auto _ : state) {
    window.chooseOrder(orders[n++ % (employee ? 2 : 3)]);
    window.draw();
  }
  report(state, reads, window);
}

// One company or client chosen in its lookup: a company with its 200 mails,
// a client with his 33 (too few for the first walk: the table is read
// whole), the delivered "Other" company with none.
void BM_LogLookupChange(benchmark::State& state) {
  log();
  Window window(kRoles[state.range(0)]);
  window.w.prepareForMenu(15);
  window.w.show();
  const int kind = static_cast<int>(state.range(1));
  window.chooseOrder(kind == 1 ? LogOrder::Clients : LogOrder::Companies);
  widgets::LookupCombo* box = kind == 1 ? window.w.wwDBLookupCLient : window.w.ComboComp;
  const char* key = kind == 1 ? "CLIENT_NUM" : "CUST_NUM";
  const long reads = memoFiles.reads;
  long rows = 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString wanted = kind == 0   ? num(100 + n % kCompanies, 8)
                           : kind == 1 ? num(1000 + (n * 7) % kClients, 8)
                                       : QStringLiteral("00000015");
    ++n;
    int row = 0;
    while (row < box->lookupModel()->rowCount() &&
           box->lookupModel()->fieldValue(row, key).trimmed() != wanted)
      ++row;
    // Another row first, so that each choice is a change.
    box->selectValue({});
    state.ResumeTiming();
    box->setCurrentIndex(row);
    box->showPopup();
    box->hidePopup();  // the choice is taken once the drop-down is gone
    window.draw();
    rows += window.w.gridModel()->rowCount();
  }
  report(state, reads, window);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_LogOpen)->DenseRange(0, 2)->ArgName("role_ADE")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogOrderChange)->DenseRange(0, 2)->ArgName("role_ADE")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogLookupChange)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"role_ADE", "company_client_none"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
