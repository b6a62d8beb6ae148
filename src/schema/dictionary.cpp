#include "schema/dictionary.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/vlmfonctions.h"
#include "schema/datafolder.h"
#include "schema/index.h"
#include "schema/stru.h"
#include "schema/structure_plan.h"
#include "xbase/field.h"
#include "xbase/heldhere.h"

namespace velm::schema {

using xbase::Error;
using xbase::ErrorCode;

namespace {

std::vector<FieldDef> fieldsOf(const xbase::Table& t) {
  std::vector<FieldDef> out;
  for (const auto& f : t.fields()) out.push_back({f.name, f.type, f.width, f.decimals});
  return out;
}

// Maintenance opens tables without their index: a damaged one then stands
// in the way of nothing, and a rebuild replaces it.
// Looking changes nothing, not even what a writer that stopped left (that is
// for the repair to finish).
std::unique_ptr<xbase::Table> openShared(const QString& path) {
  xbase::OpenOptions o;
  o.readOnly = true;
  o.inspect = true;
  o.structuralIndex = false;
  return xbase::Table::open(path, o);
}

// Every repair rebuilds the index, so it also mends a header that claims
// records a power cut kept from the disk; `message` then says how many.
std::unique_ptr<xbase::Table> openExclusive(const QString& path, const std::string& table, std::string& message) {
  xbase::OpenOptions o;
  o.exclusive = true;
  o.locks.attempts = 1;
  o.structuralIndex = false;
  o.repairCount = true;
  try {
    auto t = xbase::Table::open(path, o);
    if (const std::uint32_t lost = t->lostRecords())
      message += (message.empty() ? "" : "; ") + std::string("the header claimed ") + std::to_string(lost) +
                 " record(s) past the end of the file, never written whole (a power cut): the table now ends "
                 "with record " + std::to_string(t->knownRecordCount());
    return t;
  } catch (const Error& e) {
    if (e.code() == ErrorCode::Locked && xbase::openInThisProcess(path))
      throw Error(ErrorCode::Locked,
                  "table " + table + " is open in a window of this program: close that window and try again");
    if (e.code() == ErrorCode::Locked)
      throw Error(ErrorCode::Locked,
                  "table " + table + " is in use by another user: close it everywhere and try again");
    throw;
  }
}

QString withExt(const QString& dbfPath, const char* ext) {
  QString base = dbfPath;
  base.chop(4);  // ".dbf" in any case
  return base + ext;
}

// A rewrite swaps its new files in under this marker: the old memo file's
// name on the first line, then the new files there are. Written once the
// new files are complete, removed once they have their names.
QString swapMarker(const QString& dbfPath) { return withExt(dbfPath, "__NEW.swap"); }

// Moves the old files aside and the new ones in, as far as not done yet:
// the old ones move only while every new file still waits under its __NEW
// name (the renames that follow come after all of those moves).
void swapIn(const QString& path, const QString& oldMemo, const QStringList& fresh) {
  const bool movedAside = std::any_of(fresh.begin(), fresh.end(), [&](const QString& ext) {
    return !QFile::exists(withExt(path, ("__NEW" + ext.toStdString()).c_str()));
  });
  if (!movedAside) {
    // Old files become the backups the database tools have always left.
    struct Move {
      QString from, to;
    };
    std::vector<Move> moves = {{path, withExt(path, ".BAK")}};
    if (!oldMemo.isEmpty()) moves.push_back({oldMemo, withExt(path, ".TBK")});
    for (const auto& m : moves) {
      if (!QFile::exists(m.from)) continue;
      QFile::remove(m.to);
      if (!QFile::rename(m.from, m.to))
        throw Error(ErrorCode::Io, "cannot move " + m.from.toStdString() + " aside; the table is unchanged");
    }
    QFile::remove(withExt(path, ".cdx"));
  }
  for (const QString& ext : fresh) {
    const QString from = withExt(path, ("__NEW" + ext.toStdString()).c_str());
    if (QFile::exists(from) && !QFile::rename(from, withExt(path, ext.toStdString().c_str())))
      throw Error(ErrorCode::Io,
                  "cannot rename " + from.toStdString() + ": the old table is in the .BAK files");
  }
  QFile::remove(swapMarker(path));
}

// Finishes the swap of a rewrite that died after its new files were
// complete; without a marker, __NEW files are leftovers of one that died
// before, and go.
void finishRewrite(const QString& path) {
  const QString marker = swapMarker(path);
  QFile f(marker);
  if (!f.open(QIODevice::ReadOnly)) {
    // Without the table they may be all that is left of it.
    if (!QFile::exists(path)) return;
    for (const char* ext : {"__NEW.dbf", "__NEW.fpt", "__NEW.cdx", "__NEW.cdx-journal"})
      QFile::remove(withExt(path, ext));
    return;
  }
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  f.close();
  // A marker cut short (the last line ends it) came before any move.
  if (lines.size() < 2 || lines.back() != QStringLiteral("end")) {
    QFile::remove(marker);
    return finishRewrite(path);
  }
  swapIn(path, lines.front(), lines.mid(1, lines.size() - 2));
}

// The stored text of a field as a character field receives it.
std::string asText(const xbase::Row& row, int f) {
  if (row.table().kind(f) == xbase::FieldKind::Integer) return std::to_string(row.integer(f));
  std::string_view raw = row.raw(f);
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  return std::string(raw);
}

void copyValue(const xbase::Row& from, int f, xbase::Row& to, int t) {
  if (from.isBlank(f)) return;
  const xbase::FieldKind fk = from.table().kind(f), tk = to.table().kind(t);
  if (tk == xbase::FieldKind::Character && !xbase::isMemoKind(fk) && fk != xbase::FieldKind::Character)
    return to.setBytes(t, asText(from, f));
  xbase::Value v = xbase::readField(from.table(), f, from);
  if (xbase::isMemoKind(tk) && fk == xbase::FieldKind::Character)
    v.text.resize(platform::withoutTrailingBlanks(v.text).size());
  putValue(to, t, v);
}

// The definition's fields as a table of this version can hold them: memo
// pointers have that version's width, and a type the version lacks leaves
// the table's own field (or no new field) with a note. A FoxPro 2.x table
// stays one: its users' other programs read only that format.
std::vector<FieldDef> fitToVersion(const std::vector<FieldDef>& wanted, const std::vector<FieldDef>& current,
                                   std::uint8_t version, std::vector<std::string>* notes) {
  if (version == xbase::kVersionVfp) return wanted;
  const std::string allowed = "CDNFLMGB";
  std::vector<FieldDef> out;
  for (FieldDef f : wanted) {
    if (f.type == 'M' || f.type == 'G') f.width = 10;
    if (allowed.find(f.type) == std::string::npos) {
      const auto have = std::find_if(current.begin(), current.end(), [&](const FieldDef& c) {
        return QString::fromStdString(c.name).compare(QString::fromStdString(f.name), Qt::CaseInsensitive) ==
               0;
      });
      if (notes)
        notes->push_back("field " + f.name + ": type " + std::string(1, f.type) +
                         " does not exist in a FoxPro 2.x table" +
                         (have != current.end() ? ", kept" : ", not added"));
      if (have != current.end()) out.push_back(*have);
      continue;
    }
    out.push_back(f);
  }
  return out;
}

// How a rewritten table is created: as the old one was.
xbase::CreateOptions sameFormatAs(const xbase::Table& old, const std::vector<FieldDef>& fields) {
  xbase::CreateOptions o;
  o.version = old.version();
  const bool memo = std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) {
    return f.type == 'M' || f.type == 'G' || (f.type == 'B' && f.width == 10);
  });
  if (o.version != xbase::kVersionVfp) o.version = memo ? xbase::kVersionFox2Memo : xbase::kVersionDbase3;
  o.codePage = old.codePage();
  if (old.hasMemoFile()) o.memoBlockSize = old.memoBlockSize();
  return o;
}

}  // namespace

