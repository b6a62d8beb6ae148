/*
 * Gives Sheet its cell access, turns numbers and column indexes into the text the import shows,
 * and picks a reader by file extension. Sheet::set grows the rows and the row on demand and keeps
 * `columns` at the widest row; cell() reads any position outside them as empty. readWorkbook turns
 * each WorkbookError or std::exception from a reader into one fault whose message names the file.
 */
#include "exchange/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace velm::exchange {

QString Sheet::cell(int row, int column) const {
  // Negative or past-the-end positions read as an empty string, the same as a cell never set.
  if (row < 0 || column < 0 || row >= static_cast<int>(rows.size())) return {};
  const auto& r = rows[static_cast<std::size_t>(row)];
  return column < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(column)] : QString();
}

void Sheet::set(int row, int column, QString text) {
  if (row < 0 || column < 0) return;
  // Rows only ever grow: setting row 5 of a two-row sheet adds empty rows 2 to 4.
  if (row >= static_cast<int>(rows.size())) rows.resize(static_cast<std::size_t>(row) + 1);
  auto& r = rows[static_cast<std::size_t>(row)];
  if (column >= static_cast<int>(r.size())) r.resize(static_cast<std::size_t>(column) + 1);
  r[static_cast<std::size_t>(column)] = std::move(text);
  // Setting column 3 makes `columns` at least 4, even when other rows stay shorter.
  columns = std::max(columns, column + 1);
}

QString Sheet::unreadableWhy(int row, int column) const {
  const auto it = unreadable.find({row, column});
  return it == unreadable.end() ? QString() : it->second;
}

QString plainNumber(double value) {
  if (!std::isfinite(value)) return {};
  // Since -0.0 == 0 holds, negative zero also comes out as "0".
  if (value == 0) return QStringLiteral("0");
  // The shortest fixed form that reads back as the same double: no exponent,
  // no padding zeros.
  char buf[400];
  // Fixed form without a precision gives the shortest digits that read back alike; even the widest
  // double fits the buffer.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

QString columnLetters(int column) {
  QString s;
  // Base 26 without a zero digit: column 27 gives n = 28, so 'B', then n = 1, so 'A' in front,
  // giving "AB".
  for (int n = column + 1; n > 0; n = (n - 1) / 26) s.prepend(QChar(u'A' + (n - 1) % 26));
  return s;
}

namespace {

QString faultText(const QString& path, const QString& what) {
  return QStringLiteral("The file \"%1\" cannot be read:\r\n%2").arg(QFileInfo(path).fileName(), what);
}

}  // namespace

schema::RuleResult<Workbook> readWorkbook(const QString& path) {
  auto fail = [&](const QString& what) { return schema::Fault{std::nullopt, path, faultText(path, what)}; };
  // Lowercased, so ".XLS" and ".Slk" pick the same readers.
  const QString suffix = QFileInfo(path).suffix().toLower();
  try {
    if (suffix == u"xls") return readXls(path);
    if (suffix == u"slk") {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
      // The sheet takes the name without the last extension: "clients.v2.slk" gives "clients.v2".
      return readSylk(f.readAll(), QFileInfo(path).completeBaseName());
    }
    return fail(QStringLiteral("only Excel workbooks (.xls) and SYLK files (.slk) can be imported."));
  } catch (const WorkbookError& e) {
    return fail(e.text);
  } catch (const std::exception& e) {
    return fail(QString::fromLocal8Bit(e.what()));
  }
}

}  // namespace velm::exchange
