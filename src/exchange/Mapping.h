#pragma once
// Which workbook column feeds which field. The sets live in table Export
// (rows of a set in the order of tag NO_ORDRE); the k-th row of a set gives
// the column of the k-th field of its kind.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "exchange/Workbook.h"
#include "schema/outcome.h"

namespace velm::exchange {

enum class Kind { Clients = 0, Companies = 1, Suppliers = 2 };
inline constexpr int kSetRows = 18;

// The target field of each row of a kind's set; nullptr where the kind uses
// no field.
const std::array<const char*, kSetRows>& setFields(Kind kind);
// The table a kind is imported into and exported from.
const char* kindTable(Kind kind);
// "EC", "FK", ...: the English sets when the working language index is
// above 5, the French ones otherwise.
QString setName(Kind kind, int noLangue);

// One row of a set as the matching grid shows it.
struct SetRow {
  std::uint32_t recno = 0;
  QString label;     // EX_FIELD_F
  QString fieldNum;  // FIELD_NUM as typed
};
// The rows of a set, in NO_ORDRE order.
schema::RuleResult<std::vector<SetRow>> readSet(const QString& folder, const QString& set);
// Stores a typed column in its Export row at once: the next import of the
// set, by anyone, reads it.
schema::Outcome saveFieldNum(const QString& folder, std::uint32_t recno, const QString& fieldNum);

// A typed column: a column letter (A, Z, AA...) or a number (1 = A), in any
// case and with blanks around. Empty: the field is not read. nullopt: the
// text is neither.
std::optional<int> parseColumn(const QString& fieldNum, bool* empty = nullptr);

// Column (0-based) per set row, -1 where nothing is read. A set shorter than
// 18 rows leaves the remaining fields unmapped.
struct Mapping {
  std::array<int, kSetRows> column;
  Mapping() { column.fill(-1); }
};
// Refused with a message naming the field whose column cannot be read.
schema::RuleResult<Mapping> buildMapping(const std::vector<SetRow>& set);
inline constexpr char kBadColumnMessage[] =
    "The column \"%1\" given for \"%2\" is neither a column letter (A, B, ... AA)\r\nnor a column number (1 "
    "= A).";

// One workbook row read through a mapping, its values cleaned as the
// target table holds them: Windows-1252 ("?" for what it lacks), control
// characters dropped, cut to the field's width.
struct ImportRow {
  int sheetRow = 0;  // 0-based row of the sheet
  std::array<QString, kSetRows> values;
  // Why the row cannot be stored (a telephone its fields cannot hold whole).
  QStringList problems;
  // The cells stored with characters Windows-1252 lacks as "?", or cut to
  // their field: field name and the text as written.
  QList<QPair<QByteArray, QString>> originals;
  // The value of `field` (empty when the kind's set does not feed it).
  QString value(Kind kind, std::string_view field) const;
  // Nothing in any column read, and nothing to say of it: a blank row of
  // the sheet, which the import passes over.
  bool blank() const;
};
std::vector<ImportRow> readRows(const Sheet& sheet, Kind kind, const Mapping& mapping);

// A cell's text made fit for a character field of `width`.
QString cleanCell(const QString& text, int width);

}  // namespace velm::exchange
