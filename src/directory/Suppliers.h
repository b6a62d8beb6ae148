#pragma once
// External suppliers (table supplier): their numbers, the card's mandatory
// fields and close questions, deletion, and where closing the supplier list
// returns to. Plain rules over the supplier list's dataset; the list and the
// card call them and show what they return.
#include <QString>

#include "directory/Companies.h"
#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::directory {

inline constexpr char kSupplierDeleteQuestion[] =
    "Would you like to delete the external service supplier\r\n\r\n%1 (%2)?\r\n";
inline constexpr char kSupplierNotSelectedMessage[] =
    "You must select the external supplier\r\n before viewing its information!";
inline constexpr char kSupplierSaveQuestion[] =
    "Would you like to save the modifications\r\nbefore quitting?";
inline constexpr char kSupplierNoteCaption[] = "General note about the supplier : %1, %2";
inline constexpr int kSupplierNumberDigits = 8;

// Who saved the supplier and when (LOG_NAME, LOG_CREATE, LOG_DATE).
void stampSupplier(xbase::Dataset& suppliers, const SaveStamp& stamp);

// Posts the new supplier held in the insert buffer of `suppliers` under the
// next SUP_NUM (eight digits through the key allocator: never one a row
// holds, deleted rows included, and never the same for two stations). Leaves
// `suppliers` on the new row in edit state; returns the number given.
schema::RuleResult<QString> saveNewSupplier(xbase::Dataset& suppliers, const SaveStamp& stamp);
// Stamps and posts the supplier being modified, and leaves it in edit state;
// refused with what another station changed since `opened` was read
// (nothing written), as the company card's save.
schema::RuleResult<schema::RowChanges> saveSupplier(xbase::Dataset& suppliers, schema::StoredRow& opened,
                                                    const SaveStamp& stamp);

// The red marks of the card: no supplier number, no name.
struct SupplierMarks {
  bool number = false, name = false;
  bool any() const { return number || name; }
};
SupplierMarks supplierMarks(const QString& number, const QString& name);

// What closing the card does.
enum class SupplierClose {
  Drop,     // nothing changed: cancel the row (a new one disappears) and close
  Refuse,   // a red mark: the red-X message, the card stays
  AskSave,  // kSupplierSaveQuestion: Yes saves and closes, No drops and closes
};
SupplierClose decideSupplierClose(bool modified, SupplierMarks marks);

QString supplierDeleteQuestion(const QString& name, const QString& city);

// Where the supplier list goes when it closes, by EcranAppelant.
struct SupplierListReturn {
  QString show;                // the window shown again ("" none)
  bool keepTable = false;      // the caller's supplier lookup reads the list's table
  bool refreshStaff = false;   // the planned-request detail's staff list is reset to the service's staff
  bool reopenChooser = false;  // the message editor's suppliers refreshed, the recipient chooser shown again
};
SupplierListReturn supplierListReturn(const QString& ecranAppelant);

}  // namespace velm::directory
