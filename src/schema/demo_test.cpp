/*
 * Checks that every demo variant (example 1 or 2, French or English) is internally consistent, and
 * that demo clients store a scrambled password. Each row's table name is resolved to a definition,
 * either a shared table or a service's own one built on the fly, and its values are checked
 * against that definition's fields and widths. Numbered keys must be unique. Request rows are read
 * through RowView with the request-rule helpers so that their state, assignment and execution date
 * agree.
 */
#include "schema/demo.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "schema/RequestRules.h"
#include "schema/schema.h"

namespace velm::schema {
namespace {

const std::int32_t kToday = xbase::julianDay(2025, 6, 16);

// The definition a demo row is written to: a shared table or a service's own.
const TableDef* definitionOfDemoRow(const std::string& table, std::vector<TableDef>& own) {
  // Shared tables come first. Otherwise a name longer than three characters whose last three match
  // a service suffix is taken as that service's own table, with the leading part as the service
  // code. The returned pointer points into `own`.
  if (const TableDef* t = findTable(table)) return t;
  for (ServiceTable k : {ServiceTable::Requests, ServiceTable::Schedules, ServiceTable::Models})
    if (table.size() > 3 && table.substr(table.size() - 3) == suffix(k)) {
      own.push_back(serviceTable(table.substr(0, table.size() - 3), k, TagSet::ClosePath));
      return &own.back();
    }
  return nullptr;
}

// The key the program numbers in each table: never given twice.
std::string uniqueKey(const std::string& table) {
  static const std::map<std::string, std::string> keys = {
      {"clients", "CLIENT_NUM"}, {"comp_cli", "CUST_NUM"},   {"supplier", "SUP_NUM"},
      {"email", "NO_EMAIL"},     {"location", "LOC_NO_AUT"}, {"departe", "DEP_NO_AUT"}};
  if (auto it = keys.find(table); it != keys.end()) return it->second;
  // A six-character name that is no shared table is taken to be a service's own table, numbered by
  // NO1. An empty result means the table's keys are not checked for duplicates.
  if (table.size() == 6 && findTable(table) == nullptr) return "NO1";  // a service's own table
  return "";
}

// A read-only adapter, so the RequestRow helpers (number, text, moment) can read a seed row. set
// discards writes. It holds a reference, so the SeedRow must outlive it.
class RowView : public RequestRow {
 public:
  explicit RowView(const SeedRow& r) : r_(r) {}
  xbase::Value get(std::string_view f) const override { return valueOf(r_, std::string(f)); }
  void set(std::string_view, const xbase::Value&) override {}

 private:
  const SeedRow& r_;
};

TEST(Demo, EveryVariantIsConsistent) {
  for (int number : {1, 2}) {
    for (bool french : {false, true}) {
      SCOPED_TRACE(testing::Message() << number << (french ? " FR" : " EN"));
      DemoDatabase db = demoDatabase(number, french, kToday);
      std::vector<TableDef> own;
      own.reserve(64);
      std::map<std::string, std::set<std::string>> keys;  // table -> NO1 / CLIENT_NUM / SUP_NUM
      std::map<std::string, std::map<int, int>> states;
      std::set<std::string> clients;
      int requests = 0;
      for (const auto& r : db.rows) {
        const TableDef* def = definitionOfDemoRow(r.table, own);
        ASSERT_NE(def, nullptr) << r.table;
        for (const auto& [name, v] : r.values) {
          const FieldDef* f = def->field(name);
          ASSERT_NE(f, nullptr) << r.table << "." << name;
          if (v.type == xbase::Type::Character && f->type == 'C') {
            EXPECT_LE(int(v.text.size()), f->width) << r.table << "." << name;
          }
        }
        const std::string key = uniqueKey(r.table);
        if (!key.empty()) {
          std::string v = valueOf(r, key).text;
          EXPECT_TRUE(keys[r.table].insert(v).second) << r.table << " " << key << " " << v << " twice";
        }
        if (r.table == "clients") clients.insert(valueOf(r, "CLIENT_NUM").text);
        // Works only because rows come in posting order: a statusem row's client must already have
        // been seen.
        if (r.table == "statusem") {
          EXPECT_TRUE(clients.count(valueOf(r, "CLIENT_NUM").text));
        }
        if (r.table.ends_with("REQ")) {
          ++requests;
          RowView row(r);
          int st = int(row.number("SEE_REQ"));
          states[r.table][st]++;
          bool emp = !row.text("ASSIGN_L_N").empty(), sup = !row.text("SUPPLI_NUM").empty();
          EXPECT_FALSE(emp && sup);
          // State 7 must hold exactly when DATE_EXEC is finished, and state 5 requires an employee
          // or a supplier.
          EXPECT_EQ(st == 7, isFinished(row.moment("DATE_EXEC"))) << row.text("NO1");
          if (st == 5) {
            EXPECT_TRUE(emp || sup) << row.text("NO1");
          }
          EXPECT_EQ(requestCode(row.text("CODE_SERV"), row.text("NO1")).size(), 9u);
        }
      }
      EXPECT_GE(requests, 300);
      // Three services each give one request table, and every table must hold at least one request
      // in states 1, 3, 5 and 7.
      ASSERT_EQ(states.size(), 3u);
      for (const auto& [table, byState] : states)
        for (int st : {1, 3, 5, 7})
          EXPECT_GT(byState.count(st) ? byState.at(st) : 0, 0) << table << " " << st;
      EXPECT_EQ(keys["clients"].size(), 41u);
      EXPECT_EQ(db.services.size(), 3u);
      // Building again with the same arguments must give the same number of rows.
      EXPECT_EQ(demoDatabase(number, french, kToday).rows.size(), db.rows.size());
    }
  }
}

TEST(Demo, PasswordsAreStoredScrambled) {
  std::string stored = storedPassword(kDemoPassword);
  EXPECT_NE(stored, kDemoPassword);
  // The stored form ignores case, so "demo" and "DEMO" store alike.
  EXPECT_EQ(storedPassword("demo"), stored);  // typed in any case
  DemoDatabase db = demoDatabase(1, false, kToday);
  int withPassword = 0;
  for (const auto& r : db.rows)
    if (r.table == "clients" && valueOf(r, "PASSWORD").text == stored) ++withPassword;
  EXPECT_EQ(withPassword, 41);
}

}  // namespace
}  // namespace velm::schema
