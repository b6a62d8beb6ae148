// The import and export lists over a table: a screen at a time, whatever
// the table's size, and every row when all are ticked.
#include "exchange/ui/TickList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "exchange/ui/Pieces.h"
#include "platform/dialogs.h"
#include "testing/ScatteredTable.h"
#include "testing/WaitsInNoTime.h"
#include "xbase/cdx_index.h"
#include "xbase/share_env.h"

namespace velm::exchange {
namespace {

struct Listed {
  long open = 0, scroll = 0;
  int rows = 0, ticked = 0, rowOfLast = -1;
  QString first;
};

// A list of `n` scattered people opened in a view on a share that counts.
Listed listOf(int n) {
  QTemporaryDir dir;
  testing::writeScatteredPeople(dir.filePath("people.dbf"), n);
  xbase::ShareEnv share;
  xbase::ScopedStandardEnv onShare(&share);
  TickList list;
  list.setColumns({{"NAME", "Name", 20}, {"CITY", "City", 15}}, true);
  QTableView view;
  view.setModel(&list);
  view.resize(600, 400);
  view.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  Listed l;
  QApplication::processEvents();
  share.reset();
  list.setTable(dir.path(), "people", QStringLiteral("NAME"));
  QApplication::processEvents();
  l.open = share.calls();
  l.first = list.data(list.index(0, 1), Qt::DisplayRole).toString();
  share.reset();
  view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  QApplication::processEvents();
  l.scroll = share.calls();
  l.rows = list.rowCount();
  // Ticking all ticks the rows not listed yet too.
  list.tickAll();
  l.ticked = static_cast<int>(list.ticked().size());
  l.rowOfLast = list.rowOfRecno(static_cast<std::uint32_t>(n));
  return l;
}

TEST(TickList, ATableListsAScreenAtATimeAtTheSameCostAtTwoSizes) {
  const Listed small = listOf(2048), large = listOf(20480);
  EXPECT_EQ(small.first, testing::scatteredName(0));
  EXPECT_EQ(large.first, testing::scatteredName(0));
  EXPECT_LT(large.rows, 200);
  EXPECT_GT(small.open, 0);
  // Ten times the rows may cost an index level more, nothing more.
  EXPECT_LE(large.open, small.open + 2) << small.open << " vs " << large.open;
  EXPECT_LE(large.scroll, small.scroll + 2) << small.scroll << " vs " << large.scroll;
  EXPECT_EQ(small.ticked, 2048);
  EXPECT_EQ(large.ticked, 20480);
  EXPECT_GE(large.rowOfLast, 0);
}

// Scrolled down while another station holds the table's index past the
// wait limit: the list says what holds it once the view is done, keeps its
// rows, and the next scroll once the index is free lists the rows after
// them.
TEST(TickList, AScrollRefusedByAHeldIndexIsToldAndReadsOnAfter) {
  QTemporaryDir dir;
  testing::writeScatteredPeople(dir.filePath("people.dbf"), 256);
  platform::ScriptedDialogs dialogs;
  platform::ScopedDialogs told(dialogs);
  testing::WaitsInNoTime waits;
  TickList list;
  list.setColumns({{"NAME", "Name", 20}}, false);
  QTableView view;
  view.setModel(&list);
  view.resize(600, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  list.setTable(dir.path(), "people", QStringLiteral("NAME"));
  QApplication::processEvents();
  const int listed = list.rowCount();
  ASSERT_LT(listed, 256);
  auto other = xbase::Table::open(dir.filePath("people.dbf"));
  xbase::CdxFile& index = xbase::StructuralIndex::of(*other)->file();
  index.lock(true);
  QScrollBar* bar = view.verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.canFetchMore({}); })) << "never ready to read again";
  EXPECT_EQ(dialogs.lastText().toStdString(),
            "The shared table people.dbf is in use by another workstation.\r\n\r\nTry again in a moment.");
  EXPECT_EQ(list.rowCount(), listed);
  index.unlock();
  bar->setValue(bar->maximum() - 1);
  bar->setValue(bar->maximum());
  ASSERT_GT(list.rowCount(), listed);
  EXPECT_EQ(list.data(list.index(listed, 0), Qt::DisplayRole).toString(), testing::scatteredName(listed));
  EXPECT_EQ(dialogs.shown().size(), 1);
}

// Ctrl+End in an import or export list reaches its last row in one press,
// however few of its rows were read.
TEST(TickList, CtrlEndReachesTheLastRowInOnePress) {
  QTemporaryDir dir;
  testing::writeScatteredPeople(dir.filePath("people.dbf"), 700);
  QWidget window;
  TickList list;
  list.setColumns({{"NAME", "Name", 20}}, true);
  QTableView* view = listView(&window, "DBGridImport", QStringLiteral("Rows to import"), &list);
  view->resize(600, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  list.setTable(dir.path(), "people", QStringLiteral("NAME"));
  QApplication::processEvents();
  ASSERT_LT(list.rowCount(), 700);
  view->setFocus();
  view->setCurrentIndex(list.index(0, 1));
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(list.rowCount(), 700);
  EXPECT_EQ(view->currentIndex().row(), 699);
  EXPECT_EQ(list.data(list.index(699, 1), Qt::DisplayRole).toString(), testing::scatteredName(699));
}

}  // namespace
}  // namespace velm::exchange
