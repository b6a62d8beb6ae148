/*
 * Checks the RTF reader, writer, HTML output and the rtfconv tool with GoogleTest. Most reader
 * tests compare toText() with expected text, and dump() from rtf_testutil.h adds paragraph and
 * character formatting. Round-trip tests read a memo, write it, read it again, and require the
 * same dump and the same written bytes. Fixtures come from src/rtf/testdata in the source tree,
 * and one test also needs the fixtures directory from the testing helpers.
 */
#include "rtf/rtf.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/cp1252.h"
#include "platform/richtext.h"
#include "rtf/rtf_testutil.h"
#include "testing/testutil.h"

namespace velm::rtf {
namespace {

// Loads a fixture by file name from src/rtf/testdata under the source directory.
QByteArray testdata(const QString& name) {
  return velm::testing::readFile(velm::testing::sourceDir() + QStringLiteral("/src/rtf/testdata/") + name);
}

struct TextCase {
  const char* name;
  QByteArray rtf;
  // Held as UTF-8 bytes and turned into a QString with fromUtf8 before comparing.
  const char* text;  // UTF-8
};

// What rich-edit controls and other writers put in memos, and what shows.
TEST(RtfRead, VisibleText) {
  const TextCase cases[] = {
      {"code page escapes", R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}}
\viewkind4\uc1\pard\f0\fs20 Caf\'e9 \'80 \'ab x \'bb\par
})",
       "Café € « x »"},
      {"unicode with fallback", R"({\rtf1\ansi\uc1 a\u8364?b\u-4064?c\u21512\'3fd})", "a€b\uF020c合d"},
      {"uc0 has no fallback", R"({\rtf1\ansi\uc0\u8364 x\u233 y})", "€xéy"},
      {"uc2 skips two, escapes count as one", R"({\rtf1\ansi\uc2\u8364\'80\'80z\u233 ab})", "€zé"},
      {"uc is scoped by groups", R"({\rtf1\ansi\uc1{\uc0\u8364 x}\u8364?y})", "€x€y"},
      {"a brace ends the fallback", R"({\rtf1\ansi\uc3 {\u8364}ab})", "€ab"},
      {"surrogate pair", R"({\rtf1\ansi\u-10179?\u-8704?})", "\U0001F600"},
      {"nested groups restore nothing visible", R"({\rtf1\ansi a{\b b{\i c{\ul d}}e}f\par g})", "abcdef\ng"},
      {"starred destinations skipped",
       R"({\rtf1\ansi{\*\generator Riched20 10.0.19041;}{\*\foo {bar} baz}x})", "x"},
      {"pictures skipped, hex and binary",
       "{\\rtf1\\ansi a{\\pict\\wmetafile8\\picw10 0102ffab}b{\\pict\\bin4 }{\\x}c}", "abc"},
      {"tables skipped",
       R"({\rtf1\ansi{\fonttbl{\f0\fnil Times;}{\f1 Arial;}}{\colortbl;\red1\green2\blue3;}{\stylesheet{\s0 Normal;}}{\info{\title t}}x})",
       "x"},
      {"hidden text", R"({\rtf1\ansi a{\v hidden}b\v c\v0 d})", "abd"},
      {"unknown words ignored, their text kept", R"({\rtf1\ansi\foo12 x{\bar y}})", "xy"},
      {"line, tab, specials",
       R"({\rtf1\ansi a\line b\tab c\~d\emdash e\endash f\lquote\rquote\ldblquote\rdblquote\bullet\-g\_h})",
       "a\nb\tc\u00A0d\u2014e\u2013f\u2018\u2019\u201C\u201D\u2022g\u2011h"},
      {"escaped symbols", R"({\rtf1\ansi \{ \} \\ x})", "{ } \\ x"},
      {"raw line ends ignored, backslash-newline is a paragraph", "{\\rtf1\\ansi a\r\nb\\\r\nc}", "ab\nc"},
      {"empty paragraphs", R"({\rtf1\ansi a\par\par b\par})", "a\n\nb"},
      {"section breaks", R"({\rtf1\ansi a\sect b\par\sect c\par\sect})", "a\nb\nc"},
      {"trailing text after final par", R"({\rtf1\ansi a\par b})", "a\nb"},
      {"NUL after the closing brace", QByteArray("{\\rtf1\\ansi x\\par\r\n}\r\n\0", 20), "x"},
      {"text after the document ignored", R"({\rtf1\ansi x}y{z})", "x"},
      {"unterminated", R"({\rtf1\ansi x{\b y)", "xy"},
      {"other code page", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", "Привет"},
      {"font charset picks the code page",
       R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial CYR;}}\f0 \'e9{\f1 \'e9}\'e9})",
       "éйé"},
      {"double-byte code page", R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})", "日本"},
      {"leading blanks before the document", "\r\n {\\rtf1 x}", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case has to be recognised as RTF before its text is checked, including the one with
    // leading CR LF and blank.
    EXPECT_TRUE(isRtf(c.rtf));
    EXPECT_EQ(toText(c.rtf), QString::fromUtf8(c.text));
  }
}

