#pragma once
// Writing the ticked workbook rows into clients, customer companies or
// external suppliers. Rows that already exist are not written but marked;
// every new row takes its number from the key allocator. What an import
// created is kept by key, so that "Cancel" deletes exactly that.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

#include "exchange/Mapping.h"
#include "schema/outcome.h"

namespace velm::exchange {

// The customer company that imported clients join.
struct CompanyChoice {
  QString custNum, custName, adress, city, etat, country, cp, phoneOff, phoneFax;
};
// Reads company `custNum` of comp_cli.
schema::RuleResult<CompanyChoice> readCompany(const QString& folder, const QString& custNum);

struct ImportStamp {
  QString user, computer;  // Windows user and computer names
  QDateTime now;
};

inline constexpr char kNoAddressMessage[] =
    "The company \" %s \" will be not imported.\r\nAn address is required!";
inline constexpr char kRowRefusedMessage[] = "Row %1 is not imported: %2.";
inline constexpr char kRowNotWholeMessage[] =
    "Row %1 is imported, but not as written: %2.\r\nAs written, it is kept in the note.";
inline constexpr char kUndefinedName[] = "Non défini / No define";
inline constexpr char kCompanyCompletedMessage[] = "The company \"%1\" (%2) was completed: %3 added.";

// A row an import wrote, found again by its key.
struct CreatedRow {
  const char* table;     // clients, comp_cli, departe, location, supplier
  const char* keyField;  // CLIENT_NUM, CUST_NUM, DEP_NO_AUT, LOC_NO_AUT, SUP_NUM
  QString key;
};

struct ImportLog {
  // Record numbers, in the kind's table, of the duplicates found and the
  // rows written (the marks of the existing list).
  std::vector<std::uint32_t> marked;
  // The record numbers among `marked` that existed before.
  std::vector<std::uint32_t> duplicates;
  std::vector<CreatedRow> created;
  // Messages for the rows refused (a company without name or address, a
  // telephone the table cannot hold).
  std::vector<QString> refusals;
  // Messages for the rows written but not as written (characters
  // Windows-1252 lacks, a cell longer than its field): the text as written
  // is kept in the row's note.
  std::vector<QString> warnings;
  // Messages for the companies found existing without their reserved
  // workgroup, workplace or contact (an import cut short): the import gave
  // them what they lacked.
  std::vector<QString> completed;
};

// Imports `rows` (the ticked ones, in tick order) into the kind's table of
// `folder`. `company` is required for clients. `log` is filled as the
// import goes, so a fault half-way still says what was written.
schema::Outcome importRows(const QString& folder, Kind kind, const std::vector<ImportRow>& rows,
                           const CompanyChoice* company, const ImportStamp& stamp, ImportLog& log);

// Deletes the rows `log` says the import created (a company with its
// workgroup, workplace and contact); the duplicates found stay. Returns how
// many rows were deleted; `log` is emptied of what is gone.
schema::RuleResult<int> cancelImport(const QString& folder, ImportLog& log);

}  // namespace velm::exchange
