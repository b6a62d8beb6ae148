#include "schema/StoredRow.h"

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

RowChanges saveUnlessChanged(xbase::Dataset& data, StoredRow& opened, const std::function<void()>& write) {
  if (data.state() == xbase::DatasetState::Browse) data.edit();
  xbase::Table& t = data.table();
  const std::uint32_t recno = data.recno();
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
  const StoredRow now = readStoredRow(t, recno, opened.memoFields);
  if (now != opened) {
    RowChanges c = rowChanges(t, opened, now);
    if (!c.any()) c.deleted = true;  // another row under the same number
    return c;
  }
  write();
  opened = readStoredRow(t, recno, opened.memoFields);
  return {};
}

RuleResult<RowChanges> saveEdited(xbase::Dataset& data, StoredRow& opened, const std::function<void()>& write) {
  return attempt([&] {
    RowChanges changes = saveUnlessChanged(data, opened, write);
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
