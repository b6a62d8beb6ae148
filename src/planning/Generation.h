#pragma once
// The generation of planned requests: every due occurrence of a service's
// schedules becomes a numbered request of that service, and each schedule
// row advances past what it generated.
#include <QString>
#include <vector>

#include "planning/Periodicity.h"
#include "shell/core/DailyTrigger.h"
#include "xbase/table.h"

namespace velm::planning {

struct SkippedRow {
  QString no1;     // the schedule's number
  QString reason;  // why it was left untouched
};

struct GenerationResult {
  int written = 0;                  // requests written
  std::vector<SkippedRow> skipped;  // due rows left untouched
  QString error;                    // the error that stopped the run, or empty

  // The one message the caller shows, empty when there is nothing to tell.
  QString message() const;
};

inline const QString kGenerationProgressText = QStringLiteral("Generate the planned requests!");

// GenereSchedule: generates the due occurrences (on or before `now`) of
// service `serviceCode` of the data folder `folder`. Each schedule is held
// (its record lock) while its requests are made, until the batch that
// advances it is committed: saves of the other schedules go on beside the
// run, and a second run of the service waits for each schedule the first
// holds and then finds it advanced. An occurrence that the request table
// already holds (a live request of the schedule on that date) is not
// written again.
GenerationResult GenereSchedule(const QString& folder, const QString& serviceCode, DayCount now,
                                shell::GenerationProgress& progress, const xbase::OpenOptions& options = {});

// Installs the generation as the shell's planned-request generation.
void installPlannedRequestGeneration();

}  // namespace velm::planning
