#pragma once
// Reading and writing single field values in a record buffer. Every decoding
// rule of the stored forms lives here, so the record layer, the dump tool and
// the expression engine agree byte for byte.
//
// Lenient readings (damaged or foreign files never make a read fail):
//  - N/F: blanks read as "no value"; otherwise the longest leading number
//    (sign, digits, point, exponent) after leading blanks; text that starts
//    with no number at all (garbage, the "*****" of an overflow) reads as no
//    value. A comma reads as the decimal point: no xBase writer puts digit
//    grouping into a field, but writers formatting with a French locale do
//    store "12,5", and reading it as 12 would lose the fraction silently.
//  - D: anything but 8 digits forming a real date reads as the empty date.
//  - T: a day outside 0001-01-01 .. 9999-12-31 reads as empty; milliseconds
//    are clamped to the day (0 .. 86,399,999). Writers that compute the time
//    from a fraction of a day round 23:59:59.9996 up to 86,400,000: clamping
//    keeps that stamp on its own day, within a millisecond of what was meant.
//  - L: T t Y y are true, everything else (F, N, blank, ?) false.
//  - memo pointers: blanks or non-digits read as "no memo".
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <cstdint>
#include <optional>
#include <string_view>

#include "xbase/dbf.h"

namespace velm::xbase::field {

std::string_view rtrim(std::string_view s);
std::string_view trim(std::string_view s);
bool isBlank(const char* p, int width);

std::optional<double> numeric(const char* p, int width);
// Julian day of a D field, 0 when empty or not a date.
std::int64_t date(const char* p);
QDate qdate(const char* p);
struct Stamp {
  std::int32_t julian = 0;  // 0 = empty
  std::int32_t ms = 0;      // milliseconds since midnight
};
// Read leniently as above: {0, 0} when empty or out of range.
Stamp dateTime(const char* p);
QDateTime qdateTime(const char* p);
inline std::int32_t integer(const char* p) { return static_cast<std::int32_t>(le32(p)); }
std::int64_t currencyRaw(const char* p);  // value * 10000
double dbl(const char* p);
bool logical(const char* p);
// The block number a memo pointer field holds (4-byte binary or 10 digits), 0 for none.
std::uint32_t memoBlock(const char* p, int width);

// Setters. Text is copied and blank-padded, cut at the width (as xBase does).
void putText(char* p, int width, std::string_view bytes);
// Throws Error(Overflow) when the value does not fit width and decimals.
void putNumeric(char* p, int width, int decimals, double value);
void putBlank(char* p, int width);
void putDate(char* p, std::int64_t julian);  // 0 = empty
void putDate(char* p, const QDate& d);
void putDateTime(char* p, Stamp s);
void putDateTime(char* p, const QDateTime& dt);
void putInteger(char* p, std::int32_t v);
void putCurrencyRaw(char* p, std::int64_t v);
void putDouble(char* p, double v);
void putLogical(char* p, bool v);
void putMemoBlock(char* p, int width, std::uint32_t block);

// The empty value of a field as a fresh record holds it.
void putEmpty(char* p, const FieldDef& f, FieldKind k);

}  // namespace velm::xbase::field
