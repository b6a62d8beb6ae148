#include "planning/Generation.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "planning/Schedule.h"
#include "platform/cp1252.h"
#include "platform/vlmfonctions.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "schema/outcome.h"
#include "xbase/block_scan.h"
#include "xbase/moment.h"
#include "xbase/predicate.h"

namespace velm::planning {

namespace {

// The schedule's number and the date of an occurrence it generated.
using Occurrence = std::pair<std::string, std::int32_t>;

// The live requests generated from schedules: read whole once per run,
// then the records added since, each time the run takes the request
// table's append lock (another station's generation may have written a
// schedule's requests and stopped before it advanced the schedule).
class Generated {
 public:
  explicit Generated(xbase::Table& requests)
      : requests_(requests),
        scheduNo_(requests.requireField("SCHEDU_NO")),
        dateReqTim_(requests.requireField("DATEREQTIM")) {
    readFrom(1);
  }
  // The records past those read: all on disk, none of them pending in a
  // batch of this run (called as its batch takes the append lock).
  void readAdded() { readFrom(read_ + 1); }
  bool has(const Occurrence& o) const { return done_.count(o) != 0; }
  // False when it was there already.
  bool add(const Occurrence& o) { return done_.insert(o).second; }

 private:
  void readFrom(std::uint32_t first) {
    for (xbase::BlockScan scan(requests_, first); scan.next();) {
      read_ = scan.recno();
      const xbase::RowView row = scan.view();
      if (row.deleted() || row.isBlank(scheduNo_)) continue;
      const QDate date = row.date(dateReqTim_);
      if (!date.isValid()) continue;
      done_.emplace(std::string(platform::withoutTrailingBlanks(row.raw(scheduNo_))),
                    static_cast<std::int32_t>(date.toJulianDay()));
    }
  }
  xbase::Table& requests_;
  const int scheduNo_, dateReqTim_;
  std::set<Occurrence> done_;
  std::uint32_t read_ = 0;
};

struct DueRow {
  std::uint32_t recno;
  std::string no1;
};

// How many occurrences of the row are due on `now` (0 for a faulty row).
int dueCount(const PeriodicityWorkingSet& ws, DayCount now) {
  if (rowFault(ws.p)) return 0;
  int n = 0;
  DayCount last = ws.last;
  for (DayCount next = ProchaineDate(ws.p, last); next - ws.daysAhead <= now && next > last;
       next = ProchaineDate(ws.p, last)) {
    last = next;
    ++n;
  }
  return n;
}

class ProgressScope {
 public:
  explicit ProgressScope(shell::GenerationProgress& progress) : progress_(progress) {}
  ~ProgressScope() {
    if (begun_) progress_.end();
  }
  void begin(int maximum) {
    progress_.begin(maximum, kGenerationProgressText);
    begun_ = true;
  }
  void step() {
    if (begun_) progress_.step();
  }

