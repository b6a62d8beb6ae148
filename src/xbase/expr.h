#pragma once
// dBASE expressions over table records: the values they compute, the record
// interface a table offers them, and the compiled expression itself.
//
// Text is Windows-1252 bytes held in std::string / std::string_view, never
// QString: keys and filters compare bytes, and a record's bytes are read
// without any conversion.
//
// Index builds and filtered scans evaluate an expression millions of times,
// so parse() resolves every field to its offset once and builds a typed tree
// whose nodes keep their own scratch buffers: evaluating a simple expression
// allocates nothing. The price is that one Expression must not be evaluated
// by two threads at once (copy it per thread; copies are independent).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/env.h"

namespace velm::xbase {

// ---------------------------------------------------------------- values

enum class Type : std::uint8_t { Character, Numeric, Date, DateTime, Logical };
const char* typeName(Type type);

// Dates are Julian day numbers (QDate::toJulianDay; 2000-01-01 = 2451545),
// 0 meaning the empty date. A date-time adds milliseconds since midnight.
struct DateTime {
  std::int32_t julian = 0;
  std::int32_t millis = 0;
  bool operator==(const DateTime&) const = default;
};

struct Value {
  Type type = Type::Logical;
  bool logical = false;
  double number = 0;        // Numeric
  std::int32_t julian = 0;  // Date and DateTime
  std::int32_t millis = 0;  // DateTime
  std::string text;         // Character (cp1252 bytes)

  static Value character(std::string bytes);
  static Value numeric(double n);
  static Value date(std::int32_t julian);
  static Value dateTime(std::int32_t julian, std::int32_t millis);
  static Value boolean(bool b);
  bool operator==(const Value&) const = default;
};

// Calendar helpers (proleptic Gregorian, as QDate). julianDay() gives 0 for
// an impossible date; civilDate() of 0 gives 0/0/0.
std::int32_t julianDay(int year, int month, int day);
inline constexpr std::int32_t kMaxJulian = 5373484;  // 9999-12-31
inline constexpr std::int32_t kMillisPerDay = 86400000;
void civilDate(std::int32_t julian, int* year, int* month, int* day);

// ---------------------------------------------------------------- records

// One field of a table as the record buffer holds it.
struct FieldInfo {
  std::string name;  // as stored in the header (upper case by convention)
  char type = 'C';   // C D T N F I L Y B M G W (B with width 8 is a double,
                     // otherwise a memo pointer; P is a memo too)
  int width = 0;
  int decimals = 0;
  int offset = 0;  // from the start of the record (byte 0 is the deletion flag)
};

// How an expression sees a field of a given header type.
Type valueTypeOf(const FieldInfo& field);
bool isMemoField(const FieldInfo& field);

// The layout of a table's records. Tables implement it; BasicSchema below is
// a ready one built from a field list.
class Schema {
 public:
  virtual ~Schema() = default;
  virtual int fieldCount() const = 0;
  virtual const FieldInfo& field(int index) const = 0;
  // Bytes per record, deletion flag included.
  virtual int recordLength() const = 0;
  // Case-insensitive (ASCII and cp1252 letters); -1 when absent.
  virtual int findField(std::string_view name) const;
};

// The current record as an expression reads it.
class Record {
 public:
  virtual ~Record() = default;
  // The raw record: byte 0 is '*' when deleted, ' ' otherwise. At least
  // size() bytes are readable.
  virtual const char* data() const = 0;
  virtual std::size_t size() const = 0;
  virtual std::uint32_t recno() const = 0;
  // The text of memo field `field` (an index into the Schema); empty when
  // the record has none. May throw Error(Corrupt).
  virtual std::string memo(int field) const = 0;
};

// Reading a field's value from the raw record bytes, decoded by the same
// rules as a table row's accessors (field.h). Lenient, never reads outside
// [offset, offset + width) of the field, never throws:
//   C            raw bytes, blanks kept
//   N F          leading blanks, sign, digits, point or comma, digits,
//                exponent; blank or no number at all ("*****") reads as 0
//   D            "YYYYMMDD"; blanks or an impossible date read as empty (0)
//   T            4-byte LE Julian day + 4-byte LE milliseconds; a day <= 0
//                or > 9999-12-31 reads as empty, milliseconds are clamped
//                to 0 .. 86,399,999
//   I            4-byte LE signed
//   L            T t Y y are true, anything else false
//   Y            8-byte LE int64 / 10000
//   B (width 8)  8-byte LE double
//   memo types   empty Character (the table reads the memo text)
// `record` must hold field.offset + field.width bytes.
Value readField(const FieldInfo& field, const char* record);
// As readField, but memo fields are read through rec.memo().
Value readField(const Schema& schema, int index, const Record& rec);
// The parts of readField for one value type, without building a Value (0,
// the empty date or false for a field of another type).
double readNumber(const FieldInfo& field, const char* record);
std::int32_t readDate(const FieldInfo& field, const char* record);
DateTime readDateTime(const FieldInfo& field, const char* record);
bool readLogical(const FieldInfo& field, const char* record);

// Lenient readers of typed text, for VAL(), CTOD() and number literals. Text
// is not a stored field: as VAL() does, a number ends at a comma here.
double parseNumber(std::string_view text);
std::int32_t parseDtos(std::string_view yyyymmdd);  // 0 when blank/invalid

// A Schema built from a list of fields; offsets are computed from the widths
// (starting at 1, after the deletion flag) unless `keepOffsets`.
class BasicSchema : public Schema {
 public:
  BasicSchema() = default;
  explicit BasicSchema(std::vector<FieldInfo> fields, bool keepOffsets = false);
  int fieldCount() const override { return static_cast<int>(fields_.size()); }
  const FieldInfo& field(int index) const override { return fields_[index]; }
  int recordLength() const override { return length_; }

