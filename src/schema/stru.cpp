// STRU.TXT, format version 1
// ==========================
// A UTF-8 text file, one record per line, the items of a line separated by a
// single TAB; lines end with LF (a CR before it is ignored). Empty lines and
// lines starting with '#' are comments.
//
//   STRU<TAB>1                               first record: the format version
//   TABLE<TAB>name                           starts a table (name = file base name)
//   FIELD<TAB>name<TAB>type<TAB>width<TAB>decimals
//   TAG<TAB>name<TAB>key<TAB>for<TAB>flags   for and flags may be empty
//   END                                      closes the table
//
// FIELD lines come in table order, TAG lines in the order of the index's tag
// directory. Type is one of C N F D T I L M; D and T are 8 wide, I and M 4,
// L 1, C 1 to 254, N and F 1 to 20 with fewer decimals than width. Flags are
// any of U (unique) and D (descending). The TAG line carries the same four
// items, in the same order, as a line of `xbasetool tags`. Table, field and
// tag names compare without case and must be unique (tags and fields within
// their table); names are letters, digits and '_', at most 10 characters
// (a table name may be longer: it names files, not a header entry).
//
// Versioning: a new record kind or meaning raises the version on the first
// line; a reader refuses a file whose version is higher than its own rather
// than half-understanding it, and goes on reading every older version.
#include "schema/stru.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace velm::schema {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool validName(std::string_view s, std::size_t maxLen) {
  if (s.empty() || s.size() > maxLen) return false;
  if (std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

int toInt(std::string_view s, int line, const char* what) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty())
    throw StruError(line, std::string(what) + " is not a number: \"" + std::string(s) + "\"");
  return v;
}

void checkField(const FieldDef& f, int line) {
  if (!validName(f.name, 10)) throw StruError(line, "bad field name \"" + f.name + "\"");
  auto bad = [&](const std::string& why) { throw StruError(line, "field " + f.name + ": " + why); };
  switch (f.type) {
    case 'C':
      if (f.width < 1 || f.width > 254) bad("character width must be 1 to 254");
      break;
    case 'N':
    case 'F':
      if (f.width < 1 || f.width > 20) bad("numeric width must be 1 to 20");
      break;
    case 'D':
    case 'T':
      if (f.width != 8) bad("width must be 8");
      break;
    case 'I':
    case 'M':
      if (f.width != 4) bad("width must be 4");
      break;
    case 'L':
      if (f.width != 1) bad("width must be 1");
      break;
    default:
      bad(std::string("unknown type '") + f.type + "'");
  }
  if (f.decimals < 0 || (f.decimals > 0 && ((f.type != 'N' && f.type != 'F') || f.decimals >= f.width)))
    bad("bad decimals " + std::to_string(f.decimals));
}

struct TableChecker {
  std::set<std::string> fieldNames, tagNames;
  void field(const FieldDef& f, int line) {
    checkField(f, line);
    if (!fieldNames.insert(upper(f.name)).second)
      throw StruError(line, "field " + f.name + " declared twice");
  }
  void tag(const TagDef& t, int line) {
    if (!validName(t.name, 10)) throw StruError(line, "bad tag name \"" + t.name + "\"");
    if (t.key.empty()) throw StruError(line, "tag " + t.name + " has no key expression");
    if (!tagNames.insert(upper(t.name)).second) throw StruError(line, "tag " + t.name + " declared twice");
  }
};

void checkTableName(const std::string& name, int line) {
  if (!validName(name, 64)) throw StruError(line, "bad table name \"" + name + "\"");
}

}  // namespace

StruError::StruError(int line, const std::string& message)
    : std::runtime_error(line > 0 ? "STRU.TXT line " + std::to_string(line) + ": " + message : message),
      line_(line) {}

void validateTable(const TableDef& table) {
  checkTableName(table.name, 0);
  if (table.fields.empty()) throw StruError(0, "table " + table.name + " has no field");
  TableChecker c;
  for (const auto& f : table.fields) c.field(f, 0);
  for (const auto& t : table.tags) c.tag(t, 0);
}

