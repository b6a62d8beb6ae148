/*
 * Tests the staff detail's rules: time totals, the hour and minute lists, and the form choice. On
 * a built data folder holding one request, it also tests opening, saving, and the guard against
 * other workstations' saves. The fixture's stored() opens a separate dataset, so it reads what the
 * files hold and not this dataset's edit buffer.
 */
#include "requests/RequestDetail.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "schema/RequestTable.h"
#include "schema/datafolder.h"

namespace velm::requests {
namespace {

TEST(RequestDetailTimes, TotalsCarryOneHourAtMost) {
  // 50 + 20 = 70 minutes carry one hour and leave 10; 59 + 1 carries exactly to 1 h 0.
  const struct {
    int wh, wm, th, tm;
    TotalTime total;
  } cases[] = {
      {1, 50, 0, 20, {2, 10}},  // 1 h 50 + 0 h 20
      {0, 59, 0, 1, {1, 0}},
      {3, 10, 2, 15, {5, 25}},
      {0, 0, 0, 0, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(totalTime(c.wh, c.wm, c.th, c.tm), c.total) << c.wh << ":" << c.wm;
  EXPECT_EQ(totalTimeText({2, 10}), "2      hour(s)    10             min.");
}

TEST(RequestDetailTimes, HourNamesFollowTheCountry) {
  EXPECT_EQ(countryCode(QLocale(QLocale::English, QLocale::UnitedStates)), 1);
  EXPECT_EQ(countryCode(QLocale(QLocale::English, QLocale::Canada)), 1);
  EXPECT_EQ(countryCode(QLocale(QLocale::French, QLocale::Canada)), 2);
  EXPECT_EQ(countryCode(QLocale(QLocale::French, QLocale::France)), 33);
  EXPECT_EQ(countryCode(QLocale(QLocale::German, QLocale::Germany)), 0);
  // North America shows 0 and 12 as themselves and other hours modulo 12, with AM before noon, so
  // hour 13 reads "01 Time PM"; codes 2 and 33 keep 24-hour numbers with "Heure".
  const QStringList na = hourItems(1), fr = hourItems(33), other = hourItems(0);
  for (const QStringList* items : {&na, &fr, &other}) ASSERT_EQ(items->size(), 24);
  EXPECT_EQ(na[0], "00 Time AM\t0");
  EXPECT_EQ(na[12], "12 Time PM\t12");
  EXPECT_EQ(na[13], "01 Time PM\t13");
  EXPECT_EQ(fr[12], "12 Heure\t12");
  EXPECT_EQ(fr[13], "13 Heure\t13");
  EXPECT_EQ(hourItems(2)[23], "23 Heure\t23");
  EXPECT_EQ(other[23], "23 Time\t23");
  const QStringList minutes = minuteItems();
  // Minutes step by five from 0 to 55, giving twelve items.
  ASSERT_EQ(minutes.size(), 12);
  EXPECT_EQ(minutes.first(), "00 Minute\t0");
  EXPECT_EQ(minutes.last(), "55 Minute\t55");
}

TEST(RequestDetailPrinting, OnlyStaffAboveEmployeesChooseTheSuppliersForm) {
  const struct {
    char role;
    const char* supplier;
    bool chooser;
  } cases[] = {{'D', "S77", true},  {'A', "S77", true}, {'R', "S77", true},
               {'E', "S77", false}, {'D', "", false},   {'D', "   ", false}};
  // A supplier number of blanks counts as none, since offersFormChoice trims it.
  for (const auto& c : cases)
    EXPECT_EQ(offersFormChoice(QChar(c.role), c.supplier), c.chooser) << c.role << " '" << c.supplier << "'";
}

class RequestDetailRows : public ::testing::Test {
 protected:
  // One request with SEE_REQ 1, requested on Dec 1, 2026 at 08:00; the table handle is released
  // before the dataset opens the same file.
  void SetUp() override {
    folder = dir.path() + "/";
    schema::buildDataFolder(folder);
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    xbase::Row r(*t);
    r.setText(t->requireField("CLIENT_NUM"), "00000020");
    r.setText(t->requireField("CODE_SERV"), "A01");
    r.setNumber(t->requireField("SEE_REQ"), 1);
    r.setDateTime(t->requireField("DATEREQTIM"), QDate(2026, 12, 1), QTime(8, 0));
    schema::appendRequest(*t, r);
    t.reset();
    open(request);
  }
  void open(xbase::Dataset& d) {
    d.setDatabasePath(folder);
    d.setTableName("A01REQ");
    d.open();
    d.first();
  }
  double stored(const char* field) {
    xbase::Dataset d;
    open(d);
    return DatasetRow(d).number(field);
  }
  QTemporaryDir dir;
  QString folder;
  xbase::Dataset request;
};

TEST_F(RequestDetailRows, OnlyADirectorsOpeningMarksANewRequestSeen) {
  // Each opening by A, E or R is cancelled before the next, so the dataset is back in Browse and
  // openRequest calls edit() again.
  for (QChar role : {u'A', u'E', u'R'}) {
    auto opened = openRequest(request, role);
    ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    EXPECT_EQ(stored("SEE_REQ"), 1) << QString(role).toStdString();
    EXPECT_EQ(request.state(), xbase::DatasetState::Edit);
    request.cancel();
  }
  ASSERT_TRUE(openRequest(request, u'D').ok());
  EXPECT_EQ(stored("SEE_REQ"), 3);  // stored at once
  EXPECT_EQ(request.state(), xbase::DatasetState::Edit);

  // Never opened, so openRequest throws inside its attempt and returns a failure.
  xbase::Dataset empty;
  empty.setDatabasePath(folder);
  empty.setTableName("B02REQ");
  EXPECT_FALSE(openRequest(empty, u'D').ok());  // no request: nothing to edit
}

// A request whose memo cannot be read is not shown, and a director's
// opening of it leaves no seen mark.
TEST_F(RequestDetailRows, ARequestThatCannotBeReadWholeIsNotMarkedSeen) {
  {
    xbase::Dataset d;
    open(d);
    d.edit();
    // A long description, so that the memo file has content to cut when it is halved below.
    DatasetRow(d).setText("DESCRIPTIO", std::string(3000, 'x'));
    d.post();
  }
  // Closed first, so the file can be resized and the dataset reopened over the truncated memo.
  request.close();
  QFile memo(schema::fileIn(folder, "A01REQ.fpt"));
  ASSERT_TRUE(memo.resize(memo.size() / 2));
  open(request);
  const auto opened = openRequest(request, u'D');
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(stored("SEE_REQ"), 1);
}

TEST_F(RequestDetailRows, AChosenDateFinishesTheRequestOnSave) {
  auto opened = openRequest(request, u'D');
  ASSERT_TRUE(opened.ok());
  DatasetRow row(request);
  const std::int32_t day = static_cast<std::int32_t>(QDate(2026, 12, 4).toJulianDay());
  // The chosen day's moment is stored 1 ms past midnight, as the expectation shows.
  schema::chooseExecution(row, day);
  EXPECT_EQ(row.moment("DATE_EXEC"), (xbase::DateTime{day, 1}));  // 00:00:00.001
  ASSERT_TRUE(saveRequest(request, opened.value(), schema::TimeReqWriter::SaveCommand).ok());
  // Dec 1 08:00 to Dec 4 00:00:00.001 is 2 days 16 hours, so TIME_REQ in whole days is 2; the save
  // also moves SEE_REQ to 7.
  EXPECT_EQ(stored("SEE_REQ"), 7);
  EXPECT_EQ(stored("TIME_REQ"), 2);  // whole days from Dec 1, 08:00
  EXPECT_EQ(request.state(), xbase::DatasetState::Edit);
}

// Another workstation's save between this window's opening and its save:
// its fields stay beside this save; a field it changed too refuses the save.
TEST_F(RequestDetailRows, ASaveOverAnotherWorkstationsChangeKeepsItOrIsRefused) {
  auto opened = openRequest(request, u'D');
  ASSERT_TRUE(opened.ok());
  // Another workstation assigns the request and saves.
  xbase::Dataset other;
  open(other);
  other.edit();
  DatasetRow(other).setText("ASSIGN_L_N", "Gagnon");
  other.post();

  // Only COMMENT changed here since the opening, so the other workstation's ASSIGN_L_N is not
  // overwritten.
  DatasetRow(request).setText("COMMENT", "Done here");
  ASSERT_TRUE(saveRequest(request, opened.value(), schema::TimeReqWriter::SaveCommand).ok());
  {
    xbase::Dataset check;
    open(check);
    EXPECT_EQ(check.text("ASSIGN_L_N").trimmed(), "Gagnon");  // kept
    EXPECT_EQ(check.text("COMMENT"), "Done here");
  }

  // The comment again, elsewhere and here: refused, the other's kept.
  other.edit();
  DatasetRow(other).setText("COMMENT", "Done there");
  other.post();
  DatasetRow(request).setText("COMMENT", "Done here, twice");
  // COMMENT changed both here and elsewhere since `opened`, so the save is refused.
  const schema::Outcome refused = saveRequest(request, opened.value(), schema::TimeReqWriter::SaveCommand);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), kChangedElsewhereMessage);
  xbase::Dataset check;
  open(check);
  EXPECT_EQ(check.text("COMMENT"), "Done there");

  // Once opened again the save goes through.
  request.cancel();
  auto again = openRequest(request, u'D');
  ASSERT_TRUE(again.ok());
  DatasetRow(request).setText("COMMENT", "Done here, twice");
  ASSERT_TRUE(saveRequest(request, again.value(), schema::TimeReqWriter::SaveCommand).ok());
  xbase::Dataset after;
  open(after);
  EXPECT_EQ(after.text("ASSIGN_L_N").trimmed(), "Gagnon");
  EXPECT_EQ(after.text("COMMENT"), "Done here, twice");
  EXPECT_EQ(DatasetRow(after).number("SEE_REQ"), 5);  // an employee named: assigned
}

}  // namespace
}  // namespace velm::requests
