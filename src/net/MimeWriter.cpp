/*
 * Turns an OutgoingMail into the bytes of one message. composeMail checks each address with
 * isPlainAddress first and refuses the mail with an error naming the bad address. It then writes
 * the headers: names through mailbox, subject and organization through encodeWord, the date
 * through rfc5322Date, and a Message-ID from makeMessageId when none is given. After one empty
 * line comes the HTML as UTF-8, in quoted-printable.
 */
#include "net/MimeWriter.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

namespace velm::net {

namespace {

// 45 bytes become 60 base64 characters; with "=?UTF-8?B?" and "?=" around them, a word is 72
// characters.
constexpr int kMaxWordBytes = 45;  // 60 base64 characters: a word stays within 75
constexpr int kMaxLine = 76;

bool isAtext(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  return QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(QChar(c));
}

// A display name that needs no quoting or encoding: atoms and blanks.
bool isPlainPhrase(const QString& text) {
  // Leading, trailing or doubled blanks fail the check, so "Martin  Paul" is encoded rather than
  // sent as is.
  if (text.trimmed() != text || text.contains(QLatin1String("  "))) return false;
  for (const QChar c : text)
    if (c != u' ' && !isAtext(c.unicode())) return false;
  return true;
}

bool isPrintableAscii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return true;
}

// The UTF-8 of `text` cut into pieces of at most kMaxWordBytes, never inside
// a character.
QList<QByteArray> utf8Pieces(const QString& text) {
  QList<QByteArray> pieces;
  QByteArray piece;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is taken as one character, so its four UTF-8 bytes are never split across
    // pieces.
    qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray ch = text.mid(i, n).toUtf8();
    i += n - 1;
    // For example, 200 "é" characters at 2 bytes each give pieces of 44 bytes, since a 23rd
    // character would make 46.
    if (piece.size() + ch.size() > kMaxWordBytes) {
      pieces.append(piece);
      piece.clear();
    }
    piece += ch;
  }
  if (!piece.isEmpty()) pieces.append(piece);
  return pieces;
}

QByteArray mailbox(const MailAddress& a) {
  const QString name = a.name.trimmed();
  const QByteArray address = a.address.toLatin1();
  // A name that is empty, or only line breaks, gives the bare address; composeMail has checked the
  // address before calling this.
  if (singleLine(name).isEmpty()) return address;
  // Anything but atoms and single blanks (a comma, a quote, a line break)
  // travels encoded, so it can never be read as another address or header.
  const QByteArray phrase = isPlainPhrase(name) ? name.toLatin1() : encodedWords(name);
  return phrase + " <" + address + ">";
}

}  // namespace

bool isPlainAddress(const QString& address) {
  const qsizetype at = address.indexOf(u'@');
  if (at < 1 || at != address.lastIndexOf(u'@') || at == address.size() - 1) return false;
  for (const QChar c : address) {
    const char16_t u = c.unicode();
    if (u <= 0x20 || u >= 0x7F) return false;
    if (QStringView(u",<>[]()\":;\\").contains(c)) return false;
  }
  return true;
}

QString singleLine(const QString& text) {
  QString out = text;
  out.remove(u'\r');
  out.remove(u'\n');
  return out;
}

QByteArray encodeWord(const QString& text) {
  const QString clean = singleLine(text);
  // The text stays plain only when nothing was removed, every character is printable ASCII and
  // there are at most 60 of them.
  if (clean == text && isPrintableAscii(clean) && clean.size() <= 60) return clean.toLatin1();
  return encodedWords(clean);
}

QByteArray encodedWords(const QString& text) {
  const QString clean = singleLine(text);
  QByteArray out;
  for (const QByteArray& piece : utf8Pieces(clean)) {
    // Each word after the first goes on a continuation line of CR LF and one blank; empty text
    // gives no words and an empty result.
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + piece.toBase64() + "?=";
  }
  return out;
}

