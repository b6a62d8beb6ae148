#pragma once
// "Highest + 1" keys (request numbers, client numbers...): under the table's
// append lock, read the highest value of the key field (deleted rows
// included), skip values already present, append the new row, unlock. Two
// processes allocating at once never get the same number.
#include <optional>
#include <string>

#include "xbase/table.h"

namespace velm::xbase {

// Where the highest key comes from when not from a field scan: an index tag
// over the key field implements it.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The highest key stored, as its field bytes; nullopt when there is none.
  virtual std::optional<std::string> highest() = 0;
  // Whether some record (deleted ones too) already holds `key`.
  virtual bool contains(std::string_view key) = 0;
};

class KeyAllocator {
 public:
  // `field`: a character field of digits (zero-padded to its width) or a
  // numeric field. Without a source the highest value is read by a scan.
  // `digits`: how many digits a character key is written with (0: the
  // field's width), for keys narrower than their field.
  // `first`: the key of an empty table.
  KeyAllocator(Table& table, std::string_view field, KeySource* source = nullptr, int digits = 0,
               std::uint64_t first = 1);

  // Gives `row` the next key and appends it; returns the key as stored.
  // Throws Error(Overflow) when the field's width has no number left, and
  // Error(Locked) when the append lock cannot be had.
  std::string appendNext(Row& row);

 private:
  std::optional<std::uint64_t> highestByScan();
  std::string format(std::uint64_t value) const;

  Table& table_;
  int field_;
  KeySource* source_;
  int digits_;
  std::uint64_t first_;
};

}  // namespace velm::xbase
