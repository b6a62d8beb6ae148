/*
 * A Dataset is a cursor over a Table. row_ holds the current record, probe_ takes each candidate
 * read so that a rejected one leaves row_ as it was, and edit_ holds pending changes from edit()
 * or append() until post() or cancel(). Walking follows keyed_ (an order built by keyedRows when a
 * filter is set), else ordering_ (an index tag or a SortedOrdering), else physical record numbers,
 * and a record shows only if its deleted flag and the filter allow it. Moves, state changes,
 * edits, opening and closing are reported to the listeners. QuerySet builds a SortedOrdering from
 * its query and sort each time it opens, and MemoryDataset keeps an in-memory table together with
 * the environment it was created in.
 */
#include "xbase/dataset.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>

#include "platform/cp1252.h"
#include "platform/paths.h"
#include "xbase/tag_ordering.h"

namespace velm::xbase {

namespace {

// The text is turned into cp1252 bytes before parsing against the schema, and the result is shared
// so that a filter can keep it as a Condition.
std::shared_ptr<const Expression> parseExpression(const QString& text, const Schema& schema) {
  return std::make_shared<const Expression>(Expression::parse(cp1252::fromUnicodeStd(text), schema));
}

}  // namespace

// ----------------------------------------------------------- SortedOrdering

SortedOrdering::SortedOrdering(std::vector<Entry> entries, bool descending) : entries_(std::move(entries)) {
  // Ties on the key are broken by record number: keys B/1, A/3, A/2 sort as A/2, A/3, B/1.
  // Descending reverses the whole list, so equal keys then come in falling record order too.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  if (descending) std::reverse(entries_.begin(), entries_.end());
}

std::uint32_t SortedOrdering::at(std::ptrdiff_t i) {
  // The place is clamped to -1..size, so walking off either end parks one step beyond it and
  // returns 0. With 3 entries at place 2, next() parks at 3 and returns 0, and a prior() from
  // there returns entries[2] again.
  pos_ = std::clamp<std::ptrdiff_t>(i, -1, static_cast<std::ptrdiff_t>(entries_.size()));
  if (pos_ < 0 || pos_ >= static_cast<std::ptrdiff_t>(entries_.size())) return 0;
  return entries_[static_cast<std::size_t>(pos_)].recno;
}

std::uint32_t SortedOrdering::first() { return at(0); }
// On an empty list this is at(-1), which returns 0.
std::uint32_t SortedOrdering::last() { return at(static_cast<std::ptrdiff_t>(entries_.size()) - 1); }
std::uint32_t SortedOrdering::next() { return at(pos_ + 1); }
std::uint32_t SortedOrdering::prior() { return at(pos_ - 1); }

std::uint32_t SortedOrdering::seek(std::string_view key, bool soft) {
  // Entries are in key order (or its reverse): the first one at or after
  // the key in walking order decides.
  const bool descending = entries_.size() > 1 && entries_.front().key > entries_.back().key;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& k = entries_[i].key;
    // A prefix match counts as found: the key AB finds the entry ABC. The scan is linear from the
    // front.
    if (k.compare(0, key.size(), key) == 0) return at(static_cast<std::ptrdiff_t>(i));
    const bool past = descending ? std::string_view(k) < key : std::string_view(k) > key;
    if (past) {
      if (soft) return at(static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (soft) return at(static_cast<std::ptrdiff_t>(entries_.size()));
  return 0;
}

// Only the record number is compared, and the scan is linear; when the number is absent the place
// stays where it was.
bool SortedOrdering::position(std::uint32_t recno, const char*) {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].recno == recno) {
      pos_ = static_cast<std::ptrdiff_t>(i);
      return true;
    }
  return false;
}

// The copy starts before its first entry, so its first next() gives at(0).
std::unique_ptr<Ordering> SortedOrdering::clone() const {
  auto copy = std::make_unique<SortedOrdering>(*this);
  copy->pos_ = -1;
  return copy;
}

// Every entry for the record goes; pos_ is not moved, so it may then point one entry further on.
void SortedOrdering::remove(std::uint32_t recno) {
  std::erase_if(entries_, [&](const Entry& e) { return e.recno == recno; });
}

// ------------------------------------------------------------------ Dataset

Dataset::Dataset() = default;
Dataset::~Dataset() {
  // Listeners may already be gone with their owners.
  clearListeners();
  // clearListeners() ran first, so the Closed event sent from close() reaches nobody.
  try {
    close();
  } catch (...) {
    // A destructor cannot report; close() explicitly to see errors.
  }
}

Table& Dataset::table() {
  requireOpen();
  return *table_;
}

void Dataset::requireOpen() const {
  if (!table_) throw Error(ErrorCode::Invalid, "the dataset is not open");
}

void Dataset::requireEditing() const {
  requireOpen();
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
    throw Error(ErrorCode::Invalid, "the dataset is not in edit or insert mode");
}

void Dataset::setTableName(const QString& name) {
  close();
  tableName_ = name;
}

// A relative name is looked for in folder_. The name with .dbf added is tried before the bare
// name, so orders finds orders.dbf ahead of a file called orders.
QString Dataset::resolvePath() const {
  if (tableName_.isEmpty()) throw Error(ErrorCode::Invalid, "no table name given");
  const QFileInfo direct(tableName_);
  const QString dir = direct.isAbsolute() ? direct.absolutePath() : folder_;
  const QString base = direct.fileName();
  // A table's name is usually given without its extension.
  const bool withExtension = base.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive);
  for (const QString& w : {withExtension ? base : base + QStringLiteral(".dbf"), base}) {
    if (const auto found = platform::findEntry(dir, w)) return *found;
  }
  // A rebuild cut between moving the old table aside and naming the new
  // one: the table is there all the same, and its open finishes the swap
  // (or says what was cut and who finishes it).
  const QString stem = withExtension ? base.chopped(4) : base;
  // The marker's suffix is cut off the found path and .dbf put on: dir/orders__NEW.swap gives
  // dir/orders.dbf, which Table::open is then left to deal with.
  if (const auto marker = platform::findEntry(dir, stem + QStringLiteral("__NEW.swap")))
    return marker->chopped(static_cast<qsizetype>(QStringLiteral("__NEW.swap").size())) +
           QStringLiteral(".dbf");
  throw Error(ErrorCode::NotFound, "table " + base.toStdString() + " not found in " + dir.toStdString());
}

