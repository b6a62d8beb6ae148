#pragma once
// What the login reads and writes of the data folder, as plain rows: the
// people of `clients`, the staff rows of `statusem`, the organisation's card
// `enregist` and the password hashes of `passhash`. The login rules work over
// this interface; TableLoginStore binds it to the tables of a data folder
// (tests hold rows in testing/MemoryLoginStore.h).
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace velm::xbase {
class Dataset;
}

namespace velm::shell {

// Character values right-trimmed, as the windows read them.
struct ClientRow {
  QString CLIENT_NUM, F_NAME, L_NAME, EMAIL, COMPAGNY, COMP_NUMB, PHONE_OFFI, PHONE_EXT;
  QByteArray PASSWORD;  // scrambled bytes as stored (cp1252)
};

struct StatusRow {
  QString CLIENT_NUM, STATUS, SERVICE_NU, SERVICE_NA, L_NAME, F_NAME, COMPAGNY, NUMB_COM, CODE_SERV;
};

struct EnregistRow {
  QString COMPAGNY, ADRESS, CITY, VER_DATA;
};

// What `clients.PASSWORD` holds once a person's password lives in `passhash`
// (his hash, or an empty one for "no password"). It is no password, and no
// scrambled password can take its value: scrambling stops at a zero byte. So
// a marked person without a hash row has lost his hash, while an empty
// PASSWORD without one is an account that never had a password.
inline const QByteArray kPasswordInHashTable = QByteArray("\0passhash", 9);

class LoginStore {
 public:
  virtual ~LoginStore() = default;
  // Rows in physical order, deleted rows left out.
  virtual std::vector<ClientRow> clients() = 0;
  // The people as the login lists them: an open dataset over `clients` in
  // the order of `tag` (NOM_PRE or COMP_FNAME), deleted rows hidden, at its
  // first row. A list reads from it the rows it shows and no more.
  virtual std::unique_ptr<xbase::Dataset> people(const QString& tag) = 0;
  virtual std::vector<StatusRow> statusRows() = 0;
  // The card's one row; nullopt when the table is empty.
  virtual std::optional<EnregistRow> enregist() = 0;

  // The argon2id hash string of a person, nullopt when none is stored.
  virtual std::optional<QByteArray> passwordHash(const QString& clientNum) = 0;
  // Stores (adds or replaces) a person's hash; an empty hash: he has no password.
  virtual void setPasswordHash(const QString& clientNum, const QByteArray& hash) = 0;
  // Puts the mark of a password kept in `passhash` (kPasswordInHashTable)
  // in `clients.PASSWORD` of a person, in place of what it held.
  virtual void markPasswordHashed(const QString& clientNum) = 0;
  // Lets go of whatever the store holds open between calls (the login
  // window hidden, or its folder left).
  virtual void release() {}
};

}  // namespace velm::shell
