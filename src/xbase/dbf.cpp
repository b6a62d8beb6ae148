/*
 * Reads and writes the fixed header and field descriptors of DBF tables over byte buffers.
 * parseHeader checks the version byte, the 32-byte fixed part and each 32-byte descriptor, and
 * gives every field a FieldKind that later decoding switches on. layoutFields checks the fields a
 * caller defines for a new table and places them in the record. buildHeader then turns those
 * fields into the bytes written at the start of the file. Faults throw Error: Corrupt for bytes
 * read, Invalid for caller definitions.
 */
#include "xbase/dbf.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "platform/vlmfonctions.h"
#include "xbase/env.h"

namespace velm::xbase {

namespace {

// These are the three version bytes whose 8-wide B fields fieldKind reads as doubles; kVersionVfp
// is one of them.
bool isVfp(std::uint8_t version) { return version == 0x30 || version == 0x31 || version == 0x32; }

// Version bytes of the dBASE/FoxPro family; anything else is not a table.
bool knownVersion(std::uint8_t v) {
  switch (v) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xCB:
    case 0xE5:
    case 0xF5:
    case 0xFB:
      return true;
    default:
      return false;
  }
}

// Both are [[noreturn]], so a check such as `if (...) corrupt(...)` needs no return after it, and
// parsing stops at the first fault found.
[[noreturn]] void corrupt(const std::string& what) { throw Error(ErrorCode::Corrupt, what); }
[[noreturn]] void invalid(const std::string& what) { throw Error(ErrorCode::Invalid, what); }

// Fixed widths of the binary and fixed-size kinds; 0 when any width goes.
int fixedWidth(FieldKind k) {
  switch (k) {
    case FieldKind::Date:
    case FieldKind::DateTime:
    case FieldKind::Currency:
    case FieldKind::Double:
      return 8;
    case FieldKind::Integer:
      return 4;
    case FieldKind::Logical:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// Only B depends on width and version. A 'B' of width 8 in a kVersionVfp table is Double, while
// the same field in a kVersionFox2Memo table, or a 'B' of width 10 in any table, is BinaryMemo.
// Letters not listed become Unknown and are kept as raw bytes.
FieldKind fieldKind(char type, int width, std::uint8_t version) {
  switch (type) {
    case 'C':
      return FieldKind::Character;
    case 'D':
      return FieldKind::Date;
    case 'T':
      return FieldKind::DateTime;
    case 'N':
    case 'F':
      return FieldKind::Numeric;
    case 'I':
      return FieldKind::Integer;
    case 'Y':
      return FieldKind::Currency;
    case 'L':
      return FieldKind::Logical;
    case 'M':
      return FieldKind::Memo;
    case 'B':
      if (isVfp(version) && width == 8) return FieldKind::Double;
      return FieldKind::BinaryMemo;
    case 'G':
    case 'P':
    case 'W':
      return FieldKind::BinaryMemo;
    default:
      return FieldKind::Unknown;
  }
}

bool isMemoKind(FieldKind k) { return k == FieldKind::Memo || k == FieldKind::BinaryMemo; }

bool DbfHeader::hasMemoFields() const { return std::any_of(kinds.begin(), kinds.end(), isMemoKind); }

// The header length is the little-endian 16-bit value at bytes 8 and 9. A caller can read 32
// bytes, learn how many to read next, then hand them all to parseHeader.
std::uint16_t declaredHeaderLength(std::string_view first32) {
  if (first32.size() < 32) corrupt("truncated table header");
  return le16(first32.data() + 8);
}

QDate readStampDate(const unsigned char* b) {
  // Writers disagree on the year base (1900 or 2000); dates before 1980
  // cannot be a last-update stamp, so small values count from 2000.
  int year = b[0];
  year += year < 80 ? 2000 : 1900;
  return QDate(year, b[1], b[2]);  // invalid QDate when the bytes are nonsense
}

void stampDate(char* h, const QDate& d) {
  // The year is stored as an offset from 1900, clamped to one byte: 2024 gives 124, which
  // readStampDate reads back as 124 + 1900 = 2024.
  h[0] = static_cast<char>(std::clamp(d.year() - 1900, 0, 255));
  h[1] = static_cast<char>(d.month());
  h[2] = static_cast<char>(d.day());
}

// The date of header stamps. QDate::currentDate() consults the time-zone
// file on every call (a system call each time); a shared append stamps the
// header once per row, so the date is looked up at most once a second.
QDate today() {
  // thread_local keeps one cached date per thread, so the cache needs no lock; the invalid default
  // QDate forces the first lookup.
  thread_local QDate day;
  thread_local std::chrono::steady_clock::time_point next;
  const auto now = std::chrono::steady_clock::now();
  if (!day.isValid() || now >= next) {
    day = QDate::currentDate();
    next = now + std::chrono::seconds(1);
  }
  return day;
}

DbfHeader parseHeader(std::string_view bytes) {
  if (bytes.size() < 32) corrupt("truncated table header");
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  DbfHeader h;
  h.version = b[0];
  // Checked before anything else, so a file that is not a table is reported as such rather than as
  // some later inconsistency.
  if (!knownVersion(h.version)) corrupt("not a DBF table (version byte " + std::to_string(b[0]) + ")");
  h.lastUpdate = readStampDate(b + 1);
  h.recordCount = le32(b + 4);
  h.headerLength = le16(b + 8);
  h.recordLength = le16(b + 10);
  h.flags = b[28];
  h.codePage = b[29];
  // A header must hold the 32 fixed bytes and at least the one terminator byte, hence 33.
  if (h.headerLength < 33) corrupt("table header length " + std::to_string(h.headerLength) + " is too small");
  if (bytes.size() < h.headerLength) corrupt("truncated table header");
  if (h.recordLength < 1) corrupt("record length 0");

  std::set<std::string> names;
  // Field offsets start at 1: the first byte of each record belongs to no field, matching
  // buildHeader, which also counts 1 before the widths.
  int offset = 1;
  // Descriptors are 32 bytes each from byte 32. The loop ends at the 0x0D terminator that
  // buildHeader writes, or when the next descriptor would not fit inside the declared header
  // length.
  for (std::size_t pos = 32; pos + 32 <= h.headerLength && b[pos] != 0x0D; pos += 32) {
    const unsigned char* d = b + pos;
    FieldDef f;
    std::size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    // A name takes up to 11 bytes and ends at the first NUL. Trailing blanks are then dropped and
    // ASCII letters upper-cased, so lookups match names given in any case.
    f.name = platform::withoutTrailingBlanks(std::string_view(reinterpret_cast<const char*>(d), n));
    f.type = static_cast<char>(d[11]);
    f.width = d[16];
    f.decimals = d[17];
    f.flags = d[18];
    if (f.name.empty()) corrupt("field " + std::to_string(h.fields.size() + 1) + " has no name");
    for (char& c : f.name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (f.width == 0) corrupt("field " + f.name + " has width 0");
    f.offset = offset;
    offset += f.width;
    // Worked example: a record length of 10 with fields of widths 5 and 5 gives offsets 1 and 6
    // and ends at 11, which exceeds 10 and is rejected because the last field would run past the
    // record.
    if (offset > h.recordLength)
      corrupt("fields are wider than the record length " + std::to_string(h.recordLength));
    FieldKind k = fieldKind(f.type, f.width, h.version);
    // A binary field of an unexpected width is kept as plain bytes rather
    // than read past its end or misread.
    const int fixed = fixedWidth(k);
    // A 'D' field of width 10 expects 8 bytes, so it becomes Unknown. Memo pointers are accepted
    // only at 4 or 10 bytes, the two widths layoutFields writes.
    if (fixed && f.width != fixed) k = FieldKind::Unknown;
    if (isMemoKind(k) && f.width != 4 && f.width != 10) k = FieldKind::Unknown;
    names.insert(f.name);
    h.fields.push_back(std::move(f));
    h.kinds.push_back(k);
  }
  if (h.fields.empty()) corrupt("table has no fields");
  if (names.size() != h.fields.size()) {
    // Duplicate names: readable, but lookups by name find the first.
  }
  return h;
}

void layoutFields(std::vector<FieldDef>& fields, std::uint8_t version) {
  // Only the three versions this engine writes can be created; the version then decides which type
  // letters and which memo pointer width apply.
  if (version != kVersionVfp && version != kVersionFox2Memo && version != kVersionDbase3)
    invalid("cannot create tables of version " + std::to_string(version));
  if (fields.empty()) invalid("a table needs at least one field");
  if (fields.size() > 255) invalid("too many fields");
  std::set<std::string> names;
  int offset = 1;
  for (FieldDef& f : fields) {
    // Names and types are upper-cased in place before checking, so the caller's vector comes back
    // normalised. A name must start with a letter, hold only letters, digits or underscores, and
    // be at most 10 characters, the width buildHeader copies.
    for (char& c : f.name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (f.type >= 'a' && f.type <= 'z') f.type = static_cast<char>(f.type - 'a' + 'A');
    const bool nameOk = !f.name.empty() && f.name.size() <= 10 && f.name[0] >= 'A' && f.name[0] <= 'Z' &&
                        std::all_of(f.name.begin(), f.name.end(), [](char c) {
                          return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                        });
    if (!nameOk) invalid("bad field name \"" + f.name + "\"");
    // The set is checked after case folding, so "amount" and "AMOUNT" clash.
    if (!names.insert(f.name).second) invalid("field " + f.name + " is defined twice");

    const std::string allowed = version == kVersionVfp        ? "CDTNFIYBLMGW"
                                : version == kVersionFox2Memo ? "CDNFLMGB"
                                                              : "CDNFL";
    if (allowed.find(f.type) == std::string::npos)
      invalid("field " + f.name + ": type " + std::string(1, f.type) +
              " is not allowed in this table version");
    // B is a memo except in kVersionVfp tables, where it is an 8-byte double. kVersionVfp memo
    // pointers are 4 bytes wide, those of the other versions 10.
    const bool memo =
        f.type == 'M' || f.type == 'G' || f.type == 'W' || (f.type == 'B' && version != kVersionVfp);
    const int memoWidth = version == kVersionVfp ? 4 : 10;
    // Width 8 is passed so that fieldKind reads a kVersionVfp B as Double and fixedWidth gives 8.
    // For C, N and F, fixed is 0 and the caller's width is checked below instead.
    int fixed = memo ? memoWidth : fixedWidth(fieldKind(f.type, 8, version));
    if (fixed) {
      // A width of 0 means take the fixed width; any other width that differs from it is refused.
      if (f.width != 0 && f.width != fixed)
        invalid("field " + f.name + " of type " + std::string(1, f.type) + " must have width " +
                std::to_string(fixed));
      f.width = fixed;
      f.decimals = 0;
    } else if (f.type == 'C') {
      if (f.width < 1 || f.width > 254) invalid("field " + f.name + ": character width must be 1 to 254");
      f.decimals = 0;
    } else {  // N, F
      if (f.width < 1 || f.width > 20) invalid("field " + f.name + ": numeric width must be 1 to 20");
      // At least two positions are left beside the decimals: width 5 allows up to 3 decimals and
      // refuses 4.
      if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
        invalid("field " + f.name + ": too many decimals for its width");
    }
    f.flags = 0;
    if (version == kVersionVfp &&
        (f.type == 'T' || f.type == 'I' || f.type == 'Y' || f.type == 'B' || f.type == 'W'))
      f.flags = kFieldFlagBinary;
    f.offset = offset;
    offset += f.width;
  }
  // offset has counted the leading byte plus every width, so this bounds the whole record length
  // that buildHeader stores in 16 bits.
  if (offset > 65500) invalid("record too long");
}

std::string buildHeader(const DbfHeader& h) {
  const std::size_t n = h.fields.size();
  // Worked example: a kVersionVfp table of 2 fields needs 32 + 64 + 1 + 263 = 360 bytes, where 263
  // is kBacklinkSize. A kVersionFox2Memo table gets one extra byte; other versions get none.
  std::size_t len = 32 + 32 * n + 1;
  if (h.version == kVersionVfp)
    len += kBacklinkSize;
  else if (h.version == kVersionFox2Memo)
    len += 1;
  std::string out(len, '\0');
  out[0] = static_cast<char>(h.version);
  // An invalid lastUpdate stamps the current date instead.
  stampDate(out.data() + 1, h.lastUpdate.isValid() ? h.lastUpdate : QDate::currentDate());
  putLe32(out.data() + 4, h.recordCount);
  putLe16(out.data() + 8, static_cast<std::uint16_t>(len));
  // The record length is recomputed from the widths rather than taken from h.recordLength, so it
  // covers the fields written below.
  int recLen = 1;
  for (const auto& f : h.fields) recLen += f.width;
  putLe16(out.data() + 10, static_cast<std::uint16_t>(recLen));
  out[28] = static_cast<char>(h.flags);
  out[29] = static_cast<char>(h.codePage);
  for (std::size_t i = 0; i < n; ++i) {
    const FieldDef& f = h.fields[i];
    char* d = out.data() + 32 + 32 * i;
    // The descriptor starts zeroed, so a shorter name stays NUL-padded; at most 10 bytes are
    // copied, so byte 10 remains a NUL.
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = f.type;
    // Only kVersionVfp headers carry each field's record offset, at descriptor bytes 12 to 15.
    if (h.version == kVersionVfp) putLe32(d + 12, static_cast<std::uint32_t>(f.offset));
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    d[18] = static_cast<char>(f.flags);
  }
  // This is the terminator that parseHeader's descriptor loop stops at.
  out[32 + 32 * n] = 0x0D;
  return out;
}

}  // namespace velm::xbase
