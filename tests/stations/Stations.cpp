/*
 * Runs an office day on one data folder with real processes, each a fresh start of the running
 * program told its role through environment variables. runDay lays out the tables, starts the
 * stepping stations and the bulk stations, and waits for the bulk ones up to a deadline. It then
 * creates a stop file that ends the stepping loops. Each station writes key=value lines to its own
 * `.out` file, and bulk stations also write lock-hold times to `.out.holds`. runDay sums those
 * files and checks the tables against the totals, so the program must call runStationIfAsked
 * before anything else.
 */
#include "Stations.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "exchange/Import.h"
#include "exchange/InternetTransfer.h"
#include "planning/Generation.h"
#include "planning/Schedule.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "testing/BulkRows.h"
#include "testing/NoProgress.h"
#include "xbase/cdx_index.h"
#include "xbase/share_env.h"
#include "xbase/tag_ordering.h"
#include "xbase/walk.h"

namespace velm::stations {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Set by runDay on every child and read back by runStationIfAsked. kStop names a file whose mere
// existence ends each stepping station's loop.
const char* kRole = "VELM_STATION";
const char* kFolder = "VELM_STATION_FOLDER";
const char* kDelay = "VELM_STATION_DELAY_US";
const char* kOut = "VELM_STATION_OUT";
const char* kStop = "VELM_STATION_STOP";
const char* kSizes = "VELM_STATION_SIZES";

const QString kService = QStringLiteral("A01");
const QString kCompany = QStringLiteral("Harbour Lights Ltd");
// Fixed mid-day, so std::floor(today()) below gives back the whole day that the schedules are
// placed against.
platform::DayCount today() { return platform::toDayCount(QDate(2025, 3, 10)) + 0.5; }

// duration_cast truncates toward zero, so 1.9 ms reports as 1.
long ms(Clock::duration d) { return static_cast<long>(std::chrono::duration_cast<milliseconds>(d).count()); }

// Path of the table's .dbf inside `folder`.
QString table(const QString& folder, const char* name) { return schema::fileIn(folder, std::string(name) + ".dbf"); }

void layOut(const QString& folder, const Sizes& s) {
  schema::buildDataFolder(folder);
  auto set = [](xbase::Table& t, xbase::Row& r, const char* f, const QString& v) {
    r.setText(t.requireField(f), v);
  };
  // Request numbers run 1..requests, and client numbers cycle through 50 values zero-padded to
  // eight digits: n = 53 gives 1003, written "00001003".
  testing::appendInBulk(table(folder, "A01REQ"), s.requests, [&](xbase::Table& t, xbase::Row& r, int n) {
    set(t, r, "NO1", QString::fromStdString(schema::formatRequestNumber(n + 1)));
    set(t, r, "CODE_SERV", kService);
    set(t, r, "CLIENT_NUM", QStringLiteral("%1").arg(1000 + n % 50, 8, 10, QChar(u'0')));
    set(t, r, "OBJET", QStringLiteral("Earlier request %1").arg(n));
  });
  // Daily schedules ten days behind: ten requests due each.
  const int behind = 10;
  // Integer division: dueRequests 100 gives 10 schedules, while 105 also gives 10 and drops the
  // remainder.
  testing::appendInBulk(table(folder, "A01SCH"), s.dueRequests / behind, [&](xbase::Table& t, xbase::Row& r, int i) {
    schema::TableRow row(r);
    row.setText("NO1", schema::formatRequestNumber(i + 1));
    row.setText("CODE_SERV", "A01");
    row.setText("OBJET", "Planned task");
    row.setNumber("DIF_SCHED", planning::Daily);
    row.setNumber("SH_DATE", 1);
    row.setLogical("SEM_5_7", true);
    row.set("DATEREQDEB", planning::dateValue(platform::toDayCount(QDate(2000, 1, 1))));
    row.set("DATEREQFIN", planning::dateValue(planning::kNoMoreOccurrence));
    // The last schedule date sits `behind` days before today's whole day, and SH_D_COMP is today
    // itself. The range opens in 2000 and never ends.
    row.set("DATE_SCHE", planning::dateValue(std::floor(today()) - behind));
    row.set("SH_D_COMP", planning::dateValue(std::floor(today())));
    (void)t;
  });
  // Newcomers of one new company, all under its telephone; or each of a
  // new company of his own.
  testing::appendInBulk(table(folder, "Import"), s.transferRows, [&](xbase::Table& t, xbase::Row& r, int k) {
    set(t, r, "CODE_SERV", kService);
    set(t, r, "DATE", "2004-05-12 14:30");
    set(t, r, "L_NAME", QStringLiteral("Newcomer%1").arg(k));
    set(t, r, "F_NAME", "Ann");
    set(t, r, "COMPAGNY", s.sharedTelephone ? kCompany : QStringLiteral("%1 %2").arg(kCompany).arg(k));
    set(t, r, "ADRESS", "1 Quay");
    set(t, r, "PHONE_OFFI", s.sharedTelephone ? QStringLiteral("902 555 0177") : QStringLiteral("903 %1").arg(5550000 + k));
    set(t, r, "OBJET", "Leaking roof");
    // DESCRIPT goes through setMemoText rather than setText, as a memo field.
    r.setMemoText(t.requireField("DESCRIPT"), "Water drips in the hall.");
  });
}

// Reads the six fields in sizesText's order. Any other count leaves every default. `others` and
// `transfers` are never carried, so a station process always sees their defaults.
Sizes sizesOf(const QString& text) {
  const QStringList v = text.split(u',');
  Sizes s;
  if (v.size() == 6)
    s = {.transferRows = v[0].toInt(),
         .sharedTelephone = v[1] == u'1',
         .dueRequests = v[2].toInt(),
         .companies = v[3].toInt(),
         .requests = v[4].toInt(),
         .bulkAtOnce = v[5] == u'1'};
  return s;
}

// Inverse of sizesOf, with booleans as 1/0: the defaults give "600,1,10000,1200,2000,0".
QString sizesText(const Sizes& s) {
  return QStringLiteral("%1,%2,%3,%4,%5,%6")
      .arg(s.transferRows)
      .arg(s.sharedTelephone ? 1 : 0)
      .arg(s.dueRequests)
      .arg(s.companies)
      .arg(s.requests)
      .arg(s.bulkAtOnce ? 1 : 0);
}

// The bulk stations: the first runs all the bulk work (or, all at once, the
// transfer, beside a station generating and one importing), each other one
// the transfer alone, over the same rows at the same time.
QStringList bulkRoles(const Sizes& s) {
  // transfers 2 without bulkAtOnce gives {bulk, bulk2}. bulkAtOnce with one transfer gives {bulk,
  // bulk-generation, bulk-import}.
  QStringList roles{QStringLiteral("bulk")};
  if (s.bulkAtOnce) roles << QStringLiteral("bulk-generation") << QStringLiteral("bulk-import");
  for (int i = 2; i <= s.transfers; ++i) roles << QStringLiteral("bulk%1").arg(i);
  return roles;
}

// The share of the bulk work `role` does.
Sizes bulkSizes(const QString& role, const Sizes& s) {
  // The three work counts start at zero and every other field keeps its default. bulkStation only
  // reads the three counts.
  Sizes only{.transferRows = 0, .dueRequests = 0, .companies = 0};
  // Trace: bulk-generation gets only dueRequests, and bulk-import only companies. "bulk" without
  // bulkAtOnce gets all of `s`. "bulk" at once and every "bulkN" get transferRows alone.
  if (role == QLatin1String("bulk-generation"))
    only.dueRequests = s.dueRequests;
  else if (role == QLatin1String("bulk-import"))
    only.companies = s.companies;
  else if (role == QLatin1String("bulk") && !s.bulkAtOnce)
    return s;
  else
    only.transferRows = s.transferRows;
  return only;
}

// Times each hold of a table's append lock or its index's write lock (the
// byte at kHeaderLockOffset of the .dbf and the .cdx) by this process, from
// the lock taken to its release, and writes it to a file as it ends
// ("TABLE milliseconds" a line), so bulk work stopped early still tells
// what it held. Everything else goes to the Env below, mappings included.
class HoldWatch final : public xbase::EnvWrapper {
 public:
  // Truncates the output file. If it cannot be opened, out_ stays null and held() drops every
  // time.
  HoldWatch(xbase::Env& inner, const QString& out)
      : xbase::EnvWrapper(inner), out_(std::fopen(out.toLocal8Bit().constData(), "w")) {}
  ~HoldWatch() override {
    if (out_) std::fclose(out_);
  }
  // Every file opened or created through this Env is wrapped, so its locks are timed.
  std::unique_ptr<xbase::File> open(const QString& path, xbase::OpenMode mode) override {
    return std::make_unique<WatchedFile>(target().open(path, mode), *this);
  }
  std::unique_ptr<xbase::File> create(const QString& path) override {
    return std::make_unique<WatchedFile>(target().create(path), *this);
  }

