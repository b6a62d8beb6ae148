/*
 * Turns the bracketed report expressions into immutable trees of shared Nodes and evaluates them
 * against a Scope. Parser is a recursive-descent reader with one token of lookahead: advance fills
 * tok_, and each level from orExpr down to primary calls the next tighter one. So OR binds
 * loosest, then AND, NOT, a single comparison, + and -, * and /, unary minus and operands. Any
 * error leaves error_ non-empty, the levels stop looping, and parseAll then returns nullptr.
 * TextTemplate splits a text into literal parts and Expression parts and hands each evaluated
 * value to formatValue with its format.
 */
#include "report/expression.h"

#include <QHash>

#include "platform/cp1252.h"

namespace velm::report {

// One node of a parsed tree; kind decides which members hold data, and Literal uses only literal.
// Nodes are const once built, so copies of an Expression can share one tree.
struct Expression::Node {
  enum class Kind { Literal, Field, Variable, Unary, Binary, Call };
  Kind kind = Kind::Literal;
  QVariant literal;
  QString a, b;  // source and field, variable name, operator or function name
  std::vector<std::shared_ptr<const Node>> args;
};

using NodePtr = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

namespace {

// Bool is not counted as a number here, so callers test for Booleans themselves before treating a
// value as numeric.
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// Dates become ISO text (yyyy-MM-dd), so joining a date with + and comparing two dates as text
// both follow calendar order.
QString text(const QVariant& v) {
  return v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
}

// Texts compare as xBase does: trailing blanks do not count.
QString trimmedRight(const QVariant& v) {
  // For example "ABC  " becomes "ABC", while leading blanks are kept.
  QString s = text(v);
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  return s;
}

// '#' and '_' count as identifier characters, so a name like NO# reads as one Ident token; a
// leading digit is still read as a Number first.
bool identChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '#'; }

struct Token {
  enum Type { End, Ident, String, Number, Op } type = End;
  QString text;
};

class Parser {
 public:
  // The first token is read at construction, so tok_ always holds the current lookahead.
  explicit Parser(const QString& s) : s_(s) { advance(); }

  NodePtr parseAll(QString* error) {
    NodePtr n = orExpr();
    // Input left after a complete expression is an error, e.g. "A = B = C": comparison takes only
    // one operator, so the second "=" remains.
    if (error_.isEmpty() && tok_.type != Token::End) error_ = QString("unexpected \"%1\"").arg(tok_.text);
    if (!error_.isEmpty()) {
      if (error) *error = QString("%1 in [%2]").arg(error_, s_);
      return nullptr;
    }
    return n;
  }

 private:
  // Reads the next token into tok_ and moves pos_ past it; at the end of the text tok_ stays End.
  void advance() {
    while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
    tok_ = Token{};
    if (pos_ >= s_.size()) return;
    const QChar c = s_[pos_];
    if (c == '"' || c == '\'') {
      // Quoted text has no escapes: it runs to the next quote of the same kind, so "it's" is one
      // literal.
      const int end = s_.indexOf(c, pos_ + 1);
      if (end < 0) {
        error_ = "unterminated text";
        // Jumping to the end makes the next token End, so the parse unwinds carrying this error.
        pos_ = s_.size();
        return;
      }
      tok_ = {Token::String, s_.mid(pos_ + 1, end - pos_ - 1)};
      pos_ = end + 1;
      return;
    }
    if (c.isDigit()) {
      int j = pos_;
      while (j < s_.size() && (s_[j].isDigit() || s_[j] == '.')) ++j;
      tok_ = {Token::Number, s_.mid(pos_, j - pos_)};
      pos_ = j;
      return;
    }
    if (identChar(c)) {
      int j = pos_;
      while (j < s_.size() && identChar(s_[j])) ++j;
      tok_ = {Token::Ident, s_.mid(pos_, j - pos_)};
      pos_ = j;
      return;
    }
    // Two-character operators are tried before single characters, so "<=" is not read as "<"
    // followed by "=".
    for (const char* op : {"<>", "<=", ">="}) {
      if (QStringView(s_).mid(pos_).startsWith(QLatin1String(op))) {
        tok_ = {Token::Op, op};
        pos_ += 2;
        return;
      }
    }
    // Any other character, including parentheses, commas and dots, becomes a one-character Op
    // token; ones no level accepts fail later in primary.
    tok_ = {Token::Op, QString(c)};
    ++pos_;
  }

