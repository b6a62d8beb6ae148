#pragma once
// Customer companies (table comp_cli): their numbers, the reserved workplace
// and workgroup every company owns, and what may be changed or deleted.
// Plain rules over the company list's dataset and the data folder; the
// company list and card windows call them and show what they return.
#include <QDateTime>
#include <QString>

#include "schema/StoredRow.h"
#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::directory {

// The company of people of no company (" Autre / Other"): it can be neither
// modified nor deleted.
bool isReservedCompany(const QString& custNum);

// Who saved a row, and when (LOGIN_NAME, LOGIN_COMP, LOGIN_DATE).
struct SaveStamp {
  QString user, computer;
  QDateTime when;
};
void stampCompany(xbase::Dataset& companies, const SaveStamp& stamp);

// Posts the new company held in the insert buffer of `companies` (a dataset
// over comp_cli of `folder`) under the next CUST_NUM, then gives it its
// reserved workplace and workgroup. Leaves `companies` on the new row in
// edit state, so that the card goes on with it as with any company. Returns
// the number given.
//
// The number is allocated under the table's append lock, so two stations
// saving at once never share one. Should the reserved rows fail after the
// company was posted, the fault is returned and addReservedRows() may be
// called again: it adds only what the company lacks.
schema::RuleResult<QString> saveNewCompany(xbase::Dataset& companies, const QString& folder,
                                           const SaveStamp& stamp);

// Stamps and posts the company the card modifies, unless another station
// changed its row since `opened` was read: then nothing is written and the
// changes are returned (the card offers to reload). Saved, the card goes on
// editing the row, and `opened` is the row as saved.
schema::RuleResult<schema::RowChanges> saveCompany(xbase::Dataset& companies, schema::StoredRow& opened,
                                                   const SaveStamp& stamp);

// Appends the reserved workplace and workgroup (" 0000X", " Autre / Other")
// of company `custNum` unless it already has them; each under the next
// automatic number of its table.
schema::Outcome addReservedRows(const QString& folder, const QString& custNum, const QString& custName);

}  // namespace velm::directory

namespace velm::directory {

// ------------------------------------------------------------------ the card

// The card's opening mode: a new company, or the list's current one. A new
// company passes to Modify once it has been saved.
enum class CardMode { New, Modify };

// The mandatory fields left empty (the red marks beside them). The company's
// own number is optional: companies that arrive from web requests have none.
struct CardMarks {
  bool name = false, city = false;
  bool any() const { return name || city; }
};
CardMarks cardMarks(const QString& name, const QString& city);

// What the save button does.
enum class SaveStep {
  Refuse,   // show the message, save nothing
  SaveNew,  // number the company and post it with its reserved rows
  Post,     // stamp and post the modified company
  Nothing,  // nothing was changed
};
struct SaveDecision {
  SaveStep step;
  QString message;  // for Refuse
};
SaveDecision decideSave(CardMode mode, bool modified, CardMarks marks);

// What closing the card does (the close button, File > Exit, Escape).
enum class CloseStep {
  Drop,           // cancel the row's changes and close
  Refuse,         // show the message and keep the card open
  AskSaveOrDrop,  // ask `question`: Yes saves (SaveNew or Post by mode) and closes, No drops and closes
  AskDropOrStay,  // ask `question`: Yes drops and closes, No keeps the card open
};
struct CloseDecision {
  CloseStep step;
  QString text;  // the message or the question
};
CloseDecision decideClose(CardMode mode, bool modified, CardMarks marks);

}  // namespace velm::directory

namespace velm::directory {

// ------------------------------------------------------------------ deletion

// The warning asked before a company is deleted, naming it by name and city.
QString deleteQuestion(const QString& custName, const QString& city);

// What deleting a company came to.
struct CompanyDeleteResult {
  bool deleted = false;
  QString refusal;  // why nothing was deleted (shown as information); empty when deleted
};

// Deletes the current company of `companies` (a dataset over comp_cli of
// `folder`) with its people, workplaces and workgroups. Refused, with nothing
// deleted, for the reserved company, for a company that provides a service
// and while one of its people holds a staff or administrator row (the
// refusal names them). Otherwise the rows to delete are listed first by
// record number; people, workplaces and workgroups go, then the company. A
// row that is locked or cannot be written stops the deletion: the fault says
// how far it went, and deleting the company again finishes it.
schema::RuleResult<CompanyDeleteResult> deleteCompany(xbase::Dataset& companies, const QString& folder);

}  // namespace velm::directory
