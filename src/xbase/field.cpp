/*
 * Reads and writes single field values in place inside a fixed-width record buffer, one free
 * function per stored form. Text forms (N/F numbers, D dates, digit memo pointers) are parsed from
 * ASCII and written right-aligned with blank padding. Binary forms (T stamps, I, Y, B, 4-byte memo
 * pointers) are little-endian bytes. Readers never fail: bytes that do not parse give an empty
 * value (nullopt, 0, an invalid QDate), while putNumeric throws Overflow when a value cannot fit.
 * The Qt-typed readers and writers wrap the Julian-day forms, and putEmpty picks per field kind
 * the bytes a fresh record holds.
 */
#include "xbase/field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "xbase/env.h"

namespace velm::xbase::field {

// Trailing NULs are cut as well as blanks, so a field padded either way gives the same text; an
// all-padding field gives an empty view.
std::string_view rtrim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

// Only blanks are skipped at the front: a NUL there is kept, since only rtrim treats NUL as
// padding.
std::string_view trim(std::string_view s) {
  s = rtrim(s);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

bool isBlank(const char* p, int width) {
  for (int i = 0; i < width; ++i)
    if (p[i] != ' ') return false;
  return true;
}

// Skips leading blanks and NULs, then reads a sign, integer digits, a '.' or ',' fraction and an
// exponent, stopping at the first other byte, so "12.5abc " reads 12.5. It returns nullopt when no
// digit precedes that stop, as for "********" or a lone "-".
std::optional<double> numeric(const char* p, int width) {
  int i = 0;
  while (i < width && (p[i] == ' ' || p[i] == '\0')) ++i;
  if (i == width) return std::nullopt;
  bool neg = false;
  if (p[i] == '-' || p[i] == '+') neg = p[i++] == '-';
  // Up to 18 significant digits fit an int64 exactly; the division by an
  // exact power of ten then rounds once, as strtod would.
  std::int64_t mant = 0;
  int digits = 0, scale = 0;
  bool any = false;
  // Leading zeros keep mant at 0, so digits counts only significant ones; past 18, further integer
  // digits only raise scale. For "12.50": mant becomes 1250 with scale -2, giving 1250 / 100 =
  // 12.5.
  for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i, any = true)
    if (digits < 18)
      mant = mant * 10 + (p[i] - '0'), digits += mant != 0;
    else
      ++scale;
  if (i < width && (p[i] == '.' || p[i] == ',')) {
    // Fraction digits beyond the 18th significant one are dropped without moving scale, as they
    // lie below the precision held.
    for (++i; i < width && p[i] >= '0' && p[i] <= '9'; ++i, any = true)
      if (digits < 18) mant = mant * 10 + (p[i] - '0'), digits += mant != 0, --scale;
  }
  if (!any) return std::nullopt;
  // For "1.5e3", mant 15 and scale -1 become scale 2, giving 1500. An 'e' without digits is
  // ignored, and the exponent is capped at 400 so it cannot overflow an int.
  if (i < width && (p[i] == 'e' || p[i] == 'E')) {
    int j = i + 1, e = 0;
    bool eneg = false;
    if (j < width && (p[j] == '-' || p[j] == '+')) eneg = p[j++] == '-';
    bool edig = false;
    for (; j < width && p[j] >= '0' && p[j] <= '9'; ++j, edig = true)
      e = std::min(e * 10 + (p[j] - '0'), 400);
    if (edig) scale += eneg ? -e : e;
  }
  // Powers of ten up to 1e22 are exact doubles, so scaling by them rounds once; larger scales fall
  // back to std::pow.
  static const double kPow[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double v = static_cast<double>(mant);
  if (scale < 0)
    v = scale >= -22 ? v / kPow[-scale] : v / std::pow(10.0, -scale);
  else if (scale > 0)
    v = scale <= 22 ? v * kPow[scale] : v * std::pow(10.0, scale);
  return neg ? -v : v;
}

// Expects exactly 8 ASCII digits as YYYYMMDD: any blank, dash or other byte, or a year of 0000,
// gives 0. Otherwise the year, month and day are passed to julianDay as they stand.
std::int64_t date(const char* p) {
  int n[8];
  for (int i = 0; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') return 0;
    n[i] = p[i] - '0';
  }
  const int y = n[0] * 1000 + n[1] * 100 + n[2] * 10 + n[3];
  const int m = n[4] * 10 + n[5];
  const int d = n[6] * 10 + n[7];
  if (y == 0) return 0;
  return julianDay(y, m, d);
}

QDate qdate(const char* p) {
  const std::int64_t j = date(p);
  return j ? QDate::fromJulianDay(j) : QDate();
}

// The first 4 bytes are the Julian day and the next 4 the milliseconds, both little-endian. A day
// outside 1..kMaxJulian gives {0, 0}, and milliseconds are clamped into the day, so a stored -1
// reads as 0.
Stamp dateTime(const char* p) {
  const auto julian = static_cast<std::int32_t>(le32(p));
  if (julian <= 0 || julian > kMaxJulian) return {};
  return {julian, std::clamp(static_cast<std::int32_t>(le32(p + 4)), 0, kMillisPerDay - 1)};
}

QDateTime qdateTime(const char* p) {
  const Stamp s = dateTime(p);
  if (s.julian == 0) return {};
  return QDateTime(QDate::fromJulianDay(s.julian), QTime::fromMSecsSinceStartOfDay(s.ms));
}

// Assembles the 8 bytes from the most significant (p[7]) down; the signed cast gives two's
// complement, so the bytes of -50000 read back as -50000, that is -5.0000.
std::int64_t currencyRaw(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return static_cast<std::int64_t>(v);
}

double dbl(const char* p) {
  double v;
  std::memcpy(&v, p, 8);  // little-endian host
  return v;
}

bool logical(const char* p) { return *p == 'T' || *p == 't' || *p == 'Y' || *p == 'y'; }

// Width 4 is a binary block number. Otherwise leading blanks or NULs are skipped, digits are read
// up to the first blank after them, and any other byte or a value above 32 bits gives 0 (no memo).
std::uint32_t memoBlock(const char* p, int width) {
  if (width == 4) return le32(p);
  std::uint64_t v = 0;
  bool any = false;
  for (int i = 0; i < width; ++i) {
    if (p[i] == ' ' || p[i] == '\0') {
      if (any) break;
      continue;
    }
    if (p[i] < '0' || p[i] > '9') return 0;
    v = v * 10 + (p[i] - '0');
    if (v > 0xFFFFFFFFu) return 0;
    any = true;
  }
  return static_cast<std::uint32_t>(v);
}

// Longer text is cut at width and shorter text is filled with blanks, so all width bytes are
// always written.
void putText(char* p, int width, std::string_view bytes) {
  const std::size_t n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(width));
  std::memcpy(p, bytes.data(), n);
  std::memset(p + n, ' ', static_cast<std::size_t>(width) - n);
}

// NaN and infinities always throw. With no decimals and a magnitude below 1e15, the value is
// rounded half away from zero by llround and written right-aligned, so 42 in width 5 becomes "
// 42". A number too wide for that path falls through to snprintf, which then throws with the
// formatted text.
void putNumeric(char* p, int width, int decimals, double value) {
  if (!std::isfinite(value)) throw Error(ErrorCode::Overflow, "not a number");
  // Whole numbers without decimals are the common case (states, counters):
  // format them without printf.
  if (decimals == 0 && std::fabs(value) < 1e15) {
    const auto v = static_cast<std::int64_t>(std::llround(value));
    char digits[24];
    int n = 0;
    // The n == 0 test makes zero write "0"; negating in unsigned arithmetic avoids overflow of the
    // most negative value.
    for (std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
         n == 0 || u; u /= 10)
      digits[n++] = static_cast<char>('0' + u % 10);
    if (v < 0) digits[n++] = '-';
    if (n <= width) {
      std::memset(p, ' ', static_cast<std::size_t>(width - n));
      for (int i = 0; i < n; ++i) p[width - 1 - i] = digits[i];
      return;
    }
  }
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  if (n > 0 && std::strcmp(buf, "-0") == 0) n = std::snprintf(buf, sizeof buf, "0");
  // A negative value that rounds to all zeros, such as -0.004 with 2 decimals giving "-0.00", is
  // rewritten as "0.00".
  if (decimals > 0 && n > 0 && buf[0] == '-') {
    bool zero = true;
    for (int i = 1; i < n; ++i)
      if (buf[i] != '0' && buf[i] != '.') zero = false;
    if (zero) n = std::snprintf(buf, sizeof buf, "%.*f", decimals, 0.0);
  }
  // The text must fit whole: 123456.789 with 2 decimals is "123456.79", 9 characters, which throws
  // for width 8.
  if (n < 0 || n > width)
    throw Error(ErrorCode::Overflow,
                "value " + std::string(buf) + " does not fit a field of width " + std::to_string(width));
  std::memset(p, ' ', static_cast<std::size_t>(width - n));
  std::memcpy(p + (width - n), buf, static_cast<std::size_t>(n));
}

void putBlank(char* p, int width) { std::memset(p, ' ', static_cast<std::size_t>(width)); }

// Zero or a negative day writes 8 blanks, which date reads back as 0.
void putDate(char* p, std::int64_t julian) {
  if (julian <= 0) return putBlank(p, 8);
  putDate(p, QDate::fromJulianDay(julian));
}

// Only years 1..9999 fit the four digits of YYYYMMDD; other dates write blanks. buf leaves room
// for snprintf's terminating NUL, and only the 8 digits are copied.
void putDate(char* p, const QDate& d) {
  if (!d.isValid() || d.year() < 1 || d.year() > 9999) return putBlank(p, 8);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
  std::memcpy(p, buf, 8);
}

// Written as given, with no range check or clamping; dateTime applies those when the bytes are
// read.
void putDateTime(char* p, Stamp s) {
  putLe32(p, static_cast<std::uint32_t>(s.julian));
  putLe32(p + 4, static_cast<std::uint32_t>(s.ms));
}

// An invalid QDateTime writes {0, 0}, which dateTime reads as the empty stamp.
void putDateTime(char* p, const QDateTime& dt) {
  Stamp s;
  if (dt.isValid()) {
    s.julian = static_cast<std::int32_t>(dt.date().toJulianDay());
    s.ms = dt.time().msecsSinceStartOfDay();
  }
  putDateTime(p, s);
}

void putInteger(char* p, std::int32_t v) { putLe32(p, static_cast<std::uint32_t>(v)); }

// Least significant byte first, the reverse of currencyRaw's assembly.
void putCurrencyRaw(char* p, std::int64_t v) {
  auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i, u >>= 8) p[i] = static_cast<char>(u & 0xFF);
}

