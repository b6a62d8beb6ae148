#include "xbase/block_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "xbase/cdx_index.h"

namespace velm::xbase {

namespace {

struct Pooled {
  std::unique_ptr<char[]> data;
  std::size_t size;
};

// A few buffers are enough: passes nest rarely, and deeper than this they
// just allocate.
constexpr std::size_t kPoolSize = 4;

std::vector<Pooled>& pool() {
  thread_local std::vector<Pooled> buffers;
  return buffers;
}

}  // namespace

ScanBuffer::ScanBuffer(std::size_t n) {
  auto& p = pool();
  const auto fit = std::find_if(p.begin(), p.end(), [&](const Pooled& b) { return b.size >= n; });
  if (fit != p.end()) {
    data_ = std::move(fit->data);
    size_ = fit->size;
    p.erase(fit);
    return;
  }
  data_.reset(new char[n]);
  size_ = n;
}

ScanBuffer::~ScanBuffer() {
  auto& p = pool();
  if (p.size() < kPoolSize) {
    p.push_back({std::move(data_), size_});
    return;
  }
  // Keep the largest ones.
  const auto smallest =
      std::min_element(p.begin(), p.end(), [](const Pooled& a, const Pooled& b) { return a.size < b.size; });
  if (smallest->size < size_) *smallest = {std::move(data_), size_};
}

void readRecords(Table& table, const std::vector<std::uint32_t>& recnos, char* out, std::vector<bool>* gone) {
  // Records this far apart or nearer are read in one run: a few records
  // more in one read cost less than another round trip.
  constexpr std::uint32_t kRunGap = 16;
  if (gone) gone->assign(recnos.size(), false);
  if (recnos.empty()) return;
  if (table.exclusive()) table.flush();  // appends still held in memory
  const auto len = static_cast<std::size_t>(table.recordLength());
  const auto perRead = static_cast<std::uint32_t>(std::max<std::size_t>(1, BlockScan::kBlockBytes / len));
  const ScanBuffer run(std::size_t(std::min<std::size_t>(perRead, recnos.back() - recnos.front() + 1)) * len);
  std::size_t i = 0;
  while (i < recnos.size()) {
    std::size_t j = i;
    while (j + 1 < recnos.size() && recnos[j + 1] - recnos[j] <= kRunGap && recnos[j + 1] - recnos[i] < perRead)
      ++j;
    const std::uint32_t lo = recnos[i], hi = recnos[j];
    const std::size_t got =
        table.file().readAt(std::uint64_t(table.headerLength()) + std::uint64_t(lo - 1) * len, run.data(),
                            std::size_t(hi - lo + 1) * len) /
        len;
    for (std::size_t k = i; k <= j; ++k) {
      const std::uint32_t at = recnos[k] - lo;
      if (at < got) {
        std::memcpy(out + k * len, run.data() + std::size_t(at) * len, len);
      } else {
        std::memset(out + k * len, ' ', len);
        out[k * len] = '*';
        if (gone) (*gone)[k] = true;
      }
    }
    i = j + 1;
  }
}

BlockScan::BlockScan(Table& table, std::uint32_t first, std::size_t blockBytes)
    : table_(table),
      len_(static_cast<std::size_t>(table.recordLength())),
      perBlock_(static_cast<std::uint32_t>(std::max<std::size_t>(1, blockBytes / len_))),
      buf_(std::size_t(perBlock_) * len_),
      count_(table.recordCount()),
      recno_(first == 0 ? 0 : first - 1) {
  // Appends an exclusive user still holds in memory go to the file first.
  if (table.exclusive()) table.flush();
}

bool BlockScan::readBlock() {
  if (recno_ > count_) {
    // The end of the count taken: records appended meanwhile come too.
    count_ = table_.recordCount();
    if (recno_ > count_) return false;
  }
  const std::uint32_t n = std::min(perBlock_, count_ - recno_ + 1);
  std::size_t got;
  {
    const IndexReadLock lock(table_);
    got = table_.file().readAt(std::uint64_t(table_.headerLength()) + std::uint64_t(recno_ - 1) * len_,
                               buf_.data(), std::size_t(n) * len_);
  }
  blockFirst_ = recno_;
  blockCount_ = static_cast<std::uint32_t>(got / len_);
  // Shorter than the count said: a pack shrank the table meanwhile.
  if (blockCount_ == 0) count_ = recno_ - 1;
  return blockCount_ != 0;
}

bool BlockScan::next() {
  ++recno_;
  if (recno_ < blockFirst_ || recno_ >= blockFirst_ + blockCount_) {
    if (!readBlock()) {
      --recno_;
      cur_ = nullptr;
      return false;
    }
  }
  cur_ = buf_.data() + std::size_t(recno_ - blockFirst_) * len_;
  return true;
}

}  // namespace velm::xbase
