/*
 * Copies three xbase tables of a data folder into an SQLite file, then reads that file back
 * through a VFS wrapped around SQLite's default one. The wrapper counts each file or name
 * operation and sleeps a set delay before it. The constructor builds the file with plain
 * sqlite3_open, so the copying goes through the default VFS and is neither counted nor delayed.
 * Each query opens the file read-only through the wrapper, steps through its rows and closes it,
 * so a query's count includes its open, locks and close. The counter and delay are process-wide
 * atomics shared by every SqliteShare, so setDelay and reset on one affect all.
 */
#include "sqlite_share.h"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "schema/datafolder.h"
#include "xbase/field.h"
#include "xbase/table.h"

namespace velm::bench {

namespace {

// ---------------------------------------------------------------- the VFS

constexpr const char* kVfsName = "velm-share";

// Process-wide, shared by every open file and every SqliteShare instance.
std::atomic<long long> delayUs{0};
std::atomic<long> callCount{0};

void roundTrip() {
  ++callCount;
  if (const long long us = delayUs.load(); us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// SQLite allocates szOsFile bytes per file, and registerVfs sets that to this struct plus the
// default VFS's size. The inner file therefore sits in the bytes just after this struct, and
// `base` must come first for the cast from sqlite3_file*.
struct ShareFile {
  sqlite3_file base;
  sqlite3_file* real;  // the default VFS's file, right after this struct
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<ShareFile*>(f)->real; }

// Each file method from here to xCheckReservedLock counts a round trip, then forwards to the
// default VFS's method on the inner file.
int xClose(sqlite3_file* f) {
  roundTrip();
  return realOf(f)->pMethods->xClose(realOf(f));
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
  roundTrip();
  return realOf(f)->pMethods->xRead(realOf(f), p, n, at);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  roundTrip();
  return realOf(f)->pMethods->xWrite(realOf(f), p, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  roundTrip();
  return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  roundTrip();
  return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  roundTrip();
  return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int xLock(sqlite3_file* f, int level) {
  roundTrip();
  return realOf(f)->pMethods->xLock(realOf(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
  roundTrip();
  return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
  roundTrip();
  return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
// Answered by the process: no round trip.
int xFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }

// Version 1: no shared-memory calls, so SQLite keeps to the rollback
// journal, the mode a database on a network share must use.
const sqlite3_io_methods kMethods = {1,         xClose,       xRead,       xWrite,
                                     xTruncate, xSync,        xFileSize,   xLock,
                                     xUnlock,   xCheckReservedLock, xFileControl, xSectorSize,
                                     xDeviceCharacteristics, nullptr, nullptr, nullptr,
                                     nullptr,   nullptr,      nullptr};

// The default VFS, found once. Ours is registered as non-default, so this stays SQLite's own.
sqlite3_vfs* inner() {
  static sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  return vfs;
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  roundTrip();
  auto* s = reinterpret_cast<ShareFile*>(f);
  // The inner file goes into the bytes SQLite allocated after ShareFile, as sized in registerVfs.
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  const int rc = inner()->xOpen(inner(), name, s->real, flags, outFlags);
  // Without methods SQLite calls no xClose, on failure or not.
  s->base.pMethods = s->real->pMethods ? &kMethods : nullptr;
  return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  roundTrip();
  return inner()->xDelete(inner(), name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  roundTrip();
  return inner()->xAccess(inner(), name, flags, out);
}
// Path building, randomness, sleep, time and the last error are answered by the process, with no
// round trip.
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return inner()->xFullPathname(inner(), name, n, out);
}
int xRandomness(sqlite3_vfs*, int n, char* out) { return inner()->xRandomness(inner(), n, out); }
int xSleep(sqlite3_vfs*, int us) { return inner()->xSleep(inner(), us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return inner()->xCurrentTime(inner(), out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return inner()->xGetLastError(inner(), n, out); }

// The static initializer runs once, even under threads. If registration throws, initialization is
// not finished and the next call retries. The vfs object is static because SQLite keeps a pointer
// to it. Passing 0 as makeDflt keeps plain sqlite3_open on the default VFS. iVersion 1 leaves the
// later members unused.
void registerVfs() {
  static const bool done = [] {
    static sqlite3_vfs vfs{};
    vfs.iVersion = 1;
    vfs.szOsFile = static_cast<int>(sizeof(ShareFile)) + inner()->szOsFile;
    vfs.mxPathname = inner()->mxPathname;
    vfs.zName = kVfsName;
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) throw std::runtime_error("sqlite3: the share VFS");
    return true;
  }();
  (void)done;
}

// ---------------------------------------------------------------- statements

void check(sqlite3* db, int rc, const char* what) {
  // SQLITE_DONE and SQLITE_ROW count as success, so the same check serves prepare, exec and step.
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string("sqlite3: ") + what + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& sql) { check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str()); }

// Owns one prepared statement and finalizes it once; copying is deleted so no second finalize can
// happen.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr), sql.c_str());
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  bool step() {
    const int rc = sqlite3_step(stmt_);
    check(db_, rc, "step");
    return rc == SQLITE_ROW;
  }
  // Lets the one prepared insert run again for the next record; each loop rebinds every parameter.
  void reset() { sqlite3_reset(stmt_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Every record of the table (deleted ones left out) as a row of the SQLite
// table of the same name, every field as text.
void copyTable(sqlite3* db, const QString& folder, const std::string& name) {
  // Every column is TEXT, named after its field, and one prepared insert has a "?" per field. A
  // three-field table gives "INSERT INTO clients VALUES (?, ?, ?)".
  const auto t = xbase::Table::open(schema::fileIn(folder, name + ".dbf"));
  std::string create = "CREATE TABLE " + name + " (", insert = "INSERT INTO " + name + " VALUES (";
  for (int f = 0; f < t->fieldCount(); ++f) {
    create += (f ? ", " : "") + t->field(f).name + " TEXT";
    insert += f ? ", ?" : "?";
  }
  exec(db, create + ")");
  Statement add(db, insert + ")");
  for (xbase::Scanner s(*t); s.next();) {
    // A record whose first byte is '*' is a deleted one and is left out.
    if (s.record()[0] == '*') continue;
    for (int f = 0; f < t->fieldCount(); ++f) {
      // Trailing blanks are cut. SQLITE_TRANSIENT makes SQLite copy the bytes, since the view
      // points into the scanner's current record, which the next call to next() replaces.
      const std::string_view v = xbase::field::rtrim(s.view().raw(f));
      sqlite3_bind_text(add.get(), f + 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    add.step();
    add.reset();
  }
}

}  // namespace

SqliteShare::SqliteShare(const std::string& folder, const std::string& code, const std::string& path)
    : path_(path) {
  registerVfs();
  sqlite3* db = nullptr;
  // sqlite3_open can hand back a handle even when it fails, so it is closed before throwing.
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("sqlite3: cannot create " + path);
  }
  try {
    // All copies and indexes go into one transaction: a single commit rather than one per inserted
    // row.
    exec(db, "BEGIN");
    const QString dir = QString::fromStdString(folder);
    copyTable(db, dir, "clients");
    copyTable(db, dir, code + "REQ");
    copyTable(db, dir, "location");
    // The indexed expression is exactly the one peopleFirstScreen and peopleFrom sort and compare
    // by, so SQLite can answer them from the index.
    exec(db, "CREATE INDEX nom_pre ON clients (upper(L_NAME || F_NAME))");
    exec(db, "CREATE INDEX no_desc ON " + code + "REQ (NO1 DESC)");
    // Matches requestsOf: equality on CLIENT_NUM, then NO1 newest first.
    exec(db, "CREATE INDEX client_no ON " + code + "REQ (CLIENT_NUM, NO1 DESC)");
    exec(db, "CREATE INDEX comp_loc ON location (COMP_NUMB, NO_LOC)");
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  requests_ = code + "REQ";
}

SqliteShare::~SqliteShare() = default;

void SqliteShare::setDelay(std::chrono::microseconds delay) { delayUs = delay.count(); }
long SqliteShare::calls() const { return callCount.load(); }
void SqliteShare::reset() { callCount = 0; }

// Read-only through the share VFS, so this open and everything the query then does is counted and
// delayed.
sqlite3* SqliteShare::open() const {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, kVfsName) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("sqlite3: cannot open " + path_);
  }
  return db;
}

// Counts the rows by stepping through them all. The handle is closed whether the steps succeed or
// throw.
int SqliteShare::rowsOf(const std::string& sql, const std::string& bound) const {
  sqlite3* db = open();
  int n = 0;
  try {
    Statement s(db, sql);
    // An empty string is never bound, so ?1 stays NULL and a query comparing against it matches no
    // row.
    if (!bound.empty())
      sqlite3_bind_text(s.get(), 1, bound.data(), static_cast<int>(bound.size()), SQLITE_TRANSIENT);
    while (s.step()) ++n;
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return n;
}

// 64 rows stand for one screen here and in the other queries.
int SqliteShare::peopleFirstScreen() {
  return rowsOf("SELECT * FROM clients ORDER BY upper(L_NAME || F_NAME) LIMIT 64");
}

int SqliteShare::peopleFrom(const std::string& prefix) {
  return rowsOf("SELECT * FROM clients WHERE upper(L_NAME || F_NAME) >= upper(?1) ORDER BY upper(L_NAME || F_NAME) "
                "LIMIT 1",
                prefix);
}

int SqliteShare::requestsOf(const std::string& client) {
  return rowsOf("SELECT * FROM " + requests_ + " WHERE CLIENT_NUM = ?1 ORDER BY NO1 DESC LIMIT 64", client);
}

int SqliteShare::workplacesOf(const std::string& company) {
  return rowsOf("SELECT * FROM location WHERE COMP_NUMB = ?1 ORDER BY NO_LOC LIMIT 64", company);
}

}  // namespace velm::bench