std::string writeStructure(const std::vector<TableDef>& tables) {
  std::string out = "# Velmorant structure file: tables, fields and index tags of one data folder\n";
  out += "STRU\t" + std::to_string(kStruFormatVersion) + "\n";
  for (const auto& t : tables) {
    validateTable(t);
    out += "TABLE\t" + t.name + "\n";
    for (const auto& f : t.fields)
      out += "FIELD\t" + f.name + "\t" + f.type + "\t" + std::to_string(f.width) + "\t" +
             std::to_string(f.decimals) + "\n";
    for (const auto& g : t.tags) {
      std::string flags = std::string(g.unique ? "U" : "") + (g.descending ? "D" : "");
      out += "TAG\t" + g.name + "\t" + g.key + "\t" + g.forExpr + "\t" + flags + "\n";
    }
    out += "END\n";
  }
  return out;
}

std::vector<TableDef> parseStructure(std::string_view text) {
  std::vector<TableDef> tables;
  std::set<std::string> tableNames;
  TableDef* current = nullptr;
  TableChecker checker;
  bool sawVersion = false;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    auto items = splitTabs(line);
    std::string_view kw = items[0];
    auto want = [&](std::size_t n) {
      if (items.size() != n)
        throw StruError(lineNo, std::string(kw) + " takes " + std::to_string(n - 1) + " items, found " +
                                    std::to_string(items.size() - 1));
    };
    if (!sawVersion) {
      if (kw != "STRU") throw StruError(lineNo, "the file must start with the STRU version record");
      want(2);
      int v = toInt(items[1], lineNo, "version");
      if (v < 1 || v > kStruFormatVersion)
        throw StruError(lineNo, "format version " + std::to_string(v) +
                                    " is not supported (this program reads up to " +
                                    std::to_string(kStruFormatVersion) + ")");
      sawVersion = true;
    } else if (kw == "TABLE") {
      want(2);
      if (current) throw StruError(lineNo, "TABLE inside table " + current->name + " (END missing)");
      std::string name(items[1]);
      checkTableName(name, lineNo);
      if (!tableNames.insert(upper(name)).second)
        throw StruError(lineNo, "table " + name + " declared twice");
      tables.push_back(TableDef{name, {}, {}});
      current = &tables.back();
      checker = TableChecker{};
    } else if (kw == "FIELD") {
      want(5);
      if (!current) throw StruError(lineNo, "FIELD outside a table");
      if (items[2].size() != 1) throw StruError(lineNo, "type must be one letter");
      FieldDef f{std::string(items[1]), items[2][0], toInt(items[3], lineNo, "width"),
                 toInt(items[4], lineNo, "decimals")};
      checker.field(f, lineNo);
      current->fields.push_back(std::move(f));
    } else if (kw == "TAG") {
      want(5);
      if (!current) throw StruError(lineNo, "TAG outside a table");
      TagDef t{std::string(items[1]), std::string(items[2]), std::string(items[3]), false, false};
      for (char c : items[4]) {
        if (c == 'U' && !t.unique)
          t.unique = true;
        else if (c == 'D' && !t.descending)
          t.descending = true;
        else
          throw StruError(lineNo, "bad tag flags \"" + std::string(items[4]) + "\"");
      }
      checker.tag(t, lineNo);
      current->tags.push_back(std::move(t));
    } else if (kw == "END") {
      want(1);
      if (!current) throw StruError(lineNo, "END outside a table");
      if (current->fields.empty()) throw StruError(lineNo, "table " + current->name + " has no field");
      current = nullptr;
    } else if (kw == "STRU") {
      throw StruError(lineNo, "second STRU record");
    } else {
      throw StruError(lineNo, "unknown record \"" + std::string(kw) + "\"");
    }
  }
  if (!sawVersion) throw StruError(0, "empty structure file");
  if (current) throw StruError(lineNo, "table " + current->name + " is not closed by END");
  return tables;
}

void saveStructureFile(const QString& path, const std::vector<TableDef>& tables) {
  std::string text = writeStructure(tables);
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
      !f.commit())
    throw StruError(0, "cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
}

std::vector<TableDef> loadStructureFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw StruError(0, "cannot read " + path.toStdString() + ": " + f.errorString().toStdString());
  QByteArray bytes = f.readAll();
  return parseStructure(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace velm::schema
