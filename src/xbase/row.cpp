// A record as bytes in its table's layout, read and set field by field
// (RowView, Row, declared in table.h). What reaches the files, and when, is
// the table's (table.cpp).
#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp1252.h"
#include "xbase/table.h"

namespace velm::xbase {

namespace {

// Never returns: a setter that calls it needs no return after it. The error names the field and
// has the code Invalid.
[[noreturn]] void wrongKind(const Table& t, int f, const char* what) {
  throw Error(ErrorCode::Invalid, "field " + t.field(f).name + " cannot hold " + what);
}

}  // namespace

// ---------------------------------------------------------------- RowView

std::string_view RowView::raw(int f) const {
  // Points into the bytes this view was made on, untrimmed, exactly the field's width.
  const FieldDef& d = table_->field(f);
  return std::string_view(data_ + d.offset, static_cast<std::size_t>(d.width));
}

QByteArray RowView::bytes(int f) const {
  const auto r = raw(f);
  return QByteArray(r.data(), static_cast<qsizetype>(r.size()));
}

// Character fields lose trailing blanks only; kinds not listed (Numeric among them) are trimmed on
// both sides. Blank dates give an empty string.
QString RowView::text(int f) const {
  const FieldDef& d = table_->field(f);
  const char* p = data_ + d.offset;
  switch (table_->kind(f)) {
    case FieldKind::Character:
      return cp1252::toUnicode(field::rtrim(raw(f)));
    case FieldKind::Memo:
      return memoText(f);
    case FieldKind::Date: {
      const QDate dt = field::qdate(p);
      return dt.isValid() ? dt.toString(Qt::ISODate) : QString();
    }
    case FieldKind::DateTime: {
      const QDateTime dt = field::qdateTime(p);
      return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) : QString();
    }
    case FieldKind::Integer:
    case FieldKind::Currency:
    case FieldKind::Double: {
      const auto v = number(f);
      // Seventeen significant digits let a double read back unchanged, so 0.1 shows as
      // 0.10000000000000001.
      return v ? QString::number(*v, 'g', 17) : QString();
    }
    case FieldKind::Logical:
      return logical(f) ? QStringLiteral("T") : QStringLiteral("F");
    default:
      return cp1252::toUnicode(field::trim(raw(f)));
  }
}

std::optional<double> RowView::number(int f) const {
  const FieldDef& d = table_->field(f);
  const char* p = data_ + d.offset;
  switch (table_->kind(f)) {
    case FieldKind::Numeric:
    case FieldKind::Character:
      // A Character field is parsed from its text as a Numeric field would be.
      return field::numeric(p, d.width);
    case FieldKind::Integer:
      return field::integer(p);
    case FieldKind::Currency:
      // Stored as integer ten-thousandths: a raw value of 12345 reads as 1.2345.
      return static_cast<double>(field::currencyRaw(p)) / 10000.0;
    case FieldKind::Double:
      return field::dbl(p);
    case FieldKind::Logical:
      return field::logical(p) ? 1.0 : 0.0;
    default:
      return std::nullopt;
  }
}

// Integer fields are read directly, not through a double. Other kinds are truncated toward zero
// (2.9 gives 2, -2.9 gives -2). No number, NaN, infinity or a magnitude above 9.2e18 (past qint64)
// gives 0.
qint64 RowView::integer(int f) const {
  if (table_->kind(f) == FieldKind::Integer) return field::integer(data_ + table_->field(f).offset);
  const auto v = number(f);
  if (!v || !std::isfinite(*v) || std::fabs(*v) > 9.2e18) return 0;
  return static_cast<qint64>(*v);
}

QDate RowView::date(int f) const {
  const char* p = data_ + table_->field(f).offset;
  if (table_->kind(f) == FieldKind::Date) return field::qdate(p);
  if (table_->kind(f) == FieldKind::DateTime) return field::qdateTime(p).date();
  return {};
}

QDateTime RowView::dateTime(int f) const {
  const char* p = data_ + table_->field(f).offset;
  if (table_->kind(f) == FieldKind::DateTime) return field::qdateTime(p);
  // A Date field reads as midnight of its day; an invalid date gives an invalid QDateTime.
  if (table_->kind(f) == FieldKind::Date) {
    const QDate d = field::qdate(p);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
  }
  return {};
}

