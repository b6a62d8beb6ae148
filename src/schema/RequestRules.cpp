/*
 * Rules for request records: typed accessors over a field-keyed row, request codes and numbering,
 * the SEE_REQ state and its transitions, execution times and elapsed-time totals, and the field
 * sets written when a request is assigned, transferred or planned. Every rule reads and writes
 * through RequestRow's text, number, moment and logical helpers, which convert field values to and
 * from xbase Values. MemoryRow stores these values in a map keyed by the upper-cased field name.
 */
#include "schema/RequestRules.h"

#include <cctype>
#include <cstdio>

#include "platform/vlmfonctions.h"
namespace velm::schema {

using xbase::DateTime;
using xbase::Value;

namespace {

// Upper-cases bytes, so "see_req" and "SEE_REQ" name the same field in MemoryRow.
std::string upperKey(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

constexpr std::int64_t kMsPerDay = 86400000;

// Milliseconds from a to b (negative when b is earlier).
std::int64_t msBetween(DateTime a, DateTime b) {
  // Days and milliseconds are subtracted separately before combining: from (10, 5000) to (11,
  // 1000) is 86400000 − 4000 = 86396000.
  return (std::int64_t(b.julian) - a.julian) * kMsPerDay + (std::int64_t(b.millis) - a.millis);
}

// Strict: equal moments are not later.
bool later(DateTime a, DateTime b) { return msBetween(b, a) > 0; }

}  // namespace

// ---------------------------------------------------------------- row

std::string RequestRow::text(std::string_view field) const {
  Value v = get(field);
  // Non-character fields read as empty text, and trailing blanks of a fixed-width field are
  // dropped.
  return v.type == xbase::Type::Character ? std::string(platform::withoutTrailingBlanks(v.text))
                                          : std::string();
}

double RequestRow::number(std::string_view field) const {
  Value v = get(field);
  if (v.type == xbase::Type::Numeric) return v.number;
  // A numeric field stored as text is parsed; any other type gives 0.
  if (v.type == xbase::Type::Character) return xbase::parseNumber(v.text);
  return 0;
}

DateTime RequestRow::moment(std::string_view field) const {
  Value v = get(field);
  if (v.type == xbase::Type::DateTime) return {v.julian, v.millis};
  // A plain date becomes midnight (millis 0); other types give the default DateTime.
  if (v.type == xbase::Type::Date) return {v.julian, 0};
  return {};
}

void RequestRow::setText(std::string_view field, std::string value) {
  set(field, Value::character(std::move(value)));
}
void RequestRow::setNumber(std::string_view field, double value) { set(field, Value::numeric(value)); }
void RequestRow::setMoment(std::string_view field, DateTime value) {
  set(field, Value::dateTime(value.julian, value.millis));
}
void RequestRow::setLogical(std::string_view field, bool value) { set(field, Value::boolean(value)); }

Value MemoryRow::get(std::string_view field) const {
  auto it = values_.find(upperKey(field));
  // A missing field reads as empty character text, not as an error.
  return it == values_.end() ? Value::character("") : it->second;
}

void MemoryRow::set(std::string_view field, const Value& value) { values_[upperKey(field)] = value; }

// ---------------------------------------------------------------- code and number

std::string requestCode(std::string_view codeServ, std::string_view no1) {
  // The service code is cut or blank-padded to exactly three characters: ("AB", "000012") → "AB
  // 000012".
  std::string code(codeServ.substr(0, 3));
  code.resize(3, ' ');
  return code + std::string(no1);
}

const char* const kRequestTableFullMessage =
    "The request table of this service has reached its last number (999999).\r\n"
    "No new request can be saved in it.";

std::string formatRequestNumber(long value) {
  char buf[32];
  // Zero-padded to six digits: 42 → "000042".
  std::snprintf(buf, sizeof buf, "%06ld", value);
  return buf;
}

std::string nextRequestNumber(std::string_view highestNo1) {
  std::string digits(highestNo1);
  while (!digits.empty() && digits.front() == ' ') digits.erase(digits.begin());
  digits.resize(platform::withoutTrailingBlanks(digits).size());
  long highest = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c)))
      throw NumberingError("The highest request number \"" + std::string(highestNo1) + "\" is not a number.");
    highest = highest * 10 + (c - '0');
    // Stops accumulating once past six digits so a long digit string cannot overflow; the check
    // below rejects it.
    if (highest > 999999) break;
  }
  // 999998 still yields "999999"; 999999 or more throws the table-full message.
  if (highest >= 999999) throw NumberingError(kRequestTableFullMessage);
  return formatRequestNumber(highest + 1);
}

// ---------------------------------------------------------------- states

RequestState state(const RequestRow& row) { return static_cast<RequestState>(int(row.number("SEE_REQ"))); }
void setState(RequestRow& row, RequestState s) { row.setNumber("SEE_REQ", static_cast<int>(s)); }

// Only these four values count as stored states; anything else, fractions included, does not.
bool isStoredState(double seeReq) { return seeReq == 1 || seeReq == 3 || seeReq == 5 || seeReq == 7; }

RequestState initialState(bool assigneeChosen) {
  return assigneeChosen ? RequestState::Assigned : RequestState::New;
}

bool openedInStaffDetail(RequestRow& row, std::string_view roleLetter) {
  // Only role letter "D" opening a New request marks it Seen; the return value tells whether the
  // row changed.
  if (roleLetter != "D" || state(row) != RequestState::New) return false;
  setState(row, RequestState::Seen);
  return true;
}

// ---------------------------------------------------------------- execution and time

DateTime executionMoment(std::int32_t julian, int hour, int minute) {
  // The added millisecond makes millis at least 1, so isFinished holds even for an execution at
  // 00:00.
  return {julian, (hour * 3600 + minute * 60) * 1000 + 1};
}

