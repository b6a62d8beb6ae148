/*
 * Exercises the STRU.TXT reader and writer. It round-trips the whole schema through text and
 * through a file, and checks that comments, CRLF endings and empty items are accepted. It also
 * checks the line number and message that each fault reports.
 */
#include "schema/stru.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace velm::schema {
namespace {

TEST(Stru, WholeSchemaRoundTrips) {
  std::string text = writeStructure(tables());
  std::vector<TableDef> back = parseStructure(text);
  EXPECT_EQ(back, tables());
  // Writing the parsed tables again gives byte-identical text, so a given schema has a single
  // written form.
  EXPECT_EQ(writeStructure(back), text);

  QTemporaryDir dir;
  QString path = dir.filePath("STRU.TXT");
  saveStructureFile(path, tables());
  EXPECT_EQ(loadStructureFile(path), tables());
}

TEST(Stru, ReadsCommentsCrLfAndEmptyItems) {
  std::string text =
      "# made by hand\r\nSTRU\t1\r\n\r\nTABLE\tt1\r\nFIELD\tA\tC\t3\t0\r\nFIELD\tN\tN\t10\t2\r\n"
      "TAG\tBYA\tUPPER(A)\tN > 0\tUD\r\nTAG\tPLAIN\tA\t\t\r\nEND\r\n";
  // The CR before each LF and the blank third line are dropped. The empty FOR and flags items of
  // PLAIN give an empty filter and no flags, while UD sets both flags.
  auto t = parseStructure(text);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].fields[1], (FieldDef{"N", 'N', 10, 2}));
  EXPECT_EQ(t[0].tags[0], (TagDef{"BYA", "UPPER(A)", "N > 0", true, true}));
  EXPECT_EQ(t[0].tags[1], (TagDef{"PLAIN", "A", "", false, false}));
}

TEST(Stru, FaultsNameTheirLine) {
  const std::string head = "STRU\t1\nTABLE\tt\n";
  struct Case {
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      {"", 0, "empty"},
      {"TABLE\tt\n", 1, "must start"},
      {"STRU\t2\n", 1, "version 2"},
      {"STRU\tx\n", 1, "not a number"},
      {head + "FIELD\tA\tC\t0\t0\nEND\n", 3, "1 to 254"},
      {head + "FIELD\tA\tQ\t3\t0\nEND\n", 3, "unknown type"},
      {head + "FIELD\tA\tD\t10\t0\nEND\n", 3, "width must be 8"},
      {head + "FIELD\tA\tN\t5\t5\nEND\n", 3, "decimals"},
      {head + "FIELD\tTOOLONGNAME\tC\t3\t0\nEND\n", 3, "bad field name"},
      {head + "FIELD\tA\tC\t3\t0\nFIELD\ta\tC\t3\t0\nEND\n", 4, "twice"},
      {head + "FIELD\tA\tC\t3\t0\nTAG\tX\tA\t\tDD\nEND\n", 4, "flags"},
      {head + "FIELD\tA\tC\t3\t0\nTAG\tX\t\t\t\nEND\n", 4, "no key"},
      {head + "FIELD\tA\tC\t3\n", 3, "takes 4 items"},
      {head + "END\n", 3, "no field"},
      {head + "FIELD\tA\tC\t3\t0\n", 3, "not closed"},
      {head + "FIELD\tA\tC\t3\t0\nEND\nTABLE\tT\nFIELD\tA\tC\t3\t0\nEND\n", 5, "twice"},
      {"STRU\t1\nFIELD\tA\tC\t3\t0\n", 2, "outside"},
      {head + "INDEX\tA\n", 3, "unknown record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseStructure(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const StruError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(Stru, MissingFileIsAnError) {
  QTemporaryDir dir;
  EXPECT_THROW(loadStructureFile(dir.filePath("none.txt")), StruError);
}

}  // namespace
}  // namespace velm::schema