  // Keywords match in any case, so and, And and AND are all operators and cannot name variables.
  bool isWord(const char* w) const {
    return tok_.type == Token::Ident && tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  }
  bool isOp(const char* op) const { return tok_.type == Token::Op && tok_.text == QLatin1String(op); }

  static NodePtr binary(const QString& op, NodePtr l, NodePtr r) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Binary;
    n->a = op;
    n->args = {std::move(l), std::move(r)};
    return n;
  }

  NodePtr orExpr() {
    NodePtr l = andExpr();
    // The loop makes OR left-associative: A OR B OR C builds OR(OR(A, B), C); AND below works the
    // same way.
    while (error_.isEmpty() && isWord("OR")) {
      advance();
      l = binary("OR", l, andExpr());
    }
    return l;
  }
  NodePtr andExpr() {
    NodePtr l = notExpr();
    while (error_.isEmpty() && isWord("AND")) {
      advance();
      l = binary("AND", l, notExpr());
    }
    return l;
  }
  NodePtr notExpr() {
    // NOT may repeat and applies to a whole comparison: NOT A = B means NOT (A = B).
    if (isWord("NOT")) {
      advance();
      auto n = std::make_shared<Node>();
      n->kind = Node::Kind::Unary;
      n->a = "NOT";
      n->args = {notExpr()};
      return n;
    }
    return comparison();
  }
  NodePtr comparison() {
    NodePtr l = additive();
    // Returns after one operator, so comparisons do not chain.
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="}) {
      if (isOp(op)) {
        const QString o = tok_.text;
        advance();
        return binary(o, l, additive());
      }
    }
    return l;
  }
  NodePtr additive() {
    NodePtr l = multiplicative();
    while (error_.isEmpty() && (isOp("+") || isOp("-"))) {
      const QString o = tok_.text;
      advance();
      l = binary(o, l, multiplicative());
    }
    return l;
  }
  NodePtr multiplicative() {
    NodePtr l = unary();
    while (error_.isEmpty() && (isOp("*") || isOp("/"))) {
      const QString o = tok_.text;
      advance();
      l = binary(o, l, unary());
    }
    return l;
  }
  NodePtr unary() {
    // Unary minus binds tighter than * and /, so -2*3 parses as (-2)*3.
    if (isOp("-")) {
      advance();
      auto n = std::make_shared<Node>();
      n->kind = Node::Kind::Unary;
      n->a = "-";
      n->args = {unary()};
      return n;
    }
    return primary();
  }
  NodePtr primary() {
    auto n = std::make_shared<Node>();
    // After an error an empty Literal node is returned only so callers can unwind; parseAll
    // discards the tree.
    if (!error_.isEmpty()) return n;
    switch (tok_.type) {
      case Token::String:
        n->literal = tok_.text;
        advance();
        return n;
      case Token::Number:
        // A dot makes the number a double, otherwise it is a 64-bit integer: 12 stays integral,
        // 12.0 is a double.
        n->literal =
            tok_.text.contains('.') ? QVariant(tok_.text.toDouble()) : QVariant(tok_.text.toLongLong());
        advance();
        return n;
      case Token::Op:
        if (isOp("(")) {
          advance();
          NodePtr inner = orExpr();
          if (!isOp(")")) error_ = "missing )";
          // The token is consumed even when it is not ")"; the error already set stops the parse.
          advance();
          // Parentheses leave no node of their own; the inner tree is returned directly.
          return inner;
        }
        error_ = QString("unexpected \"%1\"").arg(tok_.text);
        return n;
      case Token::End:
        error_ = "missing operand";
        return n;
      case Token::Ident:
        break;
    }
    const QString name = tok_.text;
    advance();
    // An identifier followed by "." is a field reference; the field name may be quoted, as in
    // Client."NAME", and both parts keep their case.
    if (isOp(".")) {
      advance();
      if (tok_.type != Token::String && tok_.type != Token::Ident) {
        error_ = "field name expected after " + name + ".";
        return n;
      }
      n->kind = Node::Kind::Field;
      n->a = name;
      n->b = tok_.text;
      advance();
      return n;
    }
    if (isOp("(")) {
      advance();
      n->kind = Node::Kind::Call;
      n->a = name.toUpper();
      if (!isOp(")")) {
        n->args.push_back(orExpr());
        while (error_.isEmpty() && isOp(",")) {
          advance();
          n->args.push_back(orExpr());
        }
      }
      if (!isOp(")")) error_ = "missing ) after the arguments of " + name;
      advance();
      // Arity is checked after all arguments are read, so TRIM() and IIF(a, b) fail with the
      // wrong-number message, and names outside this table fail as unknown.
      static const QHash<QString, size_t> kArity = {{"IIF", 3},   {"TRIM", 1},  {"UPPER", 1},
                                                    {"LOWER", 1}, {"EMPTY", 1}, {"LEFT", 2}};
      if (!kArity.contains(n->a))
        error_ = "unknown function " + name;
      else if (kArity.value(n->a) != n->args.size())
        error_ = "wrong number of arguments to " + name;
      return n;
    }
    if (name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
      // TRUE and FALSE in any case are Boolean literals rather than variables.
      n->literal = name.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
      return n;
    }
    n->kind = Node::Kind::Variable;
    // Variable names are upper-cased with the cp1252 helper, matching the upper-case names
    // Scope::variable receives; function names above use QString::toUpper.
    n->a = cp1252::upperText(name);
    return n;
  }

  QString s_;
  int pos_ = 0;
  Token tok_;
  QString error_;
};