TEST(RtfRead, Formatting) {
  // \fs counts half-points, so \fs20 and \fs28 dump as pt=10 and pt=14. \plain in the third
  // paragraph clears font and size, which is why its fragments show only bold-style flags.
  const QByteArray rtf =
      R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}}
{\colortbl ;\red255\green0\blue0;\red0\green255\blue0;}
\pard\qc\li720\ri360\fi-360\f0\fs20 plain \b bold\b0  {\i italic {\ul under}} \strike gone\strike0\par
\pard\qr\f1\fs28\cf1 red\highlight2 marked\highlight0\cf0  {\super up}{\sub down}\par
\pard\qj\plain x\ulnone\ul y\ulnone z\par
})";
  QTextDocument doc;
  read(rtf, &doc);
  EXPECT_EQ(
      dump(doc),
      "[c li720 ri360 fi-360]"
      "{f=Arial pt=10:plain }{b f=Arial pt=10:bold}{f=Arial pt=10: }{i f=Arial pt=10:italic }"
      "{i u f=Arial pt=10:under}{f=Arial pt=10: }{s f=Arial pt=10:gone}\n"
      "[r]{f=Times New Roman pt=14 fg=#ff0000:red}{f=Times New Roman pt=14 fg=#ff0000 bg=#00ff00:marked}"
      "{f=Times New Roman pt=14: }{^ f=Times New Roman pt=14:up}{_ f=Times New Roman pt=14:down}\n"
      "[j]{:x}{u:y}{:z}\n");
}

TEST(RtfRead, RequestMemoFixtures) {
  for (const char* name :
       {"memo_16_descriptio", "memo_66_descriptio", "memo_93_descriptio", "memo_113_descriptio"}) {
    SCOPED_TRACE(name);
    const QByteArray rtf = testdata(QLatin1String(name) + QLatin1String(".rtf"));
    ASSERT_FALSE(rtf.isEmpty());
    // The .txt fixtures end with a newline that toText() leaves out, so one is added before
    // comparing.
    EXPECT_EQ(toText(rtf) + QLatin1Char('\n'),
              QString::fromUtf8(testdata(QLatin1String(name) + QLatin1String(".txt"))));
  }
  // The second one is stored with a NUL after the closing brace.
  EXPECT_TRUE(testdata(QStringLiteral("memo_66_descriptio.rtf")).endsWith('\0'));
}

// Every RTF memo of the fixture request table reads to clean text and writes
// back to the same text.
TEST(RtfRead, AllRequestTableMemos) {
  // Needs the fixtures directory; the JSON values are Unicode, so each is encoded back to cp1252
  // bytes to rebuild the stored memo.
  ASSERT_TRUE(velm::testing::fixturesPresent());
  const QByteArray jsonl =
      velm::testing::readFile(velm::testing::fixturesDir() + QStringLiteral("/xbase/requests_vfp.jsonl"));
  ASSERT_FALSE(jsonl.isEmpty()) << "set VELM_FIXTURES_DIR";
  int memos = 0;
  for (const QByteArray& line : jsonl.split('\n')) {
    const QJsonObject row = QJsonDocument::fromJson(line).object();
    for (const char* field : {"DESCRIPTIO", "COMMENT"}) {
      const QByteArray memo = cp1252::fromUnicode(row.value(QLatin1String(field)).toString());
      if (!isRtf(memo)) continue;
      ++memos;
      const QString text = toText(memo);
      EXPECT_FALSE(text.isEmpty()) << memo.constData();
      // Backslash or brace left in the text means a control word or group leaked through as text.
      EXPECT_FALSE(text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('{'))) << memo.constData();
      EXPECT_EQ(toText(write(*document(memo))), text);
    }
  }
  // Guards against the fixture file silently yielding almost no RTF memos.
  EXPECT_GT(memos, 400);
}

