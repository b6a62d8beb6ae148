#pragma once
// Dates as the tables and windows hold them: a count of days since
// 1899-12-30 with the time of day as the fraction (0.5 is noon), values
// below 10 standing for "no date"; Julian day numbers for the daily keys of
// the settings; and the format strings the windows use ("mmm-dd",
// "d mmmm yyyy", "'at 'hh':'nn' Hrs", "h:nn AMPM"...), with the program-wide
// formats that windows switch while they are open.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>
#include <array>

namespace velm::platform {

// Days since 1899-12-30; the fraction is the time of day.
using DayCount = double;

inline constexpr DayCount kEmptyDateBelow = 10;
inline bool isEmptyDate(DayCount value) { return value < kEmptyDateBelow; }

DayCount toDayCount(const QDate& date);
DayCount toDayCount(const QDate& date, const QTime& time);
DayCount toDayCount(const QDateTime& dateTime);
// The date is the whole part (towards zero); the time is the fraction's
// absolute value, to the nearest millisecond.
QDate dateOf(DayCount value);
QTime timeOf(DayCount value);
QDateTime dateTimeOf(DayCount value);
DayCount now();
DayCount today();

// Julian day numbers: 2451545 is 2000-01-01.
qint64 julianDay(const QDate& date);
qint64 julianDay(DayCount value);
QDate fromJulianDay(qint64 jdn);

// Month and day names, separators and the four program-wide formats.
// Day names start with Sunday.
struct DateFormats {
  QString shortDateFormat;
  QString longDateFormat;
  QString shortTimeFormat;
  QString longTimeFormat;
  QChar dateSeparator = u'/';
  QChar timeSeparator = u':';
  QString timeAMString;
  QString timePMString;
  std::array<QString, 12> shortMonthNames;
  std::array<QString, 12> longMonthNames;
  std::array<QString, 7> shortDayNames;
  std::array<QString, 7> longDayNames;
  // The language of the names, for the controls that name months themselves.
  QLocale::Language language = QLocale::English;

  static DateFormats english();
  static DateFormats french();
};

// The formats of this program; English until the working language sets them.
DateFormats& currentDateFormats();
// The locale of the current formats' names.
QLocale shownLocale();

// Keeps the current formats and puts them back when it goes, so a window
// or a report can switch formats for as long as it runs.
class ScopedDateFormats {
 public:
  ScopedDateFormats() : saved_(currentDateFormats()) {}
  ~ScopedDateFormats() { currentDateFormats() = saved_; }
  ScopedDateFormats(const ScopedDateFormats&) = delete;
  ScopedDateFormats& operator=(const ScopedDateFormats&) = delete;

 private:
  DateFormats saved_;
};

// Formats a value. Letters (either case): d dd day, ddd dddd day name,
// ddddd short date format, dddddd long date format; m mm month, mmm short
// and mmmm (or more) long month name, and m right after an h means minutes;
// yy yyyy year; h hh hour (12-hour when an am/pm token follows); n nn
// minutes; s ss seconds; z zzz milliseconds; t short and tt long time
// format; c short date and, when the time is not midnight, a blank and the
// long time format; am/pm, a/p (as written), ampm (the AM/PM strings).
// "/" and ":" are the separators; text in single or double quotes is copied.
// An empty format means "c".
QString formatDateTime(QStringView format, DayCount value, const DateFormats& formats = currentDateFormats());

// The value in the current short date format, long time format, or both ("c").
QString dateToStr(DayCount value);
QString timeToStr(DayCount value);
QString dateTimeToStr(DayCount value);

// A date in a list, as the working language writes it: the short date, then
// the short time when `withTime` and the time is not midnight. Empty for an
// invalid one.
QString shownDate(const QDateTime& moment, bool withTime);
// Text that holds a date as tables and forms store it ("2026-11-19",
// "2026-11-19 09:15", "2026-11-19T09:45:00.001") shown as shownDate shows
// it, with its time when it has one; any other text as it is.
QString shownStoredDate(const QString& text);

}  // namespace velm::platform
