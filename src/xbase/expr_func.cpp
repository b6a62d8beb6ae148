// The built-in functions: each one's node beside the builder that checks its
// arguments and sizes its result, and one table at the end that names every
// function once with its argument counts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/vlmfonctions.h"
#include "xbase/expr_nodes.h"
#include "xbase/field.h"

namespace velm::xbase::expr_detail {
namespace {

// A call being built: the full name, the variant its table row gives, and
// the parsed arguments, already counted.
struct Call {
  // The table's full name for the function, so messages name it in full even when a four-letter
  // cut was typed.
  std::string name;
  // Source position of the call, handed to each node so errors can point at it.
  int pos;
  // The variant from the function's table row; builders shared by several functions read it to
  // pick their behaviour.
  int variant;
  // The argument count has already been checked against the table row, so a builder may index up
  // to its minimum count without bounds checks.
  std::vector<NodePtr> args;
  Program& program;

  // Checks argument i against type t through need(), naming the function with its parentheses as
  // the context.
  void arg(std::size_t i, Type t) const { need(args[i], t, name + "()"); }
  // Yields a null pointer both for an index past the last argument and for an argument that did
  // not fold to a constant, so callers can test optional arguments in one step.
  const ConstNode* constArg(std::size_t i) const {
    return i < args.size() && args[i]->constant ? static_cast<const ConstNode*>(args[i].get()) : nullptr;
  }
  // Takes the constant's number through toInt, or the given fallback when the argument is absent
  // or not constant.
  long long constInt(std::size_t i, long long otherwise) const {
    const ConstNode* c = constArg(i);
    return c ? toInt(c->v.number) : otherwise;
  }
};

// Sets the width of a character result unless folding made it a constant.
NodePtr sized(NodePtr n, int width, bool fixed) {
  // Only a non-constant node takes the computed width and fixedness; a folded constant is returned
  // unchanged. Throughout this file a width of -1 marks a result length not known when the node is
  // built.
  if (!n->constant) {
    n->width = width;
    n->fixed = fixed;
  }
  return n;
}

// Variants of the functions that share a builder.
enum : int { kLower = 0, kUpper = 1 };
// Used as bit flags for TRIM, so ALLTRIM's row passes kLeft | kRight, which is 3. LEFT() and
// RIGHT() compare the variant against kRight instead.
enum : int { kLeft = 1, kRight = 2 };  // TRIM's sides; LEFT() and RIGHT()
enum : int { kInt = 0, kAbs = 1 };
enum : int { kMin = 0, kMax = 1 };
enum : int { kYear = 0, kMonth = 1, kDay = 2 };

// Two 256-entry maps, one for every possible byte, filled once from the cp1252 upper and lower
// case rules.
struct CaseTables {
  unsigned char up[256], low[256];
  CaseTables() {
    for (int b = 0; b < 256; ++b) {
      up[b] = cp1252::upper(static_cast<unsigned char>(b));
      low[b] = cp1252::lower(static_cast<unsigned char>(b));
    }
  }
};
// A function-local static, built on first use, so the tables are filled once however many case
// nodes exist.
const CaseTables& caseTables() {
  static const CaseTables t;
  return t;
}

// Writes the last two decimal digits of v, so 2024 gives "24" and 7 gives "07".
void put2(char* p, int v) {
  p[0] = char('0' + v / 10 % 10);
  p[1] = char('0' + v % 10);
}
// Splits v into hundreds and remainder: 2024 writes "20" and then "24".
void put4(char* p, int v) {
  put2(p, v / 100);
  put2(p + 2, v % 100);
}

struct CaseNode : Node {
  const unsigned char* table;
  // The table is chosen once at construction, so evaluation needs no branch per byte.
  explicit CaseNode(bool up) : table(up ? caseTables().up : caseTables().low) { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    // Case mapping is byte for byte, so the result always has the input's length.
    buf.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) buf[i] = char(table[static_cast<unsigned char>(s[i])]);
    return buf;
  }
};
NodePtr buildCase(Call& c) {
  c.arg(0, Type::Character);
  const int w = c.args[0]->width;
  const bool f = c.args[0]->fixed;
  return sized(make<CaseNode>(c.pos, std::move(c.args), c.variant == kUpper), w, f);
}

struct TrimNode : Node {
  bool left, right;
  TrimNode(bool l, bool r) : left(l), right(r) { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    std::string_view s = args[0]->str(c);
    // Right trimming uses the shared trailing-blank helper, while left trimming strips only the
    // space character. The result is a view into the argument's text and is not copied into buf.
    if (right) s = platform::withoutTrailingBlanks(s);
    if (left)
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
  }
};
NodePtr buildTrim(Call& c) {
  c.arg(0, Type::Character);
  const int w = c.args[0]->width;
  // The argument's width stays an upper bound, but the result is never fixed, since trimming can
  // shorten it.
  return sized(make<TrimNode>(c.pos, std::move(c.args), (c.variant & kLeft) != 0, (c.variant & kRight) != 0),
               w, false);
}

struct SubstrNode : Node {
  SubstrNode() { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    long long start = toInt(args[1]->num(c));
    // A start below 1 is treated as 1, and a start past the end gives an empty result.
    if (start < 1) start = 1;
    if (std::size_t(start) > s.size()) return {};
    const std::size_t rest = s.size() - std::size_t(start - 1);
    // The length, when given, is capped at what remains. For "HELLO" with start 2 and length 10,
    // rest is 4, so "ELLO" is returned.
    const std::size_t n = args.size() > 2 ? std::min(clampLen(toInt(args[2]->num(c))), rest) : rest;
    return s.substr(std::size_t(start - 1), n);
  }
};
NodePtr buildSubstr(Call& c) {
  c.arg(0, Type::Character);
  c.arg(1, Type::Numeric);
  if (c.args.size() > 2) c.arg(2, Type::Numeric);
  const int w = c.args[0]->width;
  const bool f = c.args[0]->fixed;
  int width = w;
  bool fixed = false;
  // With only the length constant, the width is that length capped by the argument's width, or by
  // kMaxText when the argument's width is unknown.
  if (c.args.size() > 2 && c.args[2]->constant) {
    // A constant length bounds the result even when the start varies.
    const long long len = std::max(0LL, c.constInt(2, 0));
    width = int(w < 0 ? std::min<long long>(len, kMaxText) : std::min<long long>(len, w));
  }
  // A constant start with a known source width overrides the width set above. For a width of 10
  // and start 4, rest is 7; a constant length of 3 then narrows it to 3. The result is fixed only
  // when no length is given or the length is constant; a varying length leaves rest as a bound
  // that is not fixed.
  if (w >= 0 && c.args[1]->constant) {
    const long long start = std::max(1LL, c.constInt(1, 1));
    const long long rest = std::max(0LL, w - (start - 1));
    width = int(rest);
    if (c.args.size() == 2) {
      fixed = f;
    } else if (c.args[2]->constant) {
      width = int(std::min(rest, std::max(0LL, c.constInt(2, 0))));
      fixed = f;
    }
  }
  return sized(make<SubstrNode>(c.pos, std::move(c.args)), width, fixed);
}

struct LeftRightNode : Node {
  bool right;
  explicit LeftRightNode(bool r) : right(r) { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    const std::size_t n = std::min(clampLen(toInt(args[1]->num(c))), s.size());
    // The count is capped at the text's size, so RIGHT takes the last n bytes and LEFT the first
    // n.
    return right ? s.substr(s.size() - n) : s.substr(0, n);
  }
};
NodePtr buildLeftRight(Call& c) {
  c.arg(0, Type::Character);
  c.arg(1, Type::Numeric);
  const int w = c.args[0]->width;
  const bool f = c.args[0]->fixed;
  int width = w;
  bool fixed = false;
  // A constant count gives the exact width, capped by the source width when known, otherwise by
  // kMaxText, and inherits the source's fixedness.
  if (c.args[1]->constant) {
    const long long n = std::max(0LL, c.constInt(1, 0));
    width = w < 0 ? int(std::min<long long>(n, kMaxText)) : int(std::min<long long>(n, w));
    fixed = f;
  }
  return sized(make<LeftRightNode>(c.pos, std::move(c.args), c.variant == kRight), width, fixed);
}

struct StrNode : Node {
  StrNode() { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const double n = args[0]->num(c);
    // Length defaults to 10 and decimals to 0 when those arguments are absent.
    long long len = args.size() > 1 ? toInt(args[1]->num(c)) : 10;
    const long long dec = args.size() > 2 ? toInt(args[2]->num(c)) : 0;
    // Too long a length fails, a negative length becomes 0, and decimals are clamped to 0..18
    // before formatting.
    if (len > static_cast<long long>(kMaxText)) fail("text too long");
    formatStr(n, static_cast<int>(std::max(len, 0LL)), static_cast<int>(std::clamp(dec, 0LL, 18LL)), buf);
    return buf;
  }
};
NodePtr buildStr(Call& c) {
  for (std::size_t i = 0; i < c.args.size(); ++i) c.arg(i, Type::Numeric);
  int width = 10;
  if (c.args.size() > 1)
    width = c.args[1]->constant ? int(std::clamp<long long>(c.constInt(1, 0), 0, kMaxText)) : -1;
  return sized(make<StrNode>(c.pos, std::move(c.args)), width, width >= 0);
}

struct ValNode : Node {
  ValNode() { type = Type::Numeric; }
  double num(Ctx& c) override { return parseNumber(args[0]->str(c)); }
};
NodePtr buildVal(Call& c) {
  c.arg(0, Type::Character);
  return make<ValNode>(c.pos, std::move(c.args));
}

struct DtosNode : Node {
  // Whether the argument is a raw date field is decided on first evaluation and cached in these
  // two fields; -1 means "not a raw field".
  bool resolved = false;
  int rawOffset = -1;
  DtosNode() {
    type = Type::Character;
    width = 8;
    buf.assign(8, ' ');
  }
  std::string_view str(Ctx& c) override {
    // A D field's valid bytes are already the answer.
    if (!resolved) {
      auto* f = dynamic_cast<FieldNode*>(args[0].get());
      // Only a FieldNode of type 'D' and width 8 qualifies; its record offset is kept.
      rawOffset = f && f->f.type == 'D' && f->f.width == 8 ? f->f.offset : -1;
      resolved = true;
    }
    if (rawOffset >= 0) {
      const char* raw = c.data + rawOffset;
      // The returned view points straight into the record bytes, so it stays valid only as long as
      // c.data does. Bytes that field::date rejects give eight blanks instead.
      if (field::date(raw)) return {raw, 8};
      std::memset(buf.data(), ' ', 8);
      return buf;
    }
    const std::int32_t jd = dateOf(args[0].get(), c);
    int y, m, d;
    civilDate(jd, &y, &m, &d);
    // A zero year from civilDate marks a blank date and gives eight blanks; otherwise 2024-03-05
    // becomes "20240305".
    if (y == 0) {
      std::memset(buf.data(), ' ', 8);
    } else {
      put4(buf.data(), y);
      put2(buf.data() + 4, m);
      put2(buf.data() + 6, d);
    }
    return buf;
  }
};
NodePtr buildDtos(Call& c) {
  needDate(c.args[0], c.name + "()");
  return make<DtosNode>(c.pos, std::move(c.args));
}

// MM/DD/YYYY, the American form the system's tables and peers assume.
struct DtocNode : Node {
  DtocNode() {
    type = Type::Character;
    width = 10;
    buf.assign(10, ' ');
  }
  std::string_view str(Ctx& c) override {
    int y, m, d;
    civilDate(dateOf(args[0].get(), c), &y, &m, &d);
    if (y == 0) {
      // Ten characters with the separators kept, matching the width set in the constructor.
      buf = "  /  /    ";
    } else {
      // Month 3, day 5, year 2024 become "03/05/2024".
      put2(buf.data(), m);
      buf[2] = '/';
      put2(buf.data() + 3, d);
      buf[5] = '/';
      put4(buf.data() + 6, y);
    }
    return buf;
  }
};
NodePtr buildDtoc(Call& c) {
  needDate(c.args[0], c.name + "()");
  return make<DtocNode>(c.pos, std::move(c.args));
}

struct CtodNode : Node {
  CtodNode() { type = Type::Date; }
  std::int32_t date(Ctx& c) override { return parseCtod(args[0]->str(c)); }
};
NodePtr buildCtod(Call& c) {
  c.arg(0, Type::Character);
  return make<CtodNode>(c.pos, std::move(c.args));
}

struct TodayNode : Node {
  TodayNode() { type = Type::Date; }
  // Not pure, since today() can change between evaluations.
  bool pure() const override { return false; }
  std::int32_t date(Ctx&) override { return today(); }
};
NodePtr buildToday(Call& c) {
  // Built without make(), as DATE() takes no arguments; the position has to be set by hand.
  auto n = std::make_unique<TodayNode>();
  n->pos = c.pos;
  return n;
}

struct DatePartNode : Node {
  int part;  // 0 year, 1 month, 2 day
  explicit DatePartNode(int p) : part(p) { type = Type::Numeric; }
  double num(Ctx& c) override {
    int ymd[3];
    civilDate(dateOf(args[0].get(), c), &ymd[0], &ymd[1], &ymd[2]);
    // The variant values kYear, kMonth and kDay are 0, 1 and 2, so the part indexes ymd directly.
    return ymd[part];
  }
};
NodePtr buildDatePart(Call& c) {
  needDate(c.args[0], c.name + "()");
  return make<DatePartNode>(c.pos, std::move(c.args), c.variant);
}

struct TtodNode : Node {
  TtodNode() { type = Type::Date; }
  // Keeps only the julian day, dropping the time of day.
  std::int32_t date(Ctx& c) override { return args[0]->dt(c).julian; }
};
NodePtr buildTtod(Call& c) {
  c.arg(0, Type::DateTime);
  return make<TtodNode>(c.pos, std::move(c.args));
}

// TTOC(t): MM/DD/YYYY HH:MM:SS AM; TTOC(t, 1): YYYYMMDDHHMMSS; TTOC(t, 2): HH:MM:SS AM.
struct TtocNode : Node {
  int mode;
  explicit TtocNode(int m) : mode(m) {
    type = Type::Character;
    // Mode 1 writes 14 digits, mode 2 the 11-byte "HH:MM:SS AM", and mode 0 the 10-byte date, a
    // blank and the 11-byte time, which makes 22.
    width = mode == 1 ? 14 : (mode == 2 ? 11 : 22);
  }
  std::string_view str(Ctx& c) override {
    const DateTime t = dateTimeOf(args[0].get(), c);
    // The buffer is refilled with blanks on each call, so the positions never written, the blank
    // after the date and the one before AM or PM, stay blank.
    buf.assign(std::size_t(width), ' ');
    int y, m, d;
    civilDate(t.julian, &y, &m, &d);
    if (y == 0) return buf;
    const int secs = t.millis / 1000;
    // For 49530000 ms: 49530 seconds, so hh 13, mi 45, ss 30.
    const int hh = secs / 3600, mi = secs / 60 % 60, ss = secs % 60;
    char* p = buf.data();
    if (mode == 1) {
      put4(p, y);
      put2(p + 4, m);
      put2(p + 6, d);
      put2(p + 8, hh);
      put2(p + 10, mi);
      put2(p + 12, ss);
      return buf;
    }
    if (mode == 0) {
      put2(p, m);
      p[2] = '/';
      put2(p + 3, d);
      p[5] = '/';
      put4(p + 6, y);
      // Skips the 10-byte date and its trailing blank, so the time part below is shared with mode
      // 2.
      p += 11;
    }
    // Hour 0 shows as 12 AM, 12 as 12 PM, and 13 as 01 PM.
    const int h12 = hh % 12 == 0 ? 12 : hh % 12;
    put2(p, h12);
    p[2] = ':';
    put2(p + 3, mi);
    p[5] = ':';
    put2(p + 6, ss);
    p[9] = hh < 12 ? 'A' : 'P';
    p[10] = 'M';
    return buf;
  }
};
NodePtr buildTtoc(Call& c) {
  needDate(c.args[0], c.name + "()");
  int mode = 0;
  if (c.args.size() > 1) {
    c.arg(1, Type::Numeric);
    // The format must be constant because it decides the node's width at build time; any value
    // other than 1 or 2 falls back to mode 0.
    if (!c.args[1]->constant) syntaxError("TTOC() needs a constant format", c.args[1]->pos);
    mode = int(c.constInt(1, 0));
    if (mode != 1 && mode != 2) mode = 0;
  }
  return make<TtocNode>(c.pos, std::move(c.args), mode);
}

// DESCEND(): characters become 255 - b (sorting the other way in byte order);
// numbers, dates and date-times become minus their value, logicals their
// negation. An index key of DESCEND(x) is x's key with every byte inverted.
struct DescendNode : Node {
  bool isDescend() const override { return true; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    buf.resize(s.size());
    // Bitwise NOT of an unsigned byte equals 255 minus it, so 'A' (65) becomes 190.
    for (std::size_t i = 0; i < s.size(); ++i) buf[i] = char(~static_cast<unsigned char>(s[i]));
    return buf;
  }
  double num(Ctx& c) override {
    Node* a = args[0].get();
    switch (a->type) {
      case Type::Date:
        return -double(a->date(c));
      case Type::DateTime:
        return -dateTimeNumber(a->dt(c));
      default:
        return -a->num(c);
    }
  }
  bool log(Ctx& c) override { return !args[0]->log(c); }
};
NodePtr buildDescend(Call& c) {
  const Type at = c.args[0]->type;
  const int w = c.args[0]->width;
  const bool f = c.args[0]->fixed;
  auto n = std::make_unique<DescendNode>();
  // Dates and date-times come out as numbers because num() returns their negated value; other
  // types keep their own type.
  n->type = at == Type::Date || at == Type::DateTime ? Type::Numeric : at;
  // Inversion keeps the length, so the argument's width and fixedness carry over.
  return sized(finish(std::move(n), c.pos, std::move(c.args)), w, f);
}

struct IifNode : Node {
  // The condition is evaluated on every call, and only the chosen branch is then evaluated.
  Node* pick(Ctx& c) { return args[0]->log(c) ? args[1].get() : args[2].get(); }
  std::string_view str(Ctx& c) override { return pick(c)->str(c); }
  double num(Ctx& c) override { return pick(c)->num(c); }
  std::int32_t date(Ctx& c) override { return pick(c)->date(c); }
  DateTime dt(Ctx& c) override { return pick(c)->dt(c); }
  bool log(Ctx& c) override { return pick(c)->log(c); }
};
NodePtr buildIif(Call& c) {
  c.arg(0, Type::Logical);
  // Both branches must share one type; the error points at the third argument.
  if (c.args[1]->type != c.args[2]->type)
    syntaxError(std::string("IIF() branches differ: ") + typeName(c.args[1]->type) + " and " +
                    typeName(c.args[2]->type),
                c.args[2]->pos);
  const Type ty = c.args[1]->type;
  const int w1 = c.args[1]->width, w2 = c.args[2]->width;
  // Fixed only when both branches are fixed at the same width. Widths 5 and 8 give a width of 8
  // that is not fixed; either unknown width makes the result unknown.
  const bool fixed = c.args[1]->fixed && c.args[2]->fixed && w1 == w2;
  auto n = std::make_unique<IifNode>();
  n->type = ty;
  return sized(finish(std::move(n), c.pos, std::move(c.args)), w1 < 0 || w2 < 0 ? -1 : std::max(w1, w2),
               fixed);
}

struct DeletedNode : Node {
  bool pure() const override { return false; }
  // The record's first byte is '*' for a deleted record.
  bool log(Ctx& c) override { return c.data[0] == '*'; }
};
NodePtr buildDeleted(Call& c) {
  // Raises the program's needed count to at least 1, covering the byte read at data[0].
  c.program.needed = std::max<std::size_t>(c.program.needed, 1);
  auto n = std::make_unique<DeletedNode>();
  n->pos = c.pos;
  return n;
}

struct RecnoNode : Node {
  RecnoNode() { type = Type::Numeric; }
  bool pure() const override { return false; }
  double num(Ctx& c) override { return c.rec->recno(); }
};
NodePtr buildRecno(Call& c) {
  auto n = std::make_unique<RecnoNode>();
  n->pos = c.pos;
  return n;
}

struct EmptyNode : Node {
  bool log(Ctx& c) override {
    Node* a = args[0].get();
    switch (a->type) {
      case Type::Character: {
        // Blanks, tabs, carriage returns and line feeds all count as empty, so an empty or
        // whitespace-only text is true.
        for (char ch : a->str(c))
          if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return false;
        return true;
      }
      case Type::Numeric:
        return a->num(c) == 0;
      case Type::Date:
        return a->date(c) == 0;
      case Type::DateTime:
        return a->dt(c).julian == 0;
      case Type::Logical:
        return !a->log(c);
    }
    // Any type not listed above is reported as empty.
    return true;
  }
};
// No type check is made: every argument type is handled in log().
NodePtr buildEmpty(Call& c) { return make<EmptyNode>(c.pos, std::move(c.args)); }

struct LenNode : Node {
  LenNode() { type = Type::Numeric; }
  double num(Ctx& c) override { return double(args[0]->str(c).size()); }
};
NodePtr buildLen(Call& c) {
  c.arg(0, Type::Character);
  return make<LenNode>(c.pos, std::move(c.args));
}

struct SpaceNode : Node {
  SpaceNode() { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::size_t n = clampLen(toInt(args[0]->num(c)));
    // The length cap is checked at evaluation, since a varying argument could ask for any size.
    if (n > kMaxText) fail("text too long");
    buf.assign(n, ' ');
    return buf;
  }
};
NodePtr buildSpace(Call& c) {
  c.arg(0, Type::Numeric);
  // A constant count fixes the width, clamped to 0..kMaxText.
  const int w = c.args[0]->constant ? int(std::clamp<long long>(c.constInt(0, 0), 0, kMaxText)) : -1;
  return sized(make<SpaceNode>(c.pos, std::move(c.args)), w, w >= 0);
}

struct ReplicateNode : Node {
  ReplicateNode() { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    const std::size_t n = clampLen(toInt(args[1]->num(c)));
    buf.clear();
    // An empty source gives an empty result whatever the count, which also keeps the next line
    // from dividing by zero.
    if (s.empty()) return buf;
    // Compares against kMaxText divided by the size, so the product of count and size is never
    // formed and cannot overflow.
    if (n > kMaxText / s.size()) fail("text too long");
    for (std::size_t i = 0; i < n; ++i) buf.append(s);
    return buf;
  }
};
NodePtr buildReplicate(Call& c) {
  c.arg(0, Type::Character);
  c.arg(1, Type::Numeric);
  int w = -1;
  // A known source width and a constant count give width n times width, for example 3 by 4 giving
  // 12. A total above kMaxText leaves the width unknown.
  if (c.args[0]->width >= 0 && c.args[1]->constant) {
    const long long n = std::max(0LL, c.constInt(1, 0));
    const long long total = n * c.args[0]->width;
    w = total > static_cast<long long>(kMaxText) ? -1 : int(total);
  }
  const bool f = c.args[0]->fixed && w >= 0;
  return sized(make<ReplicateNode>(c.pos, std::move(c.args)), w, f);
}

// PADL/PADR/PADC(s, n[, fill]): pads to n with the first byte of fill (a
// blank by default); a longer s is cut to its first n bytes.
struct PadNode : Node {
  char mode;  // 'L' 'R' 'C'
  explicit PadNode(char m) : mode(m) { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    const std::size_t n = clampLen(toInt(args[1]->num(c)));
    if (n > kMaxText) fail("text too long");
    char fill = ' ';
    if (args.size() > 2) {
      const std::string_view f = args[2]->str(c);
      if (!f.empty()) fill = f[0];
    }
    // A text already at least n long is cut to its first n bytes, with no fill.
    if (s.size() >= n) return s.substr(0, n);
    const std::size_t pad = n - s.size();
    // 'L' puts all padding before the text, 'C' the smaller half before it, and 'R' none. For
    // "AB", n 7 and 'C': pad 5, 2 before and 3 after.
    const std::size_t before = mode == 'L' ? pad : (mode == 'C' ? pad / 2 : 0);
    buf.assign(before, fill);
    buf.append(s);
    buf.append(pad - before, fill);
    return buf;
  }
};
NodePtr buildPad(Call& c) {
  c.arg(0, Type::Character);
  c.arg(1, Type::Numeric);
  if (c.args.size() > 2) c.arg(2, Type::Character);
  const int w = c.args[1]->constant ? int(std::clamp<long long>(c.constInt(1, 0), 0, kMaxText)) : -1;
  // The table row's variant is the mode character itself.
  return sized(make<PadNode>(c.pos, std::move(c.args), char(c.variant)), w, w >= 0);
}

struct MathNode : Node {
  bool abs;
  explicit MathNode(bool a) : abs(a) { type = Type::Numeric; }
  double num(Ctx& c) override {
    const double x = args[0]->num(c);
    // INT truncates toward zero, so -2.7 gives -2.
    return abs ? std::fabs(x) : std::trunc(x);
  }
};
NodePtr buildMath(Call& c) {
  c.arg(0, Type::Numeric);
  return make<MathNode>(c.pos, std::move(c.args), c.variant == kAbs);
}

struct MinMaxNode : Node {
  bool max;
  explicit MinMaxNode(bool m) : max(m) {}
  // For MAX a positive comparison wins, for MIN a negative one; ties keep the earlier argument.
  bool better(int cmp) const { return max ? cmp > 0 : cmp < 0; }
  std::string_view str(Ctx& c) override {
    std::string_view best = args[0]->str(c);
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string_view v = args[i]->str(c);
      if (better(compareText(v, best, true))) best = v;
    }
    return best;
  }
  double num(Ctx& c) override {
    double best = args[0]->num(c);
    for (std::size_t i = 1; i < args.size(); ++i) {
      const double v = args[i]->num(c);
      if (max ? v > best : v < best) best = v;
    }
    return best;
  }
  std::int32_t date(Ctx& c) override {
    std::int32_t best = args[0]->date(c);
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::int32_t v = args[i]->date(c);
      if (max ? v > best : v < best) best = v;
    }
    return best;
  }
  DateTime dt(Ctx& c) override {
    DateTime best = args[0]->dt(c);
    for (std::size_t i = 1; i < args.size(); ++i) {
      const DateTime v = args[i]->dt(c);
      // Orders by julian day first and, on the same day, by milliseconds.
      const int cmp = v.julian != best.julian
                          ? (v.julian < best.julian ? -1 : 1)
                          : (v.millis < best.millis ? -1 : (v.millis > best.millis ? 1 : 0));
      if (better(cmp)) best = v;
    }
    return best;
  }
  bool log(Ctx& c) override {
    bool best = args[0]->log(c);
    for (std::size_t i = 1; i < args.size(); ++i) {
      const bool v = args[i]->log(c);
      // Treats true as greater than false, so MAX gives true if any argument is true.
      if (better(int(v) - int(best))) best = v;
    }
    return best;
  }
};
NodePtr buildMinMax(Call& c) {
  const Type ty = c.args[0]->type;
  int w = 0;
  bool fixed = true;
  for (const auto& a : c.args) {
    // Every argument must have the first argument's type.
    need(a, ty, c.name + "()");
    // The width is the largest argument width, or -1 as soon as any argument's width is unknown.
    w = a->width < 0 || w < 0 ? -1 : std::max(w, a->width);
    // Fixed only if every argument is fixed at the first argument's width.
    fixed = fixed && a->fixed && a->width == c.args[0]->width;
  }
  auto n = std::make_unique<MinMaxNode>(c.variant == kMax);
  n->type = ty;
  return sized(finish(std::move(n), c.pos, std::move(c.args)), w, fixed);
}

