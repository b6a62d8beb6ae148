#pragma once
// The staff detail's rules over the request it edits in place (the staff
// list's current row): the total of the work and travel times, the hour and
// minute lists of the execution moment, the mark a director's opening leaves,
// save and the save that closing offers, and the guard against a save over
// what another workstation wrote since the request was opened.
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "schema/RequestRules.h"
#include "schema/StoredRow.h"
#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::requests {

// The dataset's current record as the request rules see it; setting a field
// puts nothing in edit state (the caller has).
class DatasetRow : public schema::RequestRow {
 public:
  explicit DatasetRow(xbase::Dataset& data) : data_(data) {}
  xbase::Value get(std::string_view field) const override;
  void set(std::string_view field, const xbase::Value& value) override;

 private:
  xbase::Dataset& data_;
};

struct TotalTime {
  int hours = 0, minutes = 0;
  bool operator==(const TotalTime&) const = default;
};
// Work and travel added up, the minutes carrying one hour at most.
TotalTime totalTime(int workHours, int workMinutes, int travelHours, int travelMinutes);
QString totalTimeText(TotalTime t);

// The country whose hour names the execution hour list uses: 1 North
// America, 2 French Canada, 33 France, 0 any other.
int countryCode(const QLocale& locale);
// "text<TAB>value" items: hours 0 to 23 named by the country, minutes 0 to 55
// by fives.
QStringList hourItems(int country);
QStringList minuteItems();

// The work order's forms. Directors, administrators and receptionists
// choose the form of a request assigned to a supplier; everyone else prints
// the internal form.
inline constexpr char kInternalWorkOrder[] = "ClientEmailExPrint.frf";
inline constexpr char kExternalWorkOrder[] = "ClientReqEmailExBB.frf";
bool offersFormChoice(QChar role, const QString& suppliNum);

// What the detail was opened on, as stored (the description and the action
// text its memos): a save over a row that changed since is refused.
using StoredRequest = schema::StoredRow;

inline constexpr char kChangedElsewhereMessage[] =
    "This work order has been changed at another workstation since you opened it.\r\n"
    "Close it and open it again to see the changes before saving yours.";
inline constexpr char kCloseQuestion[] = "Would you like to save the modifications\r\nbefore quitting?";
inline constexpr char kSaveBeforeMailQuestion[] =
    "You must save the modifications before\r\nsending the email.\r\n\r\nWould you like to save the "
    "modifications\r\nbefore sending it?";

// Opening: the row in edit state; a director's first look marks a new
// request seen and stores it at once. Returns the stored row to guard saves.
schema::RuleResult<StoredRequest> openRequest(xbase::Dataset& request, QChar role);

// Save: the state by the assignees, finished when an execution moment is
// set, posted and back in edit state. The fields changed since `opened` are
// written onto the request as it stands; refused with
// kChangedElsewhereMessage when another workstation changed one of them too
// (or deleted the request) since.
// `writer`: SaveCommand (TIME_REQ in days) or CloseQuestion (in minutes).
schema::Outcome saveRequest(xbase::Dataset& request, StoredRequest& opened, schema::TimeReqWriter writer);

}  // namespace velm::requests
