#pragma once
// The rule of every write of a record that other stations may write too.
// A station reads a record (its base), changes some fields and writes it
// back a while later; meanwhile another station may have written the same
// record. The write takes the record's lock, reads the record again and
// writes onto it only the fields this station changed since its base:
//   - a field changed here and not there is written;
//   - a field changed there and not here keeps what is there (memo
//     pointers included, so a memo never goes back to older blocks);
//   - a field changed on both sides to different values refuses the whole
//     write (ChangedElsewhere): nothing is written, the station is told
//     which fields, and the window says "changed at another workstation";
//   - a record deleted there refuses any change here.
// A memo changed here compares by content: its base's blocks are still
// there as read, since a shared write never rewrites a memo in place.
// See README.md in this folder for the steps of one save.
#include <QByteArray>
#include <string>
#include <utility>
#include <vector>

#include "xbase/env.h"

namespace velm::xbase {

class Table;
class Row;

// A write refused because another station changed the same fields (or
// deleted the record) since this station read it.
class ChangedElsewhere : public Error {
 public:
  ChangedElsewhere(const std::string& table, std::uint32_t recno, std::vector<std::string> fields,
                   bool deleted);
  // The fields both stations changed, in table order.
  const std::vector<std::string>& fields() const { return fields_; }
  bool deleted() const { return deleted_; }

 private:
  std::vector<std::string> fields_;
  bool deleted_;
};

struct MergedRecord {
  std::vector<char> record;                       // what to write: the record as it stands, with the changes
  std::vector<std::pair<int, QByteArray>> memos;  // memo fields changed here and their new content
  bool changed = false;                           // false: nothing of `mine` differs from what stands
};

// `mine` (a row read from the record, its base, then changed here) merged
// onto `now`, the record as it stands under its lock. Throws
// ChangedElsewhere; reads the memos it must compare.
MergedRecord mergeRecord(const Table& table, const Row& mine, const char* now);

}  // namespace velm::xbase
