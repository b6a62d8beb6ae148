#include "schema/RequestTable.h"

#include "schema/index.h"
#include "schema/structure_plan.h"
#include "xbase/cdx_index.h"

namespace velm::schema {

std::unique_ptr<TagKeySource> TagKeySource::over(xbase::Table& table, const std::string& tag,
                                                 const std::string& field) {
  xbase::StructuralIndex* idx = xbase::StructuralIndex::of(table);
  xbase::IndexTag* t = idx ? idx->tag(tag) : nullptr;
  if (!t || !t->info().forExpr.empty() ||
      normalizeExpression(t->info().keyExpr) != normalizeExpression(field))
    return nullptr;
  return std::unique_ptr<TagKeySource>(new TagKeySource(&t->cdx()));
}

std::optional<std::string> TagKeySource::highest() {
  auto& tag = *static_cast<xbase::CdxTag*>(tag_);
  xbase::CdxCursor c(tag);
  // A descending tag walks from its highest key; an ascending one ends there.
  if (!(tag.info().descending ? c.first() : c.last())) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(c.key()), std::size_t(tag.keyLen()));
}

bool TagKeySource::contains(std::string_view key) {
  auto& tag = *static_cast<xbase::CdxTag*>(tag_);
  xbase::CdxCursor c(tag);
  return c.seek(reinterpret_cast<const std::uint8_t*>(key.data()), int(key.size()));
}

std::string appendRequest(xbase::Table& requests, xbase::Row& row) {
  auto source = TagKeySource::over(requests, "NO_DESC", "NO1");
  xbase::KeyAllocator allocator(requests, "NO1", source.get());
  try {
    return allocator.appendNext(row);
  } catch (const xbase::Error& e) {
    if (e.code() == xbase::ErrorCode::Overflow) throw NumberingError(kRequestTableFullMessage);
    throw;
  }
}

}  // namespace velm::schema
