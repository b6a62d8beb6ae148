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

// Text comparison, SET EXACT OFF unless `exact`: the left operand is cut to
// the right one's length, and after an equal common part the shorter is
// smaller. So "ABC" = "AB", "" on the right equals anything, "AB" < "AB ".
int compareText(std::string_view a, std::string_view b, bool exact);

// Formats like STR(n, len, dec): rounded half away from zero, decimals
// dropped when the whole part needs the room, '*' * len when it cannot fit.
void formatStr(double n, int len, int dec, std::string& out);

// Builds the tree; throws ExprError.
void compile(Program& program);

std::int32_t today();

}  // namespace velm::xbase::expr_detail
