// libFuzzer target: expression text, then a NUL, then record bytes. Parses
// against a record holding every field type and evaluates every way a table,
// an index or a filter would. Errors are fine; crashes, leaks and reads past
// the record are not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "xbase/expr.h"
#include "xbase/predicate.h"

using namespace velm::xbase;

namespace {

const BasicSchema& schema() {
  static const BasicSchema s({
      {"C", 'C', 10, 0, 0},
      {"N", 'N', 8, 2, 0},
      {"F", 'F', 10, 3, 0},
      {"D", 'D', 8, 0, 0},
      {"T", 'T', 8, 0, 0},
      {"I", 'I', 4, 0, 0},
      {"L", 'L', 1, 0, 0},
      {"Y", 'Y', 8, 4, 0},
      {"B", 'B', 8, 0, 0},
      {"M", 'M', 4, 0, 0},
      {"G", 'B', 10, 0, 0},
      {"E", 'C', 0, 0, 0},
  });
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(p, 0, size);
  const std::size_t textLen = nul ? std::size_t(static_cast<const char*>(nul) - p) : size;
  const std::string text(p, textLen);
  std::string bytes = textLen < size ? std::string(p + textLen + 1, size - textLen - 1) : std::string();
  const std::size_t length = std::size_t(schema().recordLength());
  const std::string memo = bytes.size() > length ? bytes.substr(length) : std::string("memo text");
  bytes.resize(length, ' ');
  // An exact-size heap copy, so ASan sees any read past the record.
  std::unique_ptr<char[]> record(new char[length]);
  std::memcpy(record.get(), bytes.data(), length);
  BufferRecord rec(record.get(), length, 7);
  rec.setMemo(9, memo);

  try {
    const Expression e = Expression::parse(text, schema());
    try {
      const Value v = e.eval(rec);
      (void)v;
      std::string key(std::size_t(std::max(e.keyLength(), 0)), '\0');
      if (e.type() != Type::Character || e.width() >= 0)
        e.evalKey(rec, reinterpret_cast<unsigned char*>(key.data()));
      switch (e.type()) {
        case Type::Logical:
          (void)Predicate::expression(e).matches(rec);
          break;
        case Type::Character:
          (void)e.evalText(rec);
          break;
        default:
          (void)e.evalNumber(rec);
      }
      const Expression copy = e;
      (void)copy.eval(rec);
    } catch (const Error&) {
    }
  } catch (const ExprError& err) {
    if (err.position() < 0 || std::size_t(err.position()) > text.size()) __builtin_trap();
  } catch (const Error&) {
  }
  return 0;
}
