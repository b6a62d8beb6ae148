#include "report/tablesource.h"

#include <QFileInfo>

#include "platform/cp1252.h"
#include "platform/paths.h"
#include "xbase/table.h"

namespace velm::report {

TableDataSource::TableDataSource(const QString& path) {
  xbase::OpenOptions options;
  options.readOnly = true;
  table_ = xbase::Table::open(path, options);
  row_ = std::make_unique<xbase::Row>(*table_);
  count_ = table_->recordCount();
  seek(1);
}

TableDataSource::~TableDataSource() = default;

QStringList TableDataSource::fieldNames() const {
  QStringList names;
  for (const xbase::FieldDef& f : table_->fields()) names << QString::fromStdString(f.name);
  return names;
}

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

bool TableDataSource::next() { return recno_ != 0 && seek(recno_ + 1); }

bool TableDataSource::atEnd() const { return recno_ == 0; }

QVariant TableDataSource::value(const QString& field) const {
  if (recno_ == 0) return {};
  const int i = table_->fieldIndex(cp1252::fromUnicodeStd(field));
  if (i < 0) return {};
  using K = xbase::FieldKind;
  switch (table_->kind(i)) {
    case K::Character:
      return row_->text(i);
    case K::Date:
      return row_->date(i);
    case K::DateTime:
      return row_->dateTime(i);
    case K::Numeric:
    case K::Integer:
    case K::Currency:
    case K::Double: {
      const auto n = row_->number(i);
      return n ? QVariant(*n) : QVariant();
    }
    case K::Logical:
      return row_->logical(i);
    case K::Memo:
    case K::BinaryMemo:
      return cp1252::toUnicode(row_->memoBytes(i));
    case K::Unknown:
      break;
  }
  return cp1252::toUnicode(row_->bytes(i));
}

SourceResolver dataFolderResolver(const QString& folder) {
  return [folder](const SourceDecl& decl) -> std::shared_ptr<DataSource> {
    const auto path = platform::childPath(folder, decl.table + ".dbf");
    if (!path || !QFileInfo(*path).isFile()) return nullptr;
    return std::make_shared<TableDataSource>(*path);
  };
}

}  // namespace velm::report
