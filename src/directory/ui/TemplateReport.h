#pragma once
// The report of a staff or supplier window: the template that the working
// language's report kind names (TChoisirLangue::SetLangue), over one of the
// window's datasets, shown in the preview or sent to the printer.
#include <QString>
#include <memory>

#include "report/engine.h"
#include "shell/core/WindowContracts.h"

class QWidget;

namespace velm::xbase {
class Dataset;
}
namespace velm::report {
class DatasetSource;
}

namespace velm::directory {

class TemplateReport : public shell::ReportTemplateClient {
 public:
  TemplateReport();
  ~TemplateReport() override;

  void loadReportTemplate(const QString& path) override;
  // Loads the template of report kind `kind` and binds `dataset` to the
  // template's source `sourceName`; false when it cannot be made (the fault
  // has been shown).
  bool prepare(int kind, xbase::Dataset& dataset, const QString& sourceName,
               report::Range range = report::Range::All);
  // Loads the template `fileName` of the report folder, once the kind's
  // language step has run, for a window whose kind names no template.
  bool prepare(int kind, const QString& fileName, xbase::Dataset& dataset, const QString& sourceName,
               report::Range range = report::Range::All);
  // Prepares as above and shows the report (preview or printer).
  void run(QWidget* parent, bool preview, int kind, xbase::Dataset& dataset, const QString& sourceName,
           report::Range range = report::Range::All);

  report::Report report;

 private:
  bool bind(xbase::Dataset& dataset, const QString& sourceName, report::Range range);

  bool loaded_ = false;
  std::unique_ptr<report::DatasetSource> source_;
};

}  // namespace velm::directory