 private:
  std::vector<FieldInfo> fields_;
  int length_ = 1;
};

// A Record over a caller-owned buffer (in-memory sets, tests, benchmarks).
// Memo texts, when any, are kept per field index.
class BufferRecord : public Record {
 public:
  BufferRecord() = default;
  BufferRecord(const char* data, std::size_t size, std::uint32_t recno = 1)
      : data_(data), size_(size), recno_(recno) {}
  void reset(const char* data, std::size_t size, std::uint32_t recno) {
    data_ = data;
    size_ = size;
    recno_ = recno;
  }
  void setMemo(int field, std::string text);
  const char* data() const override { return data_; }
  std::size_t size() const override { return size_; }
  std::uint32_t recno() const override { return recno_; }
  std::string memo(int field) const override;

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::uint32_t recno_ = 0;
  std::vector<std::pair<int, std::string>> memos_;
};

// ---------------------------------------------------------------- conditions

// Anything that accepts or rejects a record: a parsed logical Expression or a
// Predicate (predicate.h). Datasets and index FOR clauses take either.
class Condition {
 public:
  virtual ~Condition() = default;
  virtual bool matches(const Record& rec) const = 0;
};

// ---------------------------------------------------------------- expressions

// A parse error: the message names the 1-based position, and position()
// gives it (0-based byte offset into the text).
class ExprError : public Error {
 public:
  ExprError(const std::string& message, int position)
      : Error(ErrorCode::Invalid, message), position_(position) {}
  int position() const { return position_; }

 private:
  int position_;
};

namespace expr_detail {
struct Node;
struct Program;
}  // namespace expr_detail

class Expression : public Condition {
 public:
  Expression();
  ~Expression() override;
  Expression(const Expression& other);
  Expression& operator=(const Expression& other);
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  // Throws ExprError (unknown name, syntax, wrong argument types: every type
  // error is found here, never during evaluation).
  static Expression parse(std::string_view text, const Schema& schema);

  const std::string& text() const;
  Type type() const;
  // Character results: the width every value is padded or cut to by
  // evalInto() and evalKey() (the key length): exact when fixed(), else an
  // upper bound (TRIM(), IIF() of different widths...). -1 when there is no
  // bound (memo text, REPLICATE() with a computed count).
  int width() const;
  bool fixedWidth() const;

  // Evaluation. `rec` must come from a table with the parse-time schema;
  // a record shorter than the fields need throws Error(Invalid). Runtime
  // faults (division by zero, a memo read failing) throw Error too.
  Value eval(const Record& rec) const;
  // Logical results only (throws Error(Invalid) otherwise).
  bool matches(const Record& rec) const override;
  // Numeric results as a double; Date as its Julian day; DateTime as
  // julian + millis / 86400000.
  double evalNumber(const Record& rec) const;
  // Character results: the value, valid until the next evaluation.
  std::string_view evalText(const Record& rec) const;
  // Character results: exactly width() bytes, blank padded or cut.
  void evalInto(const Record& rec, char* out) const;

  // Index keys in the compound-index encoding, keyLength() bytes:
  //   Character  the value blank padded to width()
  //   Numeric, Date (Julian day, empty = 0), DateTime (julian +
  //              millis/86400000)  8-byte big-endian IEEE double, sign bit
  //              flipped when >= 0, all bytes inverted when < 0
  //   Logical    one byte 'T' or 'F'
  // DESCEND(x) at the top inverts every byte of x's key (for characters this
  // is the 255 - b of the function itself).
  int keyLength() const;
  void evalKey(const Record& rec, unsigned char* out) const;

 private:
  const expr_detail::Program& prog() const;
  std::unique_ptr<expr_detail::Program> program_;
};

// The 8-byte key of a number (see evalKey), for seeks.
void encodeNumericKey(double value, unsigned char* out);

}  // namespace velm::xbase