// An open dataset is left alone. After a NotFound the remembered names are dropped and the open is
// tried exactly once more; a second failure propagates.
void Dataset::open() {
  if (table_) return;
  try {
    open(Table::open(resolvePath(), options_));
  } catch (const Error& e) {
    // The name found before may be gone, or there under another case.
    if (e.code() != ErrorCode::NotFound) throw;
    platform::forgetFoundNames();
    open(Table::open(resolvePath(), options_));
  }
}

void Dataset::open(std::unique_ptr<Table> table) { attach(std::move(table)); }

// When already open, the tag and the filter are applied at once, each starting again from the
// first record. Otherwise attach() picks them up through openTag_ and openFilter_, which are
// cleared whether the open succeeds or throws.
void Dataset::openOrdered(const QString& tag, const FilterOf& filterOf) {
  if (table_) {
    setIndexTag(tag);
    if (filterOf) setFilter(filterOf(*table_));
    return;
  }
  openTag_ = tag;
  openFilter_ = filterOf;
  try {
    open();
  } catch (...) {
    openTag_.clear();
    openFilter_ = nullptr;
    throw;
  }
  openTag_.clear();
  openFilter_ = nullptr;
}

// Both datasets then read one Table through the shared pointer. The folder and name are copied so
// that this dataset names the same table as the other.
void Dataset::openSharing(const Dataset& other, const QString& tag) {
  other.requireOpen();
  if (&other == this) return setIndexTag(tag);
  // Its table's memory goes when it closes, whoever else reads the table.
  if (dynamic_cast<const MemoryDataset*>(&other))
    throw Error(ErrorCode::Invalid, "a memory dataset's table is not shared");
  std::shared_ptr<Table> table = other.table_;
  close();
  folder_ = other.folder_;
  tableName_ = other.tableName_;
  openTag_ = tag;
  try {
    attach(std::move(table));
  } catch (...) {
    openTag_.clear();
    throw;
  }
  openTag_.clear();
}

