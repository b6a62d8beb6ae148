#include "rezuzezov/RequestImport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "platform/richtext.h"
#include "schema/datafolder.h"
#include "schema/receipt.h"
#include "testing/CutRuns.h"
#include "testing/testutil.h"
#include "xbase/table.h"

namespace velm::rezuzezov {
namespace {

class RequestImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.path() + "/";
    schema::buildDataFolder(folder_);
  }
  QString folder() const { return folder_; }
  // Every Import row: field name -> stored text.
  QList<QMap<QString, QString>> rows() const {
    QList<QMap<QString, QString>> out;
    auto t = xbase::Table::open(schema::fileIn(folder_, "Import.dbf"));
    xbase::Row r(*t);
    for (std::uint32_t n = 1; n <= t->recordCount(); ++n) {
      t->readRecord(n, r);
      QMap<QString, QString> row;
      for (int f = 0; f < t->fieldCount(); ++f) {
        const QString name = QString::fromStdString(t->field(f).name);
        row[name] = t->field(f).type == 'M' ? r.memoText(f) : r.text(f).trimmed();
      }
      out << row;
    }
    return out;
  }
  QTemporaryDir dir_;
  QString folder_;
};

QByteArray line(const QString& date, const QString& code, const QString& last,
                const QString& descript = "d") {
  QStringList f = {date, code, last, "F", "T", "C",     "A",   "O",     "Ci",
                   "E",  "Co", "CP", "P", "X", "e@x.y", "Obj", descript};
  for (QString& s : f) s = u'"' + s + u'"';
  return f.join(u'|').toUtf8();
}

TEST_F(RequestImportTest, GoodLinesImportedBadOnesSetAsideBlankOnesSkipped) {
  testing::writeFile(requestFilePath(folder()), line("2026-12-01 10:00", "A01", "One") + "\r\n\r\n" +
                                                    line("2026-12-01 10:00", "ZZZ", "Two") + "\n" +
                                                    line("2026-12-01 10:01", "a01", "Three") + "\r\n");
  const ImportCount c = importRequestFile(folder());
  EXPECT_EQ(c.imported, 2);
  EXPECT_EQ(c.rejected, 1);
  const auto r = rows();
  ASSERT_EQ(r.size(), 2);
  EXPECT_EQ(r[0]["L_NAME"], "One");
  EXPECT_EQ(r[0]["DATE"], "2026-12-01 10:00");
  EXPECT_EQ(r[1]["L_NAME"], "Three");
  EXPECT_EQ(r[1]["CODE_SERV"], "A01");
  EXPECT_FALSE(QFile::exists(requestFilePath(folder())));
  const QByteArray rejected = testing::readFile(rejectedFilePath(folder()));
  EXPECT_TRUE(rejected.contains("service code \"ZZZ\" is not a service"));
  EXPECT_TRUE(rejected.contains(line("2026-12-01 10:00", "ZZZ", "Two")));
}

TEST_F(RequestImportTest, FieldsToCp1252WithoutControlsCutToWidths) {
  const QString longName = QString(30, u'N');
  testing::writeFile(requestFilePath(folder()),
                     line("2026-12-01 10:00", "A01", longName, QStringLiteral("Café\t€ ✓ fin")) + "\r\n");
  const ImportCount c = importRequestFile(folder());
  EXPECT_EQ(c.imported, 1);
  EXPECT_EQ(c.keptWhole, 1);
  const auto r = rows();
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0]["L_NAME"], QString(15, u'N'));
  // The memo keeps every character: RTF, since Windows-1252 has no check
  // mark; the tab is a blank, as in every text that arrives.
  EXPECT_EQ(r[0]["DESCRIPT"], QString::fromLatin1(platform::plainTextAsRtf(QStringLiteral("Café € ✓ fin"))));
  EXPECT_EQ(r[0]["CLIENT_NUM"], "");
  const QByteArray kept = testing::readFile(rejectedFilePath(folder()));
  EXPECT_TRUE(kept.contains("imported, but not whole: field 3 (L_NAME) cut to 15 characters")) << kept.data();
  EXPECT_TRUE(kept.contains(line("2026-12-01 10:00", "A01", longName, QStringLiteral("Café € ✓ fin"))));
}

// Names in scripts Windows-1252 lacks: the row holds "?" for them, and the
// line as received is kept before the row is written; a description keeps
// every character, and one that merely looks like RTF stays that text.
TEST_F(RequestImportTest, TextTheTablesLackIsKeptWhole) {
  const QString greek = QStringLiteral("Η πόρτα δεν κλείνει \U0001F6AA");
  const QByteArray sent = line("2026-12-01 10:00", "A01", QStringLiteral("Γεωργίου"), greek);
  const QByteArray plain = line("2026-12-01 10:01", "A01", "Plain", "{\\rtf1 not rich}");
  testing::writeFile(requestFilePath(folder()), sent + "\r\n" + plain + "\r\n");
  const ImportCount c = importRequestFile(folder());
  EXPECT_EQ(c.imported, 2);
  EXPECT_EQ(c.rejected, 0);
  EXPECT_EQ(c.keptWhole, 1);
  const auto r = rows();
  ASSERT_EQ(r.size(), 2);
  EXPECT_EQ(r[0]["L_NAME"], "????????");
  EXPECT_EQ(r[0]["DESCRIPT"], QString::fromLatin1(platform::plainTextAsRtf(greek)));
  EXPECT_EQ(r[1]["DESCRIPT"],
            QString::fromLatin1(platform::plainTextAsRtf(QStringLiteral("{\\rtf1 not rich}"))));
  const QByteArray kept = testing::readFile(rejectedFilePath(folder()));
  EXPECT_TRUE(kept.contains("field 3 (L_NAME) holds characters Windows-1252 lacks")) << kept.data();
  EXPECT_TRUE(kept.contains("\r\n" + sent + "\r\n"));
  EXPECT_FALSE(kept.contains("Plain"));
}

