#pragma once
// A table's rows as text a test compares field by field: character and memo
// fields as stored, dates as ISO dates, date-times as "yyyy-MM-dd hh:mm:ss",
// integer and float fields as whole numbers, and the record number under
// "#recno".
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace velm::testing {

using RowValues = std::map<std::string, QString>;

inline std::vector<RowValues> tableRows(xbase::Table& t, bool withDeleted = false) {
  std::vector<RowValues> out;
  for (xbase::Scanner s(t); s.next();) {
    const xbase::RowView r = s.view();
    if (r.deleted() && !withDeleted) continue;
    RowValues v;
    for (int i = 0; i < t.fieldCount(); ++i) {
      const char type = t.field(i).type;
      if (type == 'C' || type == 'M') v[t.field(i).name] = r.text(i);
      if (type == 'T') v[t.field(i).name] = r.dateTime(i).toString("yyyy-MM-dd hh:mm:ss");
      if (type == 'D') v[t.field(i).name] = r.date(i).toString(Qt::ISODate);
      if (type == 'I' || type == 'F') v[t.field(i).name] = QString::number(r.integer(i));
    }
    v["#recno"] = QString::number(s.recno());
    out.push_back(v);
  }
  return out;
}

}  // namespace velm::testing
