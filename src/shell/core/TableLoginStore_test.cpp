#include "shell/core/TableLoginStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <QTemporaryDir>

#include "platform/vlmfonctions.h"
#include "schema/schema.h"
#include "shell/core/Login.h"
#include "xbase/cdx_index.h"
#include "xbase/share_env.h"
#include "xbase/table.h"

namespace velm::shell {
namespace {

using xbase::Table;

std::unique_ptr<Table> makeTable(const QString& folder, const char* name) {
  std::vector<xbase::FieldDef> fields;
  for (const auto& f : schema::findTable(name)->fields)
    fields.emplace_back(f.name, f.type, f.width, f.decimals);
  return Table::create(folder + "/" + name + ".dbf", fields);
}

void put(Table& t, xbase::Row& r, const char* field, const QString& value) {
  r.setText(t.requireField(field), value);
}

TEST(TableLoginStore, ReadsRowsAndMigratesAPassword) {
  QTemporaryDir dir;
  {
    auto t = makeTable(dir.path(), "clients");
    xbase::Row r(*t);
    put(*t, r, "CLIENT_NUM", "00000006");
    put(*t, r, "L_NAME", "Boss");
    put(*t, r, "F_NAME", QString::fromUtf8("Béa"));
    r.setBytes(
        t->requireField("PASSWORD"),
        platform::CrypteChaine(platform::NettoieChaine(QByteArray("BRAVO")), "KTVBWX731").toStdString());
    t->append(r);
    xbase::Row gone(*t);
    put(*t, gone, "CLIENT_NUM", "00000099");
    gone.setDeleted(true);
    t->append(gone);
    t->close();
  }
  {
    auto t = makeTable(dir.path(), "statusem");
    xbase::Row r(*t);
    put(*t, r, "CLIENT_NUM", "00000006");
    put(*t, r, "STATUS", "D");
    put(*t, r, "CODE_SERV", "A01");
    t->append(r);
    t->close();
  }
  {
    auto t = makeTable(dir.path(), "enregist");
    xbase::Row r(*t);
    put(*t, r, "COMPAGNY", "Org");
    put(*t, r, "VER_DATA", "DB2");
    t->append(r);
    t->close();
  }

  TableLoginStore store(dir.path() + "/");
  const auto clients = store.clients();
  ASSERT_EQ(clients.size(), 1u);  // the deleted row is left out
  EXPECT_EQ(clients[0].F_NAME, QString::fromUtf8("Béa"));
  ASSERT_EQ(store.statusRows().size(), 1u);
  EXPECT_EQ(store.statusRows()[0].STATUS, "D");
  ASSERT_TRUE(store.enregist());
  EXPECT_EQ(store.enregist()->VER_DATA, "DB2");
  EXPECT_FALSE(store.passwordHash("00000006"));

  // A folder without the hash table gets one with the first migrated password.
  AppState s;
  pickName(s, clients[0], store.statusRows());
  ASSERT_EQ(checkPassword(store, clients[0], "bravo"), PasswordCheck::AcceptedAndMigrated);
  EXPECT_TRUE(QFileInfo::exists(store.tablePath("passhash")));
  EXPECT_TRUE(marksPasswordInHashTable(store.clients()[0].PASSWORD));
  ASSERT_TRUE(store.passwordHash("00000006"));
  EXPECT_TRUE(store.passwordHash("00000006")->startsWith("$argon2id$"));

  const ClientRow now = store.clients()[0];
  EXPECT_EQ(checkPassword(store, now, "BRAVO"), PasswordCheck::Accepted);
  EXPECT_EQ(checkPassword(store, now, ""), PasswordCheck::Refused);

  // Replacing a hash rewrites the person's row.
  store.setPasswordHash("00000006", hashPassword("CHARLIE"));
  EXPECT_EQ(checkPassword(store, now, "charlie"), PasswordCheck::Accepted);
  store.setPasswordHash("00000007", hashPassword("ECHO"));
  auto hashes = Table::open(store.tablePath("passhash"));
  EXPECT_EQ(hashes->recordCount(), 2u);
  // Its index came with it and follows every write.
  auto* index = xbase::StructuralIndex::of(*hashes);
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->tag("CLI_NU"));
  EXPECT_EQ(index->check(*hashes), "");
}

// Every byte of the files of a folder, by file name.
std::map<QString, QByteArray> filesOf(const QString& folder) {
  std::map<QString, QByteArray> out;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
    QFile file(f.filePath());
    if (file.open(QIODevice::ReadOnly)) out[f.fileName()] = file.readAll();
  }
  return out;
}

