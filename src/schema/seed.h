#pragma once
// The rows a database is seeded with: the organisation's card and what its
// first save writes (first administrator, the two reserved companies with
// their " 0000X" workplace and workgroup), the first service's row, and the
// column-matching sets delivered in table Export. Pure data: writing them to
// tables is the caller's business (see datafolder.h).
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "xbase/expr.h"

namespace velm::schema {

struct SeedRow {
  std::string table;
  std::vector<std::pair<std::string, xbase::Value>> values;  // character values in cp1252
};

// What the first-run card asks.
struct CompanyCard {
  QString company, address, office, city, state, country, postalCode, phone, extension, fax;
  QString firstName, lastName, title, email;
  int language = 6;  // working language index 0 to 7; 6 is English (USA)
};

// Who and where the seeding runs.
struct SeedContext {
  QString windowsUser, computerName;
  xbase::DateTime now;
};

inline constexpr const char* kProgramVersion = "5.3.3";
inline constexpr const char* kFirstAdministrator = "00000005";
inline constexpr const char* kOrganisationCompany = "00000001";
inline constexpr const char* kOtherCompany = "00000015";
inline constexpr const char* kOtherName = " Autre / Other";
inline constexpr const char* kOtherNumber = " 0000X";

// The one `enregist` row the card writes.
SeedRow enregistRow(const CompanyCard& card);
// The rows the card's save seeds, in the order they are posted.
std::vector<SeedRow> firstRunRows(const CompanyCard& card, const SeedContext& ctx);

// The `services` row of a new service provided by company `provider` (a
// comp_cli row as written by firstRunRows or read from the table).
SeedRow serviceRow(const std::string& code, const QString& name, const SeedRow& provider, bool billable,
                   const SeedContext& ctx);

// The six matching sets of the spreadsheet import (EC FC clients, EK FK
// companies, EE FE suppliers), 18 rows each.
std::vector<SeedRow> exportRows();

// Convenience: the value of `field` in a row (empty character when absent).
xbase::Value valueOf(const SeedRow& row, const std::string& field);

}  // namespace velm::schema
