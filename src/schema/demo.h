#pragma once
// The practice databases: a made-up organisation with services, staff of
// every role, customer companies with workplaces and workgroups, people,
// suppliers, a few hundred requests in every state, planned and model
// requests, mail-log rows and Internet requests waiting for transfer, so that
// every window has something to show. Built from the same seeding as a real
// first run, then from the request rules, so the rows are ones the program
// itself could have written.
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "schema/seed.h"

namespace velm::schema {

// Every demo user, staff and requesters alike, logs in with this password.
inline constexpr const char* kDemoPassword = "DEMO";

struct DemoDatabase {
  CompanyCard card;
  SeedContext ctx;
  std::vector<std::pair<std::string, QString>> services;  // code, name
  // Every row in posting order: the card, the first-run seeding, the
  // services, then the demo content (per-service tables named code + suffix).
  std::vector<SeedRow> rows;
};

// Example `number` (1 or 2) in French or English, with requests dated up to
// `todayJulian`. The same arguments always give the same rows.
DemoDatabase demoDatabase(int number, bool french, std::int32_t todayJulian);

// The scrambled form a password is stored in.
std::string storedPassword(const QString& clear);

}  // namespace velm::schema