TEST_F(RequestImportTest, AnOlderProgramsCp1252FileReads) {
  QByteArray cp1252 = line("2026-12-01 10:00", "A01", QStringLiteral("René")) + "\r\n";
  testing::writeFile(requestFilePath(folder()), cp1252.replace("\xc3\xa9", "\xe9"));
  ASSERT_EQ(importRequestFile(folder()).imported, 1);
  EXPECT_EQ(rows()[0]["L_NAME"], QStringLiteral("René"));
}

TEST_F(RequestImportTest, AnImportCutShortGoesOnWhereItStopped) {
  const QByteArray first = line("2026-12-01 10:00", "A01", "One") + "\r\n";
  testing::writeFile(requestFilePath(folder()), first + line("2026-12-01 10:00", "A01", "Two") + "\r\n");
  // The first line went in before the stop.
  testing::writeFile(requestFilePath(folder()) + ".pos",
                     QByteArray::number(first.size()).rightJustified(20, ' '));
  ASSERT_EQ(importRequestFile(folder()).imported, 1);
  const auto r = rows();
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0]["L_NAME"], "Two");
  EXPECT_FALSE(QFile::exists(requestFilePath(folder()) + ".pos"));
}

// A line of a mail's body that looks like the marker naming a mail gives
// the lines after it no other mail's receipts.
TEST_F(RequestImportTest, ASendersLineNeverReadsAsAMarker) {
  RequestFileWriter writer(folder());
  QString error;
  ASSERT_TRUE(writer.open(&error)) << error.toStdString();
  ASSERT_TRUE(writer.writeLines(
      "uid:U1", {"#mail uid:U0", QString::fromUtf8(line("2026-12-01 10:00", "A01", "Forged"))}, &error));
  ASSERT_TRUE(writer.commit(&error)) << error.toStdString();
  const ImportCount c = importRequestFile(folder());
  EXPECT_EQ(c.imported, 1);
  EXPECT_EQ(c.rejected, 1);
  EXPECT_EQ(rows().value(0)["ORDER"], QString::fromLatin1(schema::lineReceipt("uid:U1", 2)));
}

// Two mails: their lines, each after the marker naming its mail, a blank
// line and a line that is no request among them.
QByteArray twoMails(int linesEach) {
  QByteArray text;
  for (int m = 0; m < 2; ++m) {
    text += QByteArray(kMailMarker) + mailKey("UID" + QByteArray::number(m), "<m@x>", "h") + "\r\n";
    for (int i = 0; i < linesEach; ++i) {
      if (i == 3) text += "\r\n";
      if (i == 5) text += "\"not a request\"\r\n";
      text += line("2026-12-01 10:00", "A01", QStringLiteral("M%1L%2").arg(m).arg(i)) + "\r\n";
    }
  }
  return text;
}

// Each line's receipt is its mail's key and its line number, counted from
// the mail's first line whatever position the import resumes at; a line
// whose receipt Import holds is not imported again. Lines before any mail's
// marker (an older program's file) are known by the file's content.
TEST_F(RequestImportTest, AReceiptKeepsALineReadAgainOut) {
  const QByteArray text = twoMails(8);
  testing::writeFile(requestFilePath(folder()), text);
  // Stopped after the first mail's fourth line: the rest imported from there.
  const qsizetype fourth = text.indexOf(line("2026-12-01 10:00", "A01", "M0L4"));
  testing::writeFile(requestFilePath(folder()) + ".pos", QByteArray::number(fourth).rightJustified(20, ' '));
  EXPECT_EQ(importRequestFile(folder()).imported, 12);
  // The whole file again, as a check that read the mails again would write it.
  testing::writeFile(requestFilePath(folder()), line("2026-12-01 10:00", "A01", "Old") + "\r\n" + text);
  EXPECT_EQ(importRequestFile(folder()).imported, 4 + 0 + 1);  // the four lines before the stop, and "Old"
  std::map<QString, QString> receiptOf;
  for (const auto& r : rows())
    EXPECT_TRUE(receiptOf.emplace(r["L_NAME"], r["ORDER"]).second) << r["L_NAME"].toStdString();
  ASSERT_EQ(receiptOf.size(), 17u);
  const QByteArray again = line("2026-12-01 10:00", "A01", "Old") + "\r\n" + text;
  EXPECT_EQ(receiptOf.at("Old"), QString::fromLatin1(schema::lineReceipt(fileKey(again), 1)));
  // Line 6 of the first mail: the blank line counts, the marker does not.
  EXPECT_EQ(receiptOf.at("M0L4"), QString::fromLatin1(schema::lineReceipt(mailKey("UID0", "", ""), 6)));
  EXPECT_EQ(receiptOf.at("M1L7"), QString::fromLatin1(schema::lineReceipt("uid:UID1", 10)));
  EXPECT_EQ(mailKey("", "<m@x>", "h"), "mid:<m@x> body:h");
  EXPECT_EQ(mailKey("", "", "h"), "body:h");
}

