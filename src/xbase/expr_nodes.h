#pragma once
// The evaluation tree behind Expression: one typed node per operation, each
// with its own scratch buffer, so that a child's string_view stays valid
// while its parent uses it and nothing is allocated once the buffers have
// grown to their working size.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr.h"

namespace velm::xbase::expr_detail {

// Longest text any node builds; guards SPACE(1e9) and the like.
constexpr std::size_t kMaxText = 4u << 20;
// Deepest tree parse() builds: evaluation and destruction recurse, and the
// text may come from outside (a CDX header, a saved query).
constexpr int kMaxDepth = 400;

struct Ctx {
  const Record* rec = nullptr;
  const char* data = nullptr;
};

struct Node {
  Type type = Type::Logical;
  int width = 0;      // Character: max length, -1 when unbounded
  bool fixed = true;  // Character: every value is exactly `width` long
  bool constant = false;
  int pos = 0;    // in the source text, for runtime errors
  int depth = 1;  // of the subtree; evaluation recurses this deep
  std::vector<std::unique_ptr<Node>> args;
  std::string buf;

  virtual ~Node() = default;
  virtual std::string_view str(Ctx&) { return {}; }
  virtual double num(Ctx&) { return 0; }
  virtual std::int32_t date(Ctx&) { return 0; }
  virtual DateTime dt(Ctx&) { return {}; }
  virtual bool log(Ctx&) { return false; }
  // A node whose value does not depend on the record and may be folded.
  virtual bool pure() const { return true; }
  // DESCEND() at the top of an index key inverts its argument's key.
  virtual bool isDescend() const { return false; }

  [[noreturn]] void fail(const std::string& what) const;
};

using NodePtr = std::unique_ptr<Node>;

struct Program {
  std::string text;
  BasicSchema schema;
  NodePtr root;
  std::size_t needed = 0;  // record bytes the fields read
};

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

// A field of the record, decoded as a table row decodes it (readField).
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
  double num(Ctx& c) override;
  std::int32_t date(Ctx& c) override { return readDate(f, c.data); }
  DateTime dt(Ctx& c) override { return readDateTime(f, c.data); }
  bool log(Ctx& c) override { return readLogical(f, c.data); }
};

// ---------------------------------------------------------------- building

[[noreturn]] void syntaxError(const std::string& what, int pos);
// Type checks of an operand or argument; the message names `what`.
void need(const NodePtr& n, Type t, const std::string& what);
void needDate(const NodePtr& n, const std::string& what);

// Adopts the arguments, and replaces a node that depends on nothing but
// constants by its value.
NodePtr finish(NodePtr n, int pos, std::vector<NodePtr> args);

template <typename T, typename... A>
NodePtr make(int pos, std::vector<NodePtr> args, A&&... a) {
  return finish(std::make_unique<T>(std::forward<A>(a)...), pos, std::move(args));
}

// A call of a built-in function (expr_func.cpp): checks the name, which may
// be cut to its first four letters or more, the number and the types of the
// arguments, and builds the node.
NodePtr callFunction(const std::string& name, int pos, std::vector<NodePtr> args, Program& program);

// ---------------------------------------------------------------- helpers

// Counts and positions from numbers: NaN and huge values must not reach an
// integer conversion.
long long toInt(double d);
std::size_t clampLen(long long n);

std::int32_t dateOf(Node* n, Ctx& c);
DateTime dateTimeOf(Node* n, Ctx& c);
double dateTimeNumber(DateTime t);

// MM/DD/YYYY or MM/DD/YY (19YY); anything else is the empty date.
std::int32_t parseCtod(std::string_view s);

// Text comparison, SET EXACT OFF unless `exact`: the left operand is cut to
// the right one's length, and after an equal common part the shorter is
// smaller. So "ABC" = "AB", "" on the right equals anything, "AB" < "AB ".
int compareText(std::string_view a, std::string_view b, bool exact);

// Formats like STR(n, len, dec): rounded half away from zero, decimals
// dropped when the whole part needs the room, '*' * len when it cannot fit.
void formatStr(double n, int len, int dec, std::string& out);

// Builds the tree (expr_parse.cpp); throws ExprError.
void compile(Program& program);

std::int32_t today();

}  // namespace velm::xbase::expr_detail
