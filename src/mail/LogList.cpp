/*
 * Lists the mail log through one tag's ordering, keeps the records that match a predicate, and
 * hands them out in batches, forward or backward. open and close manage the table. apply chooses
 * the tag and the predicate and resets the walk, and restart and startAtEnd choose which cursor
 * reads and set the end flags. read takes entry numbers from the chosen ordering, fetches their
 * records in one sorted batch, and keeps those that are live and match. After kMissesBeforeScan
 * rejected records it calls scan, which marks every matching record number in kept_ so that later
 * steps skip the others without reading them.
 */
#include "mail/LogList.h"

#include <algorithm>

#include "schema/datafolder.h"
#include "xbase/block_scan.h"
#include "xbase/cdx_index.h"
#include "xbase/tag_ordering.h"

namespace velm::mail {

LogList::LogList() = default;
LogList::~LogList() = default;

void LogList::open(const QString& folder, const xbase::OpenOptions& options) {
  // Closing first means a reopened table never keeps an ordering, a backward cursor or kept_ marks
  // from the previous file.
  close();
  table_ = xbase::Table::open(schema::fileIn(folder, "email.dbf"), options);
}

void LogList::close() {
  order_.reset();
  back_.reset();
  table_.reset();
  kept_.clear();
  // With both flags set and no ordering, next and prior return nothing until apply.
  end_ = start_ = true;
}

void LogList::apply(LogOrder order, const QList<LogCondition>& conditions) {
  if (!table_) return;
  const QString tag = logOrderTag(order);
  order_ = xbase::TagOrdering::over(*table_, tag);
  // Reset before the throw, order_ stays empty after it, so read returns nothing.
  if (!order_) throw xbase::Error(xbase::ErrorCode::Invalid, "the mail log has no tag " + tag.toStdString());
  condition_ = logPredicate(conditions, *table_);
  kept_.clear();
  // A new predicate makes the old kept_ marks and miss count meaningless, so both start again.
  scanned_ = false;
  misses_ = 0;
  restart();
}

void LogList::restart() {
  back_.reset();
  started_ = false;
  // end_ is true only when no ordering exists. Dropping back_ with start_ set leaves prior empty
  // until startAtEnd.
  end_ = !order_;
  start_ = true;
}

void LogList::startAtEnd() {
  if (!order_) return;
  end_ = true;
  // The backward walk uses a clone, so the forward cursor keeps its position, and end_ stops next.
  back_ = order_->clone();
  backStarted_ = false;
  start_ = false;
}

void LogList::scan() {
  scanned_ = true;
  // Index 0 stays unused, because read treats 0 as the end of the ordering. Records appended later
  // fall past the end and are tested when read.
  kept_.assign(table_->recordCount() + 1, false);
  for (xbase::Scanner s(*table_); s.next();) {
    const xbase::RowView v = s.view();
    if (s.recno() < kept_.size() && !v.deleted() && condition_.matches(v)) kept_[s.recno()] = true;
  }
}

std::vector<std::unique_ptr<xbase::Row>> LogList::next(int count) { return read(count, true); }

std::vector<std::unique_ptr<xbase::Row>> LogList::prior(int count) { return read(count, false); }

std::vector<std::unique_ptr<xbase::Row>> LogList::read(int count, bool forward) {
  std::vector<std::unique_ptr<xbase::Row>> out;
  // Forward reads order_ with started_ and end_; backward reads back_ with backStarted_ and
  // start_.
  xbase::Ordering* cursor = forward ? order_.get() : back_.get();
  bool& started = forward ? started_ : backStarted_;
  bool& done = forward ? end_ : start_;
  if (done || !cursor) return out;
  xbase::IndexReadLock lock(*table_);
  const auto len = static_cast<std::size_t>(table_->recordLength());
  while (static_cast<int>(out.size()) < count && !done) {
    // The entries still wanted, read together: mails logged one after the
    // other lie side by side in the file and cost one read, not one each.
    std::vector<std::uint32_t> entries;
    // Asks only for what is still missing: for count 64 with 40 rows kept, at most 24 entries.
    while (entries.size() < static_cast<std::size_t>(count) - out.size()) {
      const std::uint32_t r =
          started ? (forward ? cursor->next() : cursor->prior()) : (forward ? cursor->first() : cursor->last());
      started = true;
      if (r == 0) {
        done = true;
        break;
      }
      // A mail stored since the table was read whole is read as it comes.
      if (scanned_ && r < kept_.size() && !kept_[r]) continue;
      entries.push_back(r);
    }
    // Every remaining entry was skipped through kept_ and the ordering ran out.
    if (entries.empty()) break;
    std::vector<std::uint32_t> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    // Sorted and without duplicates, so readRecords gets ascending record numbers and reads each
    // record once.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const xbase::ScanBuffer bytes(sorted.size() * len);
    std::vector<bool> gone;
    xbase::readRecords(*table_, sorted, bytes.data(), &gone);
    for (const std::uint32_t recno : entries) {
      // Finds each entry's slot in the sorted list: for entries 149, 148, 146, sorted as 146, 148,
      // 149, record 148 lies at bytes + 1 × len.
      const auto at = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), recno) - sorted.begin());
      const char* record = bytes.data() + at * len;
      const xbase::RowView view(table_.get(), record, recno);
      if (!gone[at] && !view.deleted() && condition_.matches(view)) {
        auto row = std::make_unique<xbase::Row>(*table_);
        row->load(record);
        row->setRecno(recno);
        out.push_back(std::move(row));
      } else if (!scanned_ && ++misses_ >= kMissesBeforeScan) {
        scan();
      }
    }
  }
  // Holds fewer than count only when the walk reached its end.
  return out;
}

}  // namespace velm::mail
