// A working day through the program's real windows (offscreen) on a data
// folder that is a network share: testing::ShareFolder counts every system
// call the program makes on the share and waits `delay` before each, as a
// file server that far away would. The practice organisation grown to
// 50,000 people with numbered last names, 10,000 e-mails, 1,000 schedules
// and 20,000 workplaces, with 1,000 and then 100,000 requests (written in
// bulk once per run). For each step of the day: its calls at both sizes, its
// time at 0 and 1 ms a call, and its goal. Every step costs the same calls
// at both sizes, give or take an index level.
//
// Where CMake found SQLite, the operations SQLite has a like of run on an
// SQLite file of the same rows, through a VFS that waits the same delay
// before each call (bench/sqlite_share.h), each opening the file as a
// window opens its table.
//   share_bench [--quick]   (--quick: a tenth of every table)
#include <QApplication>
#include <QByteArray>
#include <QStandardPaths>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ShareWindows.h"
#include "widgets/plaintext.h"
#ifdef VELM_HAVE_SQLITE
#include "sqlite_share.h"
#endif

using namespace velm;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

struct Measured {
  share::Calls calls{};
  share::Times atZero{}, atOneMs{};
};

bool measure(share::Day& day, Measured& m) {
  QString why;
  share::Calls ignored;
  // The first run leaves the folder as a day's work does (a request sent);
  // the counted runs come after it.
  if (!day.run(std::chrono::microseconds(0), ignored, m.atZero, why) ||
      !day.run(std::chrono::microseconds(0), m.calls, m.atZero, why) ||
      !day.run(std::chrono::microseconds(1000), ignored, m.atOneMs, why)) {
    std::fprintf(stderr, "the day stopped: %s\n", why.toLocal8Bit().constData());
    return false;
  }
  return true;
}

#ifdef VELM_HAVE_SQLITE
struct SqliteRow {
  const char* name;
  share::Step like;
  std::function<int(bench::SqliteShare&, const share::Day&)> query;
};

void sqliteLine(const SqliteRow& row, std::unique_ptr<bench::SqliteShare> (&dbs)[2], share::Day* const (&days)[2]) {
  long calls[2] = {};
  Ms at[2][2] = {};
  for (int s = 0; s < 2; ++s) {
    for (int d = 0; d < 2; ++d) {
      bench::SqliteShare& db = *dbs[s];
      db.setDelay(std::chrono::microseconds(d * 1000));
      db.reset();
      const auto start = std::chrono::steady_clock::now();
      row.query(db, *days[s]);
      at[s][d] = std::chrono::steady_clock::now() - start;
      if (d == 0) calls[s] = db.calls();
      db.setDelay(std::chrono::microseconds(0));
    }
  }
  std::printf("| SQLite: %s | %ld / %ld | %.1f / %.1f | %.1f / %.1f | |\n", row.name, calls[0], calls[1],
              at[0][0].count(), at[1][0].count(), at[0][1].count(), at[1][1].count());
}
#endif

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  widgets::showLabelsAsPlainText();
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int tenth = quick ? 10 : 1;
  const auto grown = [&](int requests) { return share::grownOrganisation(requests, tenth); };
  share::Day small(grown(1000));
  share::Day large(grown(100000));
  share::Day* const days[2] = {&small, &large};
  Measured m[2];
  for (int s = 0; s < 2; ++s)
    if (!measure(*days[s], m[s])) return 1;

  std::printf("| Step (real window) | calls %d / %d requests | ms at 0 ms a call | ms at 1 ms a call | goal |\n",
              small.sizes.requests, large.sizes.requests);
  std::printf("|---|---|---|---|---|\n");
  int passed = 0;
  for (int i = 0; i < share::kSteps; ++i) {
    const share::StepInfo& info = share::infoOf(static_cast<share::Step>(i));
    const bool under = m[0].calls[i] <= info.goal && m[1].calls[i] <= info.goal;
    // A hundred times the rows deepens every index by about two levels: a
    // step that walks several tags pays each new level once per tag.
    const long growth = m[1].calls[i] - m[0].calls[i];
    const bool met = under && growth <= 8;
    passed += met;
    QByteArray mark(under ? "" : " (missed)");
    if (growth > 8) mark += " (grows by " + QByteArray::number(growth) + ")";
    std::printf("| %s | %ld / %ld | %.1f / %.1f | %.1f / %.1f | <= %ld%s |\n", info.name, m[0].calls[i],
                m[1].calls[i], m[0].atZero[i].count(), m[1].atZero[i].count(), m[0].atOneMs[i].count(),
                m[1].atOneMs[i].count(), info.goal, mark.constData());
  }
#ifdef VELM_HAVE_SQLITE
  std::unique_ptr<bench::SqliteShare> dbs[2];
  for (int s = 0; s < 2; ++s) {
    const std::string folder = days[s]->dataFolder().toStdString();
    dbs[s] = std::make_unique<bench::SqliteShare>(folder, "A01", folder + "share.sqlite");
  }
  const SqliteRow rows[] = {
      {"a name's first key sought", share::Step::ClientKey,
       [](bench::SqliteShare& db, const share::Day& d) { return db.peopleFrom(d.typedName().left(1).toStdString()); }},
      {"requests of a client who has none", share::Step::StaffListByClient,
       [](bench::SqliteShare& db, const share::Day& d) { return db.requestsOf(d.idleClient().toStdString()); }},
      {"first screen of a company's workplaces", share::Step::PersonCard,
       [](bench::SqliteShare& db, const share::Day& d) { return db.workplacesOf(d.bigCompany().toStdString()); }},
      {"people list's first screen", share::Step::LogIn,
       [](bench::SqliteShare& db, const share::Day&) { return db.peopleFirstScreen(); }},
  };
  for (const SqliteRow& row : rows) sqliteLine(row, dbs, days);
#endif
  std::printf("\n%d of %d steps within their goals at both sizes and flat within 8 calls\n", passed, share::kSteps);
  return passed == share::kSteps ? 0 : 2;
}
