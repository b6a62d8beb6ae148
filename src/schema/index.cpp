#include "schema/index.h"

#include <QFile>

#include "xbase/cdx_index.h"

namespace velm::schema {

void createStructuralIndex(xbase::Table& table, const std::vector<TagDef>& tags) {
  xbase::StructuralIndex::create(table, tags);
}

namespace {

// The index the table opened with, or the one read now for the call when it
// opened without (the caller owns `opened`).
xbase::StructuralIndex* indexOf(xbase::Table& table, std::unique_ptr<xbase::StructuralIndex>& opened) {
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
