#pragma once
// The directory's printed lists and cards: what every one of them reads
// besides its own rows, and the preview or print that shows it.
#include <QString>

#include "report/engine.h"

class QWidget;

namespace velm::directory {

// The organisation's row (enregist) from the data folder, and the variable
// PREVTOUTE answered with ImpressionComplete.
void bindCommonSources(report::Report& report);

// Loads a template of the working language's report folder; false with the
// error shown when it cannot be read.
bool loadTemplate(report::Report& report, const QString& fileName);

// Builds the report and shows it in the preview, or sends it to the printer.
void showReport(report::Report& report, QWidget* parent, bool preview);

}  // namespace velm::directory
