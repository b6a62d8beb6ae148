/*
 * Shared report helpers: bind data sources and the PREVTOUTE variable, load a template from the
 * local reports folder, and send a report to preview or printer, with every error shown as a
 * dialog.
 */
#include "directory/ui/ReportOutput.h"

#include "platform/dialogs.h"
#include "report/preview.h"
#include "report/tablesource.h"
#include "shell/core/AppState.h"

namespace velm::directory {

void bindCommonSources(report::Report& report) {
  report.setSourceResolver(report::dataFolderResolver(shell::appState().CheminData));
  report.setVariables([](const QString& name) -> QVariant {
    // Read when the report asks, not when bound; any other name gives an empty QVariant.
    if (name == QLatin1String("PREVTOUTE")) return shell::appState().ImpressionComplete;
    return {};
  });
}

bool loadTemplate(report::Report& report, const QString& fileName) {
  const shell::AppState& s = shell::appState();
  // The folder is DisqueLocal followed directly by DossierRapports.
  return report::loadTemplate(report, s.DisqueLocal + s.DossierRapports, fileName,
                              [](const QString& text) { platform::dialogs().error(text); });
}

void showReport(report::Report& report, QWidget* parent, bool preview) {
  const auto error = [](const QString& text) { platform::dialogs().error(text); };
  if (preview)
    report::previewReport(report, parent, error);
  else
    report::printReport(report, parent, error);
}

}  // namespace velm::directory
