/*
 * Table-driven check of nextOccurrenceLine on rows written as the table holds them. Weekly, daily
 * and annual rows give a date, a finished row gives 3000-01-01 and kind 7 gives 3001-01-01, and
 * the rest, with an unknown kind, a bad month, a fraction, an empty or impossible start, a text
 * flag or no object at all, must read "invalid".
 */
#include "planning/ScheduleText.h"

#include <gtest/gtest.h>

namespace {

TEST(NextOccurrenceLine, RowsAsTheTableHoldsThem) {
  struct Case {
    const char* line;
    const char* expected;
  } const cases[] = {
      // Mask 42 (Monday, Wednesday, Friday), last on a Tuesday afternoon.
      {R"({"DIF_SCHED":2,"SH_DATE":1,"RANG_HEBD":42,"SEM_5_7":true,"FIN":false,"DATEREQDEB":"2025-03-01",)"
       R"("DATEREQFIN":"3000-01-01","LAST":"2025-03-11T14:24:00"})",
       "2025-03-14T00:00:00"},
      // Every day from a start at 08:30: the time of the start is kept.
      {R"({"DIF_SCHED":1,"SH_DATE":1,"SEM_5_7":true,"DATEREQDEB":"2025-03-01T08:30:00","LAST":"2025-03-04"})",
       "2025-03-05T08:30:00"},
      {R"({"DIF_SCHED":6,"SH_DATE":2,"SCH_JOUR":28,"SH_MONTH":"1","DATEREQDEB":"2025-03-01","LAST":""})",
       "2026-02-28T00:00:00"},
      {R"({"DIF_SCHED":4,"SH_DATE":1,"SCH_JOUR":15,"FIN":true,"DATEREQDEB":"2025-01-01",)"
       R"("DATEREQFIN":"2025-03-31","LAST":"2025-03-15"})",
       "3000-01-01T00:00:00"},
      {R"({"DIF_SCHED":7,"LAST":""})", "3001-01-01T00:00:00"},
      {R"({"DIF_SCHED":9,"DATEREQDEB":"2025-03-01","LAST":""})", "invalid"},
      {R"({"DIF_SCHED":6,"SCH_JOUR":1,"SH_MONTH":"13","DATEREQDEB":"2025-03-01","LAST":""})", "invalid"},
      {R"({"DIF_SCHED":6,"SCH_JOUR":1,"SH_MONTH":3,"DATEREQDEB":"2025-03-01","LAST":""})", "invalid"},
      {R"({"DIF_SCHED":1,"SH_DATE":1.5,"DATEREQDEB":"2025-03-01","LAST":""})", "invalid"},
      {R"({"DIF_SCHED":1,"SH_DATE":1,"DATEREQDEB":"","LAST":""})", "invalid"},
      {R"({"DIF_SCHED":1,"SH_DATE":1,"DATEREQDEB":"2025-02-30","LAST":""})", "invalid"},
      {R"({"DIF_SCHED":1,"SEM_5_7":"yes","DATEREQDEB":"2025-03-01","LAST":""})", "invalid"},
      {"not json", "invalid"},
      {"[1,2]", "invalid"},
  };
  // SCOPED_TRACE prints the failing line beside any mismatch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(velm::planning::nextOccurrenceLine(c.line), QString::fromLatin1(c.expected));
  }
}

}  // namespace
