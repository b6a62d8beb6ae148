/*
 * Tests the report engine end to end. Each test loads a template from inline XML or from a file
 * written into a temporary folder, binds MemoryDataSource sources by name, and then either lays
 * the pages out with prepare or writes them through exportPdf or print. Pages come back as items
 * and text from prepare; PDFs are read back with the testing pdf helpers. The sources are test
 * locals passed by pointer, so they stay alive through the rendering as bind requires. The last
 * tests run the separate render tool as a process and check its PDF, exit code and error output.
 */
#include "report/engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/dates.h"
#include "testing/testpdf.h"
#include "testing/testutil.h"

namespace velm::report {
namespace {

// A list template. The title reads the current row of "enregist", the data band walks "rows", the
// summary counts the rows, and the page footer's [TOTALPAGES] makes the engine lay the document
// out twice. %1 and %2 are the paper size and orientation.
const char* kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Rows" lang="EN">
  <page size="%1" orientation="%2"/>
  <source name="enregist" range="current"/>
  <title height="12"><text x="0" y="0" w="180" h="8" size="14" bold="1">[enregist."COMPAGNY"]</text></title>
  <pageheader height="6"><text x="0" y="0" w="60" h="5" bold="1">Name</text></pageheader>
  <data source="rows" height="5">
    <text x="0" y="0" w="60" h="5">[rows."NAME"]</text>
    <text x="60" y="0" w="40" h="5">[rows."AMOUNT"|#,##0.00]</text>
  </data>
  <summary height="6"><text x="0" y="0" w="80" h="5">Rows: [COUNT]</text></summary>
  <pagefooter height="6"><text x="0" y="0" w="180" h="5" align="right">Page [PAGE#] of [TOTALPAGES]</text></pagefooter>
</report>)";

// QString::arg with two strings fills %1 with the size and %2 with the orientation, so the
// defaults give a Letter portrait page.
QByteArray listTemplate(const char* size = "Letter", const char* orientation = "portrait") {
  return QString(kList).arg(size, orientation).toUtf8();
}

// Two sources whose field names match those kList reads. They live as long as the Fixture, which
// each test keeps on its stack across the rendering.
struct Fixture {
  MemoryDataSource enregist{{"COMPAGNY"}};
  MemoryDataSource rows{{"NAME", "AMOUNT"}};
  explicit Fixture(int n) {
    enregist.append({"Northwind Facilities"});
    // Names are padded to three digits (Row001 … Row300), so no name is a prefix of another and
    // indexOf finds each row exactly. Amounts are i * 1000.5.
    for (int i = 1; i <= n; ++i) rows.append({QString("Row%1").arg(i, 3, 10, QChar('0')), i * 1000.5});
  }
  void bind(Report& r) {
    // The title shows this source's current row only; the template also declares it with
    // range="current".
    r.bind("enregist", &enregist, Range::CurrentOnly);
    r.bind("rows", &rows);
  }
};

TEST(ReportEngine, PageNumberOfPageCountOver300Rows) {
  QTemporaryDir dir;
  Report report;
  ASSERT_TRUE(report.loadFromData(listTemplate(), dir.path()));
  Fixture f(300);
  f.bind(report);
  int endDocs = 0;
  report.setEndDocument([&] { ++endDocs; });
  const QString pdf = dir.filePath("rows.pdf");
  QString err;
  ASSERT_TRUE(report.exportPdf(pdf, &err)) << err.toStdString();
  EXPECT_EQ(endDocs, 1);  // two layout passes, one document

  // One string of extracted text per PDF page, in page order.
  const QStringList pages = testing::pdf::pages(pdf);
  const int n = pages.size();
  // More than four pages, so "Page i of n" is checked across several page breaks and the total
  // comes from the first pass.
  ASSERT_GT(n, 4);
  for (int i = 0; i < n; ++i)
    EXPECT_TRUE(pages[i].contains(QString("Page %1 of %2").arg(i + 1).arg(n))) << "page " << i + 1;
  // Every row once, in order, and the summary counts them.
  const QString all = pages.join('\n');
  // Each row name must be found at or after the position of the one before it. Starting at 0 with
  // the bound at - 1 lets Row001 sit anywhere.
  int at = 0;
  for (int i = 1; i <= 300; ++i) {
    const int next = all.indexOf(QString("Row%1").arg(i, 3, 10, QChar('0')), at);
    ASSERT_GT(next, at - 1) << i;
    at = next;
  }
  // The last row's amount: 300 × 1000.5 = 300150, formatted by #,##0.00 as "300,150.00".
  EXPECT_TRUE(all.contains("300,150.00"));
  EXPECT_TRUE(pages.last().contains("Rows: 300"));
  EXPECT_TRUE(pages.first().contains("Northwind Facilities"));
  // Letter is 8.5 × 11 inches, which at 72 points per inch is 612 × 792.
  EXPECT_EQ(testing::pdf::pageSize(pdf).toStdString(), "612 x 792 pts (letter)");
}

TEST(ReportEngine, PaperSizesAndOrientation) {
  QTemporaryDir dir;
  struct Case {
    const char* size;
    const char* orientation;
    const char* expected;
  } cases[] = {{"A4", "portrait", "595 x 842 pts (A4)"}, {"Letter", "landscape", "792 x 612 pts (letter)"}};
  for (const Case& c : cases) {
    Report report;
    ASSERT_TRUE(report.loadFromData(listTemplate(c.size, c.orientation), dir.path()));
    Fixture f(3);
    f.bind(report);
    const QString pdf = dir.filePath(QString("%1-%2.pdf").arg(c.size, c.orientation));
    ASSERT_TRUE(report.exportPdf(pdf));
    EXPECT_EQ(testing::pdf::pageSize(pdf).toStdString(), c.expected);
  }
}

TEST(ReportEngine, GroupsPrintHeadersAndFootersOfTheirOwnRows) {
  // The group breaks on [p."COMP"] only when the variable GROUPED is true. Without it, the header
  // and footer bands vanish and the rows print plain. [COUNT] in a footer counts that group's rows
  // (3, then 1), while [LINE#] and the summary's [COUNT] run over all four rows.
  const QByteArray xml = R"(<report name="G">
    <group expr='[p."COMP"]' if="[GROUPED]">
      <header height="6"><text x="0" y="0" w="100" h="5">== [p."COMP"] ==</text></header>
      <data source="p" height="5"><text x="0" y="0" w="100" h="5">[LINE#] [p."NAME"]</text></data>
      <footer height="6"><text x="0" y="0" w="100" h="5">[COUNT] in [p."COMP"]</text></footer>
    </group>
    <summary height="6"><text x="0" y="0" w="100" h="5">Total [COUNT]</text></summary>
  </report>)";
  MemoryDataSource p({"COMP", "NAME"});
  p.append({"Acme", "Ann"});
  p.append({"Acme", "Bob"});
  p.append({"Acme", "Cy"});
  p.append({"Zeta", "Dee"});
  for (bool grouped : {true, false}) {
    Report report;
    ASSERT_TRUE(report.loadFromData(xml, {}));
    report.bind("p", &p);
    // Any other name gets an invalid QVariant, which the engine reads as not answered.
    report.setVariables(
        [&](const QString& name) { return name == "GROUPED" ? QVariant(grouped) : QVariant(); });
    const std::vector<Page> pages = report.prepare();
    ASSERT_EQ(pages.size(), 1u);
    const QString expected =
        grouped ? "== Acme ==\n1 Ann\n2 Bob\n3 Cy\n3 in Acme\n== Zeta ==\n4 Dee\n1 in Zeta\nTotal 4\n"
                : "1 Ann\n2 Bob\n3 Cy\n4 Dee\nTotal 4\n";
    EXPECT_EQ(pages[0].text(), expected);
  }
}

TEST(ReportEngine, CurrentRowOnlyOrAllRows) {
  const QByteArray xml = R"(<report name="C">
    <data source="p" height="5"><text x="0" y="0" w="100" h="5">[p."NAME"]</text></data>
  </report>)";
  MemoryDataSource p({"NAME"});
  for (const char* n : {"first", "second", "third"}) p.append({n});
  // Row 1 is "second", the row a window would be showing.
  p.setCurrent(1);
  Report report;
  ASSERT_TRUE(report.loadFromData(xml, {}));
  report.bind("p", &p, Range::CurrentOnly);
  EXPECT_EQ(report.prepare()[0].text(), "second\n");
  EXPECT_EQ(p.current(), 1);  // the window's row stays where it was
  // Binding the same name again replaces the earlier binding, so the same template now walks every
  // row.
  report.bind("p", &p, Range::All);
  EXPECT_EQ(report.prepare()[0].text(), "first\nsecond\nthird\n");
}

// A title that reads the walked rows (one company's list: "Company: ...")
// sees the first row, whether the window stood on another row or the
// counting pass of [TOTALPAGES] left the source past its end; a source read
// for its current row keeps its row.
TEST(ReportEngine, TitleAndPageHeaderReadTheFirstRowOfTheWalkedSource) {
  const QByteArray xml = R"(<report name="T">
    <title height="6"><text x="0" y="0" w="100" h="5">Company: [p."COMP"] for [c."WHO"]</text></title>
    <pageheader height="6"><text x="0" y="0" w="100" h="5">Header [p."NAME"]</text></pageheader>
    <data source="p" height="5"><text x="0" y="0" w="100" h="5">[p."NAME"]</text></data>
    <pagefooter height="6"><text x="0" y="0" w="100" h="5">Page [PAGE#] of [TOTALPAGES]</text></pagefooter>
  </report>)";
  MemoryDataSource p({"COMP", "NAME"}), c({"WHO"});
  for (const char* n : {"Ann", "Bob", "Cy"}) p.append({"Acme", n});
  for (const char* n : {"first", "second"}) c.append({n});
  // c is read for its current row, so [c."WHO"] must print "second" on every pass.
  c.setCurrent(1);
  // Whatever the walked source's current row before the report (0, 2, or -1), the title and page
  // header must show its first row.
  for (int current : {0, 2, -1}) {
    SCOPED_TRACE(current);
    p.setCurrent(current);
    Report report;
    ASSERT_TRUE(report.loadFromData(xml, {}));
    report.bind("p", &p);
    report.bind("c", &c, Range::CurrentOnly);
    const std::vector<Page> pages = report.prepare();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].text().toStdString(),
              "Company: Acme for second\nHeader Ann\nAnn\nBob\nCy\nPage 1 of 1\n");
    EXPECT_EQ(c.current(), 1);
  }
}

