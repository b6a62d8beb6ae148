#pragma once
// How a table's structure becomes the one its definition asks for: which
// fields are kept, added, dropped, widened or retyped, and which changes are
// refused because they would lose data (a narrower field, a type that cannot
// hold every value of the old one). Tags compare the same way, by name.
#include <string>
#include <vector>

#include "schema/schema.h"

namespace velm::schema {

enum class FieldAction { Keep, Add, Drop, Widen, Retype, Refused };

struct FieldStep {
  FieldAction action;
  std::string name;
  FieldDef from;  // the table's field (not for Add)
  FieldDef to;    // the field the new table gets (not for Drop)
  std::string note;
};

struct StructurePlan {
  std::vector<FieldStep> steps;  // Drop steps first, then the wanted order
  std::vector<FieldDef> result;  // the new table's fields, in the wanted order
  bool changes() const;          // anything but Keep (Refused keeps the old field)
  bool refusals() const;
};

// `current` is the table's field list, `wanted` the definition's.
StructurePlan planStructure(const std::vector<FieldDef>& current, const std::vector<FieldDef>& wanted);

// True when every value `from` can hold fits `to` unchanged in meaning.
bool isUpgrade(const FieldDef& from, const FieldDef& to);

// Two key or FOR expressions that differ only in the case of names and in
// blanks outside string literals are the same expression.
std::string normalizeExpression(const std::string& expr);
bool sameTag(const TagDef& a, const TagDef& b);
// The tags of `wanted` missing from `current` or different there, and the
// tags of `current` that `wanted` lacks; empty when the index is as defined.
std::vector<std::string> tagDifferences(const std::vector<TagDef>& current,
                                        const std::vector<TagDef>& wanted);

}  // namespace velm::schema
