// Compound index benchmarks on the request table's shape: 100,000 rows,
// NO1 six digits rising, 3,000 people from 90 last x 50 first names, dates
// rising from 2019 to 2025 (see the bench fixture's README).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <random>

#include "xbase/cdx.h"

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

BENCHMARK(BM_BuildNoDesc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLfName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDateNo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertThreeTags)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekNoDesc);
BENCHMARK(BM_SeekLfName);
BENCHMARK(BM_ScanNoDesc)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
