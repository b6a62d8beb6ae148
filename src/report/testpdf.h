#pragma once
// Only until the messenger's sending test includes testing/testpdf.h itself:
// test helpers have their home in src/testing, not in the report library.
#include "testing/testpdf.h"

namespace velm::report {
namespace testpdf = testing::pdf;
}  // namespace velm::report
