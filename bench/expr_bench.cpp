// Index-key and filter evaluation over in-memory request records of the
// benchmark shape (shared/fixtures/bench): what index builds and filtered
// scans cost in expression work alone, without any file I/O.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "xbase/expr.h"
#include "xbase/predicate.h"

using namespace velm::xbase;

namespace {

// The environment variable takes precedence over the folder fixed at build time.
std::string fixturesDir() {
  if (const char* env = std::getenv("VELM_FIXTURES_DIR")) return env;
  return VELM_FIXTURES_DIR;
}

// 100,000 rows with the data the bench README describes.
struct Table {
  BasicSchema schema;
  std::vector<char> data;
  std::size_t rows = 0;
  std::size_t length = 0;

  // Reads one field per line as "name type width decimals". Lines that yield no name, such as
  // blank ones, are skipped.
  Table() {
    std::ifstream in(fixturesDir() + "/bench/request-fields.txt");
    if (!in) throw std::runtime_error("request-fields.txt not found; set VELM_FIXTURES_DIR");
    std::vector<FieldInfo> fields;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ss(line);
      FieldInfo f;
      ss >> f.name >> f.type >> f.width >> f.decimals;
      if (!f.name.empty()) fields.push_back(f);
    }
    schema = BasicSchema(std::move(fields));
    length = std::size_t(schema.recordLength());
    rows = 100000;
    // Every byte starts as a space, so fields that are not set stay blank.
    data.assign(rows * length, ' ');
    // The row dates are spread evenly over the 2,557 days from 2019-01-01 to 2025-12-31.
    const int start = julianDay(2019, 1, 1), end = julianDay(2025, 12, 31);
    auto put = [&](std::size_t row, const char* name, const std::string& v) {
      const FieldInfo& f = schema.field(schema.findField(name));
      char* p = data.data() + row * length + f.offset;
      // Values longer than the field are cut at its width. Shorter ones leave the trailing spaces.
      std::memcpy(p, v.data(), std::min(v.size(), std::size_t(f.width)));
    };
    for (std::size_t r = 0; r < rows; ++r) {
      char no[24];
      // Row 0 gets NO1 "000001".
      std::snprintf(no, sizeof no, "%06zu", r + 1);
      put(r, "NO1", no);
      // For example, row 50,000 falls halfway through the span, 1,278 days after the start.
      const int jd = start + int((end - start) * double(r) / double(rows));
      int y, m, d;
      civilDate(jd, &y, &m, &d);
      char date[16];
      std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
      put(r, "DATEREQ", date);
      // The last 60 * rows / 2557 rows (2,346 of 100,000, about the last 60 days) cycle through
      // '1', '3', '5', '7'. Earlier rows take a bucket from 0 to 99. Since 7919 and 100 share no
      // factor, each run of 100 rows covers every bucket once, which gives 85 '7', 7 '5', 4 '3'
      // and 4 '1'.
      const std::size_t late = rows - r;  // the last 60 days spread evenly
      const int bucket = int(r * 7919 % 100);
      const char see = late < 60 * rows / 2557 ? "1357"[r % 4]
                                               : (bucket < 85   ? '7'
                                                  : bucket < 92 ? '5'
                                                  : bucket < 96 ? '3'
                                                                : '1');
      put(r, "SEE_REQ", std::string(1, see));
      // L_NAME takes 90 distinct values and F_NAME 50.
      put(r, "L_NAME", "Lastname" + std::to_string(r * 31 % 90));
      put(r, "F_NAME", "firstname" + std::to_string(r * 17 % 50));
      put(r, "CODE_SERV", "A01");
    }
  }
  const char* row(std::size_t i) const { return data.data() + i * length; }
};

const Table& table() {
  static const Table t;
  return t;
}

// Each iteration evaluates the key for one row, cycling through all rows and wrapping to 0 after
// the last. The buffer is sized by the expression's key length.
void runKey(benchmark::State& state, const char* text) {
  const Table& t = table();
  const Expression e = Expression::parse(text, t.schema);
  std::vector<unsigned char> key(std::size_t(e.keyLength()));
  BufferRecord rec;
  std::size_t i = 0;
  for (auto _ : state) {
    // Record numbers are 1-based, like the row numbers in the table.
    rec.reset(t.row(i), t.length, std::uint32_t(i + 1));
    e.evalKey(rec, key.data());
    benchmark::DoNotOptimize(key.data());
    if (++i == t.rows) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void key_NO1(benchmark::State& s) { runKey(s, "NO1"); }
void key_LF_NAME(benchmark::State& s) { runKey(s, "UPPER(L_NAME+F_NAME)"); }
void key_DATE_NO(benchmark::State& s) { runKey(s, "DTOS(DATEREQ)+NO1"); }
void key_DESCEND_NO1(benchmark::State& s) { runKey(s, "DESCEND(NO1)"); }
void key_DATEREQ(benchmark::State& s) { runKey(s, "DATEREQ"); }

// One iteration scans all 100,000 rows. `hits` is reset on each pass, so the counter reports the
// match count of a single scan.
void runFilter(benchmark::State& state, const Condition& c) {
  const Table& t = table();
  BufferRecord rec;
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (std::size_t i = 0; i < t.rows; ++i) {
      rec.reset(t.row(i), t.length, std::uint32_t(i + 1));
      hits += c.matches(rec);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = double(hits);
  state.SetItemsProcessed(state.iterations() * std::int64_t(t.rows));
}

void filter(benchmark::State& state) {
  runFilter(state,
            Expression::parse("SEE_REQ < 7 .AND. DTOS(DATEREQ) >= \"20240101\" .AND. CODE_SERV = \"A01\"",
                              table().schema));
}

// The same condition as `filter`, built from predicates instead of parsed text. DATEREQ is
// compared directly with "20240101" rather than through DTOS.
void filter_predicate(benchmark::State& state) {
  const Schema& s = table().schema;
  runFilter(state,
            Predicate::compare(s, "SEE_REQ", Compare::Less, Value::numeric(7)) &&
                Predicate::compare(s, "DATEREQ", Compare::GreaterEqual, Value::character("20240101")) &&
                Predicate::equals(s, "CODE_SERV", "A01"));
}

// Measures parsing alone, with no records evaluated.
void parse(benchmark::State& state) {
  const Schema& s = table().schema;
  for (auto _ : state) {
    Expression e =
        Expression::parse("SEE_REQ < 7 .AND. DTOS(DATEREQ) >= \"20240101\" .AND. CODE_SERV = \"A01\"", s);
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(key_NO1);
BENCHMARK(key_LF_NAME);
BENCHMARK(key_DATE_NO);
BENCHMARK(key_DESCEND_NO1);
BENCHMARK(key_DATEREQ);
// Milliseconds, because each iteration is a full 100,000-row scan.
BENCHMARK(filter)->Unit(benchmark::kMillisecond);
BENCHMARK(filter_predicate)->Unit(benchmark::kMillisecond);
BENCHMARK(parse);
BENCHMARK_MAIN();
