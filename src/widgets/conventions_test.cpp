// Window habits: keys, capitalising, red X marks, toolbar packing, grid
// heights, window position, colours, background and busy cursor.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "testing/textfit.h"
#include "testing/typing.h"
#include "widgets/datagrid.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/redx.h"
#include "widgets/richmemo.h"
#include "widgets/windowkeys.h"

using namespace velm::widgets;

namespace {

// A window of five fields in layout order, shown and made active, because focus and key clicks
// behave as in use only in an active window.
struct Form {
  QWidget window;
  QLineEdit* name = new QLineEdit(&window);
  QCheckBox* billable = new QCheckBox("Billable", &window);
  QLineEdit* city = new QLineEdit(&window);
  QPlainTextEdit* note = new QPlainTextEdit(&window);
  QPushButton* ok = new QPushButton("OK", &window);
  // Parented to the window, the WindowKeys object governs Enter and Escape for the fields in it.
  WindowKeys* keys = new WindowKeys(&window);
  Form() {
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{name, billable, city, note, ok}) layout->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

using velm::testing::typeText;

}  // namespace

TEST(WindowKeys, EnterMovesToTheNextFieldButNotOutOfTextAreas) {
  Form f;
  f.name->setFocus();
  QTest::keyClick(f.name, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.billable);
  // Keypad Enter carries KeypadModifier and still counts as Enter.
  QTest::keyClick(f.billable, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(QApplication::focusWidget(), f.city);
  QTest::keyClick(f.city, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.note);
  // A plain text edit keeps Return as a new line instead of moving on.
  QTest::keyClick(f.note, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.note);
  EXPECT_EQ(f.note->toPlainText(), "\n");
}

namespace {

// A list window as the windows build one: a search box over a grid, a memo,
// the buttons.
struct ListWindow {
  QWidget window;
  QLineEdit* search = new QLineEdit(&window);
  DataGrid* grid = new DataGrid(&window);
  RichMemo* memo = new RichMemo(&window);
  QPlainTextEdit* note = new QPlainTextEdit(&window);
  QPushButton* ok = new QPushButton("OK", &window);
  // Three rows of two columns, enough to check a current row after Tab.
  QStandardItemModel rows{3, 2};
  ListWindow() {
    search->setObjectName("search");
    grid->setObjectName("grid");
    memo->setObjectName("memo");
    note->setObjectName("note");
    ok->setObjectName("ok");
    // Lets Tab leave the plain text edit, as the Tab walk in the next test expects.
    tabLeaves(note);
    grid->setModel(&rows);
    // A known current row, so tests can tell whether Tab moved it.
    grid->setCurrentIndex(rows.index(0, 0));
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{search, grid, memo, note, ok}) layout->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

}  // namespace

TEST(WindowKeys, TabLeavesGridsAndTextBoxesWhichTakeCtrlTabForATab) {
  ListWindow w;
  w.search->setFocus();
  for (QWidget* next : std::initializer_list<QWidget*>{w.grid, w.memo, w.note, w.ok}) {
    // Tab goes to whichever widget holds the focus, so each step starts where the last one ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  for (QWidget* back : std::initializer_list<QWidget*>{w.note, w.memo, w.grid, w.search}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), back);
  }
  // Tab and Shift+Tab passed through the grid without moving its row.
  EXPECT_EQ(w.grid->currentIndex().row(), 0) << "Tab moved the grid's row";
  for (QWidget* box : std::initializer_list<QWidget*>{w.memo, w.note}) {
    box->setFocus();
    // Ctrl+Tab types a tab into the box and keeps the focus there.
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), box);
  }
  EXPECT_EQ(w.memo->toPlainText(), "\t");
  EXPECT_EQ(w.note->toPlainText(), "\t");
  // A memo at its limit takes no tab either.
  w.memo->setMaxLength(1);
  w.memo->setFocus();
  QTest::keyClick(w.memo, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(w.memo->toPlainText(), "\t");
}

// The whole-window check walks the window with Tab and Shift+Tab: a window
// built of the shared widgets passes; a trap put back, or a Tab order
// against the reading order, is named.
TEST(WindowCheck, FindsATabTrapPutBackAndATabOrderAgainstReading) {
  ListWindow w;
  // An empty list means no trap and no order fault.
  EXPECT_EQ(velm::testing::tabTraps(&w.window), QStringList());
  EXPECT_EQ(w.grid->currentIndex().row(), 0) << "the walk moved the grid's row";

  // With tab key navigation, Tab moves the grid between its cells; the check names the grid as a
  // trap and the memo as never reached from the search box.
  w.grid->setTabKeyNavigation(true);
  QStringList faults = velm::testing::tabTraps(&w.window);
  EXPECT_TRUE(faults.filter("grid keeps the focus on Tab").size() == 1) << faults.join("\n").toStdString();
  EXPECT_TRUE(faults.filter(QRegularExpression("^Tab from search never reaches .*memo")).size() == 1)
      << faults.join("\n").toStdString();
  // The same trap shows up in the keys part of the whole-window faults.
  EXPECT_FALSE(velm::testing::windowFaults(&w.window).keys.isEmpty());
  w.grid->setTabKeyNavigation(false);

  // A memo whose Tab no longer changes the focus is named in the same way.
  w.memo->setTabChangesFocus(false);
  faults = velm::testing::tabTraps(&w.window);
  EXPECT_TRUE(faults.filter("memo keeps the focus on Tab").size() == 1) << faults.join("\n").toStdString();
  w.memo->setTabChangesFocus(true);

  // With the order search, ok, grid, Tab from ok goes to the grid, which lies above it, so the
  // check reports a Tab back up the window.
  QWidget::setTabOrder(w.search, w.ok);
  QWidget::setTabOrder(w.ok, w.grid);
  faults = velm::testing::tabTraps(&w.window);
  EXPECT_TRUE(faults.filter(QRegularExpression("^Tab goes back up from ok at .* to grid at ")).size() == 1)
      << faults.join("\n").toStdString();
}

TEST(WindowKeys, EnterCanBeGivenAnotherTarget) {
  Form f;
  // Return in the city box now runs the callback instead of moving to the next field.
  f.keys->setOnEnter(f.city, [&] { f.name->setFocus(); });
  f.city->setFocus();
  QTest::keyClick(f.city, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.name);
}

TEST(WindowKeys, EscapeClosesTheWindowOrRunsItsCancel) {
  {
    Form f;
    f.city->setFocus();
    // With no cancel set, Escape hides the window.
    QTest::keyClick(f.city, Qt::Key_Escape);
    EXPECT_FALSE(f.window.isVisible());
  }
  {
    Form f;
    int cancelled = 0;
    // A cancel set on the keys replaces the closing and runs once per press.
    f.keys->setOnEscape([&] { ++cancelled; });
    f.note->setFocus();
    QTest::keyClick(f.note, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(f.window.isVisible());
  }
}

// The window's commands work from whichever box has the focus, however the
// box would use the key; its editing keys (paste) and keys without Ctrl
// (Delete) stay with the box.
TEST(WindowKeys, TheWindowsShortcutsWorkFromItsTextBoxes) {
  Form f;
  auto* rich = new QTextEdit(&f.window);
  auto* lookup = new QComboBox(&f.window);
  lookup->setEditable(true);
  for (QWidget* w : std::initializer_list<QWidget*>{rich, lookup}) {
    f.window.layout()->addWidget(w);
    w->show();
  }
  auto* menus = new QMenuBar(&f.window);
  QAction* exit = menus->addMenu("&File")->addAction("&Exit");
  // Ctrl+V is a box's paste and Delete is its delete; window context lets any child with the focus
  // fire these actions.
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  auto* send = new QAction("S&end", &f.window);
  send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  auto* see = new QAction("&See", &f.window);
  see->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  auto* remove = new QAction("&Delete", &f.window);
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {exit, send, see, remove}) {
    a->setShortcutContext(Qt::WindowShortcut);
    f.window.addAction(a);
  }
  QSignalSpy exits(exit, &QAction::triggered), sends(send, &QAction::triggered), sees(see, &QAction::triggered),
      removes(remove, &QAction::triggered);
  // The paste below inserts this text.
  QApplication::clipboard()->setText("pasted");
  for (QWidget* box : std::initializer_list<QWidget*>{f.name, f.note, rich, lookup}) {
    SCOPED_TRACE(box->metaObject()->className());
    box->setFocus();
    // The focus may land on a child of the box, so the keys go to whichever widget really holds
    // it.
    QWidget* typed = QApplication::focusWidget();
    ASSERT_TRUE(typed == box || box->isAncestorOf(typed));
    // The object from claimCtrlKeys stays in place while Ctrl+E and Ctrl+Q are pressed, and the
    // window's actions must still fire.
    QObject* claims = velm::testing::claimCtrlKeys(typed);
    exits.clear(), sends.clear(), sees.clear(), removes.clear();
    QTest::keyClick(typed, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(sends.size(), 1);
    QTest::keyClick(typed, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(exits.size(), 1);
    // A disabled send must not fire, so the count stays at one.
    send->setEnabled(false);
    QTest::keyClick(typed, Qt::Key_E, Qt::ControlModifier);
    send->setEnabled(true);
    EXPECT_EQ(sends.size(), 1) << "a command turned off is no reason to take the key";
    // Editing keys stay with the box (as it claims them on every platform).
    delete claims;
    // The claims object has been deleted by now, and these editing keys must stay with the box.
    QTest::keyClick(typed, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(typed, Qt::Key_Left);
    QTest::keyClick(typed, Qt::Key_Delete);
    EXPECT_TRUE(sees.isEmpty());
    EXPECT_TRUE(removes.isEmpty());
    const QString text = box == lookup  ? lookup->currentText()
                         : box == rich  ? rich->toPlainText()
                         : box == f.note ? f.note->toPlainText()
                                        : f.name->text();
    // "pasted" is pasted, Left moves before the final d, and Delete removes it, leaving "paste";
    // neither Ctrl+V nor Delete reached the actions.
    EXPECT_EQ(text, "paste");
  }
}

TEST(Capitalize, FirstLetterInsideTheCodePage) {
  struct Case {
    QString in, out;
  } cases[] = {
      {"", ""},
      {"dupont", "Dupont"},
      {"élise", "Élise"},
      {"œuvre", "Œuvre"},
      {"ßtraße", "ßtraße"},
      {" rue", " rue"},
      {"Montréal", "Montréal"},
      {"ÿ", "ÿ"},
      {"ĉapelo", "ĉapelo"},  // outside the code page
  };
  // A failing case prints its input.
  for (const Case& c : cases) EXPECT_EQ(capitalizeFirst(c.in), c.out) << c.in.toStdString();
}

TEST(Capitalize, LeavingTheEditCapitalisesAsIfTyped) {
  Form f;
  // The capital is applied when the focus leaves the field, as the move to city below does.
  capitalizeOnLeave(f.name);
  QSignalSpy edited(f.name, &QLineEdit::textEdited);
  f.name->setFocus();
  typeText(f.name, QStringLiteral("émile"));
  // Only the edit made on leaving is counted, not the typing.
  edited.clear();
  f.city->setFocus();
  EXPECT_EQ(f.name->text(), QStringLiteral("Émile"));
  ASSERT_EQ(edited.size(), 1);
  // The change comes through textEdited with the new text, as typing would.
  EXPECT_EQ(edited.at(0).at(0).toString(), QStringLiteral("Émile"));
}

TEST(RedXMarks, MarksEmptyFieldsAndTellsTheMessage) {
  Form f;
  RedXMarks marks;
  // attach names the label as given, starts it hidden and places it to the right of the field.
  QLabel* xName = marks.attach(f.name, "XCompa");
  marks.attach(f.city, "XCity");
  EXPECT_EQ(xName->objectName(), "XCompa");
  EXPECT_TRUE(xName->isHidden());
  EXPECT_GE(xName->x(), f.name->x() + f.name->width());

  // ScriptedDialogs records the messages instead of showing them, for as long as the scope lives.
  velm::platform::ScriptedDialogs dialogs;
  velm::platform::ScopedDialogs scope(dialogs);
  // A field with text keeps its mark hidden; an empty one shows it.
  marks.markIfEmpty(f.name, "Acme");
  marks.markIfEmpty(f.city, "");
  EXPECT_TRUE(xName->isHidden());
  EXPECT_FALSE(marks.markOf(f.city)->isHidden());
  EXPECT_TRUE(tellRedXMarks(marks));
  ASSERT_EQ(dialogs.shown().size(), 1);
  // Lines end in CR LF.
  EXPECT_EQ(dialogs.lastText(), "The fields marked with a red X\r\nmust not be empty!\r\n");
  EXPECT_EQ(dialogs.lastKind(), velm::platform::DialogKind::Information);

  // With no mark shown, tellRedXMarks returns false and shows nothing, so the dialog count stays
  // at one.
  marks.hideAll();
  EXPECT_FALSE(marks.anyShown());
  EXPECT_FALSE(tellRedXMarks(marks));
  EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST(ToolbarPacking, VisibleButtonsFollowTheAnchorInOrder) {
  QWidget bar;
  auto* paste = new QPushButton(&bar);
  // The anchor ends at 156 + 23 = 179.
  paste->setGeometry(156, 2, 23, 22);
  // The nine variable buttons at their design places, 23 wide.
  const int design[] = {183, 210, 237, 267, 294, 327, 360, 384, 414};
  QList<QWidget*> buttons;
  for (int x : design) {
    auto* b = new QPushButton(&bar);
    b->setGeometry(x, 2, 23, 22);
    buttons.append(b);
  }
  bar.show();
  buttons[0]->hide();
  buttons[5]->hide();

  // From the expected places: the first visible button goes at 179 + 7 = 186, and each next one 23
  // + 2 further (211, 236, 261, 286, 311, 336). Hidden buttons keep their places. 361 is where
  // another would go: 336 + 23 + 2.
  EXPECT_EQ(packAfter(paste, 7, buttons, 2), 361);
  QList<int> lefts;
  for (QWidget* b : buttons) lefts.append(b->x());
  EXPECT_EQ(lefts, (QList<int>{183, 186, 211, 236, 261, 327, 286, 311, 336}));
  for (QWidget* b : buttons) EXPECT_EQ(b->y(), 2);

  // A re-pack after a change of visibility, with a gap of 5 and a
  // caller-chosen set of buttons taking part.
  buttons[0]->show();
  // A gap of 5 after 179 gives 184, then steps of 28: 212, 240, 268, 296, the hidden sixth
  // skipped, 324, 352; the ninth is left out by the predicate and keeps 336.
  packAfter(paste, 5, buttons, 5, [&](const QWidget* b) { return b != buttons[8] && !b->isHidden(); });
  EXPECT_EQ(buttons[0]->x(), 184);
  EXPECT_EQ(buttons[1]->x(), 212);
  EXPECT_EQ(buttons[7]->x(), 352);
  EXPECT_EQ(buttons[8]->x(), 336);
}

TEST(GridHeight, RowsCountedUpToTwentyWithACap) {
  // The expected heights fit (rows + 1) × 19 + 19 for companies, so 5 rows give 133 and 12 rows
  // give 266, cut to the cap of 260. Services never go below 95. Workgroups count from 0, so 16
  // rows give 16 × 18 + 10 = 298.
  const GridHeightRule companies{.perRow = 19, .extra = 19, .cap = 260};
  const GridHeightRule services{.perRow = 19, .extra = 19, .cap = 342, .floor = 95};
  const GridHeightRule workgroups{.perRow = 18, .extra = 10, .cap = 316, .countStart = 0, .capTestExtra = 20};
  struct Case {
    const GridHeightRule& rule;
    int rows, height;
  } cases[] = {
      {companies, 0, 38},    {companies, 5, 133},   {companies, 11, 247}, {companies, 12, 260},
      {companies, 500, 260}, {services, 0, 95},     {services, 3, 95},    {services, 10, 228},
      {services, 16, 342},   {services, 90, 342},   {workgroups, 0, 10},  {workgroups, 16, 298},
      {workgroups, 17, 316}, {workgroups, 19, 316},
  };
  for (const Case& c : cases) EXPECT_EQ(gridHeight(c.rows, c.rule), c.height) << c.rows;
  // Row counts are at least one and at most twenty.
  EXPECT_EQ(gridRowCount(0, companies), 1);
  EXPECT_EQ(gridRowCount(19, companies), 20);
  EXPECT_EQ(gridRowCount(1000, companies), 20);
}

TEST(WindowPosition, TakenAndStoredThroughTheSharedValues) {
  QWidget window;
  window.resize(200, 100);
  window.show();
  int top = 120, left = 80;
  // Top and left are passed in that order, and the window lands at (left, top).
  takePosition(&window, top, left);
  EXPECT_EQ(window.pos(), QPoint(80, 120));
  window.move(33, 44);
  // storePosition writes the window's place back into the same two values.
  storePosition(&window, top, left);
  EXPECT_EQ(top, 44);
  EXPECT_EQ(left, 33);

  // A position past the screen's edge brings the window back on it whole;
  // a window larger than the screen is made to fit.
  const QRect room = window.screen()->availableGeometry();
  // Near the bottom-right corner, the frame is moved so it lies whole on the screen.
  takePosition(&window, room.bottom() - 20, room.right() - 50);
  EXPECT_TRUE(room.contains(window.frameGeometry())) << window.frameGeometry().x();
  window.resize(room.width() + 300, room.height() + 200);
  takePosition(&window, 174, 273);
  EXPECT_TRUE(room.contains(window.frameGeometry()));
}

TEST(Look, BgrColoursAndFieldColours) {
  // BGR puts red in the low byte: 0x1D is 29 red, 0x44 is 68 green and 0xE2 is 226 blue.
  EXPECT_EQ(fromBgr(0xE2441D), QColor(29, 68, 226));
  EXPECT_EQ(fromBgr(kClSilver), QColor(192, 192, 192));
  EXPECT_EQ(toBgr(QColor(29, 68, 226)), 0xE2441Du);
  EXPECT_EQ(toBgr(fromBgr(0x123456)), 0x123456u);
  QLineEdit edit;
  setFieldEditable(&edit, false);
  // A read-only field turns silver; an editable one turns white.
  EXPECT_EQ(fieldColour(&edit), QColor(0xC0, 0xC0, 0xC0));
  setFieldEditable(&edit, true);
  EXPECT_EQ(fieldColour(&edit), QColor(Qt::white));
}

TEST(Look, RoleBitmaps) {
  const std::pair<QChar, QString> names[] = {{'A', "Admin.BMP"},   {'D', "Direct.BMP"}, {'R', "Recept.BMP"},
                                             {'E', "Employe.BMP"}, {'C', "Client.BMP"}, {'X', "Client.BMP"}};
  // A role letter not listed, such as X, falls back to the client bitmap.
  for (const auto& [role, name] : names) EXPECT_EQ(roleBitmapName(role), name);

  QTemporaryDir dir;
  QFile file(dir.filePath("admin.bmp"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The file on disk is found in lower case, though the name is in mixed case.
  EXPECT_EQ(roleBitmapPath(dir.path(), 'A'), dir.filePath("admin.bmp"));
}

TEST(Look, BackgroundTiledOverTwelveHundredByAThousand) {
  // A red pixel marks each tile's corner on green.
  QPixmap tile(10, 10);
  tile.fill(Qt::green);
  {
    QPainter p(&tile);
    p.fillRect(0, 0, 1, 1, Qt::red);
  }
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::blue);
  window.setPalette(palette);
  // The window is larger than the tiled area in both directions, and the blue window colour shows
  // outside it.
  window.resize(1250, 1050);
  setTiledBackground(&window, tile);
  const QImage shot = window.grab().toImage();
  // Tiles start at 0,0 and one starts at 1190,990, so the tiling reaches 1200 by 1000; past 1200
  // across or 1000 down, the blue shows.
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(1190, 990), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(1195, 995), QColor(Qt::green));
  EXPECT_EQ(shot.pixelColor(1210, 500), QColor(Qt::blue));
  EXPECT_EQ(shot.pixelColor(500, 1010), QColor(Qt::blue));

  // An empty pixmap removes the earlier tiling instead of adding to it.
  setTiledBackground(&window, QPixmap());  // replaced, not stacked
  EXPECT_EQ(window.grab().toImage().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(Look, BusyCursorWhileItLives) {
  {
    // The wait cursor overrides only while this object lives and is gone once the scope ends.
    BusyCursor busy;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
