#pragma once
// The people's reports through the report engine: the list ("ListClient.frf"
// over the list's rows in its current order) and the cards ("FicheClient.frf",
// "FicheClientMain.frf" over the current person only).
#include <QString>

#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "xbase/dataset.h"

class QPrinter;

namespace velm::directory {

inline constexpr char kListTemplate[] = "ListClient.frf";
inline constexpr char kCardTemplate[] = "FicheClient.frf";
inline constexpr char kReadOnlyCardTemplate[] = "FicheClientMain.frf";

// Prints `templateName` of `reportFolder` over `clients` to a PDF file
// (`pdfPath`) or to `printer`. The organisation's card comes from the data
// folder; the report variables USER_TYPEC and TFTELFORMAT from `state`. A
// list walked for the report is left at its first row.
schema::Outcome printPeople(xbase::Dataset& clients, const shell::AppState& state,
                            const QString& reportFolder, const QString& templateName, const QString& pdfPath,
                            QPrinter* printer = nullptr);

}  // namespace velm::directory
