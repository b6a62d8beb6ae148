/*
 * Checks the request rules on rows held in memory: codes and numbering, the save rule over each
 * state and assignee mix, TIME_REQ units by writer, the one-hour carry, DATE_EXEC through the
 * engine's field reader, and the marks of assignment, transfer, receipt and planning. Every moment
 * is built from one fixed day with at(), so the gaps between them are exact.
 */
#include "schema/RequestRules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velm::schema {
namespace {

using xbase::DateTime;

// The fixed Julian day that every moment in these tests counts from.
const std::int32_t kDay = xbase::julianDay(2024, 3, 15);

// Milliseconds since midnight: 10:30:15.500 gives ((10*60+30)*60+15)*1000+500 = 37815500.
DateTime at(std::int32_t julian, int h, int m, int s = 0, int ms = 0) {
  return {julian, ((h * 60 + m) * 60 + s) * 1000 + ms};
}

TEST(RequestRules, CodeAndNumbering) {
  EXPECT_EQ(requestCode("A01", "000007"), "A01000007");
  EXPECT_EQ(requestCode("A01     ", "000123"), "A01000123");
  EXPECT_EQ(requestCode("B", "000001"), "B  000001");

  struct Case {
    const char* highest;
    const char* next;
  } cases[] = {
      {"", "000001"}, {"      ", "000001"}, {"000041", "000042"}, {"000999", "001000"}, {"999998", "999999"}};
  // A blank highest counts as empty, and carries keep six digits: 000999 gives 001000.
  for (const auto& c : cases) EXPECT_EQ(nextRequestNumber(c.highest), c.next) << '"' << c.highest << '"';

  // Caught by hand so the message text can be compared with kRequestTableFullMessage.
  try {
    nextRequestNumber("999999");
    ADD_FAILURE() << "numbered past 999999";
  } catch (const NumberingError& e) {
    EXPECT_STREQ(e.what(), kRequestTableFullMessage);
  }
  EXPECT_THROW(nextRequestNumber("12A456"), NumberingError);
}

struct SaveCase {
  int before;
  bool employee, supplier, finished;
  int after;
};

TEST(RequestRules, SaveRuleMatrix) {
  // Outside state 1 and without an execution moment, one assignee gives 5, none gives 3, and both
  // keep the stored state.
  const SaveCase cases[] = {
      // state 1 always becomes 3, whatever the assignment
      {1, false, false, false, 3},
      {1, true, false, false, 3},
      {1, false, true, false, 3},
      {1, true, true, false, 3},
      // otherwise the assignee decides
      {3, false, false, false, 3},
      {3, true, false, false, 5},
      {3, false, true, false, 5},
      {3, true, true, false, 3},
      {5, false, false, false, 3},
      {5, true, false, false, 5},
      {5, false, true, false, 5},
      {5, true, true, false, 5},
      {7, false, false, false, 3},
      {7, true, false, false, 5},
      {7, true, true, false, 7},
      // an execution moment ends every save in 7
      {1, false, false, true, 7},
      {3, false, false, true, 7},
      {5, true, true, true, 7},
      {7, false, true, true, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << (c.employee ? " emp" : "") << (c.supplier ? " sup" : "")
                                    << (c.finished ? " exec" : ""));
    MemoryRow row;
    row.setNumber("SEE_REQ", c.before);
    row.setNumber("PRIORITY", 3);  // rejected is a priority: no effect on the state
    row.setMoment("DATEREQTIM", at(kDay, 9, 0));
    if (c.employee) row.setText("ASSIGN_L_N", "Tremblay       ");
    if (c.supplier) row.setText("SUPPLI_NUM", "00000003  ");
    // With no hour this is the next day at 00:00:00.001, later than DATEREQTIM at 09:00.
    if (c.finished) row.setMoment("DATE_EXEC", executionMoment(kDay + 1));
    applySaveRule(row, TimeReqWriter::SaveCommand);
    EXPECT_EQ(row.number("SEE_REQ"), c.after);
    // TIME_REQ is written only when the request is finished.
    EXPECT_EQ(row.get("TIME_REQ").type, c.finished ? xbase::Type::Numeric : xbase::Type::Character);
  }
}

TEST(RequestRules, TimeReqByWriter) {
  const DateTime entered = at(kDay, 10, 30, 15, 500);
  // From entered the gap is 2*86400+3*3600 = 183600 s: 183600 div 86400 = 2 days for SaveCommand,
  // 183600 div 60 = 3060 minutes for CloseQuestion, and all of it for Transfer.
  const DateTime twoDaysThreeHours = at(kDay + 2, 13, 30, 15, 500);
  struct Case {
    TimeReqWriter writer;
    DateTime exec;
    long long expected;
  } cases[] = {
      {TimeReqWriter::SaveCommand, twoDaysThreeHours, 2},
      {TimeReqWriter::CloseQuestion, twoDaysThreeHours, 3060},
      {TimeReqWriter::Transfer, twoDaysThreeHours, 2 * 86400 + 3 * 3600},
      {TimeReqWriter::NewRequest, twoDaysThreeHours, 0},
      {TimeReqWriter::InternetTransfer, twoDaysThreeHours, 0},
      // equal or earlier execution gives 0 to the staff detail's writers
      {TimeReqWriter::SaveCommand, entered, 0},
      {TimeReqWriter::CloseQuestion, entered, 0},
      {TimeReqWriter::CloseQuestion, at(kDay, 9, 0), 0},
      // fractions of a second are dropped: 59.999 s is 0 minutes
      {TimeReqWriter::CloseQuestion, at(kDay, 10, 31, 15, 499), 0},
      {TimeReqWriter::CloseQuestion, at(kDay, 10, 31, 15, 500), 1},
      {TimeReqWriter::Transfer, at(kDay, 10, 30, 16, 499), 0},
      {TimeReqWriter::SaveCommand, at(kDay + 1, 10, 30, 15, 499), 0},
  };
  // Whole seconds are taken before dividing: 59.999 s gives 0 minutes and one millisecond more
  // gives 1, 0.999 s gives Transfer 0, and 86399.999 s gives 0 days.
  for (const auto& c : cases) {
    EXPECT_EQ(timeReq(c.writer, entered, c.exec), c.expected)
        << int(c.writer) << " exec " << c.exec.julian - kDay << "d " << c.exec.millis << "ms";
  }

  // Through the save rule, with the staff detail's DATE_EXEC encoding.
  MemoryRow row;
  row.setNumber("SEE_REQ", 5);
  row.setText("ASSIGN_L_N", "Roy");
  row.setMoment("DATEREQTIM", at(kDay, 8, 0));
  // Sets DATE_EXEC to 11:00:00.001 two days on and state 7 at once; from 08:00 that is 183600
  // whole seconds, hence 2 days, then 3060 minutes on the same row.
  chooseExecution(row, kDay + 2, 11, 0);
  EXPECT_EQ(row.number("SEE_REQ"), 7);
  applySaveRule(row, TimeReqWriter::SaveCommand);
  EXPECT_EQ(row.number("TIME_REQ"), 2);
  applySaveRule(row, TimeReqWriter::CloseQuestion);
  EXPECT_EQ(row.number("TIME_REQ"), 3060);
}

TEST(RequestRules, TotalTimeCarriesOneHour) {
  struct Case {
    int travelH, travelM, workH, workM, totalH, totalM;
  } cases[] = {{1, 50, 2, 20, 4, 10}, {0, 30, 0, 29, 0, 59}, {0, 30, 0, 30, 1, 0}, {0, 59, 0, 59, 1, 58}};
  // Minutes add with one carry: 59 + 59 = 118 minutes gives 1 h 58, and 30 + 29 stays at 0 h 59.
  for (const auto& c : cases) {
    MemoryRow row;
    row.setNumber("TIME_TRAVE", c.travelH);
    row.setNumber("TIME_TRA_M", c.travelM);
    row.setNumber("TIME_DO", c.workH);
    row.setNumber("TIME_DO_M", c.workM);
    carryTotalTime(row);
    EXPECT_EQ(row.number("TIME_TOTAL"), c.totalH) << c.travelM << "+" << c.workM;
    EXPECT_EQ(row.number("TIME_TOTMI"), c.totalM) << c.travelM << "+" << c.workM;
  }
}

// DATE_EXEC goes through a T field: 4-byte little-endian Julian day and
// 4-byte little-endian milliseconds, read back by the engine's field reader.
TEST(RequestRules, DateExecRoundTripsThroughADateTimeField) {
  // rec[0] is the blank deletion flag and the other bytes start at zero, so the field's eight
  // bytes sit from offset 1.
  xbase::FieldInfo f{"DATE_EXEC", 'T', 8, 0, 1};
  for (auto [h, m] : {std::pair{0, 0}, {13, 45}, {23, 59}}) {
    DateTime v = executionMoment(kDay, h, m);
    char rec[9] = {' '};
    std::uint32_t day = std::uint32_t(v.julian), ms = std::uint32_t(v.millis);
    for (int i = 0; i < 4; ++i) {
      rec[1 + i] = char((day >> (8 * i)) & 0xFF);
      rec[5 + i] = char((ms >> (8 * i)) & 0xFF);
    }
    xbase::Value back = xbase::readField(f, rec);
    ASSERT_EQ(back.type, xbase::Type::DateTime);
    EXPECT_EQ(back.julian, kDay);
    // 13:45 reads back as (13*3600+45*60)*1000+1 = 49500001 ms, with the added millisecond kept.
    EXPECT_EQ(back.millis, (h * 3600 + m * 60) * 1000 + 1);
    EXPECT_TRUE(isFinished({back.julian, back.millis}));
  }
  // Eight zero bytes read as day 0 and 0 ms, which isFinished takes as not finished.
  char empty[9] = {' '};
  std::memset(empty + 1, 0, 8);
  xbase::Value zero = xbase::readField(f, empty);
  EXPECT_FALSE(isFinished({zero.julian, zero.millis}));
}

TEST(RequestRules, StatesAndMarks) {
  EXPECT_EQ(initialState(true), RequestState::Assigned);
  EXPECT_EQ(initialState(false), RequestState::New);
  for (double v : {0.0, 2.0, 8.0, 9.0}) EXPECT_FALSE(isStoredState(v));

  MemoryRow row;
  setState(row, RequestState::New);
  // Only role letter D moves a new row to seen; once the row is seen, a second call returns false.
  EXPECT_FALSE(openedInStaffDetail(row, "E"));
  EXPECT_TRUE(openedInStaffDetail(row, "D"));
  EXPECT_EQ(state(row), RequestState::Seen);
  EXPECT_FALSE(openedInStaffDetail(row, "D"));

  const DateTime now = at(kDay, 14, 0);
  // An employee after a supplier clears SUPPLI_NUM and puts his staff company in SUPLI_NAME; the
  // supplier again clears ASSIGN_L_N and puts its own name there.
  assignSupplier(row, {"00000004", "Plomberie Roy"}, now);
  assignEmployee(row, {"00000012", "Gagnon", "Luc", "Ville de Laval"}, now);
  EXPECT_EQ(row.text("SUPPLI_NUM"), "");
  EXPECT_EQ(row.text("SUPLI_NAME"), "Ville de Laval");
  EXPECT_EQ(row.text("ASS_LF_NUM"), "00000012");
  EXPECT_EQ(state(row), RequestState::Assigned);
  assignSupplier(row, {"00000004", "Plomberie Roy"}, now);
  EXPECT_EQ(row.text("ASSIGN_L_N"), "");
  EXPECT_EQ(row.text("SUPLI_NAME"), "Plomberie Roy");
  EXPECT_EQ(row.moment("DATE_ASSIG"), now);

  row.setMoment("DATEREQTIM", at(kDay, 13, 0));
  // DATEREQTIM 13:00 and a transfer at 14:00 give 3600, seconds being this writer's unit.
  markTransferred(row, {"B02", "000009", "Finances", "Ville de Laval"}, now);
  EXPECT_TRUE(isTransferred(row));
  EXPECT_EQ(state(row), RequestState::Finished);
  EXPECT_EQ(row.moment("DATE_EXEC"), now);  // no added millisecond
  EXPECT_EQ(row.number("TIME_REQ"), 3600);
  applySaveRule(row, TimeReqWriter::SaveCommand);  // a transferred request stays finished
  EXPECT_EQ(state(row), RequestState::Finished);

  // The copy starts with RESOLUTION set, so markReceivedCopy is seen to clear it along with
  // SUPPLI_NUM and the state.
  MemoryRow copy = row;
  setInModelBank(copy, true);
  markReceivedCopy(copy, {"Immeubles", "000041", "Ville de Laval"});
  EXPECT_EQ(state(copy), RequestState::New);
  EXPECT_EQ(copy.text("TR_PROVNUR"), "000041");
  EXPECT_EQ(copy.text("SUPPLI_NUM"), "");
  EXPECT_FALSE(copy.get("RESOLUTION").logical);

  // markPlanned stores 1 in SCHEDULE and the planned request's number in SCHEDU_NO.
  markPlanned(row, "000003");
  EXPECT_EQ(row.number("SCHEDULE"), 1);
  EXPECT_EQ(row.text("SCHEDU_NO"), "000003");
}

}  // namespace
}  // namespace velm::schema
