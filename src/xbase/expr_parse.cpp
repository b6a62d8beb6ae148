// The grammar of dBASE expressions: the lexer, the recursive-descent parser
// and the nodes of its operators. Function calls go to the table of built-in
// functions (expr_func.cpp).
#include <algorithm>
#include <cmath>

#include "xbase/expr_nodes.h"

namespace velm::xbase::expr_detail {
namespace {

// ---------------------------------------------------------------- operators

struct ConcatNode : Node {
  bool trimLeft;  // the '-' form: the left operand's trailing blanks go to the end
  explicit ConcatNode(bool minus) : trimLeft(minus) { type = Type::Character; }
  // With '-', "AB  " - "CD" gives "ABCD  ", so the result keeps the combined length; the kMaxText
  // check comes before any copying.
  std::string_view str(Ctx& c) override {
    const std::string_view a = args[0]->str(c);
    // a is a view into the first child's buffer; evaluating the second child touches only its own
    // subtree's buffers, so a is still valid when copied.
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
  // Both operands are evaluated first; a zero divisor for / or % raises Error through fail at run
  // time.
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
        // fmod(-7, 3) is -1, whose sign differs from 3, so the result is 2; fmod(7, -3) is 1 and
        // becomes -2.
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
  // The count is truncated by toInt, so 1.9 days adds 1; an empty date stays empty, and a result
  // at or below 0 or past kMaxJulian becomes the empty date.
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
  // The difference in days, as a number; the empty date enters as 0.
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
    // Seconds are clamped to ±1e12 before scaling, so the millisecond total stays far inside long
    // long; fractions are rounded to the nearest millisecond.
    const long long ms = toInt(std::round(std::clamp(secs, -1e12, 1e12) * 1000));
    const long long total = static_cast<long long>(t.julian) * 86400000LL + t.millis + sign * ms;
    // Subtracting 1 second from day J at midnight gives a total of J*86400000 - 1000, so jd is J -
    // 1 and millis is 86399000; a total of 0 or below, or a day past kMaxJulian, gives the empty
    // value.
    const long long jd = total / 86400000LL;
    if (total <= 0 || jd > kMaxJulian) return {};
    return {static_cast<std::int32_t>(jd), static_cast<std::int32_t>(total % 86400000LL)};
  }
};
struct DateTimeDiffNode : Node {
  DateTimeDiffNode() { type = Type::Numeric; }
  double num(Ctx& c) override {
    const DateTime a = args[0]->dt(c), b = args[1]->dt(c);
    // Whole days and the millisecond remainder are combined before dividing, so the result is in
    // seconds, with a fraction where the milliseconds differ.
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
        // A Date operand in a mixed comparison counts as midnight of its day.
        const DateTime x = dateTimeOf(args[0].get(), c), y = dateTimeOf(args[1].get(), c);
        if (x.julian != y.julian) return x.julian < y.julian ? -1 : 1;
        return x.millis < y.millis ? -1 : (x.millis > y.millis ? 1 : 0);
      }
      case Type::Logical:
        // false (0) minus true (1) gives -1, so .F. sorts before .T..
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
  // C++ && and || skip the right operand when the left decides, so that operand is not evaluated
  // for that record.
  bool log(Ctx& c) override { return args[0]->log(c) && args[1]->log(c); }
};
struct OrNode : Node {
  bool log(Ctx& c) override { return args[0]->log(c) || args[1]->log(c); }
};
struct NotNode : Node {
  bool log(Ctx& c) override { return !args[0]->log(c); }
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

// Quotes at most 20 characters of the source at the token: identifiers and numbers run on over
// name characters and dots, while other tokens show one character.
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

