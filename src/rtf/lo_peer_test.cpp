// LibreOffice as an independent peer: documents it writes as RTF from .odt
// must read to the text its own text export gives, with the same bold and
// italic spans; RTF we write must give LibreOffice the same text, and come
// back through it with the same formatting.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <functional>
#include <vector>

#include "rtf/rtf.h"
#include "rtf/rtf_testutil.h"
#include "testing/testutil.h"

namespace velm::rtf {
namespace {

// Character styles: B bold, I italic, U underline, R red; "" plain.
// Paragraph styles: C centred, A right-aligned, M indented; "" plain.
// In the text, '\t' is a tab and '\n' a line break inside the paragraph.
struct Span {
  // Letters combine, so "BI" is both bold and italic. expectedSegments tests each letter on its
  // own, while flatOdt turns the whole string into one text style name, "TBI" here, which must
  // exist among the automatic styles.
  const char* style;
  const char* text;
};
struct Para {
  // flatOdt turns this into the paragraph style "P" followed by the letter; an empty style gives
  // an unstyled paragraph.
  const char* style;
  std::vector<Span> spans;
};
using Doc = std::vector<Para>;

// Built once on first call. Index 2 is the document whose paragraph formatting and red run the end
// of the test checks. Its empty second paragraph must stay a block of its own, so that paragraph
// numbers in the segments still line up.
const std::vector<Doc>& documents() {
  static const std::vector<Doc> docs = {
      {
          {"",
           {{"B", "Attention :"},
            {"", " réunion à 9 h — café 3,50 € « urgent » "},
            {"I", "lire ceci"},
            {"", "."}}},
          {"", {{"", "Déjà signalé ; Œuvre, Straße, Müller."}}},
      },
      {
          {"C", {{"", "Centré\tavec tabulation"}, {"BI", "\ngras italique"}}},
          {"", {{"", "<tag> & {accolade} barre\\oblique"}}},
          {"", {{"", "Ωmega, 漢字, ελληνικά, кириллица"}}},
      },
      {
          {"A", {{"U", "souligné"}, {"", " puis "}, {"R", "rouge"}}},
          {"", {}},
          {"M",
           {{"", "Retrait à gauche "},
            {"B", "gras"},
            {"", " et "},
            {"I", "italique"},
            {"B", " encore gras"}}},
          {"", {{"", "Fin"}}},
      },
  };
  return docs;
}

QString xmlEscape(const QString& s) { return s.toHtmlEscaped(); }

// Produces a flat, single-file ODF text document that LibreOffice can convert. Tab and line break
// become their own elements, and every other character is escaped one at a time so that '<', '&'
// and quotes stay text.
QByteArray flatOdt(const Doc& doc) {
  QString body;
  for (const Para& p : doc) {
    const QString pstyle = QString::fromLatin1(p.style);
    body += pstyle.isEmpty() ? QStringLiteral("<text:p>")
                             : QStringLiteral("<text:p text:style-name=\"P%1\">").arg(pstyle);
    for (const Span& s : p.spans) {
      QString text;
      for (const QChar c : QString::fromUtf8(s.text)) {
        if (c == u'\t')
          text += QStringLiteral("<text:tab/>");
        else if (c == u'\n')
          text += QStringLiteral("<text:line-break/>");
        else
          text += xmlEscape(QString(c));
      }
      const QString style = QString::fromLatin1(s.style);
      body += style.isEmpty()
                  ? text
                  : QStringLiteral("<text:span text:style-name=\"T%1\">%2</text:span>").arg(style, text);
    }
    body += QStringLiteral("</text:p>\n");
  }
  // "PA" aligns to the end, which in this left-to-right text is the right, read back as "[r]". The
  // 1in left margin of "PM" is what the test expects as li1440.
  const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="TB" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="TI" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="TBI" style:family="text"><style:text-properties fo:font-weight="bold" fo:font-style="italic"/></style:style>
<style:style style:name="TU" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="TR" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
<style:style style:name="PC" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
<style:style style:name="PA" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
<style:style style:name="PM" style:family="paragraph"><style:paragraph-properties fo:margin-left="1in"/></style:style>
</office:automatic-styles>
<office:body><office:text>
%1</office:text></office:body></office:document>
)")
                          .arg(body);
  return xml.toUtf8();
}

// Segments of text carrying a property, per paragraph: "2:gras".
using Segments = std::vector<std::string>;

// Joins, per paragraph numbered from 0, consecutive spans that carry the letter. For the third
// document and 'B': "gras" is taken, " et " breaks the run, then " encore gras" follows, giving
// "2:gras" and "2: encore gras".
Segments expectedSegments(const Doc& doc, char property) {
  Segments out;
  for (size_t i = 0; i < doc.size(); ++i) {
    std::string current;
    for (const Span& s : doc[i].spans) {
      if (std::string(s.style).find(property) != std::string::npos) {
        current += s.text;
      } else if (!current.empty()) {
        out.push_back(std::to_string(i) + ":" + current);
        current.clear();
      }
    }
    if (!current.empty()) out.push_back(std::to_string(i) + ":" + current);
  }
  // A line break in the source is written as '|' to match actualSegments, which maps the reader's
  // line separator to the same sign.
  for (std::string& s : out)
    for (char& c : s)
      if (c == '\n') c = '|';
  return out;
}

// Reads the same segments from a parsed document. The block index stands for the paragraph index,
// and adjacent fragments that both pass has are joined, so a run split over several fragments
// still counts as one segment.
Segments actualSegments(const QTextDocument& doc, const std::function<bool(const QTextCharFormat&)>& has) {
  Segments out;
  int i = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++i) {
    QString current;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      if (has(it.fragment().charFormat())) {
        current += it.fragment().text();
      } else if (!current.isEmpty()) {
        out.push_back(std::to_string(i) + ":" + current.toStdString());
        current.clear();
      }
    }
    if (!current.isEmpty()) out.push_back(std::to_string(i) + ":" + current.toStdString());
  }
  for (std::string& s : out) {
    // The line separator U+2028 in UTF-8.
    for (size_t p; (p = s.find("\xE2\x80\xA8")) != std::string::npos;) s.replace(p, 3, "|");
  }
  return out;
}

