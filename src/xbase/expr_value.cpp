// Values, calendar arithmetic and field decoding shared by expressions and
// the table code.
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/cp1252.h"
#include "xbase/expr.h"
#include "xbase/field.h"

namespace velm::xbase {

// "?" only for a value outside the five enumerators.
const char* typeName(Type type) {
  switch (type) {
    case Type::Character:
      return "character";
    case Type::Numeric:
      return "numeric";
    case Type::Date:
      return "date";
    case Type::DateTime:
      return "date-time";
    case Type::Logical:
      return "logical";
  }
  return "?";
}

Value Value::character(std::string bytes) {
  Value v;
  v.type = Type::Character;
  v.text = std::move(bytes);
  return v;
}
Value Value::numeric(double n) {
  Value v;
  v.type = Type::Numeric;
  v.number = n;
  return v;
}
Value Value::date(std::int32_t julian) {
  Value v;
  v.type = Type::Date;
  v.julian = julian;
  return v;
}
Value Value::dateTime(std::int32_t julian, std::int32_t millis) {
  Value v;
  v.type = Type::DateTime;
  v.julian = julian;
  // An empty date forces the time to 0, so empty stamps compare equal whatever their time bytes
  // held.
  v.millis = julian == 0 ? 0 : millis;
  return v;
}
Value Value::boolean(bool b) {
  Value v;
  v.type = Type::Logical;
  v.logical = b;
  return v;
}

namespace {
// Gregorian rule: 1900 is not a leap year, 2000 is.
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The table is indexed by m - 1, so m must be 1 to 12; julianDay checks the month before calling
  // this.
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}
}  // namespace