// Three-way comparison behind the six comparison operators: numbers compare as doubles; if either
// side is Boolean both are reduced by isTrue, so TRUE = "Y" is equal; anything else compares as
// case-sensitive text without trailing blanks, so 5 and "5 " are equal.
int compare(const QVariant& l, const QVariant& r) {
  if (isNumber(l) && isNumber(r)) {
    const double a = l.toDouble(), b = r.toDouble();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  if (l.typeId() == QMetaType::Bool || r.typeId() == QMetaType::Bool) return int(isTrue(l)) - int(isTrue(r));
  return QString::compare(trimmedRight(l), trimmedRight(r));
}

QVariant eval(const Node& n, const Scope& scope) {
  switch (n.kind) {
    case Node::Kind::Literal:
      return n.literal;
    case Node::Kind::Field:
      return scope.field(n.a, n.b);
    case Node::Kind::Variable:
      return scope.variable(n.a);
    case Node::Kind::Unary: {
      const QVariant v = eval(*n.args[0], scope);
      if (n.a == "NOT") return !isTrue(v);
      return -v.toDouble();
    }
    case Node::Kind::Binary: {
      const QVariant l = eval(*n.args[0], scope);
      // AND and OR evaluate the right operand only when the left one does not already decide the
      // result.
      if (n.a == "AND") return isTrue(l) && isTrue(eval(*n.args[1], scope));
      if (n.a == "OR") return isTrue(l) || isTrue(eval(*n.args[1], scope));
      const QVariant r = eval(*n.args[1], scope);
      if (n.a == "+") {
        // + adds only when both sides are numbers; otherwise it joins texts, so 1 + "A" gives
        // "1A". Arithmetic results are always doubles.
        if (isNumber(l) && isNumber(r)) return l.toDouble() + r.toDouble();
        return text(l) + text(r);
      }
      if (n.a == "-") return l.toDouble() - r.toDouble();
      if (n.a == "*") return l.toDouble() * r.toDouble();
      // Division by zero yields a null value, which formatValue prints as empty text.
      if (n.a == "/") return r.toDouble() == 0 ? QVariant() : QVariant(l.toDouble() / r.toDouble());
      const int c = compare(l, r);
      if (n.a == "=") return c == 0;
      if (n.a == "<>") return c != 0;
      if (n.a == "<") return c < 0;
      if (n.a == ">") return c > 0;
      if (n.a == "<=") return c <= 0;
      return c >= 0;
    }
    case Node::Kind::Call: {
      // IIF evaluates only the chosen branch.
      if (n.a == "IIF") return eval(*n.args[isTrue(eval(*n.args[0], scope)) ? 1 : 2], scope);
      const QVariant v = eval(*n.args[0], scope);
      if (n.a == "TRIM") return text(v).trimmed();
      if (n.a == "UPPER") return cp1252::upperText(text(v));
      if (n.a == "LOWER") return text(v).toLower();
      // A negative count is clamped to 0, giving empty text.
      if (n.a == "LEFT") return text(v).left(std::max(0, eval(*n.args[1], scope).toInt()));
      // The remaining function is EMPTY: true for null, blank text or a zero number; Boolean false
      // is not empty, since its text is "false".
      return v.isNull() || trimmedRight(v).isEmpty() || (isNumber(v) && v.toDouble() == 0);
    }
  }
  return {};
}

void collectNode(const Node& n, QStringList* fields, QStringList* variables) {
  // Pre-order walk; each occurrence is appended, so a name read twice appears twice.
  if (n.kind == Node::Kind::Field && fields) fields->append(n.a + "." + n.b);
  if (n.kind == Node::Kind::Variable && variables) variables->append(n.a);
  for (const auto& a : n.args)
    if (a) collectNode(*a, fields, variables);
}

}  // namespace

