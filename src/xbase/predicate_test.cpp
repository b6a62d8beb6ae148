/*
 * Tests Predicate on four records built byte by byte to fit the Rows schema, with each memo's text
 * attached as the record is evaluated. Each check compares the digit string of accepted record
 * numbers with the expected one. The three tests cover field conditions, composition with
 * operators and expressions, and the inputs that must throw.
 */
#include "xbase/predicate.h"

#include <gtest/gtest.h>

#include <QString>

#include "testing/xbasefixture.h"

namespace velm::xbase {
namespace {

using testing::W;

// A few request rows; hits() lists the record numbers a condition accepts.
struct Rows {
  // The types C, N, D, T, I, L and M reach every branch of build.
  BasicSchema schema{{
      {"CODE_SERV", 'C', 8, 0, 0},
      {"L_NAME", 'C', 15, 0, 0},
      {"AMOUNT", 'N', 10, 2, 0},
      {"DATEREQ", 'D', 8, 0, 0},
      {"DATEREQTIM", 'T', 8, 0, 0},
      {"PRIORITY", 'I', 4, 0, 0},
      {"RESOLUTION", 'L', 1, 0, 0},
      {"NOTES", 'M', 4, 0, 0},
  }};
  std::vector<std::string> rows;
  std::vector<std::string> memos;

  // Each record starts as all blanks, and put pads each value to its field width. The T field gets
  // julian then millisecond bytes. The memo field's bytes are zeros, and its text is kept in
  // memos.
  void add(const char* code, const char* name, const char* amount, const char* date, std::int32_t tJulian,
           std::int32_t tMillis, std::int32_t priority, char logical, const char* memo) {
    std::string r(std::size_t(schema.recordLength()), ' ');
    auto put = [&](int field, const std::string& v) {
      const FieldInfo& f = schema.field(field);
      std::string padded = v;
      padded.resize(std::size_t(f.width), ' ');
      r.replace(std::size_t(f.offset), std::size_t(f.width), padded);
    };
    auto le = [](std::int32_t v) {
      std::string s(4, '\0');
      // Writes the 32-bit value as four bytes, least significant first.
      for (int i = 0; i < 4; ++i) s[std::size_t(i)] = char(std::uint32_t(v) >> (8 * i));
      return s;
    };
    put(0, W(code));
    put(1, W(name));
    put(2, amount);
    put(3, date);
    put(4, le(tJulian) + le(tMillis));
    put(5, le(priority));
    put(6, std::string(1, logical));
    put(7, std::string(4, '\0'));
    rows.push_back(r);
    memos.push_back(W(memo));
  }

  Rows() {
    // Row 3 has a blank amount, an empty date and a zero date-time; row 4 has an empty code and
    // the last millisecond of its day.
    add("A01", "éthier", "   -12.50", "20240315", 2460385, 3600000, 1, 'T', "fuite");
    add("A", "O'Brien \"Jr\"", "      0.30", "20231231", 2460310, 0, 2, 'F', "");
    add("A011", "ÉTHIER", "", "", 0, 0, 3, ' ', "Fuite d'eau");
    add("", "Zoé", "  12.50", "20240101", 2460311, 86399999, 0, 'Y', "x");
  }

