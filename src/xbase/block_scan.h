#pragma once
// A pass over a table's records in physical order that reads many records a
// call: on a network share each call is a round trip, so a pass over 100,000
// records costs a hundred reads instead of a few hundred thousand calls.
// Each block is read under the structural index's read lock, as a walk of
// the index reads each record: a change half-done by a writer that died is
// put back first, and a writer's record and index change is seen whole.
// When the pass reaches the record count it took, it reads the count again
// and goes on over records appended meanwhile.
//
// Buffers come from a pool kept for the thread, so passes after the first
// allocate (and zero) nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "xbase/table.h"

namespace velm::xbase {

// A buffer of at least n bytes, uninitialised, lent by the thread's pool
// until the object goes.
class ScanBuffer {
 public:
  explicit ScanBuffer(std::size_t n);
  ~ScanBuffer();
  ScanBuffer(const ScanBuffer&) = delete;
  ScanBuffer& operator=(const ScanBuffer&) = delete;
  char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// Reads the records `recnos` (ascending) into `out` (recordLength() bytes
// each, in that order), those near each other in one call of at most a
// megabyte: records a few apart cost one read, not one each. A record past
// the end of the table (counted before a pack) comes back blank and deleted,
// and true in `gone` (when given: one flag per record).
void readRecords(Table& table, const std::vector<std::uint32_t>& recnos, char* out,
                 std::vector<bool>* gone = nullptr);

class BlockScan {
 public:
  static constexpr std::size_t kBlockBytes = 1 << 20;
  explicit BlockScan(Table& table, std::uint32_t first = 1, std::size_t blockBytes = kBlockBytes);
  // The next record, deleted ones included; false at the end.
  bool next();
  std::uint32_t recno() const { return recno_; }
  const char* record() const { return cur_; }
  RowView view() const { return RowView(&table_, cur_, recno_); }

 private:
  bool readBlock();

  Table& table_;
  std::size_t len_;
  std::uint32_t perBlock_;
  ScanBuffer buf_;
  std::uint32_t count_;
  std::uint32_t recno_;
  std::uint32_t blockFirst_ = 0, blockCount_ = 0;
  const char* cur_ = nullptr;
};

}  // namespace velm::xbase
