#include "schema/StoredRow.h"

#include <algorithm>

#include "xbase/record_merge.h"

namespace velm::schema {

StoredRow readStoredRow(xbase::Table& t, std::uint32_t recno, std::vector<int> memoFields) {
  std::vector<char> record(static_cast<std::size_t>(t.recordLength()));
  t.readRecord(recno, record.data());
  return storedRowOf(t, recno, record.data(), std::move(memoFields));
}

StoredRow storedRowOf(const xbase::Table& t, std::uint32_t recno, const char* record, std::vector<int> memoFields) {
  StoredRow s;
  s.recno = recno;
  s.record = QByteArray(record, static_cast<qsizetype>(t.recordLength()));
  s.memoFields = std::move(memoFields);
  for (int f : s.memoFields) s.memos.push_back(f < 0 ? QByteArray() : t.readMemo(s.record.constData(), f));
  return s;
}

StoredRow readStoredRow(xbase::Dataset& data) {
  xbase::Table& t = data.table();
  StoredRow s;
  s.recno = data.recno();
  // What the window shows: the record as the dataset read it, which a save
  // compares with the files.
  s.record = QByteArray(data.current().data(), static_cast<qsizetype>(t.recordLength()));
  for (int f = 0; f < t.fieldCount(); ++f)
    if (t.kind(f) == xbase::FieldKind::Memo || t.kind(f) == xbase::FieldKind::BinaryMemo) {
      s.memoFields.push_back(f);
      s.memos.push_back(t.readMemo(s.record.constData(), f));
    }
  return s;
}

RowChanges rowChanges(const xbase::Table& t, const StoredRow& before, const StoredRow& now) {
  RowChanges c;
  if (before.record.size() != now.record.size() || before.recno != now.recno) {
    c.deleted = true;  // not the same row at all
    return c;
  }
  c.deleted = now.record.startsWith('*') && !before.record.startsWith('*');
  for (int f = 0; f < t.fieldCount(); ++f) {
    const xbase::FieldDef& d = t.field(f);
    // A memo's pointer counts as much as its content: a save must not write
    // back a block another has let go.
    bool differs = before.record.mid(d.offset, d.width) != now.record.mid(d.offset, d.width);
    for (std::size_t i = 0; !differs && i < before.memoFields.size() && i < now.memos.size(); ++i)
      differs = before.memoFields[i] == f && before.memos[i] != now.memos[i];
    if (differs) c.fields.push_back(d.name);
  }
  return c;
}

namespace {

// saveUnlessChanged; with `catchUp`, the fields the window left alone take
// what stands now before `write` runs (see saveByRulesUnlessChanged).
RowChanges save(xbase::Dataset& data, StoredRow& opened, const std::function<void()>& write, bool catchUp) {
  if (data.state() == xbase::DatasetState::Browse) data.edit();
  xbase::Table& t = data.table();
  const std::uint32_t recno = data.recno();
  if (recno != opened.recno || opened.record.size() != t.recordLength()) {
    RowChanges c;
    c.deleted = true;  // not the row the window read
    return c;
  }
  // The changes count from what the window read, whatever the edit buffer
  // was read from since: the engine writes those alone, onto the row as it
  // stands, or refuses them when another station changed the same fields.
  data.rebaseEdit(opened.record.constData());
  // Under the record's lock, held to the write: the changes made so far
  // are weighed before `write` writes anything (a password's hash beside
  // the row), and nobody slips in before the post weighs the rest.
  const bool lock = !t.recordLockedHere(recno);
  if (lock) t.lockRecord(recno);
  struct Unlock {
    xbase::Table& t;
    std::uint32_t recno;
    bool held;
    ~Unlock() {
      if (held) t.unlockRecord(recno);
    }
  } unlock{t, recno, lock};
  try {
    std::vector<char> now(static_cast<std::size_t>(t.recordLength()));
    t.readRecord(recno, now.data());
    const xbase::MergedRecord merged = xbase::mergeRecord(t, data.current(), now.data());
    // The fields the window left alone take what stands now, and count as
    // read now: the rules `write` applies (a request's state by its
    // assignees) see the row as the other workstation left it, and what
    // they make of it is this station's change (nobody can write the row
    // before the post, the lock is held).
    QByteArray base = opened.record;
    for (int f = 0; catchUp && f < t.fieldCount(); ++f) {
      const xbase::FieldDef& d = t.field(f);
      const bool memoChanged =
          std::any_of(merged.memos.begin(), merged.memos.end(), [f](const auto& m) { return m.first == f; });
      const char* stands = now.data() + d.offset;
      const char* mine = data.current().data() + d.offset;
      const char* read = opened.record.constData() + d.offset;
      // Changed here, or a memo set here (weighed against what was read).
      if (memoChanged || data.current().pendingMemo(f) || !std::equal(mine, mine + d.width, read)) continue;
      std::copy(stands, stands + d.width, base.data() + d.offset);
      if (std::equal(stands, stands + d.width, mine)) continue;
      data.setField(d.name, [&](xbase::Row& r, int i) {
        std::copy(stands, stands + t.field(i).width, r.data() + t.field(i).offset);
      });
    }
    data.rebaseEdit(base.constData());
    write();
  } catch (const xbase::ChangedElsewhere& e) {
    RowChanges c;
    c.deleted = e.deleted();
    c.fields = e.fields();
    return c;
  }
  opened = readStoredRow(t, recno, opened.memoFields);
  return {};
}

}  // namespace

RowChanges saveUnlessChanged(xbase::Dataset& data, StoredRow& opened, const std::function<void()>& write) {
  return save(data, opened, write, false);
}

RowChanges saveByRulesUnlessChanged(xbase::Dataset& data, StoredRow& opened,
                                    const std::function<void()>& apply) {
  return save(data, opened, apply, true);
}

RuleResult<RowChanges> saveEdited(xbase::Dataset& data, StoredRow& opened, const std::function<void()>& write) {
  return attempt([&] {
    RowChanges changes = saveByRulesUnlessChanged(data, opened, write);
    if (!changes.any()) data.edit();
    return changes;
  });
}

Outcome reloadEdited(xbase::Dataset& data, StoredRow& opened) {
  return attempt([&] {
    data.cancel();
    data.edit();
    opened = readStoredRow(data);
  });
}

}  // namespace velm::schema
