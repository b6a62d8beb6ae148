/*
 * Maps workbook columns onto the fields of the clients, comp_cli and supplier tables, and reads
 * sheet rows through that map. readSet loads a set's rows from table Export in ORDRE order, and
 * buildMapping turns each row's typed column into a 0-based index through parseColumn. readRows
 * then uses setFields and the field widths of the target table's schema to clean each mapped cell
 * into an ImportRow. Telephones are split into number and extension, and the office telephone is
 * held back until the extension column is read so both are checked together. saveFieldNum writes
 * one typed column back under its record lock.
 */
#include "exchange/Mapping.h"

#include <algorithm>

#include "directory/Places.h"
#include "exchange/InternetTransfer.h"
#include "platform/cleantext.h"
#include "platform/cp1252.h"
#include "platform/vlmfonctions.h"
#include "schema/schema.h"
#include "xbase/tag_ordering.h"

namespace velm::exchange {

// Slot k of a kind's array is the field fed by row k of its set, and the positions differ by kind:
// ADRESS is slot 6 for clients but slot 2 for companies and suppliers. The nullptr slots (11 and
// 14 of companies and suppliers) get no width in readRows, so they are never read. Any kind other
// than Clients or Companies falls through to the suppliers array.
const std::array<const char*, kSetRows>& setFields(Kind kind) {
  static const std::array<const char*, kSetRows> clients{
      "L_NAME",     "F_NAME",     "CLIENT_NUM", "FUNCTION",  "COMPAGNY",   "COMP_NUMB",
      "ADRESS",     "OFFIC_CONO", "CITY",       "ETAT",      "COUNTRY",    "CP",
      "PHONE_OFFI", "PHONE_EXT",  "PHONE_FAX",  "PHONE_CEL", "PHONE_HOME", "EMAIL"};
  static const std::array<const char*, kSetRows> companies{
      "CUST_NAME", "CUST_NUM", "ADRESS",    "OFFICE_NUM", "CITY",      "ETAT",
      "COUNTRY",   "CP",       "PHONE_OFF", "PHONE_EXT",  "PHONE_FAX", nullptr,
      "L_NAME",    "F_NAME",   nullptr,     "FONCTION",   "PHONE_CEL", "PHONE_HOME"};
  static const std::array<const char*, kSetRows> suppliers{
      "SUPPL_NAME", "SUP_NUM", "ADRESS",     "OFFICE",    "CITY",      "ETAT",
      "COUNTRY",    "CP",      "PHONE_OFFI", "PHONE_EXT", "PHONE_FAX", nullptr,
      "L_NAME",     "F_NAME",  nullptr,      "FUNCTION",  "PHONE_CEL", "PHONE_HOME"};
  switch (kind) {
    case Kind::Clients:
      return clients;
    case Kind::Companies:
      return companies;
    case Kind::Suppliers:
      break;
  }
  return suppliers;
}

// The name is looked up with schema::findTable in readRows. Suppliers, and any value outside the
// enum, reach the return after the switch.
const char* kindTable(Kind kind) {
  switch (kind) {
    case Kind::Clients:
      return "clients";
    case Kind::Companies:
      return "comp_cli";
    case Kind::Suppliers:
      break;
  }
  return "supplier";
}

// The language letter comes first, then C, K or E for the kind. For example, Companies with
// noLangue 7 gives "EK", and Clients with noLangue 2 gives "FC".
QString setName(Kind kind, int noLangue) {
  const char letter = kind == Kind::Clients ? 'C' : kind == Kind::Companies ? 'K' : 'E';
  return QString(QChar(noLangue > 5 ? u'E' : u'F')) + QChar::fromLatin1(letter);
}

schema::RuleResult<std::vector<SetRow>> readSet(const QString& folder, const QString& set) {
  // The whole Export table is scanned. Only live rows whose NO equals `set` exactly, with no
  // trimming, are kept.
  return schema::attempt([&] {
    auto t = directory::openShared(folder, "Export");
    const int no = t->requireField("NO"), label = t->requireField("EX_FIELD_F"),
              num = t->requireField("FIELD_NUM"), ordre = t->requireField("ORDRE");
    struct Found {
      QString ordre;
      SetRow row;
    };
    std::vector<Found> rows;
    for (xbase::Scanner s(*t); s.next();) {
      const xbase::RowView r = s.view();
      if (r.deleted() || r.text(no) != set) continue;
      // The record number is kept so saveFieldNum can write the row back. FIELD_NUM is trimmed
      // here, and the label is left as stored.
      rows.push_back({r.text(ordre), {s.recno(), r.text(label), r.text(num).trimmed()}});
    }
    // NO_ORDRE is NO+ORDRE: within one set, the order of ORDRE.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Found& a, const Found& b) { return a.ordre < b.ordre; });
    std::vector<SetRow> out;
    for (auto& f : rows) out.push_back(std::move(f.row));
    return out;
  });
}

// The record is locked and re-read before FIELD_NUM is set, so the other fields keep what the
// table holds now. The column is stored trimmed and uppercased, e.g. " aa " becomes "AA".
schema::Outcome saveFieldNum(const QString& folder, std::uint32_t recno, const QString& fieldNum) {
  return schema::attempt([&] {
    auto t = directory::openShared(folder, "Export");
    t->lockRecord(recno);
    xbase::Row r(*t);
    t->readRecord(recno, r);
    r.setText(t->requireField("FIELD_NUM"), fieldNum.trimmed().toUpper());
    t->update(recno, r);
    t->unlockRecord(recno);
  });
}

// A number is tried first: "3" gives 2, while "0" or "-2" give nullopt. Otherwise the letters are
// read in base 26 with A=1: "B" gives 1, "AA" gives 26+1=27, so 26. "XFD" is 24*676+6*26+4=16384,
// so 16383, and anything past it is refused.
std::optional<int> parseColumn(const QString& fieldNum, bool* empty) {
  const QString s = fieldNum.trimmed().toUpper();
  // Emptiness is reported apart from the result, so the caller can tell "not read" from
  // "unreadable".
  if (empty) *empty = s.isEmpty();
  if (s.isEmpty()) return std::nullopt;
  bool ok = false;
  const int n = s.toInt(&ok);
  if (ok) return n >= 1 ? std::optional<int>(n - 1) : std::nullopt;
  long long v = 0;
  for (QChar c : s) {
    // Any character outside A–Z, as in "A1" or "1.5", refuses the whole text.
    if (c < u'A' || c > u'Z') return std::nullopt;
    v = v * 26 + (c.unicode() - u'A' + 1);
    // Stopping here keeps v small, so a long string of letters cannot overflow.
    if (v > 16384) return std::nullopt;
  }
  return static_cast<int>(v - 1);
}

// Only the first kSetRows rows count. An empty column leaves its slot at -1, and the first
// unreadable column refuses the whole mapping with a message quoting the typed text and the row's
// label.
schema::RuleResult<Mapping> buildMapping(const std::vector<SetRow>& set) {
  Mapping m;
  for (std::size_t i = 0; i < set.size() && i < static_cast<std::size_t>(kSetRows); ++i) {
    bool empty = false;
    const auto c = parseColumn(set[i].fieldNum, &empty);
    if (empty) continue;
    if (!c)
      return schema::Fault{
          std::nullopt, {}, QString::fromLatin1(kBadColumnMessage).arg(set[i].fieldNum, set[i].label)};
    m.column[i] = *c;
  }
  return m;
}

// This is a linear search over the kind's fields. It returns an empty string when `field` is not
// in the set or its slot is nullptr.
QString ImportRow::value(Kind kind, std::string_view field) const {
  const auto& fields = setFields(kind);
  for (int i = 0; i < kSetRows; ++i)
    if (fields[static_cast<std::size_t>(i)] && field == fields[static_cast<std::size_t>(i)])
      return values[static_cast<std::size_t>(i)];
  return {};
}

// A row carrying problems or originals is never blank, even when every value is empty, so its
// warnings are not passed over.
bool ImportRow::blank() const {
  return problems.isEmpty() && originals.isEmpty() &&
         std::all_of(values.begin(), values.end(), [](const QString& v) { return v.trimmed().isEmpty(); });
}

// The text is cut to `width` after cleaning, and each character Windows-1252 lacks becomes '?'.
// For example, "Café!" with width 3 gives "Caf". Blanks are stripped after the cut, so the result
// can be shorter than the width.
QString cleanCell(const QString& text, int width) {
  const QString line = platform::cleanLine(text);
  QString out;
  out.reserve(std::min<qsizetype>(line.size(), width));
  for (QChar c : line) {
    if (out.size() >= width) break;
    unsigned char b = 0;
    // The undefined bytes of the code page decode to C1 controls: cleanLine dropped them.
    out += cp1252::fromChar(c, &b) ? c : QChar(u'?');
  }
  // Blanks at the end are what the field pads with anyway.
  return platform::withoutTrailingBlanks(out);
}

// Widths come from the kind's table definition. A slot with no schema field, or any slot when the
// table is not found, keeps width 0 and is skipped even when a column maps it.
std::vector<ImportRow> readRows(const Sheet& sheet, Kind kind, const Mapping& mapping) {
  const schema::TableDef* def = schema::findTable(kindTable(kind));
  std::array<int, kSetRows> widths{};
  const auto& fields = setFields(kind);
  // This is the slot of PHONE_EXT in the kind's fields, or -1 when the kind has none or no table
  // definition is found.
  int extensionSlot = -1;
  for (int i = 0; i < kSetRows; ++i) {
    if (!fields[static_cast<std::size_t>(i)] || !def) continue;
    for (const auto& f : def->fields)
      if (f.name == fields[static_cast<std::size_t>(i)]) widths[static_cast<std::size_t>(i)] = f.width;
    // Filled from the telephone's cell too, whether or not a column feeds it.
    if (std::string_view(fields[static_cast<std::size_t>(i)]) == "PHONE_EXT") extensionSlot = i;
  }
  std::vector<ImportRow> rows;
  rows.reserve(sheet.rows.size());
  for (int r = 0; r < static_cast<int>(sheet.rows.size()); ++r) {
    ImportRow row;
    row.sheetRow = r;
    // The office telephone and the extension of its own column, checked
    // together once both are read.
    Telephone office;
    QString officeTyped, extensionTyped;
    int officeSlot = -1;
    // A refused telephone adds a problem but still yields the row, with its values filled.
    const auto refuse = [&](const QString& typed, const QString& problem) {
      row.problems << QStringLiteral("the telephone \"%1\" cannot be stored (%2)")
                          .arg(platform::cleanLine(typed).trimmed(), problem);
    };
    for (int i = 0; i < kSetRows; ++i) {
      const std::size_t slot = static_cast<std::size_t>(i);
      const int c = mapping.column[slot];
      // Unmapped slots and slots without a width are not read.
      if (c < 0 || !widths[slot]) continue;
      const std::string_view field = fields[slot];
      // Read as empty, a formula's lost value would leave the field empty unsaid.
      if (const QString why = sheet.unreadableWhy(r, c); !why.isEmpty())
        row.problems << QStringLiteral("the cell %1%2 holds %3").arg(columnLetters(c)).arg(r + 1).arg(why);
      const QString typed = sheet.cell(r, c);
      // The extension is only kept here; it is merged with the office telephone after every slot
      // is read.
      if (field == "PHONE_EXT") {
        extensionTyped = typed;
        continue;
      }
      if (field.starts_with("PHONE_")) {
        // Typed as people type them ("418 555-0101 x12"): the digits fill
        // the field, the extension goes to its own, nothing is cut.
        const Telephone t = splitTelephone(cp1252::fromUnicode(typed));
        // The office telephone is deferred so that its typed extension and the extension column
        // can be combined and checked once.
        if (field == "PHONE_OFFI" || field == "PHONE_OFF") {
          office = t;
          officeTyped = typed;
          officeSlot = i;
          continue;
        }
        // The other telephones (fax, cell, home) are checked against their own width and an
        // extension width of 0. Their value is stored whether or not a problem is found.
        if (const QString problem = telephoneProblem(t, widths[slot], 0); !problem.isEmpty())
          refuse(typed, problem);
        row.values[slot] = cleanCell(cp1252::toUnicode(t.number), widths[slot]);
        continue;
      }
      // A plain field holds the cleaned cell. An original is recorded when cleaning changed the
      // trimmed text, that is when it was cut or gained '?'.
      row.values[slot] = cleanCell(typed, widths[slot]);
      // What the field does not hold as written is kept aside, whole.
      const QString written = platform::cleanLine(typed).trimmed();
      if (written != row.values[slot].trimmed()) row.originals.append({QByteArray(field.data()), written});
    }
    // This runs when the office telephone is mapped or the extension column has text. An unmapped
    // office telephone starts as an empty Telephone.
    if (officeSlot >= 0 || !extensionTyped.trimmed().isEmpty()) {
      QString problem =
          addTypedExtension(office, cp1252::fromUnicode(extensionTyped), QStringLiteral("its own column"));
      if (problem.isEmpty())
        problem = telephoneProblem(office, officeSlot >= 0 ? widths[static_cast<std::size_t>(officeSlot)] : 0,
                                   extensionSlot >= 0 ? widths[static_cast<std::size_t>(extensionSlot)] : 0);
      // The problem quotes the office text, or the extension text when the office cell is blank.
      if (!problem.isEmpty()) refuse(officeTyped.trimmed().isEmpty() ? extensionTyped : officeTyped, problem);
      if (officeSlot >= 0)
        row.values[static_cast<std::size_t>(officeSlot)] =
            cleanCell(cp1252::toUnicode(office.number), widths[static_cast<std::size_t>(officeSlot)]);
      // PHONE_EXT takes the merged extension, including one typed after the office number.
      if (extensionSlot >= 0)
        row.values[static_cast<std::size_t>(extensionSlot)] =
            cleanCell(cp1252::toUnicode(office.extension), widths[static_cast<std::size_t>(extensionSlot)]);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velm::exchange
