/*
 * Tests the value helpers directly: day numbers are checked against QDate and round-tripped
 * through civilDate, each field type is decoded from raw bytes placed at offset 1, field lookup is
 * checked for case folding and layout, and numeric keys are checked to compare in numeric order
 * byte by byte.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <cstring>

#include "xbase/expr.h"

namespace velm::xbase {
namespace {

TEST(ExprValue, JulianDaysMatchQDate) {
  // Covers the first and last supported days, a leap day and a century year.
  for (QDate d : {QDate(1, 1, 1), QDate(1899, 12, 30), QDate(2000, 1, 1), QDate(2000, 2, 29),
                  QDate(2024, 12, 31), QDate(9999, 12, 31)}) {
    SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
    const auto jd = julianDay(d.year(), d.month(), d.day());
    EXPECT_EQ(jd, d.toJulianDay());
    int y, m, dd;
    // civilDate must invert julianDay for every date in the list.
    civilDate(jd, &y, &m, &dd);
    EXPECT_EQ(QDate(y, m, dd), d);
  }
  // An impossible day, a thirteenth month and year 0 all return the empty day number 0.
  EXPECT_EQ(julianDay(2023, 2, 29), 0);
  EXPECT_EQ(julianDay(2024, 13, 1), 0);
  EXPECT_EQ(julianDay(0, 1, 1), 0);
}

TEST(ExprValue, ReadsEveryFieldTypeFromRawBytes) {
  struct Case {
    char type;
    int width;
    int decimals;
    std::string bytes;
    Value expected;
  };
  const std::string tBytes("\x81\x68\x25\x00\xff\x5b\x26\x05", 8);  // 2451585 (2000-02-10), 86399999 ms
  const Case cases[] = {
      {'C', 4, 0, "ab  ", Value::character("ab  ")},
      {'N', 6, 2, " 12.50", Value::numeric(12.5)},
      {'N', 6, 2, "-12.50", Value::numeric(-12.5)},
      {'N', 5, 0, "     ", Value::numeric(0)},
      {'N', 5, 0, " 1x2 ", Value::numeric(1)},
      {'F', 10, 0, " 1.5E+3   ", Value::numeric(1500)},
      {'D', 8, 0, "20240229", Value::date(julianDay(2024, 2, 29))},
      {'D', 8, 0, "        ", Value::date(0)},
      {'D', 8, 0, "20230229", Value::date(0)},
      {'T', 8, 0, tBytes, Value::dateTime(2451585, 86399999)},
      {'T', 8, 0, std::string(8, '\0'), Value::dateTime(0, 0)},
      {'I', 4, 0, std::string("\xfe\xff\xff\xff", 4), Value::numeric(-2)},
      {'L', 1, 0, "y", Value::boolean(true)},
      {'L', 1, 0, " ", Value::boolean(false)},
      {'Y', 8, 4, std::string("\x10\x27\0\0\0\0\0\0", 8), Value::numeric(1)},
      {'B', 8, 0, std::string("\0\0\0\0\0\0\xf8\x3f", 8), Value::numeric(1.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " [" + c.bytes + "]");
    // A leading blank takes the record's first byte, so the field starts at offset 1 as declared.
    const std::string record = " " + c.bytes;
    FieldInfo f{"F", c.type, c.width, c.decimals, 1};
    EXPECT_EQ(readField(f, record.data()), c.expected);
  }
}

TEST(ExprValue, SchemaFindsFieldsCaseInsensitively) {
  BasicSchema s({{"NO1", 'C', 6, 0, 0}, {"DATEREQ", 'D', 8, 0, 0}});
  // Offsets start at 1: NO1 takes bytes 1 to 6, DATEREQ starts at 7, and 7 + 8 gives 15.
  EXPECT_EQ(s.recordLength(), 15);
  EXPECT_EQ(s.field(1).offset, 7);
  EXPECT_EQ(s.findField("dateReq"), 1);
  EXPECT_EQ(s.findField("no"), -1);
}

TEST(ExprValue, NumericKeysSortLikeNumbers) {
  // Ascending values spanning large negatives, fractions, zero and a date-sized number.
  const double values[] = {-1e300, -999999.99, -1, -0.5, 0, 0.5, 1, 2451545, 9999999.99};
  unsigned char prev[8], cur[8];
  encodeNumericKey(values[0], prev);
  for (std::size_t i = 1; i < std::size(values); ++i) {
    encodeNumericKey(values[i], cur);
    // Each key must compare strictly greater than the previous one.
    EXPECT_LT(std::memcmp(prev, cur, 8), 0) << values[i];
    std::memcpy(prev, cur, 8);
  }
  // Negative and positive zero must give identical keys.
  encodeNumericKey(-0.0, cur);
  encodeNumericKey(0.0, prev);
  EXPECT_EQ(std::memcmp(prev, cur, 8), 0);
}

}  // namespace
}  // namespace velm::xbase