std::vector<TableDef> describeFolder(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists()) throw Error(ErrorCode::NotFound, "folder " + folder.toStdString() + " does not exist");
  std::vector<TableDef> out;
  for (const QString& file : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    if (!file.endsWith(".dbf", Qt::CaseInsensitive)) continue;
    const std::string name = file.left(file.size() - 4).toStdString();
    // A table the program knows is described as the program wants it, so
    // that maintenance brings an older table to that layout and restores
    // its tags; the others as they are found.
    if (std::optional<TableDef> known = definitionOf(name)) {
      known->name = name;
      out.push_back(std::move(*known));
      continue;
    }
    try {
      auto t = openShared(dir.filePath(file));
      TableDef def{name, fieldsOf(*t), {}};
      try {
        def.tags = structuralTags(*t);
      } catch (const std::exception&) {
      }
      out.push_back(std::move(def));
    } catch (const std::exception&) {
      // Neither readable nor known: nothing to describe it by.
    }
  }
  return out;
}

const char* stateName(TableState s) {
  switch (s) {
    case TableState::Sound:
      return "sound";
    case TableState::Missing:
      return "missing";
    case TableState::CannotOpen:
      return "cannot be opened";
    case TableState::StructureDiffers:
      return "structure differs";
    case TableState::IndexNeedsRepair:
      return "index needs repair";
  }
  return "";
}

