#pragma once
// The definition of one tag of a compound index, as the schema declares it
// and the structural index stores it.
#include <ostream>
#include <string>

namespace velm::xbase {

struct TagDef {
  std::string name;     // upper case, at most 10 characters
  std::string key;      // dBASE expression
  std::string forExpr;  // empty: every record
  bool unique = false;
  bool descending = false;
  bool operator==(const TagDef&) const = default;
};

// Readable form, for test failures and messages.
inline std::ostream& operator<<(std::ostream& os, const TagDef& t) {
  return os << t.name << '\t' << t.key << '\t' << t.forExpr << '\t' << (t.unique ? "U" : "")
            << (t.descending ? "D" : "");
}

}  // namespace velm::xbase
