/*
 * Compares typed text with rows' lines in a folded byte form, and walks an index tag while giving
 * only the entries whose key could start such a line. A byte fold table is built once from cp1252
 * upper-casing, NettoieChaine and Unicode decomposition. matchFold and lineStartsWith apply it to
 * strings, and FoldedPrefixOrdering applies it to key bytes. After each cursor move, settle checks
 * the entry with disagreement and, at the first byte that cannot match, seeks to the nearest key
 * prefix that still could rather than stepping entry by entry. lineKey picks the tag and counts
 * how many key bytes stand for the line's leading character fields.
 */
#include "widgets/linematch.h"

#include <QStringList>
#include <array>
#include <vector>

#include "platform/cp1252.h"
#include "platform/vlmfonctions.h"
#include "xbase/cdx_index.h"
#include "xbase/tag_ordering.h"

namespace velm::widgets {

namespace {

// Each byte as a lookup compares it: 0 for one the comparison drops.
// NettoieChaine folds the accents of E, A, U and C only (passwords are
// stored so); a name is found without its other accents too ("Cote" is
// Côté), each accented letter compared as its plain capital.
const std::array<unsigned char, 256>& foldTable() {
  // Built once, on first use. Each byte is upper-cased and passed through NettoieChaine. A byte
  // dropped there folds to 0, and one still above ASCII whose decomposition starts with an ASCII
  // letter folds to that capital.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const QByteArray kept =
          platform::NettoieChaine(QByteArray(1, static_cast<char>(cp1252::upper(static_cast<unsigned char>(b)))));
      unsigned char f = kept.isEmpty() ? 0 : static_cast<unsigned char>(kept[0]);
      const QString plain = cp1252::toChar(f).decomposition();
      if (f >= 0x80 && !plain.isEmpty() && plain[0].unicode() < 128 && plain[0].isLetter())
        f = static_cast<unsigned char>(plain[0].toUpper().toLatin1());
      t[static_cast<std::size_t>(b)] = f;
    }
    // A key's padding and a record's blank bytes.
    t[0] = 0;
    return t;
  }();
  return table;
}

unsigned char fold(std::uint8_t b) { return foldTable()[b]; }

}  // namespace

QByteArray matchFold(const QString& text) {
  QByteArray out;
  for (const char c : cp1252::fromUnicode(text))
    if (const unsigned char f = fold(static_cast<std::uint8_t>(c))) out.append(static_cast<char>(f));
  return out;
}

bool lineStartsWith(const QString& line, const QByteArray& folded) {
  // An empty folded text, including one whose every byte was dropped, matches nothing.
  return !folded.isEmpty() && matchFold(line).startsWith(folded);
}

// ------------------------------------------------------ FoldedPrefixOrdering

FoldedPrefixOrdering::FoldedPrefixOrdering(xbase::Table& table, xbase::IndexTag& tag, QByteArray folded,
                                           int keyBytes)
    : table_(table), tag_(tag), folded_(std::move(folded)), keyBytes_(std::min(keyBytes, tag.keyLen())), cursor_(tag.cdx()) {}

std::unique_ptr<xbase::Ordering> FoldedPrefixOrdering::clone() const {
  // The clone builds its own cursor from the tag; it does not start on this one's entry.
  return std::make_unique<FoldedPrefixOrdering>(table_, tag_, folded_, keyBytes_);
}

// Bytes that fold to 0 are skipped, and the others must equal the folded text in turn. Example:
// folded "ROY", key "RO ZA": R and O match, the blank is skipped, Z differs, so the result is 3.
// Key "ROY..." returns -1 at byte 3.
int FoldedPrefixOrdering::disagreement(const std::uint8_t* key) const {
  int matched = 0;
  for (int i = 0; i < keyBytes_; ++i) {
    if (matched == folded_.size()) return -1;
    const unsigned char f = fold(key[i]);
    if (f == 0) continue;
    if (f != static_cast<unsigned char>(folded_[matched])) return i;
    ++matched;
  }
  // The key agrees as far as it goes; the rest of the line is the caller's.
  return -1;
}

int FoldedPrefixOrdering::matchedBefore(const std::uint8_t* key, int at) const {
  // disagreement has shown that these bytes matched in order, so their count is the position
  // reached in the folded text.
  int matched = 0;
  for (int i = 0; i < at; ++i)
    if (fold(key[i]) != 0) ++matched;
  return matched;
}

bool FoldedPrefixOrdering::allowed(unsigned char byte, int matched) const {
  const unsigned char f = fold(byte);
  // A dropped byte keeps any match alive. Any other byte must be the next folded character.
  return f == 0 || (matched < folded_.size() && f == static_cast<unsigned char>(folded_[matched]));
}

// Raises byte `at` to the next value that could continue the match and seeks the shortest prefix
// ending in it. If no byte fits there, it backs up one position, as a carry does, so every key
// sharing the lower prefix is jumped at once.
bool FoldedPrefixOrdering::skipForward(const std::uint8_t* key, int at) {
  std::vector<std::uint8_t> prefix(key, key + at + 1);
  for (int i = at; i >= 0; --i) {
    const int matched = matchedBefore(key, i);
    for (int b = key[i] + 1; b < 256; ++b) {
      if (!allowed(static_cast<unsigned char>(b), matched)) continue;
      prefix.resize(static_cast<std::size_t>(i) + 1);
      prefix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b);
      // On the first key at or after the prefix.
      cursor_.seek(prefix.data(), i + 1, true);
      return cursor_.valid();
    }
  }
  return false;
}