 private:
  shell::GenerationProgress& progress_;
  bool begun_ = false;
};

}  // namespace

QString GenerationResult::message() const {
  QStringList lines;
  if (!error.isEmpty())
    lines << QStringLiteral("The generation of the planned requests stopped:\r\n%1").arg(error);
  if (!skipped.empty()) {
    lines << QStringLiteral("These planned requests were not generated:");
    for (const SkippedRow& s : skipped) lines << QStringLiteral("%1: %2").arg(s.no1, s.reason);
  }
  // Said only beside something else: a run that went well is silent.
  if (!lines.isEmpty()) lines << QStringLiteral("Requests written: %1").arg(written);
  return lines.join(QStringLiteral("\r\n"));
}

GenerationResult GenereSchedule(const QString& folder, const QString& serviceCode, DayCount now,
                                shell::GenerationProgress& progress, const xbase::OpenOptions& options) {
  GenerationResult result;
  const QString code = serviceCode.trimmed();
  ProgressScope bar(progress);
  const schema::Outcome run = schema::attempt([&] {
    auto schedules =
        xbase::Table::open(schema::fileIn(folder, (code + QStringLiteral("SCH.dbf")).toStdString()), options);
    // Another station's generation holds a schedule for as long as it
    // writes that schedule's requests (a batch, a second or so; a row of
    // many occurrences, several): wait for it.
    schedules->setLockSettings({600, 10});
    const auto due = xbase::Predicate::compare(*schedules, "SH_D_COMP", xbase::Compare::LessEqual,
                                               xbase::Value::date(xbase::julianOf(now)));
    const int no1Field = schedules->requireField("NO1");
    std::vector<DueRow> rows;
    for (xbase::BlockScan scan(*schedules); scan.next();) {
      const xbase::RowView view = scan.view();
      if (view.deleted() || !due.matches(view)) continue;
      rows.push_back({scan.recno(), std::string(view.raw(no1Field))});
    }
    xbase::Row row(*schedules);
    if (rows.empty()) return;
    // The order of the NO_DESC tag: the highest number first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DueRow& a, const DueRow& b) { return a.no1 > b.no1; });

    auto requests =
        xbase::Table::open(schema::fileIn(folder, (code + QStringLiteral("REQ.dbf")).toStdString()), options);
    Generated done(*requests);
    PeriodicityWorkingSet& ws = periodicityWorkingSet();
    requests->announceWork(xbase::Work::Generation);
    schedules->announceWork(xbase::Work::Generation);

    // Counted before any batch holds a lock: it only reads.
    if (progress.menuVisible()) {
      int total = 0;
      for (const DueRow& d : rows) {
        schedules->readRecord(d.recno, row);
        schema::TableRow view(row);
        VarForNewReq(ws, view, now);
        if (!view.text("CODE_SERV").empty()) total += dueCount(ws, now);
      }
      if (total > 2) bar.begin(total);
    }

    // Requests and schedule rows reach the disk in batches, the requests
    // first: a cut between the two leaves rows still due whose requests
    // exist, which the next generation finds written and skips. A batch
    // ends when others have waited long enough (Table::batchDue).
    //
    // Each schedule is held (its record lock) from its read until the
    // batch that advances it is committed, and no longer: planned-request
    // saves of other schedules, and new ones, go on beside the run, and a
    // save of this one waits for that batch. Another station's generation
    // meets the schedule held, waits, and finds it advanced.
    xbase::Table::BatchGroup batches({requests.get(), schedules.get()}, {schedules.get()});
    std::vector<std::uint32_t> held;  // schedules advanced in the batch in hand
    batches.begin();
    const auto commitBatches = [&] {
      batches.commit([](std::size_t) {});
      schedules->unlockRecords(std::exchange(held, {}));
    };
    const auto nextBatch = [&] {
      commitBatches();
      batches.begin();
    };
    const auto nextBatchIfDue = [&] {
      if (batches.due()) nextBatch();
    };
    // A schedule another station holds is waited for with nothing held:
    // that station may be a generation waiting in turn for our request
    // table.
    const auto holdSchedule = [&](std::uint32_t recno) {
      if (xbase::Table::withoutWaiting(*schedules, [&] { schedules->lockRecord(recno); })) return;
      nextBatch();
      requests->letGoBatchIndexLock();
      schedules->letGoBatchIndexLock();
      schedules->lockRecord(recno);
    };
    const auto letGoSchedule = [&](std::uint32_t recno) {
      if (std::find(held.begin(), held.end(), recno) == held.end()) schedules->unlockRecord(recno);
    };

    for (const DueRow& d : rows) {
      nextBatchIfDue();
      holdSchedule(d.recno);
      // Another workstation may have changed the row since the snapshot.
      schedules->readRecord(d.recno, row);
      if (row.deleted() || !due.matches(row)) {
        letGoSchedule(d.recno);
        continue;
      }
      schema::TableRow view(row);
      const QString no1 = QString::fromStdString(view.text("NO1"));
      if (view.text("CODE_SERV").empty()) {
        result.skipped.push_back({no1, QStringLiteral("it names no service")});
        letGoSchedule(d.recno);
        continue;
      }
      VarForNewReq(ws, view, now);
      if (const auto fault = rowFault(ws.p)) {
        result.skipped.push_back({no1, *fault});
        letGoSchedule(d.recno);
        continue;
      }
      const std::string scheduleNo = view.text("NO1");
      DayCount last = ws.last;
      DayCount next = ProchaineDate(ws.p, last);
      auto writeRow = [&](DayCount rowLast, DayCount rowDue) {
        view.set("DATE_SCHE", dateValue(rowLast));
        view.set("SH_D_COMP", dateValue(rowDue));
        schedules->update(d.recno, row);
      };
      try {
        while (next - ws.daysAhead <= now) {
          if (!(next > last)) {
            // An occurrence that does not move on would be written for ever.
            next = kNoMoreOccurrence;
            break;
          }
          const Occurrence occurrence{scheduleNo, xbase::julianOf(next)};
          if (!done.has(occurrence)) {
            // Waited for, when another station holds it, with nothing held:
            // not even the schedule rows rewritten so far.
            const bool appending = requests->appendLockedHere();
            batches.lockAppends({requests.get()}, nextBatch);
            // Nobody appends beside the batch from here to its commit: what
            // others wrote before is on disk.
            if (!appending) done.readAdded();
          }
          if (done.add(occurrence)) {
            xbase::Row request(*requests);
            schema::TableRow requestView(request);
            fillGeneratedRequest(view, requestView, next, now);
            schema::appendRequest(*requests, request);
            ++result.written;
            // A row of many occurrences may span batches: a cut between
            // them leaves the row due, and its requests written are skipped.
            nextBatchIfDue();
          }
          last = next;
          bar.step();
          next = ProchaineDate(ws.p, last);
        }
      } catch (...) {
        // The row in work keeps what was written: still due, from its last
        // written occurrence on.
        if (last != ws.last) {
          try {
            writeRow(last, std::floor(now));
          } catch (...) {
          }
        }
        try {
          commitBatches();  // what was written stays, as the row in work says
        } catch (...) {
        }
        throw;
      }
      if (next == kNoMoreOccurrence) last = kNoMoreOccurrence;
      writeRow(last, dueDate(next, now, ws.daysAhead));
      held.push_back(d.recno);
    }
    commitBatches();
    requests->flush();
    schedules->flush();
  });
  if (!run) result.error = run.message();
  return result;
}

void installPlannedRequestGeneration() {
  shell::plannedRequestGeneration() = [](shell::AppState& state, shell::GenerationProgress& progress) {
    const GenerationResult r =
        GenereSchedule(state.CheminData, state.CodeServiceDemande, platform::now(), progress);
    return shell::GenerationReport{r.written, r.message(), !r.error.isEmpty()};
  };
}

}  // namespace velm::planning
