#pragma once
// Data folders written from the schema: the delivered empty database, a
// service's own tables, the seeded folder tests start from, and the practice
// databases. Everything goes through the table engine, so the files are the
// ones the program itself reads.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "schema/RequestRules.h"
#include "schema/schema.h"
#include "schema/seed.h"
#include "xbase/table.h"

namespace velm::schema {

// The folders a data folder holds besides its tables.
extern const char* const kDataSubfolders[4];  // INI, Internet, Rezuzezov, Temp

// The path of a file of the folder, found whatever its case; as written when
// there is none. Throws xbase::Error(Invalid) for a name that is not a plain
// file name (a service code or table name never leaves its folder).
QString fileIn(const QString& folder, const std::string& name);

// The definition of a table of the folder: a shared table of the schema, or a
// service's own table (code + REQ/SCH/RES) with the full tag set.
std::optional<TableDef> definitionOf(const std::string& tableName);

// The definitions of every table of a folder whose services have these codes.
std::vector<TableDef> folderDefinitions(const std::vector<std::string>& serviceCodes, TagSet set);

// Creates the table empty, with its memo file when it has memo fields and its
// structural index when it has tags. Replaces nothing: throws
// xbase::Error(Invalid) when a file of that table exists.
void createTable(const QString& folder, const TableDef& def);
// A definition's fields as the table engine takes them (a table made in
// memory with a delivered table's layout).
std::vector<xbase::FieldDef> engineFields(const TableDef& def);

// Appends the rows, each table opened exclusively once for all its rows.
// Character values are cp1252 bytes; they go to memo fields as memo text.
void appendRows(const QString& folder, const std::vector<SeedRow>& rows);

// A value into a field of a row buffer, converted to the field's type.
void putValue(xbase::Row& row, int field, const xbase::Value& value);

// The three tables of a service, as the service card creates them: empty
// copies of the templates' fields, the templates' TBK files, and a structural
// index with the chosen tag set. Throws when the service's request table
// exists.
void createServiceTables(const QString& folder, const std::string& code, TagSet set);

// The delivered empty database: every table empty with its tags, the TBK
// companions of the three templates, the column-matching sets of Export, the
// subfolders and STRU.TXT.
void writeDeliveredDatabase(const QString& folder);

// A seeded data folder as a first run leaves it: the delivered database, the
// card's row and what its save seeds, and the given services with their
// tables. For tests; fast enough to build one per test.
struct DataFolderOptions {
  CompanyCard card = defaultCard();
  SeedContext ctx = {"velmorant", "WORKSTATION", {2460000, 9 * 3600 * 1000}};
  std::vector<std::pair<std::string, QString>> services = {{"A01", "Buildings"}};
  TagSet tagSet = TagSet::SavePath;
  static CompanyCard defaultCard();
};
void buildDataFolder(const QString& folder, const DataFolderOptions& options = {});

// A practice database (see demo.h) written into `folder`.
void writeDemoDatabase(const QString& folder, int number, bool french, std::int32_t todayJulian);

// A request row of a table's record buffer, for the request rules.
class TableRow : public RequestRow {
 public:
  explicit TableRow(xbase::Row& row) : row_(row) {}
  xbase::Value get(std::string_view field) const override;
  void set(std::string_view field, const xbase::Value& value) override;

 private:
  xbase::Row& row_;
};

}  // namespace velm::schema
