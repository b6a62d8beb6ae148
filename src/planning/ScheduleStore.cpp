/*
 * Stores schedule rows and the edits made to them from the planned-request windows. appendSchedule
 * copies a seeded row into the table under the number the key allocator gives, then scans back
 * from the last record to find where that number landed. rewriteSchedule re-reads one record under
 * its lock, hands it to a callback and writes it back, and both the periodicity write and the
 * template edits go through it. TemplateEdits holds only the fields the detail set, so every other
 * stored field, such as DATE_SCHE, stays as it is now. generateAfterSave records the generation
 * day in the shared settings, then generates one service.
 */
#include "planning/ScheduleStore.h"

#include "platform/cp1252.h"
#include "platform/settings.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"

namespace velm::planning {

namespace {

// What the editor's close hands the generation: no bar, the menu being hidden
// behind the module windows.
class NoProgress : public shell::GenerationProgress {
 public:
  // Every override is empty, so the generation run from the close reports no progress.
  bool menuVisible() const override { return false; }
  void begin(int, const QString&) override {}
  void step() override {}
  void end() override {}
};

}  // namespace

StoredSchedule appendSchedule(xbase::Table& schedules, const schema::MemoryRow& seeded) {
  xbase::Row row(schedules);
  schema::TableRow fields(row);
  // NO1 is skipped because appendRequest gives the number, and fields the schedule table lacks are
  // dropped rather than set.
  for (const auto& [field, value] : seeded.values())
    if (field != "NO1" && schedules.fieldIndex(field) >= 0) fields.set(field, value);
  StoredSchedule stored;
  stored.no1 = schema::appendRequest(schedules, row);
  // Another workstation may have appended after it: look back for the number.
  const int no1 = schedules.requireField("NO1");
  xbase::Row back(schedules);
  // Goes from the last record down and stops at the first match, so the newest record carrying the
  // number is taken; recno stays 0 if none matches.
  for (std::uint32_t recno = schedules.recordCount(); recno > 0 && stored.recno == 0; --recno) {
    schedules.readRecord(recno, back);
    if (back.raw(no1) == stored.no1) stored.recno = recno;
  }
  return stored;
}

void rewriteSchedule(xbase::Table& schedules, std::uint32_t recno,
                     const std::function<void(schema::RequestRow&)>& change) {
  // A lock this process already holds is neither taken again nor released, so the caller's lock
  // outlives the rewrite.
  const bool held = schedules.recordLockedHere(recno);
  if (!held) schedules.lockRecord(recno);
  // The destructor releases the lock on every exit, including when change or update throws.
  struct Unlock {
    xbase::Table& t;
    std::uint32_t recno;
    bool release;
    ~Unlock() {
      if (release) t.unlockRecord(recno);
    }
  } unlock{schedules, recno, !held};
  xbase::Row row(schedules);
  schedules.readRecord(recno, row);
  schema::TableRow fields(row);
  change(fields);
  schedules.update(recno, row);
}

void writePeriodicity(xbase::Table& schedules, std::uint32_t recno, PeriodicityWorkingSet& ws,
                      ScheduleMode mode, DayCount now) {
  rewriteSchedule(schedules, recno, [&](schema::RequestRow& row) {
    // A generation since the editor opened may have moved the last date on.
    if (mode == ScheduleMode::Modify) ws.last = dayCountOf(row.moment("DATE_SCHE"));
    EcritShedule(ws, row, mode, now);
  });
}

xbase::Value TemplateEdits::valueOr(std::string_view field, const schema::RequestRow& row) const {
  const auto it = values_.find(std::string(field));
  return it == values_.end() ? row.get(field) : it->second;
}

void TemplateEdits::applyTo(schema::RequestRow& row) const {
  for (const auto& [field, value] : values_) row.set(field, value);
}

void switchAssignee(TemplateEdits& edits) {
  for (const char* f : {"SUPLI_NAME", "ASSIGN_L_N", "ASSIGN_F_N", "SUPPLI_NUM", "ASS_LF_NUM"})
    edits.setText(f, "");
  edits.set("SEE_REQ", xbase::Value::numeric(1));
}

void chooseEmployee(TemplateEdits& edits, const QString& clientNum, const QString& lastName,
                    const QString& firstName, const QString& serviceCode, const QString& serviceName,
                    xbase::DateTime now) {
  edits.set("DATE_ASSIG", xbase::Value::dateTime(now.julian, now.millis));
  edits.setText("ASS_LF_NUM", cp1252::fromUnicodeStd(clientNum.trimmed()));
  edits.setText("ASSIGN_F_N", cp1252::fromUnicodeStd(firstName.trimmed()));
  edits.setText("ASSIGN_L_N", cp1252::fromUnicodeStd(lastName.trimmed()));
  edits.set("SEE_REQ", xbase::Value::numeric(5));
  edits.setText("SUPLI_NAME", "");
  edits.setText("SUPPLI_NUM", "");
  edits.setText("SERVICE_NU", cp1252::fromUnicodeStd(serviceCode.trimmed()));
  edits.setText("SERVICE", cp1252::fromUnicodeStd(serviceName.trimmed()));
}

void chooseSupplier(TemplateEdits& edits, const QString& supNum, const QString& name, xbase::DateTime now) {
  edits.set("DATE_ASSIG", xbase::Value::dateTime(now.julian, now.millis));
  edits.setText("SUPPLI_NUM", cp1252::fromUnicodeStd(supNum.trimmed()));
  edits.setText("SUPLI_NAME", cp1252::fromUnicodeStd(name.trimmed()));
  for (const char* f : {"ASSIGN_F_N", "ASSIGN_L_N", "ASS_LF_NUM"}) edits.setText(f, "");
  edits.set("SEE_REQ", xbase::Value::numeric(5));
}

schema::RuleResult<GenerationResult> generateAfterSave(const QString& folder, const QString& serviceCode,
                                                       DayCount now) {
  return schema::attempt([&] {
    // The day is written before the generation runs and is not undone here if the generation then
    // fails.
    platform::settings::SharedSettings(folder).writeLastGeneration(serviceCode, platform::julianDay(now));
    NoProgress progress;
    return GenereSchedule(folder, serviceCode, now, progress);
  });
}

}  // namespace velm::planning
