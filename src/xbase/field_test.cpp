/*
 * Checks that each stored form, damaged and foreign ones included, decodes to one value through a
 * row's typed accessors, a parsed expression, that expression's index key and an equality
 * predicate. A table with one field of each numeric, date, date-time and logical kind is created
 * in a memory Env. Each case copies raw bytes into a fresh row at the field's offset and compares
 * every reading with one expected Value. Small helpers build the little-endian bytes of the binary
 * forms.
 */
#include "xbase/field.h"

#include <gtest/gtest.h>

#include <cstring>

#include "xbase/expr.h"
#include "xbase/predicate.h"
#include "xbase/table.h"

namespace velm::xbase {
namespace {

// Takes the low `bytes` bytes of v, least significant first, as the binary fields store them.
std::string le(std::uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i, v >>= 8) s.push_back(static_cast<char>(v & 0xFF));
  return s;
}
// Day then milliseconds, 4 bytes each, the layout dateTime reads.
std::string stamp(std::int32_t julian, std::int32_t ms) {
  return le(static_cast<std::uint32_t>(julian), 4) + le(static_cast<std::uint32_t>(ms), 4);
}
// The double's bit pattern laid out least significant byte first, matching what dbl copies on a
// little-endian host.
std::string dbl(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return le(bits, 8);
}

// The value a row's typed accessors give, in the expression's terms (a row's
// "no value" is the expression's 0 / empty date).
Value rowValue(const RowView& row, int f) {
  // Numeric "no value" becomes 0 through value_or, so "********" and blanks compare equal to
  // Value::numeric(0).
  switch (valueTypeOf(row.table().field(f))) {
    case Type::Numeric:
      return Value::numeric(row.number(f).value_or(0));
    // An empty or invalid date maps to Julian day 0, the expression's empty date.
    case Type::Date: {
      const QDate d = row.date(f);
      return Value::date(d.isValid() ? static_cast<std::int32_t>(d.toJulianDay()) : 0);
    }
    case Type::DateTime: {
      const QDateTime t = row.dateTime(f);
      return t.isValid() ? Value::dateTime(static_cast<std::int32_t>(t.date().toJulianDay()),
                                           t.time().msecsSinceStartOfDay())
                         : Value::dateTime(0, 0);
    }
    case Type::Logical:
      return Value::boolean(row.logical(f));
    // Character fields fall through to the raw bytes, padding included.
    case Type::Character:
      break;
  }
  return Value::character(std::string(row.raw(f)));
}

// Every stored form, damaged and foreign ones included, reads as one value
// whether a row shows it or an expression (a filter, an index key) names the
// field. The expected column pins the reading where the two once differed.
TEST(FieldDecoding, RowsAndExpressionsReadEveryStoredFormAlike) {
  // A memory Env keeps the table off the disk, so each run starts from the same state.
  auto env = newMemoryEnv();
  CreateOptions co;
  co.env = env.get();
  auto table = Table::create("decode.dbf",
                             {{"NUM", 'N', 8, 2},
                              {"FLT", 'F', 10, 3},
                              {"INT", 'I', 4},
                              {"CUR", 'Y', 8},
                              {"DBL", 'B', 8},
                              {"DAT", 'D', 8},
                              {"STAMP", 'T', 8},
                              {"FLAG", 'L', 1}},
                             co);
  // 29 February 2024 exists, while the case "20230229" names the same day of a non-leap year and
  // expects the empty date.
  const std::int32_t day = julianDay(2024, 2, 29);
  const struct {
    const char* field;
    std::string bytes;
    Value expected;
  } cases[] = {
      {"NUM", "   12.50", Value::numeric(12.5)},
      {"NUM", "    12,5", Value::numeric(12.5)},  // a comma is the decimal point
      {"NUM", " 12,5   ", Value::numeric(12.5)},
      {"NUM", "   -3.25", Value::numeric(-3.25)},
      {"NUM", "      +4", Value::numeric(4)},
      {"NUM", "  1.5e3 ", Value::numeric(1500)},
      {"NUM", "12.5abc ", Value::numeric(12.5)},
      {"NUM", "********", Value::numeric(0)},  // overflow: no value
      {"NUM", "        ", Value::numeric(0)},
      {"NUM", "abc     ", Value::numeric(0)},
      {"NUM", "       -", Value::numeric(0)},
      {"NUM", std::string(8, '\0'), Value::numeric(0)},
      {"FLT", "    -0.125", Value::numeric(-0.125)},
      {"FLT", "  0,375   ", Value::numeric(0.375)},
      {"FLT", "**********", Value::numeric(0)},
      {"INT", le(static_cast<std::uint32_t>(-7), 4), Value::numeric(-7)},
      {"INT", le(0x7FFFFFFF, 4), Value::numeric(2147483647)},
      {"CUR", le(123456, 8), Value::numeric(12.3456)},
      {"CUR", le(static_cast<std::uint64_t>(-50000), 8), Value::numeric(-5)},
      {"DBL", dbl(1.0 / 3), Value::numeric(1.0 / 3)},
      {"DBL", dbl(-2.5e300), Value::numeric(-2.5e300)},
      {"DAT", "20240229", Value::date(day)},
      {"DAT", "20230229", Value::date(0)},
      {"DAT", "        ", Value::date(0)},
      {"DAT", "00000000", Value::date(0)},
      {"DAT", "2024-2-1", Value::date(0)},
      {"DAT", "99991231", Value::date(kMaxJulian)},
      {"STAMP", stamp(day, 0), Value::dateTime(day, 0)},
      {"STAMP", stamp(day, 86399999), Value::dateTime(day, 86399999)},
      {"STAMP", stamp(day, 86400000), Value::dateTime(day, 86399999)},  // rounded up by its writer
      {"STAMP", stamp(day, 0x7FFFFFFF), Value::dateTime(day, 86399999)},
      {"STAMP", stamp(day, -1), Value::dateTime(day, 0)},
      {"STAMP", stamp(0, 5000), Value::dateTime(0, 0)},
      {"STAMP", stamp(-3, 5000), Value::dateTime(0, 0)},
      {"STAMP", stamp(kMaxJulian, 1), Value::dateTime(kMaxJulian, 1)},
      {"STAMP", stamp(kMaxJulian + 1, 1), Value::dateTime(0, 0)},
      {"FLAG", "T", Value::boolean(true)},
      {"FLAG", "t", Value::boolean(true)},
      {"FLAG", "Y", Value::boolean(true)},
      {"FLAG", "y", Value::boolean(true)},
      {"FLAG", "F", Value::boolean(false)},
      {"FLAG", "N", Value::boolean(false)},
      {"FLAG", "?", Value::boolean(false)},
      {"FLAG", " ", Value::boolean(false)},
      {"FLAG", std::string(1, '\0'), Value::boolean(false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <" + c.bytes + ">");
    const int f = table->findField(c.field);
    ASSERT_GE(f, 0);
    // The bytes must span exactly the field's width, so the memcpy neither leaves old bytes nor
    // spills into the next field.
    ASSERT_EQ(c.bytes.size(), std::size_t(table->field(f).width));
    // A fresh row per case keeps one case's bytes out of the next.
    Row row(*table);
    std::memcpy(row.data() + table->field(f).offset, c.bytes.data(), c.bytes.size());

    EXPECT_EQ(rowValue(row, f), c.expected);
    const Expression expr = Expression::parse(c.field, *table);
    EXPECT_EQ(expr.eval(row), c.expected);
    // The key must be the encoding of the expected number, so damaged text such as "********" keys
    // as 0, as it reads.
    if (c.expected.type == Type::Numeric) {
      unsigned char key[8], want[8];
      expr.evalKey(row, key);
      encodeNumericKey(c.expected.number, want);
      EXPECT_EQ(0, std::memcmp(key, want, 8));
    }
    // Predicates are checked only for numeric and logical expectations; date and date-time cases
    // stop at the value and key checks.
    if (c.expected.type == Type::Numeric || c.expected.type == Type::Logical) {
      EXPECT_TRUE(Predicate::equals(*table, c.field, c.expected).matches(row));
    }
  }
}

}  // namespace
}  // namespace velm::xbase
