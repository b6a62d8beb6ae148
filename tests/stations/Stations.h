#pragma once
// An organisation's day on one data folder on a share, in real processes:
// one station runs the bulk work (an Internet transfer whose newcomers share
// their company's telephone, the generation of planned requests, an import
// of companies) while others save new requests, edit requests and open the
// staff list through the rules their windows use. Each process reaches the
// folder through a ShareEnv that waits before every call (or the local disk
// as it is, at no delay), syncs its saves as the programs do, and reports
// what it did and how long it waited.
//
// The program that runs a day (a test or a benchmark) calls
// runStationIfAsked() first: started as a station, it does the station's
// work and exits.
#include <QString>
#include <QStringList>
#include <chrono>

namespace velm::stations {

struct Sizes {
  int transferRows = 600;        // newcomers transferred
  bool sharedTelephone = true;   // all of one new company and its telephone, else each his own
  int dueRequests = 10000;   // planned requests made due
  int companies = 1200;      // companies imported
  int requests = 2000;       // requests already in the table
  bool others = true;        // the four other stations beside the bulk work
  int transfers = 1;         // stations pressing the transfer at once over the same rows
  // The transfer, the generation and the import each on its own station,
  // at the same time, rather than one after the other on one.
  bool bulkAtOnce = false;
};

struct DayResult {
  QString problem;  // empty when every process ran and reported
  // Bulk work: rows written and the longest the request table's append or
  // index lock was held at a time; the same for the other tables it wrote
  // (the people and companies), and which.
  int transferred = 0, generated = 0, imported = 0;  // transferred: by all the transfers
  std::chrono::milliseconds longestHold{0}, longestOtherHold{0};
  QString otherHoldTable;
  std::chrono::milliseconds transferTime{0}, generationTime{0}, importTime{0};  // the longest transfer's
  // The other stations: their steps (the saves that went through), those
  // refused, and the longest a step waited (the step's whole time).
  int saves = 0, edits = 0, listings = 0, failures = 0;
  QString firstFailure;
  std::chrono::milliseconds longestSave{0}, longestEdit{0}, longestListing{0};
  // What the tables hold after the day, against what was done (of a day
  // stopped half-way: no newcomer's request twice, none dropped).
  QString lostOrTwice;
};

// Lays out a data folder for `sizes` in `folder` and runs the day on it,
// every call on the folder delayed by `delay` (none: the local disk, its
// files mapped as the programs map them). The stations are this very
// program started again with `stationArgs`. Bulk work still running after
// `bulkLimit` is stopped: `problem` says so, and the waits and holds seen
// until then are reported all the same.
DayResult runDay(const QString& folder, const Sizes& sizes, std::chrono::microseconds delay,
                 const QStringList& stationArgs, std::chrono::seconds bulkLimit = std::chrono::seconds(600));

// In a process started by runDay: the station's work, then exit. Returns
// when the process is not a station.
void runStationIfAsked();

}  // namespace velm::stations