// ---------------------------------------------------------------- the table

constexpr int kAnyCount = -1;

// One row per function: its name, argument bounds, the variant handed to the shared builder, and
// the builder itself.
struct Function {
  const char* name;
  int minArgs;
  int maxArgs;  // kAnyCount: no upper bound
  int variant;
  NodePtr (*build)(Call&);
};

const Function kFunctions[] = {
    {"UPPER", 1, 1, kUpper, buildCase},
    {"LOWER", 1, 1, kLower, buildCase},
    {"TRIM", 1, 1, kRight, buildTrim},
    {"RTRIM", 1, 1, kRight, buildTrim},
    {"LTRIM", 1, 1, kLeft, buildTrim},
    {"ALLTRIM", 1, 1, kLeft | kRight, buildTrim},
    {"SUBSTR", 2, 3, 0, buildSubstr},
    {"LEFT", 2, 2, kLeft, buildLeftRight},
    {"RIGHT", 2, 2, kRight, buildLeftRight},
    {"STR", 1, 3, 0, buildStr},
    {"VAL", 1, 1, 0, buildVal},
    {"DTOS", 1, 1, 0, buildDtos},
    {"DTOC", 1, 1, 0, buildDtoc},
    {"CTOD", 1, 1, 0, buildCtod},
    {"DATE", 0, 0, 0, buildToday},
    {"YEAR", 1, 1, kYear, buildDatePart},
    {"MONTH", 1, 1, kMonth, buildDatePart},
    {"DAY", 1, 1, kDay, buildDatePart},
    {"TTOD", 1, 1, 0, buildTtod},
    {"TTOC", 1, 2, 0, buildTtoc},
    {"DESCEND", 1, 1, 0, buildDescend},
    {"IIF", 3, 3, 0, buildIif},
    {"DELETED", 0, 0, 0, buildDeleted},
    {"RECNO", 0, 0, 0, buildRecno},
    {"EMPTY", 1, 1, 0, buildEmpty},
    {"LEN", 1, 1, 0, buildLen},
    {"SPACE", 1, 1, 0, buildSpace},
    {"REPLICATE", 2, 2, 0, buildReplicate},
    {"PADL", 2, 3, 'L', buildPad},
    {"PADR", 2, 3, 'R', buildPad},
    {"PADC", 2, 3, 'C', buildPad},
    {"INT", 1, 1, kInt, buildMath},
    {"ABS", 1, 1, kAbs, buildMath},
    {"MIN", 2, kAnyCount, kMin, buildMinMax},
    {"MAX", 2, kAnyCount, kMax, buildMinMax},
};

