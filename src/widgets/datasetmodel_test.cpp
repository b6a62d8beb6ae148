// Grids and lookups over a table on a share: what opening, searching and
// scrolling them costs in calls on the data folder must not grow with the
// table, and what they show must stay the rows of the dataset, in its order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <iostream>

#include "platform/dialogs.h"
#include "testing/ModelContract.h"
#include "testing/ScatteredTable.h"
#include "widgets/datagrid.h"
#include "xbase/share_env.h"

using namespace velm::widgets;
using velm::xbase::FieldDef;

namespace {

const auto nameOf = velm::testing::scatteredName;
const auto numberOf = velm::testing::scatteredNumber;

// The scattered people of testing/ScatteredTable.h, on a share that counts.
struct People {
  QTemporaryDir dir;
  velm::xbase::ShareEnv share;
  velm::xbase::Dataset ds;
  // `fromHighest`: ordered by tag NUMD, the numbers from the highest.
  explicit People(int n, bool fromHighest = false) {
    EXPECT_EQ(n % 64, 0);
    velm::testing::writeScatteredPeople(dir.filePath("people.dbf"), n);
    if (fromHighest) {
      velm::xbase::OpenOptions alone;
      alone.exclusive = true;
      auto t = velm::xbase::Table::open(dir.filePath("people.dbf"), alone);
      velm::xbase::StructuralIndex::create(*t, {{"NAME", "UPPER(NAME)", "", false, false},
                                                {"NUM", "NUM", "", false, false},
                                                {"NUMD", "NUM", "", false, true}});
    }
    ds.setDatabasePath(dir.path());
    ds.setTableName(QStringLiteral("people"));
    velm::xbase::OpenOptions o;
    o.env = &share;
    ds.setOpenOptions(o);
    ds.open();
    ds.setIndexTag(fromHighest ? QStringLiteral("NUMD") : QStringLiteral("NAME"));
  }
  // The calls `step` makes on the share, once the events it posts have run.
  template <class Step>
  long callsOf(Step&& step) {
    QApplication::processEvents();
    share.reset();
    step();
    QApplication::processEvents();
    return share.calls();
  }
};

struct Screen {
  velm::platform::ScriptedDialogs dialogs;
  velm::platform::ScopedDialogs scope{dialogs};
  QWidget window;
  Screen() {
    new QVBoxLayout(&window);
    window.resize(640, 480);
  }
  void show() {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

// A shown window with a grid over `n` people, its link not yet set.
struct ShownGrid {
  People p;
  Screen s;
  DataLink* link;
  DataGrid* grid;
  explicit ShownGrid(int n) : p(n), link(new DataLink(&p.ds, &s.window)), grid(new DataGrid(&s.window)) {
    s.window.layout()->addWidget(grid);
    s.show();
  }
  ~ShownGrid() { delete link; }
};

// What a grid over a table costs: opening it, a search that lands near the
// end of the order, a scroll down and a scroll up from there.
struct GridCosts {
  long open = 0, search = 0, down = 0, up = 0;
  QString found;
};

GridCosts gridCosts(int n) {
  ShownGrid g(n);
  People& p = g.p;
  DataLink* link = g.link;
  DataGrid* grid = g.grid;
  GridCosts c;
  c.open = p.callsOf([&] { grid->setDataLink(link, {{"NAME", "Name", 20}, {"CITY", "City", 15}}); });
  EXPECT_EQ(grid->datasetModel()->text(0, 0), nameOf(0));
  const QByteArray key = nameOf(n - 100).toUpper().toLatin1();
  c.search = p.callsOf([&] { p.ds.seek(std::string_view(key.constData(), std::size_t(key.size()))); });
  c.found = grid->datasetModel()->text(grid->currentIndex().row(), 0);
  QScrollBar* bar = grid->verticalScrollBar();
  c.down = p.callsOf([&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); });
  EXPECT_TRUE(grid->datasetModel()->canFetchBefore());
  const int before = grid->datasetModel()->rowCount();
  c.up = p.callsOf([&] { bar->triggerAction(QAbstractSlider::SliderToMinimum); });
  EXPECT_GT(grid->datasetModel()->rowCount(), before) << "no rows listed before the search's";
  return c;
}

// Ten times the rows may cost an index level more on a seek, nothing more.
constexpr long kIndexLevels = 2;

}  // namespace

TEST(DatasetModelOnAShare, AGridCostsTheSameCallsAtTwoTableSizes) {
  const GridCosts small = gridCosts(2048), large = gridCosts(20480);
  EXPECT_EQ(small.found, nameOf(2048 - 100));
  EXPECT_EQ(large.found, nameOf(20480 - 100));
  EXPECT_GT(small.open, 0);
  EXPECT_LE(large.open, small.open + kIndexLevels) << "opening: " << small.open << " vs " << large.open;
  EXPECT_LE(large.search, small.search + kIndexLevels)
      << "search: " << small.search << " vs " << large.search;
  EXPECT_LE(large.down, small.down + kIndexLevels) << "down: " << small.down << " vs " << large.down;
  EXPECT_LE(large.up, small.up + kIndexLevels) << "up: " << small.up << " vs " << large.up;
  std::cout << "grid calls at 2048 / 20480 rows: open " << small.open << " / " << large.open << ", search "
            << small.search << " / " << large.search << ", down " << small.down << " / " << large.down
            << ", up " << small.up << " / " << large.up << "\n";
}

namespace {

struct LookupCosts {
  long open = 0, typed = 0;
  QString shown, typedShown, completed, value;
};

// A lookup combo over the table bound to a record whose value is the last
// person's, then a prefix of a name near the end typed into it.
LookupCosts lookupCosts(int n) {
  People p(n);
  velm::xbase::MemoryDataset data({FieldDef("WHO", 'C', 8)});
  data.open();
  data.append();
  data.setText("WHO", numberOf(n - 1));
  data.post();
  Screen s;
  auto* lookupLink = new DataLink(&p.ds, &s.window);
  auto* dataLink = new DataLink(&data, &s.window);
  auto* combo = new LookupCombo(&s.window);
  s.window.layout()->addWidget(combo);
  s.show();
  LookupCosts c;
  c.open = p.callsOf([&] {
    combo->setLookup(lookupLink, {{"NAME", "Name", 20}, {"CITY", "City", 15}}, "NUM");
    combo->bindTo(dataLink, "WHO");
  });
  c.shown = combo->currentText();
  c.value = combo->value();
  combo->setFocus();
  combo->lineEdit()->clear();
  c.typed = p.callsOf([&] { QTest::keyClicks(combo, nameOf(n - 50).left(9)); });
  c.typedShown = combo->lineEdit()->text();
  // One more key and only one name starts so.
  QTest::keyClick(combo, nameOf(n - 50).at(9).toLatin1());
  c.completed = combo->lineEdit()->text();
  delete lookupLink;
  delete dataLink;
  return c;
}

}  // namespace

TEST(DatasetModelOnAShare, ALookupCostsTheSameCallsAtTwoTableSizes) {
  const LookupCosts small = lookupCosts(2048), large = lookupCosts(20480);
  EXPECT_EQ(small.shown, nameOf(2047));
  EXPECT_EQ(small.value, numberOf(2047));
  EXPECT_EQ(large.shown, nameOf(20479));
  // A prefix ten names start with offers none of them; one more key, the
  // one name that starts so.
  EXPECT_EQ(small.typedShown, nameOf(1990).left(9));
  EXPECT_EQ(large.typedShown, nameOf(20430).left(9));
  EXPECT_EQ(small.completed, nameOf(1998));
  EXPECT_EQ(large.completed, nameOf(20430));
  EXPECT_LE(large.open, small.open + kIndexLevels) << "opening: " << small.open << " vs " << large.open;
  EXPECT_LE(large.typed, small.typed + 10 * kIndexLevels)
      << "typing: " << small.typed << " vs " << large.typed;
  std::cout << "lookup calls at 2048 / 20480 rows: open " << small.open << " / " << large.open
            << ", nine keys typed " << small.typed << " / " << large.typed << "\n";
}

TEST(DatasetModelOnAShare, AClosedBoxListsThePickedRowAloneAndItsNeighboursWhenNeeded) {
  constexpr int n = 640, screen = LookupCombo::kScreenRows;
  People p(n);
  Screen s;
  auto* link = new DataLink(&p.ds, &s.window);
  auto* combo = new LookupCombo(&s.window);
  s.window.layout()->addWidget(combo);
  s.show();
  combo->setLookup(link, {{"NAME", "Name", 20}, {"CITY", "City", 15}}, "NUM");
  DatasetModel* m = combo->lookupModel();
  const auto shownName = [&] { return m->text(combo->currentIndex(), 0).trimmed(); };
  // Far beyond the first screen: the seek and the row, no screen around it,
  // not even once the closed list's view has laid out its rows.
  const long pick = p.callsOf([&] { ASSERT_TRUE(combo->selectValue(numberOf(400))); });
  EXPECT_EQ(m->rowCount(), 1);
  EXPECT_LT(pick, screen) << "the rows around the picked one were read";
  EXPECT_EQ(shownName(), nameOf(400));
  // The closed box's keys read the neighbours as they reach them.
  combo->setFocus();
  const struct {
    Qt::Key key;
    int rank;
  } moves[] = {{Qt::Key_Down, 401}, {Qt::Key_Up, 400}, {Qt::Key_Up, 399}, {Qt::Key_Up, 398}};
  for (const auto& move : moves) {
    QTest::keyClick(combo, move.key);
    EXPECT_EQ(shownName(), nameOf(move.rank));
    EXPECT_TRUE(combo->lineEdit()->text().startsWith(nameOf(move.rank)));
  }
  // Dropped down, the list shows a screen on either side of the picked row.
  ASSERT_TRUE(combo->selectValue(numberOf(200)));
  ASSERT_EQ(m->rowCount(), 1);
  combo->showPopup();
  const int row = combo->currentIndex();
  EXPECT_EQ(shownName(), nameOf(200));
  EXPECT_EQ(combo->grid()->currentIndex().row(), row);
  ASSERT_GE(row, screen);
  EXPECT_GE(m->rowCount() - 1 - row, screen);
  EXPECT_EQ(m->text(row - screen, 0).trimmed(), nameOf(200 - screen));
  EXPECT_EQ(m->text(row + screen, 0).trimmed(), nameOf(200 + screen));
  combo->hidePopup();
  QApplication::processEvents();
  EXPECT_EQ(combo->value(), numberOf(200));
  delete link;
}

namespace {

// A list from the highest number: the first row whose number starts with
// the digits typed (the highest of them), then the row of a number, each
// with the row after it, and the calls of both finds.
struct DescendingFinds {
  long calls = 0;
  QString typed, afterTyped, number, afterNumber;
};

DescendingFinds descendingFinds(int n) {
  People p(n, true);
  DataLink link(&p.ds);
  DatasetModel model(&link, {{"NUM", "Number", 8}, {"NAME", "Name", 20}});
  DescendingFinds f;
  f.calls = p.callsOf([&] {
    // Numbers 10 to 19 come last: rows read in turn would be the whole table.
    const int typed = model.findPrefix(0, QStringLiteral("0000001"));
    f.typed = model.text(typed, 0);
    f.afterTyped = model.text(typed + 1, 0);
    const int number = model.findValue("NUM", numberOf(5));
    f.number = model.text(number, 0);
    f.afterNumber = model.text(number + 1, 0);
  });
  return f;
}

}  // namespace

TEST(DatasetModelOnAShare, FindsInADescendingOrderCostTheSameCallsAtTwoTableSizes) {
  const DescendingFinds small = descendingFinds(2048), large = descendingFinds(20480);
  for (const DescendingFinds* f : {&small, &large}) {
    EXPECT_EQ(f->typed, numberOf(19));
    EXPECT_EQ(f->afterTyped, numberOf(18));
    EXPECT_EQ(f->number, numberOf(5));
    EXPECT_EQ(f->afterNumber, numberOf(4));
  }
  EXPECT_LE(large.calls, small.calls + 2 * kIndexLevels) << "finds: " << small.calls << " vs " << large.calls;
}

TEST(DatasetModel, ASearchListsTheRowsAroundAndTheRowsBeforeComeOnScrollingUp) {
  ShownGrid g(320);
  People& p = g.p;
  DataGrid* grid = g.grid;
  grid->setDataLink(g.link, {{"NAME", "Name", 20}});
  DatasetModel* model = grid->datasetModel();
  ASSERT_LT(model->rowCount(), 320);
  EXPECT_EQ(model->text(0, 0), nameOf(0));
  velm::testing::ModelContract contract(model);

  // A search beyond the rows listed: the grid stands on the found row.
  const int row = model->findPrefix(0, nameOf(250).left(9));  // Name00025...
  ASSERT_GE(row, 0);
  EXPECT_EQ(model->text(row, 0), nameOf(250));
  EXPECT_TRUE(model->canFetchBefore());
  // Moving the dataset there shows the row in the grid.
  p.ds.gotoBookmark(model->recnoAt(row));
  QApplication::processEvents();
  EXPECT_EQ(model->text(grid->currentIndex().row(), 0), nameOf(250));

  // The key up from the first row listed goes on to the row before it.
  grid->setFocus();
  grid->setCurrentIndex(model->index(0, 0));
  const QString top = model->text(0, 0);
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(model->text(grid->currentIndex().row(), 0), nameOf(top.mid(4).toInt() - 1));
  EXPECT_EQ(p.ds.text("NAME"), nameOf(top.mid(4).toInt() - 1));

  // Scrolling up lists the rows before, in order, up to the first.
  QScrollBar* bar = grid->verticalScrollBar();
  for (int i = 0; i < 20 && model->canFetchBefore(); ++i) {
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QApplication::processEvents();
  }
  EXPECT_FALSE(model->canFetchBefore());
  while (model->canFetchMore({})) model->fetchMore({});
  ASSERT_EQ(model->rowCount(), 320);
  for (int r = 0; r < 320; ++r) ASSERT_EQ(model->text(r, 0), nameOf(r)) << r;
  EXPECT_EQ(model->text(grid->currentIndex().row(), 0), nameOf(top.mid(4).toInt() - 1));

  // A value found by its tag; one no row holds finds nothing.
  EXPECT_EQ(model->text(model->findValue("NUM", numberOf(123)), 0), nameOf(123));
  EXPECT_EQ(model->findValue("NUM", QStringLiteral("99999999")), -1);
  EXPECT_TRUE(contract.faults().isEmpty()) << contract.faults().join(u'\n').toStdString();
}

// Rows listed at either end, relisted around a record, dropped and shown
// again, with the item-model contract checked at every step.
TEST(DatasetModel, KeepsTheItemModelContractAsRowsComeAtBothEndsAndGo) {
  ShownGrid g(320);
  DataGrid* grid = g.grid;
  grid->setDataLink(g.link, {{"NAME", "Name", 20}, {"CITY", "City", 15}});
  DatasetModel* model = grid->datasetModel();
  velm::testing::ModelContract contract(model);
  // Whoever follows the model may ask for more rows as soon as some are
  // gone: those rows must stay, and be said.
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, [model] {
    if (model->canFetchMore({})) model->fetchMore({});
  });
  // Every row listed is the next of the order, from rank `first` on.
  const auto inOrder = [&](int first) {
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->text(r, 0) != nameOf(first + r)) return false;
    return true;
  };

  // A record far down: the rows around it listed in place of the first ones.
  const int found = model->findValue("NUM", numberOf(250));
  ASSERT_GE(found, 0);
  EXPECT_EQ(model->text(found, 0), nameOf(250));
  EXPECT_TRUE(inOrder(model->text(0, 0).mid(4).toInt()));
  // The rows before them at the top, a batch at a time, then the rest at the bottom.
  ASSERT_TRUE(model->canFetchBefore());
  while (model->fetchBefore() > 0) {
  }
  while (model->canFetchMore({})) model->fetchMore({});
  ASSERT_EQ(model->rowCount(), 320);
  EXPECT_TRUE(inOrder(0));

  // Rows dropped at the top, in the middle and at the end.
  model->removeRecno(model->recnoAt(0));
  model->removeRecno(model->recnoAt(159));
  model->removeRecno(model->recnoAt(model->rowCount() - 1));
  ASSERT_EQ(model->rowCount(), 317);
  EXPECT_EQ(model->text(0, 0), nameOf(1));
  EXPECT_EQ(model->text(159, 0), nameOf(161));
  EXPECT_EQ(model->text(316, 0), nameOf(318));

  // Listed again: every row of the table, from the first.
  model->reload();
  EXPECT_EQ(model->text(0, 0), nameOf(0));
  EXPECT_TRUE(inOrder(0));
  EXPECT_TRUE(contract.faults().isEmpty()) << contract.faults().join(u'\n').toStdString();
}

