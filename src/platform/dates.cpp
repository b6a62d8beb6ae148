/*
 * Converts between Qt dates and day counts from kEpoch, with the time of day as the fraction, maps
 * those counts to Julian day numbers, and formats them with a small pattern language.
 * formatDateTime checks that the value yields a valid date and hands it to Formatter. Formatter
 * reads the format once, left to right, appending to its output, and recurses into the short or
 * long date or time format for the tokens that name one. The program-wide formats are one static
 * object, English until changed, read anew by each of the ToStr and shown functions.
 */
#include "platform/dates.h"

#include <QRegularExpression>
#include <cmath>

namespace velm::platform {

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kEpochJulianDay = 2415019;  // 1899-12-30
constexpr qint64 kMsPerDay = 86400000;

}  // namespace

DayCount toDayCount(const QDate& date) { return static_cast<DayCount>(kEpoch.daysTo(date)); }

DayCount toDayCount(const QDate& date, const QTime& time) {
  // The day before the epoch at 06:00 is -1 - 0.25 = -1.25; dateOf truncates that to day -1 and
  // timeOf takes the absolute fraction 0.25 as 06:00.
  const double day = toDayCount(date);
  const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / double(kMsPerDay) : 0.0;
  // Before the epoch the fraction still counts forward from midnight.
  return day < 0 ? day - fraction : day + fraction;
}

DayCount toDayCount(const QDateTime& dateTime) { return toDayCount(dateTime.date(), dateTime.time()); }

QDate dateOf(DayCount value) {
  // Non-finite values and counts beyond ±1e8 days give an invalid QDate, which formatDateTime
  // turns into an empty text.
  if (!std::isfinite(value) || std::fabs(value) > 1e8) return {};
  return kEpoch.addDays(static_cast<qint64>(std::trunc(value)));
}

