#pragma once
// Schedule rows stored from the planned-request windows: a new row numbered
// at the moment it is stored, a changed periodicity or template written
// onto the row as it is now (re-read under its lock: a generation may have
// advanced its dates since the window showed it), and the generation that
// follows a saved periodicity.
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "planning/Generation.h"
#include "planning/Schedule.h"
#include "schema/outcome.h"
#include "xbase/table.h"

namespace velm::planning {

// Appends `seeded` to the schedule table under the next schedule number
// (the key allocator: "000001" first); returns the record number and the
// number given.
struct StoredSchedule {
  std::uint32_t recno = 0;
  std::string no1;
};
StoredSchedule appendSchedule(xbase::Table& schedules, const schema::MemoryRow& seeded);

// Re-reads record `recno` under its lock, lets `change` write into it and
// stores it.
void rewriteSchedule(xbase::Table& schedules, std::uint32_t recno,
                     const std::function<void(schema::RequestRow&)>& change);

// The editor's write of a periodicity into a stored row: in mode 2 a kept
// last date is the row's DATE_SCHE as stored now, not as loaded.
void writePeriodicity(xbase::Table& schedules, std::uint32_t recno, PeriodicityWorkingSet& ws,
                      ScheduleMode mode, DayCount now);

// The fields the planned-request detail edits, as it has set them.
class TemplateEdits {
 public:
  void set(std::string_view field, const xbase::Value& value) { values_[std::string(field)] = value; }
  void setText(std::string_view field, const std::string& text) { set(field, xbase::Value::character(text)); }
  bool empty() const { return values_.empty(); }
  void clear() { values_.clear(); }
  bool has(std::string_view field) const { return values_.count(std::string(field)) != 0; }
  // The value set, or the row's own.
  xbase::Value valueOr(std::string_view field, const schema::RequestRow& row) const;
  void applyTo(schema::RequestRow& row) const;

 private:
  std::map<std::string, xbase::Value> values_;
};

// The assignee switched between a service employee and a supplier: nobody is
// assigned any more, so the requests it generates start new.
void switchAssignee(TemplateEdits& edits);
void chooseEmployee(TemplateEdits& edits, const QString& clientNum, const QString& lastName,
                    const QString& firstName, const QString& serviceCode, const QString& serviceName,
                    xbase::DateTime now);
void chooseSupplier(TemplateEdits& edits, const QString& supNum, const QString& name, xbase::DateTime now);

// The close after a confirmed save: the day claimed under the service's
// daily key, then the service generated.
schema::RuleResult<GenerationResult> generateAfterSave(const QString& folder, const QString& serviceCode,
                                                       DayCount now);

}  // namespace velm::planning
