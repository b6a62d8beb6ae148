#pragma once
// What the index layer offers the layers above a table: dataset navigation
// in the order of a structural index tag, and the key allocator's source of
// highest keys.
#include <memory>
#include <string_view>
#include <vector>
#include <optional>
#include <string>

#include "xbase/cdx.h"
#include "xbase/cdx_index.h"
#include "xbase/dataset.h"
#include "xbase/keyalloc.h"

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
  std::unique_ptr<Ordering> clone() const override { return std::make_unique<TagOrdering>(table_, tag_); }
  const IndexTag* indexTag() const override { return &tag_; }

 private:
  std::uint32_t at(bool ok) const { return ok && cursor_.valid() ? cursor_.recno() : 0; }

  Table& table_;
  IndexTag& tag_;
  CdxCursor cursor_;
};

// The tag of the table's structural index that holds every record (no FOR
// clause, not UNIQUE) under the whole value of the character field
// `field`: key `field` itself, or `UPPER(field)` with `upper`. Null when the
// table has no such tag.
IndexTag* tagOverField(Table& table, int field, bool upper);

// The records whose key in `tag` (one of tagOverField's) is `value` padded
// with blanks, in record order, as the index says under its read lock.
// Empty for a value longer than the key.
std::vector<std::uint32_t> recordsWithKey(Table& table, IndexTag& tag, std::string_view value);

// The records (deleted ones too) whose character field `field` holds
// `value` (cp1252 bytes; trailing blanks ignored), in record order: found by
// a seek where a tag of tagOverField covers the field, by reading the table
// in blocks otherwise.
std::vector<std::uint32_t> recordsHolding(Table& table, int field, std::string_view value);
// The field an index tag's key starts with, as a program seeks it: `FIELD`,
// `FIELD+...`, `UPPER(FIELD...)` (then `upper`). None for other keys, for
// DESCEND() keys and for tags with a FOR clause. A DESCENDING tag walks its
// keys from the highest: an exact seek finds a value there, a prefix does not.
struct KeyLead {
  std::string field;
  bool upper = false;
};
std::optional<KeyLead> keyLead(const IndexTag& tag);

// The highest key and the keys present, read through an index tag whose key
// is the key field itself (NO_DESC for request numbers): the allocator then
// reads one index entry instead of scanning the table.
class TagKeySource : public KeySource {
 public:
  // Null when the table's structural index has no such tag over `field`
  // alone (no FOR clause: every record, deleted ones too, must be in it).
  static std::unique_ptr<TagKeySource> over(Table& table, const std::string& tag, const std::string& field);
  explicit TagKeySource(CdxTag& tag) : tag_(tag) {}
  std::optional<std::string> highest() override;
  bool contains(std::string_view key) override;

 private:
  CdxTag& tag_;
};

}  // namespace velm::xbase
