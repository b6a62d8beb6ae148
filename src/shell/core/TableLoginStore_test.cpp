#include "shell/core/TableLoginStore.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/vlmfonctions.h"
#include "schema/schema.h"
#include "shell/core/Login.h"
#include "xbase/cdx_index.h"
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
  EXPECT_TRUE(store.clients()[0].PASSWORD.trimmed().isEmpty());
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

}  // namespace
}  // namespace velm::shell
