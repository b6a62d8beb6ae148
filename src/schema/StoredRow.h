#pragma once
// A row as a window read it, kept until the window saves, so that the save
// writes only what the window changed since, onto the row as another
// workstation may have left it meanwhile (the engine's rule of every shared
// write: xbase/record_merge.h), and names the fields both changed when it
// refuses. The request detail and every card that edits a row in place
// save this way.
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::schema {

struct StoredRow {
  std::uint32_t recno = 0;
  QByteArray record;                // the record's bytes as stored
  std::vector<int> memoFields;      // the memos whose content is watched...
  std::vector<QByteArray> memos;    // ...and that content
  bool operator==(const StoredRow&) const = default;
};

// Record `recno` of `table` as it stands in the files now, with the content
// of the given memo fields.
StoredRow readStoredRow(xbase::Table& table, std::uint32_t recno, std::vector<int> memoFields);
// The same from `record`, the bytes of record `recno` just read from the
// table (the record is not read again; its memos are).
StoredRow storedRowOf(const xbase::Table& table, std::uint32_t recno, const char* record,
                      std::vector<int> memoFields);
// The current row of `data` as the dataset read it (a window shows it; call
// it before any change to the edit buffer), with the content of every memo
// field of its table.
StoredRow readStoredRow(xbase::Dataset& data);

// What differs between two reads of one row.
struct RowChanges {
  bool deleted = false;             // the row has been deleted since
  std::vector<std::string> fields;  // the fields whose values differ, in table order
  bool any() const { return deleted || !fields.empty(); }
};
RowChanges rowChanges(const xbase::Table& table, const StoredRow& before, const StoredRow& now);

// Saves the row `data` edits, as the window read it in `opened`: `write`
// runs (the caller's last changes and the post), and the engine writes the
// fields changed since `opened` onto the row as it stands under its lock
// (what another workstation wrote to other fields stays). When another
// workstation changed one of the same fields, or deleted the row, nothing
// is written and the conflicting fields are returned; otherwise `opened`
// becomes the row as saved. Throws the engine's other errors.
RowChanges saveUnlessChanged(xbase::Dataset& data, StoredRow& opened, const std::function<void()>& write);
// The same for a save whose `apply` is rules over the row (a request's
// state by its assignees, then the post), the window's own changes made
// before: the fields the window left alone take what stands now before
// `apply` runs, so the rules see the row as another workstation left it,
// and what they make of those fields is this station's change.
RowChanges saveByRulesUnlessChanged(xbase::Dataset& data, StoredRow& opened,
                                    const std::function<void()>& apply);

// The card's save of a row it edits, its changes made: `write` stamps the
// row (who saved it last, when) and posts, as saveByRulesUnlessChanged
// runs it, and the row is back in edit state once saved. A fault when the
// tables refuse.
RuleResult<RowChanges> saveEdited(xbase::Dataset& data, StoredRow& opened, const std::function<void()>& write);

// Drops the changes of the row `data` edits and edits it again as it is
// stored now (what another workstation wrote included); `opened` becomes it.
Outcome reloadEdited(xbase::Dataset& data, StoredRow& opened);

}  // namespace velm::schema
