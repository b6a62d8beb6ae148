/*
 * Evaluates typed filter conditions on raw xBase records through a tree of nodes. build resolves a
 * field name against a schema once and checks the value's type against the field's type. It then
 * normalises the key (trimmed, upper-cased, rounded or parsed as a date) and wraps it in a leaf
 * node. Predicate owns the root node; &&, || and ! move their operands' trees under a LogicNode,
 * and copies clone the whole tree. matches walks the tree for each record, while requiredTexts and
 * matchesNothing inspect the tree without reading any record.
 */
#include "xbase/predicate.h"

#include <cmath>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/vlmfonctions.h"
#include "xbase/field.h"

namespace velm::xbase {
namespace predicate_detail {

// Base of every tree node. test is not const because TextNode reuses a scratch buffer across
// records, which is why one tree must not be evaluated by two threads at once.
struct Node {
  virtual ~Node() = default;
  virtual bool test(const Record& rec) = 0;
  virtual std::unique_ptr<Node> clone() const = 0;
  // Adds nothing by default, so index hints come only from TextNode equalities reached through And
  // nodes.
  virtual void required(std::vector<Predicate::RequiredText>&) const {}
  // True when no record can match, whatever it holds.
  virtual bool matchesNothing() const { return false; }
};

namespace {

using NodePtr = std::unique_ptr<Node>;

// Backs always() and never(); only the false constant reports that it matches nothing.
struct ConstNode : Node {
  bool value;
  explicit ConstNode(bool v) : value(v) {}
  bool test(const Record&) override { return value; }
  NodePtr clone() const override { return std::make_unique<ConstNode>(value); }
  bool matchesNothing() const override { return !value; }
};

// Holds a parsed expression; Predicate::expression has already checked that its result type is
// logical.
struct ExprNode : Node {
  Expression expr;
  explicit ExprNode(Expression e) : expr(std::move(e)) {}
  bool test(const Record& rec) override { return expr.matches(rec); }
  NodePtr clone() const override { return std::make_unique<ExprNode>(expr); }
};

// b is null for Not, which is why clone tests it before cloning.
struct LogicNode : Node {
  enum Kind { And, Or, Not } kind;
  NodePtr a, b;
  LogicNode(Kind k, NodePtr x, NodePtr y) : kind(k), a(std::move(x)), b(std::move(y)) {}
  bool test(const Record& rec) override {
    switch (kind) {
      case And:
        // Both operators short-circuit, so b, including its record-length check, runs only when a
        // leaves the result open.
        return a->test(rec) && b->test(rec);
      case Or:
        return a->test(rec) || b->test(rec);
      case Not:
        return !a->test(rec);
    }
    // Reached only for a kind outside the enum.
    return false;
  }
  NodePtr clone() const override {
    return std::make_unique<LogicNode>(kind, a->clone(), b ? b->clone() : nullptr);
  }
  // Only And passes hints down: under Or a record may satisfy the other side, and under Not the
  // equality is negated, so no field value is required.
  void required(std::vector<Predicate::RequiredText>& out) const override {
    if (kind != And) return;
    a->required(out);
    b->required(out);
  }
  // And is empty if either side is, Or only if both are. Not is never reported empty, so a caller
  // simply reads the rows.
  bool matchesNothing() const override {
    if (kind == And) return a->matchesNothing() || b->matchesNothing();
    if (kind == Or) return a->matchesNothing() && b->matchesNothing();
    return false;
  }
};

// True for empty text and for text made only of blanks.
bool blank(std::string_view s) { return platform::withoutTrailingBlanks(s).empty(); }

// Byte order with the shorter side padded with blanks, i.e. trailing blanks
// never matter.
int comparePadded(std::string_view a, std::string_view b) {
  // Example: "A" against "A01" gives m = 1 and equal bytes; then '0' in b is above a blank, so the
  // result is -1. "AB" against "AB  " gives 0. memcmp compares bytes as unsigned, as the loops do.
  const std::size_t m = std::min(a.size(), b.size());
  // Skips memcmp when either side is empty.
  if (m) {
    const int c = std::memcmp(a.data(), b.data(), m);
    if (c) return c < 0 ? -1 : 1;
  }
  for (std::size_t i = m; i < a.size(); ++i)
    if (a[i] != ' ') return static_cast<unsigned char>(a[i]) < ' ' ? -1 : 1;
  for (std::size_t i = m; i < b.size(); ++i)
    if (b[i] != ' ') return static_cast<unsigned char>(b[i]) < ' ' ? 1 : -1;
  return 0;
}

// Turns the sign of a three-way comparison into the operator's answer; every leaf except TextNode
// equality goes through it.
bool ordered(int c, Compare op) {
  switch (op) {
    case Compare::Equal:
      return c == 0;
    case Compare::NotEqual:
      return c != 0;
    case Compare::Less:
      return c < 0;
    case Compare::LessEqual:
      return c <= 0;
    case Compare::Greater:
      return c > 0;
    case Compare::GreaterEqual:
      return c >= 0;
  }
  return false;
}

// A field of the record, resolved once.
struct FieldRef {
  // Copied from the schema, so the node keeps the layout even if the schema object goes away.
  FieldInfo info;
  int index = -1;
  bool memo = false;
  // Stays 0 for memo fields, so check never rejects them: their text comes from the record's memo,
  // not from its bytes.
  std::size_t end = 0;  // record bytes needed

