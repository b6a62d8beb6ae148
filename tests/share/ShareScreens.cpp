/*
 * Builds a service data folder written in bulk, and a list of screens. Each screen is a function
 * that opens the tables and models one window would and checks what it shows, throwing
 * std::runtime_error through require when a result is not what the window would show. Service's
 * constructor writes every table the screens read. staffList and openDetailTables keep the staff
 * list and the detail's tables and lookups in the Service's Windows, so later screens find them
 * already open. callsOf installs the given ShareEnv as the standard environment, runs a screen's
 * prepare with no delay, resets the count and returns only the calls its run made.
 */
#include "ShareScreens.h"

#include <QDate>
#include <stdexcept>

#include "directory/People.h"

#include "mail/LogList.h"
#include "requests/ModelBank.h"
#include "requests/RequestDetail.h"
#include "requests/RequestList.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/Login.h"
#include "shell/core/TableLoginStore.h"
#include "testing/BulkRows.h"
#include "widgets/datagrid.h"
#include "xbase/dataset.h"
#include "xbase/predicate.h"
#include "xbase/table.h"

namespace velm::share {

namespace {

// Zero-padded decimal text of n, at least width characters wide: number(7, 6) gives "000007", and
// a wider n is not cut.
QString number(int n, int width) { return QString("%1").arg(n, width, 10, QChar('0')); }
// Person i's CLIENT_NUM is 100 + i padded to eight digits, so person(0) is "00000100". The same
// rule fills clients, statusem and the requests' requesters, which is how one screen's rows find
// another's.
QString person(int i) { return number(100 + i, 8); }

// Appends rows records to the named table in folder, calling set with each row's zero-based index
// to fill its fields.
void fill(const QString& folder, const char* table, int rows,
          const std::function<void(xbase::Table&, xbase::Row&, int)>& set) {
  testing::appendInBulk(schema::fileIn(folder, std::string(table) + ".dbf"), rows, set);
}

// Turns a failed check into std::runtime_error named by what; this is how a screen reports a
// result its window would not show.
void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// The same for an engine outcome, with the outcome's message appended after a colon.
void require(const schema::Outcome& outcome, const std::string& what) {
  if (!outcome.ok()) throw std::runtime_error(what + ": " + outcome.message().toStdString());
}

// The director's logged-in state: status "D", his own number as client and selected employee, and
// the folder and service code the list's opening query is built from.
shell::AppState director(const Service& s) {
  shell::AppState a;
  a.StatutUsager = "D";
  a.NoClient = a.SelectedEmployee = s.firstPerson;
  a.CheminData = s.folder;
  a.CodeService = "A01";
  return a;
}

// Opens table in the service's folder, sets tag as the index order when one is given, then moves
// to the first record. It returns d so the call can be chained.
xbase::Dataset& opened(xbase::Dataset& d, const Service& s, const char* table, const char* tag = nullptr) {
  d.setDatabasePath(s.folder);
  d.setTableName(table);
  d.open();
  if (tag) d.setIndexTag(tag);
  d.first();
  return d;
}

// Reloads the model and requires at least one row, standing for a grid's first screen being
// listed.
void firstScreen(widgets::DatasetModel& model) {
  model.reload();
  require(model.rowCount() > 0, "a screen of rows");
}

}  // namespace

// A lookup combo or grid over `d` as a window makes it: its first screen
// listed at once, the rest as the user scrolls. Outside the anonymous
// namespace, as Windows holds some.
struct Lookup {
  // The model is given the link's address, and members are initialised in declaration order, so
  // link must stay declared before model.
  Lookup(xbase::Dataset& d, QList<widgets::GridColumn> columns) : link(&d), model(&link, std::move(columns)) {}
  widgets::DataLink link;
  widgets::DatasetModel model;
};

// What the program's windows hold open between showings.
struct Windows {
  // The staff list (its grid stands on the request the user picks).
  xbase::Dataset list;
  // Record numbers of the requests whose requesters are the first and the last person. They are
  // found once, when the list opens, and gotoBookmark uses them in the detail screens.
  std::uint32_t recnoOfFirst = 0, recnoOfLast = 0;
  // The staff detail's tables and its two lookups, opened at its first
  // showing and kept.
  xbase::Dataset employees, suppliers, companies, clients;
  // Made only at the first opening of the detail's tables, over employees and suppliers. They are
  // kept when those datasets are later closed and reopened.
  std::unique_ptr<Lookup> employeeLookup, supplierLookup;
};

namespace {

// Makes the Windows on first use and opens the staff list only while it is closed. A later call
// returns what earlier screens left, so only the first call pays for the opening and the two
// locates on NO1.
Windows& staffList(Service& s) {
  if (!s.windows) s.windows = std::make_unique<Windows>();
  Windows& w = *s.windows;
  if (!w.list.isOpen()) {
    require(requests::openList(w.list, s.folder, "A01"), "the staff list");
    // requestOfFirst is the next-to-newest request number, whose requester the constructor set to
    // person 0; requestOfLast is the newest, whose requester is the last person.
    require(w.list.locate({"NO1"}, {s.requestOfFirst}), "request " + s.requestOfFirst.toStdString());
    w.recnoOfFirst = w.list.recno();
    require(w.list.locate({"NO1"}, {s.requestOfLast}), "request " + s.requestOfLast.toStdString());
    w.recnoOfLast = w.list.recno();
  }
  return w;
}

// The staff detail's tables as its first showing opens them: the service's
// employees and directors by name, the external suppliers by name, the
// companies and the people.
void openDetailTables(Service& s, Windows& w) {
  // Closes before opening, so a dataset left open is opened afresh, as at the window's first
  // showing.
  const auto open = [&](xbase::Dataset& d, const char* table, const char* tag) {
    d.close();
    d.setDatabasePath(s.folder);
    d.setTableName(QString::fromLatin1(table));
    d.open();
    if (tag) d.setIndexTag(QString::fromLatin1(tag));
  };
  open(w.employees, "statusem", "LF_NA_STAT");
  const xbase::Table& staff = w.employees.table();
  // Keeps statusem rows of service A01 whose STATUS is E or D. With the constructor's twelve rows,
  // all of them pass, the director first.
  auto p = xbase::Predicate::equals(staff, "CODE_SERV", std::string_view("A01")) &&
           (xbase::Predicate::equals(staff, "STATUS", std::string_view("E")) ||
            xbase::Predicate::equals(staff, "STATUS", std::string_view("D")));
  w.employees.setFilter(std::make_shared<xbase::Predicate>(std::move(p)));
  open(w.suppliers, "supplier", "SUPPL_NAME");
  open(w.companies, "comp_cli", "CO_NU_LFNA");
  // The people table is opened in record order, with no tag.
  open(w.clients, "clients", nullptr);
  // The lookups are made once; after a reopen, the same Lookup objects stand over the same
  // datasets.
  if (!w.employeeLookup) {
    w.employeeLookup = std::make_unique<Lookup>(
        w.employees, QList<widgets::GridColumn>{{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}});
    w.supplierLookup = std::make_unique<Lookup>(
        w.suppliers, QList<widgets::GridColumn>{{"SUPPL_NAME", "Supplier", 40}, {"CITY", "City", 25}});
  }
}

// The staff detail shown on the request the user picked in the list: the
// request read whole and marked seen, the lookups' first screens, the
// requester's telephone and the workplace's company found by their keys;
// saved when `save`, left as it was otherwise.
void showDetail(Service& s, Windows& w, std::uint32_t recno, const QString& requester, bool save) {
  // Moves the list to the picked request by its record number; everything below reads from that
  // record.
  require(w.list.gotoBookmark(recno), "the request picked");
  if (!w.employees.isOpen()) openDetailTables(s, w);
  // The request is opened with mode u'D', and the result's value is what saveRequest is handed
  // when saving.
  auto opened = requests::openRequest(w.list, u'D');
  require(opened.ok(), "the request read whole");
  // Ties the record to the constructor's choice: the newest request's requester is lastPerson, and
  // the one before it is firstPerson.
  require(w.list.text("CLIENT_NUM").trimmed() == requester, "the request's requester");
  firstScreen(w.employeeLookup->model);
  firstScreen(w.supplierLookup->model);
  // Finds the requester in clients without regard to case. His COMP_NUMB is then the key looked up
  // in companies, and the constructor wrote every client's COMP_NUMB from an existing company.
  require(w.clients.locate({"CLIENT_NUM"}, {requester}, {.caseInsensitive = true}),
          "requester " + requester.toStdString());
  require(!w.clients.text("PHONE_OFFI").trimmed().isEmpty(), "the requester's telephone");
  const QString company = w.clients.text("COMP_NUMB").trimmed();
  require(w.companies.locate({"CUST_NUM"}, {company}), "company " + company.toStdString());
  if (save) {
    // Changes OBJET so the save has something new to write; the text carries the current date in
    // ISO form.
    w.list.setText("OBJET", "Seen on " + QDate::currentDate().toString(Qt::ISODate));
    require(requests::saveRequest(w.list, opened.value(), schema::TimeReqWriter::SaveCommand), "the request saved");
  }
  // Called whether or not the request was saved, so an unsaved detail leaves the request as it
  // was.
  w.list.cancel();
}

// The people list's first screen: the people by name.
void peopleList(Service& s) {
  // A local dataset, closed when the function returns, so each call opens the table afresh.
  // "people list shown again" runs this both as prepare and as run.
  xbase::Dataset d;
  opened(d, s, "clients", "NOM_PRE");
  Lookup grid(d, {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}, {"COMPAGNY", "Company", 30}});
  firstScreen(grid.model);
}

// A person's card as it opens: its pickers' tables opened, the workplaces
// and workgroups narrowed to the person's company, and the first screen of
// one picker listed.
void cardPicker(Service& s, bool workgroups) {
  xbase::Dataset companies, groups, places;
  const directory::CardLookups lookups{companies, groups, places};
  // Opens the three picker tables narrowed to company number(103, 8), which is company index 3.
  // The constructor gave that company exactly one workplace and one workgroup.
  require(directory::openCardLookups(s.folder, lookups, number(103, 8), false), "the card's pickers");
  QList<widgets::GridColumn> columns;
  if (workgroups)
    columns = {{"DEPARTEMEN", "Workgroup", 30}, {"COMPAGNY", "Company", 30}};
  else
    columns = {{"NO_LOC", "Number", 10}, {"LOCATION", "Workplace", 25}, {"COMPAGNY", "Company", 30}};
  Lookup picker(workgroups ? groups : places, std::move(columns));
  firstScreen(picker.model);
  // The first listed row must belong to the card's company, which shows that the narrowing took
  // effect.
  require(picker.model.fieldValue(0, "COMP_NUMB").trimmed() == number(103, 8), "the company's own");
}

// The staff detail shown before: its tables and lookups already open.
void detailShownBefore(Service& s) {
  // Used as a prepare: it leaves the list and the detail's tables open, so the measured run pays
  // only for the showing.
  Windows& w = staffList(s);
  if (!w.employees.isOpen()) openDetailTables(s, w);
}

}  // namespace

