#pragma once
// Every table of the data folder: fields in table order and the tags of its
// structural index. The delivered database, the structure file and the
// per-service tables are all made from these definitions, so a field or tag
// is declared once, here.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/tag_def.h"

namespace velm::schema {

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C D T I F N L M
  int width = 0;
  int decimals = 0;
  bool operator==(const FieldDef&) const = default;
};

using xbase::TagDef;

struct TableDef {
  std::string name;  // base name of the files, as the tables are named in the data folder
  std::vector<FieldDef> fields;
  std::vector<TagDef> tags;

  const FieldDef* field(std::string_view fieldName) const;  // case-insensitive
  const TagDef* tag(std::string_view tagName) const;        // case-insensitive
  bool hasMemo() const;
  int recordLength() const;  // deletion flag included
  bool operator==(const TableDef&) const = default;
};

// Readable form, for test failures and messages.
inline std::ostream& operator<<(std::ostream& os, const FieldDef& f) {
  return os << f.name << ' ' << f.type << ' ' << f.width << ' ' << f.decimals;
}

// Every table of a delivered database, in a fixed order: reference tables,
// the three per-service templates, then the other shared tables.
const std::vector<TableDef>& tables();
// Case-insensitive; nullptr when the name is no table of the data folder.
const TableDef* findTable(std::string_view name);

// The three kinds of per-service table and the template each is copied from.
enum class ServiceTable { Requests, Schedules, Models };
std::string_view templateName(ServiceTable kind);  // "Request", "schedule", "RESOLVE"
std::string_view suffix(ServiceTable kind);        // "REQ", "SCH", "RES"
std::string_view tbkName(ServiceTable kind);       // "request.TBK", ...

// The service card builds a smaller tag set from its save button than from
// the creation offered on closing; the templates carry the full (close) set.
enum class TagSet { SavePath, ClosePath };
std::vector<TagDef> serviceTags(ServiceTable kind, TagSet set);
// The definition of one service's table: the template's fields, named code + suffix.
TableDef serviceTable(std::string_view serviceCode, ServiceTable kind, TagSet set);

// Database structure version recorded in `enregist.VER_DATA`.
inline constexpr std::string_view kStructureVersion = "DB2";

}  // namespace velm::schema
