#include "report/format.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "platform/cp1252.h"

namespace velm::report {

namespace {

QLocale localeOf(Lang lang) {
  return lang == Lang::FR ? QLocale(QLocale::French, QLocale::Canada) : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString pad(int v, int width) { return QString::number(v).rightJustified(width, '0'); }

int runLength(const QString& s, int i, QChar lowerCh) {
  int n = 0;
  while (i + n < s.size() && s[i + n].toLower() == lowerCh) ++n;
  return n;
}

bool startsWithCi(const QString& s, int i, const char* word) {
  return QStringView(s).mid(i).startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

bool isDigits(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!c.isDigit()) return false;
  return true;
}

bool looksNumeric(const QString& format) {
  for (QChar c : format)
    if (c != '0' && c != '#' && c != ',' && c != '.') return false;
  return format.contains('0') || format.contains('#');
}

}  // namespace

QString formatDateTime(const QDateTime& dt, const QString& pattern, Lang lang) {
  const QLocale loc = localeOf(lang);
  const QDate d = dt.date();
  const QTime t = dt.time();
  const bool twelveHour = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                          pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
  QString out;
  bool lastWasHour = false;
  for (int i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    const QChar lc = c.toLower();
    if (c == '\'' || c == '"') {
      const int end = pattern.indexOf(c, i + 1);
      const int stop = end < 0 ? pattern.size() : end;
      out += pattern.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    if (startsWithCi(pattern, i, "am/pm")) {
      out += t.hour() < 12 ? "am" : "pm";
      i += 5;
      continue;
    }
    if (startsWithCi(pattern, i, "a/p")) {
      out += t.hour() < 12 ? "a" : "p";
      i += 3;
      continue;
    }
    const int n = runLength(pattern, i, lc);
    bool hour = false;
    if (lc == 'd') {
      if (n == 1) out += QString::number(d.day());
      else if (n == 2) out += pad(d.day(), 2);
      else if (n == 3) out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
      else out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
    } else if (lc == 'm') {
      if (lastWasHour && n <= 2) out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
      else if (n == 1) out += QString::number(d.month());
      else if (n == 2) out += pad(d.month(), 2);
      else if (n == 3) out += loc.monthName(d.month(), QLocale::ShortFormat);
      else out += loc.monthName(d.month(), QLocale::LongFormat);
    } else if (lc == 'y') {
      out += n <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
    } else if (lc == 'h') {
      int h = t.hour();
      if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
      out += n == 1 ? QString::number(h) : pad(h, 2);
      hour = true;
    } else if (lc == 'n') {
      out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
    } else if (lc == 's') {
      out += n == 1 ? QString::number(t.second()) : pad(t.second(), 2);
    } else if (lc == 'z') {
      out += n >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
    } else {
      out += c;
      // Separators between hour and minutes keep "hh:mm" meaning minutes.
      if (c == ':') hour = lastWasHour;
      i += 1;
      lastWasHour = hour;
      continue;
    }
    lastWasHour = hour;
    i += n;
  }
  return out;
}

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
  return negative && out.contains(QRegularExpression("[1-9]")) ? "-" + out : out;
}

QString formatValue(const QVariant& value, const QString& format, const FormatDefaults& defaults) {
  if (!value.isValid() || value.isNull()) return {};
  const QString f = format.trimmed();
  if (f.startsWith(QLatin1String("bool:"), Qt::CaseInsensitive)) {
    const QStringList texts = f.mid(5).split(';');
    bool truth = value.toBool();
    if (value.typeId() == QMetaType::QString) {
      const QString s = value.toString().trimmed().toUpper();
      truth = s == "T" || s == "Y" || s == "TRUE" || s == ".T." || s == "1";
    }
    return truth ? texts.value(0) : texts.value(1);
  }
  if (f.compare(QLatin1String("phoneA"), Qt::CaseInsensitive) == 0 ||
      f.compare(QLatin1String("phoneE"), Qt::CaseInsensitive) == 0) {
    const QString s = value.toString().trimmed();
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
      return formatDateTime(QDateTime(d, QTime(0, 0)), f.isEmpty() ? defaults.shortDate : f, defaults.lang);
    }
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      if (!dt.isValid()) return {};
      if (!f.isEmpty()) return formatDateTime(dt, f, defaults.lang);
      QString out = formatDateTime(dt, defaults.shortDate, defaults.lang);
      if (dt.time() != QTime(0, 0) && !defaults.longTime.isEmpty())
        out += " " + formatDateTime(dt, defaults.longTime, defaults.lang);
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
  if (f.isEmpty() || s.trimmed().isEmpty()) return s;
  if (looksNumeric(f)) {
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    return ok ? formatNumber(v, f, defaults.lang) : s;
  }
  // Text holding a date (dates as "YYYYMMDD" or ISO) takes the date pattern.
  QDateTime dt = QDateTime::fromString(s.trimmed(), Qt::ISODate);
  if (!dt.isValid()) {
    const QDate d = QDate::fromString(s.trimmed(), "yyyyMMdd");
    if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
  }
  return dt.isValid() ? formatDateTime(dt, f, defaults.lang) : s;
}

QString rtfToPlainText(const QString& rtf) {
  if (!rtf.trimmed().startsWith(QLatin1String("{\\rtf"))) return rtf;
  static const QStringList kSkipGroups = {"fonttbl", "colortbl", "stylesheet", "info",   "pict",
                                          "header",  "footer",   "object",     "listtable", "listoverridetable",
                                          "generator", "themedata", "datastore"};
  QString out;
  std::vector<bool> skipStack{false};
  int ucSkip = 1;
  int pendingSkip = 0;  // characters to drop after \uN
  for (int i = 0; i < rtf.size();) {
    const QChar c = rtf[i];
    if (c == '{') {
      skipStack.push_back(skipStack.back());
      ++i;
      continue;
    }
    if (c == '}') {
      if (skipStack.size() > 1) skipStack.pop_back();
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= rtf.size()) break;
      const QChar n = rtf[i + 1];
      if (n == '*') {
        skipStack.back() = true;
        i += 2;
        continue;
      }
      if (n == '\'') {
        bool ok = false;
        const int byte = rtf.mid(i + 2, 2).toInt(&ok, 16);
        i += 4;
        if (pendingSkip > 0) {
          --pendingSkip;
          continue;
        }
        if (ok && !skipStack.back()) out += cp1252::toChar(static_cast<unsigned char>(byte));
        continue;
      }
      if (!n.isLetter()) {
        if (!skipStack.back()) {
          if (n == '~') out += QChar(0xA0);
          else if (n == '\\' || n == '{' || n == '}') out += n;
          else if (n == '\n' || n == '\r') out += '\n';
        }
        i += 2;
        continue;
      }
      int j = i + 1;
      while (j < rtf.size() && rtf[j].isLetter()) ++j;
      const QString word = rtf.mid(i + 1, j - i - 1);
      int k = j;
      if (k < rtf.size() && (rtf[k] == '-' || rtf[k].isDigit())) {
        ++k;
        while (k < rtf.size() && rtf[k].isDigit()) ++k;
      }
      const int param = rtf.mid(j, k - j).toInt();
      if (k < rtf.size() && rtf[k] == ' ') ++k;
      i = k;
      if (kSkipGroups.contains(word)) {
        skipStack.back() = true;
      } else if (skipStack.back()) {
        continue;
      } else if (word == "par" || word == "line") {
        out += '\n';
      } else if (word == "tab") {
        out += '\t';
      } else if (word == "uc") {
        ucSkip = param;
      } else if (word == "u") {
        out += QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param));
        pendingSkip = ucSkip;
      }
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (pendingSkip > 0) {
      --pendingSkip;
      ++i;
      continue;
    }
    if (!skipStack.back()) out += c;
    ++i;
  }
  while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
  return out;
}

}  // namespace velm::report
