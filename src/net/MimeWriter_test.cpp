/*
 * Checks the writer's helpers one by one and a whole composed mail. The cases cover which
 * addresses count as plain, that encoded words fold and decode back to the text, and that
 * quoted-printable keeps its line rules and round-trips. They also check that an injected header
 * stays inside an encoded word, that a bad address refuses the mail, and that Message-IDs differ
 * and carry the sender's domain.
 */
#include "net/MimeWriter.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace velm::net {
namespace {

// Decodes only what the writer writes (no lenience): a stricter check than
// the reader's decoder.
QByteArray decodeWrittenQuotedPrintable(const QByteArray& qp) {
  QByteArray out;
  for (qsizetype i = 0; i < qp.size(); ++i) {
    // Any byte other than '=' is literal. "=" followed by CR LF is a soft break and vanishes, and
    // any other "=" takes the next two characters as hex.
    if (qp[i] != '=') {
      out += qp[i];
    } else if (qp.mid(i + 1, 2) == "\r\n") {
      i += 2;
    } else {
      out += static_cast<char>(qp.mid(i + 1, 2).toInt(nullptr, 16));
      i += 2;
    }
  }
  return out;
}

TEST(MimeWriter, PlainAddresses) {
  struct Case {
    const char* address;
    bool plain;
  } cases[] = {
      {"a@b.c", true},
      {"first.last+tag@mail.example.org", true},
      {"", false},
      {"@b.c", false},
      {"a@", false},
      {"a b@c.d", false},
      {"a@b.c, d@e.f", false},
      {"a@b.c,d@e.f", false},
      {"Name <a@b.c>", false},
      {"a@[127.0.0.1]", false},
      {"a@b@c.d", false},
      {"a@b.c\r\nBcc: x@y.z", false},
      {"\"a\"@b.c", false},
      {"a;b@c.d", false},
      {"\xC3\xA9@b.c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlainAddress(QString::fromUtf8(c.address)), c.plain) << c.address;
}

TEST(MimeWriter, EncodedWordsCarryAnyTextOnOneLogicalLine) {
  EXPECT_EQ(encodeWord("Plain subject"), "Plain subject");
  for (const QString& text : {u"Demande de service numéro : A01000042"_qs, u"Bcc: evil@x.y\r\nX: 1"_qs,
                              QString(u"日本語のとても長い件名、"_qs).repeated(8)}) {
    const QByteArray w = encodeWord(text);
    for (const QByteArray& line : w.split('\n')) {
      // Splitting on LF leaves the CR on each line, so 77 means 76 characters plus CR.
      EXPECT_LE(line.size(), 77) << w.constData();
    }
    // Decode: every word is base64 of UTF-8 pieces that never split a character.
    QByteArray decoded;
    for (QByteArray word : w.split('\n')) {
      word = word.trimmed();
      ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
      const QByteArray piece = QByteArray::fromBase64(word.mid(10, word.size() - 12));
      // Round-tripping through QString changes a piece that ends inside a UTF-8 character, so
      // equality shows no character was split.
      EXPECT_EQ(QString::fromUtf8(piece).toUtf8(), piece);
      decoded += piece;
    }
    // The decoded text equals the input with only CR and LF removed, so the injected Bcc line
    // survives only as text inside a word.
    EXPECT_EQ(QString::fromUtf8(decoded), singleLine(text));
  }
}

TEST(MimeWriter, QuotedPrintableRoundTripsAndKeepsLinesShort) {
  const QByteArray cases[] = {
      "",
      "<p>Hello</p>\r\n<p>Second line</p>\r\n",
      "trailing blank \r\nand tab\t\r\n",
      ".\r\n..starts with dots\r\n",
      "a=b&c=d; 100% of the text =",
      QString(u"é"_qs).repeated(200).toUtf8(),
      QByteArray(300, 'x') + "\r\n" + QByteArray(75, 'y') + " \r\n",
      "lone\nline feed\rcarriage return",
  };
  for (const QByteArray& in : cases) {
    const QByteArray qp = quotedPrintable(in);
    for (const QByteArray& line : qp.split('\n')) {
      EXPECT_LE(line.endsWith('\r') ? line.size() - 1 : line.size(), 76);
      EXPECT_FALSE(line.startsWith('.')) << qp.constData();
      const QByteArray body = line.endsWith('\r') ? line.chopped(1) : line;
      EXPECT_FALSE(body.endsWith(' ') || body.endsWith('\t')) << qp.constData();
    }
    QByteArray expected = in;
    // The writer turns a lone LF into CR LF, while a lone CR is escaped and decodes back to
    // itself, so only LF needs normalising here.
    expected.replace("\r\n", "\n").replace('\n', "\r\n");
    EXPECT_EQ(decodeWrittenQuotedPrintable(qp), expected) << in.constData();
  }
}

TEST(MimeWriter, HeadersOfAWorkOrderMail) {
  OutgoingMail m;
  // The doubled blanks make both names non-plain, and the Cc name carries a comma, a quote and an
  // injected line.
  m.from = {u"Tremblay  Élise"_qs, "elise@example.org"};
  m.to = {"Martin  Paul", "paul@example.com"};
  m.cc = MailAddress{"O'Brien, Ann\r\nBcc: spy@evil.example", "ann@example.com"};
  m.subject = u"Demande de service numéro : A01000042"_qs;
  m.organization = u"Société Démo"_qs;
  m.html = "<p>x</p>";
  // An offset of 3600 seconds must show as +0100, and 13 Dec 2026 as a Sunday.
  m.date = QDateTime(QDate(2026, 12, 13), QTime(20, 33, 9), QTimeZone(3600));
  m.messageId = "1.2@example.org";
  const ComposedMail c = composeMail(m);
  ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
  const QByteArray headers = c.bytes.left(c.bytes.indexOf("\r\n\r\n") + 2);
  EXPECT_TRUE(headers.contains("Date: Sun, 13 Dec 2026 20:33:09 +0100\r\n")) << headers.constData();
  EXPECT_TRUE(headers.contains("Message-ID: <1.2@example.org>\r\n"));
  EXPECT_TRUE(headers.contains("To: \"Martin  Paul\"") || headers.contains("To: =?UTF-8?B?"));
  EXPECT_TRUE(headers.contains("Content-Type: text/html; charset=UTF-8\r\n"));
  EXPECT_TRUE(headers.contains("Content-Transfer-Encoding: quoted-printable\r\n"));
  // The injected line stays inside an encoded word: no new header appears.
  EXPECT_FALSE(headers.contains("\nBcc:"));
  // Leaving out folded continuations, the header lines are Date, From, To, Cc, Subject,
  // Message-ID, Organization, MIME-Version, Content-Type and Content-Transfer-Encoding, which
  // makes 10.
  EXPECT_EQ(headers.count("\r\n") - headers.count("\r\n "), 10) << headers.constData();
}

TEST(MimeWriter, AnAddressThatIsNotOnePlainAddressRefusesTheMail) {
  OutgoingMail m;
  m.from = {"", "me@example.org"};
  m.to = {"", "you@example.org"};
  m.html = "<p/>";
  EXPECT_TRUE(composeMail(m).error.isEmpty());
  // A pointer to member runs the same refusal check for both sender and recipient.
  for (MailAddress OutgoingMail::*field : {&OutgoingMail::from, &OutgoingMail::to}) {
    OutgoingMail bad = m;
    (bad.*field).address = "a@example.org, b@example.org";
    const ComposedMail c = composeMail(bad);
    EXPECT_TRUE(c.bytes.isEmpty());
    EXPECT_TRUE(c.error.contains("a@example.org, b@example.org")) << c.error.toStdString();
  }
  OutgoingMail badCc = m;
  // A Cc with an injected line is refused outright, not cleaned.
  badCc.cc = MailAddress{"", "x@y.z\r\nBcc: q@r.s"};
  EXPECT_FALSE(composeMail(badCc).error.isEmpty());
}

TEST(MimeWriter, MessageIdsAreUniqueAndNameTheSendersDomain) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString a = makeMessageId(now, "me@example.org");
  // The same time and sender still give different IDs, because of the random part.
  EXPECT_NE(a, makeMessageId(now, "me@example.org"));
  EXPECT_TRUE(a.endsWith("@example.org"));
  EXPECT_TRUE(makeMessageId(now, "no address").endsWith("@velmorant.invalid"));
  // The ID also passes as a plain address, so it has exactly one '@' and none of the rejected
  // characters.
  EXPECT_TRUE(isPlainAddress(a));
}

}  // namespace
}  // namespace velm::net
