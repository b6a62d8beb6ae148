/*
 * Exercises the expression engine end to end: each test parses text against a schema, then
 * evaluates it against a record and compares the resulting Value, error, width or key bytes.
 * Fixture builds one record holding every field type as a blank-filled byte buffer that a
 * BufferRecord points into, so a later set call is seen by the next evaluation. The tests cover
 * operators and functions, string comparison rules, parse error positions, runtime errors, lenient
 * decoding of damaged bytes, character widths, key encoding and copy semantics. The last test
 * loads tables and tag lists from the fixtures directory and checks that sorting the computed keys
 * reproduces each tag's stored record order.
 */
#include "xbase/expr.h"

#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/cp1252.h"
#include "testing/testutil.h"
#include "testing/xbasefixture.h"

namespace velm::xbase {

// gtest calls this to print a Value in failure messages; it prints every member whatever the type,
// so a type mismatch shows which member is set.
void PrintTo(const Value& v, std::ostream* os) {
  *os << typeName(v.type) << " [" << v.text << "] number " << v.number << " julian " << v.julian << " millis "
      << v.millis << " logical " << v.logical;
}

namespace {

std::int32_t jd(int y, int m, int d) { return julianDay(y, m, d); }

using testing::W;

// A record of the request shape, filled field by field with raw bytes.
struct Fixture {
  // Offsets are given as 0 and BasicSchema lays fields out one after another from byte 1, so NO1
  // sits at 1, L_NAME at 7 and DATEREQ at 56.
  BasicSchema schema{{
      {"NO1", 'C', 6, 0, 0},
      {"L_NAME", 'C', 15, 0, 0},
      {"F_NAME", 'C', 15, 0, 0},
      {"CODE_SERV", 'C', 8, 0, 0},
      {"SEE_REQ", 'N', 1, 0, 0},
      {"AMOUNT", 'N', 10, 2, 0},
      {"DATEREQ", 'D', 8, 0, 0},
      {"DATE_EXEC", 'D', 8, 0, 0},
      {"DATEREQTIM", 'T', 8, 0, 0},
      {"PRIORITY", 'I', 4, 0, 0},
      {"RESOLUTION", 'L', 1, 0, 0},
      {"DESCRIPTIO", 'M', 4, 0, 0},
      {"PRICE", 'Y', 8, 4, 0},
      {"RATE", 'B', 8, 0, 0},
  }};
  // The record's bytes; rec points into this string, so it must keep its size after reset, which
  // setRaw guarantees by writing exactly the field width.
  std::string bytes;
  BufferRecord rec;