// Runs soffice with its own user profile under profile_, so the conversions neither use nor change
// the user's settings.
class LibreOffice {
 public:
  explicit LibreOffice(const QString& profile) : profile_(profile) {}

  // Converts files into outDir; fails the test when soffice is missing or fails.
  void convert(const QString& filter, const QStringList& files, const QString& outDir) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "soffice not found: run scripts/install-deps.sh";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice,
            QStringList{QStringLiteral("--headless"),
                        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile_).toString(),
                        QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir} +
                files);
    // A hung conversion fails after 300000 ms instead of blocking the suite.
    ASSERT_TRUE(p.waitForFinished(300000)) << "soffice did not finish within 300 s";
    // Output and errors are merged, so on failure the message shows everything soffice printed.
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().constData();
  }

 private:
  QString profile_;
};

// Normalises LibreOffice's text export for comparison: drops a leading byte order mark, turns CRLF
// into LF and removes one final newline.
QString loText(const QString& path) {
  QString text = QString::fromUtf8(velm::testing::readFile(path));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

// The pipeline for each document runs in these steps. LibreOffice converts the flat ODF to .odt,
// and the .odt to .rtf. We read that RTF and write it again as ourdoc*.rtf. Both the .odt files
// and ours are exported to text. Ours are also converted back to RTF into back/.
TEST(RtfLibreOffice, DocumentsReadAsLibreOfficeShowsThem) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QDir dir(tmp.path());
  for (const char* sub : {"fodt", "odt", "rtf", "txt", "ours", "back"})
    ASSERT_TRUE(dir.mkpath(QLatin1String(sub)));
  // The profile lives in the temporary directory and goes away with it.
  LibreOffice lo(dir.filePath(QStringLiteral("profile")));

  const auto& docs = documents();
  QStringList fodt, odt, rtf, ours;
  for (size_t i = 0; i < docs.size(); ++i) {
    const QString name = QStringLiteral("doc%1").arg(i);
    fodt << dir.filePath(QStringLiteral("fodt/") + name + QStringLiteral(".fodt"));
    odt << dir.filePath(QStringLiteral("odt/") + name + QStringLiteral(".odt"));
    rtf << dir.filePath(QStringLiteral("rtf/") + name + QStringLiteral(".rtf"));
    // The "our" prefix keeps file names apart: LibreOffice names each output by its input's base
    // name, and both sets go into txt/.
    ours << dir.filePath(QStringLiteral("ours/our") + name + QStringLiteral(".rtf"));
    velm::testing::writeFile(fodt.last(), flatOdt(docs[i]));
  }
  const QString textFilter = QStringLiteral("txt:Text (encoded):UTF8");
  // convert asserts inside a void helper, which leaves only the helper; this stops the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(lo.convert(QStringLiteral("odt"), fodt, dir.filePath(QStringLiteral("odt"))));
  ASSERT_NO_FATAL_FAILURE(lo.convert(QStringLiteral("rtf"), odt, dir.filePath(QStringLiteral("rtf"))));

  std::vector<std::unique_ptr<QTextDocument>> read;
  for (size_t i = 0; i < docs.size(); ++i) {
    const QByteArray bytes = velm::testing::readFile(rtf[i]);
    ASSERT_TRUE(isRtf(bytes)) << rtf[i].toStdString();
    read.push_back(document(bytes));
    velm::testing::writeFile(ours[i], write(*read.back()));
  }
  // One soffice run serves both sets: doc*.txt comes from the .odt files and ourdoc*.txt from
  // ours.
  ASSERT_NO_FATAL_FAILURE(lo.convert(textFilter, odt + ours, dir.filePath(QStringLiteral("txt"))));
  // Our RTF through LibreOffice and back: its formatting must survive a peer.
  ASSERT_NO_FATAL_FAILURE(lo.convert(QStringLiteral("rtf"), ours, dir.filePath(QStringLiteral("back"))));

  for (size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE("doc" + std::to_string(i));
    const QString expected = loText(dir.filePath(QStringLiteral("txt/doc%1.txt").arg(i)));
    // An empty export would let the text comparisons below pass on nothing.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(documentText(*read[i]), expected);
    // Any weight from DemiBold up counts as bold, so the check does not rest on one exact weight
    // value.
    EXPECT_EQ(
        actualSegments(*read[i], [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; }),
        expectedSegments(docs[i], 'B'));
    EXPECT_EQ(actualSegments(*read[i], [](const QTextCharFormat& f) { return f.fontItalic(); }),
              expectedSegments(docs[i], 'I'));
    EXPECT_EQ(actualSegments(*read[i], [](const QTextCharFormat& f) { return f.fontUnderline(); }),
              expectedSegments(docs[i], 'U'));
    // What we write from it, LibreOffice reads to the same text.
    EXPECT_EQ(loText(dir.filePath(QStringLiteral("txt/ourdoc%1.txt").arg(i))), expected);
    const auto back =
        document(velm::testing::readFile(dir.filePath(QStringLiteral("back/ourdoc%1.rtf").arg(i))));
    EXPECT_EQ(documentText(*back), expected);
    // The formatting that LibreOffice read from our RTF and wrote again must dump the same as the
    // document read from its own RTF.
    EXPECT_EQ(dump(*back, false), dump(*read[i], false));
    // And our own round trip keeps everything.
    EXPECT_EQ(dump(*document(write(*read[i]))), dump(*read[i]));
  }
  // Paragraph formatting of the third document: right-aligned, then indented 1 in.
  const std::string third = dump(*read[2], false);
  // rfind at position 0 is a starts-with test: the dump must open with the right-aligned first
  // paragraph.
  EXPECT_EQ(third.rfind("[r]", 0), 0u) << third;
  // 1440 twips is the 1in margin of style "PM".
  EXPECT_NE(third.find("[l li1440]"), std::string::npos) << third;
  // The red run comes from style "TR".
  EXPECT_NE(third.find("fg=#ff0000:rouge"), std::string::npos) << third;
}

}  // namespace
}  // namespace velm::rtf
