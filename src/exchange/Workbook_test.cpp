/*
 * Tests the import readers: number and column text, SYLK parsing, encoding choice and fault
 * messages, and that .xls and .slk of the same data read alike. Some tests make their files by
 * running ssconvert on a CSV in a temporary directory, others read fixtures under the source tree,
 * and one feeds the BIFF8 reader randomly damaged copies. The readWorkbook tests check the
 * one-message shape: a prefix naming the file, then the reason.
 */
#include "exchange/Workbook.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <random>

#include "exchange/Mapping.h"

namespace velm::exchange {
namespace {

TEST(Workbook, NumbersArePlainDigits) {
  // 1e20 must come out as 21 digits rather than an exponent, and 0.1 as "0.1", not its longer
  // exact expansion.
  const std::pair<double, const char*> cases[] = {
      {12345678, "12345678"},          {0.25, "0.25"}, {-3, "-3"}, {5551234567.0, "5551234567"},
      {1e20, "100000000000000000000"}, {0.1, "0.1"},   {0, "0"},   {1234.5, "1234.5"}};
  for (const auto& [v, want] : cases) EXPECT_EQ(plainNumber(v), want) << v;
}

TEST(Workbook, ColumnsAreLettersOrNumbers) {
  struct Case {
    const char* typed;
    std::optional<int> column;
    bool empty;
  };
  // Letters in any case and surrounding spaces are accepted, as is a 1-based number; blank input
  // sets `empty`, while "0", "A1", "-2" or a non-ASCII letter give no column without being empty.
  const Case cases[] = {{"A", 0, false},
                        {"z", 25, false},
                        {"AA", 26, false},
                        {" ab ", 27, false},
                        {"1", 0, false},
                        {"27", 26, false},
                        {"", std::nullopt, true},
                        {"  ", std::nullopt, true},
                        {"0", std::nullopt, false},
                        {"A1", std::nullopt, false},
                        {"-2", std::nullopt, false},
                        {"é", std::nullopt, false}};
  for (const Case& c : cases) {
    bool empty = false;
    EXPECT_EQ(parseColumn(QString::fromUtf8(c.typed), &empty), c.column) << c.typed;
    EXPECT_EQ(empty, c.empty) << c.typed;
  }
  // Round trips at the letter boundaries: 701 is "ZZ" and 702 is "AAA".
  for (int col : {0, 25, 26, 51, 701, 702}) EXPECT_EQ(parseColumn(columnLetters(col)), col);
  EXPECT_EQ(columnLetters(27), "AB");
}

TEST(Sylk, ReadsCellsEscapesAndPositions) {
  // A C record without Y stays on the current row, and the F record at Y3;X2 moves the position,
  // so "C;KTRUE" lands at row index 2, column index 1.
  const QByteArray file =
      "ID;PWXL;N;E\r\n"
      "P;PGeneral\r\n"
      "F;P0;DG0G10;M320\r\n"
      "B;Y3;X4;D0 0 2 3\r\n"
      "C;Y1;X1;K\"Nom\"\r\n"
      "C;X2;K\"a;;b\"\r\n"                  // ";;" is a semicolon, the row carries on
      "C;X4;K\"q\"t\"\r\n"                  // a quote inside stands for itself
      "C;Y2;X1;K\"\xe9\x80\"\r\n"           // Windows-1252 bytes
      "C;X2;K\"\x1bNBe\x1bNAa\x1bN{\"\r\n"  // ESC N: accent then letter, or one sign
      "C;X3;K12345678\r\n"
      "F;Y3;X2\r\n"  // a format record moves the position too
      "C;KTRUE\r\n"
      "C;X3;K0.25;E(A1)\r\n"
      "E\r\n"
      "C;Y9;X9;K\"after the end\"\r\n";
  const Workbook book = readSylk(file, "clients");
  ASSERT_EQ(book.sheets.size(), 1u);
  const Sheet& s = book.sheets[0];
  EXPECT_EQ(s.name, "clients");
  // Three rows, not nine: the record after E is never read.
  EXPECT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(s.columns, 4);
  // "0.25" carries a formula, E(A1); the stored K value is what the cell reads.
  const QString want[3][4] = {{"Nom", "a;b", "", "q\"t"},
                              {QString::fromUtf8("é€"), QString::fromUtf8("éàß"), "12345678", ""},
                              {"", "True", "0.25", ""}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(s.cell(r, c), want[r][c]) << r << "," << c;
}

// A formula's value is the result stored with it; without one, or with an
// error for one, the cell is no value and says why.
TEST(Sylk, AFormulaGivesItsStoredResultOrSaysWhyNot) {
  // X5's "#hash" is quoted text, so only the unquoted #DIV/0! in X4 counts as an error result.
  const QByteArray file =
      "ID;PWXL;N;E\r\n"
      "C;Y1;X1;K\"Marin\";EUPPER(\"marin\")\r\n"
      "C;X2;K12;E(A2)\r\n"
      "C;X3;E(A1)\r\n"
      "C;X4;K#DIV/0!;E1/0\r\n"
      "C;X5;K\"#hash\"\r\n"
      "E\r\n";
  const Sheet s = readSylk(file, "s").sheets.at(0);
  EXPECT_EQ(s.cell(0, 0), "Marin");
  EXPECT_EQ(s.cell(0, 1), "12");
  EXPECT_EQ(s.cell(0, 2), "");
  EXPECT_EQ(s.unreadableWhy(0, 2), "a formula without a stored result");
  EXPECT_EQ(s.cell(0, 3), "");
  EXPECT_EQ(s.unreadableWhy(0, 3), "a formula whose result is an error (#DIV/0!)");
  EXPECT_EQ(s.cell(0, 4), "#hash");
  EXPECT_EQ(s.unreadableWhy(0, 4), "");
  EXPECT_EQ(s.unreadableWhy(0, 0), "");
}

TEST(Sylk, FaultsNameTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"PK\x03\x04 zipped", "line 1: the file does not begin with an ID record"},
      {"", "line 0: the file is empty"},
      {"ID;P\r\nC;Y1;X1;K1\r\nC;X0;K2\r\nE\r\n", "line 3: \"X0\" is no valid column"},
      {"ID;P\nC;Yx;X1;K1\nE\n", "line 2: \"Yx\" is no valid row"},
      {"ID;P\r\n\r\nC;Y1;X1;K\"open\r\nE\r\n", "line 3: a text value is not closed"},
      {"ID;P\r\nC;Y1;X1;Kabc\r\nE\r\n", "line 2: \"abc\" is neither a number"},
      {"ID;P\r\nZ;Y1\r\nE\r\n", "line 2: \"Z\" is no SYLK record"},
      {"ID;P\r\nC;Y1;X1;K1\r\n", "line 2: the file ends without its end record"},
      {"ID;P\r\nC;Y2000000;X1;K1\r\nE\r\n", "line 2: \"Y2000000\" is no valid row"}};
  for (const auto& [file, want] : cases) {
    try {
      readSylk(QByteArray(file), "x");
      // Reaching here means the reader accepted a faulty file.
      ADD_FAILURE() << "read: " << file;
    } catch (const WorkbookError& e) {
      EXPECT_TRUE(e.text.contains(QString::fromUtf8(want))) << e.text.toStdString();
    }
  }
}

// Runs a peer; false (with its output in the test log) when it fails.
bool runsCleanly(const QString& program, const QStringList& args) {
  QProcess p;
  // Merged channels put stdout and stderr together in the failure log.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  // A two-minute timeout, a crash or a non-zero exit code all count as failure.
  const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!ok) ADD_FAILURE() << program.toStdString() << ": " << p.readAll().toStdString();
  return ok;
}

