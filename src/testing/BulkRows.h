#pragma once
// Rows written in bulk for tests and benchmarks that need large tables: the
// table opened exclusively, so appends are gathered and written in large
// blocks and the index pages stay in memory until the end.
#include <QString>
#include <functional>

#include "xbase/table.h"

namespace velm::testing {

// Appends `rows` rows to the table at `path`, each from a cleared row that
// `set` fills for its number (0, 1, ...).
inline void appendInBulk(const QString& path, int rows,
                         const std::function<void(xbase::Table&, xbase::Row&, int)>& set) {
  xbase::OpenOptions o;
  o.exclusive = true;
  auto t = xbase::Table::open(path, o);
  xbase::Row r(*t);
  for (int n = 0; n < rows; ++n) {
    r.clear();
    set(*t, r, n);
    t->append(r);
  }
  t->flush();
}

}  // namespace velm::testing
