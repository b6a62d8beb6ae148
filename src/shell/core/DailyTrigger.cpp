#include "shell/core/DailyTrigger.h"

#include <QDate>

#include "platform/settings.h"
#include "schema/outcome.h"

namespace velm::shell {

PlannedRequestGeneration& plannedRequestGeneration() {
  static PlannedRequestGeneration generation = [](AppState&, GenerationProgress&) {
    return GenerationReport{};
  };
  return generation;
}

qint64 todayJulianDay() { return QDate::currentDate().toJulianDay(); }

DailyTriggerResult runDailyTrigger(AppState& state, qint64 julianDay, GenerationProgress& progress,
                                   const std::function<void()>& beforeGeneration) {
  DailyTriggerResult r;
  if (state.role() == u'C' || state.CodeService.isEmpty()) return r;
  platform::settings::SharedSettings shared(state.CheminData);
  QString error;
  if (!shared.claimDailyGeneration(state.CodeService, julianDay, &error)) {
    // An unwritable file must not let every entry of the day generate again.
    r.outcome = error.isEmpty() ? DailyTrigger::AlreadyDone : DailyTrigger::Failed;
    if (!error.isEmpty())
      r.message = QStringLiteral(
                      "The planned requests of today were not generated: the shared settings could not "
                      "be written.\r\n%1")
                      .arg(error);
    return r;
  }
  if (beforeGeneration) beforeGeneration();
  const auto generated = schema::attempt([&] {
    const auto& generate = plannedRequestGeneration();
    return generate ? generate(state, progress) : GenerationReport{};
  });
  // A stopped run leaves the day claimed: what was generated before the error
  // is not generated a second time by the next entry.
  if (!generated) {
    r.outcome = DailyTrigger::Failed;
    r.message = generated.message();
    return r;
  }
  r.outcome = generated->stopped ? DailyTrigger::Failed : DailyTrigger::Generated;
  r.written = generated->written;
  r.message = generated->message;
  return r;
}

}  // namespace velm::shell
