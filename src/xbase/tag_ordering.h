#pragma once
// Dataset navigation in the order of a structural index tag.
#include <memory>

#include "xbase/cdx.h"
#include "xbase/cdx_index.h"
#include "xbase/dataset.h"

namespace velm::xbase {

class TagOrdering : public Ordering {
 public:
  TagOrdering(Table& table, IndexTag& tag) : table_(table), tag_(tag), cursor_(tag.cdx()) {}

  // The ordering of `tag` of the table's structural index; null when the
  // table has no such tag.
  static std::unique_ptr<Ordering> over(Table& table, const QString& tag);

  std::uint32_t first() override;
  std::uint32_t last() override;
  std::uint32_t next() override;
  std::uint32_t prior() override;
  std::uint32_t seek(std::string_view key, bool soft = false) override;
  bool position(std::uint32_t recno, const char* record) override;

 private:
  std::uint32_t at(bool ok) const { return ok && cursor_.valid() ? cursor_.recno() : 0; }

  Table& table_;
  IndexTag& tag_;
  CdxCursor cursor_;
};

}  // namespace velm::xbase
