// The line matching of lookups held to a brute-force filter: over generated
// names with blanks, digits, accents, apostrophes and hyphens, cut to their
// fields' widths, every text typed (a line's start in any case, without its
// accents, a space after the whole last name, or anything) finds through the
// index exactly the rows whose whole line starts with it, in the list's
// order, forward and backward, as the rows read one by one say.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>
#include <vector>

#include "widgets/datagrid.h"
#include "widgets/linematch.h"
#include "xbase/cdx_index.h"
#include "xbase/dataset.h"
#include "xbase/tag_ordering.h"

using namespace velm;

namespace {

// The model's fold: letters and digits only, accents dropped, upper case.
QString modelFold(const QString& text) {
  QString out;
  for (const QChar c : text) {
    const QString plain = c.decomposition().isEmpty() ? QString(c) : c.decomposition().left(1);
    for (const QChar p : plain)
      if (p.isLetterOrNumber()) out += p.toUpper();
  }
  return out;
}

QString plainOf(const QString& text) {
  QString out;
  for (const QChar c : text) out += c.decomposition().isEmpty() ? QString(c) : c.decomposition().left(1);
  return out;
}

struct Names {
  QTemporaryDir dir;
  xbase::Dataset ds;
  widgets::DataLink link{&ds};
  widgets::DatasetModel model{&link, {{"L_NAME", "Name", 10}, {"F_NAME", "First", 8}, {"COMPANY", "Company", 10}}};
  std::vector<QString> lines;  // by record number - 1

  explicit Names(int n, std::mt19937& rng) {
    const QString path = dir.filePath("names.dbf");
    auto t = xbase::Table::create(path, {xbase::FieldDef("L_NAME", 'C', 10), xbase::FieldDef("F_NAME", 'C', 8),
                                         xbase::FieldDef("COMPANY", 'C', 10)});
    const QStringList pieces = {"ro",  "Roy", "cô",  "té", "O'", "neil", "-",   " ",  "Saint", "é",  "É", "1",
                                "23",  "ga",  "gné", "ü",  "Å",  "ñ",   "Bel", "an",   "ger",  "  ", "7", "z"};
    const auto word = [&](int maxPieces) {
      QString w;
      const int k = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxPieces));
      for (int i = 0; i < k; ++i) w += pieces[static_cast<int>(rng() % static_cast<unsigned>(pieces.size()))];
      return w;
    };
    xbase::Row r(*t);
    for (int i = 0; i < n; ++i) {
      r.clear();
      r.setText(t->requireField("L_NAME"), word(4));
      r.setText(t->requireField("F_NAME"), word(3));
      r.setText(t->requireField("COMPANY"), word(3));
      t->append(r);
    }
    xbase::StructuralIndex::create(*t, {{"NP", "UPPER(L_NAME+F_NAME)", "", false, false}});
    t->close();
    ds.setDatabasePath(dir.path());
    ds.setTableName(QStringLiteral("names"));
    ds.open();
    ds.setIndexTag(QStringLiteral("NP"));
    model.reload();
    for (std::uint32_t recno = 1; recno <= ds.table().recordCount(); ++recno) {
      xbase::Row row(ds.table());
      ds.table().readRecord(recno, row);
      lines.push_back(model.lineOf(row));
    }
  }

  // The records in the list's order, one by one.
  std::vector<std::uint32_t> inOrder() {
    auto order = xbase::TagOrdering::over(ds.table(), QStringLiteral("NP"));
    std::vector<std::uint32_t> out;
    for (std::uint32_t recno = order->first(); recno; recno = order->next()) out.push_back(recno);
    return out;
  }
};

TEST(LineMatch, FindsThroughTheIndexExactlyTheRowsABruteForceFilterFinds) {
  std::mt19937 rng(55);
  Names names(600, rng);
  const std::vector<std::uint32_t> order = names.inOrder();
  ASSERT_EQ(order.size(), 600u);
  ASSERT_TRUE(widgets::lineKey(names.ds, names.model.lineFields()).tag) << "the typed line is not sought";

  std::vector<QString> typed = {"", " ", "'", "-", "zzzzzz", "Roy ", "roy", "O'N", "oneil", "saint pierre", "cote",
                                "Côté", "É", "e", "1", "23 ", "Bélanger"};
  for (int i = 0; i < 400; ++i) {
    const QString& line = names.lines[rng() % names.lines.size()];
    const QString start = line.left(1 + static_cast<int>(rng() % static_cast<unsigned>(line.size())));
    switch (i % 5) {
      case 0: typed.push_back(start); break;
      case 1: typed.push_back(start.toLower()); break;
      case 2: typed.push_back(plainOf(start).toUpper()); break;
      // The whole last name, then a space, as people type it.
      case 3: typed.push_back(line.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ')); break;
      default: typed.push_back(start + QStringLiteral("-x"));
    }
  }
  for (const QString& text : typed) {
    SCOPED_TRACE(text.toStdString());
    const QString want = modelFold(text);
    std::vector<std::uint32_t> expected;
    if (!want.isEmpty())
      for (const std::uint32_t recno : order)
        if (modelFold(names.lines[recno - 1]).startsWith(want)) expected.push_back(recno);
    EXPECT_EQ(names.model.matchLine(text, 100000), expected);

    // The index's own walk, both ways: the entries that may start the line,
    // of which the caller keeps those whose whole line does.
    const QByteArray folded = widgets::matchFold(text);
    if (folded.isEmpty()) continue;
    const widgets::LineKey key = widgets::lineKey(names.ds, names.model.lineFields());
    widgets::FoldedPrefixOrdering walk(names.ds.table(), *key.tag, folded, key.keyBytes);
    std::vector<std::uint32_t> forward, backward;
    for (std::uint32_t recno = walk.first(); recno; recno = walk.next())
      if (widgets::lineStartsWith(names.lines[recno - 1], folded)) forward.push_back(recno);
    for (std::uint32_t recno = walk.last(); recno; recno = walk.prior())
      if (widgets::lineStartsWith(names.lines[recno - 1], folded)) backward.insert(backward.begin(), recno);
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);

    // The list narrowed to the text lists just them.
    names.model.narrowTo(text);
    while (names.model.canFetchMore({})) names.model.fetchMore({});
    std::vector<std::uint32_t> listed;
    for (int row = 0; row < names.model.rowCount(); ++row) listed.push_back(names.model.recnoAt(row));
    EXPECT_EQ(listed, expected);
  }
}

}  // namespace
