/*
 * Tests readRequestLine with a table of good and bad lines, checking whether each is accepted and
 * how its reason starts, then checks the length limit, isRequestMail, splitLines and isBlankLine.
 */
#include "rezuzezov/RequestLine.h"

#include <gtest/gtest.h>

namespace velm::rezuzezov {
namespace {

// Wraps each field in quotes and joins with "|" as the form does, with no escaping, so a quote in
// a field yields the stray-quote case.
QString quoted(const QStringList& fields) {
  QStringList q;
  for (const QString& f : fields) q << u'"' + f + u'"';
  return q.join(u'|');
}

QStringList goodFields() {
  return {"2026-12-01 09:30", "a01", "Doe",       "Jane",         "Clerk",      "ACME",
          "1 Main St",        "12",  "Quebec",    "QC",           "Canada",     "H1H1H1",
          "555-1234",         "22",  "j@acme.ca", "Broken chair", "It wobbles."};
}

TEST(RequestLine, Lines) {
  // The trailing blank in "B02 " is dropped by normalisation, which is why the "empty fields" case
  // with "B02" is accepted.
  const QSet<QString> codes = normalisedServiceCodes({"A01", "B02 "});
  QStringList sixteen = goodFields();
  sixteen.removeLast();
  QStringList eighteen = goodFields();
  eighteen << "extra";
  QStringList withBar = goodFields();
  withBar[16] = "a|b";
  struct Case {
    const char* name;
    QString line;
    bool good;
    // Compared as a prefix, so a case need only give the fixed start of the message, such as
    // "date".
    QString reasonStart;
  } cases[] = {
      {"17 fields", quoted(goodFields()), true, {}},
      {"16 fields", quoted(sixteen), false, "16 fields instead of 17"},
      {"18 fields", quoted(eighteen), false, "more than 17 fields"},
      {"a | inside a field", quoted(withBar), true, {}},
      {"stray quote", quoted(goodFields()).replace("Jane", "Ja\"ne"), false, "stray double quote in field 4"},
      {"unquoted field", quoted(goodFields()).replace("\"Doe\"", "Doe"), false,
       "field 3 does not start with a double quote"},
      {"unterminated", quoted(goodFields()).chopped(1), false, "field 17 has no closing double quote"},
      {"trailing bar", quoted(goodFields()) + "|", false, "more than 17 fields"},
      {"empty line", "", false, "field 1 does not start"},
      {"bad date", quoted(goodFields()).replace("2026-12-01", "2026-13-01"), false, "date"},
      {"date without time", quoted(goodFields()).replace("2026-12-01 09:30", "2026-12-01"), false, "date"},
      {"unknown service", quoted(goodFields()).replace("\"a01\"", "\"ZZZ\""), false, "service code \"ZZZ\""},
      {"empty fields",
       quoted({"2026-12-01 09:30", "B02", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}),
       true,
       {}},
  };
  for (const Case& c : cases) {
    const auto r = readRequestLine(c.line, codes);
    EXPECT_EQ(std::holds_alternative<RequestLine>(r), c.good) << c.name;
    // The reason is read only when the line really was rejected; otherwise std::get would throw on
    // a case wrongly accepted.
    if (!c.good && std::holds_alternative<RejectedLine>(r)) {
      EXPECT_TRUE(std::get<RejectedLine>(r).reason.startsWith(c.reasonStart))
          << c.name << ": " << std::get<RejectedLine>(r).reason.toStdString();
    }
  }
  // This reuses withBar to show that an accepted line returns the service code upper-cased and
  // keeps a "|" inside a quoted field.
  const auto good = std::get<RequestLine>(readRequestLine(quoted(withBar), codes));
  EXPECT_EQ(good.fields[1], "A01");  // as the services table writes it
  EXPECT_EQ(good.fields[16], "a|b");
  EXPECT_EQ(good.fields[2], "Doe");
}

TEST(RequestLine, OverlongLineIsSetAside) {
  QStringList f = goodFields();
  // The description alone has kMaxRequestLineBytes bytes, so with the quotes and other fields the
  // whole line is over the limit.
  f[16] = QString(kMaxRequestLineBytes, u'x');
  const auto r = readRequestLine(quoted(f), normalisedServiceCodes({"A01"}));
  ASSERT_TRUE(std::holds_alternative<RejectedLine>(r));
  EXPECT_TRUE(std::get<RejectedLine>(r).reason.startsWith("line longer than"));
}

TEST(RequestLine, RequestMailAndLines) {
  EXPECT_TRUE(isRequestMail(u"\"2026-01-01"));
  EXPECT_FALSE(isRequestMail(u"\"19"));
  EXPECT_FALSE(isRequestMail(u"20\"x"));
  EXPECT_FALSE(isRequestMail(u""));
  // Traced: "a\r\n" gives "a", "b\n" gives "b", the lone CR stays in "c\rd", and the final
  // "\r\n\r\n" adds one empty line, not two.
  EXPECT_EQ(splitLines(u"a\r\nb\nc\rd\r\n\r\n"), (QStringList{"a", "b", "c\rd", ""}));
  EXPECT_EQ(splitLines(u"a"), QStringList{"a"});
  EXPECT_TRUE(isBlankLine(u"  \t"));
}

}  // namespace
}  // namespace velm::rezuzezov
