/*
 * Checks the dispatcher filters against rows held in memory. Each row is a byte string laid out
 * like a record. hits() gives the 1-based numbers of the matching rows as one string, so "134"
 * means rows 1, 3 and 4 passed.
 */
#include "shell/core/DispatchFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velm::shell {
namespace {

using xbase::BasicSchema;
using xbase::BufferRecord;

// Rows of fixed-width character fields plus one numeric field last.
struct FilterTable {
  BasicSchema schema;
  std::vector<std::string> rows;

  std::string hits(const xbase::Condition& c) const {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Each row starts with one byte ahead of its fields, where an xbase record keeps its
      // deletion flag; the numbers start at 1, like record numbers.
      BufferRecord rec(rows[i].data(), rows[i].size(), std::uint32_t(i + 1));
      if (c.matches(rec)) out += std::to_string(i + 1);
    }
    return out;
  }
};

// Pads or cuts the text to exactly `width`, as a fixed-width character field holds it.
std::string pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

TEST(DispatchFilters, StaffRequestList) {
  FilterTable t{BasicSchema{{{"ASS_LF_NUM", 'C', 8, 0, 0}, {"SEE_REQ", 'N', 2, 0, 0}}}, {}};
  t.rows = {" " + pad("emp01", 8) + " 1", " " + pad("EMP01", 8) + " 9", " " + pad("emp02", 8) + " 7",
            " " + pad("\"", 8) + " 1"};
  // D and R both keep the states below 8: row 2 holds 9 and drops out, whatever its key.
  EXPECT_EQ(t.hits(staffRequestFilter(t.schema, u'D', "EMP01")), "134");
  EXPECT_EQ(t.hits(staffRequestFilter(t.schema, u'R', "")), "134");
  // Case is ignored, so emp01 and EMP01 both match even though row 2's state is 9.
  EXPECT_EQ(t.hits(staffRequestFilter(t.schema, u'E', "EMP01")), "12");
  // A quote in the key is a plain character, not the end of a literal.
  EXPECT_EQ(t.hits(staffRequestFilter(t.schema, u'E', "\"")), "4");
  // Text shaped like an expression is only a value here: no key equals it, so no row matches.
  EXPECT_EQ(t.hits(staffRequestFilter(t.schema, u'E', "\") .OR. (.T.")), "");
}

TEST(DispatchFilters, MailLog) {
  FilterTable t{BasicSchema{{{"SERVICE_NU", 'C', 8, 0, 0}, {"CLI_NUM_DE", 'C', 8, 0, 0}}}, {}};
  t.rows = {" " + pad("A01", 8) + pad("00000001", 8), " " + pad("A01", 8) + pad("00000002", 8),
            " " + pad("B02", 8) + pad("00000001", 8), " " + pad("A011", 8) + pad("00000001", 8)};
  // Row 4's A011 starts with A01 but differs from it, because the whole padded field is compared.
  EXPECT_EQ(t.hits(mailLogFilter(t.schema, u'A', "A01", "00000001")), "1234");
  EXPECT_EQ(t.hits(mailLogFilter(t.schema, u'D', "A01", "00000001")), "12");
  EXPECT_EQ(t.hits(mailLogFilter(t.schema, u'R', "A01", "00000002")), "12");
  // An employee needs both the service A01 and the client 00000001, and only row 1 has both.
  EXPECT_EQ(t.hits(mailLogFilter(t.schema, u'E', "A01", "00000001")), "1");
}

}  // namespace
}  // namespace velm::shell
