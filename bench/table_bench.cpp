// Table engine benchmarks on the request table's shape
// (fixtures/bench/request-fields.txt) and the data its README describes:
//   append    rows appended to a new table, exclusive, closed and synced
//   scan      physical scan reading one field (SEE_REQ)
//   scan_all  physical scan reading every field, memos included
//   filter    the README's filter expression over every row
//   locate    a dataset locate on two fields, case-insensitive and partial,
//             for a row near the end
//   peer/*    python3-dbfread (raw, decoded) and python3-dbf (one field) on
//             the same file
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/cp1252.h"
#include "xbase/dataset.h"
#include "xbase/expr.h"
#include "xbase/table.h"

using namespace velm::xbase;
namespace cp1252 = velm::cp1252;

namespace {

// Takes the fixture directory from VELM_FIXTURES_DIR when it is set, else the one compiled in.
// Each line must split on single spaces into exactly four tokens (name, type letter, width,
// decimals), so "NAME C 30 0" gives FieldDef("NAME", 'C', 30, 0); any other line, blank ones
// included, is skipped. An unreadable file ends the program with status 1.
std::vector<FieldDef> requestFields() {
  const QByteArray dir = qgetenv("VELM_FIXTURES_DIR");
  QFile f((dir.isEmpty() ? QStringLiteral(VELM_FIXTURES_DIR) : QString::fromLocal8Bit(dir)) +
          QStringLiteral("/bench/request-fields.txt"));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
    std::exit(1);
  }
  std::vector<FieldDef> out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QList<QByteArray> p = line.trimmed().split(' ');
    if (p.size() != 4) continue;
    out.emplace_back(p[0].toStdString(), p[1][0], p[2].toInt(), p[3].toInt());
  }
  return out;
}

const char* const kLast[] = {"Tremblay", "Gagnon", "Roy", "Côté", "Bouchard", "Gauthier", "Morin", "Lavoie",
                             "Fortin", "Gagné", "Ouellet", "Pelletier", "Bélanger", "Lévesque", "Bergeron"};
const char* const kFirst[] = {"Marie", "Jean", "Éric", "Josée", "Luc", "Sylvie", "André", "Hélène", "Benoît", "Zoë"};

