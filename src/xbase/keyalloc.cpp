#include "xbase/keyalloc.h"

#include <QFileInfo>
#include <cmath>
#include <optional>

#include "xbase/cdx_index.h"

namespace velm::xbase {

namespace {

// The numeric value of stored key bytes: digits with blanks around; anything
// else is not a number this allocator gave out.
std::optional<std::uint64_t> keyValue(std::string_view raw) {
  const std::string_view s = field::trim(raw);
  if (s.empty() || s.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

KeyAllocator::KeyAllocator(Table& table, std::string_view field, KeySource* source, int digits,
                           std::uint64_t first)
    : table_(table), field_(table.requireField(field)), source_(source), digits_(digits), first_(first) {
  const FieldKind k = table.kind(field_);
  if ((k != FieldKind::Character && k != FieldKind::Numeric) || table.field(field_).decimals != 0)
    throw Error(ErrorCode::Invalid, "field " + table.field(field_).name + " cannot hold whole-number keys");
  if (digits_ < 0 || digits_ > table.field(field_).width || k != FieldKind::Character) digits_ = 0;
}

std::optional<std::uint64_t> KeyAllocator::highestByScan() {
  std::optional<std::uint64_t> best;
  const FieldDef& f = table_.field(field_);
  for (Scanner s(table_); s.next();) {
    const auto v = keyValue(std::string_view(s.record() + f.offset, static_cast<std::size_t>(f.width)));
    if (v && (!best || *v > *best)) best = v;
  }
  return best;
}

std::string KeyAllocator::format(std::uint64_t value) const {
  const FieldDef& f = table_.field(field_);
  std::string digits = std::to_string(value);
  const int width = digits_ > 0 ? digits_ : f.width;
  if (static_cast<int>(digits.size()) > width)
    throw Error(ErrorCode::Overflow, "no number is left for field " + f.name + " of table " +
                                         QFileInfo(table_.path()).fileName().toStdString() + " (width " +
                                         std::to_string(width) + ")");
  const char pad = table_.kind(field_) == FieldKind::Character ? '0' : ' ';
  return std::string(static_cast<std::size_t>(width) - digits.size(), pad) + digits;
}

std::string KeyAllocator::appendNext(Row& row) {
  const bool held = table_.appendLockedHere();
  if (!held) table_.lockAppend();
  try {
    std::string key;
    {
      // The highest key and the looks that the next is free under one read
      // lock of the index, where each took its own: on a share a lock, a
      // look at the change count and an unlock.
      std::optional<IndexReadLock> lock;
      if (source_) lock.emplace(table_);
      std::optional<std::uint64_t> high;
      if (source_) {
        if (const auto h = source_->highest()) high = keyValue(*h);
      } else {
        high = highestByScan();
      }
      std::uint64_t next = high ? *high + 1 : first_;
      key = format(next);
      while (source_ && source_->contains(key)) key = format(++next);
    }
    row.setBytes(field_, key);
    table_.append(row);
    if (!held) table_.unlockAppend();
    return key;
  } catch (...) {
    if (!held) table_.unlockAppend();
    throw;
  }
}

}  // namespace velm::xbase