// opened() runs before the tag and filter for the open are applied, so a tag given to openOrdered
// replaces any order set by opened(). A failure in either closes the dataset again before
// rethrowing; only after that is Opened sent and the cursor put on the first record.
void Dataset::attach(std::shared_ptr<Table> table) {
  close();
  table_ = std::move(table);
  row_ = std::make_unique<Row>(*table_);
  probe_ = std::make_unique<Row>(*table_);
  state_ = DatasetState::Browse;
  opened();
  try {
    if (!openTag_.isEmpty()) ordering_ = tagOrder(openTag_);
    if (openFilter_) filter_ = openFilter_(*table_);
  } catch (...) {
    close();
    throw;
  }
  notify(DatasetEvent::Opened);
  first();
}

void Dataset::close() {
  if (!table_) return;
  // Pending edits are dropped, not posted.
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) edit_.reset();
  filter_.reset();
  ordering_.reset();
  keyed_.reset();
  rekey();
  row_.reset();
  probe_.reset();
  table_.reset();
  // A closed dataset has no record and stands at both ends.
  recno_ = 0;
  eof_ = bof_ = true;
  state_ = DatasetState::Inactive;
  notify(DatasetEvent::Closed);
}

void Dataset::setState(DatasetState s) {
  if (state_ == s) return;
  state_ = s;
  notify(DatasetEvent::StateChanged);
}

// The first byte of a record is the xBase deletion flag, and * marks a deleted record.
bool Dataset::visible(const char* record, std::uint32_t recno) const {
  if (!showDeleted_ && record[0] == '*') return false;
  return !filter_ || filter_->matches(RowView(table_.get(), record, recno));
}

// The record is read into probe_, so a rejected one leaves row_ as the current record; an accepted
// one is swapped in without a copy.
bool Dataset::readVisible(std::uint32_t recno) {
  table_->readRecord(recno, *probe_);
  if (!visible(probe_->data(), recno)) return false;
  std::swap(row_, probe_);
  return true;
}

// keyed_ is rebuilt only when marked stale, and only while a filter is set and keyedRows finds an
// order for it; otherwise the walk uses ordering_ or, when that is null too, the caller scans
// physical records.
Ordering* Dataset::walkOrder() {
  if (keyedStale_) {
    keyedStale_ = false;
    const bool wasKeyed = keyed_ != nullptr;
    keyed_.reset();
    if (filter_)
      if (auto found = keyedRows(*table_, ordering_.get(), filter_.get(), showDeleted_)) keyed_ = std::move(found->order);
    if (recno_ && keyed_) {
      // A range of an index tag finds the record by its key.
      keyed_->position(recno_, row_ ? row_->data() : nullptr);
    } else if (recno_ && wasKeyed && ordering_) {
      // Back to the whole order, which was not kept in step meanwhile.
      Row here(*table_);
      table_->readRecord(recno_, here);
      ordering_->position(recno_, here.data());
    }
  }
  return keyed_ ? keyed_.get() : ordering_.get();
}

