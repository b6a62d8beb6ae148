#pragma once
// The dictionary's operations as both maintenance windows run them: one
// table after the other, with a call before each so the window can show
// its progress and keep its event loop alive.
#include <functional>
#include <string>
#include <vector>

#include "schema/dictionary.h"

namespace velm::maintenance {

enum class Operation { Reindex, Pack, Rebuild, Update };

// The progress panel's text for a table: "Packing clients (3 of 12)".
std::string progressText(Operation op, const std::string& table, int index, int count);
// The same for a step that is not an operation: "Checking clients (3 of 12)".
std::string progressText(const char* verb, const std::string& table, int index, int count);

using BeforeTable = std::function<void(int index, int count, const std::string& table)>;
using AfterTable = std::function<void(const schema::TableOutcome& outcome)>;
schema::Report runTableByTable(const schema::DataDictionary& dd, Operation op,
                               const std::vector<std::string>& names, const BeforeTable& before = {},
                               const AfterTable& after = {});

// What a window finds when it loads the dictionary, from one look at each
// table: those that cannot be opened (missing ones too), those whose
// structure differs, those whose index needs repair.
struct Findings {
  std::vector<std::string> unopened, structures, indexes;
};
Findings inspectTables(const schema::DataDictionary& dd, const BeforeTable& before = {});

}  // namespace velm::maintenance
