// Parser and evaluator of dBASE expressions.
#include "xbase/expr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp1252.h"
#include "xbase/expr_nodes.h"

namespace velm::xbase {
namespace expr_detail {
namespace {

constexpr std::int32_t kMaxJulian = 5373484;

// Counts and positions from numbers: NaN and huge values must not reach an
// integer conversion.
long long toInt(double d) {
  if (!(d == d)) return 0;
  if (d > 1e15) return 1000000000000000LL;
  if (d < -1e15) return -1000000000000000LL;
  return static_cast<long long>(d);
}

std::size_t clampLen(long long n) {
  if (n < 0) return 0;
  return static_cast<std::size_t>(n);
}

struct CaseTables {
  unsigned char up[256], low[256];
  CaseTables() {
    for (int b = 0; b < 256; ++b) {
      up[b] = cp1252::upper(static_cast<unsigned char>(b));
      low[b] = cp1252::lower(static_cast<unsigned char>(b));
    }
  }
};
const CaseTables& caseTables() {
  static const CaseTables t;
  return t;
}

std::int32_t dateOf(Node* n, Ctx& c) { return n->type == Type::Date ? n->date(c) : n->dt(c).julian; }
DateTime dateTimeOf(Node* n, Ctx& c) {
  if (n->type == Type::DateTime) return n->dt(c);
  return {n->date(c), 0};
}
double dateTimeNumber(DateTime t) { return t.julian == 0 ? 0 : t.julian + t.millis / 86400000.0; }

void put2(char* p, int v) {
  p[0] = char('0' + v / 10 % 10);
  p[1] = char('0' + v % 10);
}
void put4(char* p, int v) {
  put2(p, v / 100);
  put2(p + 2, v % 100);
}

// ---------------------------------------------------------------- leaves

struct ConstNode : Node {
  Value v;
  ConstNode(Value value, int p) : v(std::move(value)) {
    type = v.type;
    constant = true;
    pos = p;
    width = static_cast<int>(v.text.size());
  }
  std::string_view str(Ctx&) override { return v.text; }
  double num(Ctx&) override { return v.number; }
  std::int32_t date(Ctx&) override { return v.julian; }
  DateTime dt(Ctx&) override { return {v.julian, v.millis}; }
  bool log(Ctx&) override { return v.logical; }
};

struct FieldNode : Node {
  FieldInfo f;
  int index;
  bool memo;
  FieldNode(const FieldInfo& field, int idx) : f(field), index(idx), memo(isMemoField(field)) {
    type = valueTypeOf(field);
    width = memo ? -1 : field.width;
    fixed = !memo;
  }
  bool pure() const override { return false; }
  std::string_view str(Ctx& c) override {
    if (memo) {
      buf = c.rec->memo(index);
      return buf;
    }
    return {c.data + f.offset, std::size_t(f.width)};
  }
  double num(Ctx& c) override { return readNumber(f, c.data); }
  std::int32_t date(Ctx& c) override { return readDate(f, c.data); }
  DateTime dt(Ctx& c) override { return readDateTime(f, c.data); }
  bool log(Ctx& c) override { return readLogical(f, c.data); }
};

struct DeletedNode : Node {
  bool pure() const override { return false; }
  bool log(Ctx& c) override { return c.data[0] == '*'; }
};
struct RecnoNode : Node {
  RecnoNode() { type = Type::Numeric; }
  bool pure() const override { return false; }
  double num(Ctx& c) override { return c.rec->recno(); }
};
struct TodayNode : Node {
  TodayNode() { type = Type::Date; }
  bool pure() const override { return false; }
  std::int32_t date(Ctx&) override { return today(); }
};

// ---------------------------------------------------------------- operators

struct ConcatNode : Node {
  bool trimLeft;  // the '-' form: the left operand's trailing blanks go to the end
  explicit ConcatNode(bool minus) : trimLeft(minus) { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view a = args[0]->str(c);
    const std::string_view b = args[1]->str(c);
    if (a.size() + b.size() > kMaxText) fail("text too long");
    if (!trimLeft) {
      buf.assign(a);
      buf.append(b);
      return buf;
    }
    std::size_t t = a.size();
    while (t && a[t - 1] == ' ') --t;
    buf.assign(a.data(), t);
    buf.append(b);
    buf.append(a.size() - t, ' ');
    return buf;
  }
};

enum class Arith { Add, Sub, Mul, Div, Mod, Pow };

struct ArithNode : Node {
  Arith op;
  explicit ArithNode(Arith o) : op(o) { type = Type::Numeric; }
  double num(Ctx& c) override {
    const double x = args[0]->num(c);
    const double y = args[1]->num(c);
    switch (op) {
      case Arith::Add:
        return x + y;
      case Arith::Sub:
        return x - y;
      case Arith::Mul:
        return x * y;
      case Arith::Div:
        if (y == 0) fail("division by zero");
        return x / y;
      case Arith::Mod: {
        if (y == 0) fail("division by zero");
        // The result takes the divisor's sign, as MOD() does.
        double r = std::fmod(x, y);
        if (r != 0 && ((r < 0) != (y < 0))) r += y;
        return r;
      }
      case Arith::Pow:
        return std::pow(x, y);
    }
    return 0;
  }
};

struct NegNode : Node {
  NegNode() { type = Type::Numeric; }
  double num(Ctx& c) override { return -args[0]->num(c); }
};

// date + n, n + date (normalised to date first), date - n
struct DateAddNode : Node {
  int sign;
  explicit DateAddNode(int s) : sign(s) { type = Type::Date; }
  std::int32_t date(Ctx& c) override {
    const std::int32_t d = args[0]->date(c);
    const long long n = toInt(args[1]->num(c));
    if (d == 0) return 0;
    const long long r = d + sign * n;
    return r <= 0 || r > kMaxJulian ? 0 : static_cast<std::int32_t>(r);
  }
};
struct DateDiffNode : Node {
  DateDiffNode() { type = Type::Numeric; }
  double num(Ctx& c) override { return double(args[0]->date(c)) - double(args[1]->date(c)); }
};
// date-time + seconds
struct DateTimeAddNode : Node {
  int sign;
  explicit DateTimeAddNode(int s) : sign(s) { type = Type::DateTime; }
  DateTime dt(Ctx& c) override {
    const DateTime t = args[0]->dt(c);
    const double secs = args[1]->num(c);
    if (t.julian == 0) return {};
    const long long ms = toInt(std::round(std::clamp(secs, -1e12, 1e12) * 1000));
    const long long total = static_cast<long long>(t.julian) * 86400000LL + t.millis + sign * ms;
    const long long jd = total / 86400000LL;
    if (total <= 0 || jd > kMaxJulian) return {};
    return {static_cast<std::int32_t>(jd), static_cast<std::int32_t>(total % 86400000LL)};
  }
};
struct DateTimeDiffNode : Node {
  DateTimeDiffNode() { type = Type::Numeric; }
  double num(Ctx& c) override {
    const DateTime a = args[0]->dt(c), b = args[1]->dt(c);
    const long long ms = (static_cast<long long>(a.julian) - b.julian) * 86400000LL + (a.millis - b.millis);
    return ms / 1000.0;
  }
};

enum class Rel { Eq, Ne, Lt, Le, Gt, Ge };

struct CompareNode : Node {
  Rel op;
  bool exact;
  Type kind;  // of the operands; Date with a DateTime compares as DateTime
  CompareNode(Rel o, bool e, Type k) : op(o), exact(e), kind(k) { type = Type::Logical; }
  int cmp(Ctx& c) {
    switch (kind) {
      case Type::Character:
        return compareText(args[0]->str(c), args[1]->str(c), exact);
      case Type::Numeric: {
        const double x = args[0]->num(c), y = args[1]->num(c);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case Type::Date: {
        const std::int32_t x = args[0]->date(c), y = args[1]->date(c);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case Type::DateTime: {
        const DateTime x = dateTimeOf(args[0].get(), c), y = dateTimeOf(args[1].get(), c);
        if (x.julian != y.julian) return x.julian < y.julian ? -1 : 1;
        return x.millis < y.millis ? -1 : (x.millis > y.millis ? 1 : 0);
      }
      case Type::Logical:
        return int(args[0]->log(c)) - int(args[1]->log(c));
    }
    return 0;
  }
  bool log(Ctx& c) override {
    const int r = cmp(c);
    switch (op) {
      case Rel::Eq:
        return r == 0;
      case Rel::Ne:
        return r != 0;
      case Rel::Lt:
        return r < 0;
      case Rel::Le:
        return r <= 0;
      case Rel::Gt:
        return r > 0;
      case Rel::Ge:
        return r >= 0;
    }
    return false;
  }
};

// a $ b: a occurs in b (an empty a occurs nowhere).
struct ContainsNode : Node {
  bool log(Ctx& c) override {
    const std::string_view a = args[0]->str(c);
    const std::string_view b = args[1]->str(c);
    return !a.empty() && b.find(a) != std::string_view::npos;
  }
};

struct AndNode : Node {
  bool log(Ctx& c) override { return args[0]->log(c) && args[1]->log(c); }
};
struct OrNode : Node {
  bool log(Ctx& c) override { return args[0]->log(c) || args[1]->log(c); }
};
struct NotNode : Node {
  bool log(Ctx& c) override { return !args[0]->log(c); }
};

// ---------------------------------------------------------------- functions

struct CaseNode : Node {
  const unsigned char* table;
  explicit CaseNode(bool up) : table(up ? caseTables().up : caseTables().low) { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    buf.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) buf[i] = char(table[static_cast<unsigned char>(s[i])]);
    return buf;
  }
};

struct TrimNode : Node {
  bool left, right;
  TrimNode(bool l, bool r) : left(l), right(r) { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    std::string_view s = args[0]->str(c);
    if (right)
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (left)
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
  }
};

struct SubstrNode : Node {
  SubstrNode() { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    long long start = toInt(args[1]->num(c));
    if (start < 1) start = 1;
    if (std::size_t(start) > s.size()) return {};
    const std::size_t rest = s.size() - std::size_t(start - 1);
    const std::size_t n = args.size() > 2 ? std::min(clampLen(toInt(args[2]->num(c))), rest) : rest;
    return s.substr(std::size_t(start - 1), n);
  }
};

struct LeftRightNode : Node {
  bool right;
  explicit LeftRightNode(bool r) : right(r) { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    const std::size_t n = std::min(clampLen(toInt(args[1]->num(c))), s.size());
    return right ? s.substr(s.size() - n) : s.substr(0, n);
  }
};

struct StrNode : Node {
  StrNode() { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const double n = args[0]->num(c);
    long long len = args.size() > 1 ? toInt(args[1]->num(c)) : 10;
    const long long dec = args.size() > 2 ? toInt(args[2]->num(c)) : 0;
    if (len > static_cast<long long>(kMaxText)) fail("text too long");
    formatStr(n, static_cast<int>(std::max(len, 0LL)), static_cast<int>(std::clamp(dec, 0LL, 18LL)), buf);
    return buf;
  }
};

struct ValNode : Node {
  ValNode() { type = Type::Numeric; }
  double num(Ctx& c) override { return parseNumber(args[0]->str(c)); }
};

struct DtosNode : Node {
  bool resolved = false;
  const FieldInfo* rawField = nullptr;
  DtosNode() {
    type = Type::Character;
    width = 8;
    buf.assign(8, ' ');
  }
  std::string_view str(Ctx& c) override {
    // A D field's valid bytes are already the answer.
    if (!resolved) {
      auto* f = dynamic_cast<FieldNode*>(args[0].get());
      rawField = f && f->f.type == 'D' && f->f.width == 8 ? &f->f : nullptr;
      resolved = true;
    }
    if (rawField) {
      if (readDate(*rawField, c.data)) return {c.data + rawField->offset, 8};
      std::memset(buf.data(), ' ', 8);
      return buf;
    }
    const std::int32_t jd = dateOf(args[0].get(), c);
    int y, m, d;
    civilDate(jd, &y, &m, &d);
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
      buf = "  /  /    ";
    } else {
      put2(buf.data(), m);
      buf[2] = '/';
      put2(buf.data() + 3, d);
      buf[5] = '/';
      put4(buf.data() + 6, y);
    }
    return buf;
  }
};

// MM/DD/YYYY or MM/DD/YY (19YY); anything else is the empty date.
std::int32_t parseCtod(std::string_view s) {
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int k = 0;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  for (; i < s.size() && k < 3; ++i) {
    const char ch = s[i];
    if (ch >= '0' && ch <= '9') {
      if (digits[k] >= 4) return 0;
      parts[k] = parts[k] * 10 + (ch - '0');
      ++digits[k];
    } else if ((ch == '/' || ch == '-' || ch == '.') && digits[k] > 0) {
      ++k;
    } else if (ch == ' ') {
      break;
    } else {
      return 0;
    }
  }
  if (k < 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0) return 0;
  int year = parts[2];
  if (digits[2] <= 2) year += 1900;
  return julianDay(year, parts[0], parts[1]);
}

struct CtodNode : Node {
  CtodNode() { type = Type::Date; }
  std::int32_t date(Ctx& c) override { return parseCtod(args[0]->str(c)); }
};

struct DatePartNode : Node {
  int part;  // 0 year, 1 month, 2 day
  explicit DatePartNode(int p) : part(p) { type = Type::Numeric; }
  double num(Ctx& c) override {
    int ymd[3];
    civilDate(dateOf(args[0].get(), c), &ymd[0], &ymd[1], &ymd[2]);
    return ymd[part];
  }
};

struct TtodNode : Node {
  TtodNode() { type = Type::Date; }
  std::int32_t date(Ctx& c) override { return args[0]->dt(c).julian; }
};

// TTOC(t): MM/DD/YYYY HH:MM:SS AM; TTOC(t, 1): YYYYMMDDHHMMSS; TTOC(t, 2): HH:MM:SS AM.
struct TtocNode : Node {
  int mode;
  explicit TtocNode(int m) : mode(m) {
    type = Type::Character;
    width = mode == 1 ? 14 : (mode == 2 ? 11 : 22);
  }
  std::string_view str(Ctx& c) override {
    const DateTime t = dateTimeOf(args[0].get(), c);
    buf.assign(std::size_t(width), ' ');
    int y, m, d;
    civilDate(t.julian, &y, &m, &d);
    if (y == 0) return buf;
    const int secs = t.millis / 1000;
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
      p += 11;
    }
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

// DESCEND(): characters become 255 - b (sorting the other way in byte order);
// numbers, dates and date-times become minus their value, logicals their
// negation. An index key of DESCEND(x) is x's key with every byte inverted.
struct DescendNode : Node {
  bool isDescend() const override { return true; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    buf.resize(s.size());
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

struct IifNode : Node {
  Node* pick(Ctx& c) { return args[0]->log(c) ? args[1].get() : args[2].get(); }
  std::string_view str(Ctx& c) override { return pick(c)->str(c); }
  double num(Ctx& c) override { return pick(c)->num(c); }
  std::int32_t date(Ctx& c) override { return pick(c)->date(c); }
  DateTime dt(Ctx& c) override { return pick(c)->dt(c); }
  bool log(Ctx& c) override { return pick(c)->log(c); }
};

struct EmptyNode : Node {
  bool log(Ctx& c) override {
    Node* a = args[0].get();
    switch (a->type) {
      case Type::Character: {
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
    return true;
  }
};

struct LenNode : Node {
  LenNode() { type = Type::Numeric; }
  double num(Ctx& c) override { return double(args[0]->str(c).size()); }
};

struct SpaceNode : Node {
  SpaceNode() { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::size_t n = clampLen(toInt(args[0]->num(c)));
    if (n > kMaxText) fail("text too long");
    buf.assign(n, ' ');
    return buf;
  }
};

struct ReplicateNode : Node {
  ReplicateNode() { type = Type::Character; }
  std::string_view str(Ctx& c) override {
    const std::string_view s = args[0]->str(c);
    const std::size_t n = clampLen(toInt(args[1]->num(c)));
    buf.clear();
    if (s.empty()) return buf;
    if (n > kMaxText / s.size()) fail("text too long");
    for (std::size_t i = 0; i < n; ++i) buf.append(s);
    return buf;
  }
};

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
    if (s.size() >= n) return s.substr(0, n);
    const std::size_t pad = n - s.size();
    const std::size_t before = mode == 'L' ? pad : (mode == 'C' ? pad / 2 : 0);
    buf.assign(before, fill);
    buf.append(s);
    buf.append(pad - before, fill);
    return buf;
  }
};

struct MathNode : Node {
  bool abs;
  explicit MathNode(bool a) : abs(a) { type = Type::Numeric; }
  double num(Ctx& c) override {
    const double x = args[0]->num(c);
    return abs ? std::fabs(x) : std::trunc(x);
  }
};

struct MinMaxNode : Node {
  bool max;
  explicit MinMaxNode(bool m) : max(m) {}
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
      if (better(int(v) - int(best))) best = v;
    }
    return best;
  }
};

// ---------------------------------------------------------------- lexer

enum class Tok {
  End,
  Number,
  String,
  Date,
  DateTimeLit,
  Ident,
  LParen,
  RParen,
  Comma,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Pow,
  Eq,
  EqEq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Dollar,
  And,
  Or,
  Not,
  True,
  False
};

struct Token {
  Tok kind = Tok::End;
  int pos = 0;
  std::string text;  // identifier (upper case) or string literal
  double number = 0;
  DateTime when;  // date and date-time literals
};

bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

[[noreturn]] void syntaxError(const std::string& what, int pos) {
  throw ExprError(what + " at position " + std::to_string(pos + 1), pos);
}

std::string describe(const Token& t, std::string_view src) {
  if (t.kind == Tok::End) return "end of expression";
  const std::size_t p = std::size_t(t.pos);
  std::size_t e = p + 1;
  if (t.kind == Tok::Ident || t.kind == Tok::Number)
    while (e < src.size() && (isIdentChar(src[e]) || src[e] == '.')) ++e;
  return "'" + std::string(src.substr(p, std::min<std::size_t>(e - p, 20))) + "'";
}

class Lexer {
 public:
  explicit Lexer(std::string_view src) : s_(src) {}