// Returns the record number of the next visible record in the walk, or 0 when there is none.
std::uint32_t Dataset::step(bool forward, bool fromStart) {
  // From either end, the rows holding the filter's value as they are now.
  if (fromStart) rekey();
  if (Ordering* o = walkOrder()) {
    std::uint32_t r = fromStart ? (forward ? o->first() : o->last()) : (forward ? o->next() : o->prior());
    while (r && !readVisible(r)) r = forward ? o->next() : o->prior();
    return r;
  }
  if (forward) {
    // The count is read afresh only past the end known so far (a round
    // trip on a share, and the first record usually lies well before it).
    std::uint32_t known = table_->knownRecordCount();
    // r != 0 stops the loop should the record number wrap around.
    for (std::uint32_t r = fromStart ? 1 : recno_ + 1; r != 0; ++r) {
      // The count is re-read only when r passes the last known count. Known 10: at r 11 the count
      // is read; if it is now 12 the scan goes on, and it is read again at r 13.
      if (r > known && r > (known = table_->recordCount())) return 0;
      if (readVisible(r)) return r;
    }
    return 0;
  }
  const std::uint32_t count = table_->recordCount();
  // A signed 64-bit value lets recno_ 0 minus 1 become -1, which ends the loop rather than
  // wrapping to a huge number.
  std::int64_t r = fromStart ? count : static_cast<std::int64_t>(recno_) - 1;
  for (; r >= 1 && r <= count; --r)
    if (readVisible(static_cast<std::uint32_t>(r))) return static_cast<std::uint32_t>(r);
  return 0;
}

void Dataset::moveTo(std::uint32_t recno, bool eof, bool bof) {
  recno_ = recno;
  eof_ = eof;
  bof_ = bof;
  // With no record the current row is blanked, so readers see empty fields.
  if (recno == 0) row_->clear();
  notify(DatasetEvent::Scrolled);
}

void Dataset::postIfEditing() {
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) post();
}

void Dataset::first() {
  requireOpen();
  postIfEditing();
  const std::uint32_t r = step(true, true);
  // bof is set even when a record is found; eof only when the walk is empty.
  moveTo(r, r == 0, true);
}

void Dataset::last() {
  requireOpen();
  postIfEditing();
  const std::uint32_t r = step(false, true);
  // eof is set even when a record is found; bof only when the walk is empty.
  moveTo(r, true, r == 0);
}

void Dataset::next() { moveBy(true); }
void Dataset::prior() { moveBy(false); }

void Dataset::moveBy(bool forward) {
  requireOpen();
  postIfEditing();
  // With no current record there is nowhere to step from, so the cursor stays at both ends.
  if (recno_ == 0) return moveTo(0, true, true);
  const std::uint32_t r = step(forward, false);
  if (r) return moveTo(r, false, false);
  // At either end: stay on the last record reached, as its order position too.
  if (Ordering* o = walkOrder()) o->position(recno_, row_->data());
  (forward ? eof_ : bof_) = true;
}

std::uint32_t Dataset::recordCount() {
  requireOpen();
  // Only when nothing hides or reorders records does the table's own count stand; otherwise each
  // record in the walk is read into probe_ and tested.
  if (!ordering_ && !filter_ && showDeleted_) return table_->recordCount();
  std::uint32_t n = 0;
  rekey();
  if (Ordering* o = walkOrder()) {
    for (std::uint32_t r = o->first(); r; r = o->next()) {
      table_->readRecord(r, *probe_);
      n += visible(probe_->data(), r);
    }
    // Walking moved the order's place, so it is put back on the current record.
    if (recno_) o->position(recno_, row_->data());
    return n;
  }
  for (Scanner s(*table_); s.next();) n += visible(s.record(), s.recno());
  return n;
}

