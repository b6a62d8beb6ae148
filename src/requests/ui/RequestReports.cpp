/*
 * Binds a report template to the staff list. prepare loads the template, takes its language for
 * the dates, binds the list's dataset as source "request", resolves other sources from the data
 * folder, and supplies variables through variable(). When the document ends the list goes back to
 * its first row. variable() looks a name up in the filter and the application state, and formats
 * the filter's dates in the mode chosen at construction.
 */
#include "requests/ui/RequestReports.h"

#include "report/format.h"

namespace velm::requests {

RequestListReport::RequestListReport(xbase::Dataset& list, const RequestListFilter& filter,
                                     const shell::AppState& state, bool preview)
    : list_(list), filter_(filter), state_(state), preview_(preview), source_(list) {}

bool RequestListReport::prepare(report::Report& report, const QString& folder, const QString& templateName,
                                const report::MessageFn& error) {
  if (!report::loadTemplate(report, folder, templateName, error)) return false;
  // The dates' month and day names are the template's language, as the
  // dates the report formats itself.
  lang_ = report.spec()->lang;
  report.bind(QStringLiteral("request"), &source_);
  report.setSourceResolver(report::dataFolderResolver(state_.CheminData));
  report.setVariables([this](const QString& name) { return variable(name); });
  // The list goes back to its first row once the report is built.
  report.setEndDocument([this] {
    // Skipped when the list has been closed in the meantime.
    if (list_.isOpen()) list_.first();
  });
  return true;
}

QVariant RequestListReport::variable(const QString& n) const {
  const RequestListFilter& f = filter_;
  // The preview gives the long form with a trailing space; paper gives the grid's short "mmm-dd".
  const QString format = preview_ ? QStringLiteral("mmmmm dddd d, yyyy ") : QStringLiteral("mmm-dd");
  const auto date = [&](const QDate& d) {
    return d.isValid() ? report::formatDateTime(QDateTime(d, QTime(0, 0)), format, lang_) : QString();
  };
  const struct {
    const char* name;
    QVariant value;
  } values[] = {
      {"V_ENREGISTRE", state_.LigneOrganisation},
      {"COMPTEASIGN", f.COMPTEASIGN},
      {"COMPTETERM", f.COMPTETERM},
      {"COMPTENTERM", f.COMPTENTERM},
      {"VFACTURABLE", f.VFACTURABLE},
      {"FFACTURABLE", f.FFACTURABLE},
      {"VASS", f.VASS},
      {"VNASS", f.VNASS},
      {"VTERM", f.VTERM},
      {"VNTERM", f.VNTERM},
      {"VIMMEDIAT", f.VIMMEDIAT},
      {"VURGENT", f.VURGENT},
      {"VNORMALE", f.VNORMALE},
      {"VREJECT1", f.VREJECT1},
      {"VDEBUT", date(f.VDEBUT)},
      {"VFIN", date(f.VFIN)},
      {"DIRCOMP", state_.CompagnieService},
      {"DIRSER", state_.NomService},
      {"VLOCALISATION", f.SelectedWorkgroupCompany},
  };
  // The name must match exactly and in the same case; any other name gives an invalid value, and
  // an invalid filter date gives an empty string.
  for (const auto& v : values)
    if (n == QLatin1String(v.name)) return v.value;
  return {};
}

}  // namespace velm::requests