 private:
  class WatchedFile final : public xbase::FileWrapper {
   public:
    WatchedFile(std::unique_ptr<xbase::File> inner, HoldWatch& watch)
        : xbase::FileWrapper(std::move(inner)), watch_(watch) {}
    // Timing starts only on a granted exclusive lock of the watched byte, and only if none is
    // running already, so a repeat lock keeps the earlier start.
    bool tryLock(std::uint64_t off, std::uint64_t len, xbase::LockKind kind) override {
      const bool got = target().tryLock(off, len, kind);
      if (got && kind == xbase::LockKind::Exclusive && watched(off, len) && !since_) since_ = Clock::now();
      return got;
    }
    // Only the unlock of the watched byte ends a hold. completeBaseName turns both "A01REQ.dbf"
    // and "A01REQ.cdx" into "A01REQ", so holdsOf merges a table's two locks under one name.
    void unlock(std::uint64_t off, std::uint64_t len) override {
      target().unlock(off, len);
      if (since_ && watched(off, len)) {
        watch_.held(QFileInfo(target().path()).completeBaseName(), Clock::now() - *since_);
        since_.reset();
      }
    }
    // Mapped as the local disk maps them, and calls sent together as the
    // share takes them (only the locks are watched, from one thread).
    bool overlapsCalls() override { return target().overlapsCalls(); }
    std::uint8_t* mapHeader(std::size_t len) override { return target().mapHeader(len); }
    std::uint8_t* mapFile(std::uint64_t len) override { return target().mapFile(len); }

