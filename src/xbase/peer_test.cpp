// Tables written here read the same in independent readers (python3-dbfread,
// python3-dbf, pgdbf, dbf_dump), and tables python-dbf writes read the same
// here. The readers are Debian packages installed by scripts/install-deps.sh.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/cp1252.h"
#include "testing/testutil.h"
#include "xbase/dump.h"
#include "xbase/table.h"

namespace velm::xbase {
namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QString peersScript() { return velm::testing::sourceDir() + QStringLiteral("/tests/xbase/peers.py"); }

// A peer that fails or outlives two minutes is reported through EXPECT, with its stderr on a
// nonzero exit, and whatever it printed is still returned for comparison.
QByteArray runPeer(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
  const QByteArray err = p.readAllStandardError();
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString() << "\n"
                             << err.toStdString();
  return p.readAllStandardOutput();
}

// Our dump in the order the readers list records: live ones, then deleted
// ones, without "_recno".
QByteArray regrouped(Table& t) {
  std::string dump;
  dumpJsonl(t, [&](const std::string& s) { dump += s; });
  QByteArray live, dead;
  for (const QByteArray& line : QByteArray::fromStdString(dump).split('\n')) {
    if (line.isEmpty()) continue;
    // Drops the first field (everything up to the first comma) and restores the opening brace.
    const QByteArray rest = "{" + line.mid(line.indexOf(',') + 1);
    (rest.startsWith("{\"_deleted\":true") ? dead : live) += rest + '\n';
  }
  // Deleted records follow live ones, each group in dump order.
  return live + dead;
}

// A column of PostgreSQL's COPY text format.
QString unescapeCopy(const QString& col) {
  QString out;
  for (int i = 0; i < col.size(); ++i) {
    if (col[i] == '\\' && i + 1 < col.size()) {
      const QChar c = col[++i];
      // \r, \n and \t are decoded; any other escaped character stands for itself, so a doubled
      // backslash gives one backslash, and a trailing lone backslash is kept as is.
      out += c == 'r' ? QChar('\r') : c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c;
    } else {
      out += col[i];
    }
  }
  return out;
}

struct Sample {
  QString name;
  int memoLength;
  bool deleted;
};

std::vector<Sample> samples() {
  // Memo lengths around the 64-byte block with its 8-byte header; text over
  // every printable cp1252 character.
  std::string printable;
  // Leaves out 0x7F and the byte values cp1252 leaves undefined.
  for (int b = 0x21; b < 0x100; ++b)
    if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) printable.push_back(char(b));
  std::vector<Sample> out;
  int i = 0;
  // Lengths around block edges for 64-byte blocks with the 8-byte prefix: 56, 120 and 504 fill 1,
  // 2 and 8 blocks exactly, and the next length needs one more block. 0 stores no memo.
  for (int len : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 503, 504, 505, 9000}) {
    // A 20-character slice that moves 20 characters per sample and wraps around the printable set.
    const std::string part = printable.substr(std::size_t(i * 20) % printable.size(), 20);
    // Every fourth sample (i = 3, 7, 11) is deleted, so both groups of regrouped() are exercised.
    out.push_back({cp1252::toUnicode(std::string_view(part)), len, i % 4 == 3});
    ++i;
  }
  out.push_back({QStringLiteral(" Autre « ½ » €"), 3, false});
  return out;
}

QString memoText(int len, int seed) {
  QString s;
  const QString alphabet = QStringLiteral("abcdéèàç€«» \r\n\t\"\\ŒœŠšŽž");
  // Steps through the alphabet by 7 from the seed. The alphabet includes CR, LF, tab, quote and
  // backslash, which the readers' escaping must round-trip.
  for (int i = 0; i < len; ++i) s += alphabet[(i * 7 + seed) % alphabet.size()];
  return s;
}

void writeSampleTable(const QString& path, std::uint8_t version) {
  std::vector<FieldDef> fields = {{"NAME", 'C', 40}, {"BORN", 'D', 8}, {"AMOUNT", 'N', 12, 2}, {"OK", 'L', 1}};
  // dBase III tables get no memo field, so column 4 is NOTES only for the other versions.
  if (version != kVersionDbase3) fields.push_back({"NOTES", 'M', 0});
  if (version == kVersionVfp) {
    fields.push_back({"STAMP", 'T', 8});
    fields.push_back({"COUNT", 'I', 4});
    fields.push_back({"PRICE", 'Y', 8});
    fields.push_back({"REAL", 'B', 8});
  }
  CreateOptions co;
  co.version = version;
  auto t = Table::create(path, fields, co);
  int seed = 0;
  for (const Sample& s : samples()) {
    Row r(*t);
    r.setText(0, s.name);
    // Some seeds leave the date, number and logical empty, so empty values are compared too.
    if (seed % 3) r.setDate(1, QDate(1990 + seed, 1 + seed % 12, 1 + seed));
    if (seed % 5) r.setNumber(2, seed * -1234.5 + 0.25);
    if (seed % 2) r.setLogical(3, seed % 4 == 1);
    if (version != kVersionDbase3) r.setMemoText(4, memoText(s.memoLength, seed));
    if (version == kVersionVfp) {
      // The seed becomes the millisecond, so sub-second times are compared.
      if (seed % 3) r.setDateTime(5, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, seed)));
      r.setNumber(6, seed * 1000 - 7);
      r.setNumber(7, seed * 1.2345);
      r.setNumber(8, seed * 0.5);
    }
    r.setDeleted(s.deleted);
    t->append(r);
    ++seed;
  }
}

