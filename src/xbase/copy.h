#pragma once
#include "xbase/table.h"

namespace velm::xbase {

// A new table at `dst` with the structure of `src` and all its records,
// deleted ones with their flag, memos included. Returns the new table, open
// exclusively.
std::unique_ptr<Table> copyTable(Table& src, const QString& dst, Env* env = nullptr);

}  // namespace velm::xbase
