#pragma once
// The DBF file format: header and field descriptors, independent of any file.
// Everything here works on byte buffers so the reader can be fuzzed and used
// by tools without opening a table.
#include <QDate>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/coding.h"
#include "xbase/expr.h"

namespace velm::xbase {

// Version bytes written by this engine.
inline constexpr std::uint8_t kVersionVfp = 0x30;       // Visual FoxPro, 4-byte binary memo pointers
inline constexpr std::uint8_t kVersionFox2Memo = 0xF5;  // FoxPro 2.x with memo, 10-digit memo pointers
inline constexpr std::uint8_t kVersionDbase3 = 0x03;    // dBASE III / FoxPro without memo

// Header byte 28.
inline constexpr std::uint8_t kFlagStructuralIndex = 0x01;
inline constexpr std::uint8_t kFlagMemo = 0x02;

inline constexpr std::uint8_t kCodePage1252 = 0x03;
inline constexpr std::size_t kBacklinkSize = 263;

// Field descriptor flag: the value is stored in binary form (T, I, Y, B).
inline constexpr std::uint8_t kFieldFlagBinary = 0x04;

// A field as the table header describes it: name (upper case, at most 10
// characters), type, width, decimals, offset in the record, plus the
// descriptor's flag byte.
struct FieldDef : FieldInfo {
  std::uint8_t flags = 0;

  FieldDef() = default;
  FieldDef(std::string n, char t, int w, int d = 0) {
    name = std::move(n);
    type = t;
    width = w;
    decimals = d;
  }
};

// The kind of value a field holds, decided once per field from its type,
// width and the table version (B is a double in VFP tables, a memo elsewhere).
enum class FieldKind : std::uint8_t {
  Character,
  Date,      // "YYYYMMDD"
  DateTime,  // 4-byte Julian day + 4-byte milliseconds, little-endian
  Numeric,   // N and F: right-aligned decimal text
  Integer,   // 4-byte little-endian
  Currency,  // 8-byte little-endian, value * 10000
  Double,    // 8-byte little-endian IEEE
  Logical,
  Memo,        // text memo (M)
  BinaryMemo,  // G, W, P and B memos: content is not text
  Unknown,     // a type this engine does not interpret: bytes only
};

FieldKind fieldKind(char type, int width, std::uint8_t version);
bool isMemoKind(FieldKind k);

struct DbfHeader {
  std::uint8_t version = kVersionVfp;
  QDate lastUpdate;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t flags = 0;
  std::uint8_t codePage = 0;
  std::vector<FieldDef> fields;
  std::vector<FieldKind> kinds;  // parallel to fields

  bool hasMemoFields() const;
};

// Parses the fixed 32-byte header and the descriptors from the start of a
// file. Throws Error(Corrupt) with a readable message on a header no engine
// could have written (truncated, zero or inconsistent widths, overlapping
// offsets). `fileSize` lets the caller check lengths without reading more.
DbfHeader parseHeader(std::string_view bytes);
// How many bytes parseHeader needs at most for a header that declares
// `headerLength` (the first 32 bytes give it).
std::uint16_t declaredHeaderLength(std::string_view first32);

// Lays fields out (offsets, flags, record length) and checks names, types and
// widths for the given version. Throws Error(Invalid) on a bad definition.
void layoutFields(std::vector<FieldDef>& fields, std::uint8_t version);
// The complete header bytes (fixed part, descriptors, terminator, backlink).
std::string buildHeader(const DbfHeader& h);
// Writes year, month and day of `d` into bytes 1-3 (year - 1900).
void stampDate(char* header3, const QDate& d);
// Today, as header stamps give it: looked up at most once a second.
QDate today();
QDate readStampDate(const unsigned char* header3);

}  // namespace velm::xbase
