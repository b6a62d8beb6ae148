#pragma once
// One row of a delivered table's layout, kept in memory: a test fills it
// field by field and hands out its row.
#include <QDate>
#include <QString>
#include <vector>

#include "schema/schema.h"
#include "xbase/dataset.h"

namespace velm::testing {

inline std::vector<xbase::FieldDef> fieldsOf(const char* table) {
  std::vector<xbase::FieldDef> out;
  for (const auto& f : schema::findTable(table)->fields)
    out.emplace_back(f.name, f.type, f.width, f.decimals);
  return out;
}

struct MemoryRow {
  explicit MemoryRow(const char* table) : ds(fieldsOf(table)) {
    ds.open();
    ds.append();
  }
  MemoryRow& set(const char* field, const QString& v) {
    ds.setText(field, v);
    return *this;
  }
  MemoryRow& date(const char* field, const QDate& d) {
    ds.setDate(field, d);
    return *this;
  }
  MemoryRow& num(const char* field, double v) {
    ds.setNumber(field, v);
    return *this;
  }
  MemoryRow& memo(const char* field, const QString& v) {
    ds.setMemoText(field, v);
    return *this;
  }
  const xbase::RowView* row() const { return &ds.current(); }
  xbase::MemoryDataset ds;
};

}  // namespace velm::testing
