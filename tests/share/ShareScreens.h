#pragma once
// The screens of a working day on a data folder that is a network share:
// each is what its window reads and writes, through the rules the window
// calls, counted (and delayed) by a ShareEnv installed for the process. The
// call-count test and bench/share_bench both go through these.
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/share_env.h"

namespace velm::share {

struct Windows;

// A service "A01" of `requests` requests among `people` people, written in
// bulk, with a company for every ten people, as many workplaces, workgroups
// and external suppliers, and a dozen staff. The newest request's requester
// is the last person of `clients`, the one before it the first.
struct Service {
  Service(int people, int requests);
  ~Service();
  QTemporaryDir dir;
  QString folder;  // ends with "/"
  int people, requests;
  QString firstPerson, lastPerson;  // CLIENT_NUM
  QString requestOfFirst, requestOfLast;  // NO1
  // What the windows of a running program hold open between showings (the
  // staff list's requests, the staff detail's tables and lookups), made by
  // a screen's `prepare`.
  std::unique_ptr<Windows> windows;
};

struct Screen {
  const char* name;
  // Searches read what they search: their calls grow with the table, in
  // blocks; every other screen costs the same calls at any size.
  bool search = false;
  std::function<void(Service&)> run;
  // What the program did before the screen (windows made, tables they keep
  // open): run first, not counted.
  std::function<void(Service&)> prepare = {};
};

// Every screen, in the order of a day's work. Each throws the engine's
// error or std::runtime_error when it does not come out as its window
// would show it.
const std::vector<Screen>& screens();

// The calls `screen` makes on `service` through `share` (installed as the
// standard Env for the run).
long callsOf(const Screen& screen, Service& service, xbase::ShareEnv& share);

}  // namespace velm::share
