#pragma once
// Filters built from values. A value never becomes expression text: each
// condition holds the field's resolved layout and the typed value, so a quote
// in a value is just a byte, "A" does not match "A01", and an empty key
// matches nothing unless asked to.
//
//   auto p = Predicate::equals(table, "CODE_SERV", "A01") &&
//            Predicate::compare(table, "DATEREQ", Compare::GreaterEqual, Value::date(jd)) &&
//            Predicate::expression("SEE_REQ < 8", table);
//   dataset.setFilter(p);   // any Condition
//
// Like Expression, one Predicate must not be evaluated by two threads at
// once; copies are independent.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/expr.h"

namespace velm::xbase {

enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

struct TextOptions {
  bool ignoreCase = false;         // both sides upper-cased in cp1252 first
  bool prefix = false;             // Equal/NotEqual: the field starts with the value
  bool emptyMatchesEmpty = false;  // Equal: an empty key matches empty fields
                                   // (by default it matches nothing)
};

namespace predicate_detail {
struct Node;
}

class Predicate : public Condition {
 public:
  // Matches every record.
  Predicate();
  ~Predicate() override;
  Predicate(const Predicate& other);
  Predicate& operator=(const Predicate& other);
  Predicate(Predicate&&) noexcept;
  Predicate& operator=(Predicate&&) noexcept;

  static Predicate always();
  static Predicate never();

  // One field against one value. Field names are case-insensitive; an
  // unknown field or a value of the wrong type throws Error(Invalid).
  //   character and memo fields: Character values. Trailing blanks are
  //     ignored on both sides; order is cp1252 byte order with the shorter
  //     side blank padded.
  //   N F I Y B fields: Numeric values; for N and F the value is first
  //     rounded to the field's decimals, as the field would store it.
  //   D fields: Date values or "YYYYMMDD" text (blank text = empty date);
  //     T fields also take a DateTime (a Date compares with the date part).
  //     The empty date sorts first, as DTOS() text does.
  //   L fields: Logical values.
  // The empty key (blank text, empty date) follows TextOptions::emptyMatchesEmpty
  // for Equal and NotEqual (NotEqual is always the negation of Equal).
  static Predicate compare(const Schema& schema, std::string_view field, Compare op, const Value& value,
                           TextOptions options = {});
  static Predicate equals(const Schema& schema, std::string_view field, const Value& value,
                          TextOptions options = {});
  static Predicate equals(const Schema& schema, std::string_view field, std::string_view text,
                          TextOptions options = {});
  // low <= field <= high.
  static Predicate between(const Schema& schema, std::string_view field, const Value& low, const Value& high,
                           TextOptions options = {});

  // A logical expression (throws Error(Invalid) for another result type;
  // ExprError when the text does not parse).
  static Predicate expression(Expression expr);
  static Predicate expression(std::string_view text, const Schema& schema);

  friend Predicate operator&&(Predicate a, Predicate b);
  friend Predicate operator||(Predicate a, Predicate b);
  friend Predicate operator!(Predicate a);

  bool matches(const Record& rec) const override;

  // A character field every record the predicate matches holds whole
  // (trailing blanks ignored): an equality alone or ANDed with other
  // conditions, never one under OR or NOT. `value` is right-trimmed, and
  // upper-cased with `ignoreCase`. An index over the field then finds every
  // record the predicate can match.
  struct RequiredText {
    int field;
    std::string value;
    bool ignoreCase;
  };
  std::vector<RequiredText> requiredTexts() const;
  // True when no record can match (never(), an empty key asked for with
  // Equal, either under AND): a list filtered so needs no row read.
  bool matchesNothing() const;

 private:
  explicit Predicate(std::unique_ptr<predicate_detail::Node> node);
  std::unique_ptr<predicate_detail::Node> node_;
};

}  // namespace velm::xbase