   private:
    // The single byte at kHeaderLockOffset, and no other range.
    static bool watched(std::uint64_t off, std::uint64_t len) { return off == xbase::kHeaderLockOffset && len == 1; }
    HoldWatch& watch_;
    std::optional<Clock::time_point> since_;
  };

  // The mutex keeps lines from different files whole. Flushing each line leaves it on disk even if
  // runDay kills the process.
  void held(const QString& table, Clock::duration d) {
    if (!out_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(out_, "%s %ld\n", table.toUtf8().constData(), ms(d));
    std::fflush(out_);
  }

  std::FILE* out_;
  std::mutex mutex_;
};

// The longest hold of each table in a file HoldWatch wrote.
std::map<QString, long> holdsOf(const QString& path) {
  // Missing file: empty map. A line is split at its last space, and lines with none, or starting
  // with one, are skipped. Names are upper-cased, so "A01REQ 12" then "a01req 30" give {A01REQ:
  // 30}, and an unreadable number counts 0.
  std::map<QString, long> longest;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return longest;
  for (const QByteArray& line : in.readAll().split('\n')) {
    const int sp = line.lastIndexOf(' ');
    if (sp <= 0) continue;
    long& l = longest[QString::fromUtf8(line.left(sp)).toUpper()];
    l = std::max(l, line.mid(sp + 1).toLong());
  }
  return longest;
}

// One key=value per line, with line breaks in values turned to spaces so reportOf reads each key
// from a single line. If the file cannot be opened nothing is written, and runDay then finds an
// empty report.
void report(const std::map<QString, QString>& values) {
  QFile out(qEnvironmentVariable(kOut));
  if (!out.open(QIODevice::WriteOnly)) return;
  for (const auto& [k, v] : values) {
    QString clean = v;
    clean.replace(u'\n', u' ').replace(u'\r', u' ');
    out.write((k + u'=' + clean + u'\n').toUtf8());
  }
}

// Splits at the first '=', so values may hold '='. A repeated key keeps its last value, and lines
// with no key are skipped.
std::map<QString, QString> reportOf(const QString& path) {
  std::map<QString, QString> values;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return values;
  for (const QByteArray& line : in.readAll().split('\n')) {
    const int eq = line.indexOf('=');
    if (eq > 0) values[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
  }
  return values;
}

// The bulk work, one after the other (each only when it has rows).
void bulkStation(const QString& folder, const Sizes& s) {
  // Every count is preset to "0" so runDay's at() finds each key whatever this station did.
  // "problem" is added on both exits.
  std::map<QString, QString> out{{"transferred", "0"}, {"generated", "0"}, {"imported", "0"},
                                 {"transfer_ms", "0"}, {"generation_ms", "0"}, {"import_ms", "0"}};
  // Holds the first error only: later steps set it just while it is still empty.
  QString problem;
  auto start = Clock::now();
  if (s.transferRows > 0) {
    const auto transfer = exchange::transferAllRequests(
        folder, kService, [](const QString& plain) { return plain.toLatin1(); });
    out["transfer_ms"] = QString::number(ms(Clock::now() - start));
    if (!transfer) problem = transfer.message();
    // The count of request numbers the transfer returned, or 0 when it failed.
    out["transferred"] = QString::number(transfer ? transfer->numbers.size() : 0);
  }

  if (s.dueRequests > 0) {
    start = Clock::now();
    testing::NoProgress progress;
    const planning::GenerationResult generation = planning::GenereSchedule(folder, kService, today(), progress);
    out["generation_ms"] = QString::number(ms(Clock::now() - start));
    if (!generation.error.isEmpty() && problem.isEmpty()) problem = generation.error;
    out["generated"] = QString::number(generation.written);
  }
  // Reports without building any import rows when there are no companies to import.
  if (s.companies == 0) {
    out["problem"] = problem;
    return report(out);
  }

  std::vector<exchange::ImportRow> rows;
  const auto& fields = exchange::setFields(exchange::Kind::Companies);
  // Each row fills only CUST_NAME and ADRESS, and null slots in the field table are skipped. The
  // "Imported " prefix is what lostOrTwice counts in comp_cli.
  for (int i = 0; i < s.companies; ++i) {
    exchange::ImportRow r;
    for (int f = 0; f < exchange::kSetRows; ++f) {
      const char* name = fields[static_cast<std::size_t>(f)];
      if (!name) continue;
      if (std::string_view(name) == "CUST_NAME") r.values[static_cast<std::size_t>(f)] = QStringLiteral("Imported %1").arg(i);
      if (std::string_view(name) == "ADRESS") r.values[static_cast<std::size_t>(f)] = QStringLiteral("%1 Main Street").arg(i);
    }
    rows.push_back(r);
  }
  exchange::ImportLog log;
  start = Clock::now();
  const auto imported = exchange::importRows(folder, exchange::Kind::Companies, rows, nullptr,
                                             {QStringLiteral("day"), QStringLiteral("PC"), QDateTime::currentDateTime()}, log);
  out["import_ms"] = QString::number(ms(Clock::now() - start));
  if (!imported && problem.isEmpty()) problem = imported.message();
  // Marked rows less those the log calls duplicates.
  out["imported"] = QString::number(log.marked.size() - log.duplicates.size());
  out["problem"] = problem;
  report(out);
}

// A station's steps until the day ends: each timed whole, a refusal counted.
template <class Step>
void stepUntilStopped(const Step& step) {
  const QString stop = qEnvironmentVariable(kStop);
  int steps = 0, failures = 0;
  long longest = 0;
  QString first;
  // do-while: at least one step runs even if the stop file already exists. A step that throws is
  // counted as a failure, and only the first message is kept.
  do {
    const auto start = Clock::now();
    try {
      step(steps);
    } catch (const std::exception& e) {
      if (failures++ == 0) first = QString::fromLocal8Bit(e.what());
    }
    // Measured before the sleep, so longest_ms is the step alone. `steps` counts refused steps
    // too.
    longest = std::max(longest, ms(Clock::now() - start));
    ++steps;
    QThread::msleep(1000);  // a busy office: four stations, a step each a second
  } while (!QFile::exists(stop));
  report({{"steps", QString::number(steps)},
          {"failures", QString::number(failures)},
          {"longest_ms", QString::number(longest)},
          {"first", first}});
}

void saveStation(const QString& folder, const QString& who) {
  auto t = xbase::Table::open(table(folder, "A01REQ"));  // kept open, as the new-request window keeps it
  stepUntilStopped([&](int i) {
    xbase::Row r(*t);
    r.setText(t->requireField("CODE_SERV"), kService);
    r.setText(t->requireField("CLIENT_NUM"), QStringLiteral("00001000"));
    r.setText(t->requireField("OBJET"), QStringLiteral("Saved %1 %2").arg(who).arg(i));
    // Each saved OBJET ("Saved save1 3") is unique, which lets lostOrTwice find any save written
    // twice.
    schema::appendRequest(*t, r);
  });
}

void editStation(const QString& folder, const Sizes& s) {
  auto t = xbase::Table::open(table(folder, "A01REQ"));
  stepUntilStopped([&](int i) {
    // Cycles records 1..min(50, requests), at least 1: requests 200 and i = 53 give 1 + 53 % 50 =
    // 4, and requests 0 always gives record 1.
    const auto recno = static_cast<std::uint32_t>(1 + i % std::max(1, std::min(50, s.requests)));
    t->lockRecord(recno);
    // An error unlocks before rethrowing. Otherwise the record lock would stay held through later
    // steps, since stepUntilStopped swallows the exception.
    try {
      xbase::Row r(*t);
      t->readRecord(recno, r);
      r.setText(t->requireField("OBJET"), QStringLiteral("Edited %1").arg(i));
      t->update(recno, r);
    } catch (...) {
      t->unlockRecord(recno);
      throw;
    }
    t->unlockRecord(recno);
  });
}

// The staff list opened: the table, newest request first, its first screen.
void listStation(const QString& folder) {
  // The table is reopened each step, then read in NO_DESC tag order for 30 rows. A read error or
  // an empty screen throws and counts as a failure.
  stepUntilStopped([&](int) {
    auto t = xbase::Table::open(table(folder, "A01REQ"));
    xbase::RowWalk walk(*t, xbase::TagOrdering::over(*t, "NO_DESC"), nullptr, false);
    const auto screen = walk.next(30);
    if (!screen) throw screen.error();
    if (screen.value().empty()) throw std::runtime_error("the staff list shows nothing");
  });
}

// Counts rows not marked deleted, or returns -1 if opening or scanning throws.
int liveRows(const QString& folder, const char* name) {
  try {
    auto t = xbase::Table::open(table(folder, name));
    int live = 0;
    for (xbase::Scanner scan(*t); scan.next();) live += !scan.view().deleted();
    return live;
  } catch (const std::exception&) {
    return -1;
  }
}

// What the tables hold against what the day did; empty when it agrees.
// The newcomers' requests of a day whose transfer was stopped half-way:
// none twice, and none whose row left Import without it; empty when so.
QString newcomersTwiceOrDropped(const QString& folder) {
  QStringList faults;
  std::map<QString, int> requests;
  auto t = xbase::Table::open(table(folder, "A01REQ"));
  // Live requests are counted by last name.
  for (xbase::Scanner scan(*t); scan.next();)
    if (!scan.view().deleted()) ++requests[scan.view().text(t->requireField("L_NAME"))];
  auto imports = xbase::Table::open(table(folder, "Import"));
  // Deleted Import rows are scanned too: a deleted row with no request is one dropped.
  for (xbase::Scanner scan(*imports); scan.next();) {
    const QString name = scan.view().text(imports->requireField("L_NAME"));
    // A name with no live request counts 0.
    const int n = requests.count(name) ? requests.at(name) : 0;
    if (n > 1) faults << QStringLiteral("%1's request written %2 times").arg(name).arg(n);
    if (scan.view().deleted() && n == 0)
      faults << QStringLiteral("%1's row left Import without its request").arg(name);
  }
  return faults.join(QStringLiteral("; "));
}

QString lostOrTwice(const QString& folder, const Sizes& s, const DayResult& r) {
  QStringList faults;
  auto t = xbase::Table::open(table(folder, "A01REQ"));
  // Field numbers are looked up once, and a missing field throws out of the check.
  const int no1 = t->requireField("NO1"), objet = t->requireField("OBJET"), sched = t->requireField("SCHEDU_NO");
  const int lastName = t->requireField("L_NAME");
  std::set<QString> numbers;
  std::map<QString, int> saved, newcomerRequests;
  int live = 0, generated = 0;
  for (xbase::Scanner scan(*t); scan.next();) {
    const xbase::RowView v = scan.view();
    if (v.deleted()) continue;
    ++live;
    // std::set::insert reports a request number already seen.
    if (!numbers.insert(v.text(no1)).second) faults << QStringLiteral("request number %1 twice").arg(v.text(no1));
    if (v.text(objet).startsWith(QLatin1String("Saved "))) ++saved[v.text(objet)];
    // Any non-blank SCHEDU_NO counts as a generated request.
    if (!v.isBlank(sched)) ++generated;
    if (v.text(lastName).startsWith(QLatin1String("Newcomer"))) ++newcomerRequests[v.text(lastName)];
  }
  // Every waiting request once, whichever transfer took it, and gone from Import.
  if (static_cast<int>(newcomerRequests.size()) != s.transferRows)
    faults
        << QStringLiteral("requests of %1 newcomers of %2").arg(newcomerRequests.size()).arg(s.transferRows);
  for (const auto& [name, n] : newcomerRequests)
    if (n != 1) faults << QStringLiteral("%1's request written %2 times").arg(name).arg(n);
  // Every Import row must be gone, and -1 from an unreadable table also counts here.
  if (const int waiting = liveRows(folder, "Import"); waiting != 0)
    faults << QStringLiteral("%1 rows still waiting in Import").arg(waiting);
  // Imported companies add no requests: 200 + 24 transferred + 100 generated + 37 saves expects
  // 361 live rows.
  const int expected = s.requests + r.transferred + r.generated + r.saves;
  if (live != expected) faults << QStringLiteral("%1 requests, %2 expected").arg(live).arg(expected);
  for (const auto& [text, n] : saved)
    if (n != 1) faults << QStringLiteral("\"%1\" saved %2 times").arg(text).arg(n);
  if (generated != s.dueRequests) faults << QStringLiteral("%1 generated of %2").arg(generated).arg(s.dueRequests);
  // StructuralIndex::check returns a description, empty when the table and its index agree.
  for (const char* name : {"A01REQ", "clients", "comp_cli"}) {
    auto u = xbase::Table::open(table(folder, name));
    if (const std::string fault = xbase::StructuralIndex::of(*u)->check(*u); !fault.empty())
      faults << QStringLiteral("%1: %2").arg(QLatin1String(name), QString::fromStdString(fault));
  }
  auto companies = xbase::Table::open(table(folder, "comp_cli"));
  int harbour = 0, imported = 0;
  for (xbase::Scanner scan(*companies); scan.next();) {
    const xbase::RowView v = scan.view();
    if (v.deleted()) continue;
    const QString name = v.text(companies->requireField("CUST_NAME"));
    // Counts the exact kCompany name and "kCompany N", so both telephone layouts are seen.
    harbour += name == kCompany || name.startsWith(kCompany + u' ');
    imported += name.startsWith(QLatin1String("Imported "));
  }
  // No transfer expects none. A shared telephone expects one company, and otherwise one per
  // newcomer: 24 rows expect 1 or 24.
  const int companiesExpected = s.transferRows == 0 ? 0 : s.sharedTelephone ? 1 : s.transferRows;
  if (harbour != companiesExpected)
    faults << QStringLiteral("%1 newcomers' companies, %2 expected").arg(harbour).arg(companiesExpected);
  if (imported != s.companies) faults << QStringLiteral("%1 companies imported of %2").arg(imported).arg(s.companies);
  auto clients = xbase::Table::open(table(folder, "clients"));
  std::map<QString, int> newcomers;
  for (xbase::Scanner scan(*clients); scan.next();)
    if (!scan.view().deleted()) {
      const QString name = scan.view().text(clients->requireField("L_NAME"));
      if (name.startsWith(QLatin1String("Newcomer"))) ++newcomers[name];
    }
  // Each newcomer must appear in clients exactly once.
  if (static_cast<int>(newcomers.size()) != s.transferRows)
    faults << QStringLiteral("%1 newcomers of %2").arg(newcomers.size()).arg(s.transferRows);
  for (const auto& [name, n] : newcomers)
    if (n != 1) faults << QStringLiteral("%1 written %2 times").arg(name).arg(n);
  return faults.join(QStringLiteral("; "));
}

}  // namespace

// A process without a role returns at once. An unknown role does no work but still exits below.
void runStationIfAsked() {
  const QString role = qEnvironmentVariable(kRole);
  if (role.isEmpty()) return;
  const QString folder = qEnvironmentVariable(kFolder);
  const Sizes s = sizesOf(qEnvironmentVariable(kSizes));
  // An absent or unreadable value reads as 0, which picks the local disk.
  const std::chrono::microseconds delay(qEnvironmentVariableIntValue(kDelay));
  // At no delay the local disk as the programs use it, mapped.
  xbase::ShareEnv share(*xbase::Env::posixUnmapped(), delay);
  xbase::Env& folderEnv = delay.count() > 0 ? static_cast<xbase::Env&>(share) : *xbase::Env::posix();
  xbase::ScopedStandardEnv onFolder(&folderEnv);
  if (role.startsWith(QLatin1String("bulk"))) {
    // Named kOut + ".holds", which runDay reads as role + ".out.holds". The watch wraps folderEnv,
    // so timed calls still pass through the delayed share.
    HoldWatch watch(folderEnv, qEnvironmentVariable(kOut) + QStringLiteral(".holds"));
    xbase::ScopedStandardEnv watched(&watch);
    bulkStation(folder, bulkSizes(role, s));
  } else if (role.startsWith(QLatin1String("save")))
    saveStation(folder, role);
  else if (role == QLatin1String("edit"))
    editStation(folder, s);
  else if (role == QLatin1String("list"))
    listStation(folder);
  // std::_Exit skips destructors and does not flush C streams, hence the flush first. The process
  // never goes back to the test framework, and its exit code is 0 whatever the station did.
  std::fflush(nullptr);
  std::_Exit(0);
}

DayResult runDay(const QString& folder, const Sizes& sizes, std::chrono::microseconds delay,
                 const QStringList& stationArgs, std::chrono::seconds bulkLimit) {
  DayResult r;
  layOut(folder, sizes);
  // Built by plain concatenation, so `folder` must end with a separator, as the test's path + "/"
  // does.
  const QString stop = folder + QStringLiteral("day.stop");
  auto start = [&](const QString& role) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRole, role);
    env.insert(kFolder, folder);
    env.insert(kDelay, QString::number(delay.count()));
    // Each role's report goes to its own file in the folder.
    env.insert(kOut, folder + role + QStringLiteral(".out"));
    env.insert(kStop, stop);
    env.insert(kSizes, sizesText(sizes));
    env.insert("VELM_SYNC_WRITES", "1");  // the programs' own setting: bulk work goes in batches
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    // The child is this same program with `stationArgs`. The test passes a filter that runs only
    // StationChild.Run.
    p->start(QCoreApplication::applicationFilePath(), stationArgs);
    return p;
  };
  QStringList stations;
  // With `others` false no stepping stations run, and only the bulk work does.
  if (sizes.others)
    stations = {QStringLiteral("save1"), QStringLiteral("save2"), QStringLiteral("edit"), QStringLiteral("list")};
  std::vector<std::unique_ptr<QProcess>> running, bulk;
  for (const QString& role : stations) running.push_back(start(role));
  const QStringList bulkStations = bulkRoles(sizes);
  for (const QString& role : bulkStations) bulk.push_back(start(role));
  // One deadline for all bulk processes. Once it has passed, `left` is 0 and each later wait
  // returns at once unless that process has already finished.
  const auto until = Clock::now() + bulkLimit;
  bool ended = true;
  for (auto& p : bulk) {
    const long left = std::max(0L, ms(until - Clock::now()));
    if (p->waitForFinished(static_cast<int>(left))) continue;
    p->kill();
    p->waitForFinished();
    ended = false;
    r.problem = QStringLiteral("the bulk work did not end within %1 s").arg(bulkLimit.count());
  }
  // The stop file is created only after every bulk process ended or was killed, so the stepping
  // stations run through the whole bulk work. The temporary QFile closes at the end of this line,
  // leaving an empty file.
  QFile(stop).open(QIODevice::WriteOnly);
  // Up to 60 s for each station. One that will not stop returns at once, and no report is read.
  for (auto& p : running)
    if (!p->waitForFinished(60000)) return r.problem = QStringLiteral("a station did not stop"), r;

