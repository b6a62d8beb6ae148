// The staff request list over a service of 10,000 and 100,000 requests (the
// bench shape of shared/fixtures/bench), in shared mode: the first screen
// (the table opened newest first and the grid's first batch of rows), a
// filter change (the grid's first batch of another query), through the
// mapped file seam (plain:0) and the engine's plain-read path (plain:1), the
// one network file systems take, where every system call is a round trip:
//   calls    calls into the file seam per operation (opens, reads, locks,
//            sizes), counted; a directory listing to find the table's file
//            by name comes on top of an opening
//   rows     rows the grid got
//   rss_kB   resident memory grown over the whole run
// The first screen, a dense filter and an employee's own list cost the same
// at both sizes; one client's few requests among many are read in large
// blocks until the table ends.
#include <benchmark/benchmark.h>

#include <QDate>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>

#include "bench_folder.h"
#include "requests/RequestList.h"
#include "requests/ui/RequestGrid.h"
#include "schema/datafolder.h"

using namespace velm;
using namespace velm::requests;

namespace {

const QDate kToday(2025, 12, 31);

// The file seam with every call counted.
std::atomic<long> calls{0};

class CountingFile : public xbase::File {
 public:
  explicit CountingFile(std::unique_ptr<xbase::File> inner) : inner_(std::move(inner)) {}
  std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
    ++calls;
    return inner_->readAt(off, buf, n);
  }
  void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
    ++calls;
    inner_->writeAt(off, buf, n);
  }
  std::uint64_t size() override {
    ++calls;
    return inner_->size();
  }
  void truncate(std::uint64_t size) override {
    ++calls;
    inner_->truncate(size);
  }
  void sync() override {
    ++calls;
    inner_->sync();
  }
  bool tryLock(std::uint64_t off, std::uint64_t len, xbase::LockKind kind) override {
    ++calls;
    return inner_->tryLock(off, len, kind);
  }
  void unlock(std::uint64_t off, std::uint64_t len) override {
    ++calls;
    inner_->unlock(off, len);
  }
  const QString& path() const override { return inner_->path(); }
  std::uint8_t* mapHeader(std::size_t len) override { return inner_->mapHeader(len); }
  std::uint8_t* mapFile(std::uint64_t len) override { return inner_->mapFile(len); }

 private:
  std::unique_ptr<xbase::File> inner_;
};

class CountingEnv : public xbase::Env {
 public:
  explicit CountingEnv(xbase::Env& inner) : inner_(inner) {}
  std::unique_ptr<xbase::File> open(const QString& path, xbase::OpenMode mode) override {
    ++calls;
    return std::make_unique<CountingFile>(inner_.open(path, mode));
  }
  std::unique_ptr<xbase::File> create(const QString& path) override {
    return std::make_unique<CountingFile>(inner_.create(path));
  }
  bool exists(const QString& path) override {
    ++calls;
    return inner_.exists(path);
  }
  void remove(const QString& path) override { inner_.remove(path); }
  void rename(const QString& from, const QString& to) override { inner_.rename(from, to); }
  void sleepMs(int ms) override { inner_.sleepMs(ms); }

 private:
  xbase::Env& inner_;
};

long rssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

// A service's request table filled in the bench shape: numbers in append
// order, dates rising from 2019 to the end of 2025, mostly finished, 3,000
// requesters, 20 employees, a description on every tenth row.
struct Service : bench::DataFolder {
  explicit Service(int rows) {
    xbase::OpenOptions o;
    o.exclusive = true;
    auto t = xbase::Table::open(schema::fileIn(path, "A01REQ.dbf"), o);
    xbase::Row r(*t);
    const int no1 = t->requireField("NO1"), client = t->requireField("CLIENT_NUM"),
              last = t->requireField("L_NAME"), first = t->requireField("F_NAME"),
              code = t->requireField("CODE_SERV"), date = t->requireField("DATEREQ"),
              see = t->requireField("SEE_REQ"), priority = t->requireField("PRIORITY"),
              charge = t->requireField("CHARGE"), assignee = t->requireField("ASS_LF_NUM"),
              object = t->requireField("OBJET"), description = t->requireField("DESCRIPTIO");
    const qint64 from = QDate(2019, 1, 1).toJulianDay(), days = QDate(2025, 12, 31).toJulianDay() - from;
    for (int i = 0; i < rows; ++i) {
      r.clear();
      r.setText(no1, QString("%1").arg(i + 1, 6, 10, QChar('0')));
      const int person = (i * 7919) % 3000;
      r.setText(client, QString("%1").arg(1000 + person, 8, 10, QChar('0')));
      r.setText(last, QString("Last%1").arg(person % 90));
      r.setText(first, QString("First%1").arg(person % 50));
      r.setText(code, "A01");
      r.setDate(date, QDate::fromJulianDay(from + days * i / std::max(1, rows - 1)));
      const int roll = (i * 37) % 100;
      const int state = i >= rows - rows / 200 ? 1 + 2 * (i % 4)
                        : roll < 85            ? 7
                        : roll < 92            ? 5
                        : roll < 96            ? 3
                                               : 1;
      r.setNumber(see, state);
      r.setNumber(priority, i % 4);
      r.setNumber(charge, i % 3 == 0 ? 0 : 1);
      if (state >= 5) r.setText(assignee, QString("%1").arg(100 + i % 20, 8, 10, QChar('0')));
      r.setText(object, QString("Request %1").arg(i));
      if (i % 10 == 0) r.setMemoText(description, QString("{\\rtf1 Description of request %1}").arg(i));
      t->append(r);
    }
    t->flush();
  }
};

