// Compound index benchmarks on the request table's shape
// (fixtures/bench/request-fields.txt): NO1 six digits rising, 3,000 people
// from 90 last x 50 first names, dates rising from 2019 to 2025, the three
// tags NO_DESC, LF_NAME and DATE_NO.
//   raw_*       the index file alone, keys given ready-made
//   append      rows appended to a table with the three tags (10,000, 100,000
//               and 1,000,000 rows, exclusive and shared with a record lock per
//               row), with the user and system time per row
//   append_unmapped shared appends over plain reads and writes, as on a
//               network file system
//   append_floor the system calls alone of one shared append: the best this
//               machine allows under the lock protocol (mapped:1 with the
//               header counts mapped, as on a local file system)
//   record_lock a record locked and let go on a shared table that nobody
//               has changed yet, as users who only read lock rows
//   build       one tag built over the 100,000-row table (keys evaluated)
//   seek        exact seeks of existing keys, warm
//   order_scan  a walk of NO_DESC reading one field of every row
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "xbase/cdx.h"
#include "xbase/cdx_index.h"
#include "xbase/share_env.h"

using namespace velm::xbase;

namespace {

constexpr int kRows = 100000;

struct Keys {
  std::vector<std::uint8_t> no1;     // 6 bytes
  std::vector<std::uint8_t> lfName;  // 30 bytes, upper-cased names
  std::vector<std::uint8_t> dateNo;  // 14 bytes
};

// Upper-case made-up names from syllables, distinct per n.
std::string name(int n, int syllables) {
  static const char* const parts[] = {"BEL", "TRE", "GAG", "NON", "ROY", "MAR", "CHA", "LEF", "DU",  "BOU",
                                      "LAV", "OIE", "PEL", "SIM", "VAL", "TIN", "RAT", "GIR", "LAN", "COT"};
  std::string out;
  for (int i = 0; i < syllables; ++i) {
    out += parts[n % 20];
    n = n / 20 + i * 7;
  }
  return out;
}

const Keys& keys() {
  static const Keys k = [] {
    Keys out;
    out.no1.resize(kRows * 6);
    out.lfName.resize(kRows * 30, ' ');
    out.dateNo.resize(kRows * 14);
    std::mt19937 rng(42);
    for (int i = 0; i < kRows; ++i) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%06d", i + 1);
      std::memcpy(&out.no1[static_cast<std::size_t>(i) * 6], buf, 6);
      const int person = static_cast<int>(rng() % 3000);
      const std::string last = name(person / 50, 3), first = name(1000 + person % 50, 2);
      std::memcpy(&out.lfName[static_cast<std::size_t>(i) * 30], last.data(),
                  std::min<std::size_t>(15, last.size()));
      std::memcpy(&out.lfName[static_cast<std::size_t>(i) * 30 + 15], first.data(),
                  std::min<std::size_t>(15, first.size()));
      const int day = i * 2557 / kRows;  // 2019-01-01 .. 2025-12-31
      std::snprintf(buf, sizeof buf, "2019%04d%06d", day, i + 1);
      std::memcpy(&out.dateNo[static_cast<std::size_t>(i) * 14], buf, 14);
    }
    return out;
  }();
  return k;
}

struct Temp {
  QTemporaryDir dir;
  QString path(const char* name) const { return dir.filePath(name); }
};

