// SYLK (.slk) workbooks: ID, C, F, P, B, O and E records, one per line;
// ";;" stands for a semicolon inside a field; texts are Windows-1252 or, as
// spreadsheet programs on Linux write them, UTF-8, with ESC N sequences
// (ISO 6937 accents before their letter, or one character of the code's
// upper half) for what the writer kept in 7 bits.
#include <QHash>
#include <QStringDecoder>

#include "exchange/Workbook.h"
#include "platform/cp1252.h"

namespace velm::exchange {

namespace {

// Sheets larger than any spreadsheet program makes are taken as damage,
// not as a reason to allocate without end.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

[[noreturn]] void fault(int line, const QString& what) {
  throw WorkbookError{QStringLiteral("SYLK fault on line %1: %2").arg(line).arg(what)};
}

// The fields of one record, ";;" turned into ";".
std::vector<std::string> splitRecord(std::string_view line) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';') {
      if (i + 1 < line.size() && line[i + 1] == ';') {
        out.back() += ';';
        ++i;
      } else {
        out.emplace_back();
      }
    } else {
      out.back() += line[i];
    }
  }
  return out;
}

QChar diacritic(char code) {
  switch (code) {
    case 'A':
      return QChar(0x0300);
    case 'B':
      return QChar(0x0301);
    case 'C':
      return QChar(0x0302);
    case 'D':
      return QChar(0x0303);
    case 'E':
      return QChar(0x0304);
    case 'F':
      return QChar(0x0306);
    case 'G':
      return QChar(0x0307);
    case 'H':
      return QChar(0x0308);
    case 'J':
      return QChar(0x030A);
    case 'K':
      return QChar(0x0327);
    case 'M':
      return QChar(0x030B);
    case 'N':
      return QChar(0x0328);
    case 'O':
      return QChar(0x030C);
    default:
      return QChar();
  }
}

QChar upperHalf(char code) {
  static const QHash<char, char16_t> map{
      {'!', u'¡'}, {'"', u'¢'}, {'#', u'£'}, {'%', u'¥'}, {'\'', u'§'}, {'(', u'¤'}, {'+', u'«'},
      {'0', u'°'}, {'1', u'±'}, {'2', u'²'}, {'3', u'³'}, {'4', u'×'},  {'5', u'µ'}, {'6', u'¶'},
      {'7', u'·'}, {'8', u'÷'}, {';', u'»'}, {'<', u'¼'}, {'=', u'½'},  {'>', u'¾'}, {'?', u'¿'},
      {'a', u'Æ'}, {'c', u'ª'}, {'i', u'Ø'}, {'j', u'Œ'}, {'k', u'º'},  {'l', u'Þ'}, {'q', u'æ'},
      {'s', u'ð'}, {'y', u'ø'}, {'z', u'œ'}, {'{', u'ß'}, {'|', u'þ'}};
  const auto it = map.find(code);
  return it == map.end() ? QChar() : QChar(*it);
}

enum class Encoding { Cp1252, Utf8 };

// The file does not say which it is. Windows-1252 text that is also valid
// UTF-8 with bytes above 127 takes letter pairs such as "Ã©" no one types,
// so a file that reads as UTF-8 throughout is taken as UTF-8.
Encoding guessEncoding(const QByteArray& bytes) {
  bool high = false;
  for (char c : bytes) high = high || static_cast<unsigned char>(c) >= 0x80;
  if (!high) return Encoding::Cp1252;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString unused = utf8.decode(bytes);
  return utf8.hasError() ? Encoding::Cp1252 : Encoding::Utf8;
}

QString decodeRun(std::string_view bytes, Encoding encoding) {
  return encoding == Encoding::Utf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                    : cp1252::toUnicode(bytes);
}

// Bytes in the file's encoding with ESC N sequences to text.
QString decodeText(std::string_view bytes, Encoding encoding) {
  if (bytes.find('\x1b') == std::string_view::npos) return decodeRun(bytes, encoding);
  QString out;
  bool combined = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      const std::size_t end = std::min(bytes.find('\x1b', i), bytes.size());
      out += decodeRun(bytes.substr(i, end - i), encoding);
      i = end - 1;
      continue;
    }
    std::size_t j = i + 1;
    if (j < bytes.size() && bytes[j] == ' ') ++j;
    if (j >= bytes.size() || bytes[j] != 'N' || j + 1 >= bytes.size()) continue;  // a lone ESC: dropped
    const char code = bytes[j + 1];
    if (const QChar mark = diacritic(code); !mark.isNull() && j + 2 < bytes.size()) {
      out += cp1252::toChar(static_cast<unsigned char>(bytes[j + 2]));
      out += mark;
      combined = true;
      i = j + 2;
    } else {
      const QChar c = upperHalf(code);
      out += c.isNull() ? QChar(u'?') : c;
      i = j + 1;
    }
  }
  return combined ? out.normalized(QString::NormalizationForm_C) : out;
}