  Fixture() {
    // Blank fill leaves every field that is never set, such as DATE_EXEC, blank, which the cases
    // read as an empty date.
    bytes.assign(std::size_t(schema.recordLength()), ' ');
    set("NO1", "004783");
    set("L_NAME", "éthier");
    set("F_NAME", "Éric");
    set("CODE_SERV", "A01");
    set("SEE_REQ", "5");
    set("AMOUNT", "   -12.50");
    set("DATEREQ", "20240315");
    setRaw("DATEREQTIM", std::string("\x59\x68\x25\x00\xe8\x03\x00\x00", 8));  // 2000-01-01 00:00:01.000
    setRaw("PRIORITY", std::string("\x03\x00\x00\x00", 4));
    set("RESOLUTION", "T");
    setRaw("PRICE", std::string("\x50\xc3\x00\x00\x00\x00\x00\x00", 8));  // 5.0000
    setRaw("RATE", std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8));   // 2.5
    // The record number 42 is what RECNO() must return.
    rec.reset(bytes.data(), bytes.size(), 42);
    // DESCRIPTIO's bytes in the buffer stay blank; its text is held by the record and read through
    // memo().
    rec.setMemo(schema.findField("DESCRIPTIO"), "Fuite d'eau");
  }
  void set(const char* name, const char* utf8) { setRaw(name, W(utf8)); }
  // The value is padded with blanks or cut to the field width, so replace overwrites the field in
  // place without shifting the fields after it.
  void setRaw(const char* name, const std::string& v) {
    const FieldInfo& f = schema.field(schema.findField(name));
    std::string padded = v;
    padded.resize(std::size_t(f.width), ' ');
    bytes.replace(std::size_t(f.offset), std::size_t(f.width), padded);
  }
  // Parsing happens on every call, so a parse error surfaces as an exception from eval.
  Value eval(const char* text) { return Expression::parse(W(text), schema).eval(rec); }
};

// C, N, D and L build the expected Value of each type for the case tables.
Value C(const char* s) { return Value::character(W(s)); }
Value N(double n) { return Value::numeric(n); }
Value D(std::int32_t j) { return Value::date(j); }
Value L(bool b) { return Value::boolean(b); }

TEST(Expr, EvaluatesOperatorsAndFunctions) {
  Fixture fx;
  // DATE() is compared with QDate's Julian day, so the engine's day numbers must use the same
  // calendar as QDate.
  const std::int32_t todayJd = static_cast<std::int32_t>(QDate::currentDate().toJulianDay());
  const struct {
    const char* text;
    Value expected;
  } cases[] = {
      // fields in any case, literals in every quote style
      {"no1", C("004783")},
      {"L_Name+F_NAME", C("éthier         Éric           ")},
      {"'a'+\"b\"+[c]", C("abc")},
      {"[it's \"x\"]", C("it's \"x\"")},
      {"SEE_REQ", N(5)},
      {"AMOUNT", N(-12.5)},
      {"PRIORITY * 2", N(6)},
      {"PRICE", N(5)},
      {"RATE", N(2.5)},
      {"RESOLUTION", L(true)},
      {"DESCRIPTIO", C("Fuite d'eau")},
      // string minus moves the left operand's trailing blanks to the end
      {"'ab  ' - 'cd '", C("abcd   ")},
      {"L_NAME - ', ' + F_NAME", C("éthier,          Éric           ")},
      // numbers
      {"1 + 2 * 3", N(7)},
      {"(1 + 2) * 3", N(9)},
      {"7 % 3", N(1)},
      {"-7 % 3", N(2)},
      {"2 ^ 10", N(1024)},
      {"2 ** 3 ** 2", N(64)},
      {"-2 ^ 2", N(-4)},
      {"2 ^ -1", N(0.5)},
      {"10 / 4", N(2.5)},
      {".5 + 5.", N(5.5)},
      // dates
      {"DATEREQ + 20", D(jd(2024, 4, 4))},
      {"20 + DATEREQ", D(jd(2024, 4, 4))},
      {"DATEREQ - 15", D(jd(2024, 2, 29))},
      {"DATEREQ - {^2024-01-01}", N(74)},
      {"DATE_EXEC + 1", D(0)},
      {"{}", D(0)},
      {"{03/15/2024} = DATEREQ", L(true)},
      {"DATEREQTIM + 59", Value::dateTime(2451545, 60000)},
      {"DATEREQTIM - {^2000-01-01 00:00:00}", N(1)},
      {"DATEREQTIM > {^2000-01-01}", L(true)},
      // logic, any case, with or without blanks around the dots
      {"SEE_REQ < 7 .AND. CODE_SERV = 'A01'", L(true)},
      {"SEE_REQ<7.and.CODE_SERV='B'", L(false)},
      {".not. RESOLUTION .or. .T.", L(true)},
      {"!RESOLUTION", L(false)},
      {".F. .OR. .y.", L(true)},
      {"RESOLUTION = .T.", L(true)},
      {"'th' $ L_NAME", L(true)},
      {"'' $ L_NAME", L(false)},
      // functions
      {"UPPER(L_NAME)", C("ÉTHIER         ")},
      {"LOWER('ÉRIC ŒUVRE')", C("éric œuvre")},
      {"UPPER('Strauß œuvre ÿ')", C("STRAUß ŒUVRE ÿ")},
      {"TRIM('  ab  ')", C("  ab")},
      {"RTRIM('ab  ')", C("ab")},
      {"LTRIM('  ab ')", C("ab ")},
      {"ALLTRIM('  ab ')", C("ab")},
      {"SUBSTR(NO1, 3, 2)", C("47")},
      {"SUBSTR(NO1, 5)", C("83")},
      {"SUBSTR(NO1, 0, 2)", C("00")},
      {"SUBSTR(NO1, 9, 2)", C("")},
      {"LEFT(NO1, 2) + RIGHT(NO1, 2)", C("0083")},
      {"LEFT(NO1, -1)", C("")},
      {"RIGHT(NO1, 99)", C("004783")},
      {"STR(SEE_REQ)", C("         5")},
      {"STR(AMOUNT, 8, 2)", C("  -12.50")},
      {"STR(2.5, 3)", C("  3")},
      {"STR(-2.5, 3)", C(" -3")},
      {"STR(1.005, 6, 2)", C("  1.01")},
      {"STR(123.456, 5, 2)", C("123.5")},
      {"STR(123456, 3)", C("***")},
      {"STR(-0.4, 3)", C("  0")},
      {"VAL(' 12.5xyz')", N(12.5)},
      {"VAL('abc')", N(0)},
      {"VAL(NO1) + 1", N(4784)},
      {"DTOS(DATEREQ)", C("20240315")},
      {"DTOS(DATE_EXEC)", C("        ")},
      {"DTOS(DATEREQTIM)", C("20000101")},
      {"DTOC(DATEREQ)", C("03/15/2024")},
      {"DTOC(DATE_EXEC)", C("  /  /    ")},
      {"CTOD('03/15/2024') = DATEREQ", L(true)},
      {"CTOD('3/5/99')", D(jd(1999, 3, 5))},
      {"CTOD('02/30/2024')", D(0)},
      {"CTOD('')", D(0)},
      {"DATE()", D(todayJd)},
      {"YEAR(DATEREQ) * 10000 + MONTH(DATEREQ) * 100 + DAY(DATEREQ)", N(20240315)},
      {"YEAR(DATE_EXEC)", N(0)},
      {"MONTH(DATEREQTIM)", N(1)},
      {"DESCEND('AB')", Value::character("\xbe\xbd")},
      {"DESCEND(SEE_REQ)", N(-5)},
      {"DESCEND(.T.)", L(false)},
      {"IIF(SEE_REQ > 3, 'big', 'small')", C("big")},
      {"IIF(SEE_REQ > 9, 1, 2)", N(2)},
      {"DELETED()", L(false)},
      {"RECNO()", N(42)},
      {"EMPTY(DATE_EXEC) .AND. !EMPTY(DATEREQ)", L(true)},
      {"EMPTY('  ') .AND. EMPTY(0) .AND. EMPTY(.F.) .AND. !EMPTY(NO1)", L(true)},
      {"LEN(L_NAME) + LEN(TRIM(L_NAME))", N(21)},
      {"SPACE(3) + 'x'", C("   x")},
      {"REPLICATE('ab', 3)", C("ababab")},
      {"REPLICATE(LEFT(NO1, 0), SEE_REQ * 100000000000000)", C("")},
      {"SUBSTR(NO1, 0 ^ -1)", C("")},
      {"LEN(SPACE((-1) ^ 0.5))", N(0)},
      {"PADL('ab', 4) + PADR('ab', 4, '*') + PADC('ab', 5, '-')", C("  abab**-ab--")},
      {"PADL('abcdef', 3)", C("abc")},
      {"INT(-3.7) + ABS(-2)", N(-1)},
      {"MAX(1, SEE_REQ, 3) + MIN(4, 2)", N(7)},
      {"MAX('b', 'abc')", C("b")},
      {"MIN(DATEREQ, {^2024-01-01})", D(jd(2024, 1, 1))},
      {"TTOC(DATEREQTIM)", C("01/01/2000 12:00:01 AM")},
      {"TTOC(DATEREQTIM, 1)", C("20000101000001")},
      {"TTOD(DATEREQTIM)", D(jd(2000, 1, 1))},
      // function names cut to four letters or more
      {"allt(' a ') + SUBS(NO1, 5) + upPE('x')", C("a83X")},
      {"DESC(.F.) .AND. !DELE()", L(true)},
  };
  // Type is checked on its own before full equality so a wrong result type is reported plainly; an
  // exception becomes a failure for that case and the loop goes on with the rest.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      const Value v = fx.eval(c.text);
      EXPECT_EQ(v.type, c.expected.type);
      EXPECT_EQ(v, c.expected);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// With SET EXACT OFF semantics, = compares only over the right operand's length, so a shorter left
// operand fails while trailing text on the left is ignored; == requires identical bytes.
TEST(Expr, StringComparisonsFollowSetExactOff) {
  Fixture fx;
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"'ABC' = 'AB'", true},  // over the right operand's length
      {"'AB' = 'ABC'", false},
      {"'ABC' = ''", true},
      {"'' = 'A'", false},
      {"'AB' = 'AB '", false},
      {"'AB ' = 'AB'", true},
      {"'ABC' == 'AB'", false},  // == is exact
      {"'AB' == 'AB '", false},
      {"'AB' == 'AB'", true},
      {"'ABC' <> 'AB'", false},
      {"'ABC' # 'ABD'", true},
      {"'ABC' != 'AB'", false},
      {"'ABC' >= 'AB'", true},
      {"'ABC' > 'AB'", false},
      {"'AB' < 'AB '", true},
      {"'a' > 'B'", true},  // byte order, not case folded
      {"'é' > 'z'", true},  // cp1252 bytes above ASCII
      {"CODE_SERV = 'A01'", true},
      {"CODE_SERV = 'A'", true},
      {"CODE_SERV == 'A01'", false},
      {"TRIM(CODE_SERV) == 'A01'", true},
      {"DTOS(DATEREQ) >= '20240101'", true},
      {"DTOS(DATE_EXEC) >= '20240101'", false},
      {"DATEREQ > DATE_EXEC", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing whole Values checks both the logical type and the result.
    EXPECT_EQ(fx.eval(c.text), L(c.expected));
  }
}

// ExprError carries a 0-based position, but its message counts from 1: for "NO1 +" the end is at
// index 5 and the text must say position 6.
TEST(Expr, ParseErrorsNamePosition) {
  Fixture fx;
  const struct {
    const char* text;
    int position;
    const char* message;
  } cases[] = {
      {"", 0, "unexpected end"},
      {"NO1 +", 5, "unexpected end"},
      {"NOPE = 1", 0, "unknown field NOPE"},
      {"UPPER(NO1", 9, "expected ')'"},
      {"FOO(1)", 0, "unknown function FOO()"},
      {"PAD('a', 2)", 0, "unknown function PAD()"},
      {"REPLICATES('a', 2)", 0, "unknown function REPLICATES()"},
      {"'abc", 0, "unterminated string"},
      {"[abc", 0, "unterminated string"},
      {"NO1 = 1", 4, "cannot compare character with numeric"},
      {"NO1 + 1", 4, "cannot apply + to character and numeric"},
      {"SEE_REQ .AND. .T.", 0, ".AND. needs a logical value"},
      {"UPPER(SEE_REQ)", 6, "UPPER() needs a character value"},
      {"SUBSTR(NO1)", 0, "SUBSTR() takes 2 to 3 arguments"},
      {"IIF(.T., 1, 'a')", 12, "IIF() branches differ"},
      {"DTOS(NO1)", 5, "DTOS() needs a date"},
      {"NO1 .XOR. NO1", 4, "unknown operator '.XOR.'"},
      {"NO1 ~ 1", 4, "unexpected character '~'"},
      {"{^2024-02-30}", 0, "invalid date"},
      {"(NO1 = '1') )", 12, "unexpected ')'"},
      {"NO1 NO1", 4, "unexpected 'NO1'"},
      {"1+(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
       "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1",
       135, "too deeply nested"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // A case passes only if parse throws; reaching the next line means the bad text was
      // accepted.
      Expression::parse(c.text, fx.schema);
      ADD_FAILURE() << "parsed";
    } catch (const ExprError& e) {
      EXPECT_EQ(e.position(), c.position) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("position " + std::to_string(c.position + 1)), std::string::npos)
          << e.what();
    }
  }
}

