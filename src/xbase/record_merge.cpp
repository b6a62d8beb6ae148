#include "xbase/record_merge.h"

#include <QFileInfo>
#include <cstring>
#include <optional>

#include "xbase/table.h"

namespace velm::xbase {

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

bool sameBytes(const char* a, const char* b, const FieldDef& d) {
  return std::memcmp(a + d.offset, b + d.offset, static_cast<std::size_t>(d.width)) == 0;
}

bool isMemo(const Table& t, int f) { return isMemoKind(t.kind(f)); }

// The memo a record's pointer names; nullopt when it cannot be read (a
// pointer the maintenance blanks: whatever replaces it is a change).
std::optional<QByteArray> memoOf(const Table& t, const char* record, int f) {
  try {
    return t.readMemo(record, f);
  } catch (const Error& e) {
    if (e.code() != ErrorCode::Corrupt) throw;
    return std::nullopt;
  }
}

}  // namespace

ChangedElsewhere::ChangedElsewhere(const std::string& table, std::uint32_t recno,
                                   std::vector<std::string> fields, bool deleted)
    : Error(ErrorCode::Changed,
            "record " + std::to_string(recno) + " of table " + table +
                (deleted ? " has been deleted at another workstation"
                         : " has been changed at another workstation: " + joined(fields))),
      fields_(std::move(fields)),
      deleted_(deleted) {}

MergedRecord mergeRecord(const Table& t, const Row& mine, const char* now) {
  const char* base = mine.base();
  const auto len = static_cast<std::size_t>(t.recordLength());
  MergedRecord m;
  m.record.assign(now, now + len);
  std::vector<std::string> both;
  for (int f = 0; f < t.fieldCount(); ++f) {
    const FieldDef& d = t.field(f);
    const bool there = !sameBytes(base, now, d);
    if (isMemo(t, f)) {
      const std::optional<QByteArray>& pending = mine.pendingMemo(f);
      QByteArray content;
      if (pending) {
        content = *pending;
      } else if (!sameBytes(base, mine.data(), d)) {
        content = t.readMemo(mine.data(), f);  // a pointer set here by hand
      } else {
        continue;  // not changed here: what stands stays
      }
      // Changed here only when the content differs from the base's (a window
      // that sets every memo it shows sets most of them to what they were).
      if (content == memoOf(t, base, f)) continue;
      if (there && content != memoOf(t, now, f)) {
        both.push_back(d.name);
        continue;
      }
      if (there) continue;  // the same content stands already
      m.memos.emplace_back(f, content);
      m.changed = true;
      continue;
    }
    if (sameBytes(base, mine.data(), d)) continue;
    if (there && !sameBytes(mine.data(), now, d)) {
      both.push_back(d.name);
      continue;
    }
    std::memcpy(m.record.data() + d.offset, mine.data() + d.offset, static_cast<std::size_t>(d.width));
    m.changed = m.changed || !there;
  }
  // The deletion mark: a change here of a record deleted there is refused.
  const bool deletedThere = now[0] == '*' && base[0] != '*';
  if (mine.data()[0] != base[0]) {
    m.record[0] = mine.data()[0];
    m.changed = m.changed || m.record[0] != now[0];
  }
  const std::string table = QFileInfo(t.path()).fileName().toStdString();
  if (deletedThere && (m.changed || !both.empty()) && mine.data()[0] == base[0])
    throw ChangedElsewhere(table, mine.recno(), {}, true);
  if (!both.empty()) throw ChangedElsewhere(table, mine.recno(), std::move(both), false);
  return m;
}

}  // namespace velm::xbase
