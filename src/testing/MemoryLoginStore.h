#pragma once
// The login's rows held in memory, for the rules' tests.
#include <map>

#include "shell/core/LoginStore.h"

namespace velm::testing {

class MemoryLoginStore : public shell::LoginStore {
 public:
  std::vector<shell::ClientRow> clientRows;
  std::vector<shell::StatusRow> statusTable;
  std::optional<shell::EnregistRow> card;
  std::map<QString, QByteArray> hashes;

  std::vector<shell::ClientRow> clients() override { return clientRows; }
  // The rows in a table in memory with the index tags of `clients`.
  std::unique_ptr<xbase::Dataset> people(const QString& tag) override;
  std::vector<shell::StatusRow> statusRows() override { return statusTable; }
  std::optional<shell::EnregistRow> enregist() override { return card; }
  std::optional<QByteArray> passwordHash(const QString& clientNum) override;
  void setPasswordHash(const QString& clientNum, const QByteArray& hash) override;
  void markPasswordHashed(const QString& clientNum) override;
};

}  // namespace velm::testing
