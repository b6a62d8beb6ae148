#pragma once
// A schedule row's periodicity on its way between the row and the engine:
// the working set the editor and the generation load and write, the change
// classification that decides whether a saved periodicity goes on after
// its last occurrence, and the request one occurrence becomes.
#include "planning/Periodicity.h"
#include "schema/RequestRules.h"
#include "xbase/moment.h"

namespace velm::planning {

struct PeriodicityWorkingSet {
  DayCount now = 0;   // the moment the set was loaded or written
  Periodicity p;      // kind, start, end, flags and parameters
  int daysAhead = 0;  // NB_AV_GENE
  DayCount last = 0;  // DATE_SCHE, then the next occurrence once written
  DayCount due = 0;   // SH_D_COMP

  // What the change classification compares against: the values when the
  // set was last written.
  struct Snapshot {
    Periodicity p;
    int daysAhead = 0;
  } snapshot;
  bool modified = false;
  bool keepLastDate = false;
  bool saved = false;  // a save was confirmed since the editor opened
  // The row was stored since the editor opened: from then on a new
  // periodicity is asked about again only when it changed after the save.
  bool written = false;
};

// The set shared by the editor, the generation, the calendar and the
// detail's summary.
PeriodicityWorkingSet& periodicityWorkingSet();

// How the editor was opened.
enum class ScheduleMode { New = 1, Modify = 2, FromRequest = 3 };

// Day counts to and from the tables' date values.
using xbase::dateValue;
using xbase::dayCountOf;

// Loads the schedule row into `ws` (VarForNewReq); a month that is not a
// whole number from 0 to 11 loads as -1.
void VarForNewReq(PeriodicityWorkingSet& ws, const schema::RequestRow& schedule, DayCount now);

// Writes `ws` into the schedule row (EcritShedule): the periodicity, the
// last date (kept, restarted from yesterday, or none) and the due date of
// the next occurrence, then takes the snapshot. The row is left unposted.
void EcritShedule(PeriodicityWorkingSet& ws, schema::RequestRow& schedule, ScheduleMode mode, DayCount now);

// Classifies the changes of `ws` against its snapshot (SiSchModifier).
void SiSchModifier(PeriodicityWorkingSet& ws, ScheduleMode mode);

// Fills `request` as the occurrence `occurrence` of `schedule`, generated
// on `today` (NO1 is the caller's: the key allocator gives it).
void fillGeneratedRequest(const schema::RequestRow& schedule, schema::RequestRow& request,
                          DayCount occurrence, DayCount today);

}  // namespace velm::planning