bool Dataset::gotoBookmark(Bookmark b) {
  requireOpen();
  postIfEditing();
  // A bookmark is a record number. Zero, one beyond the count, or a hidden record fails, and the
  // current record is read again.
  if (b == 0 || (b > table_->knownRecordCount() && b > table_->recordCount()) || !readVisible(b)) {
    if (recno_) table_->readRecord(recno_, *row_);
    return false;
  }
  Ordering* o = walkOrder();
  // With no order any visible record can be placed. In an order, position() fails for a record
  // that lies outside the walk.
  bool placed = !o || o->position(b, row_->data());
  if (!placed && keyed_) {
    // A record that came to hold the filter's value since its rows were listed.
    rekey();
    o = walkOrder();
    placed = !o || o->position(b, row_->data());
  }
  if (!placed) {
    // readVisible() has already swapped the bookmarked record into row_, so the current one is
    // read back.
    table_->readRecord(recno_, *row_);
    return false;
  }
  moveTo(b, false, false);
  return true;
}

// The cursor stays on its record when that record still shows and can be placed; otherwise it goes
// to the first record.
void Dataset::refresh() {
  requireOpen();
  postIfEditing();
  rekey();
  notify(DatasetEvent::Refreshed);
  if (recno_ == 0 || !gotoBookmark(recno_)) first();
}

const Row& Dataset::current() const {
  requireOpen();
  // While editing, readers see the pending values.
  return edit_ ? *edit_ : *row_;
}

int Dataset::fieldIndex(std::string_view name) const {
  requireOpen();
  return table_->fieldIndex(name);
}

QString Dataset::text(std::string_view field) const {
  requireOpen();
  return current().text(table_->requireField(field));
}

void Dataset::edit() {
  requireOpen();
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return;
  // With no current record, editing becomes an append.
  if (recno_ == 0) return append();
  // Edit what is on disk now, not what was read when the cursor arrived.
  table_->readRecord(recno_, *row_);
  edit_ = std::make_unique<Row>(*row_);
  setState(DatasetState::Edit);
}

void Dataset::append() {
  requireOpen();
  postIfEditing();
  // An append starts from a blank row, not from a copy of the current one.
  edit_ = std::make_unique<Row>(*table_);
  setState(DatasetState::Insert);
}

void Dataset::post() {
  requireEditing();
  if (state_ == DatasetState::Edit) {
    // Edit writes in place, while Insert appends and takes the new record number.
    table_->update(recno_, *edit_);
  } else {
    recno_ = table_->append(*edit_);
    eof_ = bof_ = false;
  }
  *row_ = *edit_;
  row_->setRecno(recno_);
  edit_.reset();
  // The record may have come to hold the filter's value, or ceased to.
  if (keyed_)
    rekey();
  else if (ordering_)
    ordering_->position(recno_, row_->data());
  setState(DatasetState::Browse);
  notify(DatasetEvent::Posted);
}

void Dataset::rebaseEdit(const char* record) {
  requireEditing();
  // Only an Edit row has a base record; in Insert this does nothing.
  if (state_ == DatasetState::Edit) edit_->setBase(record);
}

void Dataset::cancel() {
  requireOpen();
  if (!edit_) return;
  edit_.reset();
  // The current record is read again so that row_ shows what is on disk.
  if (recno_) table_->readRecord(recno_, *row_);
  setState(DatasetState::Browse);
  notify(DatasetEvent::Scrolled);
}

void Dataset::remove() {
  requireOpen();
  // Removing a record that is being inserted only discards it.
  if (state_ == DatasetState::Insert) return cancel();
  cancel();
  if (recno_ == 0) throw Error(ErrorCode::Invalid, "no record to delete");
  table_->setDeleted(recno_, true);
  notify(DatasetEvent::Deleted);
  table_->readRecord(recno_, *row_);
  // The deleted record stays current when deleted records show and the filter still takes it.
  if (showDeleted_ && visible(row_->data(), recno_)) return;
  std::uint32_t r = step(true, false);
  if (r) return moveTo(r, false, false);
  // With nothing after it, the order is put back on the deleted record, so the backward step
  // starts from there; the cursor then ends with eof set.
  if (Ordering* o = walkOrder()) o->position(recno_, row_->data());
  r = step(false, false);
  moveTo(r, true, r == 0);
}

