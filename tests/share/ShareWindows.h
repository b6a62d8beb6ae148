#pragma once
// A working day through the program's real windows, shown offscreen, on a
// data folder that is a network share: every system call on the folder is
// counted (and made to wait, for the timings) by a testing::ShareFolder, one
// user step at a time. The call-count test and bench/share_bench both go
// through here; neither repeats what a window does.
#include <QString>
#include <array>
#include <chrono>

#include "testing/WindowTest.h"

namespace velm::share {

// The user's steps, in the order of the day.
enum class Step {
  StartUp,          // the program started, to its login window
  LogIn,            // the director picked, his password typed, the menu shown
  NewRequest,       // the new-request window opened from the menu
  ClientKey,        // one key typed into its client lookup (the mean of a name's keys)
  Send,             // the request typed there sent
  StaffListByClient,  // the staff list narrowed to a client who has no requests
  StaffDetail,      // the staff detail's first showing, from the list
  PersonCard,       // the card of a person whose company has every workplace
  MailLog,          // the e-mail log opened from the menu
};
inline constexpr int kSteps = 9;

struct StepInfo {
  const char* name;
  long goal;  // the most calls the step may make
};
const StepInfo& infoOf(Step step);

struct Sizes {
  int people = 0;      // added to the practice organisation's, with numbered last names
  int requests = 0;    // added to the director's service
  int workplaces = 0;  // of one company, the card's person's
  int otherWorkplaces = 0;  // of a thousand other companies
  int emails = 0;      // sent for the director's service, in its e-mail log
  int schedules = 0;   // planned requests of the director's service, none due
};

// The grown organisation the day runs on: 50,000 people, 10,000 e-mails,
// 1,000 schedules, 20,000 workplaces (2,000 of the card's company) beside
// the practice's own, and `requests` requests; `tenth` 10 for a tenth of
// each (the card's company keeps its 2,000).
Sizes grownOrganisation(int requests, int tenth = 1);

using Calls = std::array<long, kSteps>;
using Times = std::array<std::chrono::duration<double, std::milli>, kSteps>;

// The practice organisation grown by `sizes`, laid out under a temporary
// folder as an installation (a local folder, the data on the share); its
// day run as its first service's director.
class Day : public testing::WindowTest {
 public:
  explicit Day(Sizes sizes);
  // The day on the installation another Day of the same sizes laid out
  // under `base`, left as it is.
  Day(Sizes sizes, const QString& base);
  ~Day() override;
  void TestBody() override {}

  // Starts the program afresh and works the day's steps, each counted and
  // delayed by `delay` a call; false with `why` when a step did not come
  // out as its window shows it.
  bool run(std::chrono::microseconds delay, Calls& calls, Times& times, QString& why);
  // The same steps worked by a newly started program: this test program
  // started again, which runs the day first thing (runDayIfAsked) and hands
  // its counts back. Nothing found or read earlier in this process helps it.
  bool runFresh(Calls& calls, QString& why);

  const Sizes sizes;
  // The share's data folder, and what the steps look for in it.
  const QString& dataFolder() const { return data_; }
  const QString& bigCompany() const { return bigCompany_; }
  const QString& idleClient() const { return idleClient_; }
  const QString& typedName() const { return typedName_; }

 private:
  void name();

  QString base_, data_;
  QString bigCompany_, cardPerson_, idleClient_, typedName_;
};

// In a program started by Day::runFresh, works the day asked for, writes
// its counts and ends the program; does nothing otherwise. Call it from a
// test that runFresh names in `--gtest_filter`.
void runDayIfAsked();

}  // namespace velm::share
