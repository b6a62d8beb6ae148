/*
 * Turns request text into checked lines. splitLines cuts the text into lines and isBlankLine marks
 * the ones to skip. readRequestLine parses each remaining line into 17 quoted fields, then checks
 * the date and the service code, and gives a reason for the first rule a line breaks. The service
 * set must come from normalisedServiceCodes, because codeKey normalises both that set and each
 * line's code, and a match needs the same form on both sides.
 */
#include "rezuzezov/RequestLine.h"

#include <QDate>
#include <QTime>

#include "platform/vlmfonctions.h"
namespace velm::rezuzezov {

// Index i names the Import field that line field i+1 fills; for example, index 2 is L_NAME, so
// field 3 lands there.
const std::array<const char*, kRequestFieldCount> kImportFieldOfColumn = {
    "DATE", "CODE_SERV", "L_NAME", "F_NAME",     "TITRE",     "COMPAGNY", "ADRESS", "OFFICE_NUM", "CITY",
    "ETAT", "COUNTRY",   "CP",     "PHONE_OFFI", "PHONE_EXT", "EMAIL",    "OBJET",  "DESCRIPT"};

namespace {

RejectedLine reject(QString why) { return RejectedLine{std::move(why)}; }

bool digits(QStringView s) {
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// "YYYY-MM-DD HH:MM", a real day and time.
bool validStamp(QStringView s) {
  // The layout is checked before any toInt, so "2026-12-01 09:30" passes while "2026-12-01" fails
  // on its size alone.
  if (s.size() != 16 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ' || s[13] != u':') return false;
  if (!digits(s.mid(0, 4)) || !digits(s.mid(5, 2)) || !digits(s.mid(8, 2)) || !digits(s.mid(11, 2)) ||
      !digits(s.mid(14, 2)))
    return false;
  // QDate and QTime reject values that are shaped right but do not exist, such as month 13,
  // February 30 or hour 24.
  const QDate d(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
  const QTime t(s.mid(11, 2).toInt(), s.mid(14, 2).toInt());
  return d.isValid() && t.isValid();
}

// Only trailing blanks go, so "b02 " becomes "B02" while " B02" keeps its leading blank and will
// not match.
QString codeKey(QStringView code) { return platform::withoutTrailingBlanks(code.toString()).toUpper(); }

}  // namespace

// Only the first three characters decide; "\"19..." and an empty body are not request mails.
bool isRequestMail(QStringView body) { return body.startsWith(u"\"20"); }

QStringList splitLines(QStringView text) {
  QStringList out;
  qsizetype pos = 0;
  while (pos < text.size()) {
    qsizetype nl = text.indexOf(u'\n', pos);
    const qsizetype next = nl < 0 ? text.size() : nl + 1;
    qsizetype end = nl < 0 ? text.size() : nl;
    // Only a CR just before an LF is dropped. A final line end adds no empty last line, since the
    // loop stops at the text's end: "a\r\n\r\n" gives "a" and "".
    if (nl >= 0 && end > pos && text[end - 1] == u'\r') --end;
    out.append(text.mid(pos, end - pos).toString());
    pos = next;
  }
  return out;
}

bool isBlankLine(QStringView line) { return line.trimmed().isEmpty(); }

QSet<QString> normalisedServiceCodes(const QStringList& codes) {
  QSet<QString> out;
  for (const QString& c : codes)
    if (!codeKey(c).isEmpty()) out.insert(codeKey(c));
  return out;
}

std::variant<RequestLine, RejectedLine> readRequestLine(QStringView line, const QSet<QString>& serviceCodes) {
  // The limit counts UTF-8 bytes, not QChars, so non-Latin text reaches it sooner.
  if (line.toUtf8().size() > kMaxRequestLineBytes)
    return reject(QStringLiteral("line longer than %1 bytes").arg(kMaxRequestLineBytes));
  RequestLine r;
  int field = 0;
  qsizetype pos = 0;
  while (true) {
    // Checked at the top of the loop, so an 18th field, or a trailing "|" that starts one, is
    // rejected before it is parsed.
    if (field == kRequestFieldCount)
      return reject(QStringLiteral("more than %1 fields").arg(kRequestFieldCount));
    if (pos >= line.size() || line[pos] != u'"')
      return reject(QStringLiteral("field %1 does not start with a double quote").arg(field + 1));
    // The field ends at the quote that is followed by "|" or the end of the
    // line; a "|" inside the quotes belongs to the field.
    qsizetype close = -1;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
      if (line[i] != u'"') continue;
      if (i + 1 == line.size() || line[i + 1] == u'|') {
        close = i;
        break;
      }
      // Any quote not followed by "|" or the line's end rejects the line, so a field cannot hold a
      // double quote.
      return reject(QStringLiteral("stray double quote in field %1").arg(field + 1));
    }
    if (close < 0) return reject(QStringLiteral("field %1 has no closing double quote").arg(field + 1));
    r.fields[static_cast<std::size_t>(field)] = line.mid(pos + 1, close - pos - 1).toString();
    ++field;
    pos = close + 1;
    if (pos == line.size()) break;
    ++pos;  // the "|"
  }
  if (field != kRequestFieldCount)
    return reject(QStringLiteral("%1 fields instead of %2").arg(field).arg(kRequestFieldCount));
  if (!validStamp(r.fields[0]))
    return reject(QStringLiteral("date \"%1\" is not YYYY-MM-DD HH:MM").arg(r.fields[0].left(40)));
  const QString code = codeKey(r.fields[1]);
  if (!serviceCodes.contains(code))
    return reject(QStringLiteral("service code \"%1\" is not a service").arg(r.fields[1].left(40)));
  // The normalised code is stored, so "a01" reaches Import as "A01".
  r.fields[1] = code;
  return r;
}

}  // namespace velm::rezuzezov