  // Record numbers start at 1 and are written next to each other, so "14" means records 1 and 4;
  // memo index 7 is NOTES.
  std::string hits(const Condition& c) const {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      BufferRecord rec(rows[i].data(), rows[i].size(), std::uint32_t(i + 1));
      rec.setMemo(7, memos[i]);
      if (c.matches(rec)) out += std::to_string(i + 1);
    }
    return out;
  }
};

TEST(Predicate, FieldConditions) {
  Rows t;
  const auto& s = t.schema;
  TextOptions nocase;
  nocase.ignoreCase = true;
  TextOptions prefix;
  prefix.prefix = true;
  TextOptions empty;
  empty.emptyMatchesEmpty = true;
  // Traced cases: "text range" keeps rows 1 and 2 because the empty code sorts below "A" and
  // "A011" above "A01". "logical" also accepts 'Y' in row 4. "date-time order" keeps row 4 because
  // 86399999 exceeds 86399998 on the same day.
  const struct {
    const char* what;
    Predicate p;
    const char* expected;
  } cases[] = {
      {"exact, trailing blanks ignored", Predicate::equals(s, "code_serv", "A01"), "1"},
      {"A does not match A01", Predicate::equals(s, "CODE_SERV", "A"), "2"},
      {"blanks in the key", Predicate::equals(s, "CODE_SERV", "A01    "), "1"},
      {"leading blank counts", Predicate::equals(s, "CODE_SERV", " A01"), ""},
      {"empty key matches nothing", Predicate::equals(s, "CODE_SERV", ""), ""},
      {"blank key matches nothing", Predicate::equals(s, "CODE_SERV", "   "), ""},
      {"empty key when asked", Predicate::equals(s, "CODE_SERV", "", empty), "4"},
      {"not equal", Predicate::compare(s, "CODE_SERV", Compare::NotEqual, Value::character("A01")), "234"},
      {"quote in a value", Predicate::equals(s, "L_NAME", W("O'Brien \"Jr\"")), "2"},
      {"value that looks like an expression", Predicate::equals(s, "L_NAME", "x' .OR. .T. .OR. 'x"), ""},
      {"case-insensitive in cp1252", Predicate::equals(s, "L_NAME", W("Éthier"), nocase), "13"},
      {"case matters by default", Predicate::equals(s, "L_NAME", W("ÉTHIER")), "3"},
      {"prefix", Predicate::equals(s, "CODE_SERV", "A0", prefix), "13"},
      {"text range", Predicate::between(s, "CODE_SERV", Value::character("A"), Value::character("A01")),
       "12"},
      {"text order, blank padded",
       Predicate::compare(s, "CODE_SERV", Compare::Greater, Value::character("A01")), "3"},
      {"memo field", Predicate::equals(s, "NOTES", W("Fuite d'eau")), "3"},
      {"number", Predicate::equals(s, "AMOUNT", Value::numeric(-12.5)), "1"},
      {"number rounded as stored", Predicate::equals(s, "AMOUNT", Value::numeric(0.1 + 0.2)), "2"},
      {"blank number is 0", Predicate::equals(s, "AMOUNT", Value::numeric(0)), "3"},
      {"number range", Predicate::between(s, "AMOUNT", Value::numeric(0), Value::numeric(12.5)), "234"},
      {"integer field", Predicate::compare(s, "PRIORITY", Compare::GreaterEqual, Value::numeric(2)), "23"},
      {"date", Predicate::equals(s, "DATEREQ", Value::date(julianDay(2024, 1, 1))), "4"},
      {"date as DTOS text",
       Predicate::compare(s, "DATEREQ", Compare::GreaterEqual, Value::character("20240101")), "14"},
      {"empty date sorts first",
       Predicate::compare(s, "DATEREQ", Compare::Less, Value::character("20240101")), "23"},
      {"empty date key matches nothing", Predicate::equals(s, "DATEREQ", Value::date(0)), ""},
      {"empty date when asked", Predicate::equals(s, "DATEREQ", Value::character(""), empty), "3"},
      {"date range",
       Predicate::between(s, "DATEREQ", Value::character("20231231"), Value::character("20240101")), "24"},
      {"date-time by its date", Predicate::equals(s, "DATEREQTIM", Value::date(2460311)), "4"},
      {"date-time exactly", Predicate::equals(s, "DATEREQTIM", Value::dateTime(2460385, 3600000)), "1"},
      {"date-time order",
       Predicate::compare(s, "DATEREQTIM", Compare::Greater, Value::dateTime(2460311, 86399998)), "14"},
      {"logical", Predicate::equals(s, "RESOLUTION", Value::boolean(true)), "14"},
  };
  // The trace names the failing case, since every check runs the same line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(t.hits(c.p), c.expected);
  }
}

// cheap (AMOUNT < 1) accepts rows 1, 2 and 3, so (a01 || a) && !cheap is empty.
TEST(Predicate, ComposesWithEachOtherAndWithExpressions) {
  Rows t;
  const auto& s = t.schema;
  const Predicate a01 = Predicate::equals(s, "CODE_SERV", "A01");
  const Predicate a = Predicate::equals(s, "CODE_SERV", "A");
  const Predicate cheap = Predicate::compare(s, "AMOUNT", Compare::Less, Value::numeric(1));
  EXPECT_EQ(t.hits(a01 || a), "12");
  EXPECT_EQ(t.hits((a01 || a) && !cheap), "");
  EXPECT_EQ(t.hits(!a01), "234");
  // Row 1 passes through its 2024 date and row 2 through RECNO() = 2; row 3 has an empty date and
  // recno 3.
  EXPECT_EQ(t.hits(cheap && Predicate::expression("DTOS(DATEREQ) >= '2024' .OR. RECNO() = 2", s)), "12");
  EXPECT_EQ(t.hits(Predicate()), "1234");
  EXPECT_EQ(t.hits(Predicate::never() || Predicate::always()), "1234");
  // Copies are deep: the original still works after the copy is gone.
  Predicate copy = a01 && cheap;
  { Predicate other = copy; }
  // Checks that destroying the copy left the original's own cloned tree intact.
  EXPECT_EQ(t.hits(copy), "1");
}

TEST(Predicate, RefusesWhatCannotBeCompared) {
  Rows t;
  const auto& s = t.schema;
  EXPECT_THROW(Predicate::equals(s, "NOPE", "x"), Error);
  // Text against a numeric field is a type mismatch, not a conversion.
  EXPECT_THROW(Predicate::equals(s, "AMOUNT", "12"), Error);
  EXPECT_THROW(Predicate::equals(s, "CODE_SERV", Value::numeric(1)), Error);
  EXPECT_THROW(Predicate::equals(s, "DATEREQ", Value::character("2024-01-01")), Error);
  // A DateTime value is refused for a D field; only T fields take it.
  EXPECT_THROW(Predicate::equals(s, "DATEREQ", Value::dateTime(2460311, 0)), Error);
  EXPECT_THROW(Predicate::equals(s, "RESOLUTION", Value::numeric(1)), Error);
  EXPECT_THROW(Predicate::expression("AMOUNT + 1", s), Error);
  // Text that does not parse throws ExprError from Expression::parse, which differs from the type
  // error above.
  EXPECT_THROW(Predicate::expression("AMOUNT +", s), ExprError);
  // A record shorter than the field is an error, not a read past its end.
  const Predicate p = Predicate::equals(s, "L_NAME", "x");
  // 5 bytes end before L_NAME's offset plus width, so FieldRef::check throws.
  BufferRecord shortRec(t.rows[0].data(), 5, 1);
  EXPECT_THROW(p.matches(shortRec), Error);
}

}  // namespace
}  // namespace velm::xbase
