// Every rule a shell window calls, over tables that throw each error of the
// engine: each gives the error back as a message, and what it writes it
// leaves as it was (or in a state the next call completes).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "platform/vlmfonctions.h"
#include "schema/outcome.h"
#include "shell/core/DailyTrigger.h"
#include "shell/core/Login.h"
#include "shell/core/Practice.h"
#include "testing/MemoryLoginStore.h"
#include "testing/NoProgress.h"
#include "testing/testutil.h"

namespace velm::shell {
namespace {

using testing::MemoryLoginStore;
using xbase::ErrorCode;

// A store one of whose calls throws: `failing` names it, `skip` lets that
// many of its calls through first.
struct FailingStore : MemoryLoginStore {
  // failing holds the call name that throws, compared with the name each override passes to hit.
  QString failing;
  // skip counts down through calls of the failing name before one throws.
  int skip = 0;
  ErrorCode code = ErrorCode::Io;

  void hit(const char* call, const char* file) {
    // The post-decrement counts only the failing call: with skip 1 the first matching call passes
    // and the second throws.
    if (failing != QLatin1String(call) || skip-- > 0) return;
    throw xbase::Error(code, std::string("table ") + file + " fails as asked");
  }
  std::vector<ClientRow> clients() override {
    hit("clients", "clients.dbf");
    return MemoryLoginStore::clients();
  }
  std::unique_ptr<xbase::Dataset> people(const QString& tag) override {
    // people() reads the same table as clients() and uses the same name, so failing "clients"
    // makes both reads throw.
    hit("clients", "clients.dbf");
    return MemoryLoginStore::people(tag);
  }
  std::vector<StatusRow> statusRows() override {
    hit("statusRows", "statusem.dbf");
    return MemoryLoginStore::statusRows();
  }
  std::optional<EnregistRow> enregist() override {
    hit("enregist", "enregist.dbf");
    return MemoryLoginStore::enregist();
  }
  std::optional<QByteArray> passwordHash(const QString& n) override {
    hit("passwordHash", "passhash.dbf");
    return MemoryLoginStore::passwordHash(n);
  }
  void setPasswordHash(const QString& n, const QByteArray& h) override {
    hit("setPasswordHash", "passhash.dbf");
    MemoryLoginStore::setPasswordHash(n, h);
  }
  void markPasswordHashed(const QString& n) override {
    // Marking changes PASSWORD in clients.dbf, so a fault here names that file, not passhash.dbf.
    hit("markPasswordHashed", "clients.dbf");
    MemoryLoginStore::markPasswordHashed(n);
  }
};

// PASSWORD holds the typed text cleaned by NettoieChaine and scrambled by CrypteChaine with the
// fixed key, the form a password has before it moves to the hash table.
ClientRow personWithPassword(const char* num, const char* last, const char* password) {
  ClientRow r;
  r.CLIENT_NUM = num;
  r.L_NAME = last;
  r.COMPAGNY = "Org";
  r.PASSWORD = platform::CrypteChaine(platform::NettoieChaine(QByteArray(password)), "KTVBWX731");
  return r;
}

// Boss (a director, his password already a hash) and Client (a requester,
// his password still scrambled).
void fill(FailingStore& store) {
  // Static, so the hash is computed once for every World built in the test.
  static const QByteArray bossHash = hashPassword(normalisedPassword("BRAVO"));
  store.clientRows = {personWithPassword("00000006", "Boss", ""),
                      personWithPassword("00000009", "Client", "CHARLIE")};
  // Boss's PASSWORD carries the in-hash-table mark, so checking him goes to passhash.dbf.
  store.clientRows[0].PASSWORD = kPasswordInHashTable;
  StatusRow director;
  director.CLIENT_NUM = "00000006";
  director.STATUS = "D";
  director.CODE_SERV = "A01";
  store.statusTable = {director};
  store.hashes["00000006"] = bossHash;
  store.card = EnregistRow{"Org", "Road", "Town", "DB2"};
}

// Keeps only success or the fault of a RuleResult, so every case can return one Outcome type.
template <class T>
schema::Outcome plain(const schema::RuleResult<T>& r) {
  if (r) return {};
  return r.fault();
}

struct World {
  QTemporaryDir dir;
  AppState state;
  FailingStore store;

