#pragma once
// The text forms of `xbasetool fields` and `xbasetool dump`: one line per
// field, and one JSON object per record (UTF-8, LF line ends).
#include <string>

#include "xbase/table.h"

namespace velm::xbase {

std::string fieldsText(const Table& table);
// Appends the JSON object of one record (without the line end) to `out`.
void recordJson(const RowView& rec, std::uint32_t recno, std::string& out);
// Calls `sink` with chunks of JSON lines for every record in physical order.
void dumpJsonl(Table& table, const std::function<void(const std::string&)>& sink);

}  // namespace velm::xbase