QByteArray quotedPrintable(const QByteArray& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  QByteArray out;
  QByteArray line;  // the encoded line being built
  const auto encoded = [&](unsigned char c) { return QByteArray("=") + hex[c >> 4] + hex[c & 15]; };
  const auto push = [&](const QByteArray& token) {
    // Each token is one byte or a three-byte escape, so a soft break never cuts an escape, and a
    // line plus its "=" stays within 76.
    if (line.size() + token.size() > kMaxLine - 1) {  // room for the soft break's "="
      out += line + "=\r\n";
      line.clear();
    }
    line += token;
  };
  const auto hardBreak = [&] {
    // A blank before a line break would be dropped by the transport.
    if (!line.isEmpty() && (line.endsWith(' ') || line.endsWith('\t'))) {
      const unsigned char last = static_cast<unsigned char>(line.back());
      line.chop(1);
      push(encoded(last));
    }
    out += line + "\r\n";
    line.clear();
  };
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes.at(i));
    // CR LF and a lone LF both become a hard break; a lone CR reaches the control-character branch
    // and is written as "=0D".
    if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') {
      ++i;
      hardBreak();
    } else if (c == '\n') {
      hardBreak();
    } else if (c == '.' && line.isEmpty()) {
      push(encoded(c));
    } else if (c == '=' || c > 126 || (c < 32 && c != '\t')) {
      push(encoded(c));
    } else {
      push(QByteArray(1, static_cast<char>(c)));
    }
  }
  // Input with no final line break still gets its trailing blank escaped, so "a " becomes "a=20".
  if (!line.isEmpty()) {
    if (line.endsWith(' ') || line.endsWith('\t')) {
      const unsigned char last = static_cast<unsigned char>(line.back());
      line.chop(1);
      push(encoded(last));
    }
    out += line;
  }
  return out;
}

QByteArray rfc5322Date(const QDateTime& when) {
  // The C locale keeps day and month names in English whatever the system language.
  const QLocale c = QLocale::c();
  const int offset = when.offsetFromUtc();
  // The offset is in seconds: 3600 gives 60 minutes and "+0100", and -16200 gives 270 minutes and
  // "-0430".
  const int minutes = std::abs(offset) / 60;
  return (c.toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + QString(offset < 0 ? u'-' : u'+') +
          QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0')))
      .toLatin1();
}

QString makeMessageId(const QDateTime& when, const QString& from) {
  QString domain = from.mid(from.lastIndexOf(u'@') + 1);
  // With no '@', or a domain that would not form a plain address, the fixed domain is used
  // instead.
  if (from.indexOf(u'@') < 0 || !isPlainAddress(QStringLiteral("x@") + domain))
    domain = QStringLiteral("velmorant.invalid");
  const quint64 random = QRandomGenerator::system()->generate64();
  // UTC time to the millisecond plus 16 hex digits from the system generator keep two IDs made in
  // the same millisecond apart.
  return QStringLiteral("%1.%2@%3")
      .arg(when.toUTC().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
      .arg(random, 16, 16, QChar(u'0'))
      .arg(domain);
}

ComposedMail composeMail(const OutgoingMail& mail) {
  ComposedMail r;
  const std::pair<const char*, const MailAddress*> checked[] = {
      {"sender", &mail.from}, {"recipient", &mail.to}, {"copy", mail.cc ? &*mail.cc : nullptr}};
  for (const auto& [what, a] : checked) {
    if (a && !isPlainAddress(a->address)) {
      r.error = QStringLiteral("The %1 address \"%2\" is not one plain e-mail address.")
                    .arg(QLatin1String(what), singleLine(a->address));
      return r;
    }
  }
  const QDateTime when = mail.date.isValid() ? mail.date : QDateTime::currentDateTime();
  const QString id = mail.messageId.isEmpty() ? makeMessageId(when, mail.from.address) : mail.messageId;
  QByteArray h;
  h += "Date: " + rfc5322Date(when) + "\r\n";
  h += "From: " + mailbox(mail.from) + "\r\n";
  h += "To: " + mailbox(mail.to) + "\r\n";
  if (mail.cc) h += "Cc: " + mailbox(*mail.cc) + "\r\n";
  h += "Subject: " + encodeWord(mail.subject) + "\r\n";
  h += "Message-ID: <" + singleLine(id).toLatin1() + ">\r\n";
  // An organization that is blank once line breaks are removed and it is trimmed adds no header.
  if (!singleLine(mail.organization).trimmed().isEmpty())
    h += "Organization: " + encodeWord(mail.organization.trimmed()) + "\r\n";
  h += "MIME-Version: 1.0\r\n";
  h += "Content-Type: text/html; charset=UTF-8\r\n";
  h += "Content-Transfer-Encoding: quoted-printable\r\n";
  // The empty line ends the headers; the next line forces the whole message to end with CR LF.
  r.bytes = h + "\r\n" + quotedPrintable(mail.html.toUtf8());
  if (!r.bytes.endsWith("\r\n")) r.bytes += "\r\n";
  return r;
}

}  // namespace velm::net
