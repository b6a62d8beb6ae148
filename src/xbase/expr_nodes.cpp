// The node types of the evaluation tree and the helpers they share.
#include "xbase/expr_nodes.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/cp1252.h"

namespace velm::xbase::expr_detail {

void Node::fail(const std::string& what) const {
  throw Error(ErrorCode::Invalid, what + " at position " + std::to_string(pos + 1));
}

int compareText(std::string_view a, std::string_view b, bool exact) {
  std::size_t la = a.size();
  const std::size_t lb = b.size();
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

std::int32_t today() { return static_cast<std::int32_t>(QDate::currentDate().toJulianDay()); }

}  // namespace velm::xbase::expr_detail
