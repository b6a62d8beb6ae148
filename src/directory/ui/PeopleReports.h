#pragma once
// The people's reports through the report engine: the list ("ListClient.frf"
// over the list's rows in its current order) and the cards ("FicheClient.frf",
// "FicheClientMain.frf" over the current person only).
#include <QString>

#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "xbase/dataset.h"

class QPrinter;

namespace velm::report {
class DatasetSource;
class Report;
}  // namespace velm::report

namespace velm::directory {

inline constexpr char kListTemplate[] = "ListClient.frf";
inline constexpr char kCardTemplate[] = "FicheClient.frf";
inline constexpr char kReadOnlyCardTemplate[] = "FicheClientMain.frf";

// Binds `source` (over the people) and the report variables to `report`,
// whose template is loaded: the whole list, or the current person only when
// the template's `clients` band says so. Returns whether it is the current
// person only; the list is to be put back at its first row after printing,
// a card at the person it shows.
bool bindPeople(report::Report& report, report::DatasetSource& source, const shell::AppState& state);

// Prints `templateName` of `reportFolder` over `clients` to a PDF file
// (`pdfPath`) or to `printer`. The organisation's card comes from the data
// folder; the report variables USER_TYPEC and TFTELFORMAT from `state`. A
// list walked for the report is left at its first row.
schema::Outcome printPeople(xbase::Dataset& clients, const shell::AppState& state,
                            const QString& reportFolder, const QString& templateName, const QString& pdfPath,
                            QPrinter* printer = nullptr);

}  // namespace velm::directory
