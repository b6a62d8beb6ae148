/*
 * Tests transferRequest against a temporary data folder that holds services A01 and B02 and one
 * request filed in A01. The fixture opens that request on `request` before each test. The tests
 * check what the copy keeps and resets, how the source is marked, that a second transfer is
 * refused whether it is made through the same dataset or from another, a transfer into the
 * request's own service, and a target service with no table.
 */
#include "requests/RequestTransfer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "requests/RequestDetail.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"

namespace velm::requests {
namespace {

// Julian day of the fixture's date. DateTime values pair this day with milliseconds since
// midnight.
const std::int32_t kToday = static_cast<std::int32_t>(QDate(2026, 12, 10).toJulianDay());

class RequestTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Table paths are built from this folder, which ends with a slash.
    folder = dir.path() + "/";
    schema::DataFolderOptions o;
    o.services = {{"A01", "Buildings"}, {"B02", "Computers"}};
    schema::buildDataFolder(folder, o);
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    schema::TableRow row(r);
    const std::pair<const char*, const char*> fields[] = {
        {"CLIENT_NUM", "00000020"}, {"L_NAME", "Tremblay"},        {"F_NAME", "Anne"},
        {"CODE_SERV", "A01"},       {"SERVICE", "Buildings"},      {"COMP_SERV", "Velmorant Inc."},
        {"OBJET", "Leaking tap"},   {"ASS_LF_NUM", "00000031"},    {"ASSIGN_L_N", "Gagnon"},
        {"DESCRIPTIO", "It drips"}, {"COMMENT", "Washer ordered"}, {"LOCATION", "Kitchen"}};
    for (auto [f, v] : fields) row.setText(f, v);
    // SEE_REQ 5 is not the finished state, so transferAsksFirst is false for this row.
    row.setNumber("SEE_REQ", 5);
    row.setNumber("PRIORITY", 1);
    row.setNumber("CHARGE", 1);
    // One hour thirty of work done. The copy must come out with zero in both fields.
    row.setNumber("TIME_DO", 1);
    row.setNumber("TIME_DO_M", 30);
    // Entered one hour before the transfer.
    row.setMoment("DATEREQTIM", {kToday, 8 * 3600 * 1000});
    schema::appendRequest(*t, r);
    // Releases the fixture's table handle before the dataset opens the same file.
    t.reset();
    open(request, "A01REQ");
  }
  void open(xbase::Dataset& d, const char* table) {
    d.setDatabasePath(folder);
    d.setTableName(table);
    d.open();
    d.setIndexTag("NO_DESC");
    d.first();
  }
  void transferTwice(bool elsewhere);
  QTemporaryDir dir;
  QString folder;
  xbase::Dataset request;
  // COMP_NOSE of the copy must come from the last field, "00000002".
  const TargetService computers{"B02", "Computers", "Velmorant Inc.", "00000002"};
  const xbase::DateTime now{kToday, 9 * 3600 * 1000};
};

TEST_F(RequestTransfer, TheCopyStartsAfreshAndTheRequestNamesIt) {
  const auto moved = transferRequest(request, folder, computers, now);
  ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
  EXPECT_EQ(moved.value(), "000001");  // the target was empty

  xbase::Dataset copy;
  open(copy, "B02REQ");
  const DatasetRow c(copy);
  // The copied fields come from kTransferred. ASS_LF_NUM and ASSIGN_L_N are not on that list and
  // come out blank. The TR_PROV fields point back to Buildings request 000001, and the blank
  // TR_NO_SERV shows the copy itself is not transferred.
  const struct {
    const char* field;
    std::string value;
  } copied[] = {{"NO1", "000001"},
                {"CODE_SERV", "B02"},
                {"SERVICE_NU", "B02"},
                {"SERVICE", "Computers"},
                {"COMP_SERV", "Velmorant Inc."},
                {"COMP_NOSE", "00000002"},
                {"CLIENT_NUM", "00000020"},
                {"OBJET", "Leaking tap"},
                {"DESCRIPTIO", "It drips"},
                {"COMMENT", "Washer ordered"},
                {"LOCATION", "Kitchen"},
                {"TR_PROVSNA", "Buildings"},
                {"TR_PROVNUR", "000001"},
                {"TR_PROCOMP", "Velmorant Inc."},
                {"ASS_LF_NUM", ""},
                {"ASSIGN_L_N", ""},
                {"TR_NO_SERV", ""}};
  for (const auto& f : copied) EXPECT_EQ(c.text(f.field), f.value) << f.field;
  // SEE_REQ starts again at 1, while PRIORITY and CHARGE keep the source's values.
  EXPECT_EQ(c.number("SEE_REQ"), 1);
  EXPECT_EQ(c.number("PRIORITY"), 1);
  EXPECT_EQ(c.number("CHARGE"), 1);
  EXPECT_EQ(c.number("TIME_DO"), 0);
  EXPECT_EQ(c.number("TIME_DO_M"), 0);
  // The copy is dated at the transfer, 9:00, not at the source's 8:00.
  EXPECT_EQ(c.moment("DATEREQTIM"), now);

  xbase::Dataset source;
  open(source, "A01REQ");
  const DatasetRow s(source);
  EXPECT_EQ(s.text("TR_NO_SERV"), "B02");
  EXPECT_EQ(s.text("TR_NUM_REQ"), "000001");
  EXPECT_EQ(s.text("TR_NAM_SER"), "Computers");
  // The source is finished (7) at `now`. TIME_REQ is 9:00 minus 8:00, which is 3600.
  EXPECT_EQ(s.number("SEE_REQ"), 7);
  EXPECT_EQ(s.moment("DATE_EXEC"), now);
  EXPECT_EQ(s.number("TIME_REQ"), 3600);  // seconds
  EXPECT_FALSE(transferAsksFirst(s));  // refused, not asked: see below
  // The refusal names the target and the copy's number from the fields set above.
  EXPECT_EQ(transferRefusal(s), QString::fromLatin1(kAlreadyTransferredMessage).arg("B02", "000001"));
}

