#pragma once
// A table of a data folder as a report source: its records in physical order,
// deleted ones skipped, opened shared and read-only. The first record is the
// current one when the table opens, as with a freshly opened dataset.
#include <QString>
#include <memory>

#include "report/datasource.h"
#include "report/engine.h"

namespace velm::xbase {
class Table;
class Row;
}  // namespace velm::xbase

namespace velm::report {

class TableDataSource : public DataSource {
 public:
  // Throws xbase::Error when the table cannot be opened.
  explicit TableDataSource(const QString& path);
  ~TableDataSource() override;

  QStringList fieldNames() const override;
  bool first() override;
  bool next() override;
  bool atEnd() const override;
  // Character fields right-trimmed, dates and date-times, numbers, logicals;
  // memos as their text (Windows-1252), RTF included.
  QVariant value(const QString& field) const override;

 private:
  bool seek(std::uint32_t from);

  std::unique_ptr<xbase::Table> table_;
  std::unique_ptr<xbase::Row> row_;
  std::uint32_t recno_ = 0;  // 0: no current record
  std::uint32_t count_ = 0;
};

// Gives the sources a template declares from the tables of a data folder
// (names found without regard to case); null for a table that is not there.
SourceResolver dataFolderResolver(const QString& folder);

}  // namespace velm::report
