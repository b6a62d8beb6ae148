#pragma once
// Request rows written into a service's request table.
#include <string>

#include "schema/RequestRules.h"
#include "xbase/keyalloc.h"
#include "xbase/table.h"

namespace velm::schema {

// Appends `row` to a request table under the next request number, through
// the key allocator (append lock held, the highest NO1 read with deleted
// rows, a number already present skipped). Returns the number given. Past
// "999999" nothing is written and NumberingError carries
// kRequestTableFullMessage.
std::string appendRequest(xbase::Table& requests, xbase::Row& row);

}  // namespace velm::schema