  // Skips blanks, tabs and line breaks; at the end of the text the default token, End, is returned
  // with the end position.
  Token next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    Token t;
    t.pos = static_cast<int>(i_);
    if (i_ >= s_.size()) return t;
    const char c = s_[i_];
    // A dot opens a number only when a digit follows, as in .5; any other dot starts a .WORD.
    // operator.
    if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) return number(t);
    if (isIdentStart(c)) {
      const std::size_t b = i_;
      while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
      t.kind = Tok::Ident;
      t.text.assign(s_.substr(b, i_ - b));
      // Names are upper-cased in ASCII, so field and function lookups see one spelling.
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
    // Consumes the next character only when it completes a two-character operator.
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
        // <> joins # and != as not-equal.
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

  // There is no escape: the text runs to the first close character, so a literal cannot contain
  // its own delimiter; the error points at the opening quote.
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
    // Blank braces, a lone ^ and the blank slash pictures are all the empty date, julian 0.
    if (body.empty() || body == "^" || body == "/  /" || body == "  /  /") return t;
    if (body.front() != '^') {
      // Without ^ the body goes through parseCtod, whose 0 for anything unreadable becomes a
      // syntax error here.
      t.when.julian = parseCtod(body);
      if (!t.when.julian) syntaxError("invalid date", t.pos);
      return t;
    }
    body.remove_prefix(1);
    // Up to six parts (year, month, day, hour, minute, second) of at most four digits each, split
    // by any of the listed separators.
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
    // Fewer than three parts, or a trailing separator, is invalid; {^YYYY-MM-DD} ends with k = 2.
    if (k < 2 || !digits) syntaxError("invalid date", t.pos);
    t.when.julian = julianDay(v[0], v[1], v[2]);
    if (!t.when.julian || v[3] > 23 || v[4] > 59 || v[5] > 59) syntaxError("invalid date", t.pos);
    if (k > 2) {
      // An hour needs at least minutes: k = 3 (HH alone) fails, k = 4 gives seconds 0, and k = 5
      // includes them.
      if (k < 4) syntaxError("invalid date", t.pos);
      t.kind = Tok::DateTimeLit;
      t.when.millis = ((v[3] * 60 + v[4]) * 60 + v[5]) * 1000;
    }
    return t;
  }

