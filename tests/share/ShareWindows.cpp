/*
 * Drives a working day through the program's real windows on a data folder reached through a
 * counting share, and records each Step's calls and time. Day's sizing constructor writes the bulk
 * tables into a practice laid out under the test root. run starts the program, logs in as the
 * director and takes the steps in order; once a step fails, the rest are skipped and why names the
 * failed step. runFresh repeats the day in a new process of the same test binary: the parent
 * passes the base, sizes and output path through the environment, and runDayIfAsked in the child
 * reads them, runs the day, writes one count per line and then the failure text, and exits at
 * once.
 */
#include "ShareWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "directory/ui/TAdminClient1er.h"
#include "directory/ui/TClientFiche.h"
#include "mail/ui/TAdminEmail.h"
#include "planning/Generation.h"
#include "planning/Periodicity.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "requests/ui/TClientRequestNew.h"
#include "schema/RequestRules.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/DailyTrigger.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/BulkRows.h"
#include "testing/ProgramWindows.h"
#include "testing/ShareFolder.h"
#include "testing/SyncWrites.h"
#include "testing/WindowChecks.h"
#include "widgets/datagrid.h"

namespace velm::share {

namespace {

namespace windowName = shell::windowName;
using shell::windows;

// Indexed by static_cast<int>(Step) in infoOf, so the entries must follow Step's order. The names
// also label a traced day's steps and the why text of a failure.
constexpr StepInfo kStepInfo[kSteps] = {
    // The login list's first screen and the screen around the preselected
    // person: a read per row where 50,000 names scatter them; and for each
    // table opened, a look for a pack's and a rebuild's marker.
    {"start-up to the login window", 150},
    {"login (pick, password, menu shown)", 100},
    // Five tables opened, each some sixteen calls on a share.
    {"new-request window open", 150},
    {"client lookup, per keystroke", 10},
    // The service's request table opened, the request appended.
    {"Send", 100},
    // The people table opened (some fifteen calls), the client lookup's
    // first screen read down the name tag's six levels at 50,000 people
    // (some twenty), the client found by his number and his row alone (the
    // rows around him are read when the list drops down), his requests
    // sought.
    {"staff list by a client with no requests", 60},
    {"staff detail, first showing", 100},
    {"person card of a company with every workplace", 150},
    {"e-mail log", 100},
};

// The practice's first service and its director.
const QString kService = QStringLiteral("A01");
// The login step logs in with this number, and every e-mail row names it in CLI_NUM_DE.
const QString kDirector = QStringLiteral("00000006");

QString digits(long n, int width) { return QStringLiteral("%1").arg(n, width, 10, QChar(u'0')); }

// Bulk people are numbered from 20000000: personNumber(5) gives "20000005".
QString personNumber(int i) { return digits(20000000 + i, 8); }

// Common last names, numbered: a name's first letters are shared by thousands.
QString numberedLastName(int i) {
  static const char* const kLastNames[] = {"Gauthier", "Lavoie",   "Fortin", "Gagne",  "Ouellet",  "Pelletier",
                                           "Levesque", "Leblanc",  "Girard", "Simard", "Boucher",  "Caron",
                                           "Beaulieu", "Cloutier", "Dube",   "Poirier", "Fournier", "Lapointe"};
  // Name i is the list's name at i modulo 18 followed by i, so i = 20 gives "Fortin20". Every name
  // is unique, while each name's letters begin the names of one person in eighteen.
  return QString::fromLatin1(kLastNames[i % std::size(kLastNames)]) + QString::number(i);
}

// What a day started by Day::runFresh is told, in its environment.
constexpr char kFreshBase[] = "VELM_SHARE_DAY_BASE";
constexpr char kFreshSizes[] = "VELM_SHARE_DAY_SIZES";
constexpr char kFreshOut[] = "VELM_SHARE_DAY_OUT";

// Six comma-joined counts, in the fixed order sizesOf reads them back.
QString sizesText(const Sizes& s) {
  return QStringLiteral("%1,%2,%3,%4,%5,%6")
      .arg(s.people)
      .arg(s.requests)
      .arg(s.workplaces)
      .arg(s.otherWorkplaces)
      .arg(s.emails)
      .arg(s.schedules);
}

Sizes sizesOf(const QString& text) {
  const QStringList n = text.split(u',');
  // Any other number of fields gives Sizes{} rather than a partly filled value; a field that is
  // not a number reads as 0 through toInt.
  if (n.size() != 6) return {};
  return Sizes{.people = n[0].toInt(),
               .requests = n[1].toInt(),
               .workplaces = n[2].toInt(),
               .otherWorkplaces = n[3].toInt(),
               .emails = n[4].toInt(),
               .schedules = n[5].toInt()};
}

void fill(const QString& folder, const char* table, int rows,
          const std::function<void(xbase::Table&, xbase::Row&, int)>& set) {
  testing::appendInBulk(schema::fileIn(folder, std::string(table) + ".dbf"), rows, set);
}

void set(xbase::Table& t, xbase::Row& r, const char* field, const QString& value) {
  r.setText(t.requireField(field), value);
}

}  // namespace

// No range check is made: step must be one of Step's kSteps values.
const StepInfo& infoOf(Step step) { return kStepInfo[static_cast<int>(step)]; }

// Scales everything but the workplaces down by tenth. grownOrganisation(100000, 10) gives 5000
// people, 10000 requests, 2000 workplaces, 1800 other workplaces, 1000 e-mails and 100 schedules.
Sizes grownOrganisation(int requests, int tenth) {
  return Sizes{.people = 50000 / tenth,
               .requests = requests / tenth,
               .workplaces = 2000,
               .otherWorkplaces = 18000 / tenth,
               .emails = 10000 / tenth,
               .schedules = 1000 / tenth};
}

// Derives every name a day uses from base_ and sizes, so both constructors agree: the data folder
// under the share, the big company "00009000", the card's person (the first bulk person), the idle
// client (the last one) and the typed name "Gauthier0".
void Day::name() {
  data_ = base_ + "share/Velmor/DATA53/";
  bigCompany_ = digits(9000, 8);
  cardPerson_ = personNumber(0);
  idleClient_ = personNumber(sizes.people - 1);
  typedName_ = numberedLastName(0);
}

// Used in the child process: it only sets the names, because the parent's sizing constructor
// already wrote the tables under base.
Day::Day(Sizes s, const QString& base) : sizes(s), base_(base) { name(); }

Day::Day(Sizes s) : sizes(s) {
  // The writing is bracketed by SetUp and TearDown, as run is, and base_ is taken from root()
  // after SetUp.
  SetUp();
  base_ = root() + "office/";
  name();
  // name() set data_ from base_; it is replaced here by the folder layOutPractice returns.
  data_ = layOutPractice(base_);
  const QString companyName = QStringLiteral("Big Works");
  const auto person = personNumber;
  const auto lastName = numberedLastName;
  fill(data_, "comp_cli", 1, [&](xbase::Table& t, xbase::Row& r, int) {
    set(t, r, "CUST_NUM", bigCompany_);
    set(t, r, "NO_COMPAGN", bigCompany_);
    set(t, r, "CUST_NAME", companyName);
    set(t, r, "COMPAGNY", companyName);
  });
  // Each of the big company's workplaces carries its number, so the person card of that company
  // lists every one of them.
  fill(data_, "location", sizes.workplaces, [&](xbase::Table& t, xbase::Row& r, int i) {
    set(t, r, "NO_LOC", digits(i + 1, 8));
    set(t, r, "LOCATION", QStringLiteral("Room %1").arg(i + 1));
    set(t, r, "COMPAGNY", companyName);
    set(t, r, "COMP_NUMB", bigCompany_);
    set(t, r, "LOC_NO_AUT", digits(5000000 + i, 7));
  });
  // The other workplaces are spread over a thousand companies numbered from 10000 by i % 1000.
  fill(data_, "location", sizes.otherWorkplaces, [&](xbase::Table& t, xbase::Row& r, int i) {
    set(t, r, "NO_LOC", digits(i + 1, 8));
    set(t, r, "LOCATION", QStringLiteral("Hall %1").arg(i + 1));
    set(t, r, "COMPAGNY", QStringLiteral("Company %1").arg(i % 1000));
    set(t, r, "COMP_NUMB", digits(10000 + i % 1000, 8));
    set(t, r, "LOC_NO_AUT", digits(1000000 + i, 7));
  });
  // Every bulk person works for the big company, so the card's person belongs to the company with
  // every workplace.
  fill(data_, "clients", sizes.people, [&](xbase::Table& t, xbase::Row& r, int i) {
    set(t, r, "CLIENT_NUM", person(i));
    set(t, r, "L_NAME", lastName(i));
    set(t, r, "F_NAME", QStringLiteral("First%1").arg(i % 97));
    set(t, r, "COMPAGNY", companyName);
    set(t, r, "COMP_NUMB", bigCompany_);
    set(t, r, "PHONE_OFFI", QStringLiteral("514555%1").arg(i % 10000, 4, 10, QChar(u'0')));
    set(t, r, "USER_TYPE", QStringLiteral("C"));
  });
  // Who asks the service, in a request or a schedule (their fields are named alike).
  const auto asking = [&](xbase::Table& t, xbase::Row& r, int who) {
    set(t, r, "CLIENT_NUM", person(who));
    set(t, r, "L_NAME", lastName(who));
    set(t, r, "CODE_SERV", kService);
    set(t, r, "SERVICE_NU", kService);
    set(t, r, "COMPAGNY", companyName);
    set(t, r, "NO_COMPAGN", bigCompany_);
  };
  // After the practice's own: every bulk person but the idle one asks.
  const int askers = std::max(1, sizes.people - 1);
  // Request numbers start at formatRequestNumber(121). The requester index is i * 7919 modulo
  // askers, computed in long long, and it runs only up to people - 2, so the idle client at people
  // - 1 never asks.
  fill(data_, "A01REQ", sizes.requests, [&](xbase::Table& t, xbase::Row& r, int i) {
    set(t, r, "NO1", QString::fromStdString(schema::formatRequestNumber(121 + i)));
    asking(t, r, static_cast<int>((static_cast<long long>(i) * 7919) % askers));
    set(t, r, "OBJET", QStringLiteral("Request %1 about the pump of room %2").arg(i).arg(i % 300));
    // Dates go back from today by i modulo 365 days.
    r.setDate(t.requireField("DATEREQ"), QDate::currentDate().addDays(-(i % 365)));
    r.setNumber(t.requireField("SEE_REQ"), i % 10 == 0 ? 1 : 7);
    r.setNumber(t.requireField("PRIORITY"), i % 4);
  });
  // Logged as they were sent, the oldest first.
  const QDateTime firstMail = QDateTime(QDate::currentDate().addDays(-365), QTime(8, 0));
  fill(data_, "email", sizes.emails, [&](xbase::Table& t, xbase::Row& r, int i) {
    // E-mails cycle over every person, the idle one included.
    const int who = i % std::max(1, sizes.people);
    set(t, r, "NO_EMAIL", digits(1000 + i, 9));
    set(t, r, "CLIENT_NUM", person(who));
    set(t, r, "L_NAME", lastName(who));
    set(t, r, "F_NAME", QStringLiteral("First%1").arg(who % 97));
    set(t, r, "COMPAGNY", companyName);
    set(t, r, "COMP_NUMB", bigCompany_);
    set(t, r, "ADR_EMAIL", QStringLiteral("person%1@example.org").arg(who));
    set(t, r, "SERVICE_NU", kService);
    set(t, r, "CLI_NUM_DE", kDirector);
    set(t, r, "NO_DEMANDE", kService + digits(121 + i, 6));
    set(t, r, "OBJET", QStringLiteral("Request %1 received").arg(i));
    // Spreads send times evenly over a year from firstMail. With 1000 e-mails, mail i is sent i *
    // 31536 seconds after it, so the rows lie oldest first.
    r.setDateTime(t.requireField("DATE"), firstMail.addSecs(i * 365LL * 86400 / std::max(1, sizes.emails)));
  });
  // Planned from next year on: the day's generation finds none due.
  const QDate planned = QDate::currentDate().addYears(1);
  // Requesters are i * 37 modulo askers, which also leaves out the idle client; the end date lies
  // far beyond the start.
  fill(data_, "A01SCH", sizes.schedules, [&](xbase::Table& t, xbase::Row& r, int i) {
    set(t, r, "NO1", digits(100 + i, 6));
    asking(t, r, (i * 37) % askers);
    set(t, r, "OBJET", QStringLiteral("Planned visit %1").arg(i));
    r.setNumber(t.requireField("DIF_SCHED"), planning::Daily);
    r.setNumber(t.requireField("NB_AV_GENE"), 1);
    r.setNumber(t.requireField("SCH_JOUR"), 1);
    r.setNumber(t.requireField("SH_DATE"), 1);
    r.setDate(t.requireField("DATEREQDEB"), planned);
    r.setDate(t.requireField("DATEREQFIN"), QDate(3000, 1, 1));
    r.setDate(t.requireField("SH_D_COMP"), planned);
  });
  TearDown();
}

Day::~Day() = default;

// Zeroes both arrays first, so a step that is never reached reports 0 calls and zero time.
bool Day::run(std::chrono::microseconds delay, Calls& calls, Times& times, QString& why) {
  calls.fill(0);
  times.fill({});
  SetUp();
  bool ok = true;
  // The program's own default, not the test suites': every save synced.
  const testing::ScopedSyncWrites synced(true);
  {
    // The share stands over the base's share folder for the whole day and is destroyed before the
    // planned-request generation is cleared.
    testing::ShareFolder share(base_ + "share/");
    // Runs a step only while every earlier one succeeded. Pending events are processed first, so
    // work queued before the step is not counted; then the counter is reset and the delay set.
    // Events are processed again after the step, so work it queued is counted. The delay goes back
    // to zero for the work between steps.
    const auto step = [&](Step s, const std::function<bool()>& act, int per = 1) {
      if (!ok) return;
      QCoreApplication::processEvents();
      share.reset();
      share.setDelay(delay);
      // Where a traced day's steps begin (testing::ShareFolder).
      if (qEnvironmentVariableIsSet("VELM_SHARE_TRACE")) std::fprintf(stderr, "share: == %s\n", infoOf(s).name);
      const auto start = std::chrono::steady_clock::now();
      ok = act();
      QCoreApplication::processEvents();
      if (qEnvironmentVariableIsSet("VELM_SHARE_TRACE")) std::fprintf(stderr, "share: == end of the step\n");
      const int i = static_cast<int>(s);
      // per divides both figures. For ClientKey it is the number of keys typed, nine for
      // "Gauthier0", so the figures are per keystroke.
      times[i] = (std::chrono::steady_clock::now() - start) / per;
      calls[i] = share.calls() / per;
      share.setDelay(std::chrono::microseconds(0));
      if (!ok) why = QString::fromLatin1(infoOf(s).name) + ": " + dialogs.lastText();
    };
    const auto menu = [] { return windows().get<shell::TMain>(windowName::Main); };

    step(Step::StartUp, [&] {
      testing::registerProgramWindows();
      planning::installPlannedRequestGeneration();
      // Registering the windows and installing the generation come before startProgram, within the
      // measured step.
      return bool(startProgram(base_));
    });
    // The login counts only if the director's service comes out as A01.
    step(Step::LogIn, [&] { return logIn(kDirector) && shell::appState().CodeService == kService; });

    requests::TClientRequestNew* form = nullptr;
    step(Step::NewRequest, [&] {
      menu()->GroupeMouseMove(1);
      menu()->ActionClick(1);
      form = windows().get<requests::TClientRequestNew>(windowName::ClientRequestNew);
      return form && form->isVisible();
    });
    // Focus moves to the client lookup outside any step, so only the typing is counted.
    if (ok) {
      QApplication::setActiveWindow(form);
      form->DBLookupClient->setFocus();
    }
    step(
        Step::ClientKey,
        [&] {
          QTest::keyClicks(form->DBLookupClient, typedName_);
          return true;
        },
        static_cast<int>(typedName_.size()));
    if (ok) {
      // Filling in the request is not measured: client and service are picked, then a workplace,
      // then the object is typed.
      ok = testing::pick(form->DBLookupClient, "CLIENT_NUM", cardPerson_) &&
           testing::pick(form->DBLookupService, "CODE_SER", kService);
      // When the workplace combo lists nothing, its checkbox is clicked before the pick.
      if (ok && form->wwDBLookupCombo1->lookupModel()->rowCount() == 0)
        QTest::mouseClick(form->wwCheckLocation, Qt::LeftButton);
      ok = ok && testing::pick(form->wwDBLookupCombo1);
      form->MObjet->setFocus();
      QTest::keyClicks(form->MObjet, "the pump leaks");
      if (!ok) why = QStringLiteral("the new request could not be typed");
    }
    step(Step::Send, [&] {
      // The confirmation shows, and the user closes it.
      testing::onModal([](QWidget* confirmation) { confirmation->close(); });
      form->FileSendItem->trigger();
      // A non-empty lastSaved is what marks the request as saved.
      return !form->lastSaved().isEmpty();
    });
    if (ok) form->FileExitItem->trigger();

    requests::TAdminReqtSee* list = nullptr;
    if (ok) {
      menu()->GroupeMouseMove(1);
      menu()->ActionClick(2);
      list = windows().get<requests::TAdminReqtSee>(windowName::AdminReqtSee);
      // The list must open visible, with at least one row.
      ok = list && list->isVisible() && list->gridModel()->rowCount() > 0;
      if (!ok) why = QStringLiteral("no staff list");
    }
    // Selects the list's mode by its item data, then runs the close-up handler, as a user's choice
    // would.
    const auto mode = [&](const char* m) {
      list->ComboSelect->setCurrentIndex(list->ComboSelect->findData(QString::fromLatin1(m)));
      list->ComboSelectCloseUp();
    };
    step(Step::StaffListByClient, [&] {
      mode("C");
      // The idle client is the only bulk person with no requests, so the grid must come out empty.
      if (!list->wwDBLookupCLient->selectValue(idleClient_)) return false;
      emit list->wwDBLookupCLient->closeUp(true);
      return list->gridModel()->rowCount() == 0;
    });
    // Back to mode "T", so the detail step finds rows to pick.
    if (ok) mode("T");
    step(Step::StaffDetail, [&] {
      if (list->gridModel()->rowCount() == 0) return false;
      // Selects the first row before the double click, which opens the detail on it.
      list->DBGridReq->setCurrentIndex(list->gridModel()->index(0, 0));
      list->DBGridReqDblClick();
      auto* detail = windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
      return detail && detail->isVisible();
    });
    if (ok) {
      windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet)->close();
      list->close();
    }

    directory::TAdminClient1er* people = nullptr;
    // Fetched before the people list opens; a null card fails the check below.
    auto* card = windows().get<directory::TClientFiche>(windowName::ClientFiche);
    if (ok) {
      menu()->GroupeMouseMove(2);
      menu()->ActionClick(2);
      people = windows().get<directory::TAdminClient1er>(windowName::AdminClient1er);
      // The card's people table is positioned on the card's person before Modify is clicked.
      ok = people && people->isVisible() && card && card->TClient.locate({"CLIENT_NUM"}, {cardPerson_});
      if (!ok) why = QStringLiteral("no people list on the card's person");
    }
    step(Step::PersonCard, [&] {
      people->BModify->click();
      return card->isVisible() && card->TClient.text("CLIENT_NUM").trimmed() == cardPerson_;
    });
    if (ok) {
      card->B_Exit->click();
      people->B_Exit->click();
    }

    step(Step::MailLog, [&] {
      menu()->GroupeMouseMove(1);
      // Group 1, action 5 of the menu opens the e-mail log.
      menu()->ActionClick(5);
      auto* log = windows().get<mail::TAdminEmail>(windowName::AdminEmail);
      return log && log->isVisible();
    });
    if (ok) windows().get<mail::TAdminEmail>(windowName::AdminEmail)->BExit->click();
    TearDown();
  }
  // Cleared after the share is gone, undoing installPlannedRequestGeneration for the rest of the
  // test program.
  shell::plannedRequestGeneration() = {};
  return ok;
}