TEST(DatasetModel, ADatasetOpenedAgainShowsNothingOfTheOldTableUntilItsRowsAreListed) {
  ShownGrid g(64);
  People& p = g.p;
  DataGrid* grid = g.grid;
  grid->setDataLink(g.link, {{"NAME", "Name", 20}});
  DatasetModel* model = grid->datasetModel();
  ASSERT_GT(model->rowCount(), 0);
  // The window opens its table again: the rows listed are the old table's
  // until the reload runs, and are neither read nor drawn meanwhile.
  p.ds.close();
  p.ds.open();
  p.ds.setIndexTag(QStringLiteral("NAME"));
  EXPECT_EQ(model->text(0, 0), QString());
  EXPECT_EQ(model->findValue("NUM", numberOf(3)), -1);
  grid->viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(model->text(0, 0), nameOf(0));
}

// Another station holds the index past the wait limit while the person moves
// to a row: the grid tells him what holds the table, in the words of the
// rules (no engine text, no folder), stays where it was and moves once the
// index is free.
TEST(DatasetModel, MovingToARowWhileTheIndexIsHeldTellsAndStaysUsable) {
  ShownGrid g(64);
  DataGrid* grid = g.grid;
  grid->setDataLink(g.link, {{"NAME", "Name", 20}});
  DatasetModel* model = grid->datasetModel();
  g.p.ds.table().setLockSettings({1, 0});  // gives up at once
  auto other = velm::xbase::Table::open(g.p.dir.filePath("people.dbf"));
  auto& index = velm::xbase::StructuralIndex::of(*other)->file();
  index.lock(true);
  grid->setFocus();
  grid->setCurrentIndex(model->index(5, 0));
  QApplication::processEvents();
  ASSERT_EQ(g.s.dialogs.shown().size(), 1);
  EXPECT_EQ(g.s.dialogs.lastText().toStdString(),
            "The shared table people.dbf is in use by another workstation.\r\n\r\nTry again in a moment.");
  index.unlock();
  grid->setCurrentIndex(model->index(7, 0));
  QApplication::processEvents();
  EXPECT_EQ(g.s.dialogs.shown().size(), 1);
  EXPECT_EQ(g.p.ds.text("NAME"), nameOf(7));
}