void putDouble(char* p, double v) { std::memcpy(p, &v, 8); }

void putLogical(char* p, bool v) { *p = v ? 'T' : 'F'; }

// Block 0 in a digit field writes blanks, which memoBlock reads back as 0; other blocks are
// right-aligned decimal, "%*u" filling all width bytes.
void putMemoBlock(char* p, int width, std::uint32_t block) {
  if (width == 4) return putLe32(p, block);
  if (block == 0) return putBlank(p, width);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*u", width, block);
  std::memcpy(p, buf, static_cast<std::size_t>(width));
}

// Binary kinds (date-time, integer, currency, double) get all zero bytes, which read as 0 and as
// the empty stamp. Memo pointers get putMemoBlock's form of block 0, and every other kind is
// blanked.
void putEmpty(char* p, const FieldDef& f, FieldKind k) {
  switch (k) {
    case FieldKind::DateTime:
    case FieldKind::Integer:
    case FieldKind::Currency:
    case FieldKind::Double:
      std::memset(p, 0, static_cast<std::size_t>(f.width));
      break;
    case FieldKind::Memo:
    case FieldKind::BinaryMemo:
      putMemoBlock(p, f.width, 0);
      break;
    default:
      putBlank(p, f.width);
  }
}

}  // namespace velm::xbase::field
