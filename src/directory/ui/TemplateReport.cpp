/*
 * Loads a report template and binds one open dataset to one of the template's sources so the
 * report can be shown. The kind-based prepare resets loaded_, hands this object to SetLangue, and
 * goes on to bind only if loaded_ is true afterwards, which only a successful loadReportTemplate
 * during that call can cause. The file-name prepare runs the same language step but loads the
 * named file itself through loadTemplate. run is the kind-based prepare followed by showReport,
 * and it does nothing when preparing fails.
 */
#include "directory/ui/TemplateReport.h"

#include "directory/ui/ReportOutput.h"
#include "platform/dialogs.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"
#include "shell/ui/TChoisirLangue.h"
#include "xbase/dataset.h"

namespace velm::directory {

TemplateReport::TemplateReport() = default;
TemplateReport::~TemplateReport() = default;

void TemplateReport::loadReportTemplate(const QString& path) {
  QString error;
  loaded_ = report.load(path, &error);
  if (!loaded_) platform::dialogs().error(error);
}

bool TemplateReport::bind(xbase::Dataset& dataset, const QString& sourceName, report::Range range) {
  bindCommonSources(report);
  // Each bind replaces source_, which destroys the previous source. The report only receives a raw
  // pointer, so source_ must keep the source alive for as long as the report uses it.
  source_ = std::make_unique<report::DatasetSource>(dataset);
  report.bind(sourceName, source_.get(), range);
  return true;
}

bool TemplateReport::prepare(int kind, xbase::Dataset& dataset, const QString& sourceName,
                             report::Range range) {
  if (!dataset.isOpen()) return false;
  // A template loaded by an earlier prepare must not count here. Only a load that happens during
  // this SetLangue call can make loaded_ true again.
  loaded_ = false;
  shell::TChoisirLangue::SetLangue(shell::appState().NoLangue, kind, this);
  return loaded_ && bind(dataset, sourceName, range);
}

bool TemplateReport::prepare(int kind, const QString& fileName, xbase::Dataset& dataset,
                             const QString& sourceName, report::Range range) {
  if (!dataset.isOpen()) return false;
  shell::TChoisirLangue::SetLangue(shell::appState().NoLangue, kind, this);
  return loadTemplate(report, fileName) && bind(dataset, sourceName, range);
}

void TemplateReport::run(QWidget* parent, bool preview, int kind, xbase::Dataset& dataset,
                         const QString& sourceName, report::Range range) {
  if (prepare(kind, dataset, sourceName, range)) showReport(report, parent, preview);
}

}  // namespace velm::directory
