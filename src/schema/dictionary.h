#pragma once
// The data dictionary: the tables a structure file lists, held against the
// tables of a data folder. It tells which tables cannot be opened and which
// indexes need repair, and reindexes, packs, rebuilds and updates structures.
// Every operation works table by table: a table that fails is reported and
// the next one is done. Operations that write need the table exclusively and
// name it when another user holds it.
#include <QString>
#include <string>
#include <vector>

#include "schema/schema.h"

namespace velm::schema {

// The structure file of a folder (every .dbf, in name order): a table the
// program knows is described by the program's definition (a service's own
// tables by their templates), so that maintenance brings an older table to
// the program's layout and restores its tags; another table as it is found
// (fields from the table, tags from its structural index), and left out
// when it cannot be read. This stands in for the outside structure tool.
std::vector<TableDef> describeFolder(const QString& folder);

enum class TableState { Sound, Missing, CannotOpen, StructureDiffers, IndexNeedsRepair };
const char* stateName(TableState s);

struct TableStatus {
  std::string table;
  TableState state = TableState::Sound;
  std::string detail;  // the first fault found, or what stays different on purpose
};

struct TableOutcome {
  std::string table;
  bool ok = false;
  std::string message;
};
using Report = std::vector<TableOutcome>;

class DataDictionary {
 public:
  DataDictionary(QString dataFolder, std::vector<TableDef> tables);
  // Throws StruError when the structure file cannot be read, xbase::Error
  // when the folder does not exist.
  static DataDictionary load(const QString& dataFolder, const QString& struFile);

  const QString& folder() const { return folder_; }
  const std::vector<TableDef>& tables() const { return tables_; }
  std::vector<std::string> tableNames() const;

  // Reads the table (shared, read-only) and compares it with its definition.
  // What a power cut may leave with syncing off is found too: a memo
  // pointer past the end of the memo file (CannotOpen: Pack or Rebuild
  // mend it) and records never written, zero bytes (IndexNeedsRepair).
  TableStatus inspect(const std::string& table) const;
  std::vector<TableStatus> inspectAll() const;
  // What a maintenance window ticks when it loads: the tables that cannot be
  // opened (missing ones included), then those whose index needs repair.
  std::vector<std::string> needingRepair() const;
  // The tables whose fields differ from their definitions.
  std::vector<std::string> structureDiffers() const;

  // The structural index rebuilt from the definition's tags; records never
  // written are marked deleted.
  Report reindex(const std::vector<std::string>& names) const;
  // Deleted records, records never written and unused memo blocks dropped,
  // memo pointers past the end of the memo file blanked, index rebuilt
  // within the pack (a cut before it is finished by the next open).
  Report pack(const std::vector<std::string>& names) const;
  // New files written from the records (deleted ones kept) with the table's
  // own fields and the definition's tags, swapped in for the old ones, which
  // stay as NAME.BAK and NAME.TBK (xbase/swap.h: a cut is finished or
  // rolled back by the next open). Records never written are dropped and
  // memo pointers past the memo file blanked. Version, code page and memo block size
  // stay the table's. The old table stays locked until the new files have
  // its name. A missing table is created empty, unless its backup or new
  // files lie there: then a message names them.
  Report rebuild(const std::vector<std::string>& names) const;
  // The table's fields made those of its definition, by name: added, dropped,
  // widened, retyped; data and memos kept; a change that would lose data is
  // refused and the table keeps that field, as it does a type its version
  // cannot hold (a new field of such a type is not added). Files swapped in
  // as by rebuild.
  Report updateStructure(const std::vector<std::string>& names) const;

 private:
  const TableDef* def(const std::string& table) const;
  Report each(const std::vector<std::string>& names, const char* what,
              void (DataDictionary::*op)(const TableDef&, std::string&) const) const;
  void reindexOne(const TableDef& d, std::string& message) const;
  void packOne(const TableDef& d, std::string& message) const;
  void rebuildOne(const TableDef& d, std::string& message) const;
  void updateOne(const TableDef& d, std::string& message) const;
  void rewrite(const TableDef& d, const std::vector<FieldDef>* newFields, std::string& message) const;

  QString folder_;
  std::vector<TableDef> tables_;
};

}  // namespace velm::schema
