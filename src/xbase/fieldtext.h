#pragma once
// A field's text read where the table may lack the field (an older data
// folder, a layout table of another version): empty text then, as if the
// field were blank.
#include <QByteArray>
#include <QString>
#include <string_view>

#include "platform/vlmfonctions.h"
#include "xbase/dataset.h"
#include "xbase/table.h"

namespace velm::xbase {

// The row's text of `field`; empty without a row or without that field.
inline QString textOrEmpty(const RowView* row, std::string_view field) {
  const int i = row ? row->table().fieldIndex(field) : -1;
  return i < 0 ? QString() : row->text(i);
}
inline QString textOrEmpty(const RowView& row, std::string_view field) { return textOrEmpty(&row, field); }

// The row's memo bytes of `field`; empty without a row or without that field.
inline QByteArray memoOrEmpty(const RowView* row, std::string_view field) {
  const int i = row ? row->table().fieldIndex(field) : -1;
  return i < 0 ? QByteArray() : row->memoBytes(i);
}

// The current record's text of `field`; empty without that field.
inline QString textOrEmpty(const Dataset& d, std::string_view field) {
  const int i = d.fieldIndex(field);
  return i < 0 ? QString() : d.current().text(i);
}

// The current record's text of `field` without the blanks that pad it.
inline QString textWithoutPadding(const Dataset& d, std::string_view field) {
  return platform::withoutTrailingBlanks(d.text(field));
}

}  // namespace velm::xbase