// Person and request numbers are fixed from the sizes before any table is written. With 1000
// people and 5000 requests, lastPerson is "00001099", requestOfFirst is "004999" and requestOfLast
// is "005000".
Service::Service(int people_, int requests_)
    : folder(dir.path() + "/"),
      people(people_),
      requests(requests_),
      firstPerson(person(0)),
      lastPerson(person(people_ - 1)),
      requestOfFirst(number(requests_ - 1, 6)),
      requestOfLast(number(requests_, 6)) {
  // Lays out the data folder first; every fill below appends to a table this call made.
  schema::buildDataFolder(folder);
  // One company per ten people, but never fewer than five, so company index 3, used by cardPicker,
  // exists at any size. Suppliers, workplaces and workgroups use the same count.
  const int companies = std::max(5, people / 10);
  fill(folder, "comp_cli", companies, [](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("CUST_NUM"), number(100 + i, 8));
    r.setText(t.requireField("CUST_NAME"), QString("Customer company %1").arg(i));
  });
  fill(folder, "clients", people, [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("CLIENT_NUM"), person(i));
    r.setText(t.requireField("L_NAME"), QString("Last%1").arg(i));
    // First names repeat every 97 people, so a first name does not identify a person; lookups go
    // by number.
    r.setText(t.requireField("F_NAME"), QString("First%1").arg(i % 97));
    // Company name and COMP_NUMB both come from i % companies, so each client's COMP_NUMB finds a
    // comp_cli row in showDetail.
    r.setText(t.requireField("COMPAGNY"), QString("Customer company %1").arg(i % companies));
    r.setText(t.requireField("COMP_NUMB"), number(100 + i % companies, 8));
    // Every person gets a non-empty telephone, so showDetail's check holds for any requester.
    r.setText(t.requireField("PHONE_OFFI"), QString("514555%1").arg(i % 10000, 4, 10, QChar('0')));
  });
  // The director first, then the service's employees.
  fill(folder, "statusem", 12, [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("CLIENT_NUM"), person(i));
    // Row 0 is the director (status D) and the other eleven rows are employees (status E). All are
    // in A01, so the detail's employee filter keeps all twelve.
    r.setText(t.requireField("STATUS"), i == 0 ? "D" : "E");
    r.setText(t.requireField("CODE_SERV"), "A01");
    r.setText(t.requireField("L_NAME"), QString("Last%1").arg(i));
    r.setText(t.requireField("F_NAME"), QString("First%1").arg(i % 97));
  });
  fill(folder, "supplier", companies, [](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("SUP_NUM"), number(i + 1, 10));
    r.setText(t.requireField("SUPPL_NAME"), QString("Supplier %1").arg(i));
    r.setText(t.requireField("CITY"), QString("City %1").arg(i % 50));
  });
  fill(folder, "location", companies, [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("NO_LOC"), number(i + 1, 8));
    r.setText(t.requireField("LOCATION"), QString("Room %1").arg(i));
    r.setText(t.requireField("COMP_NUMB"), number(100 + i, 8));
    r.setText(t.requireField("LOC_NO_AUT"), number(i + 1, 7));
  });
  fill(folder, "departe", companies, [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("DEPARTEMEN"), QString("Workgroup %1").arg(i));
    r.setText(t.requireField("COMP_NUMB"), number(100 + i, 8));
    r.setText(t.requireField("DEP_NO_AUT"), number(i + 1, 7));
  });
  fill(folder, "A01REQ", requests, [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("NO1"), number(i + 1, 6));
    // Chooses the requester. The newest request goes to the last person, the one before it to
    // person 0, and the rest are scattered by i * 7919 modulo people. With 1000 people, request
    // index 10 goes to person 79190 % 1000 = 190.
    const int who = i == requests - 1 ? people - 1 : i == requests - 2 ? 0 : (i * 7919) % people;
    r.setText(t.requireField("CLIENT_NUM"), person(who));
    r.setText(t.requireField("L_NAME"), QString("Last%1").arg(who));
    r.setText(t.requireField("CODE_SERV"), "A01");
    r.setText(t.requireField("OBJET"), QString("Request %1 about the pump of room %2").arg(i).arg(i % 300));
    // Request dates cycle through 365 consecutive days from a fixed start.
    r.setDate(t.requireField("DATEREQ"), QDate(2025, 1, 1).addDays(i % 365));
    // One request in ten gets SEE_REQ 1; the rest get 7.
    r.setNumber(t.requireField("SEE_REQ"), i % 10 == 0 ? 1 : 7);
    r.setNumber(t.requireField("PRIORITY"), i % 4);
  });
  // At least 100 planned requests, or one per hundred requests when that is more; only NO1 and the
  // service are set.
  fill(folder, "A01SCH", std::max(100, requests / 100), [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("NO1"), number(i + 1, 6));
    r.setText(t.requireField("CODE_SERV"), "A01");
  });
  // At least 100 e-mail rows, or one per ten requests when that is more; only their numbers are
  // set.
  fill(folder, "email", std::max(100, requests / 10), [&](xbase::Table& t, xbase::Row& r, int i) {
    r.setText(t.requireField("NO_EMAIL"), number(i + 1, 10));
  });
}