// The items of a one-page report over a single source "p".
std::vector<PageItem> onePage(const QByteArray& xml, MemoryDataSource& p) {
  // EXPECT rather than ASSERT, since gtest's ASSERT macros can only return from functions
  // returning void.
  Report report;
  EXPECT_TRUE(report.loadFromData(xml, {}));
  report.bind("p", &p);
  std::vector<Page> pages = report.prepare();
  EXPECT_EQ(pages.size(), 1u);
  // An empty vector makes the caller's size assertion fail instead of indexing a page that does
  // not exist.
  return pages.empty() ? std::vector<PageItem>{} : pages[0].items;
}

TEST(ReportEngine, StretchedTextPushesTheNextRowDown) {
  const QByteArray xml = R"(<report name="S">
    <data source="p" height="5">
      <text x="0" y="0" w="20" h="5">[p."K"]</text>
      <text x="20" y="0" w="30" h="5" wrap="1" stretch="1">[p."NOTE"]</text>
    </data>
  </report>)";
  MemoryDataSource p({"K", "NOTE"});
  p.append({"a", QString("word ").repeated(40)});
  p.append({"b", "short"});
  // Items in band order: row a's K and NOTE, then row b's K and NOTE.
  const auto items = onePage(xml, p);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_GT(items[1].rect.height(), 15);  // about ten lines of "word"
  // Row b starts where the stretched note ends, so the growth pushed the whole next band down.
  EXPECT_NEAR(items[2].rect.top(), items[1].rect.bottom(), 0.01);
}

