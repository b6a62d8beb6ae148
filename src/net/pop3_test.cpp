/*
 * Tests the POP3 listing parsers and dot-unstuffing without a network: malformed, zero, negative
 * and short lines are skipped, extra words are ignored, capabilities become upper-case first
 * words, and one leading dot is removed from every line whatever its line end.
 */
#include "net/pop3.h"

#include <gtest/gtest.h>

namespace velm::net {
namespace {

TEST(Pop3Listings, ScanAndUniqueIdLines) {
  const QMap<int, qint64> sizes =
      parseScanListing("1 120\r\n2  5000000\r\nx 3\r\n3\r\n4 -1\r\n5 77 extra\r\n");
  EXPECT_EQ(sizes, (QMap<int, qint64>{{1, 120}, {2, 5000000}, {5, 77}}));
  const QMap<int, QByteArray> ids = parseUniqueIdListing("1 abc\r\n2 def\n0 zero\r\n3\r\n");
  EXPECT_EQ(ids, (QMap<int, QByteArray>{{1, "abc"}, {2, "def"}}));
  EXPECT_EQ(parseCapabilities("TOP\r\nuidl\r\nSASL PLAIN\r\n\r\nSTLS\r\n"),
            (QList<QByteArray>{"TOP", "UIDL", "SASL", "STLS"}));
}

TEST(Pop3Listings, DotStuffingUndoneOnEveryLine) {
  EXPECT_EQ(unstuff("..one\r\nplain\r\n...two\r\n..\r\n"), QByteArray(".one\r\nplain\r\n..two\r\n.\r\n"));
  EXPECT_EQ(unstuff("..a\n..b\n"), QByteArray(".a\n.b\n"));
  EXPECT_EQ(unstuff(""), QByteArray());
}

}  // namespace
}  // namespace velm::net
