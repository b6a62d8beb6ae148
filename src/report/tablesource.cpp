/*
 * Adapts the table engine to the report DataSource interface. TableDataSource opens one table
 * read-only and keeps a single Row buffer with the current record number. Its seek moves forward
 * past deleted records, and a record number of 0 marks the end. DatasetSource forwards first and
 * next to a window's dataset and takes end from its open, empty and eof states. Both kinds of
 * source read values through fieldValue, which turns a field's kind into a QVariant.
 * dataFolderResolver returns a closure that builds a TableDataSource for the table a source
 * declares.
 */
#include "report/tablesource.h"

#include <QFileInfo>

#include "platform/cp1252.h"
#include "platform/paths.h"
#include "xbase/dataset.h"
#include "xbase/table.h"

namespace velm::report {

namespace {

QStringList namesOf(const xbase::Table& table) {
  QStringList names;
  for (const xbase::FieldDef& f : table.fields()) names << QString::fromStdString(f.name);
  return names;
}

// Character fields right-trimmed, dates and date-times, numbers, logicals;
// memos as their text (Windows-1252), RTF included.
QVariant fieldValue(const xbase::Table& table, const xbase::RowView& row, const QString& field) {
  // An unknown field gives an invalid QVariant. The test expects this for "NOSUCH" and finds
  // L_NAME when it asks for "l_name".
  const int i = table.fieldIndex(cp1252::fromUnicodeStd(field));
  if (i < 0) return {};
  using K = xbase::FieldKind;
  switch (table.kind(i)) {
    case K::Character:
      return row.text(i);
    case K::Date:
      return row.date(i);
    case K::DateTime:
      return row.dateTime(i);
    case K::Numeric:
    case K::Integer:
    case K::Currency:
    case K::Double: {
      // A number the row cannot give becomes an invalid QVariant, not 0.
      const auto n = row.number(i);
      return n ? QVariant(*n) : QVariant();
    }
    case K::Logical:
      return row.logical(i);
    case K::Memo:
    case K::BinaryMemo:
      return cp1252::toUnicode(row.memoBytes(i));
    case K::Unknown:
      break;
  }
  // Kinds not handled above fall through to the field's raw bytes, decoded as Windows-1252.
  return cp1252::toUnicode(row.bytes(i));
}

}  // namespace

TableDataSource::TableDataSource(const QString& path) {
  xbase::OpenOptions options;
  options.readOnly = true;
  table_ = xbase::Table::open(path, options);
  // The single buffer is refilled by each readRecord, so value() reads whatever seek loaded last.
  row_ = std::make_unique<xbase::Row>(*table_);
  // The record count is cached here; first() reads it again so that it sees records appended since
  // the table was opened.
  count_ = table_->recordCount();
  seek(1);
}

TableDataSource::~TableDataSource() = default;

QStringList TableDataSource::fieldNames() const { return namesOf(*table_); }

// Records are numbered from 1. In the test table (1, 2 deleted, 3), seek(2) reads 2, skips it and
// settles on 3; going past count_ sets recno_ to 0.
bool TableDataSource::seek(std::uint32_t from) {
  for (std::uint32_t r = from; r <= count_; ++r) {
    table_->readRecord(r, *row_);
    if (!row_->deleted()) {
      recno_ = r;
      return true;
    }
  }
  recno_ = 0;
  return false;
}

bool TableDataSource::first() {
  count_ = table_->recordCount();
  return seek(1);
}

// Once at the end, next stays false instead of calling seek(1), which would restart the walk.
bool TableDataSource::next() { return recno_ != 0 && seek(recno_ + 1); }

bool TableDataSource::atEnd() const { return recno_ == 0; }

QVariant TableDataSource::value(const QString& field) const {
  return recno_ == 0 ? QVariant() : fieldValue(*table_, *row_, field);
}

QStringList DatasetSource::fieldNames() const {
  return dataset_.isOpen() ? namesOf(dataset_.table()) : QStringList();
}

bool DatasetSource::first() {
  if (!dataset_.isOpen()) return false;
  dataset_.first();
  return !atEnd();
}

bool DatasetSource::next() {
  if (atEnd()) return false;
  dataset_.next();
  return !atEnd();
}

// A closed, empty or exhausted dataset all count as the end, so value() then returns an invalid
// QVariant.
bool DatasetSource::atEnd() const { return !dataset_.isOpen() || dataset_.isEmpty() || dataset_.eof(); }

QVariant DatasetSource::value(const QString& field) const {
  return atEnd() ? QVariant() : fieldValue(dataset_.table(), dataset_.current(), field);
}

SourceResolver dataFolderResolver(const QString& folder) {
  return [folder](const SourceDecl& decl) -> std::shared_ptr<DataSource> {
    // The file name is the declared table name plus ".dbf". If childPath gives no path or the path
    // is not a regular file, the resolver returns null and the engine reports the source as
    // missing.
    const auto path = platform::childPath(folder, decl.table + ".dbf");
    if (!path || !QFileInfo(*path).isFile()) return nullptr;
    // The constructor throws if the table cannot be opened; nothing catches that here.
    return std::make_shared<TableDataSource>(*path);
  };
}

}  // namespace velm::report