// A data folder as the program keeps it (tables with their structural
// indexes), where Boss still has his scrambled password and a director's row.
struct SeededFolder : ::testing::Test {
  void SetUp() override {
    folder = dir.path() + "/";
    for (const char* name : {"clients", "statusem"}) {
      auto t = makeTable(folder, name);
      xbase::StructuralIndex::create(*t, schema::findTable(name)->tags);
      t->close();
    }
    auto clients = Table::open(folder + "clients.dbf");
    xbase::Row r(*clients);
    put(*clients, r, "CLIENT_NUM", "00000006");
    put(*clients, r, "L_NAME", "Boss");
    r.setBytes(clients->requireField("PASSWORD"), scrambledBravo.toStdString());
    clients->append(r);
    clients->close();
    auto status = Table::open(folder + "statusem.dbf");
    for (int i = 0; i < 40; ++i) {
      xbase::Row s(*status);
      put(*status, s, "CLIENT_NUM", QStringLiteral("%1").arg(100 + i, 8, 10, QChar('0')));
      put(*status, s, "STATUS", "E");
      put(*status, s, "CODE_SERV", "A01");
      status->append(s);
    }
    xbase::Row boss(*status);
    put(*status, boss, "CLIENT_NUM", "00000006");
    put(*status, boss, "STATUS", "D");
    put(*status, boss, "CODE_SERV", "A01");
    status->append(boss);
    status->close();
  }
  const QByteArray scrambledBravo =
      platform::CrypteChaine(platform::NettoieChaine(QByteArray("BRAVO")), "KTVBWX731");
  QTemporaryDir dir;
  QString folder;
};

// The login's list: the table in the order of the tag asked for, deleted
// people left out, each row whole; a folder without the table lists nobody.
TEST_F(SeededFolder, ThePeopleListedInTagOrderWithoutTheDeleted) {
  {
    auto clients = Table::open(folder + "clients.dbf");
    const std::tuple<const char*, const char*, const char*, bool> rows[] = {
        {"00000007", "Ahlers", "Zeta Corp", false}, {"00000008", "Zorn", "Acme", false},
        {"00000009", "Adams", "Acme", true}};
    for (const auto& [num, last, company, deleted] : rows) {
      xbase::Row r(*clients);
      put(*clients, r, "CLIENT_NUM", num);
      put(*clients, r, "L_NAME", last);
      put(*clients, r, "COMPAGNY", company);
      r.setDeleted(deleted);
      clients->append(r);
    }
  }
  TableLoginStore store(folder);
  const std::pair<const char*, QStringList> orders[] = {
      {"NOM_PRE", {"00000007", "00000006", "00000008"}}, {"COMP_FNAME", {"00000006", "00000008", "00000007"}}};
  for (const auto& [tag, numbers] : orders) {
    SCOPED_TRACE(tag);
    auto list = store.people(tag);
    QStringList listed;
    for (; !list->eof(); list->next()) listed << list->text("CLIENT_NUM").trimmed();
    EXPECT_EQ(listed, numbers);
  }
  auto list = store.people("NOM_PRE");
  list->next();
  const ClientRow boss = clientRowOf(list->table(), list->current());
  EXPECT_EQ(boss.L_NAME, "Boss");
  EXPECT_TRUE(boss.PASSWORD.startsWith(scrambledBravo));

  QTemporaryDir empty;
  auto none = TableLoginStore(empty.path() + "/").people("NOM_PRE");
  ASSERT_TRUE(none && none->isOpen());
  EXPECT_TRUE(none->isEmpty());
}

