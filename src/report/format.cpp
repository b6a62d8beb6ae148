/*
 * Turns report values into display text. formatValue first checks the keyword formats (bool:,
 * phoneA, phoneE, upper, lower), then goes by the value's type: dates go through formatDateTime,
 * numbers through formatNumber when the format is a numeric pattern, and text is tried as a number
 * or a date before being returned as is. FormatDefaults supply the language and the default date
 * and time patterns, which fall back to the program's current date formats when empty.
 */
#include "report/format.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/cp1252.h"
#include "platform/dates.h"

namespace velm::report {

namespace {

// The template's language gives the names; the program gives the formats.
platform::DateFormats namedFormats(Lang lang) {
  // Only the four patterns are replaced; everything else comes from the language's set.
  platform::DateFormats f =
      lang == Lang::FR ? platform::DateFormats::french() : platform::DateFormats::english();
  const platform::DateFormats& current = platform::currentDateFormats();
  f.shortDateFormat = current.shortDateFormat;
  f.longDateFormat = current.longDateFormat;
  f.shortTimeFormat = current.shortTimeFormat;
  f.longTimeFormat = current.longTimeFormat;
  return f;
}

QString shortDate(const FormatDefaults& d) {
  return d.shortDate.isEmpty() ? platform::currentDateFormats().shortDateFormat : d.shortDate;
}
QString longTime(const FormatDefaults& d) {
  return d.longTime.isEmpty() ? platform::currentDateFormats().longTimeFormat : d.longTime;
}

bool isDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!c.isDigit()) return false;
  return true;
}

// A numeric pattern uses only 0 # , . and holds at least one 0 or #; an empty format is not
// numeric.
bool looksNumeric(const QString& format) {
  for (QChar c : format)
    if (c != '0' && c != '#' && c != ',' && c != '.') return false;
  return format.contains('0') || format.contains('#');
}

}  // namespace

QString formatDateTime(const QDateTime& dt, const QString& pattern, Lang lang) {
  return platform::formatDateTime(pattern, platform::toDayCount(dt), namedFormats(lang));
}

// 0 forces a digit, # allows one, and a comma anywhere before the dot turns on grouping by threes.
// Example: 1234.5 with "#,##0.00" gives minInt 1, minDec 2, maxDec 2, digits "1234.50", grouped
// "1,234.50", or "1 234,50" in French.
QString formatNumber(double value, const QString& pattern, Lang lang) {
  const QChar decimalSep = lang == Lang::FR ? QChar(',') : QChar('.');
  const QChar groupSep = lang == Lang::FR ? QChar(' ') : QChar(',');
  const int dot = pattern.indexOf('.');
  const QString intPart = dot < 0 ? pattern : pattern.left(dot);
  const QString decPart = dot < 0 ? QString() : pattern.mid(dot + 1);
  const int minInt = intPart.count('0');
  const bool grouping = intPart.contains(',');
  const int minDec = decPart.count('0');
  const int maxDec = minDec + decPart.count('#');

  const bool negative = value < 0;
  QString digits = QString::number(std::fabs(value), 'f', maxDec);
  QString whole = digits;
  QString frac;
  if (const int p = digits.indexOf('.'); p >= 0) {
    whole = digits.left(p);
    frac = digits.mid(p + 1);
  }
  while (frac.size() > minDec && frac.endsWith('0')) frac.chop(1);
  // With no 0 before the dot a zero whole part is dropped: 0.5 with "#.##" gives ".5", while 0
  // with "#" becomes "0" below.
  if (whole == "0" && minInt == 0) whole.clear();
  if (whole.size() < minInt) whole = whole.rightJustified(minInt, '0');
  if (grouping) {
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
      if (i > 0 && (whole.size() - i) % 3 == 0) grouped += groupSep;
      grouped += whole[i];
    }
    whole = grouped;
  }
  QString out = whole;
  if (!frac.isEmpty()) out += decimalSep + frac;
  if (out.isEmpty()) out = "0";
  // The minus sign is added only when a non-zero digit prints, so -0.001 with "0.00" gives "0.00".
  return negative && out.contains(QRegularExpression("[1-9]")) ? "-" + out : out;
}