TEST(RtfRead, PlainMemoIsText) {
  const QByteArray memo =
      cp1252::fromUnicode(QString::fromUtf8("Caf\u00E9 {\\b x}\\par\r\nnext\rthird\n\tend"));
  EXPECT_FALSE(isRtf(memo));
  // Plain memos are not parsed: braces and \par stay literal, and CR LF, lone CR and LF each
  // become one '\n'.
  EXPECT_EQ(toText(memo), QString::fromUtf8("Caf\u00E9 {\\b x}\\par\nnext\nthird\n\tend"));
  // The NUL after the final CR LF is dropped, leaving an empty last paragraph, hence the trailing
  // '\n'.
  EXPECT_EQ(toText(QByteArray("x\r\n\0", 4)), QStringLiteral("x\n"));
}

// Hostile input: bounded nesting, no runaway lengths, nothing that breaks the
// document's own structure.
TEST(RtfRead, HostileInput) {
  const int deep = 100000;
  // Nesting 100000 groups deep must neither overflow the stack nor lose the innermost "x".
  const QByteArray nested = "{\\rtf1 a" + QByteArray(deep, '{') + "x" + QByteArray(deep, '}') + "b}";
  EXPECT_EQ(toText(nested), QStringLiteral("axb"));
  // Oversized, negative or cut-off numbers, truncated escapes, huge control words and tables, and
  // an unusable code page. Each must read to at most 16 characters whose text survives a write and
  // a read.
  const QByteArray cases[] = {
      "{\\rtf1 \\bin99999999999999 x}",
      "{\\rtf1 \\bin-5 x}",
      "{\\rtf1 \\u99999999999999999?x\\u-99999999999?}",
      "{\\rtf1 \\uc999999999 \\u65?xyz}",
      "{\\rtf1 \\fs-5 \\fs99999999 \\li-99999999 \\cf99999 \\highlight-3 \\f-1 x}",
      "{\\rtf1 \\'",
      "{\\rtf1 \\'4",
      "{\\rtf1 \\'zz\\",
      "{\\rtf1 \\" + QByteArray(100000, 'a') + " x}",
      "{\\rtf1 \\u64976?\\u64977?\\u8233?\\u0?\\u13?\\'0a\\'00x}",
      "{\\rtf1 {\\fonttbl{\\f99999999\\fcharset128 " + QByteArray(10000, 'n') + ";}}\\f99999999 \\'93x}",
      "{\\rtf1 {\\colortbl" + QByteArray(10000, ';') + "}\\cf9999 x}",
      "{\\rtf1 \\ansicpg65001 \\'e2\\'82x}",
  };
  for (const QByteArray& rtf : cases) {
    SCOPED_TRACE(rtf.left(80).constData());
    QTextDocument doc;
    read(rtf, &doc);
    const QString text = documentText(doc);
    EXPECT_LE(text.size(), 16);
    EXPECT_EQ(toText(write(doc)), text);
  }
}

