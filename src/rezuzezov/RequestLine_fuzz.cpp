// libFuzzer target: the request-line reader over arbitrary text, each line
// of the input read as the import reads it.
#include <cstddef>
#include <cstdint>

#include "rezuzezov/RequestLine.h"

using namespace velm::rezuzezov;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QSet<QString> codes = normalisedServiceCodes({"A01", "B02"});
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  int good = 0;
  (void)isRequestMail(text);
  for (const QString& line : splitLines(text)) {
    if (isBlankLine(line)) continue;
    const auto r = readRequestLine(line, codes);
    if (const auto* l = std::get_if<RequestLine>(&r)) good += l->fields[1].size() == 3 ? 1 : 0;
  }
  return good < 0 ? 1 : 0;
}
