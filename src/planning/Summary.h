#pragma once
// The planned-request detail's plain-language reading of a schedule row:
// its periodicity in a few lines, and the dates of its next generation.
// Weekdays and ranks are named by fixed French words in every language;
// month and weekday names of a reference date come from the date formats.
#include <QString>

#include "planning/Periodicity.h"
#include "schema/RequestRules.h"

namespace velm::planning {

struct Summary {
  QString generation;      // "Generate the request n day(s) before its date." or "Periodicity ended"
  bool datesShown = true;  // the "Periodicity :", "Starts :" and "Finishes :" labels and values
  QString starts, finishes;
  QString heading;        // the kind's heading line
  QString frequency;      // the kind's frequency line; empty: none
  QString second, third;  // a weekly list of five days or more goes on over these
  QString delayed;        // "Delay at an undetermined date." for kind 7, else empty
};
// RedessineShc, as text.
Summary summaryOf(const schema::RequestRow& schedule);

struct GenerationDates {
  QString planIt;      // after "Plan-it :"
  bool generateShown;  // the "Generate-it :" line
  QString generateIt;  // its value, always computed
};
GenerationDates generationDatesOf(const schema::RequestRow& schedule, DayCount now);

// The fixed word lists.
QString rankWord(int rank);                  // SH_WEEK 0..4, 4 or more "dernier"
QString dayListOf(int mask, QString* rest);  // the weekly day list, split after four days

}  // namespace velm::planning
