#include "ShareScreens.h"

#include <QDate>
#include <stdexcept>

#include "mail/LogList.h"
#include "requests/ModelBank.h"
#include "requests/RequestList.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/TableLoginStore.h"
#include "testing/BulkRows.h"
#include "xbase/dataset.h"
#include "xbase/table.h"

namespace velm::share {

namespace {

QString number(int n, int width) { return QString("%1").arg(n, width, 10, QChar('0')); }
QString person(int i) { return number(100 + i, 8); }

void fill(const QString& folder, const char* table, int rows,
          const std::function<void(xbase::Table&, xbase::Row&, int)>& set) {
  testing::appendInBulk(schema::fileIn(folder, std::string(table) + ".dbf"), rows, set);
}

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

void require(const schema::Outcome& outcome, const std::string& what) {
  if (!outcome.ok()) throw std::runtime_error(what + ": " + outcome.message().toStdString());
}

shell::AppState director(const Service& s) {
  shell::AppState a;
  a.StatutUsager = "D";
  a.NoClient = a.SelectedEmployee = s.firstPerson;
  a.CheminData = s.folder;
  a.CodeService = "A01";
  return a;
}

xbase::Dataset& opened(xbase::Dataset& d, const Service& s, const char* table, const char* tag = nullptr) {
  d.setDatabasePath(s.folder);
  d.setTableName(table);
  d.open();
  if (tag) d.setIndexTag(tag);
  d.first();
  return d;
}

// The first screen of a list walked in its order: 64 rows, as a grid's
// batch model asks for them.
void firstScreen(xbase::Dataset& d) {
  int n = 0;
  for (; !d.eof() && n < 64; d.next()) ++n;
}

// The request `no1` with its requester's telephone and company, as the
// staff detail opens it; saved when `save`.
void detail(Service& s, const QString& no1, const QString& requester, bool save) {
  xbase::Dataset request, clients, companies;
  requests::openServiceTable(request, s.folder, "A01", requests::BankTable::Requests);
  require(request.locate({"NO1"}, {no1}, {.caseInsensitive = true}), "request " + no1.toStdString());
  require(request.text("CLIENT_NUM").trimmed() == requester, "the request's requester");
  require(opened(clients, s, "clients").locate({"CLIENT_NUM"}, {requester}, {.caseInsensitive = true}),
          "requester " + requester.toStdString());
  require(!clients.text("PHONE_OFFI").trimmed().isEmpty(), "the requester's telephone");
  const QString company = clients.text("COMP_NUMB").trimmed();
  require(opened(companies, s, "comp_cli").locate({"CUST_NUM"}, {company}), "company " + company.toStdString());
  if (!save) return;
  request.edit();
  request.setText("OBJET", "Seen on " + QDate::currentDate().toString(Qt::ISODate));
  request.post();
}

}  // namespace

Service::Service(int people_, int requests_)
    : folder(dir.path() + "/"),
      people(people_),
      requests(requests_),
      firstPerson(person(0)),
      lastPerson(person(people_ - 1)),
      requestOfFirst(number(requests_ - 1, 6)),
      requestOfLast(number(requests_, 6)) {
  schema::buildDataFolder(folder);
  const int companies = std::max(5, people / 10);
  fill(folder, "comp_cli", companies, [](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("CUST_NUM"), number(100 + i, 8));
    r.setText(t.requireField("CUST_NAME"), QString("Customer company %1").arg(i));
  });
  fill(folder, "clients", people, [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("CLIENT_NUM"), person(i));
    r.setText(t.requireField("L_NAME"), QString("Last%1").arg(i));
    r.setText(t.requireField("F_NAME"), QString("First%1").arg(i % 97));
    r.setText(t.requireField("COMPAGNY"), QString("Customer company %1").arg(i % companies));
    r.setText(t.requireField("COMP_NUMB"), number(100 + i % companies, 8));
    r.setText(t.requireField("PHONE_OFFI"), QString("514555%1").arg(i % 10000, 4, 10, QChar('0')));
  });
  fill(folder, "statusem", 1, [&](xbase::Table& t, xbase::Row& r, int) {
    r.setText(t.requireField("CLIENT_NUM"), firstPerson);
    r.setText(t.requireField("STATUS"), "D");
    r.setText(t.requireField("CODE_SERV"), "A01");
    r.setText(t.requireField("L_NAME"), "Last0");
  });
  fill(folder, "A01REQ", requests, [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("NO1"), number(i + 1, 6));
    const int who = i == requests - 1 ? people - 1 : i == requests - 2 ? 0 : (i * 7919) % people;
    r.setText(t.requireField("CLIENT_NUM"), person(who));
    r.setText(t.requireField("L_NAME"), QString("Last%1").arg(who));
    r.setText(t.requireField("CODE_SERV"), "A01");
    r.setText(t.requireField("OBJET"), QString("Request %1 about the pump of room %2").arg(i).arg(i % 300));
    r.setDate(t.requireField("DATEREQ"), QDate(2025, 1, 1).addDays(i % 365));
    r.setNumber(t.requireField("SEE_REQ"), i % 10 == 0 ? 1 : 7);
    r.setNumber(t.requireField("PRIORITY"), i % 4);
  });
  fill(folder, "A01SCH", std::max(100, requests / 100), [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("NO1"), number(i + 1, 6));
    r.setText(t.requireField("CODE_SERV"), "A01");
  });
  fill(folder, "email", std::max(100, requests / 10), [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("NO_EMAIL"), number(i + 1, 10));
  });
}

