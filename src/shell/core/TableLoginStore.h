#pragma once
// The login's rows read from and written to the tables of a data folder.
// Tables are opened shared for each call and closed again, as the windows
// open them when shown. A data folder made before password hashes existed
// gets its `passhash` table the first time a hash is stored.
#include <QString>

#include "shell/core/LoginStore.h"

namespace velm::shell {

class TableLoginStore : public LoginStore {
 public:
  // `cheminData`: the data folder (CheminData).
  explicit TableLoginStore(QString cheminData);

  std::vector<ClientRow> clients() override;
  std::unique_ptr<xbase::Dataset> people(const QString& tag) override;
  std::vector<StatusRow> statusRows() override;
  std::optional<EnregistRow> enregist() override;
  std::optional<QByteArray> passwordHash(const QString& clientNum) override;
  void setPasswordHash(const QString& clientNum, const QByteArray& hash) override;
  void markPasswordHashed(const QString& clientNum) override;

  // The file of a table of the folder (found case-insensitively), or empty.
  QString tablePath(const QString& name) const;

 private:
  QString folder_;
};

}  // namespace velm::shell