DataDictionary::DataDictionary(QString dataFolder, std::vector<TableDef> tables)
    : folder_(std::move(dataFolder)), tables_(std::move(tables)) {}

DataDictionary DataDictionary::load(const QString& dataFolder, const QString& struFile) {
  if (!QDir(dataFolder).exists())
    throw Error(ErrorCode::NotFound, "Directory " + dataFolder.toStdString() + " does not exist.");
  return DataDictionary(dataFolder, loadStructureFile(struFile));
}

std::vector<std::string> DataDictionary::tableNames() const {
  std::vector<std::string> out;
  for (const auto& t : tables_) out.push_back(t.name);
  return out;
}

const TableDef* DataDictionary::def(const std::string& table) const {
  for (const auto& t : tables_)
    if (QString::fromStdString(t.name).compare(QString::fromStdString(table), Qt::CaseInsensitive) == 0)
      return &t;
  return nullptr;
}

TableStatus DataDictionary::inspect(const std::string& table) const {
  TableStatus st{table, TableState::Sound, ""};
  const TableDef* d = def(table);
  if (!d) return {table, TableState::Missing, "not in the structure file"};
  const QString path = fileIn(folder_, d->name + ".dbf");
  if (!QFile::exists(path))
    return {d->name, TableState::Missing, "file " + path.toStdString() + " is missing"};
  std::unique_ptr<xbase::Table> t;
  try {
    t = openShared(path);
  } catch (const std::exception& e) {
    return {d->name, TableState::CannotOpen, e.what()};
  }
  if (!t->pendingRepair().empty()) return {d->name, TableState::IndexNeedsRepair, t->pendingRepair()};
  const std::vector<FieldDef> fields = fieldsOf(*t);
  StructurePlan plan = planStructure(fields, fitToVersion(d->fields, fields, t->version(), nullptr));
  for (const auto& s : plan.steps) {
    if (s.action == FieldAction::Keep) continue;
    if (s.action == FieldAction::Refused) {
      if (st.detail.empty()) st.detail = s.note;
      continue;
    }
    return {d->name, TableState::StructureDiffers, "field " + s.name + " differs"};
  }
  try {
    std::vector<std::string> diffs = tagDifferences(structuralTags(*t), d->tags);
    if (!diffs.empty()) return {d->name, TableState::IndexNeedsRepair, diffs.front()};
    if (!d->tags.empty()) {
      std::string fault = checkStructuralIndex(*t);
      if (!fault.empty()) return {d->name, TableState::IndexNeedsRepair, fault};
    }
  } catch (const std::exception& e) {
    return {d->name, TableState::IndexNeedsRepair, e.what()};
  }
  st.table = d->name;
  return st;
}

std::vector<TableStatus> DataDictionary::inspectAll() const {
  std::vector<TableStatus> out;
  for (const auto& t : tables_) out.push_back(inspect(t.name));
  return out;
}

std::vector<std::string> DataDictionary::needingRepair() const {
  std::vector<std::string> unopened, index;
  for (const auto& s : inspectAll()) {
    if (s.state == TableState::Missing || s.state == TableState::CannotOpen) unopened.push_back(s.table);
    if (s.state == TableState::IndexNeedsRepair) index.push_back(s.table);
  }
  unopened.insert(unopened.end(), index.begin(), index.end());
  return unopened;
}

std::vector<std::string> DataDictionary::structureDiffers() const {
  std::vector<std::string> out;
  for (const auto& s : inspectAll())
    if (s.state == TableState::StructureDiffers) out.push_back(s.table);
  return out;
}

Report DataDictionary::each(const std::vector<std::string>& names, const char* what,
                            void (DataDictionary::*op)(const TableDef&, std::string&) const) const {
  Report report;
  for (const auto& name : names) {
    TableOutcome o{name, false, ""};
    const TableDef* d = def(name);
    if (!d) {
      o.message = "table " + name + " is not in the structure file";
    } else {
      o.table = d->name;
      try {
        finishRewrite(fileIn(folder_, d->name + ".dbf"));
        (this->*op)(*d, o.message);
        o.ok = true;
        if (o.message.empty()) o.message = std::string(what) + " done";
      } catch (const std::exception& e) {
        o.message = e.what();
      }
    }
    report.push_back(std::move(o));
  }
  return report;
}

Report DataDictionary::reindex(const std::vector<std::string>& names) const {
  return each(names, "reindex", &DataDictionary::reindexOne);
}
Report DataDictionary::pack(const std::vector<std::string>& names) const {
  return each(names, "pack", &DataDictionary::packOne);
}
Report DataDictionary::rebuild(const std::vector<std::string>& names) const {
  return each(names, "rebuild", &DataDictionary::rebuildOne);
}
Report DataDictionary::updateStructure(const std::vector<std::string>& names) const {
  return each(names, "structure update", &DataDictionary::updateOne);
}