  // Each World has its own temporary tree with the shared data's INI folder and example 1 present,
  // so the practice case has an example to switch to.
  World() {
    const QString root = dir.path() + "/";
    state.DisqueData = root + "share/";
    state.DisqueLocal = root + "local/";
    state.CheminProgramme = root + "prog/";
    state.UsagerWindows = "alice";
    state.NomOrdinateur = "WS1";
    state.CheminData = AppState::dataFolderUnder(state.DisqueData);
    QDir().mkpath(state.CheminData + "INI");
    QDir().mkpath(state.DisqueLocal + "Velmor/DataDemo/Demo1");
    testing::writeFile(state.DisqueLocal + "Velmor/DataDemo/Demo1/REQUEST.DBF", "x");
    fill(store);
  }
  // Finds the row by number and runs pressOk with the list text the login shows for it; an unknown
  // number is a mistake in the test itself.
  schema::RuleResult<LoginResult> press(const char* num, const char* typed) {
    for (const ClientRow& r : store.clientRows)
      if (r.CLIENT_NUM == num)
        return pressOk(state, store, listText(r, state.ListeParNom), r, QString::fromLatin1(typed));
    throw std::logic_error("no such person");
  }
  schema::Outcome login(const char* num, const char* typed) { return plain(press(num, typed)); }
};

// What practice mode does to the windows, with the login's list read from
// the store as the login window reads it.
struct Effects : PracticeEffects {
  explicit Effects(FailingStore& s) : store(s) {}
  void leaveMenu() override {}
  void setPracticeNote(const QString&) override {}
  void applyLanguage(int) override {}
  void setDatabasePaths(const QString& folder) override { paths << folder; }
  // The login's list is read through the failing store, so failing "clients" makes the practice
  // switch fail after the paths were moved.
  schema::Outcome resetLogin() override { return plain(openPeople(store, true)); }
  void hideServiceChoice() override {}
  void error(const QString& text) override { errors << text; }
  FailingStore& store;
  QStringList paths, errors;
};

using testing::NoProgress;

// Each case runs once for each error code, in a fresh World, with the failing call chosen by name.
TEST(RuleFaults, EveryEntryPointGivesTheErrorBackAsAMessage) {
  struct Case {
    const char* name;
    const char* failing;
    int skip;
    const char* file;  // the file the message names
    std::function<schema::Outcome(World&)> call;
    // What must hold afterwards besides the store's rows being as they were.
    std::function<void(World&, const AppState& before)> after = {};
    bool rowsKept = true;
  };
  const Case cases[] = {
      {"the login's list", "clients", 0, "clients.dbf",
       [](World& w) { return plain(openPeople(w.store, true)); }},
      {"the name pick", "statusRows", 0, "statusem.dbf",
       [](World& w) { return pickPerson(w.state, w.store, w.store.clientRows[0]); },
       [](World& w, const AppState& before) {
         EXPECT_EQ(w.state.NoClient, before.NoClient);
         EXPECT_EQ(w.state.StatutUsager, before.StatutUsager);
       }},
      {"the login shown", "enregist", 0, "enregist.dbf",
       [](World& w) { return plain(prepareShow(w.state, w.store)); }},
      {"the company card of a first run", "enregist", 1, "enregist.dbf",
       [](World& w) {
         // Skip 1 lets the first enregist read through. With the card reset, the fault must come
         // from a later read, around the first-run callback that stores a new card.
         w.store.card.reset();
         return plain(prepareShow(w.state, w.store, [&] {
           w.store.card = EnregistRow{"New", "", "", "DB2"};
         }));
       }},
      {"a hashed password checked", "passwordHash", 0, "passhash.dbf",
       [](World& w) { return w.login("00000006", "bravo"); }},
      {"a director's services", "statusRows", 0, "statusem.dbf",
       [](World& w) {
         // pickName first sets the director's state, so the login goes on to read his services
         // from statusem.dbf.
         pickName(w.state, w.store.clientRows[0], w.store.statusTable);
         return w.login("00000006", "bravo");
       }},
      {"the migration storing the hash", "setPasswordHash", 0, "passhash.dbf",
       [](World& w) { return w.login("00000009", "charlie"); }},
      // The hash is in and PASSWORD not yet marked: both accept the same
      // password, and the next login ends the migration.
      {"the migration marking PASSWORD", "markPasswordHashed", 0, "clients.dbf",
       [](World& w) { return w.login("00000009", "charlie"); },
       [](World& w, const AppState&) {
         // PASSWORD still holds its scrambled form, because marking it threw after the hash was
         // stored.
         EXPECT_FALSE(w.store.clientRows[1].PASSWORD.isEmpty());
         w.store.failing.clear();
         EXPECT_FALSE(w.press("00000009", "wrong")->admitted);
         EXPECT_TRUE(w.press("00000009", "charlie")->admitted);
         // This login completes the migration: PASSWORD now carries the mark and one hash is
         // stored.
         EXPECT_TRUE(marksPasswordInHashTable(w.store.clientRows[1].PASSWORD));
         EXPECT_EQ(w.store.hashes.count("00000009"), 1u);
       },
       false},
      {"the practice switch", "clients", 0, "clients.dbf",
       [](World& w) {
         Effects fx(w.store);
         const bool done = chooseExample(w.state, 1, fx);
         EXPECT_FALSE(done);
         // Pointed at the example, then back at the folder the user was on.
         EXPECT_EQ(fx.paths,
                   QStringList({w.state.DisqueLocal + "Velmor/DataDemo/Demo1/", w.state.CheminData}));
         // Anything other than exactly one error becomes success, so the outer ASSERT_FALSE fails
         // on it.
         if (fx.errors.size() != 1) return schema::Outcome();
         return schema::Outcome(schema::Fault{std::nullopt, {}, fx.errors[0]});
       },
       [](World& w, const AppState& before) { EXPECT_EQ(w.state.CheminData, before.CheminData); }},
      {"the day's generation", "clients", 0, "clients.dbf",
       [](World& w) {
         // The planned generation is replaced by one that only reads clients, so the trigger's
         // failure comes from the store; the default is put back before any expectation can stop
         // the case.
         plannedRequestGeneration() = [&](AppState&, GenerationProgress&) {
           (void)w.store.clients();
           return GenerationReport{};
         };
         // The state is set to a director of service A01, matching Boss's status row.
         w.state.StatutUsager = "D";
         w.state.CodeService = "A01";
         NoProgress progress;
         const DailyTriggerResult r = runDailyTrigger(w.state, 2461000, progress);
         plannedRequestGeneration() = [](AppState&, GenerationProgress&) { return GenerationReport{}; };
         EXPECT_EQ(r.outcome, DailyTrigger::Failed);
         // An empty message becomes success, so the outer check fails when the trigger reports
         // nothing.
         if (r.message.isEmpty()) return schema::Outcome();
         return schema::Outcome(schema::Fault{std::nullopt, {}, r.message});
       }},
  };
  // Each kind of error says what happened in its own words.
  const std::pair<ErrorCode, const char*> codes[] = {{ErrorCode::NotFound, "cannot be read or written"},
                                                     {ErrorCode::Io, "cannot be read or written"},
                                                     {ErrorCode::Locked, "is in use by another workstation"},
                                                     {ErrorCode::Corrupt, "is damaged"},
                                                     {ErrorCode::Invalid, "cannot be used as it is"},
                                                     {ErrorCode::Overflow, "cannot be used as it is"}};
  for (const Case& c : cases) {
    for (const auto& [code, words] : codes) {
      SCOPED_TRACE(std::string(c.name) + ", error " + std::to_string(int(code)));
      // A fresh World for each pair, so no earlier throw, skip count or write carries over.
      World w;
      w.store.failing = c.failing;
      w.store.skip = c.skip;
      w.store.code = code;
      // The copy keeps the rows as they were, for the comparison after the call.
      const FailingStore rowsBefore = w.store;
      const AppState before = w.state;

      const schema::Outcome r = c.call(w);
      ASSERT_FALSE(r);
      // The message starts with the file and the words for the code, e.g. a Locked clients.dbf
      // gives "The shared table clients.dbf is in use by another workstation".
      EXPECT_TRUE(r.message().startsWith(QString("The shared table ") + c.file + " " + words))
          << r.message().toStdString();
      // A table held by others is one situation with one text: the engine's
      // words (which may name a folder) stay out of it.
      EXPECT_EQ(r.message().contains("fails as asked"), code != ErrorCode::Locked);
      // Checked only where the case must write nothing; the marking case keeps its new hash, so it
      // opts out.
      if (c.rowsKept) {
        EXPECT_EQ(w.store.hashes, rowsBefore.hashes);
        for (std::size_t i = 0; i < rowsBefore.clientRows.size(); ++i)
          EXPECT_EQ(w.store.clientRows[i].PASSWORD, rowsBefore.clientRows[i].PASSWORD);
      }
      // Runs the case's own checks last, with the state from before the call.
      if (c.after) c.after(w, before);
    }
  }
}

}  // namespace
}  // namespace velm::shell
