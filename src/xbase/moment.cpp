/*
 * Converts between the tables' moments (Julian day plus milliseconds) and platform::DayCount,
 * anchored on the Julian day that day count zero maps to.
 */
#include "xbase/moment.h"

#include <QDateTime>
#include <cmath>

namespace velm::xbase {

namespace {

// Julian day of day count zero (1899-12-30), as the dates module counts it.
std::int32_t julianOfDayZero() {
  return static_cast<std::int32_t>(platform::julianDay(platform::DayCount{0}));
}

}  // namespace

platform::DayCount dayCountOf(const DateTime& value) {
  // A Julian day of 0 is the empty date and maps to day count 0.
  if (value.julian == 0) return 0;
  // Adds the time of day as a fraction: half of kMillisPerDay adds 0.5.
  return static_cast<platform::DayCount>(value.julian - julianOfDayZero()) +
         value.millis / double(kMillisPerDay);
}

std::int32_t julianOf(platform::DayCount value) {
  // floor takes negative fractions to the earlier day: -0.25 gives -1 plus the offset, not 0.
  return static_cast<std::int32_t>(std::floor(value)) + julianOfDayZero();
}

DateTime nowMoment() {
  const QDateTime now = QDateTime::currentDateTime();
  return {static_cast<std::int32_t>(now.date().toJulianDay()), now.time().msecsSinceStartOfDay()};
}

Value dateValue(platform::DayCount value) {
  if (platform::isEmptyDate(value)) return Value::date(0);
  return Value::date(julianOf(value));
}

}  // namespace velm::xbase
