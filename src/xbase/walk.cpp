#include "xbase/walk.h"

#include <algorithm>
#include <cstring>

#include "platform/cp1252.h"
#include "xbase/block_scan.h"
#include "xbase/tag_ordering.h"

namespace velm::xbase {

namespace {
constexpr std::uint32_t kLargestBatch = 4096;
}  // namespace

RowWalk::RowWalk(Table& table, std::unique_ptr<Ordering> order, std::shared_ptr<const Condition> filter,
                 bool showDeleted)
    : table_(table), filter_(std::move(filter)), showDeleted_(showDeleted), indexOrder_(order != nullptr) {
  if (order) {
    behind_.order = order->clone();
    ahead_.order = std::move(order);
  }
  reset();
}

RowWalk::~RowWalk() = default;

void RowWalk::reset() {
  for (Side* s : {&ahead_, &behind_}) {
    s->recno = 0;
    s->first = 0;
    s->started = false;
    s->end = false;
    s->batch = 0;
    s->pending.clear();
    s->unread.clear();
  }
  // From the first row: nothing lies before it.
  behind_.end = true;
}

void RowWalk::prepare() {
  if (prepared_) return;
  if (!filter_) {
    prepared_ = true;
    return;
  }
  auto keyed = keyedRows(table_, ahead_.order.get(), filter_.get(), showDeleted_);
  // Only once found: a search refused is made again at the next step.
  prepared_ = true;
  if (!keyed) return;
  behind_.order = keyed->order->clone();
  ahead_.order = std::move(keyed->order);
  found_ = std::move(keyed->records);
}

bool RowWalk::visible(const char* record, std::uint32_t recno) const {
  if (!showDeleted_ && record[0] == '*') return false;
  return !filter_ || filter_->matches(RowView(&table_, record, recno));
}

Result<bool> RowWalk::startAt(std::uint32_t recno) {
  return caught([&] { return placeAt(recno); });
}

Result<bool> RowWalk::startAt(const Row& record) {
  return caught([&] { return placeAt(record.recno(), &record); });
}

bool RowWalk::placeAt(std::uint32_t recno, const Row* read) {
  prepare();
  reset();
  if (recno == 0 || (!read && recno > table_.recordCount())) return false;
  auto row = std::make_unique<Row>(table_);
  if (read)
    *row = *read;
  else
    table_.readRecord(recno, *row);
  if (!visible(row->data(), recno)) return false;
  if (ahead_.order) {
    // Both sides placed under one read lock of the index.
    std::optional<IndexReadLock> lock;
    if (ahead_.order->indexTag()) lock.emplace(table_);
    if (!ahead_.order->position(recno, row->data()) || !behind_.order->position(recno, row->data())) {
      reset();
      return false;
    }
  } else {
    ahead_.recno = behind_.recno = recno;
  }
  ahead_.started = behind_.started = true;
  behind_.end = false;
  ahead_.pending.push_back(std::move(row));
  return true;
}

Result<void> RowWalk::startAtKey(std::string_view key) {
  return caught([&] { placeAtKey(key); });
}

void RowWalk::placeAtKey(std::string_view key) {
  if (!indexOrder_) throw Error(ErrorCode::Invalid, "a walk seeks a key only in an index order");
  prepare();
  reset();
  std::optional<IndexReadLock> lock;
  if (ahead_.order->indexTag()) lock.emplace(table_);
  ahead_.first = ahead_.order->seek(key, true);
  ahead_.started = true;
  ahead_.end = ahead_.first == 0;
  behind_.end = false;
  if (ahead_.first) {
    behind_.order->seek(key, true);
    behind_.started = true;
  }
  // Past the last key: the rows before are the whole order from its end.
}

Result<void> RowWalk::startAtEnd() {
  return caught([&] {
    prepare();
    reset();
    ahead_.started = true;
    ahead_.end = true;
    behind_.end = false;
    // Physical order steps back from one past the last record.
    if (!behind_.order) behind_.recno = table_.recordCount() + 1;
  });
}

Result<RowWalk::Rows> RowWalk::next(int count) {
  return caught([&] { return take(ahead_, true, count); });
}
Result<RowWalk::Rows> RowWalk::prior(int count) {
  return caught([&] { return take(behind_, false, count); });
}

RowWalk::Rows RowWalk::take(Side& side, bool forward, int count) {
  prepare();
  Rows out;
  try {
    while (static_cast<int>(out.size()) < count) {
      if (side.pending.empty()) {
        if (side.end && side.unread.empty()) break;
        // The first read fetches what is asked; later ones grow when the
        // filter leaves out most of what they read.
        if (side.batch == 0) side.batch = static_cast<std::uint32_t>(std::max(count, 1));
        readBatch(side, forward);
        continue;
      }
      out.push_back(std::move(side.pending.front()));
      side.pending.pop_front();
    }
  } catch (...) {
    // The rows taken so far wait for the same step asked again.
    for (auto it = out.rbegin(); it != out.rend(); ++it) side.pending.push_front(std::move(*it));
    throw;
  }
  return out;
}

void RowWalk::readBatch(Side& side, bool forward) {
  std::vector<std::uint32_t> order;
  if (!side.unread.empty()) {
    order = std::move(side.unread);
    side.unread.clear();
  } else if (side.order) {
    std::optional<IndexReadLock> lock;
    if (side.order->indexTag()) lock.emplace(table_);
    std::uint32_t r;
    if (side.first) {
      r = side.first;
      side.first = 0;
    } else if (!side.started) {
      r = forward ? side.order->first() : side.order->last();
    } else {
      r = forward ? side.order->next() : side.order->prior();
    }
    side.started = true;
    for (; r != 0; r = forward ? side.order->next() : side.order->prior()) {
      order.push_back(r);
      if (order.size() >= side.batch) break;
    }
    if (r == 0) side.end = true;
  } else {
    const std::uint32_t count = table_.recordCount();
    while (order.size() < side.batch) {
      const std::uint32_t r = forward ? side.recno + 1 : side.recno - 1;
      if (r == 0 || r > count) {
        side.end = true;
        break;
      }
      side.recno = r;
      order.push_back(r);
    }
  }
  if (order.empty()) return;

  if (!found_.empty()) {
    for (const std::uint32_t recno : order) {
      const auto at = found_.find(recno);
      if (at == found_.end() || !visible(at->second.data(), recno)) continue;
      auto row = std::make_unique<Row>(table_);
      row->load(at->second.data());
      row->setRecno(recno);
      side.pending.push_back(std::move(row));
    }
    return;
  }

  std::vector<std::uint32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  const auto len = static_cast<std::size_t>(table_.recordLength());
  // Lent by the thread's pool: a sparse filter's batches of thousands of
  // rows allocate and zero nothing after the first.
  const ScanBuffer bytes(sorted.size() * len);
  std::vector<bool> gone;  // past the end of the table (an entry older than a pack)
  try {
    readRecords(table_, sorted, bytes.data(), &gone);
  } catch (...) {
    side.unread = std::move(order);  // read at the next step
    throw;
  }
  std::size_t shown = 0;
  for (const std::uint32_t recno : order) {
    const auto at = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), recno) - sorted.begin());
    const char* record = bytes.data() + at * len;
    // A record gone past the end shows nowhere, even among deleted ones.
    if (gone[at] || !visible(record, recno)) continue;
    auto row = std::make_unique<Row>(table_);
    row->load(record);
    row->setRecno(recno);
    side.pending.push_back(std::move(row));
    ++shown;
  }
  if (shown * 2 < order.size()) side.batch = std::min(side.batch * 2, kLargestBatch);
}