TEST(ReportEngine, RtfMemosPrintAsRichTextAndStretch) {
  QTemporaryDir dir;
  const QByteArray xml = R"(<report name="R">
    <data source="p" height="6">
      <rtf x="0" y="0" w="80" h="5" stretch="1">[p."NOTE"]</rtf>
      <text x="100" y="0" w="40" h="5">[p."K"]</text>
    </data>
  </report>)";
  MemoryDataSource p({"K", "NOTE"});
  // An RTF memo with a font table, an escaped accented character, bold and two \par breaks. It
  // must come out as three lines of plain text.
  p.append({"first",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Caf\\'e9 ouvert\\par \\b Second\\b0  line\\par "
            "Third}"});
  // A plain string in an rtf element still prints as text.
  p.append({"second", QString("Plain memo text")});
  const auto items = onePage(xml, p);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, "Café ouvert\nSecond line\nThird");
  EXPECT_GT(items[0].rect.height(), 10);  // three lines of 10 points
  // items[2] is the second row's memo; it starts right under the first row's grown memo.
  EXPECT_NEAR(items[2].rect.top(), items[0].rect.bottom(), 0.01);
  // A fresh Report for the PDF, so the same layout is also checked through exportPdf.
  Report report;
  ASSERT_TRUE(report.loadFromData(xml, {}));
  report.bind("p", &p);
  const QString pdf = dir.filePath("r.pdf");
  ASSERT_TRUE(report.exportPdf(pdf));
  const QString text = testing::pdf::text(pdf);
  for (const char* s : {"Café ouvert", "Second line", "Third", "Plain memo text"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
}

TEST(ReportEngine, LongMemosGoOnOverTheNextPages) {
  QTemporaryDir dir;
  // %1 becomes the element name, rtf or text, so one template serves the three memo kinds.
  const QByteArray xml = R"(<report name="M">
    <page size="A4"/>
    <title height="20"><text x="0" y="0" w="100" h="8">Request [p."K"]</text></title>
    <data source="p" height="12">
      <text x="0" y="0" w="100" h="5">Description</text>
      <%1 x="0" y="6" w="150" h="5" wrap="1" stretch="1">[p."NOTE"]</%1>
    </data>
    <summary height="6"><text x="0" y="0" w="100" h="5">End of request</text></summary>
    <pagefooter height="6"><text x="0" y="0" w="180" h="5" align="right">Page [PAGE#] of [TOTALPAGES]</text></pagefooter>
  </report>)";
  // The same 150 numbered lines as RTF paragraphs, as newline-separated plain text, and as one
  // long paragraph that only wraps. Each form is tall enough to run over the first A4 page.
  QString paragraphs, lines, words;
  for (int i = 1; i <= 150; ++i) {
    paragraphs += QString("Line%1 of the memo\\par ").arg(i, 3, 10, QChar('0'));
    lines += QString("Line%1 of the memo\n").arg(i, 3, 10, QChar('0'));
    words += QString("Line%1 of a long paragraph that wraps ").arg(i, 3, 10, QChar('0'));
  }
  struct Case {
    const char* element;
    QString note;
  } cases[] = {{"rtf", "{\\rtf1\\ansi " + paragraphs + "}"}, {"text", lines}, {"text", words}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    MemoryDataSource p({"K", "NOTE"});
    p.append({"A01000001", c.note});
    Report report;
    ASSERT_TRUE(report.loadFromData(QString(xml).arg(c.element).toUtf8(), {}));
    report.bind("p", &p);
    const QString pdf = dir.filePath(QString("memo%1.pdf").arg(n++));
    ASSERT_TRUE(report.exportPdf(pdf));
    const QStringList pages = testing::pdf::pages(pdf);
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join('\n');
    int at = 0;
    for (int i = 1; i <= 150; ++i) {
      const QString line = QString("Line%1").arg(i, 3, 10, QChar('0'));
      // Exactly once: a line split between two pages would be missing or printed twice.
      EXPECT_EQ(all.count(line), 1)
          << line.toStdString();  // printed once: no line lost or doubled at a break
      const int next = all.indexOf(line);
      // Strictly after the previous position; the title precedes Line001, so even the first line
      // is found past 0.
      EXPECT_GT(next, at) << line.toStdString();
      at = next;
    }
    EXPECT_TRUE(pages.last().contains("End of request"));
    // The preview's pages hold the same pieces, so find lands on the right one.
    const std::vector<Page> laid = report.prepare();
    // prepare must give as many pages as the PDF holds.
    ASSERT_EQ(laid.size(), size_t(pages.size()));
    // The second page holds later lines only, so the memo was split, not restarted.
    EXPECT_TRUE(laid[1].text().contains("Line") && !laid[1].text().contains("Line001"));
    // Both %1 take the same page count: the last page reads "Page n of n".
    EXPECT_TRUE(pages.last().contains(QString("Page %1 of %1").arg(pages.size())));
  }
}

TEST(ReportEngine, ImagesRectanglesAndPrinting) {
  QTemporaryDir dir;
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  // Saved as "Logo.png" while the template asks for "logo.png", so the image is found without
  // regard to case.
  ASSERT_TRUE(logo.save(dir.filePath("Logo.png")));
  // src="[NOLOGO]" reads a variable no one answers, so that image has no file.
  testing::writeFile(dir.filePath("card.frf"), R"(<report name="I" lang="FR">
    <page size="A4"/>
    <title height="30">
      <image x="0" y="0" w="30" h="15" src="logo.png"/>
      <image x="40" y="0" w="30" h="15" src="[NOLOGO]"/>
      <rect x="0" y="16" w="100" h="10" width="0.5" color="#1f4e79" fill="#dce6f1"/>
      <text x="2" y="18" w="90" h="6">[DATE|mmmm yyyy]</text>
    </title>
  </report>)");
  Report report;
  // The file is written as card.frf and asked for as CARD.FRF.
  ASSERT_TRUE(loadTemplate(report, dir.path(), "CARD.FRF", {}));
  const std::vector<Page> pages = report.prepare();
  ASSERT_EQ(pages.size(), 1u);
  const auto& items = pages[0].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].image.size(), QSize(40, 20));  // found without regard to case, beside the template
  EXPECT_TRUE(items[1].image.isNull());             // no file: nothing drawn, nothing fails
  EXPECT_EQ(items[2].kind, PageItem::Kind::Rect);
  // Names of the template's language whatever the caller's defaults say.
  const QString month = platform::DateFormats::french().longMonthNames[QDate::currentDate().month() - 1];
  EXPECT_TRUE(items[3].text.startsWith(month)) << items[3].text.toStdString();

  QPrinter printer(QPrinter::HighResolution);
  // The printer writes a PDF file, so what print painted can be read back.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("printed.pdf"));
  ASSERT_TRUE(report.print(&printer));
  EXPECT_TRUE(testing::pdf::text(dir.filePath("printed.pdf")).contains(month));
  // pdfimages -list lists the images embedded in the PDF; "image" in its output shows the logo was
  // painted.
  EXPECT_TRUE(testing::pdf::run("pdfimages", {"-list", dir.filePath("printed.pdf")}).contains("image"));
}