bool isTrue(const QVariant& value) {
  // Invalid and null values are false; Booleans are tested before isNumber, which excludes them;
  // text is trimmed and upper-cased first, so " yes " is true.
  if (!value.isValid() || value.isNull()) return false;
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  if (isNumber(value)) return value.toDouble() != 0;
  const QString s = value.toString().trimmed().toUpper();
  return s == "T" || s == "TRUE" || s == "Y" || s == "YES" || s == "1" || s == ".T.";
}

Expression Expression::parse(const QString& text, QString* error) {
  Expression e;
  // Blank text gives a null expression and leaves *error untouched; a parse error gives a null
  // root.
  if (text.trimmed().isEmpty()) return e;
  Parser p(text);
  e.root_ = p.parseAll(error);
  return e;
}

// A null expression evaluates to an invalid QVariant.
QVariant Expression::evaluate(const Scope& scope) const { return root_ ? eval(*root_, scope) : QVariant(); }

void Expression::collect(QStringList* fields, QStringList* variables) const {
  if (root_) collectNode(*root_, fields, variables);
}

TextTemplate TextTemplate::parse(const QString& s, QString* error) {
  TextTemplate t;
  QString literal;
  // Scans left to right, gathering literal characters until a single "[" starts an expression:
  // "Total [Amount|#,##0.00] EUR" gives the literal "Total ", Amount with format "#,##0.00", and
  // the literal " EUR". A lone "]" outside brackets stays literal.
  for (int i = 0; i < s.size();) {
    if (s[i] != '[') {
      literal += s[i++];
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '[') {
      literal += '[';
      i += 2;
      continue;
    }
    // Find the closing bracket outside quotes; a '|' outside quotes starts the format.
    int j = i + 1;
    int bar = -1;
    QChar quote;
    for (; j < s.size(); ++j) {
      const QChar c = s[j];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == '"' || c == '\'') {
        // Quotes count only before the bar, so a format may contain quote characters, but never
        // "]".
        if (bar < 0) quote = c;
      } else if (c == '|' && bar < 0) {
        bar = j;
      } else if (c == ']') {
        break;
      }
    }
    // Any error discards the whole template and returns an empty one.
    if (j >= s.size()) {
      if (error) *error = "missing ] in \"" + s + "\"";
      return {};
    }
    if (!literal.isEmpty()) t.parts_.append({literal, {}, {}});
    literal.clear();
    const QString exprText = s.mid(i + 1, (bar < 0 ? j : bar) - i - 1);
    Part part;
    QString err;
    // "[]" parses as a null expression without error, giving a part that renders nothing.
    part.expr = Expression::parse(exprText, &err);
    if (!err.isEmpty()) {
      if (error) *error = err;
      return {};
    }
    if (bar >= 0) part.format = s.mid(bar + 1, j - bar - 1);
    t.parts_.append(part);
    i = j + 1;
  }
  if (!literal.isEmpty()) t.parts_.append({literal, {}, {}});
  return t;
}

QString TextTemplate::render(const Scope& scope, const FormatDefaults& defaults) const {
  QString out;
  for (const Part& p : parts_) {
    // Parts with a null expression are literals.
    if (p.expr.isNull())
      out += p.literal;
    else
      out += formatValue(p.expr.evaluate(scope), p.format, defaults);
  }
  return out;
}

void TextTemplate::collect(QStringList* fields, QStringList* variables) const {
  for (const Part& p : parts_) p.expr.collect(fields, variables);
}

QStringList TextTemplate::literals() const {
  QStringList out;
  for (const Part& p : parts_)
    if (p.expr.isNull()) out << p.literal;
  return out;
}

bool TextTemplate::singleExpression(Expression* expr) const {
  // Only a template of exactly one expression part qualifies: "[Logo]" does, "[Logo] " does not;
  // *expr is left untouched on false.
  if (parts_.size() != 1 || parts_[0].expr.isNull()) return false;
  *expr = parts_[0].expr;
  return true;
}

}  // namespace velm::report
