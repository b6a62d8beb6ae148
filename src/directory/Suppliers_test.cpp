/*
 * Tests the supplier rules on a freshly built data folder: the numbers saveNewSupplier gives, a
 * second save through saveSupplier, the refusal while another open of the table holds its append
 * lock, and where supplierListReturn sends each caller of the list. The fixture opens the supplier
 * table through one dataset. startNew puts it in insert with a typed number and a name, and
 * saveNew saves and cancels, so one test can chain several new suppliers.
 */
#include "directory/Suppliers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "schema/datafolder.h"
#include "shell/core/WindowNames.h"

namespace velm::directory {
namespace {

class SuppliersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path() + "/";
    schema::buildDataFolder(folder);
    list.setDatabasePath(folder);
    list.setTableName("supplier");
    xbase::OpenOptions o;
    o.locks = {1, 1};  // a table held elsewhere is reported at once
    list.setOpenOptions(o);
    list.open();
    list.setIndexTag("SUPPL_NAME");
  }
  void startNew(const QString& typedNumber, const QString& name) {
    list.append();
    list.setText("SUP_NUMB", typedNumber);
    list.setText("SUPPL_NAME", name);
  }
  QString saveNew(const QString& typedNumber, const QString& name) {
    startNew(typedNumber, name);
    const auto n = saveNewSupplier(list, stamp);
    EXPECT_TRUE(n) << n.message().toStdString();
    // A saved supplier leaves the list in edit on its row; cancelling returns it to browse before
    // the next append.
    list.cancel();
    // On failure an empty number is returned, so the caller's comparison fails as well.
    return n ? n.value() : QString();
  }

  QTemporaryDir dir;
  QString folder;
  xbase::Dataset list;
  const SaveStamp stamp{"jdoe", "STATION2", QDateTime(QDate(2026, 3, 4), QTime(10, 30))};
};

TEST_F(SuppliersTest, NumbersRiseFromOneWhateverTheUserTyped) {
  startNew("Z-99", "Plomberie Roy");
  const auto first = saveNewSupplier(list, stamp);
  ASSERT_TRUE(first) << first.message().toStdString();
  // The typed SUP_NUMB is kept as it was; SUP_NUM is the table's own eight-digit number, 00000001
  // in the empty table.
  EXPECT_EQ(first.value(), "00000001");
  // The list stands on the new row, in edit, stamped.
  EXPECT_EQ(list.state(), xbase::DatasetState::Edit);
  EXPECT_EQ(list.text("SUP_NUM"), "00000001");
  EXPECT_EQ(list.text("SUP_NUMB"), "Z-99");
  EXPECT_EQ(list.text("LOG_NAME"), "jdoe");
  EXPECT_EQ(list.text("LOG_CREATE"), "STATION2");

  // Saving it again modifies it: same number, one row.
  schema::StoredRow opened = schema::readStoredRow(list);
  // opened holds the row as saved. saveSupplier compares against it, and with no other station's
  // change any() is false.
  list.setText("CITY", "Laval");
  const auto saved = saveSupplier(list, opened, stamp);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->any());
  EXPECT_EQ(list.text("SUP_NUM"), "00000001");
  EXPECT_EQ(list.recordCount(), 1u);
  list.cancel();

  EXPECT_EQ(saveNew("1", "Alpha"), "00000002");
  // A deleted supplier's number is not given again.
  ASSERT_TRUE(list.locate({"SUP_NUM"}, {"00000002"}));
  list.remove();
  EXPECT_EQ(saveNew("1", "Beta"), "00000003");
}

TEST_F(SuppliersTest, ATableHeldElsewhereIsAFaultAndTheNewSupplierStaysInTheCard) {
  auto other = xbase::Table::open(folder + "supplier.dbf");
  // Another open holds the append lock while the save is tried, and releases it before the retry.
  other->lockAppend();
  startNew("F-1", "Acme");
  const auto refused = saveNewSupplier(list, stamp);
  other->unlockAppend();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.fault().code, xbase::ErrorCode::Locked);
  // The refused supplier is still in insert with its typed name, so the card can save it again.
  EXPECT_EQ(list.state(), xbase::DatasetState::Insert);
  EXPECT_EQ(list.text("SUPPL_NAME"), "Acme");
  const auto saved = saveNewSupplier(list, stamp);
  ASSERT_TRUE(saved) << saved.message().toStdString();
  // The refused attempt used up no number.
  EXPECT_EQ(saved.value(), "00000001");
}

// Where the list goes back to, for each window that opens it.
TEST_F(SuppliersTest, ClosingTheListReturnsToItsCaller) {
  namespace wn = shell::windowName;
  // show is the window shown after the list closes. The three flags say whether the table stays
  // open, whether the staff lookup is read again and whether the chooser reopens. An empty caller
  // goes back to Main, and SHC_REQ shows nothing.
  const struct {
    const char* caller;
    const char* show;
    bool keepTable, refreshStaff, reopenChooser;
  } cases[] = {
      {wn::Main, wn::Main, false, false, false},
      {wn::Supplier, wn::Main, false, false, false},
      {wn::ClientRequestNew, wn::ClientRequestNew, true, false, false},
      {wn::Shc1er, wn::Shc1er, true, false, false},
      {wn::SHC_REQ, "", true, true, false},
      {wn::EmailSelect, wn::frmMessageEditor, false, false, true},
      {wn::AdminSeeRequestDet, wn::AdminSeeRequestDet, false, false, false},
      {"", wn::Main, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    const SupplierListReturn r = supplierListReturn(c.caller);
    EXPECT_EQ(r.show, c.show);
    EXPECT_EQ(r.keepTable, c.keepTable);
    EXPECT_EQ(r.refreshStaff, c.refreshStaff);
    EXPECT_EQ(r.reopenChooser, c.reopenChooser);
  }
}

}  // namespace
}  // namespace velm::directory
