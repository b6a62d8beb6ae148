#pragma once
// The day's generation of planned requests, started when a staff member
// enters a service. The shared settings remember per service the day of the
// last generation; the first entry of a day claims that day under the
// settings file's lock before generating, so two workstations entering one
// service on the same morning generate once.
#include <QString>
#include <functional>

#include "shell/core/AppState.h"

namespace velm::shell {

// What the generation tells the menu: it shows a progress bar while the menu
// is visible and more than two requests are due.
class GenerationProgress {
 public:
  virtual ~GenerationProgress() = default;
  // Whether the menu is on screen (the bar is shown only then).
  virtual bool menuVisible() const = 0;
  virtual void begin(int maximum, const QString& text) = 0;
  virtual void step() = 0;
  virtual void end() = 0;
};

// What a run of the generation tells the menu.
struct GenerationReport {
  int written = 0;       // requests written
  QString message;       // the one message to show (rows skipped and why, the
                         // error that stopped the run), empty when all went well
  bool stopped = false;  // an error stopped the run
};

// The one entry point of the planned-request generation for the service of
// `state` (CodeServiceDemande in its data folder). Does nothing until the
// planned requests are built; they replace it. What it throws counts as an
// error that stopped the run.
using PlannedRequestGeneration =
    std::function<GenerationReport(AppState& state, GenerationProgress& progress)>;
PlannedRequestGeneration& plannedRequestGeneration();

// Today's Julian day number.
qint64 todayJulianDay();

enum class DailyTrigger {
  NotApplicable,  // a requester, or no service: nothing to do
  AlreadyDone,    // this service's day is already today's
  Generated,      // claimed and generated (rows may have been skipped: see the message)
  Failed,         // the settings file could not be written (nothing generated), or the
                  // generation stopped on an error of the tables (the day stays claimed)
};

struct DailyTriggerResult {
  DailyTrigger outcome = DailyTrigger::NotApplicable;
  int written = 0;  // requests the generation wrote
  QString message;  // the one message for the menu to show, empty when none
};

// The trigger of the menu's layout: for staff in a service, claims `julianDay`
// for CodeService in the shared settings of CheminData and, when this call
// claimed it, runs `beforeGeneration` (the menu hides its buttons) and then
// the generation.
DailyTriggerResult runDailyTrigger(AppState& state, qint64 julianDay, GenerationProgress& progress,
                                   const std::function<void()>& beforeGeneration = {});

}  // namespace velm::shell
