/*
 * Tests the MIME reading functions: header unfolding and the offset where the body starts,
 * decoding of encoded words and raw 8-bit header bytes, quoted-printable and base64 decoding,
 * charset conversion by name or by guess, mailbox parsing, and readMessage, which combines them to
 * give a message's sender, subject, date, id and first plain-text body. Most message samples run
 * twice, once with LF and once with CRLF line ends. Both runs must give the same result, apart
 * from the line ends kept in the body.
 */
#include "net/mimereader.h"

#include <gtest/gtest.h>

namespace velm::net {
namespace {

// Turns an LF-only sample into its CRLF form. replace works on the by-value copy, so the caller's
// array is untouched.
QByteArray crlf(QByteArray lf) { return lf.replace("\n", "\r\n"); }

TEST(MimeHeaders, FoldedLinesJoinAndTheBodyStartsAfterTheEmptyLine) {
  for (const QByteArray& msg :
       {QByteArray("Subject: one\n two\nX-A: b\n\nbody\n"), crlf("Subject: one\n two\nX-A: b\n\nbody\n")}) {
    // parseHeaders reports through start the offset just past the empty line. The body check below
    // depends on it, and trimmed absorbs the line end that stays after "body".
    qsizetype start = 0;
    const MimeHeaders h = parseHeaders(msg, &start);
    // The lookup ignores case, since the header was written as Subject. The line break of the fold
    // goes and the continuation's leading blank stays, so "one" and " two" read "one two".
    EXPECT_EQ(h.value("subject"), "one two");
    EXPECT_EQ(h.value("X-A"), "b");
    EXPECT_EQ(msg.mid(start).trimmed(), "body");
  }
}

TEST(MimeHeaders, EncodedWords) {
  struct Case {
    QByteArray raw;
    QString text;
  } cases[] = {
      {"=?ISO-8859-1?Q?Caf=E9_cr=E8me?=", QStringLiteral("Café crème")},
      {"=?UTF-8?B?w6l0w6k=?=", QStringLiteral("été")},
      {"=?windows-1252?Q?=80uro?=", QStringLiteral("€uro")},
      // Blanks between two encoded words go, blanks beside plain text stay.
      {"=?UTF-8?Q?a?= =?UTF-8?Q?b?= c", QStringLiteral("ab c")},
      {"Re: =?utf-8?q?caf=C3=A9?=", QStringLiteral("Re: café")},
      // Raw 8-bit bytes: UTF-8 when valid, else Windows-1252.
      {"caf\xc3\xa9", QStringLiteral("café")},
      {"caf\xe9", QStringLiteral("café")},
      // Broken words stay as written.
      {"=?UTF-8?X?abc?=", QStringLiteral("=?UTF-8?X?abc?=")},
      {"=?UTF-8?Q?unterminated", QStringLiteral("=?UTF-8?Q?unterminated")},
  };
  // Streaming the raw bytes names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(decodeHeaderText(c.raw), c.text) << c.raw.constData();
}

TEST(MimeTransfer, QuotedPrintableAndBase64) {
  // Traced: =3D gives "=", the soft breaks "=\r\n" and "=\n" vanish, =C3=A9 gives its two bytes,
  // the invalid escape =XY stays as written, and a lone "=" at the very end is dropped.
  EXPECT_EQ(decodeQuotedPrintable("a=3Db=\r\nc=\n d=C3=A9 =XY ="), QByteArray("a=bc d\xc3\xa9 =XY "));
  EXPECT_EQ(decodeBase64("aGVs\r\nbG8=\r\n"), "hello");
  // Line breaks inside base64 are skipped, and so is a character outside the alphabet such as "*".
  EXPECT_EQ(decodeBase64("aGVs*bG8="), "hello");
}

TEST(MimeCharsets, NamedAndGuessed) {
  EXPECT_EQ(decodeCharset("\xe9\x80", "windows-1252"), QStringLiteral("é€"));
  EXPECT_EQ(decodeCharset("\xe9", "ISO-8859-1"), QStringLiteral("é"));
  EXPECT_EQ(decodeCharset("\xc3\xa9", "utf-8"), QStringLiteral("é"));
  // An unknown or empty charset name still decodes, by guessing from the bytes.
  EXPECT_EQ(decodeCharset("\xe9", "no-such-charset"), QStringLiteral("é"));
  EXPECT_EQ(decodeCharset("\xc3\xa9", ""), QStringLiteral("é"));
  EXPECT_EQ(decodeCharset("\xa4", "iso-8859-15"), QStringLiteral("€"));
}

TEST(MimeMailbox, Forms) {
  using P = std::pair<QString, QString>;
  // A quoted display name keeps its comma and loses its quotes. Without the angle form, a trailing
  // parenthesized comment serves as the name.
  EXPECT_EQ(parseMailbox("\"Doe, Jane\" <jane@example.org>"), P("Doe, Jane", "jane@example.org"));
  EXPECT_EQ(parseMailbox("<jane@example.org>"), P("", "jane@example.org"));
  EXPECT_EQ(parseMailbox("jane@example.org (Jane)"), P("Jane", "jane@example.org"));
  EXPECT_EQ(parseMailbox("jane@example.org"), P("", "jane@example.org"));
}

TEST(MimeMessage, HeadersOfTheMailList) {
  // The date carries +0100 and a trailing (CET) comment. Comparing in UTC checks that the offset
  // was applied: 10:20:30 at +0100 is 09:20:30 UTC.
  const MailMessage m =
      readMessage(crlf("From: =?UTF-8?Q?Ren=C3=A9?= <rene@example.org>\nSubject: Web\n request\n"
                       "Date: Tue, 1 Dec 2026 10:20:30 +0100 (CET)\nMessage-ID: <a1@x>\n\n\"2026\"\n"));
  EXPECT_EQ(m.senderName, QStringLiteral("René"));
  EXPECT_EQ(m.senderAddress, "rene@example.org");
  EXPECT_EQ(m.subject, "Web request");
  EXPECT_EQ(m.date.toUTC(), QDateTime(QDate(2026, 12, 1), QTime(9, 20, 30), Qt::UTC));
  EXPECT_EQ(m.messageId, "<a1@x>");
  EXPECT_EQ(m.bodyText, "\"2026\"\r\n");
  EXPECT_EQ(m.partCount, 1);
}

TEST(MimeMessage, BodiesThroughEncodingsAndParts) {
  struct Case {
    const char* name;
    QByteArray message;
    QString body;
    // parts is the expected partCount: one per leaf part met, so the nested sample counts html,
    // text and attachment as 3, and a multipart without a boundary counts 0.
    int parts;
  } cases[] = {
      {"plain, no type", "Subject: x\n\nline 1\nline 2\n", "line 1\nline 2\n", 1},
      {"quoted-printable latin-1",
       "Content-Type: text/plain; charset=\"ISO-8859-1\"\nContent-Transfer-Encoding: quoted-printable\n\n"
       "caf=E9 tr=E8s =\nlong\n",
       QStringLiteral("café très long\n"), 1},
      {"base64 utf-8",
       "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\nw6l0w6k=\n",
       QStringLiteral("été"), 1},
      {"cp1252 8bit", "Content-Type: text/plain; charset=windows-1252\n\n\x80 \x93q\x94\n",
       QStringLiteral("€ “q”\n"), 1},
      {"nested multipart: the first text/plain, html and attachment skipped",
       "Content-Type: multipart/mixed; boundary=\"out\"\n\npreamble\n--out\n"
       "Content-Type: multipart/alternative; boundary=in\n\n--in\nContent-Type: text/html\n\n<p>x</p>\n"
       "--in\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
       "\"20=C3=A9\"\n--in--\n--out\nContent-Type: text/plain\nContent-Disposition: attachment; "
       "filename=a.txt\n\nnot me\n--out--\nepilogue\n",
       QStringLiteral("\"20é\""), 3},
      {"attachment first, then the text",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\nContent-Disposition: "
       "attachment\n\nno\n--b\nContent-Type: text/plain\n\nyes\n--b--\n",
       "yes", 2},
      {"a boundary that starts like ours is not ours",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: "
       "text/plain\n\none\n--bb\ntwo\n--b--\n",
       "one\n--bb\ntwo", 1},
      {"multipart cut short", "Content-Type: multipart/mixed; boundary=b\n\n--b\n\ntext\n", "text\n", 1},
      {"multipart without boundary", "Content-Type: multipart/mixed\n\n--b\n\ntext\n", "", 0},
      {"html only", "Content-Type: text/html\n\n<p>\"2026</p>\n", "", 1},
      {"no empty line", "Subject: x\nmore", "", 1},
  };
  for (const Case& c : cases) {
    for (const QByteArray& msg : {c.message, crlf(c.message)}) {
      const MailMessage m = readMessage(msg);
      QString want = c.body;
      // For the CRLF run the expected body switches to CRLF, except when it is empty and in the
      // base64 case, whose decoded bytes carry no line end from the wire.
      if (msg != c.message && !want.isEmpty() && QByteArray(c.name) != "base64 utf-8")
        want.replace("\n", "\r\n");
      EXPECT_EQ(m.bodyText, want) << c.name << (msg == c.message ? " (LF)" : " (CRLF)");
      EXPECT_EQ(m.partCount, c.parts) << c.name;
    }
  }
}

TEST(MimeMessage, DeepNestingStopsWithoutExhaustingTheStack) {
  // Builds 2000 nested multipart levels, each boundary opening the next level's headers.
  // readMessage must stop at some depth and return no body rather than recurse 2000 deep.
  QByteArray msg;
  for (int i = 0; i < 2000; ++i)
    msg += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\n\n--b" +
           QByteArray::number(i) + "\n";
  msg += "\ntext\n";
  const MailMessage m = readMessage(msg);
  EXPECT_TRUE(m.bodyText.isEmpty());
}

}  // namespace
}  // namespace velm::net
