// The export of 100,000 clients in each format, the reading of 10,000-row
// workbooks into the import list, the import of 10,000 new clients into
// 50,000 and of 1,200 companies (new, then again), in shared mode. Saves are synced unless VELM_SYNC_WRITES=0; the
// import commits in batches, so synced it costs about what it did unsynced
// row by row (local disk: 470 ms synced, 743 ms unsynced, 16.8 s synced
// row by row).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_folder.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "exchange/ui/GuiWriters.h"

using namespace velm;
using namespace velm::exchange;

namespace {

void fillClients(const bench::DataFolder& f, int rows, int first = 0) {
  f.fill("clients", rows, [first](xbase::Table& t, xbase::Row& r, int i) {
    const int n = first + i;
    for (const ExportColumn& c : exportColumns(Kind::Clients))
      r.setText(t.requireField(c.field.toStdString()), QStringLiteral("%1 %2").arg(c.title).arg(n));
    r.setText(t.requireField("CLIENT_NUM"), QString("%1").arg(n + 1, 8, 10, QChar('0')));
    r.setText(t.requireField("L_NAME"), QString("Name%1").arg(n));
    r.setText(t.requireField("EMAIL"), QString("p%1@example.com").arg(n));
  });
}

struct ExportFolder : bench::DataFolder {
  std::vector<std::uint32_t> all;
  ExportFolder() {
    fillClients(*this, 100000);
    // Record numbers start at 1, so `all` lists every record of the 100,000-row table.
    for (std::uint32_t r = 1; r <= 100000; ++r) all.push_back(r);
  }
};

// The function-local static is built once, on the first call, and shared by every export
// benchmark. Its fill runs before the timed loop, so it is not measured.
ExportFolder& exportFolder() {
  static ExportFolder f;
  return f;
}

// Each iteration builds a fresh source and writer and overwrites the same output file,
// "export.<extension>", in the shared folder.
void BM_Export(benchmark::State& state, Format format) {
  ExportFolder& f = exportFolder();
  ExportOptions o;
  o.title = "Export Clients of Velmorant";
  o.header = "Velmorant = Clients list at 03 14, 2005";
  o.footer = "03 14, 2005";
  o.tableName = "clients";
  const QString out = f.path + "export." + formatInfo(format).extension;
  for (auto _ : state) {
    TableSource source(f.path, "clients", exportColumns(Kind::Clients), f.all);
    auto writer = writerFor(format);
    const auto r = exportTo(*writer, source, o, out);
    if (!r.ok()) state.SkipWithError(r.message().toStdString().c_str());
  }
  // Items are rows, 100,000 for each iteration.
  state.SetItemsProcessed(state.iterations() * 100000);
}

// A 10,000-row client workbook written by our own writer.
QString workbook(Format format) {
  // One static folder serves every format. The file name carries the format's extension, so the
  // Xls and Sylk workbooks do not collide.
  static bench::DataFolder f;
  const QString path = f.path + "clients." + formatInfo(format).extension;
  std::vector<ExportColumn> cols;
  // Each set field serves as both the column's field and its title, with width 15.
  for (const char* field : setFields(Kind::Clients)) cols.push_back({field, field, 15});
  std::vector<std::vector<QString>> rows;
  for (int i = 0; i < 10000; ++i) {
    std::vector<QString> r;
    // Cell values are "v<row>-<column>", for example "v3-2" for row 3, column 2.
    for (std::size_t c = 0; c < cols.size(); ++c) r.push_back(QString("v%1-%2").arg(i).arg(c));
    rows.push_back(r);
  }
  MemorySource source(cols, rows);
  ExportOptions o;
  // On a failed write the path returned is empty, and the read in the timed loop then reports the
  // error.
  if (!exportTo(*coreWriter(format), source, o, path).ok()) return {};
  return path;
}

void BM_ListWorkbook(benchmark::State& state, Format format) {
  const QString path = workbook(format);
  std::vector<SetRow> set;
  // The mapping is built from kSetRows set rows, numbered from 1 as text.
  for (int i = 0; i < kSetRows; ++i) set.push_back({0, "x", QString::number(i + 1)});
  const Mapping m = buildMapping(set).value();
  for (auto _ : state) {
    auto book = readWorkbook(path);
    if (!book.ok()) state.SkipWithError(book.message().toStdString().c_str());
    auto rows = readRows(book->sheets.at(0), Kind::Clients, m);
    benchmark::DoNotOptimize(rows.size());
  }
}

// Each iteration builds a new folder of 50,000 clients with timing paused, so only importRows is
// measured.
void BM_Import10000Into50000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<bench::DataFolder>();
    fillClients(*f, 50000);
    std::vector<ImportRow> rows;
    for (int i = 0; i < 10000; ++i) {
      ImportRow r;
      // Only import columns 0, 1 and 17 are filled. Every row gets a distinct value from its
      // index.
      r.values[0] = QString("New%1").arg(i);
      r.values[1] = QString("First%1").arg(i);
      r.values[17] = QString("n%1@example.com").arg(i);
      rows.push_back(r);
    }
    // Every imported client is attached to this one company choice.
    const CompanyChoice co{"00000015", " Autre / Other", {}, {}, {}, {}, {}, {}, {}};
    ImportLog log;
    state.ResumeTiming();
    const auto r =
        importRows(f->path, Kind::Clients, rows, &co, {"bench", "PC", QDateTime::currentDateTime()}, log);
    if (!r.ok()) state.SkipWithError(r.message().toStdString().c_str());
    state.PauseTiming();
    // The folder and its temporary files are removed with timing paused.
    f.reset();
    state.ResumeTiming();
  }
}

