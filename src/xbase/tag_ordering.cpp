#include "xbase/tag_ordering.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "xbase/block_scan.h"
#include "xbase/field.h"

namespace velm::xbase {

std::unique_ptr<Ordering> TagOrdering::over(Table& table, const QString& tag) {
  StructuralIndex* index = StructuralIndex::of(table);
  if (!index) return nullptr;
  IndexTag* t = index->tag(tag.toStdString());
  if (!t) return nullptr;
  return std::make_unique<TagOrdering>(table, *t);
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