  Token next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    Token t;
    t.pos = static_cast<int>(i_);
    if (i_ >= s_.size()) return t;
    const char c = s_[i_];
    if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) return number(t);
    if (isIdentStart(c)) {
      const std::size_t b = i_;
      while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
      t.kind = Tok::Ident;
      t.text.assign(s_.substr(b, i_ - b));
      for (char& ch : t.text) ch = upperAscii(ch);
      return t;
    }
    switch (c) {
      case '"':
      case '\'':
        return string(t, c);
      case '[':
        return string(t, ']');
      case '{':
        return dateLiteral(t);
      case '.':
        return dotWord(t);
    }
    ++i_;
    auto two = [&](char n) {
      if (i_ < s_.size() && s_[i_] == n) {
        ++i_;
        return true;
      }
      return false;
    };
    switch (c) {
      case '(':
        t.kind = Tok::LParen;
        break;
      case ')':
        t.kind = Tok::RParen;
        break;
      case ',':
        t.kind = Tok::Comma;
        break;
      case '+':
        t.kind = Tok::Plus;
        break;
      case '-':
        t.kind = Tok::Minus;
        break;
      case '*':
        t.kind = two('*') ? Tok::Pow : Tok::Star;
        break;
      case '/':
        t.kind = Tok::Slash;
        break;
      case '%':
        t.kind = Tok::Percent;
        break;
      case '^':
        t.kind = Tok::Pow;
        break;
      case '=':
        t.kind = two('=') ? Tok::EqEq : Tok::Eq;
        break;
      case '#':
        t.kind = Tok::Ne;
        break;
      case '!':
        t.kind = two('=') ? Tok::Ne : Tok::Not;
        break;
      case '<':
        t.kind = two('=') ? Tok::Le : (two('>') ? Tok::Ne : Tok::Lt);
        break;
      case '>':
        t.kind = two('=') ? Tok::Ge : Tok::Gt;
        break;
      case '$':
        t.kind = Tok::Dollar;
        break;
      default:
        syntaxError("unexpected character '" + std::string(1, c) + "'", t.pos);
    }
    return t;
  }