TEST_F(SeededFolder, AMigratedPasswordStaysInNoOtherFileAndLeavesNoStrayJournal) {
  TableLoginStore store(folder);
  ASSERT_EQ(checkPassword(store, store.clients()[0], "bravo"), PasswordCheck::AcceptedAndMigrated);
  // A second change of the hash: its first value is no longer anywhere.
  const QByteArray first = *store.passwordHash("00000006");
  store.setPasswordHash("00000006", hashPassword("CHARLIE"));
  const QByteArray second = *store.passwordHash("00000006");

  const auto files = filesOf(folder);
  QStringList names;
  for (const auto& [name, bytes] : files) {
    names << name;
    EXPECT_FALSE(bytes.contains(scrambledBravo)) << name.toStdString();
    EXPECT_FALSE(bytes.contains(first)) << name.toStdString();
    if (!name.startsWith("passhash.")) {
      EXPECT_FALSE(bytes.contains(second)) << name.toStdString();
    }
  }
  // Each journal belongs to a table that is there.
  for (const QString& name : names) {
    if (name.endsWith(".cdx-journal")) {
      EXPECT_TRUE(names.contains(name.chopped(QString(".cdx-journal").size()) + ".dbf")) << name.toStdString();
    }
  }
  EXPECT_TRUE(names.contains("passhash.dbf"));
  EXPECT_EQ(checkPassword(store, store.clients()[0], "charlie"), PasswordCheck::Accepted);
}

TEST_F(SeededFolder, AHashRowLostOrDeletedIsNotAnEmptyPassword) {
  TableLoginStore store(folder);
  ASSERT_EQ(checkPassword(store, store.clients()[0], "bravo"), PasswordCheck::AcceptedAndMigrated);
  {
    // Its row marked deleted, as a tool would.
    auto t = Table::open(store.tablePath("passhash"));
    t->setDeleted(1, true);
  }
  const ClientRow boss = store.clients()[0];
  for (const char* typed : {"", "bravo"}) EXPECT_EQ(checkPassword(store, boss, typed), PasswordCheck::HashLost);
  for (const char* ext : {".dbf", ".cdx", ".cdx-journal"}) QFile::remove(folder + "passhash" + ext);
  for (const char* typed : {"", "bravo"}) EXPECT_EQ(checkPassword(store, boss, typed), PasswordCheck::HashLost);
  EXPECT_FALSE(store.passwordHash("00000006"));  // nothing stored meanwhile
  EXPECT_FALSE(QFileInfo::exists(folder + "passhash.dbf"));
}

TEST_F(SeededFolder, ACutRolesTableIsAnErrorNotAnEmptyOne) {
  TableLoginStore store(folder);
  ASSERT_EQ(store.statusRows().size(), 41u);
  QFile f(folder + "statusem.dbf");
  ASSERT_TRUE(f.resize(f.size() / 2));
  EXPECT_THROW(store.statusRows(), xbase::Error);
}

// The staff rows and the hashes, read again at each pick and each OK, come
// from tables held open: read again for a lock and the rows on a share, as
// they are now, until release() lets the tables go or their files go.
TEST_F(SeededFolder, TheTablesEachPickReadsStayOpenUntilReleased) {
  xbase::ShareEnv share;
  const xbase::ScopedStandardEnv counted(&share);
  TableLoginStore store(folder);
  ASSERT_EQ(checkPassword(store, store.clients()[0], "bravo"), PasswordCheck::AcceptedAndMigrated);
  ASSERT_EQ(store.statusRows().size(), 41u);
  ASSERT_TRUE(store.passwordHash("00000006"));
  share.reset();
  EXPECT_EQ(store.statusRows().size(), 41u);
  EXPECT_TRUE(store.passwordHash("00000006"));
  EXPECT_LE(share.calls(), 16) << "each a look at its name, a lock and its rows; no open";
  // Another station's new staff row, and a hash changed by another handle.
  {
    auto other = Table::open(folder + "statusem.dbf");
    xbase::Row r(*other);
    put(*other, r, "CLIENT_NUM", "00000200");
    put(*other, r, "STATUS", "E");
    other->append(r);
  }
  TableLoginStore(folder).setPasswordHash("00000006", hashPassword("CHARLIE"));
  EXPECT_EQ(store.statusRows().size(), 42u);
  EXPECT_EQ(checkPassword(store, store.clients()[0], "charlie"), PasswordCheck::Accepted);
  // Removed, or let go and removed, a table has no rows left.
  for (const char* ext : {".dbf", ".cdx", ".cdx-journal"}) QFile::remove(folder + "statusem" + ext);
  EXPECT_TRUE(store.statusRows().empty());
  store.release();
  for (const char* ext : {".dbf", ".cdx", ".cdx-journal"}) QFile::remove(folder + "passhash" + ext);
  EXPECT_FALSE(store.passwordHash("00000006"));
}

}  // namespace
}  // namespace velm::shell
