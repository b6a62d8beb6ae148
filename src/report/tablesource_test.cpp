/*
 * Tests the table-backed and dataset-backed report sources and the command-line renderer.
 * writeClients builds a three-record CLIENTS.DBF whose second record is deleted and whose first
 * memo is RTF. One test reads that table directly; another runs velm_reportrender on it as a child
 * process and checks the PDF's text. A third binds a filtered in-memory dataset, first over all
 * its rows and then over its current row. The last checks that a missing template and a missing
 * table are reported, through the dialog service and through prepare's error.
 */
#include "report/tablesource.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "platform/dialogs.h"
#include "testing/testpdf.h"
#include "testing/testutil.h"
#include "xbase/dataset.h"
#include "xbase/table.h"

namespace velm::report {
namespace {

// clients.dbf with a deleted record in the middle and an RTF memo.
void writeClients(const QString& folder) {
  using xbase::FieldDef;
  // The field indexes 0 to 4 used by the setters below follow this order: character, date, numeric
  // with 2 decimals, logical, memo.
  auto t =
      xbase::Table::create(folder + "/CLIENTS.DBF", {FieldDef("L_NAME", 'C', 15), FieldDef("BORN", 'D', 8),
                                                     FieldDef("AMOUNT", 'N', 10, 2),
                                                     FieldDef("STAFF", 'L', 1), FieldDef("NOTE_G", 'M', 4)});
  struct R {
    const char* name;
    QDate born;
    double amount;
    bool staff;
    const char* note;
  } rows[] = {{"Tremblay", QDate(1980, 5, 17), 1234.5, true, "{\\rtf1\\ansi Caf\\'e9 au lait\\par}"},
              {"Deleted", QDate(1990, 1, 1), 1, false, ""},
              {"Gagnon", QDate(), 0, false, "Plain note"}};
  for (const R& r : rows) {
    xbase::Row row(*t);
    row.setText(0, r.name);
    // Gagnon's invalid date leaves BORN unset, and the first test reads it back as an invalid
    // date.
    if (r.born.isValid()) row.setDate(1, r.born);
    row.setNumber(2, r.amount);
    row.setLogical(3, r.staff);
    row.setMemo(4, QByteArray(r.note));
    t->append(row);
  }
  // Record 2 (the "Deleted" row) is flagged after the append. Readers must therefore skip it by
  // its flag, because the record is still in the file.
  t->setDeleted(2, true);
  t->close();
}

TEST(ReportTableSource, ReadsRecordsInPhysicalOrderWithoutDeletedOnes) {
  QTemporaryDir dir;
  writeClients(dir.path());
  TableDataSource s(dir.filePath("CLIENTS.DBF"));
  EXPECT_EQ(s.fieldNames(), QStringList({"L_NAME", "BORN", "AMOUNT", "STAFF", "NOTE_G"}));
  ASSERT_FALSE(s.atEnd());  // the first record is current once opened
  EXPECT_EQ(s.value("l_name"), "Tremblay");
  EXPECT_EQ(s.value("BORN").toDate(), QDate(1980, 5, 17));
  EXPECT_DOUBLE_EQ(s.value("AMOUNT").toDouble(), 1234.5);
  EXPECT_EQ(s.value("STAFF"), true);
  // The memo comes back as its RTF markup, not as rendered text.
  EXPECT_EQ(s.value("NOTE_G").toString(), QString::fromUtf8("{\\rtf1\\ansi Caf\\'e9 au lait\\par}"));
  EXPECT_FALSE(s.value("NOSUCH").isValid());
  // next skips deleted record 2 and lands on record 3, Gagnon.
  ASSERT_TRUE(s.next());
  EXPECT_EQ(s.value("L_NAME"), "Gagnon");
  EXPECT_FALSE(s.value("BORN").toDate().isValid());
  EXPECT_FALSE(s.next());
  EXPECT_TRUE(s.atEnd());
  // first rescans from record 1 after the walk has reached the end.
  EXPECT_TRUE(s.first());
  EXPECT_EQ(s.value("L_NAME"), "Tremblay");
}

TEST(ReportTableSource, RendererPrintsADataFolder) {
  QTemporaryDir dir;
  writeClients(dir.path());
  // lang="FR" drives the expected French output: "17 mai 1980", "1 234,50" and "Oui"/"Non". The
  // summary prints the record count followed by the WHO variable.
  testing::writeFile(dir.filePath("t.frf"), R"(<report name="T" lang="FR">
    <source name="clients"/>
    <data source="clients" height="12">
      <text x="0" y="0" w="40" h="5">[clients."L_NAME"]</text>
      <text x="40" y="0" w="40" h="5">[clients."BORN"|d mmmm yyyy]</text>
      <text x="80" y="0" w="30" h="5">[clients."AMOUNT"|#,##0.00]</text>
      <text x="110" y="0" w="20" h="5">[clients."STAFF"|bool:Oui;Non]</text>
      <rtf x="0" y="5" w="100" h="5">[clients."NOTE_G"]</rtf>
    </data>
    <summary height="5"><text x="0" y="0" w="50" h="5">[COUNT] [WHO]</text></summary>
  </report>)");
  QProcess p;
  // The renderer runs as a separate process from the build tree, with a two-minute limit on the
  // wait.
  p.start(QStringLiteral(VELM_BINARY_DIR) + "/src/report/velm_reportrender",
          {"--template", dir.filePath("t.frf"), "--data-folder", dir.path(), "--out", dir.filePath("o.pdf"),
           "who=clients"});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QString text = testing::pdf::text(dir.filePath("o.pdf"));
  // "Café au lait" checks that the RTF memo is printed as text rather than as markup.
  for (const char* s : {"Tremblay", "17 mai 1980", "1 234,50", "Oui", "Café au lait", "Gagnon", "Non",
                        "Plain note", "2 clients"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains("Deleted"));
}

TEST(ReportDatasetSource, PrintsTheDatasetsRowsInItsOrderOrItsCurrentRow) {
  xbase::MemoryDataset ds({{"NO", 'C', 3}, {"NAME", 'C', 12}, {"AGE", 'N', 3}});
  ds.open();
  for (auto [no, name, age] : {std::tuple{"001", "Roy", 25}, {"002", "Côté", 40}, {"003", "Lavoie", 19}}) {
    ds.append();
    ds.setText("NO", no);
    ds.setText("NAME", QString::fromUtf8(name));
    ds.setNumber("AGE", age);
    ds.post();
  }
  // The filter drops Lavoie (19), so the run over all rows prints 001 and 002, in the dataset's
  // order.
  ds.setFilter("AGE > 20");
  Report report;
  ASSERT_TRUE(report.loadFromData(R"(<report name="D">
    <data source="people" height="5"><text x="0" y="0" w="90" h="5">[people."NO"] [people."NAME"] [people."AGE"]</text></data>
  </report>)",
                                  {}));
  DatasetSource people(ds);
  report.bind("people", &people);
  EXPECT_EQ(report.prepare()[0].text(), QString::fromUtf8("001 Roy 25\n002 Côté 40\n"));

  // first then next makes 002 current. With CurrentOnly only that row prints, and the dataset
  // stays on 002.
  ds.first();
  ds.next();
  report.bind("people", &people, Range::CurrentOnly);
  EXPECT_EQ(report.prepare()[0].text(), QString::fromUtf8("002 Côté 40\n"));
  EXPECT_EQ(ds.text("NO"), "002");
}

TEST(ReportTableSource, MissingTableAndMissingTemplateReachTheDialogsService) {
  QTemporaryDir dir;
  platform::ScriptedDialogs dialogs;
  platform::ScopedDialogs scope(dialogs);
  Report report;
  // The temporary folder is empty. The load failure must reach the scripted dialogs as exactly one
  // Error dialog that names the file.
  EXPECT_FALSE(loadTemplate(report, dir.path(), "ListClient.frf", dialogsError()));
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.shown()[0].kind, platform::DialogKind::Error);
  EXPECT_TRUE(dialogs.shown()[0].text.contains("ListClient.frf"));

  // The source's table defaults to its name, "clients". There is no such .dbf, so the resolver
  // returns null, prepare yields no pages and err names the source.
  testing::writeFile(dir.filePath("t.frf"), R"(<report name="T"><source name="clients"/></report>)");
  ASSERT_TRUE(loadTemplate(report, dir.path(), "t.frf", dialogsError()));
  report.setSourceResolver(dataFolderResolver(dir.path()));
  QString err;
  EXPECT_TRUE(report.prepare(&err).empty());
  EXPECT_TRUE(err.contains("clients"));
}

}  // namespace
}  // namespace velm::report