bool RowView::logical(int f) const { return field::logical(data_ + table_->field(f).offset); }

// Binary numbers are blank only when all their bytes are zero. Memos are judged by content, which
// means reading the memo.
bool RowView::isBlank(int f) const {
  const FieldDef& d = table_->field(f);
  const char* p = data_ + d.offset;
  switch (table_->kind(f)) {
    case FieldKind::DateTime:
      return field::dateTime(p).julian == 0;
    case FieldKind::Integer:
    case FieldKind::Currency:
    case FieldKind::Double:
      return std::all_of(p, p + d.width, [](char c) { return c == 0; });
    case FieldKind::Memo:
    case FieldKind::BinaryMemo:
      return memoBytes(f).isEmpty();
    case FieldKind::Date:
      return field::date(p) == 0;
    default:
      return field::isBlank(p, d.width);
  }
}

std::size_t RowView::size() const { return static_cast<std::size_t>(table_->recordLength()); }

// The table reads the memo from the pointer held in these bytes.
QByteArray RowView::memoBytes(int f) const { return table_->readMemo(data_, f); }

std::string RowView::memo(int f) const {
  const QByteArray b = memoBytes(f);
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString RowView::memoText(int f) const { return cp1252::toUnicode(memoBytes(f)); }

// -------------------------------------------------------------------- Row

Row::Row(const Table& table) : RowView(&table, nullptr) {
  // One pending-memo slot per field, indexed by field number. Only memo kinds ever fill their
  // slot.
  buf_.resize(static_cast<std::size_t>(table.recordLength()));
  memos_.resize(static_cast<std::size_t>(table.fieldCount()));
  // clear writes through data_, so data_ must point at this row's buffer first.
  data_ = buf_.data();
  clear();
}

Row::Row(const Row& o)
    : RowView(o.table_, nullptr, o.recno_), buf_(o.buf_), memos_(o.memos_), base_(o.base_) {
  // Points at the copy's own buffer, never into the other row's bytes.
  data_ = buf_.data();
}

Row& Row::operator=(const Row& o) {
  table_ = o.table_;
  buf_ = o.buf_;
  memos_ = o.memos_;
  base_ = o.base_;
  recno_ = o.recno_;
  // Same reason as in the copy constructor: buf_ may have been reallocated.
  data_ = buf_.data();
  return *this;
}

// Spaces first cover every byte no field owns; then each field gets its empty form. With the base
// cleared and recno 0, the row no longer counts as read from a record.
void Row::clear() {
  std::fill(buf_.begin(), buf_.end(), ' ');
  for (int i = 0; i < table_->fieldCount(); ++i)
    field::putEmpty(buf_.data() + table_->field(i).offset, table_->field(i), table_->kind(i));
  clearPendingMemos();
  base_.clear();
  recno_ = 0;
}

// The base is the same bytes as the buffer, so nothing counts as changed until a setter runs.
// Dropping pending memos sends memo reads back to the file. bytes must hold a whole record.
void Row::load(const char* bytes) {
  std::memcpy(buf_.data(), bytes, buf_.size());
  setBase(bytes);
  clearPendingMemos();
}

void Row::clearPendingMemos() {
  for (auto& m : memos_) m.reset();
}

bool Row::hasPendingMemos() const {
  return std::any_of(memos_.begin(), memos_.end(), [](const auto& m) { return m.has_value(); });
}

QByteArray Row::memoBytes(int f) const {
  // A pending memo wins over the pointer in the buffer, even an empty one left by setBlank.
  if (const auto& m = memos_[static_cast<std::size_t>(f)]) return *m;
  return RowView::memoBytes(f);
}

void Row::setText(int f, const QString& text) {
  const FieldKind k = table_->kind(f);
  // Any kind other than Character and Memo is refused, Numeric included.
  if (k == FieldKind::Memo) return setMemoText(f, text);
  if (k != FieldKind::Character) wrongKind(*table_, f, "text");
  setBytes(f, cp1252::fromUnicodeStd(text));
}

void Row::setBytes(int f, std::string_view bytes) {
  const FieldDef& d = table_->field(f);
  // Every memo kind, binary included, becomes a pending memo.
  if (isMemoKind(table_->kind(f)))
    return setMemo(f, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  field::putText(buf_.data() + d.offset, d.width, bytes);
}

void Row::setNumber(int f, double v) {
  const FieldDef& d = table_->field(f);
  char* p = buf_.data() + d.offset;
  try {
    switch (table_->kind(f)) {
      case FieldKind::Numeric:
        return field::putNumeric(p, d.width, d.decimals, v);
      case FieldKind::Integer:
        // The range is checked before rounding, so 2147483647.4 passes and is stored as
        // 2147483647. NaN fails both comparisons and is refused.
        if (!(v >= -2147483648.0 && v <= 2147483647.0))
          throw Error(ErrorCode::Overflow, "value out of range");
        return field::putInteger(p, static_cast<std::int32_t>(std::llround(v)));
      case FieldKind::Currency:
        // Under 9.2e14, v*10000 stays within qint64. For example, 1.23456 is stored as 12346.
        if (!(std::fabs(v) < 9.2e14)) throw Error(ErrorCode::Overflow, "value out of range");
        return field::putCurrencyRaw(p, std::llround(v * 10000.0));
      case FieldKind::Double:
        return field::putDouble(p, v);
      default:
        wrongKind(*table_, f, "a number");
    }
  } catch (const Error& e) {
    // Only Overflow is rethrown with the field's name in front; wrongKind's Invalid passes through
    // unchanged.
    if (e.code() != ErrorCode::Overflow) throw;
    throw Error(ErrorCode::Overflow, "field " + d.name + ": " + e.what());
  }
}

void Row::setBlank(int f) {
  // The memo becomes an empty pending memo; the pointer in the buffer stays until the table
  // writes.
  if (isMemoKind(table_->kind(f))) return setMemo(f, {});
  field::putEmpty(buf_.data() + table_->field(f).offset, table_->field(f), table_->kind(f));
}

void Row::setDate(int f, const QDate& d) {
  char* p = buf_.data() + table_->field(f).offset;
  if (table_->kind(f) == FieldKind::Date) return field::putDate(p, d);
  if (table_->kind(f) == FieldKind::DateTime)
    return field::putDateTime(p, d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime());
  wrongKind(*table_, f, "a date");
}

void Row::setDateTime(int f, const QDateTime& dt) {
  char* p = buf_.data() + table_->field(f).offset;
  if (table_->kind(f) == FieldKind::DateTime) return field::putDateTime(p, dt);
  if (table_->kind(f) == FieldKind::Date) return field::putDate(p, dt.date());
  wrongKind(*table_, f, "a date and time");
}

void Row::setDateTime(int f, const QDate& d, const QTime& t) {
  // Other kinds go through the QDateTime overload, which stores a Date field's day or refuses.
  if (table_->kind(f) != FieldKind::DateTime) return setDateTime(f, QDateTime(d, t));
  // The stamp is built straight from the Julian day and milliseconds, with no QDateTime in
  // between. An invalid date leaves it as default-built; an invalid time gives midnight.
  field::Stamp s;
  if (d.isValid()) {
    s.julian = static_cast<std::int32_t>(d.toJulianDay());
    s.ms = t.isValid() ? t.msecsSinceStartOfDay() : 0;
  }
  field::putDateTime(buf_.data() + table_->field(f).offset, s);
}

void Row::setLogical(int f, bool v) {
  if (table_->kind(f) != FieldKind::Logical) wrongKind(*table_, f, "a logical value");
  field::putLogical(buf_.data() + table_->field(f).offset, v);
}

void Row::setMemo(int f, const QByteArray& bytes) {
  if (!isMemoKind(table_->kind(f))) wrongKind(*table_, f, "a memo");
  // Only held here. Nothing reaches the memo file, and the buffer's pointer is unchanged, until
  // the table writes the row.
  memos_[static_cast<std::size_t>(f)] = bytes;
}

void Row::setMemoText(int f, const QString& text) { setMemo(f, cp1252::fromUnicode(text)); }

}  // namespace velm::xbase