// Names may be cut to their first four letters or more, as expressions typed
// by users of other engines often are (ALLT, SUBS, DESC); a cut that fits two
// functions names none.
const Function* lookup(const std::string& name) {
  // The cut found so far and how many table names the typed name starts.
  const Function* cut = nullptr;
  int cuts = 0;
  for (const Function& f : kFunctions) {
    // An exact name wins at once, before any cut is counted.
    if (name == f.name) return &f;
    // Needs at least four letters. strncmp over the typed name's length means a longer typed name
    // never matches, since the table name ends first. The comparison is case-sensitive against the
    // upper-case table names.
    if (name.size() >= 4 && std::strncmp(f.name, name.c_str(), name.size()) == 0) {
      cut = &f;
      ++cuts;
    }
  }
  return cuts == 1 ? cut : nullptr;
}

std::string argumentCount(const Function& f) {
  // MIN gives "at least 2 arguments", SUBSTR "2 to 3 arguments", UPPER "1 argument" and DATE "0
  // arguments".
  if (f.maxArgs == kAnyCount) return "at least " + std::to_string(f.minArgs) + " arguments";
  return (f.minArgs == f.maxArgs ? std::to_string(f.minArgs)
                                 : std::to_string(f.minArgs) + " to " + std::to_string(f.maxArgs)) +
         " argument" + (f.maxArgs == 1 ? "" : "s");
}

}  // namespace

NodePtr callFunction(const std::string& name, int pos, std::vector<NodePtr> args, Program& program) {
  const Function* f = lookup(name);
  if (!f) syntaxError("unknown function " + name + "()", pos);
  const auto n = static_cast<int>(args.size());
  // The count is checked here, before any builder runs, so builders can read their required
  // arguments directly.
  if (n < f->minArgs || (f->maxArgs != kAnyCount && n > f->maxArgs))
    syntaxError(std::string(f->name) + "() takes " + argumentCount(*f), pos);
  // The Call carries the table's full name rather than the typed one, so later messages name the
  // function in full.
  Call call{f->name, pos, f->variant, std::move(args), program};
  return f->build(call);
}

}  // namespace velm::xbase::expr_detail
