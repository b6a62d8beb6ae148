#pragma once
// Moments written as a calendar reads them, for tests of the date rules.
#include "platform/dates.h"

namespace velm::testing {

// The day count of that day and time.
inline platform::DayCount at(int y, int m, int d, int h = 0, int min = 0) {
  return platform::toDayCount(QDate(y, m, d), QTime(h, min));
}

}  // namespace velm::testing
