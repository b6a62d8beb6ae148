/*
 * Turns a table's fields and records into text: one "NAME TYPE WIDTH DECIMALS" line per field, and
 * one JSON object per record. recordJson decodes each field through the field:: helpers according
 * to the kind the table assigned it, passing text through cp1252 into UTF-8. dumpJsonl walks the
 * table with a Scanner in physical order and hands the sink batches of lines.
 */
#include "xbase/dump.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/cp1252.h"

namespace velm::xbase {

namespace {

void jsonString(std::string& out, const QByteArray& utf8) {
  out.push_back('"');
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

// Table text is taken as cp1252 and re-encoded to UTF-8 before escaping.
void cpString(std::string& out, std::string_view bytes) { jsonString(out, cp1252::toUnicode(bytes).toUtf8()); }

}  // namespace

std::string fieldsText(const Table& table) {
  std::string out;
  for (const FieldDef& f : table.fields())
    out += f.name + ' ' + f.type + ' ' + std::to_string(f.width) + ' ' + std::to_string(f.decimals) + '\n';
  return out;
}

void recordJson(const RowView& rec, std::uint32_t recno, std::string& out) {
  const Table& t = rec.table();
  out += "{\"_recno\":" + std::to_string(recno) + ",\"_deleted\":" + (rec.deleted() ? "true" : "false");
  char buf[64];
  for (int i = 0; i < t.fieldCount(); ++i) {
    const FieldDef& f = t.field(i);
    const char* p = rec.data() + f.offset;
    out += ",\"";
    out += f.name;
    out += "\":";
    switch (t.kind(i)) {
      case FieldKind::Character:
      case FieldKind::Unknown:
        // Unknown fields are dumped as trimmed text too, so their bytes appear even though the
        // engine does not interpret them.
        cpString(out, field::rtrim(rec.raw(i)));
        break;
      case FieldKind::Memo: {
        const QByteArray m = rec.memoBytes(i);
        cpString(out, std::string_view(m.constData(), static_cast<std::size_t>(m.size())));
        break;
      }
      case FieldKind::BinaryMemo:
        // Binary memos go out as base64, since their bytes are not text.
        jsonString(out, rec.memoBytes(i).toBase64());
        break;
      case FieldKind::Date: {
        const QDate d = field::qdate(p);
        // An invalid date, such as a blank field, becomes an empty string rather than null.
        out += d.isValid() ? "\"" + d.toString(Qt::ISODate).toStdString() + "\"" : "\"\"";
        break;
      }
      case FieldKind::DateTime: {
        const QDateTime d = field::qdateTime(p);
        if (d.isValid())
          jsonString(out, d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8());
        else
          out += "\"\"";
        break;
      }
      case FieldKind::Numeric: {
        const auto v = field::numeric(p, f.width);
        if (!v) {
          out += "null";
        } else {
          // Printed with the field's own number of decimals, so 12.5 in a field with 2 decimals
          // prints "12.50"; a field with no value prints null.
          std::snprintf(buf, sizeof buf, "%.*f", f.decimals, *v);
          out += buf;
        }
        break;
      }
      case FieldKind::Integer:
        out += std::to_string(field::integer(p));
        break;
      case FieldKind::Currency:
        // Currency is stored scaled by 10000: a raw value of 123450 prints as "12.3450".
        std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(field::currencyRaw(p)) / 10000.0);
        out += buf;
        break;
      case FieldKind::Double: {
        const double v = field::dbl(p);
        // JSON has no NaN or infinity, so those become null. Finite values use to_chars, which
        // gives the shortest text that reads back to the same double.
        if (!std::isfinite(v)) {
          out += "null";
        } else {
          auto r = std::to_chars(buf, buf + sizeof buf, v);
          out.append(buf, r.ptr);
        }
        break;
      }
      case FieldKind::Logical:
        out += field::logical(p) ? "true" : "false";
        break;
    }
  }
  out.push_back('}');
}

void dumpJsonl(Table& table, const std::function<void(const std::string&)>& sink) {
  std::string out;
  Scanner scan(table);
  while (scan.next()) {
    recordJson(scan.view(), scan.recno(), out);
    out.push_back('\n');
    // Lines collect in one buffer and go to the sink once it passes 65536 bytes, with one final
    // call for the rest; an empty table never calls the sink.
    if (out.size() > (1 << 16)) {
      sink(out);
      out.clear();
    }
  }
  if (!out.empty()) sink(out);
}

}  // namespace velm::xbase