// A value is never cut: a little too wide, it prints smaller on its line;
// far too wide, it wraps and its box, its band and what lies below in the
// band move down; one word wider than the box breaks inside the word.
TEST(ReportEngine, LongValuesPrintWholeSmallerOrWrapped) {
  // The same value goes in a 22 mm box and a 40 mm box. "Below" and the rule sit under the narrow
  // box in the same band. items[0] is the narrow cell, and items[2]'s font is the unshrunk size to
  // compare with.
  const QByteArray xml = R"(<report name="S">
    <data source="p" height="12">
      <text x="0" y="0" w="22" h="5">[p."K"]</text>
      <text x="30" y="0" w="40" h="5">[p."K"]</text>
      <text x="0" y="6" w="70" h="5">Below</text>
      <line x1="0" y1="11.5" x2="70" y2="11.5"/>
    </data>
  </report>)";
  const struct {
    const char* value;
    bool smaller, wrapped, anywhere;
  } cases[] = {{"2026-12-01 A01", true, false, false},
               {"Jean-Baptiste Côté Tremblay Immediate", false, true, false},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH", false, true, true},
               {"Short", false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    MemoryDataSource p({"K"});
    p.append({QString::fromUtf8(c.value)});
    const auto items = onePage(xml, p);
    ASSERT_EQ(items.size(), 4u);
    const PageItem& cell = items[0];
    EXPECT_EQ(cell.text, QString::fromUtf8(c.value));
    // The font is smaller whenever the value was shrunk or wrapped.
    EXPECT_EQ(cell.font.pixelSize() < items[2].font.pixelSize(), c.smaller || c.wrapped);
    EXPECT_EQ((cell.flags & Qt::TextWordWrap) != 0, c.wrapped);
    EXPECT_EQ((cell.flags & Qt::TextWrapAnywhere) != 0, c.anywhere);
    // How much the cell grew beyond its nominal 5 mm.
    const double grown = cell.rect.height() - 5;
    EXPECT_EQ(grown > 0.01, c.wrapped);
    // The text and the rule under the cell keep their distance to it.
    EXPECT_NEAR(items[2].rect.top() - cell.rect.top(), 6 + std::max(0.0, grown), 0.01);
    EXPECT_NEAR(items[3].rect.top() - cell.rect.top(), 11.5 + std::max(0.0, grown), 0.01);
    // Whatever the box, the whole value is drawn in it.
    const QFontMetricsF fm(cell.font);
    // The text size with the cell's own font and flags, in the inner width (22 mm minus padding on
    // both sides, in the engine's units) and an unbounded height.
    const QRectF need =
        fm.boundingRect(QRectF(0, 0, (22 - 2 * cell.padding) * kUnitsPerMm, 1e7), cell.flags, cell.text);
    // Half a unit of slack for rounding in the font metrics.
    EXPECT_LE(need.width(), (22 - 2 * cell.padding) * kUnitsPerMm + 0.5);
    EXPECT_LE(need.height() / kUnitsPerMm, cell.rect.height() + 0.01);
  }
}

