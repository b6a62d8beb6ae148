// Controls, grids and lookups bound to datasets.
#include "widgets/databinding.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "platform/dates.h"
#include "platform/dialogs.h"
#include "rtf/rtf.h"
#include "testing/assistive.h"
#include "testing/typing.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"
#include "widgets/editmask.h"
#include "widgets/richmemo.h"

using namespace velm::widgets;
using velm::xbase::DatasetState;
using velm::xbase::FieldDef;
using velm::xbase::MemoryDataset;

namespace {

std::vector<FieldDef> requestFields() {
  return {{"NO", 'C', 3},   {"NAME", 'C', 20},    {"PHONE", 'C', 10},   {"CHARGE", 'N', 1},
          {"DONE", 'L', 1}, {"PRIORITY", 'N', 1}, {"DATE_REQ", 'D', 8}, {"HOURS", 'N', 3},
          {"NOTE", 'M', 4}, {"SERV", 'C', 3}};
}

struct Row {
  const char* no;
  const char* name;
  const char* serv;
};
const Row kRows[] = {{"001", "Côté", "A01"}, {"002", "Roy", "B02"}, {"003", "Gagnon", "C03"}};

void fill(velm::xbase::Dataset& ds) {
  for (const Row& r : kRows) {
    ds.append();
    ds.setText("NO", r.no);
    ds.setText("NAME", QString::fromUtf8(r.name));
    ds.setText("SERV", r.serv);
    ds.setNumber("PRIORITY", 2);
    ds.post();
  }
  ds.first();
}

using velm::testing::typeText;

// A window over a request dataset: an edit on NAME, another control to take
// the focus, and a grid.
struct Window {
  MemoryDataset ds{requestFields()};
  velm::platform::ScriptedDialogs dialogs;
  velm::platform::ScopedDialogs scope{dialogs};
  QWidget window;
  DataLink* link;
  QLineEdit* name = new QLineEdit(&window);
  QLineEdit* other = new QLineEdit(&window);
  DataGrid* grid = new DataGrid(&window);
  Window() {
    ds.open();
    fill(ds);
    link = new DataLink(&ds, &window);
    bindEdit(name, link, "NAME");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(name);
    layout->addWidget(other);
    layout->addWidget(grid);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  ~Window() { delete link; }
  void settle() { QApplication::processEvents(); }
};

}  // namespace

TEST(BoundEdit, FollowsTheDatasetAndPassesItsTextOnLeaving) {
  Window w;
  EXPECT_EQ(w.name->text(), QStringLiteral("Côté"));
  EXPECT_EQ(w.name->maxLength(), 20);
  w.ds.next();
  EXPECT_EQ(w.name->text(), "Roy");

  w.name->setFocus();
  w.name->end(false);
  typeText(w.name, QStringLiteral("é"));
  EXPECT_EQ(w.ds.state(), DatasetState::Edit);  // the first key starts the edit
  EXPECT_EQ(w.ds.text("NAME"), "Roy");          // the text passes on leaving
  w.other->setFocus();
  EXPECT_EQ(w.ds.text("NAME"), QStringLiteral("Royé"));

  // Moving posts; the edit shows the next record.
  w.ds.next();
  EXPECT_EQ(w.ds.state(), DatasetState::Browse);
  EXPECT_EQ(w.name->text(), "Gagnon");
  w.ds.prior();
  EXPECT_EQ(w.name->text(), QStringLiteral("Royé"));

  // Cancel puts the record's value back.
  w.name->setFocus();
  w.name->selectAll();
  QTest::keyClicks(w.name, "Tremblay");
  w.other->setFocus();
  EXPECT_EQ(w.ds.text("NAME"), "Tremblay");
  w.ds.cancel();
  EXPECT_EQ(w.name->text(), QStringLiteral("Royé"));
  EXPECT_EQ(w.ds.text("NAME"), QStringLiteral("Royé"));

  // A value set by the program shows at once; the window's updateRecord
  // passes pending text without a focus change.
  w.ds.edit();
  w.ds.setText("NAME", "Lavoie");
  EXPECT_EQ(w.name->text(), "Lavoie");
  w.name->setFocus();
  w.name->end(false);
  QTest::keyClicks(w.name, "x");
  w.link->updateRecord();
  EXPECT_EQ(w.ds.text("NAME"), "Lavoiex");
  w.ds.post();

  // A value the field cannot hold is told and stays in the edit.
  auto* hours = new QLineEdit(&w.window);
  bindEdit(hours, w.link, "HOURS");
  hours->show();
  hours->setFocus();
  QTest::keyClicks(hours, "12345");
  w.other->setFocus();
  EXPECT_EQ(w.dialogs.lastKind(), velm::platform::DialogKind::Error);
  EXPECT_EQ(w.ds.text("HOURS"), "");
  EXPECT_EQ(hours->text(), "12345");
  hours->setFocus();
  hours->setText("12");
  QTest::keyClicks(hours, "3");
  EXPECT_NO_THROW(w.link->updateRecord());
  EXPECT_EQ(w.ds.text("HOURS"), "123");
  w.ds.cancel();

  w.ds.close();
  EXPECT_EQ(w.name->text(), "");
}

// A grid shows a date as the working language writes it, never as the
// table stores it; the stored text stays what a search or a binding reads.
TEST(DataGrid, ShowsDatesInTheWorkingLanguagesFormat) {
  MemoryDataset ds{{{"DATEREQ", 'D', 8}, {"DATE_EXEC", 'T', 8}, {"RECEIVED", 'C', 16}, {"NOTE", 'C', 10}}};
  ds.open();
  ds.append();
  ds.setDate("DATEREQ", QDate(2026, 11, 19));
  ds.setDateTime("DATE_EXEC", QDateTime(QDate(2026, 11, 19), QTime(9, 45, 0, 1)));
  ds.setText("RECEIVED", "2026-11-20 14:05");
  ds.setText("NOTE", "2026-11");
  ds.post();
  QWidget window;
  DataLink link(&ds, &window);
  DataGrid grid(&window);
  grid.setDataLink(&link, {{"DATEREQ", "Date", 13},
                           {"DATE_EXEC", "Finished on", 13},
                           {"RECEIVED", "Received", 22},
                           {"NOTE", "Note", 10}});
  DatasetModel* m = grid.datasetModel();
  ASSERT_EQ(m->rowCount(), 1);
  const auto shown = [m](int column) { return m->index(0, column).data(Qt::DisplayRole).toString(); };
  velm::platform::ScopedDateFormats keep;
  velm::platform::currentDateFormats() = velm::platform::DateFormats::english();
  EXPECT_EQ(shown(0), "11/19/2026");
  EXPECT_EQ(shown(1), "11/19/2026");
  EXPECT_EQ(shown(2), "11/20/2026 2:05 PM");
  EXPECT_EQ(shown(3), "2026-11") << "not a date";
  velm::platform::currentDateFormats() = velm::platform::DateFormats::french();
  EXPECT_EQ(shown(1), "19/11/2026");
  EXPECT_EQ(m->text(0, 1), "2026-11-19T09:45:00.001");
  EXPECT_EQ(m->index(0, 0).data(Qt::EditRole).toString(), "2026-11-19");
}

TEST(DataGrid, FollowsTheDatasetAndMovingItsRowPostsPendingEdits) {
  Window w;
  w.grid->setDataLink(w.link, {{"NO", "NO.", 5}, {"NAME", "Name", 20}});
  DatasetModel* model = w.grid->datasetModel();
  ASSERT_EQ(model->rowCount(), 3);
  // The rule's 95 pixels were four rows of 19: four rows of the grid's own
  // height, whatever its style makes of a row.
  sizeGridToRows(w.grid, {.perRow = 19, .extra = 19, .cap = 260});
  EXPECT_EQ(w.grid->height(), 2 * w.grid->frameWidth() + w.grid->horizontalHeader()->sizeHint().height() +
                                  4 * w.grid->verticalHeader()->defaultSectionSize());
  EXPECT_EQ(w.grid->property("velmRowsAsked").toInt(), 3);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
  EXPECT_EQ(model->text(0, 1), QStringLiteral("Côté"));
  EXPECT_GT(w.grid->columnWidth(1), w.grid->columnWidth(0) * 3);
  EXPECT_EQ(w.grid->currentIndex().row(), 0);

  w.ds.last();
  EXPECT_EQ(w.grid->currentIndex().row(), 2);
  EXPECT_EQ(w.name->text(), "Gagnon");

  // Typing in the edit, then clicking another row of the grid: the edit
  // passes its text as it loses the focus and the move posts it.
  w.name->setFocus();
  w.name->selectAll();
  QTest::keyClicks(w.name, "Bouchard");
  const QRect cell = w.grid->visualRect(model->index(0, 1));
  QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(w.ds.state(), DatasetState::Browse);
  EXPECT_EQ(w.ds.text("NO"), "001");
  EXPECT_EQ(w.name->text(), QStringLiteral("Côté"));
  w.settle();
  EXPECT_EQ(model->text(2, 1), "Bouchard");
  w.ds.last();
  EXPECT_EQ(w.ds.text("NAME"), "Bouchard");

  // Keys go to the window.
  QSignalSpy insert(w.grid, &DataGrid::insertPressed), del(w.grid, &DataGrid::deletePressed),
      enter(w.grid, &DataGrid::enterPressed);
  w.grid->setFocus();
  QTest::keyClick(w.grid, Qt::Key_Insert);
  QTest::keyClick(w.grid, Qt::Key_Delete);
  QTest::keyClick(w.grid, Qt::Key_Return);
  EXPECT_EQ(insert.size(), 1);
  EXPECT_EQ(del.size(), 1);
  EXPECT_EQ(enter.size(), 1);

  // New and deleted rows show once the dataset is back in browse state.
  w.ds.append();
  w.ds.setText("NO", "004");
  w.ds.setText("NAME", "Lavoie");
  w.settle();
  EXPECT_EQ(model->rowCount(), 3);
  w.ds.post();
  w.settle();
  ASSERT_EQ(model->rowCount(), 4);
  EXPECT_EQ(model->text(3, 1), "Lavoie");
  EXPECT_EQ(w.grid->currentIndex().row(), 3);
  w.ds.first();
  w.ds.remove();
  w.settle();
  EXPECT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->text(0, 0), "002");
  EXPECT_EQ(w.grid->currentIndex().row(), 0);
}

