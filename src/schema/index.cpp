#include "schema/index.h"

#include <QFile>

#include "xbase/cdx_index.h"

namespace velm::schema {

void useIndexLayer() { xbase::installStructuralIndex(); }

std::unique_ptr<xbase::Table> openWithoutIndex(const QString& path, const xbase::OpenOptions& options) {
  // The opener is process-wide; maintenance runs on one thread.
  xbase::Table::setStructuralIndexOpener({});
  std::unique_ptr<xbase::Table> t;
  try {
    t = xbase::Table::open(path, options);
  } catch (...) {
    useIndexLayer();
    throw;
  }
  useIndexLayer();
  return t;
}

void createStructuralIndex(xbase::Table& table, const std::vector<TagDef>& tags) {
  useIndexLayer();
  std::vector<xbase::TagDef> defs;
  for (const auto& t : tags) defs.push_back({t.name, t.key, t.forExpr, t.unique, t.descending});
  // A table opened before it had an index does not keep the new one
  // current: callers close it (or write nothing more) once this returns.
  xbase::StructuralIndex::create(table, defs);
}

std::vector<TagDef> structuralTags(xbase::Table& table) {
  useIndexLayer();
  std::unique_ptr<xbase::StructuralIndex> opened;
  xbase::StructuralIndex* idx = xbase::StructuralIndex::of(table);
  if (!idx) {
    opened = xbase::StructuralIndex::open(table);
    idx = opened.get();
  }
  std::vector<TagDef> out;
  if (!idx) return out;
  for (const auto& d : idx->definitions())
    out.push_back({d.name, d.keyExpr, d.forExpr, d.unique, d.descending});
  return out;
}

std::string checkStructuralIndex(xbase::Table& table) {
  useIndexLayer();
  std::unique_ptr<xbase::StructuralIndex> opened;
  xbase::StructuralIndex* idx = xbase::StructuralIndex::of(table);
  if (!idx) {
    opened = xbase::StructuralIndex::open(table);
    idx = opened.get();
  }
  return idx ? idx->check(table) : std::string();
}

}  // namespace velm::schema