TEST(ReportEngine, MissingTemplateGivesTheMessageAndNothingPrints) {
  QTemporaryDir dir;
  testing::writeFile(dir.filePath("ListClient.frf"), listTemplate());
  Report report;
  QStringList messages;
  const MessageFn record = [&](const QString& m) { messages << m; };
  // Names are found without regard to case, as the windows spell them variously.
  ASSERT_TRUE(loadTemplate(report, dir.path(), "listclient.FRF", record));
  EXPECT_TRUE(messages.isEmpty());

  EXPECT_FALSE(loadTemplate(report, dir.path(), "FicheClient.frf", record));
  ASSERT_EQ(messages.size(), 1);
  // The message names the full path in the platform's separators.
  EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(dir.filePath("FicheClient.frf"))))
      << messages[0].toStdString();
  // The template loaded before is gone: nothing can be printed from it.
  EXPECT_FALSE(report.isLoaded());
  // Sources bound after the failure change nothing: there is no template to render.
  Fixture f(3);
  f.bind(report);
  const QString pdf = dir.filePath("out.pdf");
  QString err;
  EXPECT_FALSE(report.exportPdf(pdf, &err));
  EXPECT_FALSE(err.isEmpty());
  // A failed export leaves no file at the path.
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(report.prepare().empty());

  // A broken template is refused the same way.
  testing::writeFile(dir.filePath("Broken.frf"), "<report><data/></report>");
  EXPECT_FALSE(loadTemplate(report, dir.path(), "Broken.frf", record));
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[1].contains("Broken.frf"));
  EXPECT_FALSE(report.isLoaded());
}