TEST(Expr, RuntimeFaultsAreErrors) {
  Fixture fx;
  // Each of these parses fine and must throw only when evaluated: division by zero, modulo by zero
  // once SEE_REQ is 5, and a result too large to build.
  for (const char* text : {"SEE_REQ / 0", "1 % (SEE_REQ - 5)", "REPLICATE(L_NAME, 1000000000)"}) {
    SCOPED_TRACE(text);
    const Expression e = Expression::parse(text, fx.schema);
    EXPECT_THROW(e.eval(fx.rec), Error);
  }
  // Long chains stay within the evaluation depth: a deep tree is refused.
  std::string chain = "SEE_REQ";
  // A chain of 1001 terms; parse refuses it, so a flat sequence of binary operators also counts
  // toward the nesting limit.
  for (int i = 0; i < 1000; ++i) chain += "+SEE_REQ";
  try {
    Expression::parse(chain, fx.schema);
    ADD_FAILURE() << "parsed";
  } catch (const ExprError& e) {
    EXPECT_NE(std::string(e.what()).find("too deeply nested"), std::string::npos);
  }
  // A record shorter than the fields the expression reads.
  const Expression e = Expression::parse("DTOS(DATEREQ)", fx.schema);
  // A 10-byte view of the record: DATEREQ runs from offset 56 to 64, past the end, so reading it
  // throws.
  BufferRecord shortRec(fx.bytes.data(), 10, 1);
  EXPECT_THROW(e.eval(shortRec), Error);
  // matches needs a logical expression and DTOS yields character, so it throws even on the full
  // record.
  EXPECT_THROW(e.matches(fx.rec), Error);  // not logical
}

