#pragma once
// What the index layer offers the layers above a table: dataset navigation
// in the order of a structural index tag, and the key allocator's source of
// highest keys.
#include <memory>
#include <string_view>
#include <vector>
#include <optional>
#include <string>
#include <unordered_map>

#include "xbase/cdx.h"
#include "xbase/cdx_index.h"
#include "xbase/dataset.h"
#include "xbase/keyalloc.h"

namespace velm::xbase {

// Beyond this many records under a filter's value, sorting them all costs
// more than walking the order to a screen of them.
inline constexpr std::size_t kKeyedLimit = 1024;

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
  std::unique_ptr<Ordering> clone() const override;
  const IndexTag* indexTag() const override { return &tag_; }

  // The entries of `tag` whose key starts with `prefix` (key bytes as the
  // index stores them), in the tag's order: the range of one value of the
  // field the key leads with, walked without reading the rest.
  static std::unique_ptr<TagOrdering> within(Table& table, IndexTag& tag, std::string prefix);

 private:
  std::uint32_t at(bool ok) const { return ok && cursor_.valid() ? cursor_.recno() : 0; }

  Table& table_;
  IndexTag& tag_;
  CdxCursor cursor_;
  std::string prefix_;  // empty: the whole tag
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

// The fields a character key is made of, in order: `FIELD+FIELD...` or
// `UPPER(FIELD+FIELD...)` (then `upper`). None for any other key, and for
// tags with a FOR clause or a descending order.
struct KeyFields {
  std::vector<std::string> fields;
  bool upper = false;
};
std::optional<KeyFields> keyFields(const IndexTag& tag);

// True when no other byte upper-cases to what these bytes are (digits,
// blanks, punctuation): a case-insensitive match of them is an exact one.
bool caseless(std::string_view upperBytes);

// The rows of a filtered order found through an index rather than by
// walking the order through the filter: when `filter` requires a character
// field to hold a value (Predicate::requiredTexts) and an index tag's key
// leads with that field, the records the tag holds under that value, sorted
// as `order` walks (physical order when null; equal keys by record number,
// as an index orders them). Rows read to sort them are kept, by number, and
// those the filter (or `showDeleted` false) hides are left out; rows not
// read are still to be checked. Nothing when the filter requires no such
// value, no sound tag leads with its field, `order` is neither physical nor
// an index tag's, or more than `limit` records hold the value: the caller
// walks the order then, as without an index. A filter that matches nothing
// (Predicate::matchesNothing) gives no rows in any order, none read.
struct KeyedRows {
  std::unique_ptr<Ordering> order;
  std::unordered_map<std::uint32_t, std::string> records;
};
std::optional<KeyedRows> keyedRows(Table& table, const Ordering* order, const Condition* filter,
                                   bool showDeleted, std::size_t limit = kKeyedLimit);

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
