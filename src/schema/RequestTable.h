#pragma once
// Request rows written into a service's request table.
#include <string>

#include "schema/RequestRules.h"
#include "xbase/keyalloc.h"
#include "xbase/table.h"

namespace velm::schema {

// The highest key and the keys present, read through an index tag whose key
// is the key field itself (NO_DESC for request numbers): the allocator then
// reads one index entry instead of scanning the table.
class TagKeySource : public xbase::KeySource {
 public:
  // Null when the table's structural index has no such tag over `field`.
  static std::unique_ptr<TagKeySource> over(xbase::Table& table, const std::string& tag,
                                            const std::string& field);
  std::optional<std::string> highest() override;
  bool contains(std::string_view key) override;

 private:
  explicit TagKeySource(void* tag) : tag_(tag) {}
  void* tag_;  // xbase::CdxTag, kept out of this header
};

// Appends `row` to a request table under the next request number, through
// the key allocator (append lock held, the highest NO1 read with deleted
// rows, a number already present skipped). Returns the number given. Past
// "999999" nothing is written and NumberingError carries
// kRequestTableFullMessage.
std::string appendRequest(xbase::Table& requests, xbase::Row& row);

}  // namespace velm::schema
