/*
 * Tests the export path end to end on a fixed set of awkward values: quotes, delimiters, a tab,
 * markup characters, a formula-like text, non-ASCII letters, a value that fills its field, and an
 * empty value. Each test writes through coreWriter and exportTo into a temporary folder held by
 * the Exporting fixture. The file is then read back, either by an independent reader run as a
 * child process or by the project's own import, and its rows are compared. Other tests check where
 * the title, header and footer land, that a TableSource gives the ticked records in their given
 * order, and that a large .xls is split over sheets. The rest check that a cancel or failure
 * leaves no file and which names exportPlan proposes.
 */
#include "exchange/Export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "directory/Places.h"
#include "schema/datafolder.h"
#include "xbase/table.h"

// gtest looks for PrintTo by argument-dependent lookup, so it is declared in Qt's namespace beside
// QString.
QT_BEGIN_NAMESPACE
// Failures show the text, not its bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace velm::exchange {
namespace {

using Rows = std::vector<std::vector<QString>>;

// What every format must carry through unchanged.
const QString kCases[] = {QStringLiteral("say \"hi\""),
                          QStringLiteral("x;y"),
                          QStringLiteral("p|q"),
                          QStringLiteral("t\tu"),
                          QStringLiteral("<&>"),
                          QStringLiteral("=1+1"),
                          QString::fromUtf8("é"),
                          QString::fromUtf8("€"),
                          QString::fromUtf8("Ébéniste ") + QString(31, u'W'),  // the field's full 40
                          QString()};

// Two columns: the supplier name, 40 characters wide so that the longest case fills it exactly,
// and a zip code 10 wide.
std::vector<ExportColumn> columns() { return {{"SUPPL_NAME", "Supplier", 40}, {"CP", "Zip code", 10}}; }

// Puts each case in the first column and its 1-based number in the second, e.g. {"x;y", "2"}; the
// empty case's row is {"", "10"}.
Rows cases() {
  Rows rows;
  int i = 0;
  for (const QString& v : kCases) rows.push_back({v, QString::number(++i)});
  return rows;
}

// Prepends a row of titles or field names, as the display and SQL readers return it.
Rows withTitles(const QStringList& titles, Rows rows) {
  rows.insert(rows.begin(), std::vector<QString>(titles.begin(), titles.end()));
  return rows;
}

// Runs a program with extra "KEY=VALUE" entries added to the system environment; only the first
// "=" splits an entry, so a value may contain more of them. A failure or time-out is recorded as a
// non-fatal failure, and whatever the program printed is still returned.
QString run(const QString& program, const QStringList& args, const QStringList& env = {}) {
  QProcess p;
  if (!env.isEmpty()) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env) e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    p.setProcessEnvironment(e);
  }
  p.start(program, args);
  // A spreadsheet program starting on a busy machine can take minutes.
  const bool finished = p.waitForFinished(300000);
  const bool ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!ok)
    ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                  << (finished ? "failed" : "did not finish within 300 s") << ": "
                  << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The rows an independent reader finds in `path`.
Rows peer(const QString& format, const QString& path, const QString& arg = {}) {
  QStringList args{QStringLiteral(VELM_SOURCE_DIR "/src/exchange/testdata/peers.py"), format, path};
  if (!arg.isEmpty()) args << arg;
  // Output that is not a JSON array yields no rows, which then fails the comparison that follows.
  const QJsonArray rows = QJsonDocument::fromJson(run("/usr/bin/python3", args).toUtf8()).array();
  Rows out;
  for (const auto& r : rows) {
    out.emplace_back();
    for (const auto& v : r.toArray()) out.back().push_back(v.toString());
  }
  return out;
}

// Rows with trailing empty cells dropped, as the readers give them.
Rows trimmed(Rows rows) {
  // A row of empty cells only becomes an empty vector.
  for (auto& r : rows)
    while (!r.empty() && r.back().isEmpty()) r.pop_back();
  return rows;
}

