#pragma once
// The mail log as its window lists it: `email` in the order of one tag,
// narrowed by the conditions of a role, an order and a lookup, read a batch
// at a time as the grid scrolls, so a log of any size opens at the cost of
// its first screen. Only records are read here: a mail's page (HTML1) is
// read when the mail is shown.
//
// A condition that keeps few mails (one client's among a hundred thousand)
// would have the walk read record after record in the tag's order, all over
// the file; past a few thousand records read for nothing, the table is read
// once from end to end instead, in large blocks, and the walk goes on
// over the tag reading only the records that match.
#include <memory>
#include <vector>

#include "mail/MailLog.h"
#include "xbase/dataset.h"

namespace velm::mail {

class LogList {
 public:
  LogList();
  ~LogList();
  LogList(const LogList&) = delete;
  LogList& operator=(const LogList&) = delete;

  // Opens `email` of the data folder (shared).
  void open(const QString& folder, const xbase::OpenOptions& options = {});
  void close();
  bool isOpen() const { return table_ != nullptr; }
  xbase::Table& table() { return *table_; }

  // Lists from the top the mails `conditions` keep, in the order of `order`.
  void apply(LogOrder order, const QList<LogCondition>& conditions);
  // Up to `count` more mails (fewer at the end). Throws the engine's errors.
  std::vector<std::unique_ptr<xbase::Row>> next(int count);
  bool atEnd() const { return end_; }
  // Up to `count` mails before the ones given, the nearest first: after
  // startAtEnd, from the last one. Throws the engine's errors.
  std::vector<std::unique_ptr<xbase::Row>> prior(int count);
  bool atStart() const { return start_; }
  // The same mails listed again from the top.
  void restart();
  // No mails forward; prior() starts with the last, read through the
  // order's index from its end.
  void startAtEnd();

  // Records read for nothing before the table is read whole.
  static constexpr int kMissesBeforeScan = 2048;

 private:
  void scan();
  std::vector<std::unique_ptr<xbase::Row>> read(int count, bool forward);

  std::unique_ptr<xbase::Table> table_;
  std::unique_ptr<xbase::Ordering> order_, back_;  // forward and backward
  xbase::Predicate condition_;
  std::vector<bool> kept_;  // by record number, once the table was read whole
  bool scanned_ = false, started_ = false, end_ = true;
  bool backStarted_ = false, start_ = true;
  int misses_ = 0;
};

}  // namespace velm::mail
