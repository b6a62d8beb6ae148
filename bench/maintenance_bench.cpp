// Maintenance on a large request table (100,000 rows, three tags, memos):
// reindex, pack with a tenth deleted, rebuild, and an update that widens a
// field; and the maintenance window's opening on the delivered database with
// twenty services, every table and index checked.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "maintenance/Operations.h"
#include "schema/datafolder.h"
#include "schema/dictionary.h"
#include "schema/index.h"
#include "schema/stru.h"
#include "xbase/table.h"

namespace {

using namespace velm;

constexpr int kRows = 100000;

// The service's request table with three of its tags.
schema::TableDef requestTable() {
  schema::TableDef d = schema::serviceTable("A01", schema::ServiceTable::Requests, schema::TagSet::ClosePath);
  d.tags.resize(3);
  return d;
}

// The table written once; each run starts from a copy of its files.
struct Pristine {
  QTemporaryDir dir;
  Pristine() {
    const schema::TableDef d = requestTable();
    schema::TableDef bare = d;
    bare.tags.clear();
    schema::createTable(dir.path(), bare);
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(schema::fileIn(dir.path(), d.name + ".dbf"), o);
    xbase::Row r(*t);
    const int no = t->requireField("NO1"), name = t->requireField("L_NAME"),
              first = t->requireField("F_NAME"), comp = t->requireField("LOC_COMP"),
              desc = t->requireField("DESCRIPTIO");
    for (int n = 0; n < kRows; ++n) {
      r.clear();
      r.setText(no, QString::number(n).rightJustified(6, '0'));
      r.setText(name, QStringLiteral("Name%1").arg(n % 997));
      r.setText(first, QStringLiteral("First%1").arg(n % 101));
      r.setText(comp, QStringLiteral("Company %1").arg(n % 53));
      r.setMemoText(
          desc,
          QStringLiteral("Description of request %1: the light in room %2 flickers.").arg(n).arg(n % 300));
      const std::uint32_t at = t->append(r);
      if (n % 10 == 0) t->setDeleted(at, true);
    }
    schema::createStructuralIndex(*t, d.tags);
    t->close();
  }
  void copyTo(const QString& folder) const {
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
      QFile::copy(QDir(dir.path()).filePath(f), QDir(folder).filePath(f));
  }
};

const Pristine& pristine() {
  static Pristine p;
  return p;
}

void run(benchmark::State& state, maintenance::Operation op, bool widen) {
  const Pristine& p = pristine();
  schema::TableDef def = requestTable();
  if (widen) def.fields[std::size_t(def.field("OBJET") - def.fields.data())].width = 120;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir work;
    p.copyTo(work.path());
    const schema::DataDictionary dd(work.path(), {def});
    state.ResumeTiming();
    const schema::Report r = maintenance::runTableByTable(dd, op, {def.name});
    if (!r.at(0).ok) state.SkipWithError(r.at(0).message.c_str());
  }
}

void BM_Reindex(benchmark::State& s) { run(s, maintenance::Operation::Reindex, false); }
void BM_Pack(benchmark::State& s) { run(s, maintenance::Operation::Pack, false); }
void BM_Rebuild(benchmark::State& s) { run(s, maintenance::Operation::Rebuild, false); }
void BM_UpdateWidened(benchmark::State& s) { run(s, maintenance::Operation::Update, true); }
BENCHMARK(BM_Reindex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateWidened)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the maintenance action does before the window shows: the structure
// file of the folder, loaded, every table and index looked at.
void BM_OpenWindowDelivered20Services(benchmark::State& state) {
  QTemporaryDir dir;
  schema::writeDeliveredDatabase(dir.path());
  for (int s = 1; s <= 20; ++s)
    schema::createServiceTables(dir.path(),
                                QStringLiteral("S%1").arg(s, 2, 10, QLatin1Char('0')).toStdString(),
                                schema::TagSet::ClosePath);
  const QString stru = dir.filePath("STRU.TXT");
  for (auto _ : state) {
    schema::saveStructureFile(stru, schema::describeFolder(dir.path()));
    const schema::DataDictionary dd = schema::DataDictionary::load(dir.path(), stru);
    const maintenance::Findings f = maintenance::inspectTables(dd);
    if (!f.unopened.empty() || !f.structures.empty() || !f.indexes.empty()) state.SkipWithError("not sound");
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_OpenWindowDelivered20Services)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
