#include "rezuzezov/RequestImport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/richtext.h"
#include "schema/datafolder.h"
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

TEST_F(RequestImportTest, NoFileImportsNothing) {
  EXPECT_EQ(importRequestFile(folder()).imported, 0);
  EXPECT_TRUE(rows().isEmpty());
}

}  // namespace
}  // namespace velm::rezuzezov