// Each test gets a fresh temporary directory, which QTemporaryDir removes afterwards.
class Workbooks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const QString& name) const { return dir.filePath(name); }
  void write(const QString& name, const QByteArray& bytes) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir dir;
};

// The same cases, written by another spreadsheet program as .xls and as
// .slk, read alike (its SYLK keeps ASCII only: the accents stay in .xls).
TEST_F(Workbooks, XlsAndSylkOfTheSameCasesReadAlike) {
  // Quoted semicolons, doubled quotes, long digit strings and empty leading cells, the cases that
  // text formats tend to mangle.
  write("cases.csv",
        "Nom,Prénom,Numéro,Courriel\n"
        "Tremblay,Anne,12345678,anne@example.com\n"
        "\"O'Neil; Jr\",\"Ann \"\"Q\"\"\",0.5,\n"
        ",,5551234567,x@y\n");
  ASSERT_TRUE(
      runsCleanly("ssconvert", {"-T", "Gnumeric_Excel:excel_biff8", path("cases.csv"), path("cases.xls")}));
  ASSERT_TRUE(runsCleanly("ssconvert", {"-T", "Gnumeric_sylk:sylk", path("cases.csv"), path("cases.slk")}));
  const auto xls = readWorkbook(path("cases.xls"));
  const auto slk = readWorkbook(path("cases.slk"));
  ASSERT_TRUE(xls.ok()) << xls.message().toStdString();
  ASSERT_TRUE(slk.ok()) << slk.message().toStdString();
  const Sheet& a = xls.value().sheets.at(0);
  const Sheet& b = slk.value().sheets.at(0);
  ASSERT_EQ(a.rows.size(), 4u);
  EXPECT_EQ(a.cell(1, 2), "12345678");
  EXPECT_EQ(a.cell(2, 0), "O'Neil; Jr");
  EXPECT_EQ(a.cell(2, 1), "Ann \"Q\"");
  EXPECT_EQ(a.cell(3, 2), "5551234567");
  EXPECT_EQ(a.cell(0, 1), QString::fromUtf8("Prénom"));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // "Prénom" and "Numéro" carry accents that the SYLK writer does not keep.
      if (r == 0 && (c == 1 || c == 2)) continue;  // accented titles
      EXPECT_EQ(a.cell(r, c), b.cell(r, c)) << r << "," << c;
    }
}

