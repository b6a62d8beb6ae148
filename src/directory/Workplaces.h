#pragma once
// Workplaces (table location) and workgroups (table departe) of one company:
// what their lists refuse, what the OK button and the close check of their
// dialogs decide, and how a row is saved or deleted. Both tables follow the
// same rules with their own texts, so one set of rules serves both.
#include <QString>

#include "directory/Places.h"
#include "schema/StoredRow.h"
#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::directory {

// The texts that differ between the two.
struct PlaceTexts {
  const char* numberMissing;
  const char* descriptionMissing;
  const char* cannotModify;
  const char* cannotDelete;
  const char* saveNewQuestion;
};
struct PlaceKind {
  PlaceTable table;
  PlaceTexts texts;
};
extern const PlaceKind kWorkplaces;
extern const PlaceKind kWorkgroups;

// The dialog's mode.
enum class PlaceMode { New, Modify, Delete };

// The refusal a list shows before it opens its dialog on row `number` for
// modify or delete: empty when the row may be changed.
QString placeRefusal(const PlaceKind& kind, PlaceMode mode, const QString& number);

// What the dialog does.
enum class PlaceStep {
  Stay,     // show `text`, keep the dialog open
  Save,     // save the typed values, close
  Drop,     // leave the row as it was, put the list back on it, close
  Delete,   // delete the row, close
  Ask,      // ask `text`: Yes saves and closes, No drops and closes
  Nothing,  // no change: close (the close check of a delete dialog)
};
struct PlaceDecision {
  PlaceStep step;
  QString text;
};
// The OK button (and Escape in either edit). `modified`: an edit's text was
// changed while the dialog was open this time (mode Modify only).
PlaceDecision decidePlaceOk(const PlaceKind& kind, PlaceMode mode, bool modified, const QString& number,
                            const QString& description, const QString& rowNumber);
// The dialog's own close button while the close check is armed.
PlaceDecision decidePlaceClose(const PlaceKind& kind, PlaceMode mode, bool modified, const QString& number,
                               const QString& description);

// The company the list shows (NoCompagnieChoisie, NomCompagnieChoisie).
struct ChosenCompany {
  QString number, name;
};

// What a save came to: the row's automatic number, or (nothing written) what
// another station changed in the row since the dialog read it.
struct PlaceSaved {
  QString autoNumber;
  schema::RowChanges changes;
};

// Saves the dialog's values. New: one row appended under the next automatic
// number of the whole table, the dataset left on it. Modify: the current row
// of `places` rewritten, unless another station changed it since `opened`
// was read (the row as `places` shows it when null); a reserved row is
// refused. Both take the company from `company`.
schema::RuleResult<PlaceSaved> savePlace(xbase::Dataset& places, const PlaceKind& kind, PlaceMode mode,
                                         const ChosenCompany& company, const QString& number,
                                         const QString& description, schema::StoredRow* opened = nullptr);

// Deletes the current row of `places`; a reserved row is refused (the
// refusal is the fault's text).
schema::Outcome deletePlace(xbase::Dataset& places, const PlaceKind& kind);

// Puts the list back on the row with this automatic number (case ignored);
// false when it is gone.
bool returnToPlace(xbase::Dataset& places, const PlaceKind& kind, const QString& autoNumber);

// The filter of a list showing one company's rows.
QString companyFilter(const QString& custNum);

}  // namespace velm::directory
