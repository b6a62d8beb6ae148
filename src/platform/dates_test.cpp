/*
 * Checks day counts and Julian days against known values, then runs format strings against the
 * English and French formats, then shows that ScopedDateFormats restores the program-wide formats
 * after they are changed inside its scope.
 */
#include "platform/dates.h"

#include <gtest/gtest.h>

namespace vp = velm::platform;

namespace {

TEST(Dates, DayCountAndJulianDays) {
  EXPECT_EQ(vp::toDayCount(QDate(1899, 12, 30)), 0);
  EXPECT_EQ(vp::toDayCount(QDate(2000, 1, 1)), 36526);
  EXPECT_EQ(vp::toDayCount(QDate(3000, 1, 1)), 401769);
  EXPECT_DOUBLE_EQ(vp::toDayCount(QDate(2000, 1, 1), QTime(18, 0)), 36526.75);
  // Before the epoch the fraction is subtracted: day -1 at 06:00 is -1.25, and the next two lines
  // read it back.
  EXPECT_DOUBLE_EQ(vp::toDayCount(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
  EXPECT_EQ(vp::dateOf(-1.25), QDate(1899, 12, 29));
  EXPECT_EQ(vp::timeOf(-1.25), QTime(6, 0));
  EXPECT_EQ(vp::dateTimeOf(36526.5), QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
  EXPECT_EQ(vp::timeOf(36526.0 + (13 * 3600 + 7 * 60 + 9.123) / 86400), QTime(13, 7, 9, 123));
  // The fraction rounds up to a whole day of milliseconds and is clamped to the last one.
  EXPECT_EQ(vp::timeOf(0.99999999999), QTime(23, 59, 59, 999));

  EXPECT_EQ(vp::julianDay(QDate(2000, 1, 1)), 2451545);
  EXPECT_EQ(vp::julianDay(36526.99), 2451545);
  // Day count 0 is the epoch's own Julian day number, kEpochJulianDay.
  EXPECT_EQ(vp::julianDay(0.0), 2415019);
  EXPECT_EQ(vp::fromJulianDay(2451545), QDate(2000, 1, 1));

  EXPECT_TRUE(vp::isEmptyDate(0));
  EXPECT_TRUE(vp::isEmptyDate(9.999));
  EXPECT_FALSE(vp::isEmptyDate(10));
  EXPECT_FALSE(vp::isEmptyDate(vp::today()));
}

TEST(Dates, FormatsAsTheWindowsWriteThem) {
  const vp::DateFormats en = vp::DateFormats::english();
  const vp::DateFormats fr = vp::DateFormats::french();
  // 45 ms, so "zzz" below shows 045.
  const double monday = vp::toDayCount(QDate(2026, 1, 5), QTime(14, 7, 9, 45));
  const double morning = vp::toDayCount(QDate(2026, 8, 30), QTime(9, 5));  // a Sunday
  // Exactly midnight, so "c" and the empty format give the date alone.
  const double midnight = vp::toDayCount(QDate(2026, 12, 31));
  struct Case {
    const char16_t* format;
    double value;
    const vp::DateFormats* formats;
    QString expected;
  } const cases[] = {
      {u"mmm-dd", monday, &en, "Jan-05"},
      {u"mmm-dd", morning, &fr, u"août-30"_qs},
      {u"d mmmm yyyy", monday, &en, "5 January 2026"},
      {u"d mmmm yyyy", monday, &fr, "5 janvier 2026"},
      {u"d mmmm, yyyy", morning, &en, "30 August, 2026"},
      {u"mmmm d, yyyy ", midnight, &en, "December 31, 2026 "},
      {u"'at 'hh':'nn' Hrs", morning, &en, "at 09:05 Hrs"},
      {u"' at  'hh 'Hour 'nn", monday, &en, " at  14 Hour 07"},
      {u"h:nn AMPM", monday, &en, "2:07 PM"},
      {u"h:nn AMPM", morning, &en, "9:05 AM"},
      {u"h:nn AMPM", midnight, &en, "12:00 AM"},
      {u"hh:nn am/pm", monday, &en, "02:07 pm"},
      {u"h:nn a/p", morning, &en, "9:05 a"},
      {u"mmmmm dddd d, yyyy ", monday, &en, "January Monday 5, 2026 "},
      {u"mmmmm dddd d, yyyy ", morning, &fr, u"août dimanche 30, 2026 "_qs},
      {u"dddd", morning, &en, "Sunday"},
      {u"ddd dd/mm/yy", monday, &en, "Mon 05/01/26"},
      {u"mm/dd/yyyy", monday, &en, "01/05/2026"},
      {u"hh:mm:ss.zzz", monday, &en, "14:07:09.045"},  // m after h is minutes
      {u"\"d\" d", monday, &en, "d 5"},
      {u"ddddd", monday, &en, "1/5/2026"},
      {u"dddddd", monday, &fr, "lundi 5 janvier 2026"},
      {u"c", monday, &en, "1/5/2026 2:07:09 PM"},
      {u"", midnight, &en, "12/31/2026"},
      {u"t", morning, &fr, "09:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.format).toStdString());
    EXPECT_EQ(vp::formatDateTime(c.format, c.value, *c.formats), c.expected);
  }
}

TEST(Dates, ProgramWideFormatsAreSetAndRestored) {
  const double monday = vp::toDayCount(QDate(2026, 1, 5), QTime(14, 7));
  const QString before = vp::dateTimeToStr(monday);
  EXPECT_EQ(before, "1/5/2026 2:07:00 PM");
  {
    vp::ScopedDateFormats keep;
    vp::currentDateFormats().shortDateFormat = "mmm-dd";
    // With an empty long time format, "c" writes the short date and, since the time is not
    // midnight, a blank followed by nothing.
    vp::currentDateFormats().longTimeFormat = "";
    EXPECT_EQ(vp::dateToStr(monday), "Jan-05");
    EXPECT_EQ(vp::dateTimeToStr(monday), "Jan-05 ");
    // A format that names itself stops instead of looping.
    vp::currentDateFormats().shortDateFormat = "ddddd|";
    // "ddddd" expands this same format one level down, where its own "ddddd" is dropped, leaving
    // one "|" from each level.
    EXPECT_EQ(vp::dateToStr(monday), "||");
  }
  // Leaving the scope put back the saved English formats.
  EXPECT_EQ(vp::dateTimeToStr(monday), before);
}

}  // namespace