  // Throws before any read past the record's end; the test uses a 5-byte record against L_NAME.
  void check(const Record& rec) const {
    if (rec.size() < end) throw Error(ErrorCode::Invalid, "record shorter than field " + info.name);
  }
};

// Field lookup goes through schema.findField; a negative index means no such field.
FieldRef resolve(const Schema& schema, std::string_view name) {
  FieldRef r;
  r.index = schema.findField(name);
  if (r.index < 0) throw Error(ErrorCode::Invalid, "unknown field " + std::string(name));
  r.info = schema.field(r.index);
  r.memo = isMemoField(r.info);
  if (r.info.offset < 0 || r.info.width < 0)
    throw Error(ErrorCode::Invalid, "field " + r.info.name + " has an impossible layout");
  // The offset and width are known to be non-negative here, so the sum cannot wrap.
  if (!r.memo) r.end = std::size_t(r.info.offset) + std::size_t(r.info.width);
  return r;
}

// key is prepared by build. scratch holds a memo's text or the upper-cased copy, and is reused
// from record to record.
struct TextNode : Node {
  FieldRef field;
  Compare op;
  TextOptions options;
  std::string key;  // right-trimmed, upper-cased when ignoring case
  std::string scratch;
  TextNode(FieldRef f, Compare o, std::string k, TextOptions opt)
      : field(std::move(f)), op(o), options(opt), key(std::move(k)) {}

  bool test(const Record& rec) override {
    field.check(rec);
    std::string_view v;
    // A memo's text is copied into scratch, so the view stays valid for the rest of the call.
    if (field.memo) {
      scratch = rec.memo(field.index);
      v = scratch;
    } else {
      v = std::string_view(rec.data() + field.info.offset, std::size_t(field.info.width));
    }
    if (options.ignoreCase) {
      // A fixed field is copied first so upper-casing never alters the record's bytes; memo text
      // is already in scratch.
      if (!field.memo) scratch.assign(v);
      cp1252::upperInPlace(scratch.data(), scratch.size());
      v = scratch;
    }
    // Equal and NotEqual use equal, so the empty-key and prefix rules apply and NotEqual is its
    // exact negation. The ordering operators ignore prefix and compare blank-padded.
    if (op == Compare::Equal || op == Compare::NotEqual) return equal(v) == (op == Compare::Equal);
    return ordered(comparePadded(v, key), op);
  }

  // Example: field "A01     " trims to "A01" and equals key "A01". With prefix, key "A0" accepts
  // "A01" and "A011" but not "A".
  bool equal(std::string_view v) const {
    v = platform::withoutTrailingBlanks(v);
    // With the option off, equal is false for every record, so NotEqual with an empty key accepts
    // every record.
    if (key.empty()) return options.emptyMatchesEmpty && v.empty();
    if (options.prefix) return v.size() >= key.size() && std::memcmp(v.data(), key.data(), key.size()) == 0;
    return v == key;
  }