  for (const QString& role : bulkStations) {
    // Request-table holds feed longestHold. Any other table competes for the single longest-other
    // slot, keeping its name.
    for (const auto& [name, longest] : holdsOf(folder + role + QStringLiteral(".out.holds"))) {
      if (name == QLatin1String("A01REQ"))
        r.longestHold = std::max(r.longestHold, milliseconds(longest));
      else if (longest > r.longestOtherHold.count())
        r.longestOtherHold = milliseconds(longest), r.otherHoldTable = name;
    }
    const auto b = reportOf(folder + role + QStringLiteral(".out"));
    // A missing report is a problem only when no bulk process was killed, since a killed one
    // writes none.
    if (ended && b.empty()) r.problem = role + QStringLiteral(" reported nothing");
    if (b.empty()) continue;
    // Each bulk station's, with bulk paths at once more than one may stop.
    if (!b.at("problem").isEmpty())
      r.problem += (r.problem.isEmpty() ? QString() : QStringLiteral("; ")) + role + QStringLiteral(" stopped: ") +
                   b.at("problem");
    // Work counts add up over every bulk station, and each reports 0 for work it did not do.
    r.transferred += b.at("transferred").toInt();
    r.generated += b.at("generated").toInt();
    r.imported += b.at("imported").toInt();
    // Concurrent transfers overlap, so the longest is taken. Generation and import come from one
    // station each, so their sums equal that station's time.
    r.transferTime = std::max(r.transferTime, milliseconds(b.at("transfer_ms").toLong()));
    r.generationTime += milliseconds(b.at("generation_ms").toLong());
    r.importTime += milliseconds(b.at("import_ms").toLong());
  }
  for (const QString& role : stations) {
    const auto s = reportOf(folder + role + QStringLiteral(".out"));
    // A stepping station always reports, so a missing report ends the day's check here.
    if (s.empty()) return r.problem = role + QStringLiteral(" reported nothing"), r;
    const int steps = s.at("steps").toInt(), failures = s.at("failures").toInt();
    const milliseconds longest(s.at("longest_ms").toLong());
    r.failures += failures;
    // Keeps the first non-empty message in station order, because an empty "first" leaves room for
    // a later station.
    if (r.firstFailure.isEmpty()) r.firstFailure = s.at("first");
    if (role.startsWith(QLatin1String("save"))) {
      r.saves += steps - failures;  // a refused save wrote nothing
      r.longestSave = std::max(r.longestSave, longest);
    } else if (role == QLatin1String("edit")) {
      r.edits += steps;
      r.longestEdit = longest;
    } else {
      r.listings += steps;
      r.longestListing = longest;
    }
  }
  // The full check runs only on a clean day. After a kill, requests written are live rows less the
  // initial ones and the saves.
  if (r.problem.isEmpty())
    r.lostOrTwice = lostOrTwice(folder, sizes, r);
  else if (!ended) {
    r.problem += QStringLiteral(" (by then %1 requests written, %2 companies in the table)")
                     .arg(liveRows(folder, "A01REQ") - sizes.requests - r.saves)
                     .arg(liveRows(folder, "comp_cli"));
    r.lostOrTwice = newcomersTwiceOrDropped(folder);
  }
  return r;
}

}  // namespace velm::stations