 private:
  Token number(Token& t) {
    const std::size_t b = i_;
    while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
    // "5." is a number, but "5.AND." is 5 followed by an operator.
    if (i_ < s_.size() && s_[i_] == '.' && !(i_ + 1 < s_.size() && isIdentStart(s_[i_ + 1]))) {
      ++i_;
      while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
    }
    t.kind = Tok::Number;
    t.number = parseNumber(s_.substr(b, i_ - b));
    return t;
  }

  Token string(Token& t, char close) {
    const std::size_t b = ++i_;
    while (i_ < s_.size() && s_[i_] != close) ++i_;
    if (i_ >= s_.size()) syntaxError("unterminated string", t.pos);
    t.kind = Tok::String;
    t.text.assign(s_.substr(b, i_ - b));
    ++i_;
    return t;
  }

  // {} and {^} are the empty date; {^YYYY-MM-DD}, {^YYYY-MM-DD HH:MM[:SS]}
  // and {MM/DD/YYYY}.
  Token dateLiteral(Token& t) {
    const std::size_t b = ++i_;
    while (i_ < s_.size() && s_[i_] != '}') ++i_;
    if (i_ >= s_.size()) syntaxError("unterminated date", t.pos);
    std::string_view body = s_.substr(b, i_ - b);
    ++i_;
    auto trim = [](std::string_view v) {
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      return v;
    };
    body = trim(body);
    t.kind = Tok::Date;
    if (body.empty() || body == "^" || body == "/  /" || body == "  /  /") return t;
    if (body.front() != '^') {
      t.when.julian = parseCtod(body);
      if (!t.when.julian) syntaxError("invalid date", t.pos);
      return t;
    }
    body.remove_prefix(1);
    int v[6] = {0, 0, 0, 0, 0, 0};
    int k = 0, digits = 0;
    for (char ch : body) {
      if (isDigit(ch)) {
        if (++digits > 4) syntaxError("invalid date", t.pos);
        v[k] = v[k] * 10 + (ch - '0');
      } else if ((ch == '-' || ch == '/' || ch == '.' || ch == ' ' || ch == ':' || ch == ',') && digits &&
                 k < 5) {
        ++k;
        digits = 0;
      } else {
        syntaxError("invalid date", t.pos);
      }
    }
    if (k < 2 || !digits) syntaxError("invalid date", t.pos);
    t.when.julian = julianDay(v[0], v[1], v[2]);
    if (!t.when.julian || v[3] > 23 || v[4] > 59 || v[5] > 59) syntaxError("invalid date", t.pos);
    if (k > 2) {
      if (k < 4) syntaxError("invalid date", t.pos);
      t.kind = Tok::DateTimeLit;
      t.when.millis = ((v[3] * 60 + v[4]) * 60 + v[5]) * 1000;
    }
    return t;
  }