QTime timeOf(DayCount value) {
  if (!std::isfinite(value)) return {};
  double whole;
  // modf keeps the sign of the fraction, so fabs makes it the time of day for negative counts too.
  const double fraction = std::fabs(std::modf(value, &whole));
  qint64 ms = std::llround(fraction * kMsPerDay);
  // Rounding can reach a full day: 0.99999999999 × 86400000 rounds to 86400000, and clamping keeps
  // 23:59:59.999 on the same day.
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime dateTimeOf(DayCount value) { return QDateTime(dateOf(value), timeOf(value)); }

DayCount now() { return toDayCount(QDateTime::currentDateTime()); }
DayCount today() { return toDayCount(QDate::currentDate()); }

qint64 julianDay(const QDate& date) { return date.toJulianDay(); }
// Truncated like dateOf, so 36526.99 gives 36526 + 2415019 = 2451545.
qint64 julianDay(DayCount value) { return static_cast<qint64>(std::trunc(value)) + kEpochJulianDay; }
QDate fromJulianDay(qint64 jdn) { return QDate::fromJulianDay(jdn); }

DateFormats DateFormats::english() {
  DateFormats f;
  f.shortDateFormat = QStringLiteral("m/d/yyyy");
  f.longDateFormat = QStringLiteral("dddd, mmmm dd, yyyy");
  f.shortTimeFormat = QStringLiteral("h:nn AMPM");
  f.longTimeFormat = QStringLiteral("h:nn:ss AMPM");
  f.timeAMString = QStringLiteral("AM");
  f.timePMString = QStringLiteral("PM");
  f.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  f.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  f.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  f.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return f;
}

DateFormats DateFormats::french() {
  DateFormats f;
  f.shortDateFormat = QStringLiteral("dd/mm/yyyy");
  f.longDateFormat = QStringLiteral("dddd d mmmm yyyy");
  f.shortTimeFormat = QStringLiteral("hh:nn");
  f.longTimeFormat = QStringLiteral("hh:nn:ss");
  f.shortMonthNames = {u"janv."_qs, u"févr."_qs, u"mars"_qs,  u"avr."_qs, u"mai"_qs,  u"juin"_qs,
                       u"juil."_qs, u"août"_qs,  u"sept."_qs, u"oct."_qs, u"nov."_qs, u"déc."_qs};
  f.longMonthNames = {u"janvier"_qs,   u"février"_qs, u"mars"_qs,     u"avril"_qs,
                      u"mai"_qs,       u"juin"_qs,    u"juillet"_qs,  u"août"_qs,
                      u"septembre"_qs, u"octobre"_qs, u"novembre"_qs, u"décembre"_qs};
  f.shortDayNames = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
  f.longDayNames = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
  f.language = QLocale::French;
  return f;
}

DateFormats& currentDateFormats() {
  // Built from english() on the first call; the returned reference lets callers and
  // ScopedDateFormats change or restore it for every later caller.
  static DateFormats formats = DateFormats::english();
  return formats;
}

QLocale shownLocale() { return QLocale(currentDateFormats().language); }

namespace {

class Formatter {
 public:
  Formatter(DayCount value, const DateFormats& f) : f_(f), date_(dateOf(value)), time_(timeOf(value)) {}

  QString run(QStringView format) {
    // Starts at level 0, so nested formats run at level 1, and anything they nest in turn is
    // dropped.
    append(format.isEmpty() ? QStringView(u"c") : format, 0);
    return out_;
  }

 private:
  // Pads with zeros up to `digits` but never cuts: number(5, 2) writes 05, while number(2026, 2)
  // writes 2026.
  void number(int n, int digits) { out_ += QString::number(n).rightJustified(digits, u'0'); }
  // Sunday is 0.
  int weekday() const { return date_.dayOfWeek() % 7; }

  // Nested formats (ddddd, c, t...) expand one level deep, no further, so a
  // format that names itself cannot loop.
  void append(QStringView fmt, int level) {
    // Level 2 writes nothing: a short date format "ddddd|" expanded from itself yields only its
    // "|" at each of the two levels, giving "||".
    if (fmt.isEmpty() || level >= 2) return;
    // Only letters update lastToken, so in "hh:mm" the colon is passed over and the m still
    // follows H and becomes minutes.
    QChar lastToken = u' ';
    // Once an am/pm token or the look-ahead sets it, it stays set for the rest of this level, so
    // later hours also use the 12-hour clock.
    bool twelveHour = false;
    qsizetype i = 0;
    while (i < fmt.size()) {
      const QChar starter = fmt[i++];
      QChar token = starter.toUpper();
      if (token >= u'A' && token <= u'Z') {
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      // Consumes further copies of the exact starting character, case included, so "Dd" is two
      // one-letter tokens while "dd" is one two-letter token.
      auto count = [&] {
        int c = 1;
        while (i < fmt.size() && fmt[i] == starter) ++i, ++c;
        return c;
      };
      switch (token.unicode()) {
        case u'Y': {
          const int c = count();
          // One or two y's both give the two-digit year; three or more give four digits.
          if (c <= 2)
            number(date_.year() % 100, 2);
          else
            number(date_.year(), 4);
          break;
        }
        case u'M': {
          const int c = count();
          if (c <= 2)
            number(date_.month(), c);
          else if (c == 3)
            out_ += f_.shortMonthNames[date_.month() - 1];
          else
            out_ += f_.longMonthNames[date_.month() - 1];
          break;
        }
        case u'D': {
          const int c = count();
          if (c <= 2)
            number(date_.day(), c);
          else if (c == 3)
            out_ += f_.shortDayNames[weekday()];
          else if (c == 4)
            out_ += f_.longDayNames[weekday()];
          else if (c == 5)
            append(f_.shortDateFormat, level + 1);
          else
            append(f_.longDateFormat, level + 1);
          break;
        }
        case u'H': {
          const int c = count();
          // 12-hour clock when an am/pm token comes before the next hour
          // token, outside quotes.
          bool quoted = false;
          for (qsizetype p = i; p < fmt.size(); ++p) {
            const QChar ch = fmt[p];
            if ((ch == u'a' || ch == u'A') && !quoted) {
              const QStringView rest = fmt.sliced(p);
              if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) ||
                  rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
                  rest.startsWith(u"ampm", Qt::CaseInsensitive))
                twelveHour = true;
              break;
            }
            // Only the first a outside quotes is examined, and the search ends at the next h, so a
            // marker after a later hour does not apply to this one.
            if (ch == u'h' || ch == u'H') break;
            if (ch == u'\'' || ch == u'"') quoted = !quoted;
          }
          int h = time_.hour();
          // 0 becomes 12, 13 to 23 lose 12, and 12 stays, so 14:07 shows as 2 and midnight as 12.
          if (twelveHour) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
          number(h, c > 2 ? 2 : c);
          break;
        }
        case u'N': {
          const int c = count();
          number(time_.minute(), c > 2 ? 2 : c);
          break;
        }
        case u'S': {
          const int c = count();
          number(time_.second(), c > 2 ? 2 : c);
          break;
        }
        case u'Z': {
          const int c = count();
          number(time_.msec(), c > 3 ? 3 : c);
          break;
        }
        case u'T': {
          const int c = count();
          append(c == 1 ? f_.shortTimeFormat : f_.longTimeFormat, level + 1);
          break;
        }
        case u'A': {
          // i has already passed the a, so rest starts at it; each branch then advances i past the
          // rest of its token.
          const QStringView rest = fmt.sliced(i - 1);
          const bool pm = time_.hour() >= 12;
          if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
            // Copies the half as it is written in the format: "am/pm" gives "pm" and "AM/PM" gives
            // "PM".
            out_ += rest.sliced(pm ? 3 : 0, 2);
            i += 4;
            twelveHour = true;
          } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
            out_ += rest.sliced(pm ? 2 : 0, 1);
            i += 2;
            twelveHour = true;
          } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
            out_ += pm ? f_.timePMString : f_.timeAMString;
            i += 3;
            twelveHour = true;
          } else if (rest.startsWith(u"aaaa", Qt::CaseInsensitive)) {
            out_ += f_.longDayNames[weekday()];
            i += 3;
          } else if (rest.startsWith(u"aaa", Qt::CaseInsensitive)) {
            out_ += f_.shortDayNames[weekday()];
            i += 2;
          } else {
            out_ += starter;
          }
          break;
        }
        case u'C': {
          count();
          append(f_.shortDateFormat, level + 1);
          // A time of exactly midnight, milliseconds aside, writes only the short date, with no
          // trailing blank.
          if (time_.hour() != 0 || time_.minute() != 0 || time_.second() != 0) {
            out_ += u' ';
            append(f_.longTimeFormat, level + 1);
          }
          break;
        }
        case u'/':
          if (!f_.dateSeparator.isNull()) out_ += f_.dateSeparator;
          break;
        case u':':
          if (!f_.timeSeparator.isNull()) out_ += f_.timeSeparator;
          break;
        case u'\'':
        case u'"': {
          const qsizetype start = i;
          while (i < fmt.size() && fmt[i] != starter) ++i;
          out_ += fmt.sliced(start, i - start);
          if (i < fmt.size()) ++i;
          break;
        }
        default:
          // Any other character, including letters with no branch here such as b, is copied
          // unchanged.
          out_ += starter;
      }
    }
  }

  const DateFormats& f_;
  QDate date_;
  QTime time_;
  QString out_;
};

}  // namespace

