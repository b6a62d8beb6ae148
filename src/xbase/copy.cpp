/*
 * Copies a table into a new one of the same structure, scanning each source record.
 */
#include "xbase/copy.h"

namespace velm::xbase {

std::unique_ptr<Table> copyTable(Table& src, const QString& dst, Env* env) {
  auto out = Table::createLike(dst, src, env);
  Row rec(*out);
  std::vector<int> memos;
  for (int i = 0; i < src.fieldCount(); ++i)
    if (isMemoKind(src.kind(i))) memos.push_back(i);
  Scanner scan(src);
  while (scan.next()) {
    rec.load(scan.record());
    // Each memo's content is read from the source and set on the row before the append.
    for (int f : memos) rec.setMemo(f, src.readMemo(scan.record(), f));
    out->append(rec);
  }
  out->flush();
  return out;
}

}  // namespace velm::xbase
