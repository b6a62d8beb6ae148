#pragma once
// The life of one request row: its code, its states and what moves it from
// one to the next, the numbering, the time fields and the marks that
// assignment, transfer, planning and the model bank leave on it. Plain rules
// over a row, with no window and no table behind them, so that every writer
// (new request, staff detail, transfer, generation, Internet transfer)
// applies the same ones.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "xbase/expr.h"

namespace velm::schema {

// A request row as the rules see it: field values by name (any case).
// Character values are cp1252 bytes; an absent field reads as empty.
class RequestRow {
 public:
  virtual ~RequestRow() = default;
  virtual xbase::Value get(std::string_view field) const = 0;
  virtual void set(std::string_view field, const xbase::Value& value) = 0;

  // Typed helpers over get/set. text() drops trailing blanks.
  std::string text(std::string_view field) const;
  double number(std::string_view field) const;
  xbase::DateTime moment(std::string_view field) const;
  void setText(std::string_view field, std::string value);
  void setNumber(std::string_view field, double value);
  void setMoment(std::string_view field, xbase::DateTime value);
  void setLogical(std::string_view field, bool value);
};

// A row held in memory (scratch rows, tests).
class MemoryRow : public RequestRow {
 public:
  xbase::Value get(std::string_view field) const override;
  void set(std::string_view field, const xbase::Value& value) override;
  // Upper-case field names to values, in name order.
  const std::map<std::string, xbase::Value>& values() const { return values_; }

 private:
  std::map<std::string, xbase::Value> values_;
};

// ---------------------------------------------------------------- code and number

// First three characters of CODE_SERV (blank-padded) followed by NO1:
// "A01" and "000123" give "A01000123".
std::string requestCode(std::string_view codeServ, std::string_view no1);

inline constexpr int kRequestNumberWidth = 6;

class NumberingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text shown when a service's table has used its last number.
extern const char* const kRequestTableFullMessage;

// The number after the highest NO1 of a table (deleted rows included):
// empty gives "000001". Throws NumberingError past "999999" (with
// kRequestTableFullMessage) and for a highest value that is not a number.
std::string nextRequestNumber(std::string_view highestNo1);
// Six digits, zero-padded.
std::string formatRequestNumber(long value);

// ---------------------------------------------------------------- states

enum class RequestState { New = 1, Seen = 3, Assigned = 5, Finished = 7 };

RequestState state(const RequestRow& row);
void setState(RequestRow& row, RequestState s);
bool isStoredState(double seeReq);  // 1, 3, 5 or 7

// The state a writer gives a new row: assigned at once or new.
RequestState initialState(bool assigneeChosen);

// A director opening a new request in the staff detail marks it seen; the
// caller stores the row at once when this returns true.
bool openedInStaffDetail(RequestRow& row, std::string_view roleLetter);

// ---------------------------------------------------------------- execution and time

// DATE_EXEC as the staff detail writes it: the chosen date at the chosen hour
// and minute, 0 seconds and 1 millisecond (choosing only the date gives
// 00:00:00.001). The transfer writes its moment as it is.
xbase::DateTime executionMoment(std::int32_t julian, int hour = 0, int minute = 0);
bool isFinished(xbase::DateTime dateExec);  // a zero value means "not finished"

// Choosing an execution date or hour in the staff detail: DATE_EXEC and state 7.
void chooseExecution(RequestRow& row, std::int32_t julian, int hour = 0, int minute = 0);

// Who writes TIME_REQ decides its unit:
//   SaveCommand    whole days     (s div 86400), 0 unless DATE_EXEC is later
//   CloseQuestion  whole minutes  (s div 60),    0 unless DATE_EXEC is later
//   Transfer       whole seconds  (s), DATE_EXEC being the transfer moment
//   NewRequest, InternetTransfer  0
// where s is the whole seconds from DATEREQTIM to DATE_EXEC. A generated
// request and a copy received by transfer leave the field empty.
enum class TimeReqWriter { SaveCommand, CloseQuestion, Transfer, NewRequest, InternetTransfer };
long long timeReq(TimeReqWriter writer, xbase::DateTime dateReqTim, xbase::DateTime dateExec);

// TIME_TOTAL/TIME_TOTMI from the work and travel times, one carry of an hour.
void carryTotalTime(RequestRow& row);

// The staff detail's save rule; `writer` is SaveCommand or CloseQuestion.
void applySaveRule(RequestRow& row, TimeReqWriter writer);

// ---------------------------------------------------------------- marks

struct Employee {
  std::string clientNum, lastName, firstName, company;  // company of his staff row
};
struct Supplier {
  std::string supNum, name;
};
// Each replaces the other kind of assignee, stamps DATE_ASSIG and sets state 5.
void assignEmployee(RequestRow& row, const Employee& e, xbase::DateTime now);
void assignSupplier(RequestRow& row, const Supplier& s, xbase::DateTime now);

struct TransferTarget {
  std::string serviceCode, copyNo1, serviceName, serviceCompany;
};
struct TransferSource {
  std::string serviceName, no1, compServ;
};
// The request that leaves: TR_* naming the copy, finished at `now`, TIME_REQ in seconds.
void markTransferred(RequestRow& row, const TransferTarget& to, xbase::DateTime now);
// The copy that arrives: new, unassigned, out of the model bank, TR_PROV* naming the source.
void markReceivedCopy(RequestRow& copy, const TransferSource& from);
bool isTransferred(const RequestRow& row);

// Generated from (or made into) planned request `scheduleNo1`.
void markPlanned(RequestRow& row, std::string_view scheduleNo1);
// RESOLUTION: true while a model made from the request is in the bank.
void setInModelBank(RequestRow& row, bool inBank);

}  // namespace velm::schema