TEST(ReportEngine, SourceNobodyGivesIsAnErrorAndLeavesNoFile) {
  QTemporaryDir dir;
  Report report;
  ASSERT_TRUE(report.loadFromData(listTemplate(), dir.path()));
  MemoryDataSource rows({"NAME"});
  // Only "rows" is bound; "enregist", declared by the template, is given by no one.
  report.bind("rows", &rows);
  const QString pdf = dir.filePath("out.pdf");
  QString err;
  EXPECT_FALSE(report.exportPdf(pdf, &err));
  EXPECT_TRUE(err.contains("enregist")) << err.toStdString();
  EXPECT_FALSE(QFile::exists(pdf));
  // Neither the PDF nor a ".part" file beside it remains after the failure.
  EXPECT_FALSE(QFile::exists(pdf + ".part"));

  // A resolver (a data folder's tables) can give it.
  auto table = std::make_shared<MemoryDataSource>(QStringList{"COMPAGNY"});
  table->append({"From the folder"});
  QStringList asked;
  // The resolver gives "enregist" and returns nullptr for other names. asked records each
  // declaration it was called with.
  report.setSourceResolver([&](const SourceDecl& d) -> std::shared_ptr<DataSource> {
    asked << d.table;
    return d.name == "enregist" ? table : nullptr;
  });
  ASSERT_TRUE(report.exportPdf(pdf, &err)) << err.toStdString();
  EXPECT_EQ(asked.count("enregist"), 2);  // once per layout pass
  EXPECT_TRUE(testing::pdf::text(pdf).contains("From the folder"));
}