int coordinate(const std::string& field, int line, int max) {
  bool ok = false;
  const int v = QByteArray::fromStdString(field.substr(1)).toInt(&ok);
  if (!ok || v < 1 || v > max)
    fault(line, QStringLiteral("\"%1\" is no valid %2.")
                    .arg(cp1252::toUnicode(std::string_view(field)),
                         field[0] == 'X' ? QStringLiteral("column") : QStringLiteral("row")));
  return v;
}

// The value of a K field: a quoted text (a quote inside stands for itself,
// as spreadsheet programs write it), TRUE or
// FALSE, an error such as #N/A, or a number.
QString cellValue(const std::string& k, int line, Encoding encoding) {
  std::string_view v(k);
  v.remove_prefix(1);
  if (!v.empty() && v.front() == '"') {
    if (v.size() < 2 || v.back() != '"')
      fault(line, QStringLiteral("a text value is not closed by a quote."));
    const std::string_view text = v.substr(1, v.size() - 2);
    return decodeText(text, encoding);
  }
  if (v == "TRUE") return QStringLiteral("True");
  if (v == "FALSE") return QStringLiteral("False");
  if (!v.empty() && v.front() == '#') return decodeText(v, encoding);
  bool ok = false;
  const double d = QByteArray(v.data(), static_cast<qsizetype>(v.size())).trimmed().toDouble(&ok);
  if (!ok)
    fault(line, QStringLiteral("\"%1\" is neither a number nor a quoted text.").arg(decodeText(v, encoding)));
  return plainNumber(d);
}

}  // namespace

Workbook readSylk(const QByteArray& bytes, const QString& sheetName) {
  Sheet sheet;
  sheet.name = sheetName;
  const Encoding encoding = guessEncoding(bytes);
  int x = 1, y = 1, line = 0;
  bool sawId = false, sawEnd = false;
  qsizetype pos = 0;
  while (pos < bytes.size() && !sawEnd) {
    qsizetype eol = pos;
    while (eol < bytes.size() && bytes[eol] != '\n' && bytes[eol] != '\r') ++eol;
    const std::string_view text(bytes.constData() + pos, static_cast<std::size_t>(eol - pos));
    pos = eol;
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    ++line;
    if (text.empty()) continue;
    const std::vector<std::string> fields = splitRecord(text);
    const std::string& type = fields.front();
    if (!sawId) {
      if (type != "ID")
        fault(line, QStringLiteral("the file does not begin with an ID record; it is no SYLK file."));
      sawId = true;
      continue;
    }
    if (type == "E") {
      sawEnd = true;
    } else if (type == "C" || type == "F") {
      QString value;
      bool hasValue = false, formula = false, error = false;
      for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        if (f.empty()) continue;
        if (f[0] == 'X')
          x = coordinate(f, line, kMaxColumn);
        else if (f[0] == 'Y')
          y = coordinate(f, line, kMaxRow);
        else if (type == "C" && f[0] == 'K') {
          value = cellValue(f, line, encoding);
          hasValue = true;
          error = f.size() > 1 && f[1] == '#';
        } else if (type == "C" && f[0] == 'E') {
          formula = true;
        }
      }
      if (formula) sheet.formulas.emplace_back(y - 1, x - 1);
      if (hasValue && formula && error) {
        // An error is no value: the cell would read as that text.
        sheet.set(y - 1, x - 1, {});
        sheet.unreadable[{y - 1, x - 1}] =
            QStringLiteral("a formula whose result is an error (%1)").arg(value);
      } else if (hasValue) {
        sheet.set(y - 1, x - 1, value);
      } else if (formula) {
        sheet.set(y - 1, x - 1, {});
        sheet.unreadable[{y - 1, x - 1}] = QStringLiteral("a formula without a stored result");
      }
    } else if (type == "ID" || type == "P" || type == "B" || type == "O" || type == "NN" || type == "NE" ||
               type == "NU" || type == "W") {
      // Formats, bounds, options, names and windows change no value.
    } else {
      fault(line, QStringLiteral("\"%1\" is no SYLK record.").arg(decodeText(type, encoding)));
    }
  }
  if (!sawId) fault(line, QStringLiteral("the file is empty."));
  if (!sawEnd) fault(line, QStringLiteral("the file ends without its end record (E); it may be cut short."));
  Workbook book;
  book.sheets.push_back(std::move(sheet));
  return book;
}

}  // namespace velm::exchange