  Token dotWord(Token& t) {
    std::size_t e = i_ + 1;
    while (e < s_.size() && isIdentChar(s_[e])) ++e;
    if (e >= s_.size() || s_[e] != '.' || e == i_ + 1) syntaxError("unexpected '.'", t.pos);
    std::string w(s_.substr(i_ + 1, e - i_ - 1));
    for (char& ch : w) ch = upperAscii(ch);
    if (w == "T" || w == "Y") {
      t.kind = Tok::True;
    } else if (w == "F" || w == "N") {
      t.kind = Tok::False;
    } else if (w == "AND") {
      t.kind = Tok::And;
    } else if (w == "OR") {
      t.kind = Tok::Or;
    } else if (w == "NOT") {
      t.kind = Tok::Not;
    } else {
      syntaxError("unknown operator '." + w + ".'", t.pos);
    }
    i_ = e + 1;
    return t;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// ---------------------------------------------------------------- parser

class Parser {
 public:
  Parser(Program& p) : prog_(p), src_(p.text), lex_(p.text) { advance(); }

  NodePtr parseAll() {
    NodePtr n = orExpr();
    if (tok_.kind != Tok::End) syntaxError("unexpected " + describe(tok_, src_), tok_.pos);
    return n;
  }

 private:
  void advance() { tok_ = lex_.next(); }
  bool accept(Tok k) {
    if (tok_.kind != k) return false;
    advance();
    return true;
  }
  void expect(Tok k, const char* what) {
    if (tok_.kind != k)
      syntaxError(std::string("expected ") + what + ", found " + describe(tok_, src_), tok_.pos);
    advance();
  }

  static void need(const NodePtr& n, Type t, const std::string& what) {
    if (n->type != t)
      syntaxError(what + " needs a " + typeName(t) + " value, not " + typeName(n->type), n->pos);
  }
  static void needDate(const NodePtr& n, const std::string& what) {
    if (n->type != Type::Date && n->type != Type::DateTime)
      syntaxError(what + " needs a date, not " + std::string(typeName(n->type)), n->pos);
  }

  // Adopts the arguments, and replaces a node that depends on nothing but
  // constants by its value.
  static NodePtr finish(NodePtr n, int pos, std::vector<NodePtr> args) {
    n->pos = pos;
    n->args = std::move(args);
    bool allConst = true;
    for (const auto& a : n->args) {
      allConst = allConst && a->constant;
      n->depth = std::max(n->depth, a->depth + 1);
    }
    if (n->depth > kMaxDepth) syntaxError("expression too deeply nested", pos);
    if (!allConst || !n->pure()) return n;
    Ctx ctx;
    Value v;
    try {
      switch (n->type) {
        case Type::Character:
          v = Value::character(std::string(n->str(ctx)));
          break;
        case Type::Numeric:
          v = Value::numeric(n->num(ctx));
          break;
        case Type::Date:
          v = Value::date(n->date(ctx));
          break;
        case Type::DateTime: {
          const DateTime t = n->dt(ctx);
          v = Value::dateTime(t.julian, t.millis);
          break;
        }
        case Type::Logical:
          v = Value::boolean(n->log(ctx));
          break;
      }
    } catch (const Error&) {
      return n;  // e.g. 1/0: reported when evaluated
    }
    return std::make_unique<ConstNode>(std::move(v), pos);
  }

  template <typename T, typename... A>
  static NodePtr make(int pos, std::vector<NodePtr> args, A&&... a) {
    return finish(std::make_unique<T>(std::forward<A>(a)...), pos, std::move(args));
  }

  static std::vector<NodePtr> list(NodePtr a) {
    std::vector<NodePtr> v;
    v.push_back(std::move(a));
    return v;
  }
  static std::vector<NodePtr> list(NodePtr a, NodePtr b) {
    std::vector<NodePtr> v = list(std::move(a));
    v.push_back(std::move(b));
    return v;
  }

  NodePtr orExpr() {
    NodePtr l = andExpr();
    while (tok_.kind == Tok::Or) {
      const int pos = tok_.pos;
      advance();
      NodePtr r = andExpr();
      need(l, Type::Logical, ".OR.");
      need(r, Type::Logical, ".OR.");
      l = make<OrNode>(pos, list(std::move(l), std::move(r)));
    }
    return l;
  }

  NodePtr andExpr() {
    NodePtr l = notExpr();
    while (tok_.kind == Tok::And) {
      const int pos = tok_.pos;
      advance();
      NodePtr r = notExpr();
      need(l, Type::Logical, ".AND.");
      need(r, Type::Logical, ".AND.");
      l = make<AndNode>(pos, list(std::move(l), std::move(r)));
    }
    return l;
  }

  // Guards the parser's own recursion (parentheses, signs, negations).
  struct Nest {
    Parser& p;
    explicit Nest(Parser& parser) : p(parser) {
      if (++p.depth_ > kMaxDepth) syntaxError("expression too deeply nested", p.tok_.pos);
    }
    ~Nest() { --p.depth_; }
  };

  NodePtr notExpr() {
    Nest nest(*this);
    if (tok_.kind == Tok::Not) {
      const int pos = tok_.pos;
      advance();
      NodePtr a = notExpr();
      need(a, Type::Logical, ".NOT.");
      return make<NotNode>(pos, list(std::move(a)));
    }
    return relExpr();
  }

  NodePtr relExpr() {
    NodePtr l = addExpr();
    for (;;) {
      const Tok k = tok_.kind;
      const int pos = tok_.pos;
      Rel op;
      bool exact = false;
      switch (k) {
        case Tok::Eq:
          op = Rel::Eq;
          break;
        case Tok::EqEq:
          op = Rel::Eq;
          exact = true;
          break;
        case Tok::Ne:
          op = Rel::Ne;
          break;
        case Tok::Lt:
          op = Rel::Lt;
          break;
        case Tok::Le:
          op = Rel::Le;
          break;
        case Tok::Gt:
          op = Rel::Gt;
          break;
        case Tok::Ge:
          op = Rel::Ge;
          break;
        case Tok::Dollar: {
          advance();
          NodePtr r = addExpr();
          need(l, Type::Character, "$");
          need(r, Type::Character, "$");
          l = make<ContainsNode>(pos, list(std::move(l), std::move(r)));
          continue;
        }
        default:
          return l;
      }
      advance();
      NodePtr r = addExpr();
      Type kind = l->type;
      const bool dates = (l->type == Type::Date || l->type == Type::DateTime) &&
                         (r->type == Type::Date || r->type == Type::DateTime);
      if (dates && l->type != r->type) {
        kind = Type::DateTime;
      } else if (l->type != r->type) {
        syntaxError(std::string("cannot compare ") + typeName(l->type) + " with " + typeName(r->type), pos);
      }
      l = make<CompareNode>(pos, list(std::move(l), std::move(r)), op, exact, kind);
    }
  }

  NodePtr addExpr() {
    NodePtr l = mulExpr();
    while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
      const bool minus = tok_.kind == Tok::Minus;
      const int pos = tok_.pos;
      advance();
      NodePtr r = mulExpr();
      l = additive(std::move(l), std::move(r), minus, pos);
    }
    return l;
  }

  NodePtr additive(NodePtr l, NodePtr r, bool minus, int pos) {
    const Type a = l->type, b = r->type;
    const char* op = minus ? "-" : "+";
    if (a == Type::Character && b == Type::Character) {
      const int w = l->width < 0 || r->width < 0 ? -1 : l->width + r->width;
      const bool fixed = l->fixed && r->fixed;
      NodePtr n = make<ConcatNode>(pos, list(std::move(l), std::move(r)), minus);
      if (!n->constant) {
        n->width = w;
        n->fixed = fixed;
      }
      return n;
    }
    if (a == Type::Numeric && b == Type::Numeric)
      return make<ArithNode>(pos, list(std::move(l), std::move(r)), minus ? Arith::Sub : Arith::Add);
    if (a == Type::Date && b == Type::Numeric)
      return make<DateAddNode>(pos, list(std::move(l), std::move(r)), minus ? -1 : 1);
    if (!minus && a == Type::Numeric && b == Type::Date)
      return make<DateAddNode>(pos, list(std::move(r), std::move(l)), 1);
    if (minus && a == Type::Date && b == Type::Date)
      return make<DateDiffNode>(pos, list(std::move(l), std::move(r)));
    if (a == Type::DateTime && b == Type::Numeric)
      return make<DateTimeAddNode>(pos, list(std::move(l), std::move(r)), minus ? -1 : 1);
    if (!minus && a == Type::Numeric && b == Type::DateTime)
      return make<DateTimeAddNode>(pos, list(std::move(r), std::move(l)), 1);
    if (minus && a == Type::DateTime && b == Type::DateTime)
      return make<DateTimeDiffNode>(pos, list(std::move(l), std::move(r)));
    syntaxError(std::string("cannot apply ") + op + " to " + typeName(a) + " and " + typeName(b), pos);
  }

  NodePtr mulExpr() {
    NodePtr l = unary();
    for (;;) {
      Arith op;
      switch (tok_.kind) {
        case Tok::Star:
          op = Arith::Mul;
          break;
        case Tok::Slash:
          op = Arith::Div;
          break;
        case Tok::Percent:
          op = Arith::Mod;
          break;
        default:
          return l;
      }
      const int pos = tok_.pos;
      advance();
      NodePtr r = unary();
      need(l, Type::Numeric, "arithmetic");
      need(r, Type::Numeric, "arithmetic");
      l = make<ArithNode>(pos, list(std::move(l), std::move(r)), op);
    }
  }

  // Unary signs bind looser than powers: -2^2 is -4.
  NodePtr unary() {
    Nest nest(*this);
    if (tok_.kind == Tok::Minus || tok_.kind == Tok::Plus) {
      const bool neg = tok_.kind == Tok::Minus;
      const int pos = tok_.pos;
      advance();
      NodePtr a = unary();
      need(a, Type::Numeric, neg ? "unary -" : "unary +");
      return neg ? make<NegNode>(pos, list(std::move(a))) : std::move(a);
    }
    return power();
  }

  NodePtr power() {
    NodePtr l = primary();
    while (tok_.kind == Tok::Pow) {
      const int pos = tok_.pos;
      advance();
      NodePtr r = tok_.kind == Tok::Minus || tok_.kind == Tok::Plus ? unary() : primary();
      need(l, Type::Numeric, "^");
      need(r, Type::Numeric, "^");
      l = make<ArithNode>(pos, list(std::move(l), std::move(r)), Arith::Pow);
    }
    return l;
  }

  NodePtr primary() {
    Nest nest(*this);
    Token t = tok_;
    switch (t.kind) {
      case Tok::Number:
        advance();
        return std::make_unique<ConstNode>(Value::numeric(t.number), t.pos);
      case Tok::String:
        advance();
        return std::make_unique<ConstNode>(Value::character(std::move(t.text)), t.pos);
      case Tok::Date:
        advance();
        return std::make_unique<ConstNode>(Value::date(t.when.julian), t.pos);
      case Tok::DateTimeLit:
        advance();
        return std::make_unique<ConstNode>(Value::dateTime(t.when.julian, t.when.millis), t.pos);
      case Tok::True:
      case Tok::False:
        advance();
        return std::make_unique<ConstNode>(Value::boolean(t.kind == Tok::True), t.pos);
      case Tok::LParen: {
        advance();
        NodePtr n = orExpr();
        expect(Tok::RParen, "')'");
        return n;
      }
      case Tok::Not: {
        // "!" and ".NOT." inside an operand, as in A = !B
        advance();
        NodePtr a = primary();
        need(a, Type::Logical, ".NOT.");
        return make<NotNode>(t.pos, list(std::move(a)));
      }
      case Tok::Ident: {
        advance();
        if (tok_.kind == Tok::LParen) {
          advance();
          std::vector<NodePtr> args;
          if (tok_.kind != Tok::RParen) {
            do {
              args.push_back(orExpr());
            } while (accept(Tok::Comma));
          }
          expect(Tok::RParen, "')' or ','");
          return function(t, std::move(args));
        }
        return field(t);
      }
      default:
        syntaxError("unexpected " + describe(t, src_), t.pos);
    }
  }

  NodePtr field(const Token& t) {
    const int idx = prog_.schema.findField(t.text);
    if (idx < 0) syntaxError("unknown field " + t.text, t.pos);
    const FieldInfo& f = prog_.schema.field(idx);
    if (f.offset < 0 || f.width < 0 || (f.type == 'T' && f.width < 8))
      syntaxError("field " + t.text + " has an impossible layout", t.pos);
    if (!isMemoField(f)) prog_.needed = std::max(prog_.needed, std::size_t(f.offset) + std::size_t(f.width));
    auto n = std::make_unique<FieldNode>(f, idx);
    n->pos = t.pos;
    return n;
  }

  static const ConstNode* constArg(const std::vector<NodePtr>& args, std::size_t i) {
    return i < args.size() && args[i]->constant ? static_cast<const ConstNode*>(args[i].get()) : nullptr;
  }
  static long long constInt(const std::vector<NodePtr>& args, std::size_t i, long long otherwise) {
    const ConstNode* c = constArg(args, i);
    return c ? toInt(c->v.number) : otherwise;
  }

  // Function names may be cut to their first four letters or more, as
  // expressions typed by users of other engines often are (ALLT, SUBS, DESC).
  static std::string fullName(const std::string& name) {
    static const char* const names[] = {"UPPER", "LOWER",   "TRIM",  "RTRIM", "LTRIM", "ALLTRIM", "SUBSTR",
                                        "LEFT",  "RIGHT",   "STR",   "VAL",   "DTOS",  "DTOC",    "CTOD",
                                        "DATE",  "YEAR",    "MONTH", "DAY",   "TTOD",  "TTOC",    "DESCEND",
                                        "IIF",   "DELETED", "RECNO", "EMPTY", "LEN",   "SPACE",   "REPLICATE",
                                        "PADL",  "PADR",    "PADC",  "INT",   "ABS",   "MIN",     "MAX"};
    if (name.size() < 4) return name;
    const char* found = nullptr;
    for (const char* n : names) {
      if (name == n) return name;
      if (std::strncmp(n, name.c_str(), name.size()) == 0) {
        if (found) return name;  // ambiguous
        found = n;
      }
    }
    return found ? found : name;
  }

  NodePtr function(const Token& t, std::vector<NodePtr> args) {
    const std::string name = fullName(t.text);
    const int pos = t.pos;
    auto arity = [&](std::size_t lo, std::size_t hi) {
      if (args.size() < lo || args.size() > hi)
        syntaxError(name + "() takes " +
                        (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
                        " argument" + (hi == 1 ? "" : "s"),
                    pos);
    };
    auto arg = [&](std::size_t i, Type ty) { need(args[i], ty, name + "()"); };
    // Sets the width of a character result unless folding made it a constant.
    auto sized = [](NodePtr n, int width, bool fixed) {
      if (!n->constant) {
        n->width = width;
        n->fixed = fixed;
      }
      return n;
    };

    if (name == "UPPER" || name == "LOWER") {
      arity(1, 1);
      arg(0, Type::Character);
      const int w = args[0]->width;
      const bool f = args[0]->fixed;
      return sized(make<CaseNode>(pos, std::move(args), name == "UPPER"), w, f);
    }
    if (name == "TRIM" || name == "RTRIM" || name == "LTRIM" || name == "ALLTRIM") {
      arity(1, 1);
      arg(0, Type::Character);
      const int w = args[0]->width;
      return sized(make<TrimNode>(pos, std::move(args), name != "TRIM" && name != "RTRIM", name != "LTRIM"),
                   w, false);
    }
    if (name == "SUBSTR") {
      arity(2, 3);
      arg(0, Type::Character);
      arg(1, Type::Numeric);
      if (args.size() > 2) arg(2, Type::Numeric);
      const int w = args[0]->width;
      const bool f = args[0]->fixed;
      int width = w;
      bool fixed = false;
      if (args.size() > 2 && args[2]->constant) {
        // A constant length bounds the result even when the start varies.
        const long long len = std::max(0LL, constInt(args, 2, 0));
        width = int(w < 0 ? std::min<long long>(len, kMaxText) : std::min<long long>(len, w));
      }
      if (w >= 0 && args[1]->constant) {
        const long long start = std::max(1LL, constInt(args, 1, 1));
        const long long rest = std::max(0LL, w - (start - 1));
        width = int(rest);
        if (args.size() == 2) {
          fixed = f;
        } else if (args[2]->constant) {
          width = int(std::min(rest, std::max(0LL, constInt(args, 2, 0))));
          fixed = f;
        }
      }
      return sized(make<SubstrNode>(pos, std::move(args)), width, fixed);
    }
    if (name == "LEFT" || name == "RIGHT") {
      arity(2, 2);
      arg(0, Type::Character);
      arg(1, Type::Numeric);
      const int w = args[0]->width;
      const bool f = args[0]->fixed;
      int width = w;
      bool fixed = false;
      if (args[1]->constant) {
        const long long n = std::max(0LL, constInt(args, 1, 0));
        width = w < 0 ? int(std::min<long long>(n, kMaxText)) : int(std::min<long long>(n, w));
        fixed = f;
      }
      return sized(make<LeftRightNode>(pos, std::move(args), name == "RIGHT"), width, fixed);
    }
    if (name == "STR") {
      arity(1, 3);
      for (std::size_t i = 0; i < args.size(); ++i) arg(i, Type::Numeric);
      int width = 10;
      if (args.size() > 1)
        width = args[1]->constant ? int(std::clamp<long long>(constInt(args, 1, 0), 0, kMaxText)) : -1;
      return sized(make<StrNode>(pos, std::move(args)), width, width >= 0);
    }
    if (name == "VAL") {
      arity(1, 1);
      arg(0, Type::Character);
      return make<ValNode>(pos, std::move(args));
    }
    if (name == "DTOS" || name == "DTOC") {
      arity(1, 1);
      needDate(args[0], name + "()");
      return name == "DTOS" ? make<DtosNode>(pos, std::move(args)) : make<DtocNode>(pos, std::move(args));
    }
    if (name == "CTOD") {
      arity(1, 1);
      arg(0, Type::Character);
      return make<CtodNode>(pos, std::move(args));
    }
    if (name == "DATE") {
      arity(0, 0);
      auto n = std::make_unique<TodayNode>();
      n->pos = pos;
      return n;
    }
    if (name == "YEAR" || name == "MONTH" || name == "DAY") {
      arity(1, 1);
      needDate(args[0], name + "()");
      return make<DatePartNode>(pos, std::move(args), name == "YEAR" ? 0 : (name == "MONTH" ? 1 : 2));
    }
    if (name == "TTOD") {
      arity(1, 1);
      arg(0, Type::DateTime);
      return make<TtodNode>(pos, std::move(args));
    }
    if (name == "TTOC") {
      arity(1, 2);
      needDate(args[0], name + "()");
      int mode = 0;
      if (args.size() > 1) {
        arg(1, Type::Numeric);
        if (!args[1]->constant) syntaxError("TTOC() needs a constant format", args[1]->pos);
        mode = int(constInt(args, 1, 0));
        if (mode != 1 && mode != 2) mode = 0;
      }
      return make<TtocNode>(pos, std::move(args), mode);
    }
    if (name == "DESCEND") {
      arity(1, 1);
      const Type at = args[0]->type;
      const int w = args[0]->width;
      const bool f = args[0]->fixed;
      auto n = std::make_unique<DescendNode>();
      n->type = at == Type::Date || at == Type::DateTime ? Type::Numeric : at;
      return sized(finish(std::move(n), pos, std::move(args)), w, f);
    }
    if (name == "IIF") {
      arity(3, 3);
      arg(0, Type::Logical);
      if (args[1]->type != args[2]->type)
        syntaxError(std::string("IIF() branches differ: ") + typeName(args[1]->type) + " and " +
                        typeName(args[2]->type),
                    args[2]->pos);
      const Type ty = args[1]->type;
      const int w1 = args[1]->width, w2 = args[2]->width;
      const bool fixed = args[1]->fixed && args[2]->fixed && w1 == w2;
      auto n = std::make_unique<IifNode>();
      n->type = ty;
      return sized(finish(std::move(n), pos, std::move(args)), w1 < 0 || w2 < 0 ? -1 : std::max(w1, w2),
                   fixed);
    }
    if (name == "DELETED") {
      arity(0, 0);
      prog_.needed = std::max<std::size_t>(prog_.needed, 1);
      auto n = std::make_unique<DeletedNode>();
      n->pos = pos;
      return n;
    }
    if (name == "RECNO") {
      arity(0, 0);
      auto n = std::make_unique<RecnoNode>();
      n->pos = pos;
      return n;
    }
    if (name == "EMPTY") {
      arity(1, 1);
      return make<EmptyNode>(pos, std::move(args));
    }
    if (name == "LEN") {
      arity(1, 1);
      arg(0, Type::Character);
      return make<LenNode>(pos, std::move(args));
    }
    if (name == "SPACE") {
      arity(1, 1);
      arg(0, Type::Numeric);
      const int w = args[0]->constant ? int(std::clamp<long long>(constInt(args, 0, 0), 0, kMaxText)) : -1;
      return sized(make<SpaceNode>(pos, std::move(args)), w, w >= 0);
    }
    if (name == "REPLICATE") {
      arity(2, 2);
      arg(0, Type::Character);
      arg(1, Type::Numeric);
      int w = -1;
      if (args[0]->width >= 0 && args[1]->constant) {
        const long long n = std::max(0LL, constInt(args, 1, 0));
        const long long total = n * args[0]->width;
        w = total > static_cast<long long>(kMaxText) ? -1 : int(total);
      }
      const bool f = args[0]->fixed && w >= 0;
      return sized(make<ReplicateNode>(pos, std::move(args)), w, f);
    }
    if (name == "PADL" || name == "PADR" || name == "PADC") {
      arity(2, 3);
      arg(0, Type::Character);
      arg(1, Type::Numeric);
      if (args.size() > 2) arg(2, Type::Character);
      const int w = args[1]->constant ? int(std::clamp<long long>(constInt(args, 1, 0), 0, kMaxText)) : -1;
      return sized(make<PadNode>(pos, std::move(args), name[3]), w, w >= 0);
    }
    if (name == "INT" || name == "ABS") {
      arity(1, 1);
      arg(0, Type::Numeric);
      return make<MathNode>(pos, std::move(args), name == "ABS");
    }
    if (name == "MIN" || name == "MAX") {
      if (args.size() < 2) syntaxError(name + "() takes at least 2 arguments", pos);
      const Type ty = args[0]->type;
      int w = 0;
      bool fixed = true;
      for (const auto& a : args) {
        need(a, ty, name + "()");
        w = a->width < 0 || w < 0 ? -1 : std::max(w, a->width);
        fixed = fixed && a->fixed && a->width == args[0]->width;
      }
      auto n = std::make_unique<MinMaxNode>(name == "MAX");
      n->type = ty;
      return sized(finish(std::move(n), pos, std::move(args)), w, fixed);
    }
    syntaxError("unknown function " + name + "()", pos);
  }

  Program& prog_;
  std::string_view src_;
  Lexer lex_;
  Token tok_;
  int depth_ = 0;
};

}  // namespace

void compile(Program& program) {
  program.needed = 0;
  Parser parser(program);
  program.root = parser.parseAll();
}

}  // namespace expr_detail

// ---------------------------------------------------------------- Expression

using expr_detail::Ctx;
using expr_detail::Program;

Expression::Expression() : program_(std::make_unique<Program>()) {}

// A moved-from Expression behaves as an empty one.
const Program& Expression::prog() const {
  static const Program empty;
  return program_ ? *program_ : empty;
}
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression::Expression(const Expression& o) : program_(std::make_unique<Program>()) { *this = o; }

Expression& Expression::operator=(const Expression& o) {
  if (this == &o) return *this;
  auto p = std::make_unique<Program>();
  p->text = o.prog().text;
  p->schema = o.prog().schema;
  // The text parsed once against this very schema, so it parses again.
  if (o.prog().root) expr_detail::compile(*p);
  program_ = std::move(p);
  return *this;
}

Expression Expression::parse(std::string_view text, const Schema& schema) {
  Expression e;
  Program& p = *e.program_;
  p.text.assign(text);
  std::vector<FieldInfo> fields;
  fields.reserve(std::size_t(schema.fieldCount()));
  for (int i = 0; i < schema.fieldCount(); ++i) fields.push_back(schema.field(i));
  p.schema = BasicSchema(std::move(fields), true);
  expr_detail::compile(p);
  return e;
}

namespace {
Ctx context(const Program& p, const Record& rec) {
  if (!p.root) throw Error(ErrorCode::Invalid, "empty expression");
  if (rec.size() < p.needed) throw Error(ErrorCode::Invalid, "record shorter than the expression's fields");
  Ctx c;
  c.rec = &rec;
  c.data = rec.data();
  return c;
}
[[noreturn]] void wrongType(const Program& p, Type wanted) {
  throw Error(ErrorCode::Invalid,
              "expression '" + p.text + "' is " + typeName(p.root->type) + ", not " + typeName(wanted));
}
}  // namespace

const std::string& Expression::text() const { return prog().text; }
Type Expression::type() const { return prog().root ? prog().root->type : Type::Logical; }

int Expression::width() const {
  const auto& r = prog().root;
  return r && r->type == Type::Character ? r->width : 0;
}
bool Expression::fixedWidth() const {
  const auto& r = prog().root;
  return r && r->type == Type::Character ? r->fixed : true;
}

Value Expression::eval(const Record& rec) const {
  Ctx c = context(prog(), rec);
  expr_detail::Node* n = prog().root.get();
  switch (n->type) {
    case Type::Character:
      return Value::character(std::string(n->str(c)));
    case Type::Numeric:
      return Value::numeric(n->num(c));
    case Type::Date:
      return Value::date(n->date(c));
    case Type::DateTime: {
      const DateTime t = n->dt(c);
      return Value::dateTime(t.julian, t.millis);
    }
    case Type::Logical:
      return Value::boolean(n->log(c));
  }
  return {};
}

bool Expression::matches(const Record& rec) const {
  Ctx c = context(prog(), rec);
  if (prog().root->type != Type::Logical) wrongType(prog(), Type::Logical);
  return prog().root->log(c);
}

double Expression::evalNumber(const Record& rec) const {
  Ctx c = context(prog(), rec);
  expr_detail::Node* n = prog().root.get();
  switch (n->type) {
    case Type::Numeric:
      return n->num(c);
    case Type::Date:
      return n->date(c);
    case Type::DateTime:
      return expr_detail::dateTimeNumber(n->dt(c));
    default:
      wrongType(prog(), Type::Numeric);
  }
}

std::string_view Expression::evalText(const Record& rec) const {
  Ctx c = context(prog(), rec);
  if (prog().root->type != Type::Character) wrongType(prog(), Type::Character);
  return prog().root->str(c);
}

void Expression::evalInto(const Record& rec, char* out) const {
  const std::string_view s = evalText(rec);
  const int w = prog().root->width;
  if (w < 0) throw Error(ErrorCode::Invalid, "expression '" + prog().text + "' has no fixed width");
  const std::size_t n = std::min(s.size(), std::size_t(w));
  if (n) std::memcpy(out, s.data(), n);  // an empty view may have no data at all
  std::memset(out + n, ' ', std::size_t(w) - n);
}

int Expression::keyLength() const {
  const auto& r = prog().root;
  if (!r) return 0;
  const expr_detail::Node* n = r.get();
  if (n->isDescend() && n->type != Type::Character) n = n->args[0].get();
  switch (n->type) {
    case Type::Character:
      return n->width;
    case Type::Logical:
      return 1;
    default:
      return 8;
  }
}

void Expression::evalKey(const Record& rec, unsigned char* out) const {
  Ctx c = context(prog(), rec);
  expr_detail::Node* n = prog().root.get();
  if (n->type == Type::Character) {
    evalInto(rec, reinterpret_cast<char*>(out));
    return;
  }
  const bool invert = n->isDescend();
  if (invert) n = n->args[0].get();
  int len = 8;
  switch (n->type) {
    case Type::Numeric:
      encodeNumericKey(n->num(c), out);
      break;
    case Type::Date:
      encodeNumericKey(n->date(c), out);
      break;
    case Type::DateTime:
      encodeNumericKey(expr_detail::dateTimeNumber(n->dt(c)), out);
      break;
    case Type::Logical:
      out[0] = n->log(c) ? 'T' : 'F';
      len = 1;
      break;
    case Type::Character:
      break;
  }
  if (invert)
    for (int i = 0; i < len; ++i) out[i] = static_cast<unsigned char>(~out[i]);
}

}  // namespace velm::xbase
