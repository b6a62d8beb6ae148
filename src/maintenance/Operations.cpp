/*
 * Runs the dictionary's maintenance operations and its inspection one table at a time, calling the
 * caller's hook before each table so a window can update its progress between tables.
 * runTableByTable picks the DataDictionary member for the operation once, calls it with a one-name
 * list for each table, and joins the per-table reports in table order. The after hook sees each
 * outcome as it arrives. inspectTables sorts each table's single inspection into the three
 * Findings lists.
 */
#include "maintenance/Operations.h"

namespace velm::maintenance {

using schema::DataDictionary;
using schema::TableState;

namespace {

// The verb that opens the progress text, so Update reads as "Updating the structure of clients (1
// of 3)".
const char* verb(Operation op) {
  switch (op) {
    case Operation::Reindex:
      return "Reindexing";
    case Operation::Pack:
      return "Packing";
    case Operation::Rebuild:
      return "Rebuilding";
    case Operation::Update:
      return "Updating the structure of";
  }
  return "";
}

}  // namespace

// index is zero-based but shown one-based: "Packing", "clients", index 2 and count 12 give
// "Packing clients (3 of 12)".
std::string progressText(const char* verb, const std::string& table, int index, int count) {
  return std::string(verb) + " " + table + " (" + std::to_string(index + 1) + " of " + std::to_string(count) +
         ")";
}

std::string progressText(Operation op, const std::string& table, int index, int count) {
  return progressText(verb(op), table, index, count);
}

schema::Report runTableByTable(const DataDictionary& dd, Operation op, const std::vector<std::string>& names,
                               const BeforeTable& before, const AfterTable& after) {
  schema::Report (DataDictionary::*run)(const std::vector<std::string>&) const = nullptr;
  switch (op) {
    case Operation::Reindex:
      run = &DataDictionary::reindex;
      break;
    case Operation::Pack:
      run = &DataDictionary::pack;
      break;
    case Operation::Rebuild:
      run = &DataDictionary::rebuild;
      break;
    case Operation::Update:
      run = &DataDictionary::updateStructure;
      break;
  }
  schema::Report report;
  const int count = int(names.size());
  for (int i = 0; i < count; ++i) {
    if (before) before(i, count, names[std::size_t(i)]);
    // Each table gets its own call with a one-element list, so the before hook can run between
    // tables and each partial report covers one table's outcomes; an empty hook is skipped.
    schema::Report one = (dd.*run)({names[std::size_t(i)]});
    if (after)
      for (const auto& o : one) after(o);
    report.insert(report.end(), one.begin(), one.end());
  }
  return report;
}

Findings inspectTables(const DataDictionary& dd, const BeforeTable& before) {
  Findings f;
  const std::vector<std::string> names = dd.tableNames();
  const int count = int(names.size());
  for (int i = 0; i < count; ++i) {
    if (before) before(i, count, names[std::size_t(i)]);
    const schema::TableStatus s = dd.inspect(names[std::size_t(i)]);
    // Missing and unopenable tables share one list, and a Sound table goes into none, so a
    // dictionary with only sound tables gives three empty lists.
    switch (s.state) {
      case TableState::Missing:
      case TableState::CannotOpen:
        f.unopened.push_back(s.table);
        break;
      case TableState::StructureDiffers:
        f.structures.push_back(s.table);
        break;
      case TableState::IndexNeedsRepair:
        f.indexes.push_back(s.table);
        break;
      case TableState::Sound:
        break;
    }
  }
  return f;
}

}  // namespace velm::maintenance