// A row the transfer took is deleted from Import once its request is made,
// and keeps its line out all the same: a check cut before request.txt was
// removed, run again after a director transferred the rows, brings no
// request twice.
TEST_F(RequestImportTest, ALineWhoseRowWasTransferredIsNotImportedAgain) {
  const QByteArray text = twoMails(3);
  testing::writeFile(requestFilePath(folder()), text);
  ASSERT_EQ(importRequestFile(folder()).imported, 6);
  {
    auto t = xbase::Table::open(schema::fileIn(folder(), "Import.dbf"));
    for (std::uint32_t n = 1; n <= t->recordCount(); ++n) t->setDeleted(n, true);
  }
  testing::writeFile(requestFilePath(folder()), text);
  EXPECT_EQ(importRequestFile(folder()).imported, 0);
  EXPECT_EQ(rows().size(), 6);
}

// Fifty lines as an older program wrote them: no marker naming a mail.
QByteArray unmarkedLines() {
  QByteArray text;
  for (int i = 0; i < 50; ++i) text += line("2026-12-01 10:00", "A01", QStringLiteral("L%1").arg(i)) + "\r\n";
  return text;
}

// The files a cut import leaves to the next run: twoMails(25), whose lines
// carry their mails' receipts, and one whose lines carry none of their own.
const std::pair<const char*, QByteArray (*)()> kCutFiles[] = {
    {"marked", [] { return twoMails(25); }},
    {"without markers", unmarkedLines},
};

// The next import of a folder whose import of one of kCutFiles was cut
// short: every line of the file in Import once, and the file gone.
void expectEachLineOnceAfterTheNextRun(const QString& next, const std::string& cut) {
  ASSERT_NO_THROW(importRequestFile(next)) << cut;
  EXPECT_FALSE(QFile::exists(requestFilePath(next))) << cut;
  std::map<QString, int> times;
  auto t = xbase::Table::open(schema::fileIn(next, "Import.dbf"));
  for (xbase::Scanner s(*t); s.next();)
    if (!s.view().deleted()) ++times[s.view().text(t->requireField("L_NAME")).trimmed()];
  EXPECT_EQ(times.size(), 50u) << cut;
  for (const auto& [name, n] : times) EXPECT_EQ(n, 1) << cut << ": " << name.toStdString();
}

// The import of request.txt cut at every sync and before random writes, by
// a power cut (nothing, some or all of what was not synced kept, the last
// write torn) or a kill.
// Batches of four lines, so that the cuts fall between and inside them.
TEST_F(RequestImportTest, EveryCutLeavesEachLineOnceAfterTheNextRun) {
  const testing::BatchesEvery batches(4);
  for (const auto& [name, file] : kCutFiles) {
    SCOPED_TRACE(name);
    const auto cutDir = testing::cutRunFolder();
    const QString work = cutDir->path() + "/work", state = cutDir->path() + "/state";
    schema::buildDataFolder(work + "/");
    testing::writeFile(requestFilePath(work), file());
    testing::CutRunOptions options;
    options.cutWritesOneIn = 10;
    options.oneWayAPoint = true;
    const auto count = testing::cutAndRunAgain(
        work, state, options, [&] { importRequestFile(work); }, expectEachLineOnceAfterTheNextRun);
    std::printf("%s: cut points %d, crash states run again %d\n", name, count.points, count.states);
    EXPECT_GT(count.points, 50);
    EXPECT_GT(count.states, 50 / testing::kSanitizedSparser);
  }
}

// The same import killed (kill -9) at random writes, syncs, renames and
// removals of a child process.
TEST_F(RequestImportTest, EveryKillLeavesEachLineOnceAfterTheNextRun) {
  for (const auto& [name, file] : kCutFiles) {
    SCOPED_TRACE(name);
    const auto killDir = testing::cutRunFolder();
    const QString work = killDir->path() + "/work";
    schema::buildDataFolder(work + "/");
    testing::writeFile(requestFilePath(work), file());
    const int killed = testing::killAndRunAgain(
        work, killDir->path() + "/run", 20, 5, [](const QString& f) { importRequestFile(f); },
        expectEachLineOnceAfterTheNextRun);
    EXPECT_GT(killed, 0);
  }
}

TEST_F(RequestImportTest, NoFileImportsNothing) {
  EXPECT_EQ(importRequestFile(folder()).imported, 0);
  EXPECT_TRUE(rows().isEmpty());
}

}  // namespace
}  // namespace velm::rezuzezov