// 1,200 companies imported into a folder of 50,000 clients: the first time
// (each with its workgroup, workplace and contact), and the same rows again
// (each found, and looked at for what it lacks).
void BM_ImportCompanies(benchmark::State& state) {
  // Arg(0) times a first import into an empty company set. Arg(1) times the same rows imported a
  // second time.
  const bool again = state.range(0) != 0;
  std::vector<ImportRow> rows;
  for (int i = 0; i < 1200; ++i) {
    ImportRow r;
    // Of the company set fields, only CUST_NAME and ADRESS are filled, and null entries are
    // skipped. Row 7, for example, gets "Co7" and "7 Rue".
    for (int k = 0; k < kSetRows; ++k) {
      const char* field = setFields(Kind::Companies)[static_cast<std::size_t>(k)];
      if (field && std::string_view(field) == "CUST_NAME") r.values[static_cast<std::size_t>(k)] = QString("Co%1").arg(i);
      if (field && std::string_view(field) == "ADRESS") r.values[static_cast<std::size_t>(k)] = QString("%1 Rue").arg(i);
    }
    rows.push_back(r);
  }
  const ImportStamp stamp{"bench", "PC", QDateTime::currentDateTime()};
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<bench::DataFolder>();
    fillClients(*f, 50000);
    ImportLog log;
    if (again) {
      // The first run of the same rows, which the timed one finds made.
      const auto first = importRows(f->path, Kind::Companies, rows, nullptr, stamp, log);
      if (!first.ok()) {
        state.SkipWithError(first.message().toStdString().c_str());
        // Leaves the loop, since the timed import would not meet the companies it is meant to
        // find.
        break;
      }
    }
    state.ResumeTiming();
    const auto r = importRows(f->path, Kind::Companies, rows, nullptr, stamp, log);
    if (!r.ok()) state.SkipWithError(r.message().toStdString().c_str());
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
}

}  // namespace

// The iteration counts are fixed because each iteration rebuilds a 50,000-client folder.
BENCHMARK(BM_ImportCompanies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, text, Format::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, html, Format::Html)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xml, Format::Xml)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, sql, Format::Sql)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, sylk, Format::Sylk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, dif, Format::Dif)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, dbase, Format::Dbase)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, rtf, Format::Word)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xlsx, Format::Excel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xls, Format::Xls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, sav, Format::Spss)->Unit(benchmark::kMillisecond);
// PDF runs a single iteration.
BENCHMARK_CAPTURE(BM_Export, pdf, Format::Pdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ListWorkbook, xls, Format::Xls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListWorkbook, slk, Format::Sylk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import10000Into50000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  // PDF is painted with Qt's fonts.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Created before benchmark::Initialize so that the writers that paint have an application
  // object.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