TEST(ReportEngine, ReferencedFieldsAndVariables) {
  Report report;
  ASSERT_TRUE(report.loadFromData(listTemplate(), {}));
  // Fields in the order the template reads them, as source name and field. The variables come from
  // the summary and the footer.
  EXPECT_EQ(report.referencedFields(), QStringList({"enregist.COMPAGNY", "rows.NAME", "rows.AMOUNT"}));
  EXPECT_EQ(report.referencedVariables(), QStringList({"COUNT", "PAGE#", "TOTALPAGES"}));
}

// VELM_BINARY_DIR is a compile definition pointing at the build tree where the tool is built.
QString renderer() { return QStringLiteral(VELM_BINARY_DIR) + "/src/report/velm_reportrender"; }

TEST(ReportRenderTool, RendersJsonSourcesAndVariables) {
  QTemporaryDir dir;
  testing::writeFile(dir.filePath("t.frf"), R"(<report name="T" lang="FR">
    <page size="A4"/>
    <source name="enregist" range="current"/>
    <title height="10"><text x="0" y="0" w="180" h="8">[enregist."COMPAGNY"] / [V_ENREGISTRE] / [vprior]</text></title>
    <data source="req" height="5"><text x="0" y="0" w="180" h="5">[req."OBJET"] [req."DATEREQ"|d mmmm yyyy]</text></data>
  </report>)");
  // "enregist" is given as row objects with a current index of 1, so the title must print "Acme
  // Corp". "req" is given as a field list with rows as arrays.
  testing::writeFile(dir.filePath("d.json"), R"({
    "enregist": {"rows": [{"COMPAGNY": "Ignored first"}, {"COMPAGNY": "Acme Corp"}], "current": 1},
    "req": {"fields": ["OBJET", "DATEREQ"], "rows": [["Broken latch", "2026-03-07"], ["Leak", "2026-04-01"]]}
  })");
  QProcess p;
  p.start(renderer(), {"--template", dir.filePath("t.frf"), "--data", dir.filePath("d.json"), "--out",
                       dir.filePath("o.pdf"), "V_ENREGISTRE=Acme, 1 Main St., Laval.", "VPRIOR=Urgent"});
  // Two minutes, so a slow machine does not fail the test.
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QString text = testing::pdf::text(dir.filePath("o.pdf"));
  EXPECT_TRUE(text.contains("Acme Corp / Acme, 1 Main St., Laval. / Urgent")) << text.toStdString();
  // "d mmmm yyyy" in the French template turns 2026-03-07 into "7 mars 2026".
  EXPECT_TRUE(text.contains("Broken latch 7 mars 2026"));
  EXPECT_TRUE(text.contains("Leak 1 avril 2026"));
}

TEST(ReportRenderTool, MissingTemplateNamesTheFileAndWritesNothing) {
  QTemporaryDir dir;
  QProcess p;
  const QString missing = dir.filePath("ClientReq.frf");
  p.start(renderer(), {"--template", missing, "--out", dir.filePath("o.pdf")});
  ASSERT_TRUE(p.waitForFinished(120000));
  // Exit code 1, the missing path on standard error, and no output file.
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(missing));
  EXPECT_FALSE(QFile::exists(dir.filePath("o.pdf")));
}

}  // namespace
}  // namespace velm::report