class Exporting : public ::testing::Test {
 protected:
  // The options mirror a supplier export plan; the SQL writer takes tableName as the table it
  // creates and fills.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    options.title = QStringLiteral("Exporting the Suppliers of Velmorant");
    options.header = QStringLiteral("Velmorant = Suppliers list : 03 14, 2005");
    options.footer = QStringLiteral("03 14, 2005");
    options.tableName = QStringLiteral("supplier");
  }
  // Uses EXPECT rather than ASSERT, so a failed write still returns the path and the comparison
  // that follows reports what was read.
  QString write(Format format, const QString& name, const Rows& rows = cases()) {
    MemorySource source(columns(), rows);
    auto writer = coreWriter(format);
    EXPECT_TRUE(writer);
    const QString path = dir.filePath(name);
    const auto r = exportTo(*writer, source, options, path);
    EXPECT_TRUE(r.ok()) << r.message().toStdString();
    return path;
  }
  QString text(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
  }
  QTemporaryDir dir;
  ExportOptions options;
};

TEST_F(Exporting, EveryFormatIsReadBackUnchangedByItsPeer) {
  const QStringList titles{"Supplier", "Zip code"}, names{"SUPPL_NAME", "CP"};
  const Rows want = trimmed(withTitles(titles, cases()));
  const Rows wantNamed = trimmed(withTitles(names, cases()));
  struct Case {
    const char* name;
    Format format;
    const char* reader;
    const char* arg;
    const Rows& expected;
  };
  // Display formats read back the title row, and SQL reads back field names. The dBase reader
  // gives the field names as a first row, which is checked and removed below, so its expectation
  // is the cases alone. The fixed-width text reader gets the widths 40 and 10.
  const Case direct[] = {{"fixed.txt", Format::Text, "fixed", "40,10", want},
                         {"page.html", Format::Html, "html", "", want},
                         {"list.xml", Format::Xml, "xml", "", want},
                         {"list.sql", Format::Sql, "sql", "", wantNamed},
                         {"list.dbf", Format::Dbase, "dbf", "", trimmed(cases())},
                         {"book.xlsx", Format::Excel, "xlsx", "", want}};
  // A text file has the header on its first line and the footer on its last.
  const auto withoutHeaderAndFooter = [&](Rows got) {
    // The file needs at least the header and footer lines; a shorter result is reported and
    // returned unchanged.
    EXPECT_GE(got.size(), 2u);
    if (got.size() < 2) return got;
    // A reader may split a line into cells, so the cells are joined before being compared with the
    // header.
    EXPECT_EQ(QStringList(got.front().begin(), got.front().end()).join(""), options.header);
    EXPECT_EQ(QStringList(got.back().begin(), got.back().end()).join(""), options.footer);
    return Rows(got.begin() + 1, got.end() - 1);
  };
  for (const Case& c : direct) {
    const QString path = write(c.format, c.name);
    Rows got = peer(c.reader, path, c.arg);
    if (c.format == Format::Text) got = withoutHeaderAndFooter(got);
    if (c.format == Format::Dbase) {
      EXPECT_EQ(got.front(), (std::vector<QString>{"SUPPL_NAME", "CP"}));
      got.erase(got.begin());
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }

  // Delimited text is read back with the delimiter the writer used: first a semicolon, then a tab,
  // which is also one of the cases.
  options.delimited = true;
  options.delimiter = u';';
  EXPECT_EQ(withoutHeaderAndFooter(peer("delimited", write(Format::Text, "delimited.txt"), ";")), want);
  options.delimiter = u'\t';
  EXPECT_EQ(withoutHeaderAndFooter(peer("delimited", write(Format::Text, "tabs.txt"), "\t")), want);

  // .xls: the Python reader, another spreadsheet program, and our own import.
  const QString xls = write(Format::Xls, "book.xls");
  // The first row the .xls reader gives describes the sheet and is removed before the comparison.
  Rows got = peer("xls", xls);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), (std::vector<QString>{"#sheet", "supplier", "11"}));
  got.erase(got.begin());
  EXPECT_EQ(got, want);
  // A second spreadsheet program converts the file to CSV, which is compared like the others.
  run("ssconvert", {xls, dir.filePath("xls.csv")});
  EXPECT_EQ(peer("csv", dir.filePath("xls.csv")), want);
  // The project's own workbook import must read back what the writer wrote.
  const auto ours = readWorkbook(xls);
  ASSERT_TRUE(ours.ok()) << ours.message().toStdString();
  Rows read;
  for (const auto& r : ours->sheets.at(0).rows) read.push_back(r);
  EXPECT_EQ(trimmed(read), want);

  // SPSS: names the variables after the fields.
  const QString sav = write(Format::Spss, "list.sav");
  // The SPSS file, converted to CSV, carries the field names as its header, so it matches
  // wantNamed.
  run("pspp-convert", {sav, dir.filePath("sav.csv")});
  EXPECT_EQ(peer("csv", dir.filePath("sav.csv")), wantNamed);

  // SYLK and DIF: two spreadsheet programs. One of them reads SYLK bytes as
  // Latin-1, which has no euro sign.
  const QString slk = write(Format::Sylk, "sylk.slk"), dif = write(Format::Dif, "dif.dif");
  run("ssconvert", {slk, dir.filePath("slk.csv")});
  run("ssconvert", {dif, dir.filePath("dif.csv")});
  Rows noEuro = want;
  // The euro case's cell holds what a Latin-1 reading of the written byte yields.
  noEuro[8][0] = QString(QChar(0x80));
  EXPECT_EQ(peer("csv", dir.filePath("slk.csv")), noEuro);
  // Its DIF reader reads bytes as Latin-1 too, takes a text starting with
  // "=" for a formula and keeps doubled quotes doubled.
  Rows gnumericDif = noEuro;
  // Row 1 is the quoted case, whose quotes come back doubled; row 6 is the case starting with "=",
  // which comes back empty.
  gnumericDif[1][0] = QStringLiteral("say \"\"hi\"\"");
  gnumericDif[6][0].clear();
  EXPECT_EQ(peer("csv", dir.filePath("dif.csv")), gnumericDif);
  const QString lo = dir.filePath("lo");
  // The headless run gets its own user profile inside the temporary folder, and the locale
  // variable is set for this child process only.
  run("soffice",
      {"-env:UserInstallation=file://" + dir.filePath("lo-profile"), "--headless", "--convert-to",
       "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", lo, slk, dif},
      {"LC_ALL=en_US.UTF-8"});
  // This second program reads both SYLK and DIF back exactly.
  EXPECT_EQ(peer("csv", lo + "/sylk.csv"), want);
  EXPECT_EQ(peer("csv", lo + "/dif.csv"), want);
}

}  // namespace
}  // namespace velm::exchange