// Groups nested past the reader's bound keep their text, in order, and show
// it in the formatting of the deepest group the reader tracks; only their own
// formatting words and their hidden destinations are dropped.
TEST(RtfRead, DeepNestingKeepsItsText) {
  const int deep = 1000;
  // Builds 1000 nested bold Courier groups around destinations and formatting words that sit past
  // the reader's depth bound, then closes them one by one.
  QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}start";
  QString expected = QStringLiteral("start");
  for (int i = 1; i <= deep; ++i) {
    rtf += " {\\b\\f1 w" + QByteArray::number(i);
    expected += QStringLiteral(" w") + QString::number(i);
  }
  rtf += " {\\*\\generator gone}{\\fonttbl{\\f2 Gone;}}{\\pict 0102}";  // destinations: no text
  rtf += "\\i\\b0\\plain\\pard\\qc ";                                   // formatting: dropped
  rtf += "core\\par next\\line \\u8364?\\'e9\\tab\\{";
  expected += QStringLiteral(" core\nnext\n€é\t{");
  for (int i = deep; i >= 1; --i) {
    rtf += " y" + QByteArray::number(i) + "}";
    expected += QStringLiteral(" y") + QString::number(i);
  }
  rtf += " end\\par}";
  expected += QStringLiteral(" end");

  const auto doc = document(rtf);
  EXPECT_EQ(documentText(*doc), expected);
  const auto formatOf = [&](const QString& text) {
    const QTextCursor at = doc->find(text);
    EXPECT_FALSE(at.isNull()) << text.toStdString();
    return at.charFormat();
  };
  for (const QString& deepText : {QStringLiteral("w150"), QStringLiteral("w999"), QStringLiteral("core"),
                                  QStringLiteral("next"), QStringLiteral("y700")}) {
    SCOPED_TRACE(deepText.toStdString());
    const QTextCharFormat f = formatOf(deepText);
    EXPECT_GE(f.fontWeight(), QFont::DemiBold);  // \b0 and \plain past the bound were dropped
    EXPECT_FALSE(f.fontItalic());
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier")});
  }
  EXPECT_LT(formatOf(QStringLiteral("end")).fontWeight(), QFont::DemiBold);
  // The \qc past the bound was dropped too, so the first paragraph stays left-aligned.
  EXPECT_EQ(doc->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  // What is read writes back and reads again as the same document.
  const QByteArray written = write(*doc);
  EXPECT_EQ(dump(*document(written)), dump(*doc));
}

// Inputs the fuzz target once tripped on, kept to the same checks.
TEST(RtfRead, FuzzFindings) {
  const QDir dir(velm::testing::sourceDir() + QStringLiteral("/src/rtf/testdata/fuzz"));
  const QStringList files = dir.entryList(QDir::Files);
  // An empty fuzz directory would make this test pass without checking anything.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const auto first = document(velm::testing::readFile(dir.filePath(name)));
    const QByteArray written = write(*first);
    const auto second = document(written);
    EXPECT_EQ(documentText(*second), documentText(*first));
    EXPECT_EQ(write(*second), written);
  }
}

TEST(RtfWrite, RoundTripIsStable) {
  // A hand-written document with an escaped brace in a font name, a memo stored with a trailing
  // NUL, and a plain memo whose braces and \par have to come back as text.
  const QByteArray inputs[] = {
      R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1 Odd{\}Name;}}{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}
\pard\qc\li720\fi-360\f0\fs20 a\b b\i c\ul d\strike e\plain f\par
\pard\f1\fs21\cf1\highlight2 \u937?\'e9\tab x\line y {\super 2}\par\par
\pard\ri100 \{\}\\ last})",
      testdata(QStringLiteral("memo_66_descriptio.rtf")),
      "plain memo\r\nwith {braces} and \\par",
  };
  for (const QByteArray& rtf : inputs) {
    SCOPED_TRACE(rtf.left(60).constData());
    const auto first = document(rtf);
    const QByteArray written = write(*first);
    const auto second = document(written);
    EXPECT_EQ(dump(*second), dump(*first));
    EXPECT_EQ(write(*second), written);
    // Each written byte must be printable ASCII between 1 and 0x7E, so non-ASCII text can only
    // appear as escapes.
    for (const char c : written) EXPECT_TRUE(c > 0 && c < 0x7F) << written.constData();
  }
}

TEST(RtfWrite, CharactersOutsideTheCodePage) {
  QTextDocument doc;
  doc.setPlainText(QString::fromUtf8("\u00E9\u20AC\u03A9\U0001F600"));
  const QByteArray rtf = write(doc);
  EXPECT_TRUE(rtf.contains("\\'e9\\'80\\u937?\\u-10179?\\u-8704?")) << rtf.constData();
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
  EXPECT_EQ(toText(rtf), doc.toPlainText());
}

