// The node types of the evaluation tree and the helpers they share.
#include "xbase/expr_nodes.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/cp1252.h"
#include "xbase/field.h"

namespace velm::xbase::expr_detail {

// Evaluation-time failure: pos is stored 0-based, so the message shows pos + 1.
void Node::fail(const std::string& what) const {
  throw Error(ErrorCode::Invalid, what + " at position " + std::to_string(pos + 1));
}

// N and F fields are what filters read most: straight to their decoder.
double FieldNode::num(Ctx& c) {
  // An empty decoder result reads as 0; every other field type goes through readNumber.
  if (f.type == 'N' || f.type == 'F') return field::numeric(c.data + f.offset, f.width).value_or(0);
  return readNumber(f, c.data);
}

void syntaxError(const std::string& what, int pos) {
  throw ExprError(what + " at position " + std::to_string(pos + 1), pos);
}

void need(const NodePtr& n, Type t, const std::string& what) {
  if (n->type != t)
    syntaxError(what + " needs a " + typeName(t) + " value, not " + typeName(n->type), n->pos);
}

void needDate(const NodePtr& n, const std::string& what) {
  if (n->type != Type::Date && n->type != Type::DateTime)
    syntaxError(what + " needs a date, not " + std::string(typeName(n->type)), n->pos);
}

// A node's depth is one more than its deepest argument's: a leaf is 1 and A + B is 2.
NodePtr finish(NodePtr n, int pos, std::vector<NodePtr> args) {
  n->pos = pos;
  n->args = std::move(args);
  bool allConst = true;
  for (const auto& a : n->args) {
    allConst = allConst && a->constant;
    n->depth = std::max(n->depth, a->depth + 1);
  }
  // Operator loops build left-deep trees, so a chain of 400 additions reaches depth 401 and is
  // refused here, before evaluation or destruction can recurse that far.
  if (n->depth > kMaxDepth) syntaxError("expression too deeply nested", pos);
  if (!allConst || !n->pure()) return n;
  // Every argument is constant and the node is pure, so no record is read and an empty Ctx
  // suffices; the switch calls the one accessor that matches the node's type.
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
  // The replacement keeps the position, restarts at depth 1 and takes its width from the length of
  // its text.
  return std::make_unique<ConstNode>(std::move(v), pos);
}

long long toInt(double d) {
  // NaN is the only value unequal to itself, so it maps to 0; the bounds below keep the cast
  // within long long.
  if (!(d == d)) return 0;
  if (d > 1e15) return 1000000000000000LL;
  if (d < -1e15) return -1000000000000000LL;
  return static_cast<long long>(d);
}

std::size_t clampLen(long long n) {
  if (n < 0) return 0;
  return static_cast<std::size_t>(n);
}

std::int32_t dateOf(Node* n, Ctx& c) { return n->type == Type::Date ? n->date(c) : n->dt(c).julian; }

DateTime dateTimeOf(Node* n, Ctx& c) {
  if (n->type == Type::DateTime) return n->dt(c);
  return {n->date(c), 0};
}

// The empty date stays 0; otherwise the time becomes a fraction of a day, so day 2451545 at noon
// gives 2451545.5.
double dateTimeNumber(DateTime t) { return t.julian == 0 ? 0 : t.julian + t.millis / double(kMillisPerDay); }

int compareText(std::string_view a, std::string_view b, bool exact) {
  std::size_t la = a.size();
  const std::size_t lb = b.size();
  // "ABCD" against "AB" cuts la to 2, the two bytes match, and equal lengths give 0; with exact
  // set, la stays 4 and the longer side gives 1.
  if (!exact && la > lb) la = lb;
  const std::size_t m = std::min(la, lb);
  if (m) {
    const int c = std::memcmp(a.data(), b.data(), m);
    if (c) return c < 0 ? -1 : 1;
  }
  if (la == lb) return 0;
  return la < lb ? -1 : 1;
}

namespace {

// Rounds half away from zero; the nudge keeps 1.005 * 100 (= 100.4999...)
// from rounding down, as a decimal engine would not.
double roundScaled(double x) { return std::round(x + x * 4e-16); }

void appendFixed(double n, int dec, std::string& out) {
  static const double p10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                               1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  const double r = roundScaled(n * p10[dec]);
  // Below 9e15 the scaled value is a whole number that a double holds exactly and a long long can
  // take; larger ones use printf formatting.
  if (std::fabs(r) < 9e15) {
    long long iv = static_cast<long long>(r);
    const bool neg = iv < 0;
    unsigned long long u =
        neg ? 0ull - static_cast<unsigned long long>(iv) : static_cast<unsigned long long>(iv);
    char tmp[40];
    int k = 0;
    int d = 0;
    do {
      if (d == dec && dec > 0) tmp[k++] = '.';
      tmp[k++] = char('0' + u % 10);
      u /= 10;
      ++d;
    } while (u || d <= dec);
    if (neg) tmp[k++] = '-';
    while (k) out.push_back(tmp[--k]);
    return;
  }
  char tmp[400];
  const int k = std::snprintf(tmp, sizeof tmp, "%.*f", dec, n);
  if (k > 0) out.append(tmp, std::min<std::size_t>(std::size_t(k), sizeof tmp - 1));
}

}  // namespace

void formatStr(double n, int len, int dec, std::string& out) {
  out.clear();
  if (len <= 0) return;
  if (dec < 0) dec = 0;
  if (dec > 18) dec = 18;
  if (!std::isfinite(n)) {
    out.assign(std::size_t(len), '*');
    return;
  }
  std::string s;
  // Fewer decimals are tried until the text fits: 123.456 in width 5 with 2 decimals gives
  // "123.46" (6 chars), then "123.5", which fits.
  for (int d = dec; d >= 0; --d) {
    s.clear();
    appendFixed(n, d, s);
    if (s.size() <= std::size_t(len)) {
      out.assign(std::size_t(len) - s.size(), ' ');
      out += s;
      return;
    }
  }
  out.assign(std::size_t(len), '*');
}

std::int32_t parseCtod(std::string_view s) {
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int k = 0;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // Each part takes up to four digits, a separator counts only after a digit, and a blank ends the
  // scan, leaving the rest unread.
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
  // Parts 3, 4 and 99 have a two-digit year that becomes 1999, and julianDay receives the year,
  // then month 3, then day 4.
  if (digits[2] <= 2) year += 1900;
  return julianDay(year, parts[0], parts[1]);
}

std::int32_t today() { return static_cast<std::int32_t>(QDate::currentDate().toJulianDay()); }

}  // namespace velm::xbase::expr_detail