QString formatDateTime(QStringView format, DayCount value, const DateFormats& formats) {
  const QDate d = dateOf(value);
  if (!d.isValid()) return {};
  return Formatter(value, formats).run(format);
}

QString dateToStr(DayCount value) { return formatDateTime(currentDateFormats().shortDateFormat, value); }
QString timeToStr(DayCount value) { return formatDateTime(currentDateFormats().longTimeFormat, value); }
QString dateTimeToStr(DayCount value) { return formatDateTime(u"c", value); }

QString shownDate(const QDateTime& moment, bool withTime) {
  if (!moment.isValid()) return {};
  const DayCount value = toDayCount(moment);
  QString out = formatDateTime(currentDateFormats().shortDateFormat, value);
  // Unlike dateTimeToStr, which uses the long time format, this adds the short time format, and
  // only for a time other than exactly midnight.
  if (withTime && moment.time() != QTime(0, 0))
    out += QLatin1Char(' ') + formatDateTime(currentDateFormats().shortTimeFormat, value);
  return out;
}

QString shownStoredDate(const QString& text) {
  // Compiled once; accepts a date with an optional T- or blank-separated hh:mm, hh:mm:ss or
  // hh:mm:ss.fff, with blanks allowed around the whole text.
  static const QRegularExpression stored(
      QStringLiteral("^\\s*(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d{1,3})?)?))?\\s*$"));
  const QRegularExpressionMatch m = stored.match(text);
  if (!m.hasMatch()) return text;
  const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
  // The pattern lets through impossible dates such as month 13; those fail here and the text comes
  // back unchanged.
  if (!date.isValid()) return text;
  QTime time(0, 0);
  if (m.capturedLength(2)) {
    // left(8) drops milliseconds, and the format follows whether seconds were given, since a
    // length of 8 or more means hh:mm:ss.
    time = QTime::fromString(m.captured(2).left(8),
                             m.capturedLength(2) >= 8 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    if (!time.isValid()) return text;
  }
  // Whether a time was written decides withTime, yet shownDate still leaves out a written 00:00.
  return shownDate(QDateTime(date, time), m.capturedLength(2) > 0);
}

}  // namespace velm::platform