void Dataset::setField(std::string_view field, const std::function<void(Row&, int)>& set) {
  requireEditing();
  // The field's index is found before the setter runs, and listeners get that index with
  // FieldChanged.
  const int i = table_->requireField(field);
  set(*edit_, i);
  notify(DatasetEvent::FieldChanged, i);
}

void Dataset::setText(std::string_view f, const QString& v) {
  setField(f, [&](Row& r, int i) { r.setText(i, v); });
}
void Dataset::setNumber(std::string_view f, double v) {
  setField(f, [&](Row& r, int i) { r.setNumber(i, v); });
}
void Dataset::setDate(std::string_view f, const QDate& v) {
  setField(f, [&](Row& r, int i) { r.setDate(i, v); });
}
void Dataset::setDateTime(std::string_view f, const QDateTime& v) {
  setField(f, [&](Row& r, int i) { r.setDateTime(i, v); });
}
void Dataset::setLogical(std::string_view f, bool v) {
  setField(f, [&](Row& r, int i) { r.setLogical(i, v); });
}
void Dataset::setMemoText(std::string_view f, const QString& v) {
  setField(f, [&](Row& r, int i) { r.setMemoText(i, v); });
}
void Dataset::setBlank(std::string_view f) {
  setField(f, [&](Row& r, int i) { r.setBlank(i); });
}

void Dataset::setFilter(const QString& expression) {
  requireOpen();
  // A blank or all-space expression clears the filter.
  if (expression.trimmed().isEmpty()) return clearFilter();
  auto e = parseExpression(expression, *table_);
  // The expression is parsed and checked before anything is changed, so a bad filter leaves the
  // dataset as it was.
  if (e->type() != Type::Logical)
    throw Error(ErrorCode::Invalid, "the filter " + expression.toStdString() + " is not a condition");
  setFilter(std::shared_ptr<const Condition>(e));
}

void Dataset::setFilter(std::shared_ptr<const Condition> condition) {
  requireOpen();
  postIfEditing();
  filter_ = std::move(condition);
  rekey();
  notify(DatasetEvent::Refreshed);
  first();
}

void Dataset::clearFilter() {
  if (!filter_) return;
  // A null condition clears the filter, and the cursor goes back to the first record.
  setFilter(std::shared_ptr<const Condition>());
}

void Dataset::setShowDeleted(bool show) {
  // The flag can be set while closed and then takes effect at the next open.
  showDeleted_ = show;
  if (table_) refresh();
}

void Dataset::setIndexTag(const QString& tag) {
  requireOpen();
  if (tag.isEmpty()) return setOrdering(nullptr);
  setOrdering(tagOrder(tag));
}

std::unique_ptr<Ordering> Dataset::tagOrder(const QString& tag) const {
  // TagOrdering::over returns null when the table has no such tag, which is reported here as an
  // error.
  std::unique_ptr<Ordering> o = TagOrdering::over(*table_, tag);
  if (!o)
    throw Error(ErrorCode::Invalid, "table " + QFileInfo(table_->path()).fileName().toStdString() + " has no tag " +
                                        tag.toStdString());
  return o;
}

void Dataset::setOrdering(std::unique_ptr<Ordering> ordering) {
  requireOpen();
  postIfEditing();
  ordering_ = std::move(ordering);
  rekey();
  notify(DatasetEvent::Refreshed);
  first();
}

// An index order is required even when the walk runs on keyed_. A soft seek skips forward past
// hidden records; an exact seek takes the found record only if it shows.
bool Dataset::seek(std::string_view key, bool soft) {
  requireOpen();
  postIfEditing();
  if (!ordering_) throw Error(ErrorCode::Invalid, "seek needs an index order");
  Ordering* o = walkOrder();
  std::uint32_t r = o->seek(key, soft);
  if (soft)
    while (r && !readVisible(r)) r = o->next();
  if (r && (soft || readVisible(r))) {
    moveTo(r, false, false);
    return true;
  }
  // Not found: the cursor stays where it was.
  if (recno_) {
    table_->readRecord(recno_, *row_);
    // The seek moved the order's place, so it is put back on the current record.
    o->position(recno_, row_->data());
  }
  return false;
}