bool FoldedPrefixOrdering::skipBackward(const std::uint8_t* key, int at) {
  std::vector<std::uint8_t> prefix(key, key + at + 1);
  for (int i = at; i >= 0; --i) {
    const int matched = matchedBefore(key, i);
    // When the byte is 0, b starts at -1 and this position is passed over.
    for (int b = key[i] - 1; b >= 0; --b) {
      if (!allowed(static_cast<unsigned char>(b), matched)) continue;
      // On the last key before every one that starts with the prefix and a
      // higher byte.
      prefix.resize(static_cast<std::size_t>(i) + 1);
      // b+1 is at most key[i], so it stays a byte. No key between it and the failing key can
      // match, so landing just before it is enough.
      prefix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b + 1);
      if (cursor_.seek(prefix.data(), i + 1, true) || cursor_.valid())
        cursor_.prior();
      else
        cursor_.last();
      return cursor_.valid();
    }
  }
  return false;
}

std::uint32_t FoldedPrefixOrdering::settle(bool forward) {
  std::vector<std::uint8_t> key(static_cast<std::size_t>(tag_.keyLen()));
  while (cursor_.valid()) {
    const int at = disagreement(cursor_.key());
    if (at < 0) return cursor_.recno();
    // The key is copied because the skip's seek moves the cursor whose key buffer it reads.
    std::copy(cursor_.key(), cursor_.key() + key.size(), key.begin());
    if (!(forward ? skipForward(key.data(), at) : skipBackward(key.data(), at))) return 0;
  }
  return 0;
}

std::uint32_t FoldedPrefixOrdering::first() {
  if (!cursor_.first()) return 0;
  return settle(true);
}

std::uint32_t FoldedPrefixOrdering::last() {
  if (!cursor_.last()) return 0;
  return settle(false);
}

std::uint32_t FoldedPrefixOrdering::next() {
  // Without a current entry there is nothing to step from, so 0 is returned.
  if (!cursor_.valid() || !cursor_.next()) return 0;
  return settle(true);
}

std::uint32_t FoldedPrefixOrdering::prior() {
  if (!cursor_.valid() || !cursor_.prior()) return 0;
  return settle(false);
}

std::uint32_t FoldedPrefixOrdering::seek(std::string_view key, bool soft) {
  const int len = std::min<int>(static_cast<int>(key.size()), tag_.keyLen());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
  // A failed exact seek gives 0. A soft seek that landed on a later entry goes on.
  if (!cursor_.seek(bytes, len, soft) && !(soft && cursor_.valid())) return 0;
  const std::uint32_t found = settle(true);
  if (!found || soft) return found;
  // settle may have moved past the found entry, so an exact seek also needs that entry to begin
  // with the sought bytes.
  return std::equal(bytes, bytes + len, cursor_.key()) ? found : 0;
}

bool FoldedPrefixOrdering::position(std::uint32_t recno, const char* record) {
  std::vector<std::uint8_t> key(static_cast<std::size_t>(tag_.keyLen()));
  if (!tag_.keyOf(xbase::RowView(&table_, record, recno), key.data())) return false;
  // A record whose key cannot start the text is refused without moving the cursor.
  return disagreement(key.data()) < 0 && cursor_.find(key.data(), recno);
}

// ------------------------------------------------------------------ lineKey

LineKey lineKey(xbase::Dataset& dataset, const QStringList& lineFields) {
  // The ordering must be an index tag, and the same tag is then taken from the table's structural
  // index. Any step that gives nothing returns an empty LineKey.
  const xbase::IndexTag* ordered = dataset.ordering() ? dataset.ordering()->indexTag() : nullptr;
  xbase::StructuralIndex* index = ordered ? xbase::StructuralIndex::of(dataset.table()) : nullptr;
  xbase::IndexTag* tag = index ? index->tag(ordered->name()) : nullptr;
  const auto key = tag ? xbase::keyFields(*tag) : std::nullopt;
  if (!key) return {};
  int bytes = 0;
  // Counts the widths of the key's leading fields while they name the line's fields in order.
  // Example: key L_NAME(10)+F_NAME(8) with a line of L_NAME, F_NAME, COMPANY gives 18 bytes.
  for (std::size_t k = 0; k < key->fields.size() && k < static_cast<std::size_t>(lineFields.size()); ++k) {
    const QString name = QString::fromStdString(key->fields[k]);
    if (name.compare(lineFields[static_cast<int>(k)], Qt::CaseInsensitive) != 0) break;
    const int field = dataset.fieldIndex(key->fields[k]);
    // A field that is not Character stops the count, as does a name that differs.
    if (field < 0 || dataset.table().kind(field) != xbase::FieldKind::Character) break;
    bytes += dataset.table().field(field).width;
  }
  if (bytes == 0) return {};
  return {tag, std::min(bytes, tag->keyLen())};
}

}  // namespace velm::widgets