namespace velm::exchange {
namespace {

TEST_F(Exporting, TitleHeaderAndFooterGoWhereTheFormatHasThem) {
  // HTML puts the title in the title element and the header and footer in paragraphs with their
  // own classes, with the footer last before the end of the body.
  const QString html = text(write(Format::Html, "page.html"));
  EXPECT_TRUE(html.contains("<title>Exporting the Suppliers of Velmorant</title>"));
  EXPECT_TRUE(html.contains("<p class=\"header\">Velmorant = Suppliers list : 03 14, 2005</p>"));
  EXPECT_TRUE(html.contains("<p class=\"footer\">03 14, 2005</p>\r\n</body>"));
  EXPECT_TRUE(
      text(write(Format::Xml, "list.xml"))
          .contains("<export title=\"Exporting the Suppliers of Velmorant\" header=\"Velmorant = Suppliers "
                    "list : 03 14, 2005\" footer=\"03 14, 2005\">"));
  EXPECT_TRUE(text(write(Format::Xml, "list.xml")).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  const QString sql = text(write(Format::Sql, "list.sql"));
  EXPECT_TRUE(
      sql.startsWith("-- Encoding: UTF-8\r\n-- Exporting the Suppliers of Velmorant\r\n-- Velmorant = "
                     "Suppliers list : 03 14, 2005\r\nCREATE TABLE \"supplier\""));
  EXPECT_TRUE(sql.endsWith("-- 03 14, 2005\r\n"));

  // Word: converted to text by a word processor, in reading order.
  const QString rtf = write(Format::Word, "list.rtf");
  // A headless word processor, using its own profile in the temporary folder, converts the RTF to
  // UTF-8 text.
  run("soffice", {"-env:UserInstallation=file://" + dir.filePath("lo-profile"), "--headless", "--convert-to",
                  "txt:Text (encoded):UTF8", "--outdir", dir.filePath("lo"), rtf});
  const QString words = text(dir.filePath("lo/list.txt"));
  qsizetype at = 0;
  // Each piece is searched for from the end of the previous match, so the pieces must appear in
  // this order; a missing piece fails the check without moving at.
  for (const QString& piece :
       {options.title, options.header, QStringLiteral("Supplier"), QStringLiteral("say \"hi\""),
        QStringLiteral("t\tu"), QStringLiteral("<&>"), QString::fromUtf8("€"), kCases[8], options.footer}) {
    const qsizetype next = words.indexOf(piece, at);
    EXPECT_GE(next, at) << piece.toStdString() << " in " << words.toStdString();
    if (next >= 0) at = next + piece.size();
  }

  // Excel 2007: the page header and footer, and the document's title.
  const QString xlsx = write(Format::Excel, "book.xlsx");
  // Reads the workbook's title and the left sections of the odd-page header and footer with
  // openpyxl, one per line.
  const QString props =
      run("/usr/bin/python3",
          {"-c",
           "import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); ws=wb.active;"
           "print(wb.properties.title); print(ws.oddHeader.left.text); print(ws.oddFooter.left.text)",
           xlsx});
  EXPECT_EQ(props, options.title + "\n" + options.header + "\n" + options.footer + "\n");
}

// Appends three suppliers, then exports only records 3 and 1: they come back in that order, after
// the row of 18 field names.
TEST_F(Exporting, OnlyTheTickedRowsInTickOrder) {
  const QString folder = dir.filePath("data/");
  schema::buildDataFolder(folder);
  {
    auto t = directory::openShared(folder, "supplier");
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      xbase::Row r(*t);
      r.setText(t->requireField("SUPPL_NAME"), QString::fromLatin1(name));
      r.setText(t->requireField("ADRESS"), QStringLiteral("1 Rue"));
      t->append(r);
    }
  }
  auto cols = exportColumns(Kind::Suppliers);
  TableSource source(folder, "supplier", cols, {3, 1});
  EXPECT_EQ(source.rowCount(), 2);
  const QString path = dir.filePath("ticked.sql");
  auto writer = coreWriter(Format::Sql);
  ASSERT_TRUE(exportTo(*writer, source, options, path).ok());
  const Rows got = peer("sql", path);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].size(), 18u);
  EXPECT_EQ(got[1][0], "Gamma");
  EXPECT_EQ(got[2][0], "Alpha");
  // got[2][2] is ADRESS, the third supplier column.
  EXPECT_EQ(got[2][2], "1 Rue");
}

