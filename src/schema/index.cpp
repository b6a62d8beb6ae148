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
  // A table opened before it had an index does not keep the new one
  // current: callers close it (or write nothing more) once this returns.
  xbase::StructuralIndex::create(table, tags);
}

namespace {

// The index the table opened with, or the one read now for the call when it
// opened without (the caller owns `opened`).
xbase::StructuralIndex* indexOf(xbase::Table& table, std::unique_ptr<xbase::StructuralIndex>& opened) {
  useIndexLayer();
  if (xbase::StructuralIndex* idx = xbase::StructuralIndex::of(table)) return idx;
  opened = xbase::StructuralIndex::open(table);
  return opened.get();
}

}  // namespace

std::vector<TagDef> structuralTags(xbase::Table& table) {
  std::unique_ptr<xbase::StructuralIndex> opened;
  xbase::StructuralIndex* idx = indexOf(table, opened);
  return idx ? idx->definitions() : std::vector<TagDef>{};
}

std::string checkStructuralIndex(xbase::Table& table) {
  std::unique_ptr<xbase::StructuralIndex> opened;
  xbase::StructuralIndex* idx = indexOf(table, opened);
  return idx ? idx->check(table) : std::string();
}

}  // namespace velm::schema