QString formatValue(const QVariant& value, const QString& format, const FormatDefaults& defaults) {
  // A null or invalid value prints as empty text, whatever the format.
  if (!value.isValid() || value.isNull()) return {};
  const QString f = format.trimmed();
  if (f.startsWith(QLatin1String("bool:"), Qt::CaseInsensitive)) {
    // bool:yes;no picks the first text when true and the second otherwise; a missing text gives
    // empty output.
    const QStringList texts = f.mid(5).split(';');
    bool truth = value.toBool();
    // Text values are judged by this list instead of QVariant's conversion.
    if (value.typeId() == QMetaType::QString) {
      const QString s = value.toString().trimmed().toUpper();
      truth = s == "T" || s == "Y" || s == "TRUE" || s == ".T." || s == "1";
    }
    return truth ? texts.value(0) : texts.value(1);
  }
  if (f.compare(QLatin1String("phoneA"), Qt::CaseInsensitive) == 0 ||
      f.compare(QLatin1String("phoneE"), Qt::CaseInsensitive) == 0) {
    const QString s = value.toString().trimmed();
    // Only exactly ten digits are reshaped: "0123456789" gives "(012) 345-6789" with phoneA and
    // "01 23 45 67 89" with phoneE; anything else is returned trimmed.
    if (s.size() != 10 || !isDigits(s)) return s;
    if (f.endsWith('A', Qt::CaseInsensitive))
      return QString("(%1) %2-%3").arg(s.left(3), s.mid(3, 3), s.mid(6));
    return QString("%1 %2 %3 %4 %5").arg(s.left(2), s.mid(2, 2), s.mid(4, 2), s.mid(6, 2), s.mid(8));
  }
  if (f.compare(QLatin1String("upper"), Qt::CaseInsensitive) == 0)
    return cp1252::upperText(formatValue(value, {}, defaults));
  if (f.compare(QLatin1String("lower"), Qt::CaseInsensitive) == 0)
    return formatValue(value, {}, defaults).toLower();

  switch (value.typeId()) {
    case QMetaType::QDate: {
      const QDate d = value.toDate();
      if (!d.isValid()) return {};
      return formatDateTime(QDateTime(d, QTime(0, 0)), f.isEmpty() ? shortDate(defaults) : f, defaults.lang);
    }
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      if (!dt.isValid()) return {};
      if (!f.isEmpty()) return formatDateTime(dt, f, defaults.lang);
      QString out = formatDateTime(dt, shortDate(defaults), defaults.lang);
      // The time is appended only when it is not midnight and a long time pattern exists.
      if (dt.time() != QTime(0, 0) && !longTime(defaults).isEmpty())
        out += " " + formatDateTime(dt, longTime(defaults), defaults.lang);
      return out;
    }
    case QMetaType::Bool:
      if (defaults.lang == Lang::FR) return value.toBool() ? "Vrai" : "Faux";
      return value.toBool() ? "True" : "False";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
      const double v = value.toDouble();
      if (looksNumeric(f)) return formatNumber(v, f, defaults.lang);
      // Without a numeric pattern, integral values under 1e15 print with no decimals (6.0 gives
      // "6"), others with up to 15 significant digits.
      if (std::floor(v) == v && std::fabs(v) < 1e15) return QString::number(static_cast<long long>(v));
      QString s = QString::number(v, 'g', 15);
      if (defaults.lang == Lang::FR) s.replace('.', ',');
      return s;
    }
    default:
      break;
  }
  QString s = value.toString();
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  // Trailing blanks are dropped first; with no format, or blank text, the text is returned as is.
  if (f.isEmpty() || s.trimmed().isEmpty()) return s;
  if (looksNumeric(f)) {
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    // Text that does not parse as a number is returned unchanged.
    return ok ? formatNumber(v, f, defaults.lang) : s;
  }
  // Text holding a date (dates as "YYYYMMDD" or ISO) takes the date pattern.
  QDateTime dt = QDateTime::fromString(s.trimmed(), Qt::ISODate);
  if (!dt.isValid()) {
    const QDate d = QDate::fromString(s.trimmed(), "yyyyMMdd");
    if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
  }
  // Any other format is used as a date pattern, and text that is not a date is returned without
  // it.
  return dt.isValid() ? formatDateTime(dt, f, defaults.lang) : s;
}

}  // namespace velm::report