std::optional<std::uint32_t> seekValue(Dataset& dataset, std::string_view field, const QString& value,
                                       Row* record) {
  Table& table = dataset.table();
  const int f = table.fieldIndex(field);
  if (f < 0 || table.kind(f) != FieldKind::Character) return std::nullopt;
  StructuralIndex* index = StructuralIndex::of(table);
  if (!index) return std::nullopt;
  const std::string want(field::rtrim(cp1252::fromUnicodeStd(value)));
  if (want.empty() || want.size() > static_cast<std::size_t>(table.field(f).width)) return 0;
  for (const auto& tag : index->tags()) {
    const auto lead = keyLead(*tag);
    if (!lead || !tag->problem().empty()) continue;
    if (cp1252::upper(QByteArray::fromStdString(lead->field)) !=
        cp1252::upper(QByteArray::fromStdString(std::string(field))))
      continue;
    // The field's whole width: a longer value with the same start sorts
    // after it, not among its entries.
    std::string key = want;
    key.resize(static_cast<std::size_t>(table.field(f).width), ' ');
    if (lead->upper) cp1252::upperInPlace(key.data(), key.size());
    TagOrdering order(table, *tag);
    Row row(table);
    IndexReadLock lock(table);
    for (std::uint32_t r = order.seek(key); r; r = order.next()) {
      table.readRecord(r, row);
      std::string have(field::rtrim(row.raw(f)));
      if (lead->upper) cp1252::upperInPlace(have.data(), have.size());
      have.resize(key.size(), ' ');
      if (have != key) break;  // past the entries of the value
      if (field::rtrim(row.raw(f)) != want) continue;
      if (!dataset.showsDeleted() && row.deleted()) continue;
      if (dataset.filter() && !dataset.filter()->matches(row)) continue;
      if (record) *record = row;
      return r;
    }
    return 0;
  }
  return std::nullopt;
}

}  // namespace velm::xbase