struct Version {
  std::uint8_t byte;
  const char* name;
};
const Version kVersions[] = {{kVersionVfp, "vfp"}, {kVersionFox2Memo, "fp"}, {kVersionDbase3, "db3"}};

TEST(Peers, PythonReadersReadOurTablesAlike) {
  QTemporaryDir dir;
  for (const Version& v : kVersions) {
    SCOPED_TRACE(v.name);
    const QString path = dir.filePath(QStringLiteral("ours_%1.dbf").arg(v.name));
    writeSampleTable(path, v.byte);
    auto t = Table::open(path);
    const QByteArray ours = regrouped(*t);
    // Both readers must print exactly our regrouped dump.
    EXPECT_EQ(runPeer(kPython, {peersScript(), "read-dbfread", path}).toStdString(), ours.toStdString());
    EXPECT_EQ(runPeer(kPython, {peersScript(), "read-dbf", path}).toStdString(), ours.toStdString());
  }
}

TEST(Peers, TablesWrittenByPythonDbfReadAlikeHere) {
  QTemporaryDir dir;
  for (const Version& v : kVersions) {
    SCOPED_TRACE(v.name);
    const QString path = dir.filePath(QStringLiteral("theirs_%1.dbf").arg(v.name));
    runPeer(kPython, {peersScript(), "write-dbf", path, v.name});
    auto t = Table::open(path);
    // Only the vfp variant must be detected as the VFP version.
    EXPECT_EQ(t->version() == kVersionVfp, v.byte == kVersionVfp);
    EXPECT_EQ(regrouped(*t).toStdString(), runPeer(kPython, {peersScript(), "read-dbf", path}).toStdString());
  }
}

// pgdbf and dbf_dump: the character and memo columns of live records.
TEST(Peers, PgdbfAndDbfDumpReadOurTextAndMemos) {
  QTemporaryDir dir;
  // Only the two versions with a memo field.
  for (const Version& v : {kVersions[0], kVersions[1]}) {
    SCOPED_TRACE(v.name);
    const QString path = dir.filePath(QStringLiteral("pg_%1.dbf").arg(v.name));
    writeSampleTable(path, v.byte);
    auto t = Table::open(path);
    QStringList expected;
    for (Scanner s(*t); s.next();) {
      if (s.view().deleted()) continue;
      expected << s.view().text(0) + QLatin1Char('|') + s.view().memoText(4);
    }

    // The memo file sits beside the table, with ".dbf" replaced by ".fpt".
    const QString memo = path.left(path.size() - 4) + QStringLiteral(".fpt");
    const QString sql = QString::fromUtf8(runPeer("pgdbf", {"-m", memo, "-s", "cp1252", "-P", path}));
    QStringList pg;
    bool inCopy = false;
    for (const QString& line : sql.split('\n')) {
      // Only rows between "\COPY" and "\." are data. Columns 0 and 4 are NAME and NOTES.
      if (line.startsWith("\\COPY")) inCopy = true;
      else if (line == "\\.") inCopy = false;
      else if (inCopy) {
        const QStringList cols = line.split('\t');
        pg << unescapeCopy(cols.value(0)) + QLatin1Char('|') + unescapeCopy(cols.value(4));
      }
    }
    EXPECT_EQ(pg.join("\n").toStdString(), expected.join("\n").toStdString());

    // Unit and record separators are used as delimiters, so memo text holding tabs or line breaks
    // does not split a record.
    const QByteArray dumped =
        runPeer("dbf_dump", {"--fs", "\x1f", "--rs", "\x1e", "--fields", "NAME,NOTES", path});
    QStringList dd;
    for (const QByteArray& rec : dumped.split('\x1e')) {
      if (rec.isEmpty()) continue;
      const QList<QByteArray> cols = rec.split('\x1f');
      dd << cp1252::toUnicode(cols.value(0)) + QLatin1Char('|') + cp1252::toUnicode(cols.value(1));
    }
    EXPECT_EQ(dd.join("\n").toStdString(), expected.join("\n").toStdString());
  }
}

}  // namespace
}  // namespace velm::xbase
