#pragma once
// Moments as the tables hold them (Julian day and milliseconds) and as the
// windows and rules count them (platform::DayCount; its conversions to and
// from Qt's dates are platform/dates.h's).
#include <cstdint>

#include "platform/dates.h"
#include "xbase/expr.h"

namespace velm::xbase {

// Day counts to and from the tables' date values (an empty date is 0).
platform::DayCount dayCountOf(const DateTime& value);
Value dateValue(platform::DayCount value);
// The Julian day of the value's day (the whole part, towards the past); no
// empty-date case.
std::int32_t julianOf(platform::DayCount value);
// This moment of the local clock, as a date-time field stores it.
DateTime nowMoment();

}  // namespace velm::xbase
