// The public face of dBASE expressions: parsing into a Program, and the
// evaluation entry points over its tree. The grammar is in expr_parse.cpp,
// the built-in functions in expr_func.cpp, the shared nodes in expr_nodes.*.
#include "xbase/expr.h"

#include <algorithm>
#include <cstring>

#include "xbase/expr_nodes.h"

namespace velm::xbase {

// ---------------------------------------------------------------- Expression

using expr_detail::Ctx;
using expr_detail::Program;

// A default Expression holds a Program with no root: type() reports Logical, width() 0,
// keyLength() 0, and every evaluation throws Error(Invalid) "empty expression".
Expression::Expression() : program_(std::make_unique<Program>()) {}

// A moved-from Expression behaves as an empty one.
const Program& Expression::prog() const {
  // One shared empty Program stands in after a move has taken program_, so the readers below need
  // no null checks of their own.
  static const Program empty;
  return program_ ? *program_ : empty;
}
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// Allocating a Program first lets the copy assignment read this object's prog() safely before it
// replaces it.
Expression::Expression(const Expression& o) : program_(std::make_unique<Program>()) { *this = o; }

Expression& Expression::operator=(const Expression& o) {
  if (this == &o) return *this;
  // The copy gets its own freshly compiled tree rather than sharing nodes, because nodes keep
  // scratch buffers; program_ is replaced only after compile() returns, so a throw leaves *this as
  // it was.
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
  // The fields are copied with their offsets kept (the true argument), so the expression reads the
  // caller's record layout and no longer needs the caller's Schema object.
  std::vector<FieldInfo> fields;
  fields.reserve(std::size_t(schema.fieldCount()));
  for (int i = 0; i < schema.fieldCount(); ++i) fields.push_back(schema.field(i));
  p.schema = BasicSchema(std::move(fields), true);
  expr_detail::compile(p);
  return e;
}

namespace {
// Every evaluation entry point starts here: it rejects an empty expression and any record shorter
// than p.needed bytes before a node reads raw field bytes.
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

// A Date comes back as its Julian day (2000-01-01 gives 2451545); any Character or Logical root
// throws Error(Invalid) naming both types.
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

// The value is cut or blank padded to width() bytes: with width 5, "ab" becomes "ab   " and
// "abcdefg" becomes "abcde".
void Expression::evalInto(const Record& rec, char* out) const {
  const std::string_view s = evalText(rec);
  const int w = prog().root->width;
  if (w < 0) throw Error(ErrorCode::Invalid, "expression '" + prog().text + "' has no fixed width");
  const std::size_t n = std::min(s.size(), std::size_t(w));
  if (n) std::memcpy(out, s.data(), n);  // an empty view may have no data at all
  std::memset(out + n, ' ', std::size_t(w) - n);
}

// A top-level DESCEND of a non-character value keeps its argument's key length, so DESCEND(a
// numeric field) is still 8 bytes.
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
  // Character keys need no inversion here: a character DESCEND() already yields inverted bytes as
  // its own value.
  if (n->type == Type::Character) {
    evalInto(rec, reinterpret_cast<char*>(out));
    return;
  }
  // For DESCEND of a non-character value the argument is evaluated and its encoded key inverted
  // byte by byte; a true logical 'T' (0x54) becomes 0xAB, so true sorts before false.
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
    // Unreachable, since character roots returned above; listed so the switch names every Type.
    case Type::Character:
      break;
  }
  if (invert)
    for (int i = 0; i < len; ++i) out[i] = static_cast<unsigned char>(~out[i]);
}

}  // namespace velm::xbase