TEST(Expr, DamagedFieldBytesReadLeniently) {
  Fixture fx;
  // A blank inside the date, letters after a number and a letter alone must all decode without
  // throwing.
  fx.set("DATEREQ", "2024 315");
  fx.set("AMOUNT", "  12abc");
  fx.set("SEE_REQ", "x");
  fx.setRaw("DATEREQTIM", std::string("\xff\xff\xff\x7f\xff\xff\xff\xff", 8));
  EXPECT_EQ(fx.eval("DTOS(DATEREQ) + '|' + DTOC(DATEREQ)"), C("        |  /  /    "));
  // AMOUNT reads as 12, stopping at the letters, and SEE_REQ reads as 0, so the sum is 12.
  EXPECT_EQ(fx.eval("AMOUNT + SEE_REQ"), N(12));
  EXPECT_EQ(fx.eval("EMPTY(DATEREQTIM) .AND. EMPTY(DATEREQ)"), L(true));
  // The out-of-range stamp decodes as empty, so the 14-character TTOC form comes back as blanks.
  EXPECT_EQ(fx.eval("TTOC(DATEREQTIM, 1)"), C("              "));
}

// width() is the character width known at parse time, -1 when none can be given; fixedWidth()
// promises every evaluation returns exactly that many bytes.
TEST(Expr, CharacterWidthsForKeys) {
  Fixture fx;
  const struct {
    const char* text;
    int width;
    bool fixed;
  } cases[] = {
      {"L_NAME+F_NAME", 30, true},
      {"UPPER(L_NAME+F_NAME)", 30, true},
      {"DTOS(DATEREQ)+NO1", 14, true},
      {"DESCEND(NO1)", 6, true},
      {"STR(SEE_REQ, 6)", 6, true},
      {"STR(AMOUNT)", 10, true},
      {"SUBSTR(L_NAME, 3, 4)", 4, true},
      {"SUBSTR(L_NAME, 14, 4)", 2, true},
      {"SUBSTR(L_NAME, 3)", 13, true},
      {"SUBSTR(L_NAME, SEE_REQ, 4)", 4, false},
      {"SUBSTR(L_NAME, SEE_REQ)", 15, false},
      {"SUBSTR(DESCRIPTIO, 3, 5)", 5, false},
      {"LEFT(NO1, 3) + RIGHT(F_NAME, 2)", 5, true},
      {"TRIM(L_NAME)", 15, false},
      {"TRIM(L_NAME) - F_NAME", 30, false},
      {"IIF(RESOLUTION, NO1, L_NAME)", 15, false},
      {"PADR(TRIM(L_NAME), 20)", 20, true},
      {"'AB' + SPACE(3)", 5, true},
      {"DTOC(DATEREQ)", 10, true},
      {"DESCRIPTIO", -1, false},
      {"SUBSTR(L_NAME, SEE_REQ * 10, 2)", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Expression e = Expression::parse(c.text, fx.schema);
    EXPECT_EQ(e.type(), Type::Character);
    EXPECT_EQ(e.width(), c.width);
    EXPECT_EQ(e.fixedWidth(), c.fixed);
    // Only a fixed width guarantees evalText's length; TRIM, variable SUBSTR starts, IIF and memo
    // text can yield fewer bytes.
    if (c.fixed) {
      EXPECT_EQ(e.evalText(fx.rec).size(), std::size_t(c.width));
    }
    // evalInto writes exactly width() bytes, blank-padding shorter text, so it must equal evalText
    // padded to the same width.
    if (c.width >= 0) {
      std::string into(std::size_t(c.width), '?');
      e.evalInto(fx.rec, into.data());
      std::string text(e.evalText(fx.rec));
      text.resize(std::size_t(c.width), ' ');
      EXPECT_EQ(into, text);
    }
  }
  // TRIM makes the width variable, so evalInto pads after the '|' to fill the 16 bytes (15 from
  // L_NAME plus one).
  const Expression trimmed = Expression::parse("TRIM(L_NAME) + '|'", fx.schema);
  std::string out(std::size_t(trimmed.width()), '?');
  trimmed.evalInto(fx.rec, out.data());
  EXPECT_EQ(out, W("éthier|         "));
}

TEST(Expr, KeysEncodeLikeTheCompoundIndex) {
  Fixture fx;
  // keyLength() bytes are filled by evalKey: text for character keys, 8 bytes for numbers and
  // dates, one byte for logicals.
  auto key = [&](const char* text) {
    const Expression e = Expression::parse(text, fx.schema);
    std::string k(std::size_t(e.keyLength()), '\0');
    e.evalKey(fx.rec, reinterpret_cast<unsigned char*>(k.data()));
    return k;
  };
  EXPECT_EQ(key("NO1"), "004783");
  EXPECT_EQ(key("DESCEND(NO1)"), "\xcf\xcf\xcb\xc8\xc7\xcc");
  EXPECT_EQ(key("DTOS(DATE_EXEC)+NO1"), "        004783");
  EXPECT_EQ(key("SEE_REQ"), std::string("\xc0\x14\0\0\0\0\0\0", 8));
  EXPECT_EQ(key("AMOUNT"), std::string("\x3f\xd6\xff\xff\xff\xff\xff\xff", 8));  // -12.5 inverted
  // An empty date is Julian day 0, which encodes as 0x80 followed by seven zero bytes.
  EXPECT_EQ(key("DATE_EXEC"), std::string("\x80\0\0\0\0\0\0\0", 8));
  std::string inverted = key("SEE_REQ");
  // DESCEND on a numeric key must give the bitwise inverse of the plain key, so it sorts in
  // reverse.
  for (char& ch : inverted) ch = char(~ch);
  EXPECT_EQ(key("DESCEND(SEE_REQ)"), inverted);
  EXPECT_EQ(key("RESOLUTION"), "T");
}

TEST(Expr, CopiesEvaluateIndependently) {
  Fixture fx;
  Expression a = Expression::parse("UPPER(TRIM(L_NAME)) + F_NAME", fx.schema);
  // b is a copy; after L_NAME changes, b must evaluate the new bytes, while first keeps the text
  // taken before the change.
  Expression b = a;
  const std::string first(a.evalText(fx.rec));
  fx.set("L_NAME", "zoé");
  EXPECT_EQ(b.evalText(fx.rec), W("ZOÉÉric           "));
  EXPECT_EQ(first, W("ÉTHIERÉric           "));
  Expression moved = std::move(b);
  EXPECT_EQ(moved.text(), "UPPER(TRIM(L_NAME)) + F_NAME");
  // A default Expression and a moved-from one both throw Error on eval instead of evaluating, and
  // the moved-from text is empty.
  EXPECT_THROW(Expression().eval(fx.rec), Error);
  EXPECT_THROW(b.eval(fx.rec), Error);  // moved from: empty, not a crash
  EXPECT_EQ(b.text(), "");
}

// The index fixtures were written by another engine: sorting our keys of each
// tag's expression (FOR clause applied) must give the stored tag order.
struct FixtureTable {
  // Schema rebuilt from the table header and each record's raw bytes, deletion byte included, so
  // field offsets starting at 1 line up.
  BasicSchema schema;
  std::vector<std::string> rows;
};

FixtureTable loadTable(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads a little-endian 16-bit value at byte o of the file.
  auto u16 = [&](std::size_t o) {
    return std::size_t(std::uint8_t(file[o])) | std::size_t(std::uint8_t(file[o + 1])) << 8;
  };
  // The record count is 32 bits at bytes 4 to 7, built from two 16-bit halves; header and record
  // lengths follow at bytes 8 and 10.
  const std::size_t count = u16(4) | u16(6) << 16;
  const std::size_t headerLen = u16(8), recLen = u16(10);
  std::vector<FieldInfo> fields;
  // Field descriptors are 32 bytes each from byte 32 until the '\r' that ends the header; the name
  // is up to 11 bytes ending at a NUL, with type at 11, width at 16 and decimals at 17.
  for (std::size_t o = 32; file[o] != '\r'; o += 32) {
    FieldInfo f;
    f.name = std::string(file.data() + o, strnlen(file.data() + o, 11));
    f.type = file[o + 11];
    f.width = std::uint8_t(file[o + 16]);
    f.decimals = std::uint8_t(file[o + 17]);
    fields.push_back(f);
  }
  // Descriptor offsets are not read; BasicSchema lays fields out in order from byte 1.
  FixtureTable t{BasicSchema(std::move(fields)), {}};
  // Records start right after the header, each recLen bytes long.
  for (std::size_t r = 0; r < count; ++r) t.rows.push_back(file.substr(headerLen + r * recLen, recLen));
  return t;
}

TEST(Expr, KeysSortInTheOrderOfAnotherEnginesTags) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  const QString dir = velm::testing::fixturesDir() + "/xbase/";
  for (const char* table : {"requests_vfp", "people_fox"}) {
    FixtureTable t = loadTable(dir + table + ".dbf");
    ASSERT_FALSE(t.rows.empty()) << table;
    std::ifstream tags((dir + table + ".tags.txt").toStdString());
    std::string line;
    int checked = 0;
    // Each line holds a tag name, key expression, FOR expression and flags, separated by tabs; an
    // empty FOR means every record is kept.
    while (std::getline(tags, line)) {
      std::stringstream ss(line);
      std::string name, keyText, forText, flags;
      std::getline(ss, name, '\t');
      std::getline(ss, keyText, '\t');
      std::getline(ss, forText, '\t');
      std::getline(ss, flags, '\t');
      SCOPED_TRACE(std::string(table) + " " + name);
      const Expression key = Expression::parse(keyText, t.schema);
      Expression cond;
      if (!forText.empty()) cond = Expression::parse(forText, t.schema);
      std::vector<std::pair<std::string, std::uint32_t>> keys;
      BufferRecord rec;
      for (std::size_t i = 0; i < t.rows.size(); ++i) {
        // Record numbers count from 1, matching the numbers in the order files.
        rec.reset(t.rows[i].data(), t.rows[i].size(), std::uint32_t(i + 1));
        if (!forText.empty() && !cond.matches(rec)) continue;
        std::string k(std::size_t(key.keyLength()), '\0');
        key.evalKey(rec, reinterpret_cast<unsigned char*>(k.data()));
        keys.emplace_back(std::move(k), std::uint32_t(i + 1));
      }
      // Pairs sort by key bytes and then by record number, so equal keys stay in record order.
      std::sort(keys.begin(), keys.end());
      // 'U' keeps only the first record for each key, the lowest record number after sorting.
      if (flags.find('U') != std::string::npos)
        keys.erase(std::unique(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.first == b.first; }),
                   keys.end());
      // 'D' reverses the whole list, so ties also end up in descending record order.
      if (flags.find('D') != std::string::npos) std::reverse(keys.begin(), keys.end());
      std::ifstream order((dir + table + ".order." + QString::fromStdString(name) + ".txt").toStdString());
      std::vector<std::uint32_t> expected;
      // The order file lists the expected record numbers separated by whitespace.
      for (std::uint32_t n; order >> n;) expected.push_back(n);
      std::vector<std::uint32_t> got;
      for (const auto& k : keys) got.push_back(k.second);
      EXPECT_EQ(got, expected);
      ++checked;
    }
    // At least four tags per table must be checked, so an empty or missing tags file fails.
    EXPECT_GE(checked, 4);
  }
}

}  // namespace
}  // namespace velm::xbase
