#include "schema/dictionary.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <set>

#include "platform/vlmfonctions.h"
#include "schema/datafolder.h"
#include "schema/index.h"
#include "schema/stru.h"
#include "schema/structure_plan.h"
#include "xbase/field.h"
#include "xbase/heldhere.h"
#include "xbase/share_env.h"
#include "xbase/swap.h"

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
  return xbase::swapSibling(dbfPath, QString::fromLatin1(ext));
}

// What a power cut leaves in a table whose writes were not synced, and
// which nothing but the maintenance mends: records inside the header's
// count that never reached the disk (zero bytes, perhaps after the
// end-of-file mark that stood there), and memo pointers the
// memo file cannot serve (the memo never got there).
struct Damage {
  std::vector<std::uint32_t> unwritten;
  std::vector<std::pair<std::uint32_t, int>> memos;  // record, field
  std::string first() const {
    if (!unwritten.empty())
      return std::to_string(unwritten.size()) + " record(s) never written (zero bytes), the first record " +
             std::to_string(unwritten.front());
    if (!memos.empty())
      return "record " + std::to_string(memos.front().first) +
             ": its memo lies past the end of the memo file";
    return {};
  }
};

// With `thorough`, every memo is read (a repair copies them all anyway).
// Otherwise (the check) pointers are held against the memo file's size and
// only the memo that starts last is read: a cut leaves a memo short only at
// the end of the file, and on a share every read is a round trip.
Damage findDamage(xbase::Table& t, bool thorough) {
  Damage d;
  std::vector<int> memoFields;
  for (int f = 0; f < t.fieldCount(); ++f)
    if (xbase::isMemoKind(t.kind(f))) memoFields.push_back(f);
  std::uint64_t memoSize = 0, blockSize = 0;
  if (!thorough && !memoFields.empty() && t.hasMemoFile()) {
    memoSize = t.memoFile()->file().size();
    blockSize = t.memoBlockSize();
  }
  const auto len = static_cast<std::size_t>(t.recordLength());
  const auto unreadable = [&](const char* rec, int f) {
    try {
      t.readMemo(rec, f);
      return false;
    } catch (const Error& e) {
      if (e.code() != ErrorCode::Corrupt) throw;
      return true;
    }
  };
  std::pair<std::uint32_t, int> last{0, 0};
  std::uint32_t lastBlock = 0;
  std::string lastRecord;
  for (xbase::Scanner s(t); s.next();) {
    const char* rec = s.record();
    // Zero bytes where the file grew past a write that never came, the
    // first one the end-of-file mark an append wrote there before.
    if ((rec[0] == '\0' || rec[0] == '\x1A') &&
        std::all_of(rec + 1, rec + len, [](char c) { return c == '\0'; })) {
      d.unwritten.push_back(s.recno());
      continue;
    }
    for (int f : memoFields) {
      if (thorough) {
        if (unreadable(rec, f)) d.memos.push_back({s.recno(), f});
        continue;
      }
      const std::uint32_t block = xbase::field::memoBlock(rec + t.field(f).offset, t.field(f).width);
      if (block == 0) continue;
      if (!t.hasMemoFile() || std::uint64_t(block) * blockSize + 8 > memoSize) {
        d.memos.push_back({s.recno(), f});
      } else if (block > lastBlock) {
        lastBlock = block;
        last = {s.recno(), f};
        lastRecord.assign(rec, len);
      }
    }
  }
  if (lastBlock && unreadable(lastRecord.data(), last.second)) {
    d.memos.push_back(last);
    std::sort(d.memos.begin(), d.memos.end());
  }
  return d;
}

void say(std::string& message, const std::string& what) { message += (message.empty() ? "" : "; ") + what; }

void sayUnwritten(std::string& message, const Damage& d, bool dropped) {
  if (!d.unwritten.empty())
    say(message, std::to_string(d.unwritten.size()) +
                     " record(s) were never written (zero bytes, a power cut): " +
                     (dropped ? "dropped" : "marked deleted; Pack removes them"));
}

void sayBlanked(std::string& message, const xbase::Table& t, const Damage& d) {
  for (auto [recno, f] : d.memos)
    say(message, "record " + std::to_string(recno) + ": field " + t.field(f).name +
                     " pointed past the end of the memo file (a power cut): blanked");
}

