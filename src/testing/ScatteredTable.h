#pragma once
// A table of people for call counts: `n` rows (a multiple of 64) whose name
// order is far from their record order, as in a table filled over years.
// The names of a screen lie n / 64 records apart, so that no two records of
// a screen share a read, whatever the size: what a screen costs can then be
// compared between two sizes. Tag NAME is UPPER(NAME), tag NUM is NUM.
#include <QString>
#include <vector>

#include "xbase/cdx_index.h"
#include "xbase/table.h"

namespace velm::testing {

inline QString scatteredName(int rank) { return QStringLiteral("Name%1").arg(rank, 6, 10, QLatin1Char('0')); }
inline QString scatteredNumber(int rank) { return QStringLiteral("%1").arg(rank, 8, 10, QLatin1Char('0')); }

inline void writeScatteredPeople(const QString& path, int n) {
  auto t = xbase::Table::create(
      path, {xbase::FieldDef("NUM", 'C', 8), xbase::FieldDef("NAME", 'C', 20), xbase::FieldDef("CITY", 'C', 15)});
  std::vector<int> rankAt(static_cast<std::size_t>(n));
  for (int rank = 0; rank < n; ++rank) rankAt[static_cast<std::size_t>((rank % 64) * (n / 64) + rank / 64)] = rank;
  xbase::Row r(*t);
  for (const int rank : rankAt) {
    r.clear();
    r.setText(t->requireField("NUM"), scatteredNumber(rank));
    r.setText(t->requireField("NAME"), scatteredName(rank));
    r.setText(t->requireField("CITY"), QStringLiteral("Québec"));
    t->append(r);
  }
  xbase::StructuralIndex::create(*t, {{"NAME", "UPPER(NAME)", "", false, false}, {"NUM", "NUM", "", false, false}});
  t->close();
}

}  // namespace velm::testing