// 70000 rows overflow one .xls sheet. The first sheet holds the titles and 65535 rows, the second
// holds the titles again and the remaining 4465 rows, so the sheets have 65536 and 4466 rows.
TEST_F(Exporting, SeventyThousandRowsGoToTwoXlsSheets) {
  Rows rows;
  for (int i = 1; i <= 70000; ++i) rows.push_back({QStringLiteral("Supplier %1").arg(i), QString::number(i)});
  const QString path = write(Format::Xls, "big.xls", rows);
  const QString sheets =
      run("/usr/bin/python3", {"-c",
                               "import xlrd,sys; wb=xlrd.open_workbook(sys.argv[1]);"
                               "print([(s.name,s.nrows,s.cell_value(s.nrows-1,0)) for s in wb.sheets()])",
                               path});
  EXPECT_EQ(sheets, "[('supplier', 65536, 'Supplier 65535'), ('supplier (2)', 4466, 'Supplier 70000')]\n");
  const auto ours = readWorkbook(path);
  ASSERT_TRUE(ours.ok()) << ours.message().toStdString();
  ASSERT_EQ(ours->sheets.size(), 2u);
  EXPECT_EQ(ours->sheets[1].cell(0, 0), "Supplier");  // each sheet starts with the titles
  // Cell (1, 1) of the second sheet is the zip code of the first row it carries, row 65536.
  EXPECT_EQ(ours->sheets[1].cell(1, 1), "65536");
}

