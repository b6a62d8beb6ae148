/*
 * Parses a received message into a MailMessage. parseHeaders splits off the header block and joins
 * folded lines, decodeHeaderText and decodeCharset turn header and body bytes into text, and
 * walkPart recurses through multipart bodies to take the first plain-text leaf. A Walk record
 * carries the output and a found flag through the recursion, so leaves after the first match are
 * only counted, and kMaxMimeDepth caps the nesting. Helpers work on QByteArrayView slices of the
 * input; the results are owned byte arrays and strings.
 */
#include "net/mimereader.h"

#include <QStringDecoder>

#include "platform/cleantext.h"
#include "platform/cp1252.h"

namespace velm::net {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Strips only spaces, tabs, CR and LF from both ends, unlike QByteArray::trimmed, which also
// removes other whitespace such as form feeds.
QByteArrayView trimmed(QByteArrayView v) {
  while (!v.isEmpty() && (isBlank(v.front()) || v.front() == '\r' || v.front() == '\n')) v = v.sliced(1);
  while (!v.isEmpty() && (isBlank(v.back()) || v.back() == '\r' || v.back() == '\n')) v.chop(1);
  return v;
}

// One line from `pos`: its text without the line end, and the offset after it.
QByteArrayView nextLine(QByteArrayView data, qsizetype* pos) {
  const qsizetype start = *pos;
  qsizetype nl = data.indexOf('\n', start);
  qsizetype end = nl < 0 ? data.size() : nl;
  *pos = nl < 0 ? data.size() : nl + 1;
  // A CR is dropped only right before the LF, so CR LF and bare LF give the same text. A last line
  // without any LF is returned whole.
  if (end > start && data[end - 1] == '\r') --end;
  return data.sliced(start, end - start);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool equalsNoCase(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The stateless decoder flags invalid UTF-8, and any error sends the whole run to Windows-1252. A
// lone byte 0xE9 is not valid UTF-8, so it reads as é.
QString fromUnknown(QByteArrayView bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return cp1252::toUnicode(bytes);
}

// In Q encoding, an underscore is a space and =XX is a hex byte: "caf=C3=A9_x" gives c, a, f, C3,
// A9, space, x. An = without two hex digits is kept as written.
QByteArray decodeQWord(QByteArrayView text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out += ' ';
    } else if (c == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// An encoded word starting at `at` ("=?"); its decoded text and end offset, or false.
bool encodedWord(QByteArrayView v, qsizetype at, QString* text, qsizetype* end) {
  // The layout is =?charset?X?payload?=; requiring q2 == q1 + 2 limits the encoding to a single
  // letter.
  const qsizetype q1 = v.indexOf('?', at + 2);
  if (q1 < 0) return false;
  const qsizetype q2 = v.indexOf('?', q1 + 1);
  if (q2 < 0 || q2 != q1 + 2) return false;
  const qsizetype close = v.indexOf("?=", q2 + 1);
  if (close < 0) return false;
  QByteArrayView charset = v.sliced(at + 2, q1 - at - 2);
  // A language suffix after '*' is cut off before the charset lookup: "utf-8*en" gives "utf-8".
  if (const qsizetype star = charset.indexOf('*'); star >= 0) charset = charset.first(star);
  const char enc = v[q1 + 1];
  const QByteArrayView payload = v.sliced(q2 + 1, close - q2 - 1);
  // A payload containing a space is not taken as an encoded word, and its bytes stay in the plain
  // text.
  if (payload.contains(' ')) return false;
  QByteArray bytes;
  if (enc == 'Q' || enc == 'q')
    bytes = decodeQWord(payload);
  else if (enc == 'B' || enc == 'b')
    bytes = decodeBase64(payload);
  else
    return false;
  *text = decodeCharset(bytes, charset);
  *end = close + 2;
  return true;
}

// Returns the lowercased first token before any parameters: "Text/Plain; charset=utf-8" gives
// "text/plain". Content-Disposition and Content-Transfer-Encoding are read the same way.
QByteArray lowerType(QByteArrayView contentType) {
  QByteArrayView type = contentType;
  if (const qsizetype semi = type.indexOf(';'); semi >= 0) type = type.first(semi);
  return trimmed(type).toByteArray().toLower();
}

// found ends body extraction after the first match, while the walk goes on counting leaves.
struct Walk {
  MailMessage* out;
  bool found = false;
};

void walkPart(QByteArrayView part, int depth, Walk& w);

// Text before the first delimiter, the preamble, is skipped because partStart is still -1. Each
// later delimiter ends the part that began after the previous one.
void walkMultipart(QByteArrayView body, QByteArrayView boundary, int depth, Walk& w) {
  if (boundary.isEmpty()) return;
  const QByteArray delimiter = "--" + boundary.toByteArray();
  qsizetype pos = 0;
  qsizetype partStart = -1;
  while (pos < body.size()) {
    const qsizetype lineStart = pos;
    const QByteArrayView line = nextLine(body, &pos);
    if (!line.startsWith(delimiter)) continue;
    const QByteArrayView rest = trimmed(line.sliced(delimiter.size()));
    const bool closing = rest.startsWith("--");
    if (!rest.isEmpty() && !closing) continue;  // a longer boundary that starts with ours
    if (partStart >= 0) {
      // The line end before the delimiter belongs to the delimiter.
      qsizetype end = lineStart;
      if (end > partStart && body[end - 1] == '\n') --end;
      if (end > partStart && body[end - 1] == '\r') --end;
      // Each nested part is walked at depth + 1, so parts nested beyond kMaxMimeDepth are ignored.
      walkPart(body.sliced(partStart, end - partStart), depth + 1, w);
    }
    if (closing) return;
    partStart = pos;
  }
  // A multipart cut short: the last part runs to the end.
  if (partStart >= 0 && partStart < body.size()) walkPart(body.sliced(partStart), depth + 1, w);
}

void walkPart(QByteArrayView part, int depth, Walk& w) {
  // Parts deeper than the cap are dropped without being counted.
  if (depth > kMaxMimeDepth) return;
  qsizetype bodyStart = 0;
  const MimeHeaders h = parseHeaders(part, &bodyStart);
  const QByteArray contentType = h.value("Content-Type");
  const QByteArray type = lowerType(contentType);
  const QByteArrayView body = part.sliced(bodyStart);
  if (type.startsWith("multipart/")) {
    walkMultipart(body, headerParameter(contentType, "boundary"), depth, w);
    return;
  }
  // Every leaf counts, including attachments and leaves after the body was already found.
  ++w.out->partCount;
  if (w.found) return;
  // A part with no Content-Type is treated as text, so a plain message without MIME headers yields
  // its whole body.
  if (!type.isEmpty() && type != "text/plain") return;
  if (lowerType(h.value("Content-Disposition")) == "attachment") return;
  const QByteArray encoding = lowerType(h.value("Content-Transfer-Encoding"));
  QByteArray bytes;
  if (encoding == "quoted-printable")
    bytes = decodeQuotedPrintable(body);
  else if (encoding == "base64")
    bytes = decodeBase64(body);
  else
    bytes = body.toByteArray();
  // The charset comes from the part's own Content-Type; with none given, decodeCharset falls back
  // to UTF-8 or Windows-1252.
  w.out->bodyText = decodeCharset(bytes, headerParameter(contentType, "charset"));
  w.found = true;
}

}  // namespace

// A linear scan: when a field appears more than once, the first occurrence wins.
QByteArray MimeHeaders::value(QByteArrayView name) const {
  for (const MimeHeader& f : fields)
    if (equalsNoCase(f.name, name)) return f.value;
  return {};
}

// A line starting with a blank continues the previous field, leading blank included: "Subject: a"
// followed by " b" gives "a b" once trimmed. Lines with no colon after the first byte are dropped,
// along with their continuations. Values are trimmed only at the end, after all folding is done.
MimeHeaders parseHeaders(QByteArrayView message, qsizetype* bodyStart) {
  MimeHeaders h;
  qsizetype pos = 0;
  bool inField = false;
  while (pos < message.size()) {
    const QByteArrayView line = nextLine(message, &pos);
    // The first empty line ends the header block, and the body starts after it.
    if (line.isEmpty()) {
      *bodyStart = pos;
      for (MimeHeader& f : h.fields) f.value = trimmed(f.value).toByteArray();
      return h;
    }
    if (isBlank(line.front())) {
      if (inField) h.fields.back().value += line;
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    inField = colon > 0;
    if (!inField) continue;  // not a header line: skipped
    h.fields.append({trimmed(line.first(colon)).toByteArray(), line.sliced(colon + 1).toByteArray()});
  }
  *bodyStart = message.size();
  for (MimeHeader& f : h.fields) f.value = trimmed(f.value).toByteArray();
  return h;
}

// A "=?" that does not parse is stepped over by two bytes and stays plain text. A gap made only of
// blanks between two encoded words is dropped: "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab".
QString decodeHeaderText(QByteArrayView v) {
  QString out;
  qsizetype pos = 0;
  qsizetype plainStart = 0;
  bool lastWasEncoded = false;
  while (pos < v.size()) {
    const qsizetype at = v.indexOf("=?", pos);
    if (at < 0) break;
    QString word;
    qsizetype end = 0;
    if (!encodedWord(v, at, &word, &end)) {
      pos = at + 2;
      continue;
    }
    const QByteArrayView gap = v.sliced(plainStart, at - plainStart);
    if (!(lastWasEncoded && trimmed(gap).isEmpty())) out += fromUnknown(gap);
    out += word;
    lastWasEncoded = true;
    pos = plainStart = end;
  }
  out += fromUnknown(v.sliced(plainStart));
  return out;
}

// "=" followed by a line end, possibly after blanks, is a soft break and vanishes. "=41" gives
// 'A'. An "=" without two hex digits is kept. An "=" followed only by blanks to the end of the
// data is dropped together with them.
QByteArray decodeQuotedPrintable(QByteArrayView data) {
  QByteArray out;
  out.reserve(data.size());
  for (qsizetype i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c != '=') {
      out += c;
      continue;
    }
    // Soft line break: "=" then optional blanks then the line end.
    qsizetype j = i + 1;
    while (j < data.size() && isBlank(data[j])) ++j;
    if (j < data.size() && (data[j] == '\n' || data[j] == '\r')) {
      if (data[j] == '\r' && j + 1 < data.size() && data[j + 1] == '\n') ++j;
      i = j;
      continue;
    }
    if (j == data.size()) break;
    if (i + 2 < data.size() && hexValue(data[i + 1]) >= 0 && hexValue(data[i + 2]) >= 0) {
      out += char(hexValue(data[i + 1]) * 16 + hexValue(data[i + 2]));
      i += 2;
    } else {
      out += c;  // not an escape: kept as written
    }
  }
  return out;
}

QByteArray decodeBase64(QByteArrayView data) {
  // Characters outside the alphabet (line ends, blanks) are skipped.
  return QByteArray::fromBase64(data.toByteArray());
}

// Common names are matched directly: "ISO-8859-1" lowercases to iso-8859-1 and goes through
// fromLatin1. us-ascii takes the UTF-8-else-Windows-1252 path, so stray 8-bit bytes still read.
// Other names go to QStringDecoder, and a name it does not know falls back the same way.
QString decodeCharset(QByteArrayView bytes, QByteArrayView charset) {
  const QByteArray name = trimmed(charset).toByteArray().toLower();
  if (name.isEmpty()) return fromUnknown(bytes);
  if (name == "utf-8" || name == "utf8") return QString::fromUtf8(bytes);
  if (name == "windows-1252" || name == "cp1252" || name == "x-cp1252") return cp1252::toUnicode(bytes);
  if (name == "us-ascii" || name == "ascii") return fromUnknown(bytes);
  if (name == "iso-8859-1" || name == "latin1" || name == "iso_8859-1" || name == "l1")
    return QString::fromLatin1(bytes);
  QStringDecoder decoder(name.constData());
  if (decoder.isValid()) return decoder.decode(bytes);
  return fromUnknown(bytes);
}

// Walks the ';'-separated items after the main value, ignoring ';' inside double quotes, so
// boundary="a;b" yields a;b. Names are compared without case, and the first match wins.
QByteArray headerParameter(QByteArrayView value, QByteArrayView parameter) {
  qsizetype pos = value.indexOf(';');
  while (pos >= 0 && pos < value.size()) {
    const qsizetype next = [&] {
      // The next ";" outside quotes.
      bool quoted = false;
      for (qsizetype i = pos + 1; i < value.size(); ++i) {
        if (value[i] == '"') quoted = !quoted;
        if (value[i] == ';' && !quoted) return i;
      }
      return value.size();
    }();
    const QByteArrayView item = trimmed(value.sliced(pos + 1, next - pos - 1));
    const qsizetype eq = item.indexOf('=');
    if (eq > 0 && equalsNoCase(trimmed(item.first(eq)), parameter)) {
      QByteArrayView v = trimmed(item.sliced(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.sliced(1, v.size() - 2);
      return v.toByteArray();
    }
    pos = next;
  }
  return {};
}

// Angle brackets take precedence: the text inside the last <...> is the address, and the text
// before it, without surrounding quotes, is the name. Without brackets, a parenthesised part after
// the address gives the name. Failing both, the whole text is the address and the name is empty.
std::pair<QString, QString> parseMailbox(const QString& from) {
  const QString f = from.trimmed();
  const qsizetype lt = f.lastIndexOf(u'<');
  const qsizetype gt = f.lastIndexOf(u'>');
  auto unquote = [](QString s) {
    s = s.trimmed();
    if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') s = s.mid(1, s.size() - 2);
    return s.trimmed();
  };
  if (lt >= 0 && gt > lt) return {unquote(f.left(lt)), f.mid(lt + 1, gt - lt - 1).trimmed()};
  const qsizetype open = f.indexOf(u'(');
  const qsizetype close = f.lastIndexOf(u')');
  if (open > 0 && close > open) return {f.mid(open + 1, close - open - 1).trimmed(), f.left(open).trimmed()};
  return {QString(), f};
}

MailMessage readMessage(QByteArrayView message) {
  MailMessage m;
  qsizetype bodyStart = 0;
  const MimeHeaders h = parseHeaders(message, &bodyStart);
  // A header can hide line breaks and controls in encoded words: what it
  // says reaches logs and labels as one clean line.
  m.subject = platform::cleanLine(decodeHeaderText(h.value("Subject")));
  QByteArray date = h.value("Date");
  // A trailing comment such as "(UTC)" is cut off, since the RFC 2822 parser is given only the
  // bare date.
  if (const qsizetype comment = date.indexOf('('); comment >= 0) date.truncate(comment);
  // A missing or unreadable date gives an invalid QDateTime.
  m.date = QDateTime::fromString(QString::fromLatin1(date.trimmed()), Qt::RFC2822Date);
  const auto [name, address] = parseMailbox(platform::cleanLine(decodeHeaderText(h.value("From"))));
  m.senderName = name;
  m.senderAddress = address;
  m.messageId = h.value("Message-ID");
  // The whole message is the top-level part, so its own headers decide whether it is multipart or
  // the text itself.
  Walk w{&m};
  walkPart(message, 0, w);
  return m;
}

}  // namespace velm::net
