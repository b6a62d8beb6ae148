#pragma once
// The suites turn syncing off in their main (VELM_SYNC_WRITES=0); a test of
// what a power cut leaves sets it as it needs for its scope: the product's
// default (synced) or the shared settings' SyncWrites =0.
#include <QByteArray>
#include <QtGlobal>

namespace velm::testing {

class ScopedSyncWrites {
 public:
  explicit ScopedSyncWrites(bool sync) : saved_(qgetenv("VELM_SYNC_WRITES")) {
    if (sync)
      qunsetenv("VELM_SYNC_WRITES");
    else
      qputenv("VELM_SYNC_WRITES", "0");
  }
  ~ScopedSyncWrites() {
    if (saved_.isNull())
      qunsetenv("VELM_SYNC_WRITES");
    else
      qputenv("VELM_SYNC_WRITES", saved_);
  }
  ScopedSyncWrites(const ScopedSyncWrites&) = delete;
  ScopedSyncWrites& operator=(const ScopedSyncWrites&) = delete;

 private:
  QByteArray saved_;
};

}  // namespace velm::testing
