/*
 * Builds data folders on disk through the table engine. writeDeliveredDatabase makes the
 * subfolders, every schema table empty with its tags, the TBK companions and STRU.TXT, then
 * appends the delivered rows, and createServiceTables adds a service's three tables copied from
 * the templates. buildDataFolder and writeDemoDatabase both start with the delivered database in
 * an empty folder, then add services, rows and a structure file that lists the services' tables.
 * appendRows and putValue turn seed values into record bytes, and TableRow lets the request rules
 * read and write a record buffer through that same conversion. buildDataFolder keeps a
 * process-wide cache of built folders keyed by every option, and copies a cached tree instead of
 * building again.
 */
#include "schema/datafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/paths.h"
#include "platform/settings.h"
#include "schema/demo.h"
#include "schema/index.h"
#include "schema/stru.h"
#include "xbase/field.h"

namespace velm::schema {

using xbase::Error;
using xbase::ErrorCode;
using xbase::Value;

// These are the subfolders writeDeliveredDatabase creates under the data folder, each through
// fileIn, so the same name check applies to them.
const char* const kDataSubfolders[4] = {"INI", "Internet", "Rezuzezov", "Temp"};

// Keeps the definition's field order, which is the order Table::create receives in createTable.
std::vector<xbase::FieldDef> engineFields(const TableDef& def) {
  std::vector<xbase::FieldDef> out;
  for (const auto& f : def.fields) out.emplace_back(f.name, f.type, f.width, f.decimals);
  return out;
}

namespace {

// Sets the exclusive option because appendRows writes many rows through one open table before
// closing it.
std::unique_ptr<xbase::Table> openExclusive(const QString& path) {
  xbase::OpenOptions o;
  o.exclusive = true;
  return xbase::Table::open(path, o);
}

// The target is removed first because QFile::copy refuses to overwrite an existing file. A failed
// copy becomes an Io error that names both paths.
void copyFile(const QString& from, const QString& to) {
  QFile::remove(to);
  if (!QFile::copy(from, to))
    throw Error(ErrorCode::Io, "cannot copy " + from.toStdString() + " to " + to.toStdString());
}

}  // namespace

QString fileIn(const QString& folder, const std::string& name) {
  // A data folder's files keep their names: found once per process.
  const QString file = QString::fromStdString(name);
  // A name that fails isSafeName never reaches resolveKnownPath, so an unsafe name and an
  // unresolved one end in the same Invalid error.
  auto p = platform::isSafeName(file) ? platform::resolveKnownPath(folder, file) : std::nullopt;
  if (!p) throw Error(ErrorCode::Invalid, "\"" + name + "\" is not a file name of the data folder");
  return *p;
}

// Shared tables of the schema come first. Otherwise only the name's tail is upper-cased and
// compared with each service suffix, and the part before it, in its own case, becomes the code:
// "a01req" has the tail "REQ" and gives serviceTable("a01", Requests, ClosePath).
std::optional<TableDef> definitionOf(const std::string& tableName) {
  if (const TableDef* t = findTable(tableName)) return *t;
  for (ServiceTable k : {ServiceTable::Requests, ServiceTable::Schedules, ServiceTable::Models}) {
    std::string_view sfx = suffix(k);
    // A name no longer than the suffix is never a service table, so the code passed on is never
    // empty.
    if (tableName.size() > sfx.size()) {
      std::string tail = tableName.substr(tableName.size() - sfx.size());
      for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (tail == sfx)
        return serviceTable(tableName.substr(0, tableName.size() - sfx.size()), k, TagSet::ClosePath);
    }
  }
  return std::nullopt;
}

// All three files are checked before anything is created, so a stray memo or index file left by an
// earlier table also blocks the creation.
void createTable(const QString& folder, const TableDef& def) {
  const QString path = fileIn(folder, def.name + ".dbf");
  for (const char* ext : {".dbf", ".fpt", ".cdx"})
    if (QFile::exists(fileIn(folder, def.name + ext)))
      throw Error(ErrorCode::Invalid, "table " + def.name + " already exists in " + folder.toStdString());
  auto table = xbase::Table::create(path, engineFields(def));
  // Only tables with tags get a structural index.
  if (!def.tags.empty()) createStructuralIndex(*table, def.tags);
  table->close();
}

// Chooses by the value's type, then by the field's kind. Text goes to a memo as its content, to a
// character field as raw bytes, and to any other kind parsed as a number, with empty text giving a
// blank. A nonzero number sets a logical field true. Dates are written directly into the record
// bytes at the field's offset, and a plain Date written into a DateTime field gets zero
// milliseconds.
void putValue(xbase::Row& row, int f, const Value& v) {
  const xbase::FieldDef& fd = row.table().field(f);
  const xbase::FieldKind kind = row.table().kind(f);
  char* p = row.data() + fd.offset;
  switch (v.type) {
    case xbase::Type::Character:
      if (xbase::isMemoKind(kind)) return row.setMemo(f, QByteArray::fromStdString(v.text));
      if (kind == xbase::FieldKind::Character) return row.setBytes(f, v.text);
      if (v.text.empty()) return row.setBlank(f);
      return row.setNumber(f, xbase::parseNumber(v.text));
    case xbase::Type::Numeric:
      if (kind == xbase::FieldKind::Logical) return row.setLogical(f, v.number != 0);
      return row.setNumber(f, v.number);
    case xbase::Type::Date:
    case xbase::Type::DateTime:
      if (kind == xbase::FieldKind::DateTime)
        return xbase::field::putDateTime(p, {v.julian, v.type == xbase::Type::DateTime ? v.millis : 0});
      return xbase::field::putDate(p, std::int64_t(v.julian));
    case xbase::Type::Logical:
      return row.setLogical(f, v.logical);
  }
}

// Tables are keyed by upper-cased name, so "Import" and "IMPORT" share one open table. Each table
// is opened on its first row and closed only after every row has been appended, and rows of a
// table are appended in the order given.
void appendRows(const QString& folder, const std::vector<SeedRow>& rows) {
  std::map<std::string, std::unique_ptr<xbase::Table>> open;
  for (const auto& r : rows) {
    std::string key = r.table;
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto& table = open[key];
    if (!table) table = openExclusive(fileIn(folder, r.table + ".dbf"));
    xbase::Row row(*table);
    for (const auto& [name, v] : r.values) putValue(row, table->requireField(name), v);
    table->append(row);
  }
  for (auto& [name, t] : open) t->close();
}

// The request table is checked before anything is created, so an existing service fails untouched.
// Each table is checked again because an existing schedule or model table alone also refuses.
void createServiceTables(const QString& folder, const std::string& code, TagSet set) {
  if (!platform::isSafeName(QString::fromStdString(code)))
    throw Error(ErrorCode::Invalid, "\"" + code + "\" is not a service code");
  if (QFile::exists(fileIn(folder, code + "REQ.DBF")))
    throw Error(ErrorCode::Invalid, "the tables of service " + code + " already exist");
  for (ServiceTable kind : {ServiceTable::Requests, ServiceTable::Schedules, ServiceTable::Models}) {
    // The template gives the fields as they are in this folder, so a
    // template whose structure was updated makes tables of the new structure.
    auto tpl = xbase::Table::open(fileIn(folder, std::string(templateName(kind)) + ".dbf"));
    const std::string name = code + std::string(suffix(kind));
    if (QFile::exists(fileIn(folder, name + ".dbf")))
      throw Error(ErrorCode::Invalid, "table " + name + " already exists in " + folder.toStdString());
    auto table = xbase::Table::createLike(fileIn(folder, name + ".dbf"), *tpl);
    tpl->close();
    // The TBK companion is copied only when the folder has the template's one, and it takes the
    // new table's name.
    const QString tbk = fileIn(folder, std::string(tbkName(kind)));
    if (QFile::exists(tbk)) copyFile(tbk, fileIn(folder, name + ".TBK"));
    createStructuralIndex(*table, serviceTags(kind, set));
    table->close();
  }
}

// mkpath also succeeds on an existing folder, so a second call on a filled folder throws only when
// createTable finds the first table's file, before any row is written.
void writeDeliveredDatabase(const QString& folder) {
  QDir dir;
  if (!dir.mkpath(folder)) throw Error(ErrorCode::Io, "cannot create " + folder.toStdString());
  for (const char* sub : kDataSubfolders)
    if (!dir.mkpath(fileIn(folder, sub)))
      throw Error(ErrorCode::Io, "cannot create " + folder.toStdString() + "/" + sub);
  for (const auto& def : tables()) createTable(folder, def);
  // The TBK companions hold the templates' memo files as they were delivered.
  for (ServiceTable kind : {ServiceTable::Requests, ServiceTable::Schedules, ServiceTable::Models})
    copyFile(fileIn(folder, std::string(templateName(kind)) + ".fpt"),
             fileIn(folder, std::string(tbkName(kind))));
  // Rows go in only after every table and TBK copy exists. The delivered-database test finds rows
  // only in Export.
  appendRows(folder, exportRows());
  saveStructureFile(fileIn(folder, std::string(kStruFileName)), tables());
}

// Lists the shared tables in schema order, then the three tables of each service in the order of
// the codes.
std::vector<TableDef> folderDefinitions(const std::vector<std::string>& serviceCodes, TagSet set) {
  std::vector<TableDef> out = tables();
  for (const auto& code : serviceCodes)
    for (ServiceTable k : {ServiceTable::Requests, ServiceTable::Schedules, ServiceTable::Models})
      out.push_back(serviceTable(code, k, set));
  return out;
}

CompanyCard DataFolderOptions::defaultCard() {
  CompanyCard c;
  c.company = "Organisation";
  c.address = "1 Main Street";
  c.city = "Montreal";
  c.country = "Canada";
  c.phone = "5145550100";
  c.fax = "5145550199";
  c.firstName = "Admin";
  c.lastName = "Velmorant";
  return c;
}

namespace {

// The enregist row comes first, then the first-run rows. rows[3] is passed as the organisation to
// every serviceRow, so this relies on the order firstRunRows returns. Rows for all services are
// appended in one pass, after every service's tables exist.
void buildUncached(const QString& folder, const DataFolderOptions& o) {
  writeDeliveredDatabase(folder);
  std::vector<SeedRow> rows{enregistRow(o.card)};
  for (auto& r : firstRunRows(o.card, o.ctx)) rows.push_back(std::move(r));
  const SeedRow organisation = rows[3];
  std::vector<std::string> codes;
  for (const auto& [code, name] : o.services) {
    createServiceTables(folder, code, o.tagSet);
    rows.push_back(serviceRow(code, name, organisation, true, o.ctx));
    codes.push_back(code);
  }
  appendRows(folder, rows);
  saveStructureFile(fileIn(folder, std::string(kStruFileName)), folderDefinitions(codes, o.tagSet));
}

// Joins every card text, each followed by 0x1F, then the language, the seed time, the tag set and
// each service as code=name after 0x1E. A cached folder is reused only for an identical key.
std::string fingerprint(const DataFolderOptions& o) {
  std::string key;
  for (const QString& s :
       {o.card.company, o.card.address, o.card.office, o.card.city, o.card.state, o.card.country,
        o.card.postalCode, o.card.phone, o.card.extension, o.card.fax, o.card.firstName, o.card.lastName,
        o.card.title, o.card.email, o.ctx.windowsUser, o.ctx.computerName})
    key += s.toStdString() + '\x1F';
  key += std::to_string(o.card.language) + '/' + std::to_string(o.ctx.now.julian) + '/' +
         std::to_string(o.ctx.now.millis) + '/' + std::to_string(int(o.tagSet));
  for (const auto& [code, name] : o.services) key += '\x1E' + code + '=' + name.toStdString();
  return key;
}

// A plain copy: the folder is scratch for one test, and syncing each file
// (as QFile::copy does) would cost more than building it.
void copyTree(const QString& from, const QString& to) {
  // This error_code overload reports failure in ec instead of throwing, and that failure becomes
  // the engine's Io error with the system message.
  std::error_code ec;
  std::filesystem::copy(from.toStdString(), to.toStdString(), std::filesystem::copy_options::recursive, ec);
  if (ec)
    throw Error(ErrorCode::Io,
                "cannot copy " + from.toStdString() + " to " + to.toStdString() + ": " + ec.message());
}

}  // namespace

void buildDataFolder(const QString& folder, const DataFolderOptions& o) {
  // Building through the engine takes a few dozen milliseconds; a folder
  // already built with the same options is copied instead, so that every
  // test can afford a fresh one.
  static std::mutex mutex;
  // These statics last for the whole process. The cache directory and the map keep builds between
  // tests, and the one mutex serialises both building and copying, so a key is never built twice.
  static QTemporaryDir cache;
  static std::map<std::string, QString> built;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string key = fingerprint(o);
  auto it = built.find(key);
  if (it == built.end()) {
    // Each new build goes into a cache subfolder named by the count of earlier builds: the first
    // is "0", the second "1".
    const QString path = cache.filePath(QString::number(built.size()));
    buildUncached(path, o);
    it = built.emplace(key, path).first;
  }
  // The target may be missing or empty; a missing one is created by the recursive copy. This check
  // comes after the build, so a refused target still leaves the cache entry.
  if (QDir(folder).exists() && !QDir(folder).isEmpty())
    throw Error(ErrorCode::Invalid, "the data folder " + folder.toStdString() + " is not empty");
  copyTree(it->second, folder);
}

// Writes the delivered database, then each practice service's tables with the ClosePath tag set,
// then all practice rows in one pass, then a STRU.TXT that includes the services' tables.
void writeDemoDatabase(const QString& folder, int number, bool french, std::int32_t todayJulian) {
  DemoDatabase db = demoDatabase(number, french, todayJulian);
  writeDeliveredDatabase(folder);
  std::vector<std::string> codes;
  for (const auto& [code, name] : db.services) {
    createServiceTables(folder, code, TagSet::ClosePath);
    codes.push_back(code);
  }
  appendRows(folder, db.rows);
  saveStructureFile(fileIn(folder, std::string(kStruFileName)), folderDefinitions(codes, TagSet::ClosePath));
  // An installation in use, where the messenger runs and has left Internet
  // requests in Import: its start and last reading are on record, so the
  // directors can transfer them.
  platform::settings::SharedSettings shared(folder);
  const QDate today = QDate::fromJulianDay(todayJulian);
  // If either settings write fails, an Io error names the settings file. The last reading is
  // recorded as today's ISO date at 09:30.
  if (!shared.writeRezuzezovStart(QString::fromLatin1(kProgramVersion), db.ctx.computerName) ||
      !shared.writeRezuzezovLastRead(today.toString(Qt::ISODate) + QStringLiteral(" 09:30")))
    throw Error(ErrorCode::Io, "cannot write " + shared.path().toStdString());
}

// An unknown field reads as empty character text, while set goes through requireField instead.
Value TableRow::get(std::string_view field) const {
  int i = row_.table().fieldIndex(field);
  if (i < 0) return Value::character("");
  return xbase::readField(row_.table(), i, row_);
}

void TableRow::set(std::string_view field, const Value& value) {
  putValue(row_, row_.table().requireField(field), value);
}

}  // namespace velm::schema
