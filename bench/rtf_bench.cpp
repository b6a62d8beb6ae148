// RTF reading grows linearly with the input, ordinary memos and hostile ones
// alike (deep nesting, long control words, runs of formatting changes).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextDocument>

#include "rtf/rtf.h"

namespace {

QByteArray memo(int paragraphs) {
  QByteArray out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n\\pard\\f0\\fs20 ";
  for (int i = 0; i < paragraphs; ++i)
    out += "L'employ\\'e9 a not\\'e9 {\\b \\'ab urgent \\'bb} sur la fiche \\u8364?.\\par\r\n";
  return out + "}";
}

// `n` groups opened and closed around one character; nested(2) is "{\rtf1 {{x}}}".
QByteArray nested(int n) { return "{\\rtf1 " + QByteArray(n, '{') + "x" + QByteArray(n, '}') + "}"; }

// `n` pairs of bold switched on and off, each around a letter.
QByteArray toggles(int n) {
  QByteArray out = "{\\rtf1 ";
  for (int i = 0; i < n; ++i) out += "\\b x\\b0 y";
  return out + "}";
}

// A single control word of `n` letters.
QByteArray longWords(int n) { return "{\\rtf1 \\" + QByteArray(n, 'a') + " x}"; }

// `Make` picks the input generator and the benchmark's argument is its count. Complexity is fitted
// against the input's bytes, not the count.
template <QByteArray (*Make)(int)>
void BM_Read(benchmark::State& state) {
  const QByteArray input = Make(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QTextDocument doc;
    velm::rtf::read(input, &doc);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  state.SetBytesProcessed(state.iterations() * input.size());
  state.SetComplexityN(input.size());
}

BENCHMARK(BM_Read<memo>)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN);
BENCHMARK(BM_Read<nested>)->RangeMultiplier(4)->Range(1024, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_Read<toggles>)->RangeMultiplier(4)->Range(256, 1 << 16)->Complexity(benchmark::oN);
BENCHMARK(BM_Read<longWords>)->RangeMultiplier(4)->Range(1024, 1 << 20)->Complexity(benchmark::oN);

// The document is read once, outside the loop, so only write() is timed. Complexity is fitted
// against the paragraph count.
void BM_Write(benchmark::State& state) {
  QTextDocument doc;
  velm::rtf::read(memo(static_cast<int>(state.range(0))), &doc);
  for (auto _ : state) benchmark::DoNotOptimize(velm::rtf::write(doc));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Write)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
