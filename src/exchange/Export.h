#pragma once
// The export: ticked rows of one table, under titled columns, written in
// one of the offered formats. Every writer reads the same source and writes
// through the same safe path: a temporary file beside the target, renamed
// over it once complete, so a failure or a cancel leaves no partial file.
#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "exchange/Mapping.h"
#include "schema/outcome.h"

class QIODevice;

namespace velm::exchange {

struct ExportColumn {
  QString field;  // the table's field name (typed formats name their columns by it)
  QString title;  // the list's title (display formats)
  int width = 0;  // characters: the field's width, at least the list's
};

// The rows to write. A source can be read again from the start: some
// writers measure before they write.
class ExportSource {
 public:
  virtual ~ExportSource() = default;
  virtual const std::vector<ExportColumn>& columns() const = 0;
  virtual qint64 rowCount() const = 0;
  virtual void rewind() = 0;
  // The next row's values (one per column, trailing blanks dropped); false
  // at the end.
  virtual bool next(std::vector<QString>& values) = 0;
};

// Rows held in memory (tests, the clipboard).
class MemorySource : public ExportSource {
 public:
  MemorySource(std::vector<ExportColumn> columns, std::vector<std::vector<QString>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}
  const std::vector<ExportColumn>& columns() const override { return columns_; }
  qint64 rowCount() const override { return static_cast<qint64>(rows_.size()); }
  void rewind() override { at_ = 0; }
  bool next(std::vector<QString>& values) override;

 private:
  std::vector<ExportColumn> columns_;
  std::vector<std::vector<QString>> rows_;
  std::size_t at_ = 0;
};

// The rows `recnos` (in that order) of a table of the data folder, read
// shared as they are when written.
class TableSource : public ExportSource {
 public:
  TableSource(const QString& folder, const char* table, std::vector<ExportColumn> columns,
              std::vector<std::uint32_t> recnos);
  ~TableSource() override;
  const std::vector<ExportColumn>& columns() const override { return columns_; }
  qint64 rowCount() const override { return static_cast<qint64>(recnos_.size()); }
  void rewind() override { at_ = 0; }
  bool next(std::vector<QString>& values) override;

 private:
  struct Open;
  std::unique_ptr<Open> open_;
  std::vector<ExportColumn> columns_;
  std::vector<std::uint32_t> recnos_;
  std::size_t at_ = 0;
};

// The exported columns of a kind, with the list's titles and widths.
std::vector<ExportColumn> exportColumns(Kind kind);

enum class Format { Text, Html, Xml, Sql, Sylk, Dif, Dbase, Word, Excel, Xls, Pdf, Spss, Clipboard };

struct ExportOptions {
  QString title, header, footer;
  bool delimited = false;  // text: delimited instead of fixed width
  QChar delimiter = u';';
  QString tableName;  // SQL: the table created and filled
  // Called every few hundred rows with the rows written; false cancels.
  std::function<bool(qint64)> progress;
};

// One format's writer. write() gets the temporary path to fill; it throws
// on failure (ExportCancelled when the progress callback said stop).
class Writer {
 public:
  virtual ~Writer() = default;
  virtual void write(ExportSource& source, const ExportOptions& options, const QString& path) = 0;
};
struct ExportCancelled {};

// The writer of every format that needs no screen (PDF and the clipboard
// are the windows' own: Qt's painting and clipboard belong to them). Null
// for those.
std::unique_ptr<Writer> coreWriter(Format format);

// What each format is called and the extension of its files.
struct FormatInfo {
  Format format;
  const char* name;
  const char* extension;  // without the dot; empty for the clipboard
};
const std::vector<FormatInfo>& formats();
const FormatInfo& formatInfo(Format format);

// Writes `source` to `path` through `writer`: a temporary file in the same
// folder, renamed over `path` once complete. On failure or cancel nothing
// is left and the message says why.
schema::Outcome exportTo(Writer& writer, ExportSource& source, const ExportOptions& options,
                         const QString& path);
inline constexpr char kCancelledMessage[] = "The export was cancelled: no file was written.";

// Helpers the writers share.
namespace detail {
// Calls options.progress every 500 rows; throws ExportCancelled on false.
void tick(const ExportOptions& options, qint64 rows);
// Calls row(values, index) for the column titles (index 0), then for each
// row of the source (1, 2, ...), ticking the progress.
template <class Row>
void titlesThenRows(ExportSource& source, const ExportOptions& options, Row&& row) {
  std::vector<QString> values;
  for (const ExportColumn& c : source.columns()) values.push_back(c.title);
  row(values, qint64{0});
  for (qint64 n = 1; source.next(values); ++n) {
    row(values, n);
    tick(options, n);
  }
}
// Text made safe for one line: control characters dropped, tabs kept.
QString oneLine(const QString& value);
// A file written through a buffer; a failed write throws naming the fault.
class OutFile {
 public:
  explicit OutFile(const QString& path);
  ~OutFile();
  void put(const QByteArray& bytes);
  void put(const char* bytes) { put(QByteArray(bytes)); }
  void close();  // flushes; throws when the data did not reach the file

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
}  // namespace detail

}  // namespace velm::exchange

namespace velm::exchange {

// What the export window hands the wizard for a kind: the proposed file
// (without extension), the title, header and footer lines, the columns, and
// the table with the order it is listed in.
struct ExportPlan {
  QString fileName;
  QString title, header, footer;
  std::vector<ExportColumn> columns;
  const char* table;
  const char* order;
};
// `exportFolder`: the local installation's Velmor/Export folder.
ExportPlan exportPlan(Kind kind, const QString& exportFolder, const QDate& today);
// Today's date as the window writes it: "03 14, 2005".
QString exportDate(const QDate& today);

}  // namespace velm::exchange