  NodePtr clone() const override { return std::make_unique<TextNode>(field, op, key, options); }
  // Prefix matches and memo fields never give a hint; only a plain whole-value equality on record
  // bytes does.
  void required(std::vector<Predicate::RequiredText>& out) const override {
    // An empty key matches blank fields only when asked to, and nothing
    // otherwise: neither is worth an index.
    if (op == Compare::Equal && !options.prefix && !field.memo && !key.empty())
      out.push_back({field.index, key, options.ignoreCase});
  }
  // The same case in which equal returns false for every record.
  bool matchesNothing() const override {
    return op == Compare::Equal && key.empty() && !options.emptyMatchesEmpty;
  }
};

// For N and F, field::numeric parses the stored digits, and a blank or unreadable field counts as
// 0. Other numeric types go through readNumber.
struct NumberNode : Node {
  FieldRef field;
  Compare op;
  double key;
  NumberNode(FieldRef f, Compare o, double k) : field(std::move(f)), op(o), key(k) {}
  bool test(const Record& rec) override {
    field.check(rec);
    const FieldInfo& f = field.info;
    const double v = f.type == 'N' || f.type == 'F'
                         ? field::numeric(rec.data() + f.offset, f.width).value_or(0)
                         : readNumber(f, rec.data());
    // An exact double comparison; it works because build rounded the key the way the field stores
    // it.
    return ordered(v < key ? -1 : (v > key ? 1 : 0), op);
  }
  NodePtr clone() const override { return std::make_unique<NumberNode>(field, op, key); }
};

// Dates and date-times as one (julian, millis) pair; a Date key against a T
// field compares the date part only.
struct DateNode : Node {
  FieldRef field;
  Compare op;
  DateTime key;
  // When set, the record's milliseconds are dropped, so a Date key matches any time on that day.
  bool datePart;
  bool emptyMatchesEmpty;
  DateNode(FieldRef f, Compare o, DateTime k, bool dp, bool eme)
      : field(std::move(f)), op(o), key(k), datePart(dp), emptyMatchesEmpty(eme) {}
  bool test(const Record& rec) override {
    field.check(rec);
    const Value v = readField(field.info, rec.data());
    DateTime d{v.julian, datePart ? 0 : v.millis};
    if (op == Compare::Equal || op == Compare::NotEqual) {
      // Julian 0 is the empty date: an empty key matches only empty record dates when asked to,
      // and nothing otherwise.
      const bool eq = key.julian == 0 ? emptyMatchesEmpty && d.julian == 0 : d == key;
      return eq == (op == Compare::Equal);
    }
    // Julian 0 sorts before every real day, so an empty DATEREQ is below "20240101", as its blank
    // DTOS text would be.
    const int c = d.julian != key.julian ? (d.julian < key.julian ? -1 : 1)
                                         : (d.millis < key.millis ? -1 : (d.millis > key.millis ? 1 : 0));
    return ordered(c, op);
  }
  NodePtr clone() const override {
    return std::make_unique<DateNode>(field, op, key, datePart, emptyMatchesEmpty);
  }
};

struct LogicalNode : Node {
  FieldRef field;
  Compare op;
  bool key;
  LogicalNode(FieldRef f, Compare o, bool k) : field(std::move(f)), op(o), key(k) {}
  bool test(const Record& rec) override {
    field.check(rec);
    // Booleans give 0 or 1, so the difference is -1, 0 or 1; with Less and a true key, only false
    // values match.
    return ordered(int(readField(field.info, rec.data()).logical) - int(key), op);
  }
  NodePtr clone() const override { return std::make_unique<LogicalNode>(field, op, key); }
};

// Being noreturn lets the switch arms in build end without a return.
[[noreturn]] void wrongValue(const FieldRef& f, const Value& v) {
  throw Error(ErrorCode::Invalid,
              "field " + f.info.name + " cannot be compared with a " + typeName(v.type) + " value");
}

// Throws Error(Invalid) for an unknown field, an impossible layout, a mismatched value type or
// malformed date text; otherwise returns a leaf node whose key is ready to compare.
NodePtr build(const Schema& schema, std::string_view name, Compare op, const Value& value,
              TextOptions options) {
  FieldRef f = resolve(schema, name);
  const Type ft = valueTypeOf(f.info);
  switch (ft) {
    case Type::Character: {
      if (value.type != Type::Character) wrongValue(f, value);
      // Blank text becomes the empty key, which TextNode handles through emptyMatchesEmpty.
      std::string key(platform::withoutTrailingBlanks(value.text));
      if (options.ignoreCase) cp1252::upperInPlace(key.data(), key.size());
      return std::make_unique<TextNode>(std::move(f), op, std::move(key), options);
    }
    case Type::Numeric: {
      if (value.type != Type::Numeric) wrongValue(f, value);
      double key = value.number;
      // Example: a key of 0.1 + 0.2 with 2 decimals scales to 30.000000000000004 and rounds to 30,
      // which gives 0.3 and equals the stored "0.30".
      if ((f.info.type == 'N' || f.info.type == 'F') && std::isfinite(key) && f.info.decimals >= 0 &&
          f.info.decimals <= 15) {
        // As the field would store it; values past 1e15 are left alone.
        const double scale = std::pow(10.0, f.info.decimals);
        if (std::fabs(key * scale) < 1e15) key = std::round(key * scale) / scale;
      }
      return std::make_unique<NumberNode>(std::move(f), op, key);
    }
    case Type::Date:
    case Type::DateTime: {
      DateTime key;
      // A D field compares dates only; a T field compares date and time unless the key is a Date.
      bool datePart = ft == Type::Date;
      if (value.type == Type::Date) {
        key.julian = value.julian;
        datePart = true;
      } else if (value.type == Type::DateTime && ft == Type::DateTime) {
        // An empty date-time key gets zero milliseconds, so it equals the empty-date form {0, 0}.
        key = {value.julian, value.julian ? value.millis : 0};
      } else if (value.type == Type::Character) {
        if (!blank(value.text)) {
          // Blank text leaves julian 0, the empty date. Other text must parse and be exactly 8
          // characters after trimming, so "2024-01-01" throws.
          key.julian = parseDtos(value.text);
          if (key.julian == 0 || platform::withoutTrailingBlanks(value.text).size() != 8)
            throw Error(ErrorCode::Invalid, "'" + value.text + "' is not a YYYYMMDD date");
        }
        datePart = true;
      } else {
        wrongValue(f, value);
      }
      return std::make_unique<DateNode>(std::move(f), op, key, datePart, options.emptyMatchesEmpty);
    }
    case Type::Logical:
      if (value.type != Type::Logical) wrongValue(f, value);
      return std::make_unique<LogicalNode>(std::move(f), op, value.logical);
  }
  // Reached for a field type the switch does not list.
  wrongValue(f, value);
}

}  // namespace
}  // namespace predicate_detail

using predicate_detail::LogicNode;

// A fresh Predicate holds a true constant, so it matches every record.
Predicate::Predicate() : node_(std::make_unique<predicate_detail::ConstNode>(true)) {}
Predicate::Predicate(std::unique_ptr<predicate_detail::Node> node) : node_(std::move(node)) {}
Predicate::~Predicate() = default;
// The tree is cloned, so the copy and the original share no node or scratch buffer.
Predicate::Predicate(const Predicate& other) : node_(other.node_ ? other.node_->clone() : nullptr) {}
Predicate& Predicate::operator=(const Predicate& other) {
  if (this != &other) node_ = other.node_ ? other.node_->clone() : nullptr;
  return *this;
}
// Moving leaves the source with a null node, which matches everything, gives no hints and is not
// reported empty.
Predicate::Predicate(Predicate&&) noexcept = default;
Predicate& Predicate::operator=(Predicate&&) noexcept = default;

Predicate Predicate::always() { return Predicate(); }
Predicate Predicate::never() { return Predicate(std::make_unique<predicate_detail::ConstNode>(false)); }

Predicate Predicate::compare(const Schema& schema, std::string_view field, Compare op, const Value& value,
                             TextOptions options) {
  return Predicate(predicate_detail::build(schema, field, op, value, options));
}

Predicate Predicate::equals(const Schema& schema, std::string_view field, const Value& value,
                            TextOptions options) {
  return compare(schema, field, Compare::Equal, value, options);
}

Predicate Predicate::equals(const Schema& schema, std::string_view field, std::string_view text,
                            TextOptions options) {
  return compare(schema, field, Compare::Equal, Value::character(std::string(text)), options);
}

Predicate Predicate::between(const Schema& schema, std::string_view field, const Value& low,
                             const Value& high, TextOptions options) {
  // Both bounds are inclusive and built separately, so either bound can throw; ordering leaves
  // give no index hints.
  return compare(schema, field, Compare::GreaterEqual, low, options) &&
         compare(schema, field, Compare::LessEqual, high, options);
}

Predicate Predicate::expression(Expression expr) {
  // The result type is checked once, here, so ExprNode can use matches without checking it again.
  if (expr.type() != Type::Logical)
    throw Error(ErrorCode::Invalid,
                "filter '" + expr.text() + "' is " + typeName(expr.type()) + ", not logical");
  return Predicate(std::make_unique<predicate_detail::ExprNode>(std::move(expr)));
}

Predicate Predicate::expression(std::string_view text, const Schema& schema) {
  return expression(Expression::parse(text, schema));
}

// The operands are taken by value; an lvalue argument is copied, so its tree is cloned and the
// caller's Predicate stays usable.
Predicate operator&&(Predicate a, Predicate b) {
  return Predicate(std::make_unique<LogicNode>(LogicNode::And, std::move(a.node_), std::move(b.node_)));
}
Predicate operator||(Predicate a, Predicate b) {
  return Predicate(std::make_unique<LogicNode>(LogicNode::Or, std::move(a.node_), std::move(b.node_)));
}
Predicate operator!(Predicate a) {
  // The second child is null; LogicNode's Not case reads only a.
  return Predicate(std::make_unique<LogicNode>(LogicNode::Not, std::move(a.node_), nullptr));
}

std::vector<Predicate::RequiredText> Predicate::requiredTexts() const {
  std::vector<RequiredText> out;
  // A null node (a moved-from Predicate) gives no hints.
  if (node_) node_->required(out);
  return out;
}

// A null node is not reported empty, which agrees with matches accepting everything.
bool Predicate::matchesNothing() const { return node_ && node_->matchesNothing(); }

// A moved-from Predicate matches everything, like a new one.
bool Predicate::matches(const Record& rec) const { return !node_ || node_->test(rec); }

}  // namespace velm::xbase
