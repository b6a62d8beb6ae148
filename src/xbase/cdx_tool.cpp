/*
 * Implements the index sub-commands of the tool. runIndexCommand checks the command name and
 * argument count, then opens the table through openTable, which opens it without its index and
 * attaches the structural index separately. Only reindex opens the table exclusively; the other
 * commands open it read-only in inspect mode. For seek, valueFor turns the command-line text into
 * a value of the tag's key type, and the tag then turns that value into a seek key. Results go out
 * through `out`, and a fault found by check goes to stderr.
 */
#include "xbase/cdx_tool.h"

#include <cstdio>
#include <stdexcept>

#include "platform/cp1252.h"
#include "xbase/cdx_index.h"

namespace velm::xbase {

namespace {

// The tool inspects and repairs damaged indexes: the table opens without
// its index, which is then read leniently (a damaged tag is still named and
// rebuilt).
struct Opened {
  std::unique_ptr<Table> table;
  std::unique_ptr<StructuralIndex> index;
};

// Only reindex passes `exclusive`. Throws NotFound when the table has no structural index, so
// callers always get a non-null index.
Opened openTable(const QString& path, bool exclusive) {
  OpenOptions o;
  o.exclusive = exclusive;
  o.readOnly = !exclusive;
  o.inspect = !exclusive;  // looking changes nothing
  o.structuralIndex = false;
  Opened r{Table::open(path, o), nullptr};
  r.index = StructuralIndex::open(*r.table);
  if (!r.index) throw Error(ErrorCode::NotFound, "table " + path.toStdString() + " has no structural index");
  return r;
}

IndexTag& tagOf(StructuralIndex& idx, const QString& name) {
  IndexTag* tag = idx.tag(name.toStdString());
  if (!tag) throw Error(ErrorCode::NotFound, "no index tag " + name.toStdString());
  return *tag;
}

// Reads `n` decimal digits starting at `at` and throws Invalid when they run past the end or hit a
// non-digit. Example: for "0731", digits(s, 0, 2) gives 0, then 0*10+7 = 7.
int digits(const std::string& s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) throw Error(ErrorCode::Invalid, "bad date: " + s);
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') throw Error(ErrorCode::Invalid, "bad date: " + s);
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// An empty string gives 0. Otherwise the first eight characters must be digits, and a zero from
// julianDay is rejected as invalid.
std::int32_t dateOf(const std::string& s) {
  if (s.empty()) return 0;
  const std::int32_t j = julianDay(digits(s, 0, 4), digits(s, 4, 2), digits(s, 6, 2));
  if (j == 0) throw Error(ErrorCode::Invalid, "bad date: " + s);
  return j;
}

// The value a program would seek with, from the command line's text.
Value valueFor(const IndexTag& tag, const QString& text) {
  const std::string s = text.toStdString();
  switch (tag.keyType()) {
    case Type::Character:
      return Value::character(cp1252::fromUnicodeStd(text));
    case Type::Numeric: {
      // `used` counts the characters stod consumed. A parse exception zeroes it, so the check
      // below throws. Example: "12x" consumes 2 of 3 characters and is rejected.
      std::size_t used = 0;
      double n = 0;
      try {
        n = std::stod(s, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (s.empty() || used != s.size()) throw Error(ErrorCode::Invalid, "not a number: " + s);
      return Value::numeric(n);
    }
    case Type::Date:
      return Value::date(dateOf(s));
    case Type::DateTime: {
      // YYYYMMDD[HHMMSS[mmm]]
      const std::int32_t j = dateOf(s.substr(0, std::min<std::size_t>(8, s.size())));
      int ms = 0;
      if (s.size() > 8) ms = ((digits(s, 8, 2) * 60 + digits(s, 10, 2)) * 60 + digits(s, 12, 2)) * 1000;
      if (s.size() > 14) ms += digits(s, 14, 3);
      return Value::dateTime(j, ms);
    }
    case Type::Logical:
      // Any other text, empty included, is false.
      return Value::boolean(s == "T" || s == "t" || s == ".T." || s == ".t." || s == "Y" || s == "y");
  }
  // Reached only for a key type the switch does not list.
  return Value();
}

// A tag that is both unique and descending gives "UD"; a tag that is neither gives "".
std::string flags(const CdxTagInfo& i) {
  return std::string(i.unique ? "U" : "") + (i.descending ? "D" : "");
}

}  // namespace

int runIndexCommand(const QStringList& args, const std::function<void(const std::string&)>& out) {
  const QString cmd = args.value(0);
  const int n = static_cast<int>(args.size());
  // The counts include the command and the table path; seek also takes a tag and a value.
  const bool known = (cmd == QLatin1String("tags") && n == 2) || (cmd == QLatin1String("order") && n == 3) ||
                     (cmd == QLatin1String("seek") && n == 4) || (cmd == QLatin1String("check") && n == 2) ||
                     (cmd == QLatin1String("reindex") && n == 2);
  // Nothing has been opened yet, so the caller can try other commands.
  if (!known) return -1;
  auto [t, idx] = openTable(args[1], cmd == QLatin1String("reindex"));
  if (cmd == QLatin1String("reindex")) {
    idx->reindex(*t);
    // The index, opened on *t, is released before the table closes.
    idx.reset();
    t->close();
    return 0;
  }
  if (cmd == QLatin1String("tags")) {
    std::string text;
    for (const auto& tag : idx->tags()) {
      const CdxTagInfo& i = tag->info();
      text += i.name + "\t" + i.keyExpr + "\t" + i.forExpr + "\t" + flags(i) + "\n";
    }
    out(text);
  } else if (cmd == QLatin1String("order")) {
    CdxCursor c(tagOf(*idx, args[2]).cdx());
    std::string text;
    // Prints record numbers in the tag's key order.
    for (bool ok = c.first(); ok; ok = c.next()) text += std::to_string(c.recno()) + "\n";
    out(text);
  } else if (cmd == QLatin1String("seek")) {
    IndexTag& tag = tagOf(*idx, args[2]);
    const std::vector<std::uint8_t> key = tag.seekKey(valueFor(tag, args[3]));
    CdxCursor c(tag.cdx());
    const bool found = c.seek(key.data(), static_cast<int>(key.size()));
    // 0 means no match.
    out(std::to_string(found ? c.recno() : 0) + "\n");
  } else {
    // What a writer left half-done is the next writer's to put back; the
    // index read meanwhile says nothing about the table.
    const std::string fault = t->pendingRepair().empty() ? idx->check(*t) : t->pendingRepair();
    if (!fault.empty()) {
      std::fprintf(stderr, "xbasetool: %s: %s\n", args[1].toLocal8Bit().constData(), fault.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace velm::xbase