TEST(DataGrid, RowColoursComeFromTheHook) {
  Window w;
  w.ds.next();
  w.ds.edit();
  w.ds.setNumber("PRIORITY", 0);
  w.ds.post();
  w.grid->setDataLink(w.link, {{"NAME", "Name", 20}});
  const int priority = w.ds.fieldIndex("PRIORITY");
  w.grid->datasetModel()->setRowColours([&](const velm::xbase::RowView& row) {
    return row.integer(priority) == 0 ? RowColours{Qt::red, {}} : RowColours{};
  });
  DatasetModel* model = w.grid->datasetModel();
  EXPECT_EQ(model->data(model->index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  EXPECT_FALSE(model->data(model->index(0, 0), Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model->data(model->index(1, 0), Qt::BackgroundRole).isValid());
}

namespace {
// One control of every kind, each bound to a field of the window's dataset.
struct EveryKind {
  MaskedLineEdit* phone;
  QLineEdit *city, *code;
  QCheckBox *charge, *done;
  QComboBox* priority;
  DatePicker* date;
  QSpinBox* hours;
  QLabel* label;
  RichMemo* memo;
  QButtonGroup* group;
  explicit EveryKind(Window& w) {
    phone = new MaskedLineEdit(&w.window);
    phone->setEditMask(kPhoneMaskNorthAmerican);
    city = new QLineEdit(&w.window);
    code = new QLineEdit(&w.window);
    charge = new QCheckBox(&w.window);
    done = new QCheckBox(&w.window);
    priority = new QComboBox(&w.window);
    setMappedItems(priority, {"Immediate\t0", "Urgent\t1", "Normal\t2", "Rejected\t3"});
    date = new DatePicker(&w.window);
    hours = new QSpinBox(&w.window);
    label = new QLabel(&w.window);
    memo = new RichMemo(&w.window);
    auto* radios = new QWidget(&w.window);
    group = new QButtonGroup(radios);
    for (int i = 0; i < 3; ++i) group->addButton(new QRadioButton(radios), i);
    for (QWidget* c : std::initializer_list<QWidget*>{phone, city, code, charge, done, priority, date, hours,
                                                      label, memo, radios}) {
      w.window.layout()->addWidget(c);
      c->show();
    }
    bindEdit(phone, w.link, "PHONE");
    bindEdit(city, w.link, "NAME", {.capitalize = true});
    bindEdit(code, w.link, "SERV", {.upperCase = true});
    bindCheckBox(charge, w.link, "CHARGE", "1", "0");
    bindCheckBox(done, w.link, "DONE");
    bindComboBox(priority, w.link, "PRIORITY");
    bindDateEdit(date, w.link, "DATE_REQ");
    bindSpinBox(hours, w.link, "HOURS");
    bindLabel(label, w.link, "NO");
    bindMemo(memo, w.link, "NOTE");
    bindRadioGroup(group, radios, w.link, "PRIORITY", {"3", "2", "0"});
  }
};
}  // namespace

TEST(BoundControls, EachKindWritesItsField) {
  Window w;
  EveryKind k(w);
  auto [phone, city, code, charge, done, priority, date, hours, label, memo, group] = k;
  QApplication::processEvents();

  EXPECT_EQ(priority->currentText(), "Normal");
  EXPECT_TRUE(group->button(1)->isChecked());
  EXPECT_EQ(label->text(), "001");
  EXPECT_EQ(date->text().trimmed(), "");

  phone->setFocus();
  phone->home(false);
  QTest::keyClicks(phone, "5145551234");
  city->setFocus();
  city->selectAll();
  typeText(city, QStringLiteral("élise"));
  code->setFocus();
  code->selectAll();
  typeText(code, QStringLiteral("éa1"));
  charge->click();
  done->click();
  priority->setFocus();
  priority->showPopup();
  priority->view()->setCurrentIndex(priority->model()->index(1, 0));
  QTest::keyClick(priority->view(), Qt::Key_Return);
  date->setFocus();
  date->setDate(QDate(2026, 12, 13));
  hours->setValue(7);
  memo->setFocus();
  typeText(memo, QStringLiteral("Note: pièce commandée"));
  w.other->setFocus();

  EXPECT_EQ(w.ds.state(), DatasetState::Edit);
  w.ds.post();
  EXPECT_EQ(w.ds.text("PHONE"), "5145551234");
  EXPECT_EQ(phone->displayText(), "(514) 555-1234");
  EXPECT_EQ(w.ds.text("NAME"), QStringLiteral("Élise"));
  EXPECT_EQ(city->text(), QStringLiteral("Élise"));
  EXPECT_EQ(w.ds.text("SERV"), QStringLiteral("ÉA1"));
  EXPECT_EQ(w.ds.text("CHARGE"), "1");
  EXPECT_EQ(w.ds.text("DONE"), "T");
  EXPECT_EQ(w.ds.text("PRIORITY"), "1");
  EXPECT_FALSE(group->checkedButton());  // no radio stands for 1
  EXPECT_EQ(w.ds.current().date(w.ds.fieldIndex("DATE_REQ")), QDate(2026, 12, 13));
  EXPECT_EQ(w.ds.text("HOURS"), "7");
  const QByteArray note = w.ds.current().memoBytes(w.ds.fieldIndex("NOTE"));
  EXPECT_TRUE(velm::rtf::isRtf(note));
  EXPECT_EQ(velm::rtf::toText(note), QStringLiteral("Note: pièce commandée"));

  // Leaving a name that was not typed in still capitalises it.
  w.ds.edit();
  w.ds.setText("NAME", "dubé");
  w.ds.post();
  city->setFocus();
  w.other->setFocus();
  EXPECT_EQ(w.ds.state(), DatasetState::Edit);
  EXPECT_EQ(w.ds.text("NAME"), QStringLiteral("Dubé"));
  w.ds.post();

  // A radio click passes at once; another record shows its own values.
  group->button(2)->click();
  EXPECT_EQ(w.ds.text("PRIORITY"), "0");
  w.ds.post();
  w.ds.next();
  EXPECT_EQ(phone->displayText(), "(___) ___-____");
  EXPECT_FALSE(charge->isChecked());
  EXPECT_FALSE(done->isChecked());
  EXPECT_EQ(priority->currentText(), "Normal");
  EXPECT_EQ(date->text().trimmed(), "");
  EXPECT_EQ(hours->value(), 0);
  EXPECT_EQ(memo->toPlainText(), "");
  EXPECT_EQ(label->text(), "002");
  w.ds.prior();
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Note: pièce commandée"));
  EXPECT_TRUE(group->button(2)->isChecked());
}

namespace {
struct Lookup {
  MemoryDataset services{{{"CODE_SER", 'C', 3}, {"SERVIC_NAM", 'C', 30}, {"SUPPLI_NAM", 'C', 30}}};
  Lookup() {
    services.open();
    const char* rows[][3] = {{"A01", "Ameublement", "Acme"},
                             {"B02", "Finances", "Acme"},
                             {"C03", "Plomberie", "Beta"},
                             {"D04", "Plâtrerie", "Beta"}};
    for (auto& r : rows) {
      services.append();
      services.setText("CODE_SER", r[0]);
      services.setText("SERVIC_NAM", QString::fromUtf8(r[1]));
      services.setText("SUPPLI_NAM", r[2]);
      services.post();
    }
    services.first();
  }
};
}  // namespace

TEST(LookupCombo, ALookupSetAgainListsTheNewColumnsAndKeepsTheBox) {
  Lookup l;
  Window w;
  auto* servicesLink = new DataLink(&l.services, &w.window);
  auto* combo = new LookupCombo(&w.window);
  combo->setLookup(servicesLink, {{"SERVIC_NAM", "Service", 25}}, "CODE_SER");
  // A second lookup replaces the first (the combo box has deleted the model it replaced).
  combo->setLookup(servicesLink, {{"SUPPLI_NAM", "Company", 20}, {"SERVIC_NAM", "Service", 25}}, "CODE_SER");
  EXPECT_EQ(combo->lookupModel()->columnCount(), 2);
  EXPECT_TRUE(combo->selectValue("C03"));
  EXPECT_EQ(combo->currentText(), "Beta");
}

TEST(LookupCombo, IncrementalSearchAndCloseUp) {
  Lookup l;
  Window w;
  auto* servicesLink = new DataLink(&l.services, &w.window);
  auto* combo = new LookupCombo(&w.window);
  w.window.layout()->addWidget(combo);
  combo->setLookup(servicesLink, {{"SERVIC_NAM", "Service", 25}, {"SUPPLI_NAM", "Company", 20}}, "CODE_SER");
  combo->bindTo(w.link, "SERV");
  EXPECT_EQ(combo->currentText(), "Ameublement");  // the row's A01
  EXPECT_EQ(combo->lookupModel()->columnCount(), 2);

  // Typing offers the one row whose line starts with the typed text, the
  // rest selected; a text two rows start with (accents aside) offers none.
  combo->setFocus();
  combo->lineEdit()->clear();
  QTest::keyClicks(combo, "pl");
  EXPECT_EQ(combo->lineEdit()->text(), "pl");
  EXPECT_EQ(combo->lineEdit()->selectedText(), "");
  QTest::keyClick(combo, Qt::Key_O);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(combo->lineEdit()->text(), "Plomberie");
  EXPECT_EQ(combo->lineEdit()->selectedText(), "mberie");
  combo->lineEdit()->clear();
  typeText(combo->lineEdit(), QStringLiteral("plâ"));
  EXPECT_EQ(combo->currentIndex(), 3);
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("Plâtrerie"));
  QTest::keyClick(combo, Qt::Key_Z);  // nothing starts so: the text stays as typed
  EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("Plâz"));
  EXPECT_EQ(combo->currentIndex(), 3);

  // Choosing in the drop-down: close-up, the lookup table on the row, the value stored.
  QSignalSpy closeUp(combo, &LookupCombo::closeUp);
  combo->showPopup();
  EXPECT_TRUE(combo->grid()->isVisible());
  combo->grid()->setCurrentIndex(combo->lookupModel()->index(1, 0));
  QTest::keyClick(combo->grid(), Qt::Key_Return);
  ASSERT_TRUE(closeUp.wait(30000));
  EXPECT_TRUE(closeUp.takeFirst().at(0).toBool());
  EXPECT_EQ(combo->value(), "B02");
  EXPECT_EQ(l.services.text("SERVIC_NAM"), "Finances");
  EXPECT_EQ(w.ds.text("SERV"), "B02");
  EXPECT_EQ(w.ds.state(), DatasetState::Edit);

  // Closing without another choice.
  combo->showPopup();
  combo->hidePopup();
  ASSERT_TRUE(closeUp.wait(30000));
  EXPECT_FALSE(closeUp.takeFirst().at(0).toBool());

  // The box follows the window's record.
  w.ds.post();
  w.ds.last();
  EXPECT_EQ(combo->currentText(), "Plomberie");
  EXPECT_EQ(combo->value(), "C03");
  w.ds.edit();
  w.ds.setText("SERV", "ZZZ");
  w.ds.post();
  w.ds.first();
  w.ds.last();
  EXPECT_EQ(combo->value(), "");
  EXPECT_EQ(combo->currentText(), "");

  // Leaving the box after a search takes the row found.
  QApplication::setActiveWindow(&w.window);  // back from the drop-downs
  combo->setFocus();
  QTest::keyClicks(combo, "fin");
  w.other->setFocus();
  EXPECT_EQ(combo->value(), "B02");
  EXPECT_EQ(combo->currentText(), "Finances");
  EXPECT_EQ(w.ds.text("SERV"), "B02");
}

// A row found by typing and taken by Enter or by leaving the box is a choice
// like one from the drop-down: the window hears of it, so that what it acts
// on is what the box shows.
TEST(LookupCombo, ARowTakenByEnterOrByLeavingIsTold) {
  Lookup l;
  Window w;
  auto* servicesLink = new DataLink(&l.services, &w.window);
  auto* combo = new LookupCombo(&w.window);
  w.window.layout()->addWidget(combo);
  combo->setLookup(servicesLink, {{"SERVIC_NAM", "Service", 25}}, "CODE_SER");
  combo->show();
  EXPECT_EQ(combo->currentText(), "") << "nothing chosen, nothing shown";
  EXPECT_EQ(combo->value(), "");
  QSignalSpy closeUp(combo, &LookupCombo::closeUp);

  combo->setFocus();
  QTest::keyClicks(combo, "plo");
  QTest::keyClick(combo, Qt::Key_Return);
  ASSERT_EQ(closeUp.size(), 1) << "Enter on a row found by typing";
  EXPECT_TRUE(closeUp.takeFirst().at(0).toBool());
  EXPECT_EQ(combo->value(), "C03");
  EXPECT_EQ(combo->currentText(), "Plomberie");
  QTest::keyClick(combo, Qt::Key_Return);  // the same row again: no new choice
  EXPECT_EQ(closeUp.size(), 0);

  combo->lineEdit()->clear();
  QTest::keyClicks(combo, "fin");
  w.other->setFocus();
  ASSERT_TRUE(closeUp.wait(10000)) << "no choice told on leaving";
  EXPECT_TRUE(closeUp.takeFirst().at(0).toBool());
  EXPECT_EQ(combo->value(), "B02");
  EXPECT_EQ(combo->currentText(), "Finances");

  // A text two rows start with chooses nobody and lists just them; one no
  // row starts with chooses nobody and is told.
  QSignalSpy unmatched(combo, &LookupCombo::unmatched);
  combo->setFocus();
  combo->lineEdit()->clear();
  QTest::keyClicks(combo, "PL");
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(combo->value(), "");
  EXPECT_TRUE(combo->grid()->isVisible());
  ASSERT_EQ(combo->lookupModel()->rowCount(), 2);
  EXPECT_EQ(combo->lookupModel()->text(1, 0), QStringLiteral("Plâtrerie"));
  EXPECT_EQ(combo->currentText(), "PL");
  combo->grid()->setCurrentIndex(combo->lookupModel()->index(1, 0));
  QTest::keyClick(combo->grid(), Qt::Key_Return);
  ASSERT_TRUE(closeUp.wait(10000));
  EXPECT_EQ(combo->value(), "D04");
  EXPECT_EQ(combo->lookupModel()->rowCount(), 4) << "every row listed again";
  QApplication::setActiveWindow(&w.window);
  combo->setFocus();
  combo->lineEdit()->clear();
  QTest::keyClicks(combo, "Plomberie Gamma");
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(unmatched.size(), 1);
  EXPECT_EQ(combo->value(), "");
  EXPECT_TRUE(combo->unmatchedText());
  EXPECT_EQ(combo->currentText(), "Plomberie Gamma");
}

// What a control shows is what the record takes, whichever way the value came:
// an assistive tool's text or toggle, or the program's setter, with no key
// pressed and the focus never leaving.
TEST(BoundControls, TakeAValueSetWithoutKeystrokes) {
  using velm::testing::setTextAsAssistiveTool;
  using velm::testing::toggleAsAssistiveTool;
  Window w;
  EveryKind k(w);
  auto [phone, city, code, charge, done, priority, date, hours, label, memo, group] = k;
  w.other->setFocus();

  ASSERT_TRUE(setTextAsAssistiveTool(w.name, QStringLiteral("Dictée")));
  EXPECT_EQ(w.ds.state(), DatasetState::Edit);  // the change alone starts the edit
  ASSERT_TRUE(setTextAsAssistiveTool(code, QStringLiteral("b7x")));
  EXPECT_EQ(code->text(), "B7X");  // shown as it is stored
  ASSERT_TRUE(setTextAsAssistiveTool(memo, QStringLiteral("Collé d'ailleurs")));
  ASSERT_TRUE(toggleAsAssistiveTool(charge));
  done->setChecked(true);
  phone->setValue(QStringLiteral("5145550000"));
  priority->setCurrentIndex(0);
  date->setDate(QDate(2026, 11, 30));
  hours->setValue(12);
  // Sending reads the controls as leaving them would.
  w.link->updateRecord();
  w.ds.post();

  EXPECT_EQ(w.ds.text("NAME"), QStringLiteral("Dictée"));
  EXPECT_EQ(w.ds.text("SERV"), "B7X");
  EXPECT_EQ(velm::rtf::toText(w.ds.current().memoBytes(w.ds.fieldIndex("NOTE"))),
            QStringLiteral("Collé d'ailleurs"));
  EXPECT_EQ(w.ds.text("CHARGE"), "1");
  EXPECT_EQ(w.ds.text("DONE"), "T");
  EXPECT_EQ(w.ds.text("PHONE"), "5145550000");
  EXPECT_EQ(w.ds.text("PRIORITY"), "0");
  EXPECT_EQ(w.ds.current().date(w.ds.fieldIndex("DATE_REQ")), QDate(2026, 11, 30));
  EXPECT_EQ(w.ds.text("HOURS"), "12");

  // Shown again from the record, nothing counts as a change.
  w.ds.next();
  w.ds.prior();
  EXPECT_EQ(w.ds.state(), DatasetState::Browse);
  EXPECT_EQ(w.name->text(), QStringLiteral("Dictée"));
  EXPECT_TRUE(charge->isChecked());
}

// An empty date shows empty; entering the box offers today without choosing
// it; a date is stored only once chosen, and never one before the first
// plausible date.
TEST(DatePicker, ShowsAnEmptyDateEmptyAndStartsAtToday) {
  Window w;
  auto* date = new DatePicker(&w.window);
  w.window.layout()->addWidget(date);
  date->show();
  bindDateEdit(date, w.link, "DATE_REQ");
  EXPECT_EQ(date->text().trimmed(), "");
  EXPECT_TRUE(date->isEmpty());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(date);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(QAccessible::Value).trimmed(), "");

  // Entering offers today; leaving without a choice leaves the field blank.
  date->setFocus();
  EXPECT_EQ(date->date(), QDate::currentDate());
  EXPECT_TRUE(date->isEmpty());
  w.other->setFocus();
  EXPECT_EQ(date->text().trimmed(), "");
  EXPECT_EQ(w.ds.state(), DatasetState::Browse);

  // A key sent before the box had the focus starts from today too.
  QTest::keyClick(date, Qt::Key_Up);
  EXPECT_EQ(w.ds.state(), DatasetState::Edit);
  const QDate stored = w.ds.current().date(w.ds.fieldIndex("DATE_REQ"));
  EXPECT_GE(stored, QDate::currentDate().addDays(-1));
  EXPECT_LE(stored, QDate::currentDate().addYears(1));
  w.ds.cancel();
  EXPECT_EQ(date->text().trimmed(), "");

  // The calendar opens on today; a click on the day shown chooses it.
  date->setFocus();
  emit date->calendarWidget()->clicked(QDate::currentDate());
  EXPECT_EQ(w.ds.current().date(w.ds.fieldIndex("DATE_REQ")), QDate::currentDate());
  w.ds.cancel();

  // Nothing before the first plausible date: it shows and stores as empty.
  date->setValue(QDate(1752, 9, 15));
  EXPECT_TRUE(date->isEmpty());
  w.other->setFocus();
  date->setValue(QDate(2026, 1, 5));
  date->setDate(QDate(1752, 9, 15));
  EXPECT_EQ(date->date(), date->minimumDate());
  EXPECT_TRUE(date->isEmpty());
  w.ds.post();
  EXPECT_TRUE(w.ds.current().isBlank(w.ds.fieldIndex("DATE_REQ")));
}
