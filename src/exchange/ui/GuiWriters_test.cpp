// The PDF export, read back by pdftotext: every value whole.
#include "exchange/ui/GuiWriters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "exchange/Export.h"
#include "testing/testpdf.h"

namespace velm::exchange {
namespace {

// A list as wide as the clients' (18 columns): numbers with their leading
// zeros, ten-digit telephones, postal codes with their blank, names that
// fill their fields, and a note wider than a page.
TEST(PdfExport, EveryValueIsPrintedWholeOverAsManyPagesAsItTakes) {
  std::vector<ExportColumn> columns;
  const char* const titles[] = {"Name",      "First name", "Number", "Title",    "Company", "Company no.",
                                "Address",   "Office",     "City",   "State",    "Country", "Postal code",
                                "Telephone", "Ext.",       "Fax",    "Cellular", "Home",    "E-mail"};
  for (const char* t : titles)
    columns.push_back({QString::fromLatin1(t).toUpper(), QString::fromLatin1(t), 10});
  columns.push_back({"NOTE", "Note", 10});
  std::vector<std::vector<QString>> rows;
  for (int r = 0; r < 40; ++r) {
    QStringList v;
    const QString k = QString::number(r);
    v << "Wolfeschlegelstein-Mwangi" + k << "Jean-Christophe" + k
      << QString("%1").arg(r + 1, 8, 10, QChar('0')) << "Chief Officer of facilities"
      << "Northwind Facilities and Grounds Ltd " + k << QString("%1").arg(r + 10, 8, 10, QChar('0'))
      << "1234 Boulevard Saint-Laurent, suite " + k << "Main office"
      << "Saint-Jean-sur-Richelieu"
      << "Québec"
      << "Canada"
      << "K1A 0B" + k.right(1) << QString::number(6135550000LL + r) << "12345"
      << QString::number(6135559000LL + r) << QString::number(4185550000LL + r)
      << QString::number(8195550000LL + r)
      << "someone.with.a.long.name" + k + "@northwind-facilities.example.com"
      << QString("Note %1: ").arg(r) + QString("a long note about the client, ").repeated(12) + "end " + k;
    rows.emplace_back(v.begin(), v.end());
  }
  MemorySource source(columns, rows);
  QTemporaryDir dir;
  const QString path = dir.filePath("list.pdf");
  ExportOptions o;
  o.title = "Clients";
  o.footer = "End of the list";
  makePdfWriter()->write(source, o, path);
  // The text extracts as the values, letter for letter: "Main office" and
  // "Officer" are found as typed, never with a ligature ("ﬃ") in their place.
  const QString text = testing::pdf::text(path).simplified();
  QStringList missing;
  for (const auto& row : rows)
    for (std::size_t i = 0; i + 1 < row.size(); ++i)
      if (!text.contains(row[i])) missing << row[i];
  EXPECT_TRUE(missing.isEmpty()) << missing.size() << " values not found, as "
                                 << missing.join(" | ").toStdString();
  // The note wraps in a column a page wide: every word of it is there.
  for (const QString& word : rows[7].back().split(' ', Qt::SkipEmptyParts))
    EXPECT_TRUE(text.contains(word)) << word.toStdString();
  EXPECT_TRUE(text.contains("End of the list"));
  for (const char* t : titles) EXPECT_TRUE(text.contains(QString::fromLatin1(t))) << t;
}

}  // namespace
}  // namespace velm::exchange