Service& service(int rows) {
  static std::map<int, std::unique_ptr<Service>> made;
  auto& s = made[rows];
  if (!s) s = std::make_unique<Service>(rows);
  return *s;
}

shell::AppState director() {
  shell::AppState s;
  s.StatutUsager = "D";
  s.NoClient = s.SelectedEmployee = "00000005";
  return s;
}

xbase::OpenOptions options(bool plain) {
  static CountingEnv mapped(*xbase::Env::posix()), unmapped(*xbase::Env::posixUnmapped());
  xbase::OpenOptions o;
  o.env = plain ? &unmapped : &mapped;
  return o;
}

// The grid's first batch of rows for `query`, as the list window loads it;
// returns the rows listed.
int screen(xbase::Dataset& list, const ListQuery& query) {
  RequestGridModel model(list);
  model.setColumns(gridColumns(Mode::All));
  model.reload(query);
  return model.rowCount();
}

void report(benchmark::State& state, long before, long rss, long records) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["calls"] = static_cast<double>(calls - before) / runs;
  state.counters["rows"] = static_cast<double>(records) / runs;
  state.counters["rss_kB"] = static_cast<double>(rssKb() - rss);
}

// Opening the list as the main menu does, to its first screen.
void BM_RequestListFirstScreen(benchmark::State& state) {
  Service& s = service(static_cast<int>(state.range(0)));
  const bool plain = state.range(1) != 0;
  const shell::AppState user = director();
  long records = 0;
  const long before = calls, rss = rssKb();
  for (auto _ : state) {
    xbase::Dataset list;
    if (!openList(list, s.path, "A01", options(plain)).ok()) state.SkipWithError("open");
    records += screen(list, openingQuery(user));
  }
  report(state, before, rss, records);
}

// The list open; the filters change and the query runs again.
void filterChange(benchmark::State& state, const shell::AppState& user, const char* mode,
                  const std::function<void(RequestListFilter&)>& change) {
  Service& s = service(static_cast<int>(state.range(0)));
  const bool plain = state.range(1) != 0;
  xbase::Dataset list;
  if (!openList(list, s.path, "A01", options(plain)).ok()) state.SkipWithError("open");
  RequestListFilter f;
  freshFilters(f);
  showDates(f, kToday);
  change(f);
  const auto query = refreshQuery(f, user, mode);
  long records = 0;
  const long before = calls, rss = rssKb();
  for (auto _ : state) records += screen(list, *query);
  report(state, before, rss, records);
}

// Unfinished requests of the last year only.
void BM_RequestListFilterChange(benchmark::State& state) {
  filterChange(state, director(), "T", [](RequestListFilter& f) {
    SetSeeCondition(clickStateBox(StateBoxes{}, StateBox::Finished), f);
  });
}

// An employee's own unfinished requests.
void BM_RequestListEmployee(benchmark::State& state) {
  shell::AppState e = director();
  e.StatutUsager = "E";
  e.NoClient = "00000107";
  filterChange(state, e, "TE", [](RequestListFilter&) {});
}

// One client's requests: about one row in 3,000, so the walk reads on until
// it has a screen or the table ends.
void BM_RequestListOneClient(benchmark::State& state) {
  filterChange(state, director(), "C", [](RequestListFilter& f) {
    f.SelectedClient = "00001000 ";
    f.VDEBUT = QDate(2019, 1, 1);
  });
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int plain : {0, 1})
    for (int rows : {10000, 100000}) b->Args({rows, plain});
  b->ArgNames({"requests", "plain"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_RequestListFirstScreen)->Apply(sizes);
BENCHMARK(BM_RequestListFilterChange)->Apply(sizes);
BENCHMARK(BM_RequestListEmployee)->Apply(sizes);
BENCHMARK(BM_RequestListOneClient)->Apply(sizes);

BENCHMARK_MAIN();
