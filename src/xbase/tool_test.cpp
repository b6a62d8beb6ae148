// xbasetool as a program: exact output over the fixtures, exit status and a
// one-line message on missing or damaged files.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "testing/testutil.h"
#include "testing/xbasefixture.h"

namespace {

struct Result {
  int exitCode;
  QByteArray out, err;
};

// Runs the built xbasetool with args and waits up to two minutes. A crash or other abnormal exit
// is reported as exit code -1, so it can never pass for a real status.
Result tool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(VELM_BINARY_DIR "/src/xbase/xbasetool"), args);
  EXPECT_TRUE(p.waitForFinished(120000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
}

using velm::testing::xbaseFixture;

TEST(Tool, FieldsDumpAndCopyReproduceTheFixtures) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  QTemporaryDir dir;
  for (const QString& t : {QStringLiteral("requests_vfp"), QStringLiteral("people_fox")}) {
    SCOPED_TRACE(t.toStdString());
    const QByteArray jsonl = velm::testing::readFile(xbaseFixture(t + ".jsonl"));
    const Result fields = tool({"fields", xbaseFixture(t + ".dbf")});
    EXPECT_EQ(fields.exitCode, 0);
    EXPECT_TRUE(fields.out == velm::testing::readFile(xbaseFixture(t + ".fields.txt")));
    EXPECT_TRUE(tool({"dump", xbaseFixture(t + ".dbf")}).out == jsonl);
    // Copy into the temporary directory, so the pack below rewrites the copy and never the
    // fixture.
    const QString copy = dir.filePath(t + ".dbf");
    EXPECT_EQ(tool({"copy", xbaseFixture(t + ".dbf"), copy}).exitCode, 0);
    EXPECT_TRUE(tool({"dump", copy}).out == jsonl);
    EXPECT_EQ(tool({"pack", copy}).exitCode, 0);
    const Result packed = tool({"dump", copy});
    // Pack drops deleted rows, so the packed dump should hold one line per fixture row marked
    // "_deleted":false. For example, 5 rows with 2 deleted leave 3 lines.
    int live = 0;
    for (const QByteArray& line : jsonl.split('\n')) live += line.contains("\"_deleted\":false");
    EXPECT_EQ(packed.out.count('\n'), live);
    EXPECT_FALSE(packed.out.contains("\"_deleted\":true"));
  }
}

TEST(Tool, MissingOrDamagedFilesExitWithOneLine) {
  QTemporaryDir dir;
  // A two-byte file stands in as a damaged table.
  velm::testing::writeFile(dir.filePath("short.dbf"), QByteArray("\x30\x01", 2));
  // Covers a missing file, a damaged file and an unknown command.
  for (const QStringList& args : {QStringList{"dump", dir.filePath("none.dbf")},
                                  QStringList{"fields", dir.filePath("short.dbf")}, QStringList{"bogus", "x"}}) {
    const Result r = tool(args);
    EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
    // Exactly one newline on stderr means a one-line message.
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
  }
}

}  // namespace