// Fills row `i` of `n` as the README describes.
struct RowMaker {
  // Precomputes what make() reuses: 3000 people's names in cp1252, the subject, 41 RTF memos and
  // the field numbers, idx[k] being the k-th name listed below.
  explicit RowMaker(const Table& t) : row(t) {
    for (int person = 0; person < 3000; ++person) {
      // 90 last names x 50 first names: suffixes make the 15 x 10 below distinct.
      last.push_back(cp1252::fromUnicodeStd(QString::fromUtf8(kLast[person % 15]) + QString::number(person % 90 / 15)));
      // Person 100 gives Ouellet0 (index 100 mod 15 = 10, suffix 10 / 15 = 0) and Marie1 (index 0,
      // suffix 100 / 90 mod 5 = 1).
      firstNames.push_back(
          cp1252::fromUnicodeStd(QString::fromUtf8(kFirst[person % 10]) + QString::number(person / 90 % 5)));
    }
    object = cp1252::fromUnicodeStd(QStringLiteral("Réglage du chauffage"));
    // rtf[k] is exactly 150 + k bytes: the text is padded with whole words to at least len - 1
    // bytes, cut to len - 1 and closed with one brace.
    for (int len = 150; len <= 190; ++len) {
      QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 R\\'e9paration ";
      while (r.size() < len - 1) r += "demand\\'e9e ";
      rtf.push_back(r.left(len - 1) + '}');
    }
    for (const char* f : {"NO1", "L_NAME", "F_NAME", "CODE_SERV", "DATEREQ", "DATEREQTIM", "SEE_REQ", "DESCRIPTIO",
                          "PRIORITY", "CLIENT_NUM", "OBJET"})
      idx.push_back(t.requireField(f));
  }
  // Depends only on i and n, which lets locate() rebuild a stored row's values; clear() comes
  // first because DESCRIPTIO is set on one row in ten and must not carry over.
  void make(std::uint32_t i, std::uint32_t n) {
    row.clear();
    char no[16];
    // Row 0 gets 000001; with a million rows the last one wraps to 000000.
    std::snprintf(no, sizeof no, "%06u", (i + 1) % 1000000);
    row.setBytes(idx[0], no);
    // The unsigned product wraps modulo 2^32; the person it picks feeds both names and CLIENT_NUM.
    const int person = static_cast<int>((i * 2654435761u) % 3000);
    row.setBytes(idx[1], last[static_cast<std::size_t>(person)]);
    row.setBytes(idx[2], firstNames[static_cast<std::size_t>(person)]);
    row.setBytes(idx[3], "A01");
    const qint64 first = QDate(2019, 1, 1).toJulianDay(), last = QDate(2025, 12, 31).toJulianDay();
    // i = 0 gives 2019-01-01 and i = n - 1 gives 2025-12-31, 2556 days later, with rows spread
    // evenly between; max keeps n = 1 from dividing by zero.
    const qint64 day = first + (last - first) * i / std::max<std::uint32_t>(1, n - 1);
    const QDate date = QDate::fromJulianDay(day);
    row.setDate(idx[4], date);
    // 07:00 plus i * 7919 mod 39600 seconds, so from 07:00:00 to 17:59:59.
    row.setDateTime(idx[5], date, QTime(7, 0).addSecs(static_cast<int>(i * 7919u % (11 * 3600))));
    int see;
    // Rows in the last 60 days cycle SEE_REQ through 1, 3, 5, 7; older ones draw it from a hash of
    // i, with 85 in 100 getting 7, 7 getting 5, 4 getting 3 and 4 getting 1.
    if (day > last - 60) {
      see = 1 + 2 * static_cast<int>(i % 4);
    } else {
      const int h = static_cast<int>((i * 40503u) % 100);
      see = h < 85 ? 7 : h < 92 ? 5 : h < 96 ? 3 : 1;
    }
    row.setNumber(idx[6], see);
    if (i % 10 == 0) row.setMemo(idx[7], rtf[i % rtf.size()]);
    row.setNumber(idx[8], 2);
    std::snprintf(no, sizeof no, "%08d", person);
    row.setBytes(idx[9], no);
    row.setBytes(idx[10], object);
  }
  Row row;
  std::vector<std::string> last, firstNames;
  std::string object;
  std::vector<QByteArray> rtf;
  std::vector<int> idx;
};

constexpr std::uint32_t kRows = 100000;

// The 100,000-row table shared by the read benchmarks.
class Data {
 public:
  // Built on the first call, which every caller makes before its timed loop, and kept until exit,
  // so all read and peer benchmarks share one file.
  static Data& get() {
    static Data d;
    return d;
  }
  QString path() const { return dir_.filePath("request.dbf"); }

 private:
  // dir_ is constructed before this body runs, so path() already points into it.
  Data() {
    auto t = Table::create(path(), requestFields());
    RowMaker m(*t);
    for (std::uint32_t i = 0; i < kRows; ++i) {
      m.make(i, kRows);
      t->append(m.row);
    }
    t->close();
  }
  QTemporaryDir dir_;
};

std::unique_ptr<Table> openData() {
  OpenOptions o;
  o.exclusive = true;
  return Table::open(Data::get().path(), o);
}

