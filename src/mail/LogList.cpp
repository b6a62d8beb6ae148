#include "mail/LogList.h"

#include "schema/datafolder.h"
#include "xbase/cdx_index.h"
#include "xbase/tag_ordering.h"

namespace velm::mail {

LogList::LogList() = default;
LogList::~LogList() = default;

void LogList::open(const QString& folder, const xbase::OpenOptions& options) {
  close();
  table_ = xbase::Table::open(schema::fileIn(folder, "email.dbf"), options);
}

void LogList::close() {
  order_.reset();
  table_.reset();
  kept_.clear();
  end_ = true;
}

void LogList::apply(LogOrder order, const QList<LogCondition>& conditions) {
  if (!table_) return;
  const QString tag = logOrderTag(order);
  order_ = xbase::TagOrdering::over(*table_, tag);
  if (!order_) throw xbase::Error(xbase::ErrorCode::Invalid, "the mail log has no tag " + tag.toStdString());
  condition_ = logPredicate(conditions, *table_);
  kept_.clear();
  scanned_ = started_ = false;
  end_ = false;
  misses_ = 0;
}

void LogList::scan() {
  scanned_ = true;
  kept_.assign(table_->recordCount() + 1, false);
  for (xbase::Scanner s(*table_); s.next();) {
    const xbase::RowView v = s.view();
    if (s.recno() < kept_.size() && !v.deleted() && condition_.matches(v)) kept_[s.recno()] = true;
  }
}

bool LogList::matches(std::uint32_t recno, xbase::Row& row) {
  // A mail stored since the table was read whole is read as it comes.
  if (scanned_ && recno < kept_.size() && !kept_[recno]) return false;
  table_->readRecord(recno, row);
  row.setRecno(recno);
  if (!row.deleted() && condition_.matches(row)) return true;
  if (!scanned_ && ++misses_ >= kMissesBeforeScan) scan();
  return false;
}

std::vector<std::unique_ptr<xbase::Row>> LogList::next(int count) {
  std::vector<std::unique_ptr<xbase::Row>> out;
  if (end_ || !order_) return out;
  xbase::IndexReadLock lock(*table_);
  auto row = std::make_unique<xbase::Row>(*table_);
  while (static_cast<int>(out.size()) < count) {
    const std::uint32_t r = started_ ? order_->next() : order_->first();
    started_ = true;
    if (r == 0) {
      end_ = true;
      break;
    }
    if (!matches(r, *row)) continue;
    out.push_back(std::move(row));
    row = std::make_unique<xbase::Row>(*table_);
  }
  return out;
}

}  // namespace velm::mail
