#pragma once
// A workbook as the import sees it: sheets of cells already turned to text.
// Both readers (.xls through FreeXL, .slk our own) give the same shape, so
// the preview, the mapping and the import never ask which file it was.
#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "schema/outcome.h"

namespace velm::exchange {

struct Sheet {
  QString name;
  int columns = 0;  // the widest row
  // rows[r][c]; a row may be shorter than `columns` (missing cells are empty).
  std::vector<std::vector<QString>> rows;
  // The cells that hold a formula whose value cannot be read (no stored
  // result, or an error for one): why, as "a formula ..." (their text is
  // empty, but they are not empty cells).
  std::map<std::pair<int, int>, QString> unreadable;
  // The cells that hold a formula (row, column), as far as the reader tells.
  std::vector<std::pair<int, int>> formulas;

  QString cell(int row, int column) const;
  void set(int row, int column, QString text);
  // Why cell (row, column) holds no value it can give; empty when it can.
  QString unreadableWhy(int row, int column) const;
};

struct Workbook {
  std::vector<Sheet> sheets;
};

// Reads `path` by its extension (.xls or .slk, in any letter case). A file
// that cannot be read whole gives one fault naming the file and what is
// wrong with it (not BIFF8, password, damaged, a renamed .xlsx, a SYLK fault
// with its line); nothing of it is returned.
schema::RuleResult<Workbook> readWorkbook(const QString& path);

// The readers behind readWorkbook; they throw WorkbookError.
Workbook readXls(const QString& path);
Workbook readSylk(const QByteArray& bytes, const QString& sheetName);
// A BIFF8 workbook read record by record: what FreeXL refuses, and the
// formulas' stored results, which FreeXL drops.
Workbook readBiff8(const QByteArray& file);

struct WorkbookError {
  QString text;
};

// A number as the import writes it: plain digits, no exponent and no
// trailing ".0" (12345678, 0.25, -3).
QString plainNumber(double value);

// Column labels as the preview shows them: 0 -> A, 25 -> Z, 26 -> AA.
QString columnLetters(int column);

}  // namespace velm::exchange