// Text from web forms and mails must come back as typed, whatever it holds.
TEST(RtfWrite, OutsideTextIsNeverInterpreted) {
  // RTF-like syntax, unbalanced braces with \bin, HTML, non-Latin scripts, mixed line ends, a lone
  // backslash and the empty string.
  const char* texts[] = {
      "{\\rtf1\\ansi {\\b bold}\\par \\u8364? \\'e9}",
      "}}}}{{{\\bin5 abcde\\*\\pict",
      "<script>alert('x')</script> & \"q\"",
      "caf\u00E9 \u20AC \u4E2D\u6587\tTab",
      "line one\r\nline two\rline three\n\nafter blank",
      "\\",
      "",
      "\u0397 \u03C0\u03CC\u03C1\u03C4\u03B1 \U0001F6AA \u674E \u5C0F\u7EA2",
  };
  // By the rich-text writer, and by the one code without text documents uses.
  for (const auto& [writer, write] :
       {std::pair{"document", &fromPlainText},
        std::pair{"plain", +[](const QString& t) { return platform::plainTextAsRtf(t); }}}) {
    for (const char* t : texts) {
      SCOPED_TRACE(std::string(writer) + ": " + t);
      const QString text = QString::fromUtf8(t);
      const QByteArray rtf = write(text);
      EXPECT_TRUE(isRtf(rtf));
      QString expected = text;
      // Both writers turn CR LF and lone CR into paragraph breaks, so the expected text has only
      // '\n'.
      expected.replace(QLatin1String("\r\n"), QLatin1String("\n"))
          .replace(QLatin1Char('\r'), QLatin1Char('\n'));
      EXPECT_EQ(toText(rtf), expected);
    }
  }
}

TEST(RtfHtml, EscapesAndRendersInTextBrowser) {
  const QByteArray rtf =
      R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;}\pard a <b>&amp; {\b bold} "q" 'r'\par\pard\qc {\i\cf1 it}\tab x\line y\par\par z})";
  const QString html = toHtml(rtf);
  // An existing entity is escaped again (&amp; becomes &amp;amp;), and both double and single
  // quotes become entities.
  EXPECT_TRUE(html.contains(QStringLiteral("a &lt;b&gt;&amp;amp; <b>bold</b> &quot;q&quot; &#39;r&#39;")))
      << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<html")));
  EXPECT_FALSE(html.contains(QStringLiteral("<body")));

  QTextBrowser browser;
  browser.setHtml(html);
  const QTextDocument* shown = browser.document();
  EXPECT_EQ(documentText(*shown), toText(rtf));
  // Fonts and sizes are left out because the browser may fill in its own defaults.
  const std::string d = dump(*shown, /*fontsAndSizes=*/false);
  EXPECT_NE(d.find("{b:bold}"), std::string::npos) << d;
  EXPECT_NE(d.find("[c]{i fg=#ff0000:it}"), std::string::npos) << d;
}

// The command-line tool, as tests and peers run it.
TEST(RtfConv, TextHtmlAndRoundTrip) {
  // VELM_BINARY_DIR is a compile-time path to the build tree; the tool has to be built before this
  // test runs.
  const QString tool = QStringLiteral(VELM_BINARY_DIR "/src/rtf/rtfconv");
  const QString memo =
      velm::testing::sourceDir() + QStringLiteral("/src/rtf/testdata/memo_66_descriptio.rtf");
  const auto run = [&](const char* mode, const QString& file) {
    QProcess p;
    p.start(tool, {QLatin1String(mode), file});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << mode;
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  const QString expected = QString::fromUtf8(testdata(QStringLiteral("memo_66_descriptio.txt")));
  EXPECT_EQ(run("text", memo), expected);
  EXPECT_EQ(run("roundtrip", memo), expected);
  // HTML mode prints each paragraph as a styled <p>, with no document wrapper ahead of it.
  EXPECT_TRUE(run("html", memo).startsWith(QStringLiteral("<p style=")));

  QTemporaryDir tmp;
  const QString hostile = tmp.filePath(QStringLiteral("x.rtf"));
  velm::testing::writeFile(hostile, R"({\rtf1 a<b>&c\par})");
  EXPECT_TRUE(run("html", hostile).contains(QStringLiteral("a&lt;b&gt;&amp;c")));
  QProcess bad;
  bad.start(tool, {QStringLiteral("text"), tmp.filePath(QStringLiteral("missing.rtf"))});
  ASSERT_TRUE(bad.waitForFinished(120000));
  // A file that cannot be opened must give a non-zero exit code.
  EXPECT_NE(bad.exitCode(), 0);
}

}  // namespace
}  // namespace velm::rtf