// The same while the person goes to the end of the list (Ctrl+End) or
// scrolls down to rows not read yet: told each time, the rows stay as they
// were, and the same step goes through once the index is free.
TEST(DatasetModel, ReachingTheEndOrScrollingWhileTheIndexIsHeldTellsAndReadsOnAfter) {
  ShownGrid g(256);
  DataGrid* grid = g.grid;
  grid->setDataLink(g.link, {{"NAME", "Name", 20}});
  DatasetModel* model = grid->datasetModel();
  const int listed = model->rowCount();
  ASSERT_LT(listed, 256) << "the grid reads a screen at a time";
  g.p.ds.table().setLockSettings({1, 0});  // gives up at once
  auto other = velm::xbase::Table::open(g.p.dir.filePath("people.dbf"));
  auto& index = velm::xbase::StructuralIndex::of(*other)->file();
  index.lock(true);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(g.s.dialogs.shown().size(), 1);
  EXPECT_EQ(model->rowCount(), listed);
  QApplication::processEvents();  // the view lays its rows out again before the next step
  QScrollBar* bar = grid->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(QTest::qWaitFor([&] { return g.s.dialogs.shown().size() == 2; }));
  EXPECT_EQ(g.s.dialogs.lastText().toStdString(),
            "The shared table people.dbf is in use by another workstation.\r\n\r\nTry again in a moment.");
  EXPECT_EQ(model->rowCount(), listed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->canFetchMore({}); })) << "never ready to read again";
  index.unlock();
  bar->setValue(bar->maximum() - 1);
  bar->setValue(bar->maximum());
  EXPECT_GT(model->rowCount(), listed);
  EXPECT_EQ(model->text(listed, 0), nameOf(listed)) << "no row lost at the refusal";
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(model->text(grid->currentIndex().row(), 0), nameOf(255));
  EXPECT_EQ(g.s.dialogs.shown().size(), 2);
}
