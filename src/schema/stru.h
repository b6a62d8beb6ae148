#pragma once
// The structure file STRU.TXT: the list of every table of a data folder with
// its fields and tags, read by the data dictionary for maintenance. The format
// is documented at the top of stru.cpp.
#include <QString>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "schema/schema.h"

namespace velm::schema {

inline constexpr int kStruFormatVersion = 1;
inline constexpr std::string_view kStruFileName = "STRU.TXT";

class StruError : public std::runtime_error {
 public:
  StruError(int line, const std::string& message);
  int line() const { return line_; }  // 0 when the fault is not on one line

 private:
  int line_;
};

std::string writeStructure(const std::vector<TableDef>& tables);
// Throws StruError naming the line of the first fault.
std::vector<TableDef> parseStructure(std::string_view text);

// File forms. The writer replaces the file through a temporary and a rename,
// so a reader never sees half a file. Both throw StruError on failure.
void saveStructureFile(const QString& path, const std::vector<TableDef>& tables);
std::vector<TableDef> loadStructureFile(const QString& path);

// Checks one definition the way the parser does (names, types, widths,
// duplicates); throws StruError with line 0.
void validateTable(const TableDef& table);

}  // namespace velm::schema
