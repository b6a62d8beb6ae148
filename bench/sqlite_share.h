#pragma once
// The same rows in an SQLite file, read through the same delay as the share
// Env: a VFS over SQLite's default one that counts every call on a file or
// a name (open, close, read, write, truncate, sync, size, lock, unlock, the
// reserved-lock check, delete, access) and waits the delay before it. Used
// by share_bench to set the tables' screens beside SQLite's.
#include <chrono>
#include <string>

struct sqlite3;

namespace velm::bench {

class SqliteShare {
 public:
  // Copies the tables `clients`, `location` and `<code>REQ` of the data
  // folder `folder` into the SQLite file `path`, every field as text
  // (trailing blanks cut), with indexes over the people's names, the
  // requests' numbers (alone and after the requester's) and the workplaces'
  // numbers after their company's.
  SqliteShare(const std::string& folder, const std::string& code, const std::string& path);
  ~SqliteShare();
  SqliteShare(const SqliteShare&) = delete;
  SqliteShare& operator=(const SqliteShare&) = delete;

  void setDelay(std::chrono::microseconds delay);
  long calls() const;
  void reset();

  // Each opens the file as a screen opens its tables, runs its query and
  // closes it. The first screen of the people list by name (64 rows).
  int peopleFirstScreen();
  // The first person whose name starts at `prefix` (a lookup's key typed).
  int peopleFrom(const std::string& prefix);
  // The first screen of a requester's requests, the newest first.
  int requestsOf(const std::string& client);
  // The first screen of a company's workplaces by number.
  int workplacesOf(const std::string& company);

 private:
  sqlite3* open() const;
  // The rows `sql` gives, `bound` (when not empty) its parameter ?1.
  int rowsOf(const std::string& sql, const std::string& bound = {}) const;
  std::string path_;
  std::string requests_;  // the requests' table
};

}  // namespace velm::bench