const std::vector<Screen>& screens() {
  static const std::vector<Screen> all = {
      {"login",
       false,
       [](Service& s) {
         shell::TableLoginStore store(s.folder);
         require(!store.statusRows().empty(), "the staff's status rows");
         store.enregist();
         store.passwordHash(s.firstPerson);
       }},
      {"staff list first screen",
       false,
       [](Service& s) {
         xbase::Dataset list;
         require(requests::openList(list, s.folder, "A01"), "the staff list");
         requests::RequestWalk walk(list.table(), requests::openingQuery(director(s)));
         require(walk.next(64).size() == 64, "a screen of requests");
       }},
      {"staff detail, requester first in clients", false,
       [](Service& s) { detail(s, s.requestOfFirst, s.firstPerson, false); }},
      {"staff detail, requester last in clients", false,
       [](Service& s) { detail(s, s.requestOfLast, s.lastPerson, false); }},
      {"staff detail save", false, [](Service& s) { detail(s, s.requestOfLast, s.lastPerson, true); }},
      {"people list first screen", false,
       [](Service& s) {
         xbase::Dataset d;
         firstScreen(opened(d, s, "clients", "NOM_PRE"));
       }},
      {"planned-request list first screen", false,
       [](Service& s) {
         xbase::Dataset d;
         firstScreen(opened(d, s, "A01SCH", "NO_DESC"));
       }},
      {"e-mail log first screen", false,
       [](Service& s) {
         mail::LogList log;
         log.open(s.folder);
         log.apply(mail::LogOrder::SendDate, {});
         require(!log.next(64).empty(), "a screen of mails");
       }},
      {"model-bank search of the requests, no hit", true,
       [](Service& s) {
         xbase::Dataset table;
         require(requests::openBankTable(table, s.folder, "A01", requests::BankTable::Requests), "the requests");
         const auto found = requests::searchBank(table, "compressor");
         require(found.ok() && found->hits.empty(), "no hit");
       }},
  };
  return all;
}

long callsOf(const Screen& screen, Service& service, xbase::ShareEnv& share) {
  const xbase::ScopedStandardEnv scope(&share);
  share.reset();
  screen.run(service);
  return share.calls();
}

}  // namespace velm::share