std::int32_t julianDay(int year, int month, int day) {
  // Any out-of-range or impossible date gives 0, the empty date; 2023-02-29 therefore returns 0.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
    return 0;
  // March-based months put February last; for 2000-01-01, a = 1, y = 6799, m = 10, and the sum
  // gives 2451545.
  const int a = (14 - month) / 12;
  const std::int64_t y = std::int64_t(year) + 4800 - a;
  const int m = month + 12 * a - 3;
  return static_cast<std::int32_t>(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

void civilDate(std::int32_t julian, int* year, int* month, int* day) {
  // Zero or out-of-range day numbers give 0/0/0; otherwise this inverts julianDay, so 2451545
  // gives 2000-01-01.
  if (julian <= 0 || julian > kMaxJulian) {
    *year = *month = *day = 0;
    return;
  }
  const std::int64_t a = std::int64_t(julian) + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

// ---------------------------------------------------------------- fields

bool isMemoField(const FieldInfo& f) {
  // A 'B' field is a stored double only when 8 bytes wide; other widths are treated as memo.
  switch (f.type) {
    case 'M':
    case 'G':
    case 'W':
    case 'P':
      return true;
    case 'B':
      return f.width != 8;
    default:
      return false;
  }
}

Type valueTypeOf(const FieldInfo& f) {
  switch (f.type) {
    case 'D':
      return Type::Date;
    case 'T':
      return Type::DateTime;
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
      return Type::Numeric;
    case 'B':
      // Keeps 'B' consistent with isMemoField: width 8 is numeric, other widths are memo text.
      return f.width == 8 ? Type::Numeric : Type::Character;
    case 'L':
      return Type::Logical;
    default:
      return Type::Character;
  }
}

namespace {
double pow10(int n) {
  // Powers 10^0 to 10^22; callers must keep n in that range, as parseNumber does by checking frac.
  static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return table[n];
}
}  // namespace

double parseNumber(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\0')) ++i;
  const std::size_t start = i;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  std::uint64_t mant = 0;
  int digits = 0, frac = 0;
  bool any = false;
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, any = true) {
    // Up to 18 significant digits fit in the 64-bit mantissa; leading zeros do not count, since
    // digits grows only once mant is nonzero.
    if (digits < 18) {
      mant = mant * 10 + (s[i] - '0');
      if (mant) ++digits;
    } else {
      // Marks the number as too long for the exact path without changing mant.
      digits = 99;  // too many digits for the exact path
    }
  }
  if (i < n && s[i] == '.') {
    for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i, any = true) {
      if (digits < 18) {
        mant = mant * 10 + (s[i] - '0');
        if (mant) ++digits;
        ++frac;
      } else {
        digits = 99;
      }
    }
  }
  // No digit at all gives 0, so "abc", "-" and blanks read as 0; otherwise parsing stops at the
  // first character that is not part of the number, so " 1x2 " gives 1.
  if (!any) return 0;
  // An 'e' counts as an exponent only if a character follows it.
  const bool exponent = i + 1 < n && (s[i] == 'e' || s[i] == 'E');
  // Up to 15 digits and 10^22 are exact doubles, so one division rounds once: "-12.50" gives 1250
  // / 100, then the sign.
  if (digits <= 15 && frac <= 22 && !exponent) {
    // Exact: both operands are representable, so the division rounds once.
    const double v = double(mant) / pow10(frac);
    return neg ? -v : v;
  }
  // Rare (long or exponent forms): let the library round correctly.
  std::size_t from = start;
  // std::from_chars does not accept a leading '+', so it is skipped; a '-' is left for the library
  // to read.
  if (from < n && s[from] == '+') ++from;
  double v = 0;
  auto r = std::from_chars(s.data() + from, s.data() + n, v);
  // Any library failure, out of range included, reads as 0.
  if (r.ec != std::errc()) {
    if (r.ec == std::errc::result_out_of_range) return 0;
    return 0;
  }
  return v;
}

std::int32_t parseDtos(std::string_view s) {
  // The first eight characters must all be digits; julianDay then rejects impossible dates, so
  // "20230229" gives 0.
  if (s.size() < 8) return 0;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v[i] = s[i] - '0';
  }
  return julianDay(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

// Every stored form is decoded by field.h, the same code the rows use: a
// filter or an index key sees exactly the value a row shows.
double readNumber(const FieldInfo& f, const char* record) {
  const char* p = record + f.offset;
  switch (f.type) {
    case 'N':
    case 'F':
      // A field too narrow for its type reads as 0 instead of reading past it.
      return f.width > 0 ? field::numeric(p, f.width).value_or(0) : 0;
    case 'I':
      return f.width >= 4 ? field::integer(p) : 0;
    case 'Y':
      // Currency is an integer scaled by 10000: a raw 10000 reads as 1.
      return f.width >= 8 ? static_cast<double>(field::currencyRaw(p)) / 10000.0 : 0;
    case 'B':
      return f.width == 8 ? field::dbl(p) : 0;
    default:
      return 0;
  }
}

std::int32_t readDate(const FieldInfo& f, const char* record) {
  return f.type == 'D' && f.width >= 8 ? static_cast<std::int32_t>(field::date(record + f.offset)) : 0;
}

DateTime readDateTime(const FieldInfo& f, const char* record) {
  // Any other type or a short field gives an empty DateTime.
  if (f.type != 'T' || f.width < 8) return {};
  const field::Stamp s = field::dateTime(record + f.offset);
  return {s.julian, s.ms};
}

bool readLogical(const FieldInfo& f, const char* record) {
  return f.type == 'L' && f.width >= 1 && field::logical(record + f.offset);
}

Value readField(const FieldInfo& f, const char* record) {
  switch (valueTypeOf(f)) {
    case Type::Date:
      return Value::date(readDate(f, record));
    case Type::DateTime: {
      const DateTime t = readDateTime(f, record);
      return Value::dateTime(t.julian, t.millis);
    }
    case Type::Numeric:
      return Value::numeric(readNumber(f, record));
    case Type::Logical:
      return Value::boolean(readLogical(f, record));
    case Type::Character:
      break;
  }
  // A memo slot in the record does not hold the text, so this form returns empty text; the Record
  // overload fetches it.
  if (isMemoField(f)) return Value::character({});
  return Value::character(std::string(record + f.offset, std::size_t(std::max(f.width, 0))));
}

Value readField(const Schema& schema, int index, const Record& rec) {
  const FieldInfo& f = schema.field(index);
  if (isMemoField(f)) return Value::character(rec.memo(index));
  // Offsets and widths are checked against the record size before decoding: DATEREQ ending at byte
  // 64 in a 10-byte record throws.
  if (f.offset < 0 || f.width < 0 || std::size_t(f.offset) + std::size_t(f.width) > rec.size())
    throw Error(ErrorCode::Invalid, "field " + f.name + " lies outside the record");
  return readField(f, rec.data());
}

// ---------------------------------------------------------------- schema

int Schema::findField(std::string_view name) const {
  // Returns the first field whose name has the same length and the same bytes after cp1252
  // upper-casing, or -1; a prefix such as "no" never matches "NO1".
  const int n = fieldCount();
  for (int i = 0; i < n; ++i) {
    const std::string& fn = field(i).name;
    if (fn.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < fn.size() && same; ++k)
      same = cp1252::upper(static_cast<unsigned char>(fn[k])) ==
             cp1252::upper(static_cast<unsigned char>(name[k]));
    if (same) return i;
  }
  return -1;
}

BasicSchema::BasicSchema(std::vector<FieldInfo> fields, bool keepOffsets) : fields_(std::move(fields)) {
  // Fields are laid out from byte 1 unless keepOffsets is set; the record length is the furthest
  // field end, so NO1(6) then DATEREQ(8) gives 15.
  int off = 1;
  for (auto& f : fields_) {
    if (!keepOffsets) f.offset = off;
    off = std::max(off, f.offset + f.width);
  }
  length_ = off;
}

void BufferRecord::setMemo(int field, std::string text) {
  // Keeps at most one entry per field: a second call replaces the text.
  for (auto& m : memos_) {
    if (m.first == field) {
      m.second = std::move(text);
      return;
    }
  }
  memos_.emplace_back(field, std::move(text));
}

std::string BufferRecord::memo(int field) const {
  // A field with no memo set reads as empty text.
  for (const auto& m : memos_)
    if (m.first == field) return m.second;
  return {};
}

// ---------------------------------------------------------------- keys

void encodeNumericKey(double value, unsigned char* out) {
  // -0 compares equal to 0, so the assignment stores +0 and both encode alike.
  if (value == 0) value = 0;  // -0 indexes as 0
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // Flipping the sign bit lifts non-negative values above negatives; inverting every bit of a
  // negative makes larger magnitudes sort lower, so 0 gives 0x80 followed by zeros.
  if (value >= 0 || std::isnan(value))
    bits ^= 0x8000000000000000ull;
  else
    bits = ~bits;
  // Bytes are written most significant first, so memcmp order matches numeric order.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
}

}  // namespace velm::xbase