TEST_F(RequestTransfer, ANewRequestTransfersWithoutAQuestion) {
  const DatasetRow row(request);
  EXPECT_FALSE(transferAsksFirst(row));  // assigned, open, never transferred
  EXPECT_TRUE(transferRefusal(row).isEmpty());
  // A row holding only SEE_REQ 7 is finished and has no transfer fields, so it asks first and is
  // not refused.
  schema::MemoryRow finished;
  finished.setNumber("SEE_REQ", 7);
  EXPECT_TRUE(transferAsksFirst(finished));
  EXPECT_TRUE(transferRefusal(finished).isEmpty());
}

// A request transferred already, through this dataset or by another
// workstation behind it, is refused whole: no second copy, no new mark.
void RequestTransfer::transferTwice(bool elsewhere) {
  // Another dataset transfers the request, so `request` still shows the row as it was before.
  if (elsewhere) {
    xbase::Dataset other;
    open(other, "A01REQ");
    ASSERT_TRUE(transferRequest(other, folder, computers, now).ok());
    ASSERT_TRUE(DatasetRow(request).text("TR_NO_SERV").empty());  // not read again here
  } else {
    ASSERT_TRUE(transferRequest(request, folder, computers, now).ok());
  }
  const TargetService own{"A01", "Buildings", "Velmorant Inc.", ""};
  // The second try goes to a different target at 10:00. It is refused because of the first
  // transfer, and the message names B02 and 000001.
  const auto again = transferRequest(request, folder, own, {kToday, 10 * 3600 * 1000});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.message(), QString::fromLatin1(kAlreadyTransferredMessage).arg("B02", "000001"));
  xbase::Dataset source, copies;
  open(source, "A01REQ");
  open(copies, "B02REQ");
  // One row in each table means no second copy was written. DATE_EXEC still at 9:00 rather than
  // 10:00 means no second mark was written.
  EXPECT_EQ(source.recordCount(), 1u);
  EXPECT_EQ(copies.recordCount(), 1u);
  EXPECT_EQ(DatasetRow(source).moment("DATE_EXEC"), now);
}

TEST_F(RequestTransfer, ATransferredRequestIsNotTransferredAgain) { transferTwice(false); }
TEST_F(RequestTransfer, ARequestTransferredByAnotherWorkstationIsNotTransferredAgain) { transferTwice(true); }

TEST_F(RequestTransfer, IntoItsOwnServiceTheCopyTakesTheNextNumber) {
  const TargetService own{"A01", "Buildings", "Velmorant Inc.", ""};
  const auto moved = transferRequest(request, folder, own, now);
  ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
  // The copy follows the source's 000001 in the same table, so it gets the next number.
  EXPECT_EQ(moved.value(), "000002");
  xbase::Dataset both;
  open(both, "A01REQ");
  EXPECT_EQ(both.recordCount(), 2u);
}

TEST_F(RequestTransfer, ATargetWithoutATableGetsNothingWritten) {
  // Without B02REQ.dbf the transfer stops before anything is written, so the source keeps a blank
  // TR_NO_SERV and SEE_REQ 5.
  QFile::remove(schema::fileIn(folder, "B02REQ.dbf"));
  const auto moved = transferRequest(request, folder, computers, now);
  ASSERT_FALSE(moved.ok());
  EXPECT_EQ(moved.message(), QString::fromLatin1(kNoTargetTableMessage).arg("B02"));
  xbase::Dataset source;
  open(source, "A01REQ");
  EXPECT_EQ(DatasetRow(source).text("TR_NO_SERV"), "");
  EXPECT_EQ(DatasetRow(source).number("SEE_REQ"), 5);
}

}  // namespace
}  // namespace velm::requests