// Defined here, where Windows is a complete type, so the unique_ptr member can destroy it.
Service::~Service() = default;

// Built on the first call as a function-local static and returned by reference. Screens that share
// the Service rely on staffList keeping its Windows between screens.
const std::vector<Screen>& screens() {
  static const std::vector<Screen> all = {
      {"login",
       false,
       [](Service& s) {
         shell::TableLoginStore store(s.folder);
         // The login store must find status rows in the folder before enregist and passwordHash
         // are called.
         require(!store.statusRows().empty(), "the staff's status rows");
         store.enregist();
         store.passwordHash(s.firstPerson);
       }},
      {"staff list first screen",
       false,
       [](Service& s) {
         xbase::Dataset list;
         require(requests::openList(list, s.folder, "A01"), "the staff list");
         // Walks the list under the query built from the director's state and asks for one 64-row
         // screen. Fewer than 64 requests kept by the query fail the screen.
         requests::RequestWalk walk(list.table(), requests::openingQuery(director(s)));
         require(walk.next(64).size() == 64, "a screen of requests");
       }},
      {"staff detail first showing", false,
       [](Service& s) {
         Windows& w = staffList(s);
         // Called even when the tables are open, because openDetailTables closes and reopens each
         // one; the prepare below has closed them.
         openDetailTables(s, w);
         showDetail(s, w, w.recnoOfFirst, s.firstPerson, false);
       },
       [](Service& s) {
         // As before the window's first showing: its tables not open yet.
         Windows& w = staffList(s);
         // Closes the four tables but keeps the lookups, which openDetailTables then finds already
         // made.
         for (xbase::Dataset* d : {&w.employees, &w.suppliers, &w.companies, &w.clients}) d->close();
       }},
      {"staff detail, requester first in clients", false,
       [](Service& s) {
         Windows& w = staffList(s);
         showDetail(s, w, w.recnoOfFirst, s.firstPerson, false);
       },
       detailShownBefore},
      {"staff detail, requester last in clients", false,
       [](Service& s) {
         Windows& w = staffList(s);
         showDetail(s, w, w.recnoOfLast, s.lastPerson, false);
       },
       detailShownBefore},
      {"staff detail save", false,
       [](Service& s) {
         Windows& w = staffList(s);
         showDetail(s, w, w.recnoOfLast, s.lastPerson, true);
       },
       detailShownBefore},
      {"staff detail employee lookup", false, [](Service& s) { firstScreen(staffList(s).employeeLookup->model); },
       detailShownBefore},
      {"staff detail supplier lookup", false,
       [](Service& s) { firstScreen(staffList(s).supplierLookup->model); },
       detailShownBefore},
      {"people list first screen", false, peopleList},
      {"client lookup by number", false,
       [](Service& s) {
         xbase::Dataset d;
         opened(d, s, "clients", "NOM_PRE");
         Lookup combo(d, {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}});
         // A negative row from findValue means the last person's number was not found through the
         // model.
         require(combo.model.findValue("CLIENT_NUM", s.lastPerson) >= 0, "the last person");
       }},
      {"planned-request list first screen", false,
       [](Service& s) {
         xbase::Dataset d;
         opened(d, s, "A01SCH", "NO_DESC");
         Lookup grid(d, {{"NO1", "Number", 8}, {"OBJET", "Object", 40}});
         firstScreen(grid.model);
       }},
      {"e-mail log first screen", false,
       [](Service& s) {
         mail::LogList log;
         log.open(s.folder);
         // Orders the log by send date with no filter and asks for one 64-row screen; any single
         // mail satisfies the check.
         log.apply(mail::LogOrder::SendDate, {});
         require(!log.next(64).empty(), "a screen of mails");
       }},
      {"model-bank search of the requests, no hit", true,
       [](Service& s) {
         xbase::Dataset table;
         require(requests::openBankTable(table, s.folder, "A01", requests::BankTable::Requests), "the requests");
         // No request's OBJET contains this word, so the search must come back ok with no hits.
         // Its calls grow with the table, which is why this screen is flagged as a search.
         const auto found = requests::searchBank(table, "compressor");
         require(found.ok() && found->hits.empty(), "no hit");
       }},
      {"login person list first screen", false,
       [](Service& s) {
         // The login's list by name, its first screen, and the previous
         // user (the table's last person) sought by his number and picked.
         shell::TableLoginStore store(s.folder);
         auto list = shell::openPeople(store, true);
         require(list.ok(), "the people");
         xbase::Dataset& d = *list.value();
         Lookup combo(d, {{"L_NAME", "User", 60}});
         require(combo.model.rowCount() > 0, "a screen of people");
         const int row = combo.model.findValue("CLIENT_NUM", s.lastPerson);
         require(row >= 0, "the previous user");
         xbase::Row record(d.table());
         // Reads the picked row's whole record by the model's record number, so pickPerson gets
         // the person's full row.
         d.table().readRecord(combo.model.recnoAt(row), record);
         shell::AppState a;
         require(shell::pickPerson(a, store, shell::clientRowOf(d.table(), record)), "his pick");
         // pickPerson must have set NoClientChoisi to the last person's number.
         require(a.NoClientChoisi == s.lastPerson, "the previous user picked");
       }},
      // The window opens its table afresh, as at its first showing; the
      // index pages it read then are still good.
      {"people list shown again", false, peopleList, peopleList},
      {"workplace picker of a company", false, [](Service& s) { cardPicker(s, false); }},
      {"workgroup picker of a company", false, [](Service& s) { cardPicker(s, true); }},
      {"oldest request found newest first", false,
       [](Service& s) {
         // As the new-request window finds the request it saved, in the
         // order of NO_DESC; the oldest comes last there.
         xbase::Dataset d;
         // NO_DESC orders the requests newest first, so the oldest request, "000001", is found at
         // the end of that order.
         opened(d, s, "A01REQ", "NO_DESC");
         require(d.locate({"NO1"}, {number(1, 6)}), "the oldest request");
         Lookup grid(d, {{"NO1", "Number", 8}, {"OBJET", "Object", 40}});
         // With the dataset on the oldest request, the model must still find "000002".
         require(grid.model.findValue("NO1", number(2, 6)) >= 0, "the request after it");
         // findPrefix on column 0 with "000003" stands for a user typing that number, and must
         // find a row.
         require(grid.model.findPrefix(0, number(3, 6)) >= 0, "a request typed");
       }},
  };
  return all;
}

// Installs share as the standard environment only for the length of this call.
long callsOf(const Screen& screen, Service& service, xbase::ShareEnv& share) {
  const xbase::ScopedStandardEnv scope(&share);
  if (screen.prepare) {
    // Without the wait: it is not what is measured.
    const auto delay = share.delay();
    share.setDelay(std::chrono::microseconds(0));
    screen.prepare(service);
    share.setDelay(delay);
  }
  // Zeroes the count after prepare, so only run's calls are returned.
  share.reset();
  screen.run(service);
  return share.calls();
}

}  // namespace velm::share