void buildTag(benchmark::State& state, const std::vector<std::uint8_t>& src, int keyLen, bool desc) {
  Temp t;
  for (auto _ : state) {
    auto f = CdxFile::create(*Env::posix(), t.path("b.cdx"), CdxFile::Access::Exclusive);
    CdxTag& tag = f->addTag({"T", "K", "", keyLen, false, desc}, CdxKeyKind::Character);
    std::vector<std::uint8_t> k = src;
    std::vector<std::uint32_t> r(kRows);
    for (int i = 0; i < kRows; ++i) r[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
    cdxSortEntries(keyLen, k, r);
    tag.build(k.data(), r.data(), r.size());
    f->flush();
  }
  state.counters["keys/s"] = benchmark::Counter(
      static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BuildNoDesc(benchmark::State& state) { buildTag(state, keys().no1, 6, true); }
void BM_BuildLfName(benchmark::State& state) { buildTag(state, keys().lfName, 30, false); }
void BM_BuildDateNo(benchmark::State& state) { buildTag(state, keys().dateNo, 14, false); }

// Incremental inserts of three tags in append order (what an append does).
void BM_InsertThreeTags(benchmark::State& state) {
  Temp t;
  const Keys& k = keys();
  const auto access = state.range(0) ? CdxFile::Access::Shared : CdxFile::Access::Exclusive;
  for (auto _ : state) {
    auto f = CdxFile::create(*Env::posix(), t.path("i.cdx"), access);
    CdxTag& a = f->addTag({"NO_DESC", "NO1", "", 6, false, true}, CdxKeyKind::Character);
    CdxTag& b = f->addTag({"LF_NAME", "UPPER(L_NAME+F_NAME)", "", 30, false, false}, CdxKeyKind::Character);
    CdxTag& c = f->addTag({"DATE_NO", "DTOS(DATEREQ)+NO1", "", 14, false, false}, CdxKeyKind::Character);
    for (int i = 0; i < kRows; ++i) {
      const auto r = static_cast<std::uint32_t>(i + 1);
      CdxFile::Lock lock(*f);
      a.insert(&k.no1[static_cast<std::size_t>(i) * 6], r);
      b.insert(&k.lfName[static_cast<std::size_t>(i) * 30], r);
      c.insert(&k.dateNo[static_cast<std::size_t>(i) * 14], r);
    }
    f->flush();
  }
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

struct Built {
  Temp t;
  std::unique_ptr<CdxFile> f;
};

Built& built() {
  static Built b = [] {
    Built out;
    out.f = CdxFile::create(*Env::posix(), out.t.path("s.cdx"), CdxFile::Access::Exclusive);
    const Keys& k = keys();
    for (const auto& [name, src, len, desc] :
         {std::tuple{"NO_DESC", &k.no1, 6, true}, {"LF_NAME", &k.lfName, 30, false}}) {
      CdxTag& tag = out.f->addTag({name, "K", "", len, false, desc}, CdxKeyKind::Character);
      std::vector<std::uint8_t> keys = *src;
      std::vector<std::uint32_t> r(kRows);
      for (int i = 0; i < kRows; ++i) r[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
      cdxSortEntries(len, keys, r);
      tag.build(keys.data(), r.data(), r.size());
    }
    out.f->flush();
    return out;
  }();
  return b;
}

void seekBench(benchmark::State& state, const char* tag, const std::vector<std::uint8_t>& src, int len) {
  CdxCursor c(*built().f->tag(tag));
  std::mt19937 rng(1);
  std::int64_t found = 0;
  for (auto _ : state) {
    const std::size_t i = rng() % kRows;
    found += c.seek(&src[i * static_cast<std::size_t>(len)], len);
  }
  if (found != state.iterations()) state.SkipWithError("a seek missed");
  state.counters["seeks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SeekNoDesc(benchmark::State& state) { seekBench(state, "NO_DESC", keys().no1, 6); }
void BM_SeekLfName(benchmark::State& state) { seekBench(state, "LF_NAME", keys().lfName, 30); }

void BM_ScanNoDesc(benchmark::State& state) {
  CdxCursor c(*built().f->tag("NO_DESC"));
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (bool ok = c.first(); ok; ok = c.next()) sum += c.recno();
  }
  benchmark::DoNotOptimize(sum);
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_BuildNoDesc)->Name("raw_build/NO_DESC")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLfName)->Name("raw_build/LF_NAME")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDateNo)->Name("raw_build/DATE_NO")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertThreeTags)->Name("raw_insert3/shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekNoDesc)->Name("raw_seek/NO_DESC");
BENCHMARK(BM_SeekLfName)->Name("raw_seek/LF_NAME");
BENCHMARK(BM_ScanNoDesc)->Name("raw_scan/NO_DESC")->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- with the table

namespace {

std::vector<FieldDef> requestFields() {
  const char* env = std::getenv("VELM_FIXTURES_DIR");
  std::ifstream in(std::string(env && *env ? env : VELM_FIXTURES_DIR) + "/bench/request-fields.txt");
  if (!in) {
    std::fprintf(stderr, "no bench/request-fields.txt\n");
    std::exit(1);
  }
  std::vector<FieldDef> out;
  std::string name;
  char type;
  int width, decimals;
  while (in >> name >> type >> width >> decimals) out.emplace_back(name, type, width, decimals);
  return out;
}

const std::vector<TagDef> kTags = {{"NO_DESC", "NO1", "", false, true},
                                   {"LF_NAME", "UPPER(L_NAME+F_NAME)", "", false, false},
                                   {"DATE_NO", "DTOS(DATEREQ)+NO1", "", false, false}};

// Row i of n: the key fields as described above, an RTF memo every 10th row.
class Rows {
 public:
  explicit Rows(const Table& t) : row_(t) {
    no1_ = t.requireField("NO1");
    last_ = t.requireField("L_NAME");
    first_ = t.requireField("F_NAME");
    date_ = t.requireField("DATEREQ");
    see_ = t.requireField("SEE_REQ");
    memo_ = t.requireField("DESCRIPTIO");
    code_ = t.requireField("CODE_SERV");
  }
  Row& make(std::uint32_t i, std::uint32_t n) {
    row_.clear();
    char no[16];
    std::snprintf(no, sizeof no, "%06u", (i + 1) % 1000000);
    row_.setBytes(no1_, no);
    const int person = static_cast<int>((i * 2654435761u) % 3000);
    row_.setBytes(last_, name(person / 50, 3));
    row_.setBytes(first_, name(1000 + person % 50, 2));
    row_.setBytes(code_, "A01");
    row_.setDate(
        date_, QDate(2019, 1, 1).addDays(static_cast<qint64>(2556) * i / std::max<std::uint32_t>(1, n - 1)));
    row_.setNumber(see_, i % 7 ? 7 : 3);
    if (i % 10 == 0) row_.setMemo(memo_, "{\\rtf1\\ansi R\\'e9paration du chauffage demand\\'e9e}");
    return row_;
  }

 private:
  Row row_;
  int no1_, last_, first_, date_, see_, memo_, code_;
};

std::unique_ptr<Table> newTable(const QString& path, bool exclusive, Env* env = nullptr) {
  {
    auto t = Table::create(path, requestFields());
    StructuralIndex::create(*t, kTags);
    t->close();
  }
  OpenOptions o;
  o.exclusive = exclusive;
  o.env = env;
  return Table::open(path, o);
}

// User and system CPU time of this thread, in microseconds.
std::pair<double, double> threadCpu() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {u.ru_utime.tv_sec * 1e6 + static_cast<double>(u.ru_utime.tv_usec),
          u.ru_stime.tv_sec * 1e6 + static_cast<double>(u.ru_stime.tv_usec)};
}

void appendRows(benchmark::State& state, Env* env) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const bool shared = state.range(1) != 0;
  double user = 0, sys = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto t = newTable(dir.filePath("append.dbf"), !shared, env);
    Rows rows(*t);
    const auto [u0, s0] = threadCpu();
    state.ResumeTiming();
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t r = t->append(rows.make(i, n));
      if (shared) {
        t->lockRecord(r);
        t->unlockRecord(r);
      }
    }
    t->flush();
    t->file().sync();
    StructuralIndex::of(*t)->file().sync();
    t->close();
    const auto [u1, s1] = threadCpu();
    user += u1 - u0;
    sys += s1 - s0;
  }
  state.SetItemsProcessed(state.iterations() * n);
  // Where a row's time goes: the engine's own work, or the system calls of
  // locking and writing (and the kernel's page cache).
  const double rowsDone = static_cast<double>(state.iterations()) * n;
  state.counters["user_us/row"] = user / rowsDone;
  state.counters["sys_us/row"] = sys / rowsDone;
}
void append(benchmark::State& state) { appendRows(state, nullptr); }
// The same over plain reads and writes, as on a network file system.
void append_unmapped(benchmark::State& state) { appendRows(state, Env::posixUnmapped()); }
BENCHMARK(append)
    ->ArgNames({"rows", "shared"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The system calls alone of a shared append with a record lock, as the lock
// protocol leaves them (no engine work): the append lock and the record
// count, the index lock and its change count, the index pages (the tags'
// right edge in one run, one leaf elsewhere) and the count, the record and
// the header, then the new record's lock. What this machine allows at best.
// With mapped:1 the counts and the header go through a mapping of the files'
// first bytes, as the engine does on a local file system.
void append_floor(benchmark::State& state) {
  const bool mapped = state.range(0) != 0;
  QTemporaryDir dir;
  auto dbf = Env::posix()->create(dir.filePath("floor.dbf"));
  auto cdx = Env::posix()->create(dir.filePath("floor.cdx"));
  std::vector<char> page(3072, 'x'), rec(1016, ' ');
  cdx->writeAt(0, page.data(), page.size());
  cdx->writeAt(1 << 20, page.data(), page.size());
  dbf->writeAt(0, page.data(), page.size());
  std::uint8_t* dbfHead = mapped ? dbf->mapHeader(8) : nullptr;
  std::uint8_t* cdxHead = mapped ? cdx->mapHeader(16) : nullptr;
  if (mapped && (!dbfHead || !cdxHead)) state.SkipWithError("no mapping on this file system");
  char small[16] = {};
  auto read = [](File& f, std::uint8_t* head, std::uint64_t off, char* buf, std::size_t n) {
    if (head)
      std::memcpy(buf, head + off, n);
    else
      f.readExact(off, buf, n);
  };
  auto write = [](File& f, std::uint8_t* head, std::uint64_t off, const char* buf, std::size_t n) {
    if (head)
      std::memcpy(head + off, buf, n);
    else
      f.writeAt(off, buf, n);
  };
  std::uint32_t n = 0;
  for (auto _ : state) {
    ++n;
    if (!dbf->tryLock(kHeaderLockOffset, 1, LockKind::Exclusive)) state.SkipWithError("lock");
    read(*dbf, dbfHead, 4, small, 4);
    if (!cdx->tryLock(CdxFile::kLockOffset, 1, LockKind::Exclusive)) state.SkipWithError("lock");
    read(*cdx, cdxHead, 0, small, 16);
    cdx->writeAt(1 << 20, page.data(), page.size());
    cdx->writeAt(512 * (1 + n % 1000), page.data(), 512);
    write(*cdx, cdxHead, 8, small, 4);
    cdx->unlock(CdxFile::kLockOffset, 1);
    dbf->writeAt(2312 + std::uint64_t(n) * 1015, rec.data(), rec.size());
    write(*dbf, dbfHead, 1, small, 7);
    dbf->unlock(kHeaderLockOffset, 1);
    if (!dbf->tryLock(kHeaderLockOffset - n, 1, LockKind::Exclusive)) state.SkipWithError("lock");
    dbf->unlock(kHeaderLockOffset - n, 1);
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(append_unmapped)
    ->ArgNames({"rows", "shared"})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(append_floor)->ArgName("mapped")->Arg(0)->Arg(1);

// One save as a user makes it: a shared append with a memo, its index
// entries and its record lock, on a table that holds 1,000 rows. sync:1 is
// the default (the save is on the disk when it returns: journal, files,
// journal's done mark), sync:0 what a save cost before (and what a folder
// whose shared settings say SyncWrites =0 pays). share:1 through the
// delaying share Env, 500 us a call, as a network share. calls/save counts
// the system calls there; other/save those that are neither reads, writes
// nor locks (the syncs among them).
// A shared table of 1,000 rows at `path`, opened through the delaying share
// Env or the local disk, syncing or not.
std::unique_ptr<Table> sharedWith1000(const QString& path, ShareEnv* share, bool sync) {
  {
    auto t = newTable(path, true);
    Rows rows(*t);
    for (std::uint32_t i = 0; i < 1000; ++i) t->append(rows.make(i, 1000000));
  }
  OpenOptions o;
  o.env = share ? static_cast<Env*>(share) : Env::posix();
  o.syncJournal = sync;
  return Table::open(path, o);
}

void save(benchmark::State& state) {
  const bool share = state.range(0) != 0;
  const bool sync = state.range(1) != 0;
  QTemporaryDir dir;
  ShareEnv shareEnv(*Env::posixUnmapped(), std::chrono::microseconds(share ? 500 : 0));
  auto t = sharedWith1000(dir.filePath("save.dbf"), share ? &shareEnv : nullptr, sync);
  Rows rows(*t);
  std::uint32_t i = 1000;
  shareEnv.reset();
  long other = 0;
  for (auto _ : state) {
    const ShareEnv::Counts before = shareEnv.counts();
    Row& r = rows.make(i, 1000000);
    r.setMemo(r.table().requireField("DESCRIPTIO"), "{\\rtf1\\ansi R\\'e9paration du chauffage demand\\'e9e}");
    const std::uint32_t at = t->append(r);
    t->lockRecord(at);
    t->unlockRecord(at);
    ++i;
    other += shareEnv.counts().other - before.other;
  }
  const double saves = static_cast<double>(state.iterations());
  if (share) {
    state.counters["calls/save"] = static_cast<double>(shareEnv.calls()) / saves;
    state.counters["other/save"] = static_cast<double>(other) / saves;  // syncs among them
  }
}
// One edit saved as a window saves it: a row read earlier, its memo
// changed (a comment) and written back through the rule of two stations
// (the record read again under its lock, the base's memo read to weigh the
// change, the memo written to new blocks), on the same table. calls/edit
// counts the calls on the share.
void edit(benchmark::State& state) {
  const bool share = state.range(0) != 0;
  QTemporaryDir dir;
  ShareEnv shareEnv(*Env::posixUnmapped(), std::chrono::microseconds(share ? 500 : 0));
  auto t = sharedWith1000(dir.filePath("edit.dbf"), share ? &shareEnv : nullptr, true);
  const int memo = t->requireField("DESCRIPTIO");
  Row r(*t);
  std::uint32_t n = 0;
  shareEnv.reset();
  for (auto _ : state) {
    const std::uint32_t recno = 1 + n % 1000;
    t->readRecord(recno, r);
    r.setMemo(memo, QByteArray("{\\rtf1\\ansi Comment ") + QByteArray::number(++n) + "}");
    t->update(recno, r);
  }
  if (share)
    state.counters["calls/edit"] =
        static_cast<double>(shareEnv.calls()) / static_cast<double>(state.iterations());
}
BENCHMARK(edit)->ArgName("share")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Bulk appends (an import, a generation) of 1,000 rows onto the same
// table: sync:0 row by row as before, sync:1 row by row, and batch:1 with
// sync in batches of 500 (Table::Batch).
void bulk(benchmark::State& state) {
  const bool share = state.range(0) != 0;
  const bool sync = state.range(1) != 0;
  const bool batched = state.range(2) != 0;
  ShareEnv shareEnv(*Env::posixUnmapped(), std::chrono::microseconds(share ? 500 : 0));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto t = sharedWith1000(dir.filePath("bulk.dbf"), share ? &shareEnv : nullptr, sync);
    Rows rows(*t);
    state.ResumeTiming();
    for (std::uint32_t i = 1000; i < 2000;) {
      Table::Batch batch(*t);
      for (const std::uint32_t end = batched ? i + 500 : i + 1; i < end; ++i) t->append(rows.make(i, 1000000));
      batch.commit();
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(bulk)
    ->ArgNames({"share", "sync", "batch"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(save)
    ->ArgNames({"share", "sync"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// A record locked and let go on a shared table nobody has changed since it
// was built (so no change has made its journal yet). mapped:0 over plain
// reads and writes, as on a network file system.
void record_lock(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("locks.dbf");
  {
    auto t = newTable(path, true);
    Rows rows(*t);
    for (std::uint32_t i = 0; i < 100; ++i) t->append(rows.make(i, 100));
  }
  OpenOptions o;
  o.env = state.range(0) ? Env::posix() : Env::posixUnmapped();
  auto t = Table::open(path, o);
  for (auto _ : state) {
    t->lockRecord(7);
    t->unlockRecord(7);
  }
  state.counters["locks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(record_lock)->ArgName("mapped")->Arg(0)->Arg(1);

// The 100,000-row table with its index, shared by the read benchmarks.
const QString& dataPath() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath("request.dbf");
    auto t = newTable(p, true);
    Rows rows(*t);
    for (std::uint32_t i = 0; i < kRows; ++i) t->append(rows.make(i, kRows));
    t->close();
    return p;
  }();
  return path;
}

std::unique_ptr<Table> openData() {
  OpenOptions o;
  o.exclusive = true;
  return Table::open(dataPath(), o);
}

void build(benchmark::State& state) {
  auto t = openData();
  const TagDef& def = kTags[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(def.name);
  QTemporaryDir dir;
  for (auto _ : state) {
    // A table of its own, so the one-tag index does not replace the shared one.
    state.PauseTiming();
    const QString copy = dir.filePath("one.dbf");
    QFile::remove(copy);
    QFile::copy(dataPath(), copy);
    QFile::copy(t->memoPath(), dir.filePath("one.fpt"));
    OpenOptions o;
    o.exclusive = true;
    auto one = Table::open(copy, o);
    state.ResumeTiming();
    StructuralIndex::create(*one, {def});
    state.PauseTiming();
    one->close();
    QFile::remove(dir.filePath("one.fpt"));
    QFile::remove(dir.filePath("one.cdx"));
    state.ResumeTiming();
  }
  state.counters["keys/s"] = benchmark::Counter(
      static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(build)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void seek(benchmark::State& state) {
  auto t = openData();
  IndexTag& tag = *StructuralIndex::of(*t)->tag(kTags[static_cast<std::size_t>(state.range(0))].name);
  state.SetLabel(tag.name());
  // The keys of 10,000 random rows, as a program would pass them.
  std::vector<std::vector<std::uint8_t>> keys;
  std::mt19937 rng(5);
  std::vector<char> buf(static_cast<std::size_t>(t->recordLength()));
  std::vector<std::uint8_t> k(static_cast<std::size_t>(tag.keyLen()));
  for (int i = 0; i < 10000; ++i) {
    const std::uint32_t r = 1 + rng() % kRows;
    t->readRecord(r, buf.data());
    tag.keyOf(RowView(t.get(), buf.data(), r), k.data());
    keys.push_back(k);
  }
  CdxCursor c(tag.cdx());
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const auto& key = keys[i++ % keys.size()];
    found += c.seek(key.data(), static_cast<int>(key.size()));
  }
  if (found != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a seek missed");
  state.counters["seeks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(seek)->Arg(0)->Arg(1);

void order_scan(benchmark::State& state) {
  auto t = openData();
  CdxCursor c(StructuralIndex::of(*t)->tag("NO_DESC")->cdx());
  const FieldDef& f = t->field(t->requireField("SEE_REQ"));
  std::vector<char> buf(static_cast<std::size_t>(t->recordLength()));
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (bool ok = c.first(); ok; ok = c.next()) {
      t->readRecord(c.recno(), buf.data());
      sum += static_cast<std::uint64_t>(buf[static_cast<std::size_t>(f.offset)]);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(order_scan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
