/*
 * Implements the rules shared by the workplace and workgroup lists. Each PlaceKind pairs a
 * PlaceTable with its messages, and every function takes one, so the same code serves both tables.
 * decidePlaceOk and decidePlaceClose turn the dialog's mode, its modified flag and the two edits'
 * texts into a PlaceStep, and both end in byTexts. savePlace and deletePlace do the writing inside
 * schema::attempt. They repeat the reserved-row check through isReservedPlace themselves, so a
 * caller that skips the dialog is still refused.
 */
#include "directory/Workplaces.h"

namespace velm::directory {

const PlaceKind kWorkplaces{
    kWorkplaceTable,
    {"You must enter a number for the place!", "You must enter a description for the workplace!",
     "This workplace cannot be modified!", "This workplace cannot be deleted!",
     "Would you like to save the new workplace before quitting?"}};
const PlaceKind kWorkgroups{kWorkgroupTable,
                            {"You must enter a workgroup number!", "You must enter a workgroup description!",
                             "This workgroup cannot be modified!", "This workgroup cannot be deleted!",
                             "Would you like to create the new\r\nworkgroup before quitting?"}};

namespace {

const char* const kSaveModificationsQuestion = "Would you like to save the modifications\r\nbefore quitting?";

// Whitespace alone counts as blank: a description of " " gets the description message.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// The four cases of the two edits; `both` is what two filled edits do.
PlaceDecision byTexts(const PlaceKind& kind, const QString& number, const QString& description,
                      PlaceDecision both) {
  // Both blank is checked first, so an untouched dialog closes without a message and writes
  // nothing.
  if (blank(number) && blank(description)) return {PlaceStep::Drop, {}};
  if (blank(number)) return {PlaceStep::Stay, QString::fromLatin1(kind.texts.numberMissing)};
  if (blank(description)) return {PlaceStep::Stay, QString::fromLatin1(kind.texts.descriptionMissing)};
  // With both edits filled, the caller's own step applies: Save for OK, Ask for the close check.
  return both;
}

// A refusal is the rule's answer, not a fault of the tables: its text stands alone.
schema::Fault refusal(const char* text) { return {std::nullopt, {}, QString::fromLatin1(text)}; }

}  // namespace

QString placeRefusal(const PlaceKind& kind, PlaceMode mode, const QString& number) {
  // Only a reserved row is refused; New never is, whatever the number.
  if (!isReservedPlace(number)) return {};
  switch (mode) {
    case PlaceMode::Modify:
      return QString::fromLatin1(kind.texts.cannotModify);
    case PlaceMode::Delete:
      return QString::fromLatin1(kind.texts.cannotDelete);
    case PlaceMode::New:
      break;
  }
  return {};
}

PlaceDecision decidePlaceOk(const PlaceKind& kind, PlaceMode mode, bool modified, const QString& number,
                            const QString& description, const QString& rowNumber) {
  switch (mode) {
    case PlaceMode::Delete:
      // Delete checks the list's row number, not the edits, and never looks at the typed texts.
      if (const QString r = placeRefusal(kind, mode, rowNumber); !r.isEmpty()) return {PlaceStep::Stay, r};
      return {PlaceStep::Delete, {}};
    case PlaceMode::Modify:
      if (const QString r = placeRefusal(kind, mode, rowNumber); !r.isEmpty()) return {PlaceStep::Stay, r};
      // An unchanged Modify drops before the texts are checked, so even blank edits bring no
      // message.
      if (!modified) return {PlaceStep::Drop, {}};
      break;
    case PlaceMode::New:
      break;
  }
  return byTexts(kind, number, description, {PlaceStep::Save, {}});
}

PlaceDecision decidePlaceClose(const PlaceKind& kind, PlaceMode mode, bool modified, const QString& number,
                               const QString& description) {
  switch (mode) {
    case PlaceMode::Delete:
      // A delete dialog's close writes nothing and asks nothing.
      return {PlaceStep::Nothing, {}};
    case PlaceMode::Modify:
      if (!modified) return {PlaceStep::Drop, {}};
      return byTexts(kind, number, description,
                     {PlaceStep::Ask, QString::fromLatin1(kSaveModificationsQuestion)});
    case PlaceMode::New:
      break;
  }
  // New asks with the kind's own question, while Modify above asks the shared one.
  return byTexts(kind, number, description,
                 {PlaceStep::Ask, QString::fromLatin1(kind.texts.saveNewQuestion)});
}

schema::RuleResult<PlaceSaved> savePlace(xbase::Dataset& places, const PlaceKind& kind, PlaceMode mode,
                                         const ChosenCompany& company, const QString& number,
                                         const QString& description, schema::StoredRow* opened) {
  const PlaceTable& t = kind.table;
  // The check reads the dataset's current row, not `number`, so typing another number over a
  // reserved row is still refused. An empty list skips the check.
  if (mode == PlaceMode::Modify && !places.isEmpty() && isReservedPlace(places.text(t.numberField)))
    return refusal(kind.texts.cannotModify);
  return schema::attempt([&]() -> PlaceSaved {
    if (mode == PlaceMode::New) {
      xbase::Table& table = places.table();
      // The new row is built on the table itself, not through the dataset's insert. The number is
      // stored upper-case, so "b12" becomes "B12".
      xbase::Row row(table);
      row.setText(table.requireField(t.numberField), number.toUpper());
      row.setText(table.requireField(t.nameField), description);
      row.setText(table.requireField("COMPAGNY"), company.name);
      row.setText(table.requireField("COMP_NUMB"), company.number);
      // appendPlace numbers the row from the whole table, not the filtered list: with two rows,
      // the new one is "0000003".
      const QString autoNumber = QString::fromStdString(appendPlace(table, t, row));
      // The dataset is refreshed so that it sees the appended row before the locate puts it there.
      places.refresh();
      returnToPlace(places, kind, autoNumber);
      return {autoNumber, {}};
    }
    schema::StoredRow shown;
    if (!opened) shown = schema::readStoredRow(places);
    schema::RowChanges changes = schema::saveUnlessChanged(places, opened ? *opened : shown, [&] {
      places.setText(t.numberField, number.toUpper());
      places.setText(t.nameField, description);
      places.setText("COMPAGNY", company.name);
      places.setText("COMP_NUMB", company.number);
      places.post();
    });
    // When another station changed the row, nothing is written and the changes come back with an
    // empty number instead of a fault.
    if (changes.any()) return {{}, std::move(changes)};
    return {places.text(t.autoField), {}};
  });
}

schema::Outcome deletePlace(xbase::Dataset& places, const PlaceKind& kind) {
  if (!places.isEmpty() && isReservedPlace(places.text(kind.table.numberField)))
    return refusal(kind.texts.cannotDelete);
  return schema::attempt([&] {
    // An empty list succeeds with nothing removed.
    if (!places.isEmpty()) places.remove();
  });
}

bool returnToPlace(xbase::Dataset& places, const PlaceKind& kind, const QString& autoNumber) {
  xbase::LocateOptions o;
  o.caseInsensitive = true;
  return places.locate({kind.table.autoField}, {autoNumber}, o);
}

// For "00000001" the filter is (comp_numb = "00000001").
QString companyFilter(const QString& custNum) { return QStringLiteral("(comp_numb = \"%1\")").arg(custNum); }

}  // namespace velm::directory
