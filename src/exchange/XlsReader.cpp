// .xls workbooks through FreeXL. FreeXL reads BIFF8 only as far as we need
// it: formula cells come back empty and booleans as numbers (README), so
// the formulas' stored results are read by our own reader (BiffReader.cpp)
// and put in its place.
#include <freexl.h>

#include <QFile>
#include <optional>

#include "exchange/Workbook.h"

namespace velm::exchange {

namespace {

struct Handle {
  const void* h = nullptr;
  ~Handle() {
    if (h) freexl_close(h);
  }
};

QString openFault(int rc) {
  switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
      return QStringLiteral("the file is missing or cannot be opened.");
    case FREEXL_INSUFFICIENT_MEMORY:
      return QStringLiteral("there is not enough memory to read it.");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
      return QStringLiteral("it is not an Excel 97-2003 workbook (.xls).");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return QStringLiteral("it holds no Excel workbook.");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return QStringLiteral("its texts are in a character set that cannot be read.");
    default:
      return QStringLiteral("the workbook is damaged (error %1).").arg(rc);
  }
}

// What FreeXL reads; nullopt where it calls the workbook damaged or finds no
// sheet in it, which it also does for workbooks other programs read whole.
std::optional<Workbook> readWithFreeXL(const QString& path) {
  Handle x;
  const QByteArray native = QFile::encodeName(path);
  if (const int rc = freexl_open(native.constData(), &x.h); rc != FREEXL_OK) {
    const QString fault = openFault(rc);
    if (fault.startsWith(QLatin1String("the workbook is damaged"))) return std::nullopt;
    throw WorkbookError{fault};
  }
  unsigned int info = 0;
  if (freexl_get_info(x.h, FREEXL_BIFF_VERSION, &info) == FREEXL_OK && info != FREEXL_BIFF_VER_8)
    throw WorkbookError{
        QStringLiteral("it is a workbook of an older Excel (BIFF%1); save it as Excel 97-2003.").arg(info)};
  if (freexl_get_info(x.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
    throw WorkbookError{QStringLiteral("it is protected by a password.")};
  unsigned int count = 0;
  if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) return std::nullopt;
  Workbook book;
  for (unsigned short s = 0; s < count; ++s) {
    Sheet sheet;
    const char* name = nullptr;
    if (freexl_get_worksheet_name(x.h, s, &name) == FREEXL_OK && name) sheet.name = QString::fromUtf8(name);
    if (freexl_select_active_worksheet(x.h, s) != FREEXL_OK) return std::nullopt;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK) return std::nullopt;
    sheet.rows.reserve(rows);
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK) return std::nullopt;
        switch (v.type) {
          case FREEXL_CELL_INT:
            sheet.set(static_cast<int>(r), c, QString::number(v.value.int_value));
            break;
          case FREEXL_CELL_DOUBLE:
            sheet.set(static_cast<int>(r), c, plainNumber(v.value.double_value));
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            if (v.value.text_value && *v.value.text_value)
              sheet.set(static_cast<int>(r), c, QString::fromUtf8(v.value.text_value));
            break;
          default:
            break;
        }
      }
      if (static_cast<int>(sheet.rows.size()) <= static_cast<int>(r)) sheet.rows.resize(r + 1);
    }
    sheet.columns = std::max<int>(sheet.columns, cols);
    book.sheets.push_back(std::move(sheet));
  }
  return book;
}

}  // namespace

Workbook readXls(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw WorkbookError{f.errorString()};
  // FreeXL calls an .xlsx renamed .xls, or a text file, merely damaged:
  // say what it is.
  const QByteArray head = f.peek(8);
  if (head.startsWith("PK"))
    throw WorkbookError{QStringLiteral("it is an Excel 2007 workbook (.xlsx) named .xls; save it as .xls.")};
  if (head != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
    throw WorkbookError{QStringLiteral("it is not an Excel 97-2003 workbook (.xls).")};
  std::optional<Workbook> book = readWithFreeXL(path);
  if (!book) return readBiff8(f.readAll());
  Workbook own;
  try {
    own = readBiff8(f.readAll());
  } catch (const WorkbookError&) {
    // What FreeXL reads stays readable, as it ever was.
    return std::move(*book);
  }
  if (book->sheets.size() != own.sheets.size()) return own;
  // A formula read as empty would be taken for an empty cell.
  for (std::size_t i = 0; i < own.sheets.size(); ++i) {
    Sheet& sheet = book->sheets[i];
    const Sheet& formulas = own.sheets[i];
    for (const auto& [row, col] : formulas.formulas) sheet.set(row, col, formulas.cell(row, col));
    sheet.formulas = formulas.formulas;
    sheet.unreadable = formulas.unreadable;
  }
  return std::move(*book);
}

}  // namespace velm::exchange