QString fixture(const char* name) {
  // VELM_SOURCE_DIR is a string literal joined to the path at compile time.
  return QStringLiteral(VELM_SOURCE_DIR "/src/exchange/testdata/workbooks/") + QLatin1String(name);
}

// One sheet saved by LibreOffice and by gnumeric (testdata/workbooks/README.md):
// read as typed, its empty text cell included.
TEST(OtherProgramsWorkbooks, ReadAsTyped) {
  // Row 2's empty "Prénom" checks that an empty text cell reads as "".
  const std::vector<std::vector<const char*>> typed{
      {"Nom", "Prénom", "Ville", "Téléphone", "Courriel"},
      {"Lévesque", "", "Montréal", "418 555-0101", "levesque@example.com"},
      {"Côté", "Zoë", "Québec € ; O'Neil", "4185550102", "0.25"},
      {"Roy", "Paul", "", "12345678", "-3"}};
  // gnumeric's SYLK keeps ASCII only: what it wrote as "?" is read as "?".
  auto asciiOnly = [](const QString& s) {
    QString out = s;
    for (QChar& c : out)
      if (c.unicode() > 127) c = u'?';
    return out;
  };
  for (const char* name : {"libreoffice.xls", "gnumeric.xls", "libreoffice.slk", "gnumeric.slk"}) {
    const auto book = readWorkbook(fixture(name));
    ASSERT_TRUE(book.ok()) << name << ": " << book.message().toStdString();
    ASSERT_EQ(book->sheets.size(), 1u) << name;
    const Sheet& sheet = book->sheets[0];
    ASSERT_EQ(sheet.rows.size(), typed.size()) << name;
    for (int r = 0; r < static_cast<int>(typed.size()); ++r)
      for (int c = 0; c < static_cast<int>(typed[0].size()); ++c) {
        QString want = QString::fromUtf8(typed[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        // For gnumeric.slk, every non-ASCII character is expected as '?'.
        if (QByteArray(name) == "gnumeric.slk") want = asciiOnly(want);
        EXPECT_EQ(sheet.cell(r, c), want) << name << " " << columnLetters(c).toStdString() << r + 1;
      }
  }
}

// Our BIFF8 reader reads files from anywhere: a damaged one is a message,
// never a crash or a hang. Bytes flipped and files cut, from both writers'.
TEST(OtherProgramsWorkbooks, DamagedCopiesAreRefusedWithAMessage) {
  // A fixed seed makes the damaged copies the same on every run, so a failure can be reproduced.
  std::mt19937 random(20261214);
  int refused = 0;
  for (const char* name : {"libreoffice.xls", "gnumeric.xls"}) {
    QFile f(fixture(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // The undamaged file must read as one sheet before any damage.
    EXPECT_EQ(readBiff8(whole).sheets.size(), 1u) << name;
    for (int round = 0; round < 1500; ++round) {
      // Every fifth round first cuts the file to a random length; the rest damage the whole file.
      QByteArray copy = round % 5 == 0 ? whole.left(static_cast<qsizetype>(random() % whole.size())) : whole;
      // One to eight bytes are overwritten with random values.
      for (int flips = 1 + static_cast<int>(random() % 8); flips > 0 && !copy.isEmpty(); --flips)
        copy[static_cast<qsizetype>(random() % copy.size())] = static_cast<char>(random());
      try {
        // A copy that still reads is accepted; any exception other than WorkbookError escapes and
        // fails the test.
        readBiff8(copy);
      } catch (const WorkbookError& e) {
        EXPECT_FALSE(e.text.isEmpty());
        ++refused;
      }
    }
  }
  // At least one damaged copy must be refused.
  EXPECT_GT(refused, 0);
}

// A SYLK file says nothing of its encoding: UTF-8 when it reads as UTF-8
// throughout and has bytes above 127, Windows-1252 otherwise.
TEST(Sylk, Utf8WhenTheWholeFileIsValidUtf8) {
  // The third case has \xe9 alone, which is no valid UTF-8, so the whole cell is read as
  // Windows-1252 and \xc3\xa9 becomes "Ã©".
  const struct {
    QByteArray cell;
    const char* read;
  } cases[] = {
      {"L\xc3\xa9vesque \xe2\x82\xac", "Lévesque €"},  // UTF-8
      {"L\xe9vesque \x80", "Lévesque €"},              // Windows-1252
      {"\xc3\xa9t\xe9", "Ã©té"},                       // one byte that is no UTF-8: all Windows-1252
      {"\xc3\xa9 \x1bNBe", "é é"},                     // UTF-8 with an ESC N accent
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    // Each case wraps the cell bytes in a minimal one-cell file.
    const QByteArray file = "ID;PWXL\r\nC;Y1;X1;K\"" + c.cell + "\"\r\nE\r\n";
    const Workbook book = readSylk(file, "x");
    EXPECT_EQ(book.sheets.at(0).cell(0, 0), QString::fromUtf8(c.read)) << c.cell.toStdString();
  }
}

TEST_F(Workbooks, AnUnreadableWorkbookIsOneMessageNamingFileAndFault) {
  write("notes.xls", "just some text, not a workbook\n");
  // "PK" and padding give the start of a zip archive, as an .xlsx has.
  write("new.xls", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'));
  write("cut.slk", "ID;P\r\nC;Y1;X1;K1\r\nC;Y1;X1;K\"open\r\n");
  write("cases.csv", "a,b\n1,2\n");
  ASSERT_TRUE(
      runsCleanly("ssconvert", {"-T", "Gnumeric_Excel:excel_biff7", path("cases.csv"), path("old.xls")}));
  ASSERT_TRUE(
      runsCleanly("ssconvert", {"-T", "Gnumeric_Excel:excel_biff8", path("cases.csv"), path("whole.xls")}));
  {
    QFile f(path("whole.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first 600 bytes of a valid .xls keep its signature, so only the later reading finds it
    // damaged.
    write("damaged.xls", f.read(600));
  }
  write("people.csv", "a,b\n");
  // missing.slk is never written; the message from opening it carries "No such file".
  const std::pair<const char*, const char*> cases[] = {
      {"notes.xls", "it is not an Excel 97-2003 workbook"},
      {"new.xls", "it is an Excel 2007 workbook (.xlsx) named .xls"},
      {"old.xls", "older Excel"},
      {"damaged.xls", "damaged"},
      {"cut.slk", "SYLK fault on line 3"},
      {"people.csv", "only Excel workbooks (.xls) and SYLK files (.slk)"},
      {"missing.slk", "No such file"}};
  for (const auto& [name, want] : cases) {
    const auto r = readWorkbook(path(name));
    ASSERT_FALSE(r.ok()) << name;
    // The prefix is checked exactly, including its "\r\n" line break.
    EXPECT_TRUE(r.message().startsWith(QStringLiteral("The file \"%1\" cannot be read:\r\n").arg(name)))
        << r.message().toStdString();
    EXPECT_TRUE(r.message().contains(QString::fromUtf8(want))) << name << ": " << r.message().toStdString();
  }
}

}  // namespace
}  // namespace velm::exchange