void DataDictionary::reindexOne(const TableDef& d, std::string& message) const {
  auto t = openExclusive(fileIn(folder_, d.name + ".dbf"), d.name, message);
  createStructuralIndex(*t, d.tags);
  t->close();
}

void DataDictionary::packOne(const TableDef& d, std::string& message) const {
  auto t = openExclusive(fileIn(folder_, d.name + ".dbf"), d.name, message);
  t->pack();
  createStructuralIndex(*t, d.tags);
  t->close();
}

void DataDictionary::rebuildOne(const TableDef& d, std::string& message) const {
  if (!QFile::exists(fileIn(folder_, d.name + ".dbf"))) {
    // A rewrite that stopped before its marker leaves the table only in
    // its backup or its new files: an empty table there would hide it.
    for (const char* ext : {".BAK", "__NEW.dbf"})
      if (QFile::exists(fileIn(folder_, d.name + ext)))
        throw Error(ErrorCode::NotFound, "table " + d.name + " is missing; its records are in " +
                                             fileIn(folder_, d.name + ext).toStdString() +
                                             ": put that file back under the name " + d.name + ".dbf");
    // Memo and index files left without their table describe nothing.
    for (const char* ext : {".fpt", ".cdx"}) QFile::remove(fileIn(folder_, d.name + ext));
    createTable(folder_, d);
    message = "table " + d.name + " was missing: created empty";
    return;
  }
  rewrite(d, nullptr, message);
}

void DataDictionary::updateOne(const TableDef& d, std::string& message) const {
  rewrite(d, &d.fields, message);
}

// Writes the table anew beside the old files and swaps the new ones in.
void DataDictionary::rewrite(const TableDef& d, const std::vector<FieldDef>* wanted,
                             std::string& message) const {
  const QString path = fileIn(folder_, d.name + ".dbf");
  auto old = openExclusive(path, d.name, message);
  std::vector<FieldDef> fields = fieldsOf(*old);
  if (wanted) {
    std::vector<std::string> notes;
    StructurePlan plan = planStructure(fields, fitToVersion(*wanted, fields, old->version(), &notes));
    for (const auto& s : plan.steps)
      if (s.action == FieldAction::Refused) notes.push_back(s.note);
    for (const auto& n : notes) message += (message.empty() ? "" : "; ") + n;
    fields = plan.result;
  }
  const QString fresh = withExt(path, "__NEW.dbf");
  {
    std::vector<xbase::FieldDef> defs;
    for (const auto& f : fields) defs.emplace_back(f.name, f.type, f.width, f.decimals);
    auto neu = xbase::Table::create(fresh, defs, sameFormatAs(*old, fields));
    std::vector<std::pair<int, int>> map;  // old field -> new field
    for (int i = 0; i < neu->fieldCount(); ++i)
      if (int j = old->fieldIndex(neu->field(i).name); j >= 0) map.push_back({j, i});
    xbase::Row src(*old), dst(*neu);
    const std::uint32_t n = old->recordCount();
    for (std::uint32_t r = 1; r <= n; ++r) {
      old->readRecord(r, src);
      dst.clear();
      for (auto [j, i] : map) copyValue(src, j, dst, i);
      std::uint32_t at = neu->append(dst);
      if (src.deleted()) neu->setDeleted(at, true);
    }
    createStructuralIndex(*neu, d.tags);
    neu->close();
  }
  // The new index's journal keeps the name it was made under: the table's
  // own journal serves the table under its name.
  QFile::remove(withExt(path, "__NEW.cdx-journal"));
  // The old table stays open, and so locked, until the new files have its
  // name: a workstation opening it meanwhile is refused instead of writing
  // into what becomes the backup.
  const QString oldMemo = old->hasMemoFile() ? old->memoPath() : QString();

  // From the marker on the new files are the table: a run that dies
  // during the moves is finished by the next one (finishRewrite).
  QStringList newFiles;
  for (const char* ext : {".dbf", ".fpt", ".cdx"})
    if (QFile::exists(withExt(path, (std::string("__NEW") + ext).c_str()))) newFiles << ext;
  {
    const QByteArray list =
        (QStringList{oldMemo} + newFiles + QStringList{QStringLiteral("end")}).join('\n').toUtf8();
    QFile marker(swapMarker(path));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(list) != list.size() ||
        !marker.flush())
      throw Error(ErrorCode::Io,
                  "cannot write " + swapMarker(path).toStdString() + "; the table is unchanged");
  }
  swapIn(path, oldMemo, newFiles);
  old->close();
}

}  // namespace velm::schema