// A zero moment (julian 0, millis 0) means no execution recorded yet.
bool isFinished(DateTime dateExec) { return dateExec.julian != 0 || dateExec.millis != 0; }

void chooseExecution(RequestRow& row, std::int32_t julian, int hour, int minute) {
  row.setMoment("DATE_EXEC", executionMoment(julian, hour, minute));
  setState(row, RequestState::Finished);
}

long long timeReq(TimeReqWriter writer, DateTime dateReqTim, DateTime dateExec) {
  // Whole seconds, the fraction dropped toward zero.
  long long s = msBetween(dateReqTim, dateExec) / 1000;
  switch (writer) {
    case TimeReqWriter::SaveCommand:
      return later(dateExec, dateReqTim) ? s / 86400 : 0;
    case TimeReqWriter::CloseQuestion:
      return later(dateExec, dateReqTim) ? s / 60 : 0;
    case TimeReqWriter::Transfer:
      return s;
    case TimeReqWriter::NewRequest:
    case TimeReqWriter::InternetTransfer:
      return 0;
  }
  return 0;
}

void carryTotalTime(RequestRow& row) {
  long minutes = long(row.number("TIME_TRA_M")) + long(row.number("TIME_DO_M"));
  long hours = long(row.number("TIME_TRAVE")) + long(row.number("TIME_DO"));
  // Carries one hour when the minute sum reaches 60: 40 + 35 min → 15 min and one extra hour.
  if (minutes >= 60) {
    minutes %= 60;
    hours += 1;
  }
  row.setNumber("TIME_TOTAL", double(hours));
  row.setNumber("TIME_TOTMI", double(minutes));
}

void applySaveRule(RequestRow& row, TimeReqWriter writer) {
  // A New request becomes Seen on save. Otherwise no assignee gives Seen and exactly one gives
  // Assigned. With both set, the state is left as it is.
  if (state(row) == RequestState::New) {
    setState(row, RequestState::Seen);
  } else {
    bool employee = !row.text("ASSIGN_L_N").empty();
    bool supplier = !row.text("SUPPLI_NUM").empty();
    if (!employee && !supplier)
      setState(row, RequestState::Seen);
    else if (employee != supplier)
      setState(row, RequestState::Assigned);
  }
  DateTime exec = row.moment("DATE_EXEC");
  // A recorded execution overrides the state set above and stores TIME_REQ in the unit the writer
  // uses.
  if (isFinished(exec)) {
    setState(row, RequestState::Finished);
    row.setNumber("TIME_REQ", double(timeReq(writer, row.moment("DATEREQTIM"), exec)));
  }
}

// ---------------------------------------------------------------- marks

void assignEmployee(RequestRow& row, const Employee& e, DateTime now) {
  // The supplier number is cleared so that applySaveRule sees exactly one assignee. SUPLI_NAME
  // also holds the employee's company here.
  row.setText("ASS_LF_NUM", e.clientNum);
  row.setText("ASSIGN_L_N", e.lastName);
  row.setText("ASSIGN_F_N", e.firstName);
  row.setText("SUPLI_NAME", e.company);
  row.setText("SUPPLI_NUM", "");
  row.setMoment("DATE_ASSIG", now);
  setState(row, RequestState::Assigned);
}

void assignSupplier(RequestRow& row, const Supplier& s, DateTime now) {
  row.setText("SUPPLI_NUM", s.supNum);
  row.setText("SUPLI_NAME", s.name);
  // The employee fields are cleared for the same reason: a row carries one kind of assignee at a
  // time.
  row.setText("ASS_LF_NUM", "");
  row.setText("ASSIGN_L_N", "");
  row.setText("ASSIGN_F_N", "");
  row.setMoment("DATE_ASSIG", now);
  setState(row, RequestState::Assigned);
}

void markTransferred(RequestRow& row, const TransferTarget& to, DateTime now) {
  row.setText("TR_NO_SERV", to.serviceCode);
  row.setText("TR_NUM_REQ", to.copyNo1);
  row.setText("TR_NAM_SER", to.serviceName);
  row.setText("TR_COM_SER", to.serviceCompany);
  // A transfer finishes the source request now, and TIME_REQ is stored in seconds (Transfer unit).
  row.setMoment("DATE_EXEC", now);
  setState(row, RequestState::Finished);
  row.setNumber("TIME_REQ", double(timeReq(TimeReqWriter::Transfer, row.moment("DATEREQTIM"), now)));
}

void markReceivedCopy(RequestRow& copy, const TransferSource& from) {
  copy.setText("TR_PROVSNA", from.serviceName);
  copy.setText("TR_PROVNUR", from.no1);
  copy.setText("TR_PROCOMP", from.compServ);
  // The copy arrives unassigned, out of the model bank and New in the receiving service.
  for (const char* f : {"ASS_LF_NUM", "ASSIGN_L_N", "ASSIGN_F_N", "SUPPLI_NUM", "SUPLI_NAME"})
    copy.setText(f, "");
  copy.setMoment("DATE_ASSIG", {});
  copy.setLogical("RESOLUTION", false);
  setState(copy, RequestState::New);
}

// Transferred is judged only by a non-blank target service code.
bool isTransferred(const RequestRow& row) { return !row.text("TR_NO_SERV").empty(); }

void markPlanned(RequestRow& row, std::string_view scheduleNo1) {
  row.setNumber("SCHEDULE", 1);
  row.setText("SCHEDU_NO", std::string(scheduleNo1));
}

void setInModelBank(RequestRow& row, bool inBank) { row.setLogical("RESOLUTION", inBank); }

}  // namespace velm::schema
