#pragma once
// The periodicity editor's rules: what each kind shows, how the editor's
// save and close go (the question, what becomes of the row, the daily key,
// the generation, the staff list and the new-request window), the working
// set each opening starts from, and the calendar's five coming dates.
#include <QString>
#include <array>
#include <functional>

#include "planning/Schedule.h"

namespace velm::planning {

// ---------------------------------------------------------------- layout by kind

// The controls each kind of periodicity shows. The end date itself shows when
// the end box does and the periodicity has an end.
struct KindLayout {
  QString typeText;         // the heading beside the kinds (TxtTypeSch)
  QString frequencyText;    // the frequency's label; empty: hidden
  QString startText;        // the label of the start date
  QString delayText;        // the undetermined-date label; empty: hidden
  bool frequency = false;   // BFreq
  bool weekends = false;    // FinSemaine
  bool weekdays = false;    // the seven day boxes
  bool rank = false;        // RangSemaine
  bool weekday = false;     // RangJour
  bool month = false;       // RangMois
  bool dayOfMonth = false;  // DBNJours between "The" and "of month"
  bool endBox = true;       // BtPasDeFin
  bool start = true;        // ScD_Debut and its label
  bool daysAhead = true;    // "Generate the request" n "days before its date"
};
KindLayout kindLayout(int kind);

// The kinds, ranks, weekdays and months as the editor's lists show them
// (index = the value stored).
const QStringList& kindNames();
const QStringList& rankNames();
const QStringList& weekdayNames();
const QStringList& monthNames();

// The day boxes from Sunday to Saturday and the weekday mask.
std::array<bool, 7> daysOfMask(int mask);
int maskOfDays(const std::array<bool, 7>& days);

// ---------------------------------------------------------------- opening

// Mode 1: a new periodicity, daily from today at midnight (with the time of
// day, today's weekly, monthly or annual occurrence would be previewed and
// generated a whole period late).
void loadNewPeriodicity(PeriodicityWorkingSet& ws, DayCount now);

// Modes 2 and 3: the periodicity of a schedule row, snapshot taken, nothing
// modified or saved yet.
void loadStoredPeriodicity(PeriodicityWorkingSet& ws, const schema::RequestRow& schedule, DayCount now);

// The row mode 3 makes of a staff request: the periodicity defaults, the
// requester's names and workgroup from `requester` (his clients row), the
// request's company, service, workplace, object, description and dates, its
// priority (the detail's priority list, -1 when it shows none) and billing.
void seedFromRequest(schema::RequestRow& schedule, const schema::RequestRow& request,
                     const schema::RequestRow& requester, int priorityIndex, bool billable, DayCount today);

// What a mode-3 save copies from the request onto the schedule before it is
// stored: its assignee, its workplace, and the state that follows.
void takeAssignment(schema::RequestRow& schedule, const schema::RequestRow& request);

// ---------------------------------------------------------------- save and close

struct SaveQuestion {
  QString text;
  bool warning = false;  // a warning box; an information box otherwise
};
SaveQuestion saveQuestion(ScheduleMode mode);

// What a save does once the question is answered.
struct SaveSteps {
  bool asked = false;            // a question was put (nothing was modified otherwise)
  bool saved = false;            // the saved flag afterwards
  bool writeRow = false;         // the periodicity written into the row and stored
  bool cancelRow = false;        // a row not yet stored is dropped
  bool resetNewRequest = false;  // mode 1: the new-request window starts a blank entry
  bool markRequest = false;      // mode 3: the staff request marked with the schedule
  bool relayoutDetail = false;   // mode 3: the staff detail lays itself out again
  bool redrawSummary = false;    // mode 2: the planned-request detail redraws its summary
};
// The answer a question gets (the dialogs service in the window).
using Ask = std::function<bool(const SaveQuestion&)>;

// SaveSchedule: the change classification, then, when something changed, the
// question; sets ws.saved from the answer.
SaveSteps saveSchedule(PeriodicityWorkingSet& ws, ScheduleMode mode, const Ask& ask);

// The save button: nothing unless the periodicity passes its checks (their
// messages shown through the dialogs service).
SaveSteps saveButton(PeriodicityWorkingSet& ws, ScheduleMode mode, int language, const Ask& ask);

struct CloseSteps {
  bool refused = false;      // the periodicity fails its checks: the window stays
  SaveSteps save;            // the pending save, when something changed
  bool closeTable = false;   // mode 1: the schedule dataset is closed
  bool generate = false;     // the daily key written and the service generated
  bool refreshList = false;  // the staff request list runs its query again
};
// FormClose.
CloseSteps closeEditor(PeriodicityWorkingSet& ws, ScheduleMode mode, int language, bool refreshList,
                       const Ask& ask);

// ---------------------------------------------------------------- calendar

inline constexpr int kCalendarLines = 5;

struct CalendarLine {
  QString weekday;    // TxtJourSch_n
  QString date;       // TxtDateSch_n: the date, "Finished", or empty
  bool blue = false;  // after the last generated date; maroon otherwise
};
struct Calendar {
  QString explanation;  // TxtGenererLe
  std::array<CalendarLine, kCalendarLines> lines;
  QString more;  // TxtDateSch_6: "(...)" or empty
};
// DateAvenir: the next five occurrences of the working set. Mode 2 previews
// from yesterday at midnight, or from the last generated date when it is
// earlier; a date before the start counts as none, as the save's restart
// does. Modes 1 and 3 preview from the start.
Calendar calendarOf(const PeriodicityWorkingSet& ws, ScheduleMode mode);

inline constexpr char kUndeterminedNotice[] = "Work order is delayed to an\r\nundetermined date!\r\n\r\n";

}  // namespace velm::planning
