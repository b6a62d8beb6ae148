#pragma once
// What a person types into a lookup, compared with the whole line a row
// shows: case, blanks, punctuation and accents ignored, as people are
// matched everywhere else (NettoieChaine of the text upper-cased, its other
// accented letters as their plain capitals). A typed text finds the rows
// whose line starts with it.
#include <QByteArray>
#include <QString>
#include <memory>

#include "xbase/cdx.h"
#include "xbase/dataset.h"

namespace velm::xbase {
class IndexTag;
}

namespace velm::widgets {

// The text as lookups compare it (cp1252 bytes).
QByteArray matchFold(const QString& text);
// Whether a line agrees with a folded typed text: its fold starts with it.
// An empty typed text agrees with nothing.
bool lineStartsWith(const QString& line, const QByteArray& folded);

// An index order that gives only the entries whose key may stand for a line
// starting with a folded text: the first `keyBytes` bytes of the key are
// the start of the line (its leading fields, padded), the rest of the line
// lies beyond the key and is for the caller to check. Between the entries
// that agree it seeks past the others rather than stepping through them, so
// that finding the few rows that match costs a few seeks at any size of
// table, accents and case included.
class FoldedPrefixOrdering : public xbase::Ordering {
 public:
  FoldedPrefixOrdering(xbase::Table& table, xbase::IndexTag& tag, QByteArray folded, int keyBytes);

  std::uint32_t first() override;
  std::uint32_t last() override;
  std::uint32_t next() override;
  std::uint32_t prior() override;
  // Seeks as the tag does, then to the first entry that agrees.
  std::uint32_t seek(std::string_view key, bool soft = false) override;
  bool position(std::uint32_t recno, const char* record) override;
  std::unique_ptr<xbase::Ordering> clone() const override;
  const xbase::IndexTag* indexTag() const override { return &tag_; }

 private:
  // -1 when the key agrees; else the first byte where it cannot.
  int disagreement(const std::uint8_t* key) const;
  // From the cursor's entry on, forward (or back), to the first one that
  // agrees; 0 past the end.
  std::uint32_t settle(bool forward);
  // The cursor moved past every key that starts like `key` up to byte `at`
  // (excluded) and differs there; false when no key can agree after it.
  bool skipForward(const std::uint8_t* key, int at);
  bool skipBackward(const std::uint8_t* key, int at);
  // The bytes that may stand at byte `at` of a key whose bytes before it
  // match `matched` characters of the folded text.
  bool allowed(unsigned char byte, int matched) const;
  int matchedBefore(const std::uint8_t* key, int at) const;

  xbase::Table& table_;
  xbase::IndexTag& tag_;
  QByteArray folded_;
  int keyBytes_;
  xbase::CdxCursor cursor_;
};

// The index tag of `dataset`'s order, and how many leading bytes of its
// key stand for the start of a line showing `lineFields` in that order; 0
// when the order is no index a line can be sought in (physical order, a
// descending or filtered tag, a key that starts with another field).
struct LineKey {
  xbase::IndexTag* tag = nullptr;
  int keyBytes = 0;
};
LineKey lineKey(xbase::Dataset& dataset, const QStringList& lineFields);

}  // namespace velm::widgets
