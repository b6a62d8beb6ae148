#include "xbase/tag_ordering.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/cp1252.h"
#include "xbase/block_scan.h"
#include "xbase/field.h"
#include "xbase/predicate.h"

namespace velm::xbase {

std::unique_ptr<Ordering> TagOrdering::over(Table& table, const QString& tag) {
  StructuralIndex* index = StructuralIndex::of(table);
  if (!index) return nullptr;
  IndexTag* t = index->tag(tag.toStdString());
  if (!t) return nullptr;
  return std::make_unique<TagOrdering>(table, *t);
}

std::unique_ptr<TagOrdering> TagOrdering::within(Table& table, IndexTag& tag, std::string prefix) {
  auto o = std::make_unique<TagOrdering>(table, tag);
  o->prefix_ = std::move(prefix);
  const auto* p = reinterpret_cast<const std::uint8_t*>(o->prefix_.data());
  o->cursor_.setScope({p, p + o->prefix_.size()}, {p, p + o->prefix_.size()});
  return o;
}

std::unique_ptr<Ordering> TagOrdering::clone() const {
  if (prefix_.empty()) return std::make_unique<TagOrdering>(table_, tag_);
  return within(table_, tag_, prefix_);
}

std::uint32_t TagOrdering::first() { return at(cursor_.first()); }
std::uint32_t TagOrdering::last() { return at(cursor_.last()); }

// A cursor that ran off one end stays there; the dataset asks for first()
// or last() again rather than stepping back in.
std::uint32_t TagOrdering::next() { return cursor_.valid() ? at(cursor_.next()) : 0; }
std::uint32_t TagOrdering::prior() { return cursor_.valid() ? at(cursor_.prior()) : 0; }

std::uint32_t TagOrdering::seek(std::string_view key, bool soft) {
  const int len = std::min<int>(static_cast<int>(key.size()), tag_.keyLen());
  const bool found = cursor_.seek(reinterpret_cast<const std::uint8_t*>(key.data()), len, soft);
  // A soft miss still leaves the cursor on the following entry.
  return at(found || soft);
}

bool TagOrdering::position(std::uint32_t recno, const char* record) {
  if (!record) return false;
  std::vector<std::uint8_t> key(static_cast<std::size_t>(tag_.keyLen()));
  if (!tag_.keyOf(RowView(&table_, record, recno), key.data())) return false;
  return cursor_.find(key.data(), recno);
}

namespace {

// A key expression as written, compared without blanks and case.
std::string bare(const std::string& expr) {
  std::string out;
  for (char c : expr)
    if (c != ' ' && c != '\t') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

IndexTag* tagOverField(Table& table, int field, bool upper) {
  StructuralIndex* index = StructuralIndex::of(table);
  if (!index || table.kind(field) != FieldKind::Character) return nullptr;
  const std::string name = bare(table.field(field).name);
  const std::string want = upper ? "UPPER(" + name + ")" : name;
  for (const auto& t : index->tags()) {
    const CdxTagInfo& info = t->info();
    if (t->problem().empty() && t->cdx().damage().empty() && info.forExpr.empty() && !info.unique &&
        !t->descendKey() && t->keyLen() == table.field(field).width &&
        bare(info.keyExpr) == want)
      return t.get();
  }
  return nullptr;
}

std::vector<std::uint32_t> recordsWithKey(Table& table, IndexTag& tag, std::string_view value) {
  std::vector<std::uint32_t> out;
  const auto len = static_cast<std::size_t>(tag.keyLen());
  if (value.size() > len) return out;
  std::vector<std::uint8_t> key(len, ' ');
  std::memcpy(key.data(), value.data(), value.size());
  IndexReadLock lock(table);
  CdxCursor c(tag.cdx());
  for (bool on = c.seek(key.data(), static_cast<int>(len)); on && std::memcmp(c.key(), key.data(), len) == 0;
       on = c.next())
    out.push_back(c.recno());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::uint32_t> recordsHolding(Table& table, int field, std::string_view value) {
  value = field::rtrim(value);
  if (IndexTag* tag = tagOverField(table, field, false)) return recordsWithKey(table, *tag, value);
  std::vector<std::uint32_t> out;
  for (BlockScan scan(table); scan.next();)
    if (field::rtrim(scan.view().raw(field)) == value) out.push_back(scan.recno());
  return out;
}

std::optional<KeyLead> keyLead(const IndexTag& tag) {
  if (!tag.info().forExpr.empty() || tag.descendKey()) return std::nullopt;
  std::string expr = bare(tag.info().keyExpr);
  KeyLead lead;
  constexpr std::string_view kUpper = "UPPER(";
  if (expr.starts_with(kUpper)) {
    lead.upper = true;
    expr.erase(0, kUpper.size());
  }
  std::size_t n = 0;
  while (n < expr.size() && (std::isalnum(static_cast<unsigned char>(expr[n])) || expr[n] == '_')) ++n;
  if (n == 0 || (n < expr.size() && expr[n] != '+' && !(lead.upper && expr[n] == ')'))) return std::nullopt;
  lead.field = expr.substr(0, n);
  return lead;
}

std::optional<KeyFields> keyFields(const IndexTag& tag) {
  if (!tag.info().forExpr.empty() || tag.info().descending || tag.descendKey() || !tag.problem().empty() ||
      tag.keyType() != Type::Character)
    return std::nullopt;
  std::string expr = bare(tag.info().keyExpr);
  KeyFields key;
  constexpr std::string_view kUpper = "UPPER(";
  if (expr.starts_with(kUpper)) {
    if (!expr.ends_with(')')) return std::nullopt;
    key.upper = true;
    expr = expr.substr(kUpper.size(), expr.size() - kUpper.size() - 1);
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t plus = expr.find('+', from);
    std::string field = expr.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }))
      return std::nullopt;
    key.fields.push_back(std::move(field));
    if (plus == std::string::npos) break;
    from = plus + 1;
  }
  return key;
}

bool caseless(std::string_view upperBytes) {
  static const std::array<bool, 256> alone = [] {
    std::array<int, 256> sources{};
    for (int c = 0; c < 256; ++c) ++sources[cp1252::upper(static_cast<unsigned char>(c))];
    std::array<bool, 256> out{};
    for (int c = 0; c < 256; ++c) out[c] = sources[c] == 1 && cp1252::upper(static_cast<unsigned char>(c)) == c;
    return out;
  }();
  return std::all_of(upperBytes.begin(), upperBytes.end(),
                     [](char c) { return alone[static_cast<unsigned char>(c)]; });
}

namespace {

struct LeadingTag {
  IndexTag* tag;
  bool upper;
};

// A sound tag holding every record whose key starts with the whole of the
// character field (upper-cased or not): its entries under the field's value
// name every record holding it. One over the field alone is preferred, its
// entries being exactly the value's.
std::optional<LeadingTag> leadingTag(Table& table, int field, bool ignoreCase, std::string_view value) {
  StructuralIndex* index = StructuralIndex::of(table);
  if (!index) return std::nullopt;
  const FieldInfo& f = table.field(field);
  std::optional<LeadingTag> found;
  for (const auto& t : index->tags()) {
    // A DESCENDING tag walks from its highest key: a seek of a key's start
    // does not land on the first of its entries, a seek of a whole key does
    // (the field alone, the value padded to its width).
    if (!t->problem().empty() || !t->cdx().damage().empty() || t->info().unique ||
        (t->info().descending && t->keyLen() != f.width) || t->keyType() != Type::Character ||
        t->keyLen() < f.width)
      continue;
    const auto lead = keyLead(*t);
    if (!lead || bare(lead->field) != bare(f.name)) continue;
    // Ignoring case, a key of the field as written finds the value only
    // when no other letter case can hold it.
    if (ignoreCase && !lead->upper && !caseless(value)) continue;
    if (!found || (t->keyLen() == f.width && found->tag->keyLen() != f.width)) found = LeadingTag{t.get(), lead->upper};
  }
  return found;
}

// The entries of `tag` whose key starts with `prefix`, in the tag's order;
// nothing when there are more than `limit`.
std::optional<std::vector<SortedOrdering::Entry>> entriesUnder(IndexTag& tag, std::string_view prefix,
                                                               std::size_t limit) {
  std::vector<SortedOrdering::Entry> out;
  const auto keyLen = static_cast<std::size_t>(tag.keyLen());
  CdxCursor c(tag.cdx());
  for (bool on = c.seek(reinterpret_cast<const std::uint8_t*>(prefix.data()), static_cast<int>(prefix.size()));
       on && std::memcmp(c.key(), prefix.data(), prefix.size()) == 0; on = c.next()) {
    if (out.size() == limit) return std::nullopt;
    out.push_back({std::string(reinterpret_cast<const char*>(c.key()), keyLen), c.recno()});
  }
  return out;
}

}  // namespace

std::optional<KeyedRows> keyedRows(Table& table, const Ordering* order, const Condition* filter, bool showDeleted,
                                   std::size_t limit) {
  const auto* predicate = dynamic_cast<const Predicate*>(filter);
  if (!predicate) return std::nullopt;
  if (predicate->matchesNothing()) {
    // No rows, in any order: none is read to find that out.
    KeyedRows none;
    none.order = std::make_unique<SortedOrdering>(std::vector<SortedOrdering::Entry>{});
    return none;
  }
  const IndexTag* active = order ? order->indexTag() : nullptr;
  // An order in memory, or a tag that keeps one record of each key: its
  // rows are not a sort of the records alone.
  if (order && (!active || active->info().unique || !active->problem().empty())) return std::nullopt;
  for (const Predicate::RequiredText& want : predicate->requiredTexts()) {
    if (want.field < 0 || want.field >= table.fieldCount() || table.kind(want.field) != FieldKind::Character)
      continue;
    const auto width = static_cast<std::size_t>(table.field(want.field).width);
    KeyedRows out;
    if (want.value.size() > width) {
      // No field holds a value longer than itself.
      out.order = std::make_unique<SortedOrdering>(std::vector<SortedOrdering::Entry>{});
      return out;
    }
    // The order's own key leads with the field: its range of the value is
    // the rows, in order, however many there are.
    if (active && !active->info().descending && active->keyType() == Type::Character &&
        active->keyLen() >= static_cast<int>(width) && active->info().forExpr.empty()) {
      if (const auto own = keyLead(*active);
          own && bare(own->field) == bare(table.field(want.field).name) &&
          (!want.ignoreCase || own->upper || caseless(want.value))) {
        std::string prefix = want.value;
        prefix.resize(width, ' ');
        if (own->upper) cp1252::upperInPlace(prefix.data(), prefix.size());
        out.order = TagOrdering::within(table, *const_cast<IndexTag*>(active), std::move(prefix));
        return out;
      }
    }
    const auto lead = leadingTag(table, want.field, want.ignoreCase, want.value);
    if (!lead) continue;
    std::string prefix = want.value;
    prefix.resize(width, ' ');
    if (lead->upper) cp1252::upperInPlace(prefix.data(), prefix.size());
    IndexReadLock lock(table);
    auto held = entriesUnder(*lead->tag, prefix, limit);
    if (!held) return std::nullopt;
    if (active == lead->tag) {
      // The order's own entries, keys and all.
      out.order = std::make_unique<SortedOrdering>(std::move(*held));
      return out;
    }
    if (!active) {
      for (auto& e : *held) e.key.clear();
      out.order = std::make_unique<SortedOrdering>(std::move(*held));
      return out;
    }
    // Another tag's order: its keys of these records, read in runs.
    std::vector<std::uint32_t> recnos;
    for (const auto& e : *held) recnos.push_back(e.recno);
    std::sort(recnos.begin(), recnos.end());
    const auto len = static_cast<std::size_t>(table.recordLength());
    const ScanBuffer bytes(std::max<std::size_t>(recnos.size(), 1) * len);
    std::vector<bool> gone;
    readRecords(table, recnos, bytes.data(), &gone);
    std::vector<SortedOrdering::Entry> entries;
    std::vector<std::uint8_t> key(static_cast<std::size_t>(active->keyLen()));
    for (std::size_t i = 0; i < recnos.size(); ++i) {
      const char* record = bytes.data() + i * len;
      const RowView view(&table, record, recnos[i]);
      if (gone[i] || (!showDeleted && record[0] == '*') || !filter->matches(view) || !active->keyOf(view, key.data()))
        continue;
      entries.push_back({std::string(reinterpret_cast<const char*>(key.data()), key.size()), recnos[i]});
      out.records.emplace(recnos[i], std::string(record, len));
    }
    out.order = std::make_unique<SortedOrdering>(std::move(entries), active->info().descending);
    return out;
  }
  return std::nullopt;
}

std::unique_ptr<TagKeySource> TagKeySource::over(Table& table, const std::string& tag, const std::string& field) {
  StructuralIndex* index = StructuralIndex::of(table);
  IndexTag* t = index ? index->tag(tag) : nullptr;
  if (!t || !t->info().forExpr.empty() || bare(t->info().keyExpr) != bare(field)) return nullptr;
  return std::make_unique<TagKeySource>(t->cdx());
}

std::optional<std::string> TagKeySource::highest() {
  CdxCursor c(tag_);
  // A descending tag walks from its highest key; an ascending one ends there.
  if (!(tag_.info().descending ? c.first() : c.last())) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(c.key()), static_cast<std::size_t>(tag_.keyLen()));
}

bool TagKeySource::contains(std::string_view key) {
  CdxCursor c(tag_);
  return c.seek(reinterpret_cast<const std::uint8_t*>(key.data()), static_cast<int>(key.size()));
}

}  // namespace velm::xbase