// 2000 rows go out with a callback that says stop at 1000. The callback is called at 500 and 1000,
// the export is cancelled, and the folder holds no file, hidden temporary ones included.
TEST_F(Exporting, AFailureOrACancelLeavesNoFileAndSaysWhy) {
  auto writer = coreWriter(Format::Excel);
  Rows rows(2000, {QStringLiteral("x"), QStringLiteral("1")});
  MemorySource source(columns(), rows);
  qint64 seen = 0;
  options.progress = [&](qint64 n) {
    seen = n;
    return n < 1000;
  };
  const QString path = dir.filePath("cancelled.xlsx");
  auto r = exportTo(*writer, source, options, path);
  EXPECT_EQ(r.message(), kCancelledMessage);
  EXPECT_EQ(seen, 1000);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

  options.progress = {};
  // A missing folder is reported by exportTo's own check, before any temporary file is made.
  r = exportTo(*writer, source, options, dir.filePath("missing/list.xlsx"));
  EXPECT_TRUE(r.message().startsWith("The file \"list.xlsx\" was not written:\r\nthe folder "))
      << r.message().toStdString();
  // A directory at the target lets the writer succeed but makes the rename fail; the temporary
  // file must still be gone afterwards.
  QDir(dir.path()).mkdir("taken.dbf");  // a folder where the file should go
  r = exportTo(*coreWriter(Format::Dbase), source, options, dir.filePath("taken.dbf"));
  EXPECT_TRUE(r.message().startsWith("The file \"taken.dbf\" was not written:\r\n"))
      << r.message().toStdString();
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The proposed file name is the export folder, the kind's piece and the date, with no extension.
// The column lists keep their counts and titles, and a list width narrower than the schema field's
// width is widened.
TEST(ExportPlan, NamesTheFileAfterTheKindAndToday) {
  const ExportPlan p = exportPlan(Kind::Suppliers, "/home/x/Velmor/Export", QDate(2005, 3, 14));
  EXPECT_EQ(p.fileName, "/home/x/Velmor/Export/ExportFourn 03 14, 2005");
  EXPECT_EQ(p.header, "Velmorant = Suppliers list : 03 14, 2005");
  EXPECT_EQ(p.footer, "03 14, 2005");
  EXPECT_EQ(p.title, "Exporting the Suppliers of Velmorant");
  EXPECT_EQ(exportPlan(Kind::Clients, "/e", QDate(2005, 3, 14)).fileName, "/e/ExportClient 03 14, 2005");
  EXPECT_EQ(exportPlan(Kind::Companies, "/e", QDate(2005, 3, 14)).header,
            "Velmorant = Customer companies list at 03 14, 2005");
  EXPECT_EQ(exportColumns(Kind::Clients).size(), 21u);
  EXPECT_EQ(exportColumns(Kind::Companies).back().title, "Pager :");
  EXPECT_EQ(exportColumns(Kind::Suppliers).front().width, 40);  // the field's, wider than the list's 30
}

}  // namespace
}  // namespace velm::exchange
