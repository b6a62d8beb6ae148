#include "testing/MemoryLoginStore.h"

namespace velm::testing {

std::optional<QByteArray> MemoryLoginStore::passwordHash(const QString& clientNum) {
  auto it = hashes.find(clientNum);
  if (it == hashes.end()) return std::nullopt;
  return it->second;
}

void MemoryLoginStore::setPasswordHash(const QString& clientNum, const QByteArray& hash) {
  hashes[clientNum] = hash;
}

void MemoryLoginStore::markPasswordHashed(const QString& clientNum) {
  for (shell::ClientRow& r : clientRows)
    if (r.CLIENT_NUM == clientNum) r.PASSWORD = shell::kPasswordInHashTable;
}

}  // namespace velm::testing