  Token dotWord(Token& t) {
    std::size_t e = i_ + 1;
    while (e < s_.size() && isIdentChar(s_[e])) ++e;
    // The word between the dots must be non-empty and closed by a dot, so ".." and a final ".AND"
    // both fail.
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
  // Primes tok_ with the first token; the lexer and src_ view program.text, which must outlive the
  // parser.
  Parser(Program& p) : prog_(p), src_(p.text), lex_(p.text) { advance(); }

  NodePtr parseAll() {
    NodePtr n = orExpr();
    // Anything left after a complete expression, such as the second name in "A B", is an error
    // naming that token.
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

  // An initializer list cannot hand over unique_ptrs, since its elements are const, so argument
  // vectors are built by moving.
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

  // Precedence rises down the chain: .OR., .AND., .NOT., comparisons and $, + and -, * / %, unary
  // signs, ^, then operands.
  NodePtr orExpr() {
    NodePtr l = andExpr();
    while (tok_.kind == Tok::Or) {
      const int pos = tok_.pos;
      advance();
      NodePtr r = andExpr();
      // Both sides are parsed before the type checks, so an error names the offending operand's
      // own position.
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
    // notExpr, unary and primary each open one guard, so every level of parentheses costs three,
    // and about 133 levels reach kMaxDepth.
    Parser& p;
    explicit Nest(Parser& parser) : p(parser) {
      if (++p.depth_ > kMaxDepth) syntaxError("expression too deeply nested", p.tok_.pos);
    }
    ~Nest() { --p.depth_; }
  };

  NodePtr notExpr() {
    Nest nest(*this);
    // .NOT. here takes a whole comparison: .NOT. A = B negates A = B.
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
        // Only == compares text exactly; = and the other relations follow SET EXACT OFF.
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
        // $ skips the shared code below: it needs text on both sides and builds its own node.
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
      // A Date against a DateTime is allowed and compared as DateTime; any other mismatch is an
      // error.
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

  // Picks the node by operand types; any pair not listed, such as Numeric - Date or Logical +
  // Logical, is a syntax error.
  NodePtr additive(NodePtr l, NodePtr r, bool minus, int pos) {
    const Type a = l->type, b = r->type;
    const char* op = minus ? "-" : "+";
    if (a == Type::Character && b == Type::Character) {
      // Width is the sum of both, or -1 when either is unbounded, as with a memo field; "ABC" +
      // NAME with NAME of width 10 gives 13.
      const int w = l->width < 0 || r->width < 0 ? -1 : l->width + r->width;
      const bool fixed = l->fixed && r->fixed;
      NodePtr n = make<ConcatNode>(pos, list(std::move(l), std::move(r)), minus);
      // A folded result is a ConstNode whose width and fixed already match its actual text, so
      // they are set only on a live node.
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
    // n + date is stored as date + n, so DateAddNode finds the date first in both forms.
    if (!minus && a == Type::Numeric && b == Type::Date)
      return make<DateAddNode>(pos, list(std::move(r), std::move(l)), 1);
    if (minus && a == Type::Date && b == Type::Date)
      return make<DateDiffNode>(pos, list(std::move(l), std::move(r)));
    if (a == Type::DateTime && b == Type::Numeric)
      return make<DateTimeAddNode>(pos, list(std::move(l), std::move(r)), minus ? -1 : 1);
    if (!minus && a == Type::Numeric && b == Type::DateTime)
      return make<DateTimeAddNode>(pos, list(std::move(r), std::move(l)), 1);
    // date - date and datetime - datetime become differences in days and in seconds; a Date mixed
    // with a DateTime is not accepted here.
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
      // Each *, / or % folds into the left operand, so 8 / 4 / 2 is (8 / 4) / 2 = 1.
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
      // Unary + makes no node: after the type check the operand is returned as it is.
      return neg ? make<NegNode>(pos, list(std::move(a))) : std::move(a);
    }
    return power();
  }

  NodePtr power() {
    NodePtr l = primary();
    while (tok_.kind == Tok::Pow) {
      const int pos = tok_.pos;
      advance();
      // A sign right after ^ goes through unary, so 2^-1 is 0.5; otherwise the exponent is a bare
      // operand.
      NodePtr r = tok_.kind == Tok::Minus || tok_.kind == Tok::Plus ? unary() : primary();
      need(l, Type::Numeric, "^");
      need(r, Type::Numeric, "^");
      // The loop builds left to right: 2^3^2 is (2^3)^2 = 64.
      l = make<ArithNode>(pos, list(std::move(l), std::move(r)), Arith::Pow);
    }
    return l;
  }

  NodePtr primary() {
    Nest nest(*this);
    Token t = tok_;
    switch (t.kind) {
      // Literals become ConstNodes directly; finish is not needed, since a ConstNode is already
      // constant at depth 1.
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
        // Only the next operand is negated, so in A = !B = C the ! covers B alone.
        NodePtr a = primary();
        need(a, Type::Logical, ".NOT.");
        return make<NotNode>(t.pos, list(std::move(a)));
      }
      case Tok::Ident: {
        advance();
        if (tok_.kind == Tok::LParen) {
          advance();
          std::vector<NodePtr> args;
          // An empty pair of parentheses gives an empty argument list; each argument is a full
          // expression.
          if (tok_.kind != Tok::RParen) {
            do {
              args.push_back(orExpr());
            } while (accept(Tok::Comma));
          }
          expect(Tok::RParen, "')' or ','");
          return callFunction(t.text, t.pos, std::move(args), prog_);
        }
        // A name without ( is a field of the schema.
        return field(t);
      }
      default:
        syntaxError("unexpected " + describe(t, src_), t.pos);
    }
  }

  NodePtr field(const Token& t) {
    const int idx = prog_.schema.findField(t.text);
    // A negative index means there is no field of that name.
    if (idx < 0) syntaxError("unknown field " + t.text, t.pos);
    const FieldInfo& f = prog_.schema.field(idx);
    // Negative offsets or widths, or a T field under eight bytes, are refused before a FieldNode
    // is built.
    if (f.offset < 0 || f.width < 0 || (f.type == 'T' && f.width < 8))
      syntaxError("field " + t.text + " has an impossible layout", t.pos);
    // needed grows to the furthest byte a fixed field reads: offset 10 and width 5 make it at
    // least 15; memo fields read through the record instead.
    if (!isMemoField(f)) prog_.needed = std::max(prog_.needed, std::size_t(f.offset) + std::size_t(f.width));
    auto n = std::make_unique<FieldNode>(f, idx);
    // Set directly rather than through finish: a field has no arguments and is never folded.
    n->pos = t.pos;
    return n;
  }

  Program& prog_;
  std::string_view src_;
  Lexer lex_;
  Token tok_;
  int depth_ = 0;
};

}  // namespace

void compile(Program& program) {
  // needed is reset first because field() only ever raises it.
  program.needed = 0;
  Parser parser(program);
  // If parsing throws, root keeps its previous tree, since the assignment never happens.
  program.root = parser.parseAll();
}

}  // namespace velm::xbase::expr_detail