// Before a repair in place: records never written marked deleted (a pack
// drops them) and, with `memos`, memo pointers that lead nowhere blanked,
// each said in `message`.
void mendDamage(xbase::Table& t, std::string& message, bool memos) {
  Damage d = findDamage(t, true);
  for (std::uint32_t recno : d.unwritten) t.setDeleted(recno, true);
  sayUnwritten(message, d, memos);
  if (!memos) return;
  xbase::Row row(t);
  for (auto [recno, f] : d.memos) {
    t.readRecord(recno, row);
    row.setBlank(f);
    t.update(recno, row);
  }
  sayBlanked(message, t, d);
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
  const bool swapCut = QFile::exists(xbase::swapMarkerFor(path));
  if (!QFile::exists(path) && !swapCut)
    return {d->name, TableState::Missing, "file " + path.toStdString() + " is missing"};
  std::unique_ptr<xbase::Table> t;
  try {
    t = openShared(path);
  } catch (const std::exception& e) {
    return {d->name, TableState::CannotOpen, e.what()};
  }
  if (!t->pendingRepair().empty()) return {d->name, TableState::IndexNeedsRepair, t->pendingRepair()};
  try {
    // A memo that cannot be read stops the program at that request and
    // every pack: Pack or Rebuild blank its pointer. Records never written
    // go with any repair.
    const Damage damage = findDamage(*t, false);
    if (!damage.memos.empty()) return {d->name, TableState::CannotOpen, damage.first()};
    if (!damage.unwritten.empty()) return {d->name, TableState::IndexNeedsRepair, damage.first()};
  } catch (const std::exception& e) {
    return {d->name, TableState::CannotOpen, e.what()};
  }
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
        const QString path = fileIn(folder_, d->name + ".dbf");
        xbase::Env& env = *xbase::standardEnv();
        xbase::finishSwap(env, path, xbase::LockSettings{1, 0});
        xbase::removeSwapLeftovers(env, path);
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
  mendDamage(*t, message, false);
  createStructuralIndex(*t, d.tags);
  t->close();
}

void DataDictionary::packOne(const TableDef& d, std::string& message) const {
  auto t = openExclusive(fileIn(folder_, d.name + ".dbf"), d.name, message);
  mendDamage(*t, message, true);
  // The index comes with the pack: until it is there, the pack's marker
  // sends the next open to finish it.
  t->pack(d.tags);
  t->close();
}

void DataDictionary::rebuildOne(const TableDef& d, std::string& message) const {
  const QString path = fileIn(folder_, d.name + ".dbf");
  if (!QFile::exists(path)) {
    // A rewrite that stopped before its marker leaves the table only in
    // its backup (the memo file in the .TBK) or its new files: an empty
    // table there would hide it.
    for (const auto& [table, memo] : {std::pair{".BAK", ".TBK"}, std::pair{"__NEW.dbf", "__NEW.fpt"}}) {
      const QString records = withExt(path, table), memos = withExt(path, memo);
      if (!QFile::exists(records)) continue;
      throw Error(
          ErrorCode::NotFound,
          "table " + d.name + " is missing; its records are in " + records.toStdString() +
              ": put that file back under the name " + d.name + ".dbf" +
              (QFile::exists(memos) ? " and " + memos.toStdString() + " under the name " + d.name + ".fpt"
                                    : std::string()));
    }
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

// Writes the table anew beside the old files and swaps the new ones in
// (xbase/swap.h); the old files stay as they are, as the backups.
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
    for (const auto& n : notes) say(message, n);
    fields = plan.result;
  }
  // What a power cut left in the old table stays out of the new one.
  const Damage damage = findDamage(*old, true);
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
    const std::set<std::uint32_t> unwritten(damage.unwritten.begin(), damage.unwritten.end());
    const std::set<std::pair<std::uint32_t, int>> badMemos(damage.memos.begin(), damage.memos.end());
    for (std::uint32_t r = 1; r <= n; ++r) {
      if (unwritten.count(r)) continue;
      old->readRecord(r, src);
      dst.clear();
      for (auto [j, i] : map)
        if (!badMemos.count({r, j})) copyValue(src, j, dst, i);
      std::uint32_t at = neu->append(dst);
      if (src.deleted()) neu->setDeleted(at, true);
    }
    createStructuralIndex(*neu, d.tags);
    neu->close();
  }
  sayUnwritten(message, damage, true);
  sayBlanked(message, *old, damage);
  xbase::Env& env = *xbase::standardEnv();
  // The old table stays open, and so locked, until the new files have its
  // name: a workstation opening it meanwhile is refused instead of writing
  // into what becomes the backup.
  QStringList newFiles;
  for (const char* ext : {".dbf", ".fpt", ".cdx"})
    if (env.exists(withExt(path, (std::string("__NEW") + ext).c_str()))) newFiles << ext;
  xbase::swapFilesIn(env, path, old->hasMemoFile() ? old->memoPath() : QString(), newFiles);
  old->close();
}

}  // namespace velm::schema
