#pragma once
// A data folder for a benchmark: the delivered tables, empty, in a temporary
// folder that goes with the process; the benchmark fills what it measures.
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "schema/datafolder.h"
#include "testing/BulkRows.h"
#include "xbase/dataset.h"
#include "xbase/table.h"

namespace velm::bench {

struct DataFolder {
  QTemporaryDir dir;
  QString path = dir.path() + "/";

  DataFolder() { schema::buildDataFolder(path); }

  // Appends `rows` rows to `table`, each from a cleared row that `set`
  // fills for its number (0, 1, ...).
  void fill(const char* table, int rows,
            const std::function<void(xbase::Table&, xbase::Row&, int)>& set) const {
    testing::appendInBulk(path + table + ".dbf", rows, set);
  }

  // The reserved workplace and workgroup (" 0000X") of companies 0 to
  // `companies` - 1, whose numbers `custNum` gives; automatic numbers from 3.
  void fillReservedPlaces(int companies, const std::function<QString(int)>& custNum) const {
    for (const bool loc : {true, false})
      fill(loc ? "location" : "departe", companies, [&](xbase::Table& t, xbase::Row& r, int i) {
        r.setText(t.requireField(loc ? "NO_LOC" : "DAPART_NUM"), " 0000X");
        r.setText(t.requireField(loc ? "LOCATION" : "DEPARTEMEN"), " Autre / Other");
        r.setText(t.requireField(loc ? "LOC_NO_AUT" : "DEP_NO_AUT"),
                  QString("%1").arg(3 + i, 7, 10, QChar('0')));
        r.setText(t.requireField("COMP_NUMB"), custNum(i));
      });
  }

  // `table` opened in the order of `tag`, at its first row, as a list
  // window opens it.
  std::unique_ptr<xbase::Dataset> openOrdered(const char* table, const char* tag) const {
    auto d = std::make_unique<xbase::Dataset>();
    d->setDatabasePath(path);
    d->setTableName(table);
    d->open();
    d->setIndexTag(tag);
    d->first();
    return d;
  }
};

}  // namespace velm::bench
