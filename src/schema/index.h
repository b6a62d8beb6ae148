#pragma once
// The schema's side of the structural (CDX) index: building one from tag
// definitions, reading the tags an index holds, and checking it.
#include <QString>
#include <string>
#include <vector>

#include "schema/schema.h"
#include "xbase/table.h"

namespace velm::schema {

// Creates the table's structural index with these tags, in this order,
// replacing an index the table had. The table must be open exclusively, and
// keeps the new index current from then on.
void createStructuralIndex(xbase::Table& table, const std::vector<TagDef>& tags);

// The tags of the table's structural index, in directory order; empty when
// the table has none.
std::vector<TagDef> structuralTags(xbase::Table& table);

// Empty when every tag holds each live record exactly once, in order, with
// its FOR honoured; otherwise the first fault, naming the tag.
std::string checkStructuralIndex(xbase::Table& table);

}  // namespace velm::schema