bool Dataset::locate(const std::vector<std::string>& fields, const QStringList& values, const LocateOptions& o) {
  requireOpen();
  postIfEditing();
  if (fields.size() != static_cast<std::size_t>(values.size()))
    throw Error(ErrorCode::Invalid, "locate needs one value per field");
  struct Want {
    int field;
    bool character;
    std::string bytes;
  };
  std::vector<Want> wants;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int f = table_->requireField(fields[i]);
    // Values are compared as cp1252 bytes with trailing spaces cut, and upper-cased when case is
    // ignored.
    std::string v(field::rtrim(cp1252::fromUnicodeStd(values[static_cast<qsizetype>(i)])));
    if (o.caseInsensitive) cp1252::upperInPlace(v.data(), v.size());
    wants.push_back({f, table_->kind(f) == FieldKind::Character, std::move(v)});
  }
  const auto matches = [&](const Row& r) {
    for (const Want& w : wants) {
      std::string have;
      std::string_view h;
      if (w.character) {
        h = field::rtrim(r.raw(w.field));
      } else {
        have = cp1252::fromUnicodeStd(r.text(w.field));
        h = field::rtrim(have);
      }
      // With partialKey the field must start with the value: SMI matches SMITH, but SMITHSON does
      // not match SMITH. Character fields are compared by their raw bytes, other fields by their
      // text.
      if (o.partialKey ? h.size() < w.bytes.size() : h.size() != w.bytes.size()) return false;
      for (std::size_t k = 0; k < w.bytes.size(); ++k) {
        const auto c = static_cast<unsigned char>(h[k]);
        if ((o.caseInsensitive ? cp1252::upper(c) : c) != static_cast<unsigned char>(w.bytes[k])) return false;
      }
    }
    return true;
  };
  // One character field by its whole value, and a tag over that field: the
  // index names the records holding the value, and only those are read.
  if (wants.size() == 1 && wants[0].character && !o.partialKey) {
    const Want& w = wants[0];
    // A tag found with true is used when case is ignored; the tag found with false is used
    // otherwise, or when none is found with true and caseless(w.bytes) holds.
    IndexTag* tag = o.caseInsensitive ? tagOverField(*table_, w.field, true) : nullptr;
    if (!tag && (!o.caseInsensitive || caseless(w.bytes))) tag = tagOverField(*table_, w.field, false);
    if (tag) {
      // Rows listed through the filter's value are listed again: the
      // record found may have come to hold it since.
      if (keyed_) rekey();
      Ordering* ord = walkOrder();
      const bool physical = !ordering_;
      std::vector<std::uint32_t> shown;
      std::uint32_t placed = 0;  // where the order's place was last put
      std::uint32_t probed = 0;  // the record probe_ holds
      // Every record listed under the value is read and tested again with matches() and visible().
      // Whether position() accepts it tells whether it lies in the walk, and placed records where
      // the order's place was left.
      for (std::uint32_t r : recordsWithKey(*table_, *tag, w.bytes)) {
        table_->readRecord(r, *probe_);
        probed = r;
        if (!matches(*probe_) || !visible(probe_->data(), r)) continue;
        if (ord) placed = r;
        if (!ord || ord->position(r, probe_->data())) shown.push_back(r);
        // In physical order the lowest shown record is the first; another
        // order needs them all to know.
        if (physical && !shown.empty()) break;
      }
      // In another order, several holders leave the first one to the walk.
      if (shown.size() <= 1 || physical) {
        if (shown.empty()) {
          // No record showed, but the order was moved, so it goes back to the current record.
          if (placed && recno_) ord->position(recno_, row_->data());
          return false;
        }
        // Just read: not again.
        if (probed == shown.front())
          std::swap(row_, probe_);
        else
          table_->readRecord(shown.front(), *row_);
        // The order is positioned again only when its last place is not the record being shown.
        if (ord && placed != shown.front()) ord->position(shown.front(), row_->data());
        moveTo(shown.front(), false, false);
        return true;
      }
    }
  }
  const std::uint32_t here = recno_;
  // Every step reads its record into row_, so row_ is tested directly. No Scrolled event is sent
  // until a match is found.
  for (std::uint32_t r = step(true, true); r; r = step(true, false)) {
    recno_ = r;  // step() continues from recno_ in physical order
    if (matches(*row_)) {
      moveTo(r, false, false);
      return true;
    }
  }
  // The walk overwrote row_ and moved the order, so both are set back to the record the cursor was
  // on.
  recno_ = here;
  if (recno_) {
    table_->readRecord(recno_, *row_);
    if (Ordering* ord = walkOrder()) ord->position(recno_, row_->data());
  }
  return false;
}

