#include "shell/core/TableLoginStore.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "platform/cp1252.h"
#include "platform/paths.h"
#include "schema/schema.h"
#include "shell/core/Login.h"
#include "xbase/cdx_index.h"
#include "xbase/dataset.h"
#include "xbase/fieldtext.h"
#include "xbase/tag_ordering.h"
#include "xbase/table.h"

namespace velm::shell {

using xbase::RowView;
using xbase::Scanner;
using xbase::Table;
using xbase::textOrEmpty;

namespace {

constexpr char kHashTable[] = "passhash";

// The table at `path`; null when there is none (its open says so: no
// probe of the name first, a round trip on a share).
std::unique_ptr<Table> openIfThere(const QString& path) {
  if (path.isEmpty()) return nullptr;
  try {
    return Table::open(path);
  } catch (const xbase::Error& e) {
    if (e.code() == xbase::ErrorCode::NotFound) return nullptr;
    throw;
  }
}

// Visits the live rows of a table; a missing table has none. Under the
// index's read lock, as a dataset reads: a change another station is making
// is seen whole or not at all, and one left half-done by a dead writer is
// put back first, on a table held open as on one just opened.
template <class F>
void eachRow(Table* t, F&& f) {
  if (!t) return;
  xbase::IndexReadLock lock(*t);
  Scanner sc(*t);
  while (sc.next()) {
    const RowView row = sc.view();
    if (!row.deleted()) f(*t, row);
  }
  // A table cut since it was opened is as damaged as one an open refuses.
  sc.requireWhole();
}

template <class F>
void eachRow(const QString& path, F&& f) {
  eachRow(openIfThere(path).get(), std::forward<F>(f));
}

bool sameKey(const QString& stored, const QString& wanted) { return stored == wanted && !wanted.isEmpty(); }

// The live rows whose CLIENT_NUM is `clientNum`, in record order, read into
// `row` one after the other: the index names them, the table is not read.
template <class F>
bool eachRowOf(Table& t, const QString& clientNum, xbase::Row& row, F&& f) {
  if (clientNum.isEmpty()) return false;
  const int key = t.requireField("CLIENT_NUM");
  for (std::uint32_t r : xbase::recordsHolding(t, key, cp1252::fromUnicodeStd(clientNum))) {
    t.readRecord(r, row);
    if (!row.deleted() && sameKey(row.text(key), clientNum) && f(r)) return true;
  }
  return false;
}

// Rewrites the first live row whose CLIENT_NUM is `clientNum`; false when
// there is none.
bool updateRow(Table& t, const QString& clientNum, const std::function<void(xbase::Row&)>& change) {
  const int key = t.requireField("CLIENT_NUM");
  xbase::Row row(t);
  return eachRowOf(t, clientNum, row, [&](std::uint32_t r) {
    t.lockRecord(r);
    try {
      t.readRecord(r, row);  // as it is now that it is locked
      if (row.deleted() || !sameKey(row.text(key), clientNum)) {
        t.unlockRecord(r);
        return false;
      }
      change(row);
      t.update(r, row);
    } catch (...) {
      t.unlockRecord(r);
      throw;
    }
    t.unlockRecord(r);
    return true;
  });
}

}  // namespace

QString TableLoginStore::tablePath(const QString& name) const {
  // The data folder's tables keep their names: found once per process.
  auto p = platform::resolveKnownPath(folder_, QString(name + ".dbf"));
  return p ? *p : QString();
}

std::vector<ClientRow> TableLoginStore::clients() {
  std::vector<ClientRow> rows;
  eachRow(tablePath("clients"), [&](const Table& t, const RowView& r) { rows.push_back(clientRowOf(t, r)); });
  return rows;
}

std::unique_ptr<xbase::Dataset> TableLoginStore::people(const QString& tag) {
  // A folder without the table has nobody to list (found once per process).
  if (!platform::findEntry(folder_, QStringLiteral("clients.dbf"))) return noPeople();
  auto list = std::make_unique<xbase::Dataset>();
  list->setDatabasePath(folder_);
  list->setTableName(QStringLiteral("clients"));
  list->open();
  list->setIndexTag(tag);
  return list;
}

Table* TableLoginStore::held(const char* name) {
  const auto at = held_.find(name);
  if (at != held_.end()) {
    // Still the file its name leads to (two calls, not an open's twenty):
    // a table removed or put in anew since is not read from the old file.
    Table& t = *at->second;
    if (t.file().namedBy(t.path())) return &t;
    held_.erase(at);
  }
  auto t = openIfThere(tablePath(QString::fromLatin1(name)));
  if (!t) return nullptr;
  return held_.emplace(name, std::move(t)).first->second.get();
}

void TableLoginStore::release() { held_.clear(); }

std::vector<StatusRow> TableLoginStore::statusRows() {
  std::vector<StatusRow> rows;
  eachRow(held("statusem"), [&](const Table&, const RowView& r) {
    StatusRow s;
    s.CLIENT_NUM = textOrEmpty(r, "CLIENT_NUM");
    s.STATUS = textOrEmpty(r, "STATUS");
    s.SERVICE_NU = textOrEmpty(r, "SERVICE_NU");
    s.SERVICE_NA = textOrEmpty(r, "SERVICE_NA");
    s.L_NAME = textOrEmpty(r, "L_NAME");
    s.F_NAME = textOrEmpty(r, "F_NAME");
    s.COMPAGNY = textOrEmpty(r, "COMPAGNY");
    s.NUMB_COM = textOrEmpty(r, "NUMB_COM");
    s.CODE_SERV = textOrEmpty(r, "CODE_SERV");
    rows.push_back(std::move(s));
  });
  return rows;
}

std::optional<EnregistRow> TableLoginStore::enregist() {
  std::optional<EnregistRow> card;
  eachRow(tablePath("enregist"), [&](const Table&, const RowView& r) {
    if (card) return;
    card = EnregistRow{textOrEmpty(r, "COMPAGNY"), textOrEmpty(r, "ADRESS"), textOrEmpty(r, "CITY"),
                       textOrEmpty(r, "VER_DATA")};
  });
  return card;
}

std::optional<QByteArray> TableLoginStore::passwordHash(const QString& clientNum) {
  Table* t = held(kHashTable);
  if (!t) return std::nullopt;
  xbase::Row row(*t);
  std::optional<QByteArray> hash;
  eachRowOf(*t, clientNum, row, [&](std::uint32_t) {
    hash = textOrEmpty(row, "PWD_HASH").toLatin1();
    return true;
  });
  return hash;
}

TableLoginStore::TableLoginStore(QString cheminData) : folder_(std::move(cheminData)) {}
TableLoginStore::~TableLoginStore() = default;

namespace {

// The hash table of a data folder made before it existed: written beside
// and renamed in (index first, table last), so a workstation doing the same
// at the same moment cannot lose rows the other has already written.
void createHashTable(const QString& path) {
  const schema::TableDef* def = schema::findTable(kHashTable);
  std::vector<xbase::FieldDef> fields;
  for (const auto& f : def->fields) fields.emplace_back(f.name, f.type, f.width, f.decimals);

  const QString base =
      QFileInfo(path).absolutePath() + "/passhash-" + QUuid::createUuid().toString(QUuid::Id128);
  {
    auto t = Table::create(base + ".dbf", fields);
    xbase::StructuralIndex::create(*t, def->tags);
    t->close();
  }
  // The journal made with the index keeps the name it was made under; the
  // table's own is made by its first writer.
  QFile::remove(xbase::Journal::pathFor(base + ".cdx"));
  const QString cdx = QFileInfo(path).absolutePath() + "/" + QFileInfo(path).completeBaseName() + ".cdx";
  if (QFile::rename(base + ".cdx", cdx)) QFile::rename(base + ".dbf", path);
  QFile::remove(base + ".dbf");
  QFile::remove(base + ".cdx");
}

}  // namespace

void TableLoginStore::setPasswordHash(const QString& clientNum, const QByteArray& hash) {
  const QString path = tablePath(kHashTable);
  if (path.isEmpty()) throw xbase::Error(xbase::ErrorCode::Invalid, "no data folder");
  if (!QFileInfo::exists(path)) createHashTable(path);
  auto t = Table::open(path);
  auto set = [&](xbase::Row& row) { row.setText(t->requireField("PWD_HASH"), QString::fromLatin1(hash)); };
  if (!updateRow(*t, clientNum, set)) {
    xbase::Row row(*t);
    row.setText(t->requireField("CLIENT_NUM"), clientNum);
    set(row);
    t->append(row);
  }
  // The hash replaced stays nowhere.
  t->forgetOverwritten();
}

void TableLoginStore::markPasswordHashed(const QString& clientNum) {
  const QString path = tablePath("clients");
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  auto t = Table::open(path);
  const std::string mark(kPasswordInHashTable.constData(), std::size_t(kPasswordInHashTable.size()));
  updateRow(*t, clientNum, [&](xbase::Row& row) { row.setBytes(t->requireField("PASSWORD"), mark); });
  // The scrambled password overwritten stays nowhere.
  t->forgetOverwritten();
}

}  // namespace velm::shell
