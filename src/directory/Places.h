#pragma once
// What the company rules and the workplace and workgroup rules share: where
// a company's workplaces and workgroups live and how their rows are made.
#include <QString>
#include <memory>

#include "xbase/table.h"

namespace velm::directory {

// Workplaces (location) and workgroups (departe) differ only in their names.
struct PlaceTable {
  const char* table;        // file name without extension
  const char* autoField;    // automatic number, seven digits, unique over the table
  const char* numberField;  // number typed by the user; " 0000X" marks the reserved row
  const char* nameField;    // description
};
inline constexpr PlaceTable kWorkplaceTable{"location", "LOC_NO_AUT", "NO_LOC", "LOCATION"};
inline constexpr PlaceTable kWorkgroupTable{"departe", "DEP_NO_AUT", "DAPART_NUM", "DEPARTEMEN"};

// The row every company owns in each of both tables.
bool isReservedPlace(const QString& number);

// A table of the data folder, opened shared, waiting for its locks as the
// caller's own tables do.
std::unique_ptr<xbase::Table> openShared(const QString& folder, const char* table,
                                         const xbase::LockSettings& locks = {});

// Appends `row` under the next automatic number of its table (highest + 1,
// deleted rows included, under the append lock); returns the number.
std::string appendPlace(xbase::Table& table, const PlaceTable& kind, xbase::Row& row);

}  // namespace velm::directory
