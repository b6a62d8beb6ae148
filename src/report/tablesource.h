#pragma once
// Report sources over the table engine: a window's dataset (its own order,
// filter and current row), or a table of a data folder read in physical order.
#include <QString>
#include <memory>

#include "report/datasource.h"
#include "report/engine.h"

namespace velm::xbase {
class Dataset;
class Table;
class Row;
}  // namespace velm::xbase

namespace velm::report {

// A dataset as the window holds it. Walking all rows moves the dataset's
// cursor, as printing a list always has; the window puts it back afterwards.
// Pending edits are posted by the moves, as any navigation does.
class DatasetSource : public DataSource {
 public:
  explicit DatasetSource(xbase::Dataset& dataset) : dataset_(dataset) {}

  QStringList fieldNames() const override;
  bool first() override;
  bool next() override;
  bool atEnd() const override;
  QVariant value(const QString& field) const override;

 private:
  xbase::Dataset& dataset_;
};

// A table of a data folder: its records in physical order, deleted ones
// skipped, opened shared and read-only. The first record is current once it
// is open, as with a freshly opened dataset.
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