int Dataset::addListener(Listener l) {
  // Ids only grow and are never reused, so removing one listener cannot affect another.
  listeners_.emplace_back(nextListener_, std::move(l));
  return nextListener_++;
}

void Dataset::clearListeners() { listeners_.clear(); }

void Dataset::removeListener(int id) {
  std::erase_if(listeners_, [&](const auto& p) { return p.first == id; });
}

void Dataset::notify(DatasetEvent e, int field) {
  // Dispatch goes over a copy, so a listener may add or remove listeners while being called.
  const auto copy = listeners_;
  for (const auto& [id, l] : copy) l(e, field);
}

// ----------------------------------------------------------------- QuerySet

void QuerySet::opened() {
  // Every record that is not deleted and matches the query becomes an entry. Without a sort every
  // key is empty, so the entries stay in record order, or reverse record order when descending_ is
  // set.
  std::shared_ptr<const Expression> query, sort;
  if (!query_.trimmed().isEmpty()) query = parseExpression(query_, *table_);
  if (!sort_.trimmed().isEmpty()) sort = parseExpression(sort_, *table_);
  std::vector<SortedOrdering::Entry> entries;
  std::string key;
  for (Scanner s(*table_); s.next();) {
    const RowView v = s.view();
    if (v.deleted() || (query && !query->matches(v))) continue;
    if (sort) {
      key.resize(static_cast<std::size_t>(sort->keyLength()));
      sort->evalKey(v, reinterpret_cast<unsigned char*>(key.data()));
    }
    entries.push_back({key, s.recno()});
  }
  setOrdering(std::make_unique<SortedOrdering>(std::move(entries), descending_));
}

void QuerySet::requery() {
  if (!isOpen()) return open();
  // A pending edit is posted before the entries are built again.
  if (state() != DatasetState::Browse) post();
  opened();
}

// ------------------------------------------------------------ MemoryDataset

MemoryDataset::MemoryDataset(std::vector<FieldDef> fields, std::uint8_t version)
    : fields_(std::move(fields)), version_(version) {}

MemoryDataset::~MemoryDataset() {
  try {
    clearListeners();

    // The environment goes with this class's close(), after the table.
    close();
  } catch (...) {
    // As ~Dataset.
  }
}

void MemoryDataset::open() {
  if (isOpen()) return;
  auto env = newMemoryEnv();
  CreateOptions co;
  co.env = env.get();
  co.version = version_;
  // Opening closes first, and closing lets the memory go: the table's
  // memory is kept once it is open.
  Dataset::open(Table::create(QStringLiteral("memory.dbf"), fields_, co));
  // If creating or opening the table throws, env is released here when it goes out of scope.
  env_ = std::move(env);
}

void MemoryDataset::close() {
  // The table is dropped before the environment that holds its memory.
  Dataset::close();
  env_.reset();
}

}  // namespace velm::xbase