void append(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto fields = requestFields();
  for (auto _ : state) {
    QTemporaryDir dir;
    auto t = Table::create(dir.filePath("append.dbf"), fields);
    RowMaker m(*t);
    for (std::uint32_t i = 0; i < n; ++i) {
      m.make(i, n);
      t->append(m.row);
    }
    // Flush and sync happen inside the timed loop, so the figure includes the data and memo files
    // reaching the disk.
    t->flush();
    t->file().sync();
    t->memoFile()->file().sync();
    t->close();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void scan(benchmark::State& state) {
  auto t = openData();
  const FieldDef& f = t->field(t->requireField("SEE_REQ"));
  double sum = 0;
  for (auto _ : state) {
    // Decodes SEE_REQ straight from the record bytes; an unreadable value adds 0, and
    // DoNotOptimize keeps the sum from being dropped.
    for (Scanner s(*t); s.next();) sum += field::numeric(s.record() + f.offset, f.width).value_or(0);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(scan)->Unit(benchmark::kMillisecond)->UseRealTime();

void scan_all(benchmark::State& state) {
  auto t = openData();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (Scanner s(*t); s.next();) {
      const RowView v = s.view();
      // Each kind is decoded and reduced to a small count added to bytes, so no decode can be
      // dropped; memos are read through readMemo.
      for (int i = 0; i < t->fieldCount(); ++i) {
        const char* p = s.record() + t->field(i).offset;
        switch (t->kind(i)) {
          case FieldKind::Character: bytes += field::rtrim(v.raw(i)).size(); break;
          case FieldKind::Numeric: bytes += field::numeric(p, t->field(i).width).has_value(); break;
          case FieldKind::Date: bytes += static_cast<std::size_t>(field::date(p) & 1); break;
          case FieldKind::DateTime: bytes += static_cast<std::size_t>(field::dateTime(p).ms & 1); break;
          case FieldKind::Integer: bytes += static_cast<std::size_t>(field::integer(p) & 1); break;
          case FieldKind::Logical: bytes += field::logical(p); break;
          case FieldKind::Memo: bytes += static_cast<std::size_t>(t->readMemo(s.record(), i).size()); break;
          default: break;
        }
      }
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(scan_all)->Unit(benchmark::kMillisecond)->UseRealTime();

void filter(benchmark::State& state) {
  auto t = openData();
  const Expression e =
      Expression::parse(R"(SEE_REQ < 7 .AND. DTOS(DATEREQ) >= "20240101" .AND. CODE_SERV = "A01")", *t);
  std::uint32_t hits = 0;
  for (auto _ : state) {
    // Reset so the counter shows the matches of one pass.
    hits = 0;
    for (Scanner s(*t); s.next();) hits += e.matches(s.view());
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(filter)->Unit(benchmark::kMillisecond)->UseRealTime();

void locate(benchmark::State& state) {
  auto t = openData();
  // A row near the end, looked for by its number and the start of its last
  // name in upper case.
  RowMaker m(*t);
  // Rebuilding row kRows - 10 gives the values stored there without reading the table.
  m.make(kRows - 10, kRows);
  const QString no = m.row.text(m.idx[0]);
  // An upper-cased four-letter prefix, found only through caseInsensitive and partialKey below.
  const QString name = m.row.text(m.idx[1]).left(4).toUpper();
  Dataset ds;
  ds.open(std::move(t));
  std::uint32_t found = 0;
  LocateOptions o;
  o.caseInsensitive = true;
  o.partialKey = true;
  // The recno counter is the record found, or 0 when locate fails.
  for (auto _ : state) found = ds.locate({"L_NAME", "NO1"}, {name, no}, o) ? ds.recno() : 0;
  state.counters["recno"] = found;
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(locate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Python readers on the same file, for comparison (their own timing of
// a full pass, as they report it).
const char* const kPeerScript = R"(
import sys, time
mode, path = sys.argv[1], sys.argv[2]
t0 = time.perf_counter()
n = 0
if mode == 'dbfread_raw':
    import dbfread
    for r in dbfread.DBF(path, raw=True):
        n += 1
elif mode == 'dbfread':
    import dbfread
    for r in dbfread.DBF(path, encoding='cp1252'):
        n += 1
else:
    import dbf
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    for r in t:
        r['see_req']
        n += 1
    t.close()
print(n, time.perf_counter() - t0)
)";

// Writes the script once, then runs it on each iteration with ten minutes to finish. The script
// prints its row count and the seconds measured after argument parsing, so the time includes
// importing the module but not starting the interpreter. A failed start, a nonzero exit or a
// timeout skips the benchmark with the script's standard error.
void peer(benchmark::State& state, const char* mode) {
  const QString path = Data::get().path();
  QTemporaryDir dir;
  QFile script(dir.filePath("peer.py"));
  if (!script.open(QIODevice::WriteOnly) || script.write(kPeerScript) < 0) return state.SkipWithError("no script");
  script.close();
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script.fileName(), QString::fromLatin1(mode), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return state.SkipWithError(p.readAllStandardError().constData());
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    // A missing token reads as 0.
    state.SetIterationTime(out.value(1).toDouble());
    state.counters["rows"] = out.value(0).toDouble();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK_CAPTURE(peer, dbfread_raw, "dbfread_raw")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer, dbfread, "dbfread")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer, python_dbf_one_field, "dbf")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