// Runs the whole day in a new process of this test binary, filtered to ShareDayChild.Run, and
// reads back its counts.
bool Day::runFresh(Calls& calls, QString& why) {
  calls.fill(0);
  const QString out = base_ + "day.counts";
  // Removes a file left by an earlier run, so an old count is never read.
  QFile::remove(out);
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kFreshBase, base_);
  env.insert(kFreshSizes, sizesText(sizes));
  env.insert(kFreshOut, out);
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ShareDayChild.Run")});
  // Waits up to ten minutes; a timeout or a crash kills the child and fails the call.
  if (!program.waitForFinished(600000) || program.exitStatus() != QProcess::NormalExit) {
    program.kill();
    program.waitForFinished();
    why = QStringLiteral("the newly started program did not end");
    return false;
  }
  QFile file(out);
  if (!file.open(QIODevice::ReadOnly)) {
    why = QStringLiteral("the newly started program counted nothing");
    return false;
  }
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // Needs kSteps count lines and a why line; the final newline adds one more element, which may be
  // empty.
  if (lines.size() < kSteps + 1) {
    why = QStringLiteral("the newly started program's counts are cut short");
    return false;
  }
  for (int i = 0; i < kSteps; ++i) calls[i] = lines[i].toLong();
  // Everything after the counts is the child's why; an empty why means the day succeeded.
  why = lines.mid(kSteps).join(u'\n').trimmed();
  return why.isEmpty();
}

// Does nothing unless the base variable is set, and only runFresh sets it, for its child.
void runDayIfAsked() {
  const QString base = qEnvironmentVariable(kFreshBase);
  if (base.isEmpty()) return;
  Day day(sizesOf(qEnvironmentVariable(kFreshSizes)), base);
  Calls calls;
  Times times;
  QString why;
  // A failed day with no reason still gets a text, so the parent sees the failure.
  if (!day.run(std::chrono::microseconds(0), calls, times, why) && why.isEmpty())
    why = QStringLiteral("a step failed");
  QFile file(qEnvironmentVariable(kFreshOut));
  if (file.open(QIODevice::WriteOnly)) {
    for (long c : calls) file.write(QByteArray::number(static_cast<qlonglong>(c)) + '\n');
    file.write(why.toUtf8() + '\n');
    file.close();
  }
  // _Exit skips static destructors and atexit handlers, so every stream is flushed by hand first.
  std::fflush(nullptr);
  // Nothing of the test program's own run follows.
  std::_Exit(0);
}

}  // namespace velm::share
