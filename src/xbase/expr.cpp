// Parser and evaluator of dBASE expressions (work in progress: parsing lands next).
#include "xbase/expr.h"

namespace velm::xbase {
namespace expr_detail {
struct Program {
  std::string text;
  Type type = Type::Logical;
};
}  // namespace expr_detail

Expression::Expression() : program_(std::make_unique<expr_detail::Program>()) {}
Expression::~Expression() = default;
Expression::Expression(const Expression& o) : program_(std::make_unique<expr_detail::Program>(*o.program_)) {}
Expression& Expression::operator=(const Expression& o) {
  if (this != &o) program_ = std::make_unique<expr_detail::Program>(*o.program_);
  return *this;
}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression Expression::parse(std::string_view, const Schema&) {
  throw ExprError("expressions are not available yet", 0);
}
const std::string& Expression::text() const { return program_->text; }
Type Expression::type() const { return program_->type; }
int Expression::width() const { return 0; }
bool Expression::fixedWidth() const { return true; }
Value Expression::eval(const Record&) const { throw Error(ErrorCode::Invalid, "not available"); }
bool Expression::matches(const Record&) const { throw Error(ErrorCode::Invalid, "not available"); }
double Expression::evalNumber(const Record&) const { throw Error(ErrorCode::Invalid, "not available"); }
std::string_view Expression::evalText(const Record&) const { throw Error(ErrorCode::Invalid, "not available"); }
void Expression::evalInto(const Record&, char*) const { throw Error(ErrorCode::Invalid, "not available"); }
int Expression::keyLength() const { return 0; }
void Expression::evalKey(const Record&, unsigned char*) const { throw Error(ErrorCode::Invalid, "not available"); }

}  // namespace velm::xbase
