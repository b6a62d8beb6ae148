#pragma once
// The login's rows read from and written to the tables of a data folder.
// Tables are opened shared for each call and closed again, as the windows
// open them when shown; but for the staff rows and the password hashes,
// which each pick and each OK read again: those tables stay open until
// release(), so that a read costs a lock and the rows, not an open (on a
// share some twenty round trips). A data folder made before password hashes
// existed gets its `passhash` table the first time a hash is stored.
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "shell/core/LoginStore.h"

namespace velm::xbase {
class Table;
}

namespace velm::shell {

class TableLoginStore : public LoginStore {
 public:
  // `cheminData`: the data folder (CheminData).
  explicit TableLoginStore(QString cheminData);
  ~TableLoginStore() override;

  std::vector<ClientRow> clients() override;
  std::unique_ptr<xbase::Dataset> people(const QString& tag) override;
  std::vector<StatusRow> statusRows() override;
  std::optional<EnregistRow> enregist() override;
  std::optional<QByteArray> passwordHash(const QString& clientNum) override;
  void setPasswordHash(const QString& clientNum, const QByteArray& hash) override;
  void markPasswordHashed(const QString& clientNum) override;
  void release() override;

  // The file of a table of the folder (found case-insensitively), or empty.
  QString tablePath(const QString& name) const;

 private:
  // The table `name` of the folder, opened at its first use and held until
  // release() or until its name leads to another file (or none); null while
  // the folder has none.
  xbase::Table* held(const char* name);

  QString folder_;
  std::map<std::string, std::unique_ptr<xbase::Table>> held_;
};

}  // namespace velm::shell
