#pragma once
// The staff list's reports through the report engine: the template of the
// list's mode and type over the list's rows in its order, with the filter
// state and the service as report variables.
#include <QString>
#include <memory>

#include "report/engine.h"
#include "report/tablesource.h"
#include "requests/RequestList.h"

namespace velm::requests {

// What a list report binds: the rows of `list` as source "request", the
// organisation's row from the data folder, and the variables. Lives as long
// as the report is built.
class RequestListReport {
 public:
  // `preview`: the list's dates as "December Saturday 12, 2026 " on screen,
  // in the list's own "mmm-dd" on paper; named in the template's language.
  RequestListReport(xbase::Dataset& list, const RequestListFilter& filter, const shell::AppState& state,
                    bool preview = false);
  // Loads `templateName` of `folder` and binds it; false with `error` told
  // (the template named) when it cannot be loaded: nothing is then printed.
  bool prepare(report::Report& report, const QString& folder, const QString& templateName,
               const report::MessageFn& error);
  // The value of a report variable, invalid when it is not the list's.
  QVariant variable(const QString& upperName) const;

 private:
  xbase::Dataset& list_;
  const RequestListFilter& filter_;
  const shell::AppState& state_;
  bool preview_;
  report::Lang lang_ = report::Lang::EN;
  report::DatasetSource source_;
};

}  // namespace velm::requests
