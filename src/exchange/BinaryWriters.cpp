// dBase III through our table engine, .xlsx through libxlsxwriter and
// SPSS .sav through ReadStat. Every value is written as a string.
#include <fcntl.h>
#include <readstat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <QFile>

#include "exchange/Writers.h"
#include "xbase/table.h"

namespace velm::exchange {

namespace {

using detail::oneLine;
using detail::tick;

// dBase III: one character field per column, named after the table's field,
// as wide as it; Windows-1252 with its code-page mark.
class DbaseWriter : public Writer {
 public:
  // Builds one character field per source column, capped at 254 characters, then appends each
  // source row as a record. No title row is written, since a dBase reader takes the column names
  // from the field definitions. The table is closed explicitly before returning, before exportTo
  // renames the file.
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    std::vector<xbase::FieldDef> fields;
    for (const ExportColumn& c : source.columns())
      fields.push_back({c.field.toStdString(), 'C', std::min(c.width, 254), 0});
    xbase::CreateOptions co;
    co.version = xbase::kVersionDbase3;
    auto t = xbase::Table::create(path, fields, co);
    xbase::Row row(*t);
    std::vector<QString> values;
    for (qint64 n = 1; source.next(values); ++n) {
      // One Row buffer serves every record, so it is cleared before each one is filled.
      row.clear();
      for (std::size_t i = 0; i < values.size(); ++i) row.setText(static_cast<int>(i), oneLine(values[i]));
      t->append(row);
      // n counts records from 1, so the progress callback sees 500, 1000 and so on, and a cancel
      // throws out of the loop from here.
      tick(o, n);
    }
    t->close();
  }
};

// Text in a page header or footer: "&" starts a code there.
QByteArray pageText(const QString& s) {
  // The &L code puts the text in the left section, and each literal ampersand is doubled so it
  // prints instead of starting a code: "A&B" becomes "&LA&&B".
  return ("&L" + oneLine(s).replace(u'&', QLatin1String("&&"))).toUtf8();
}

class XlsxWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    lxw_workbook_options options{};
    // Constant-memory mode streams each row out as the next one starts, so rows must arrive in
    // ascending order; titlesThenRows gives them 0, 1, 2 and so on in turn.
    options.constant_memory = LXW_TRUE;
    const QByteArray native = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new_opt(native.constData(), &options);
    if (!wb) throw std::runtime_error("the workbook could not be created.");
    // Closes the workbook if an exception leaves write() early, so the library releases it;
    // exportTo then removes the partial file.
    struct Closer {
      lxw_workbook* wb;
      bool closed = false;
      ~Closer() {
        if (!closed) workbook_close(wb);
      }
    } closer{wb};
    QByteArray title = oneLine(o.title).toUtf8();
    lxw_doc_properties props{};
    props.title = title.data();  // copied by the library
    workbook_set_properties(wb, &props);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    if (!o.header.isEmpty()) worksheet_set_header(ws, pageText(o.header).constData());
    if (!o.footer.isEmpty()) worksheet_set_footer(ws, pageText(o.footer).constData());
    const auto& columns = source.columns();
    // Each column is one character wider than its field, e.g. a 40-character field gets width 41.
    for (std::size_t c = 0; c < columns.size(); ++c)
      worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), columns[c].width + 1,
                           nullptr);
    auto row = [&](lxw_row_t r, const std::vector<QString>& values) {
      for (std::size_t c = 0; c < values.size(); ++c) {
        // An empty value leaves its cell unwritten, so the sheet holds no empty-string cells.
        if (values[c].isEmpty()) continue;
        const QByteArray v = oneLine(values[c]).toUtf8();
        if (const lxw_error e =
                worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), v.constData(), nullptr))
          throw std::runtime_error(lxw_strerror(e));
      }
    };
    // The row index n doubles as the sheet row: row 0 holds the column titles and the data rows
    // follow from 1.
    detail::titlesThenRows(
        source, o, [&](const std::vector<QString>& v, qint64 n) { row(static_cast<lxw_row_t>(n), v); });
    // Marked closed before the call, so a failing workbook_close is not repeated by Closer's
    // destructor.
    closer.closed = true;
    if (const lxw_error e = workbook_close(wb)) throw std::runtime_error(lxw_strerror(e));
  }
};

// ReadStat's data-writer callback; ctx points at the file descriptor. It loops until every byte is
// written, because write() may take fewer bytes than asked, and it retries on EINTR. Any other
// error returns -1; otherwise the full length is returned.
ssize_t writeToFd(const void* data, size_t len, void* ctx) {
  const int fd = *static_cast<int*>(ctx);
  const char* p = static_cast<const char*>(data);
  size_t left = len;
  while (left) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(len);
}

// Turns any ReadStat status other than READSTAT_OK into an exception carrying the library's
// message, which exportTo then reports.
void check(readstat_error_t e) {
  if (e != READSTAT_OK) throw std::runtime_error(readstat_error_message(e));
}

// SPSS: one string variable per column, named after the field and labelled
// with the column's title, UTF-8; the file label is the title.
class SpssWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    // The file is opened with POSIX calls because ReadStat writes through writeToFd; O_TRUNC
    // empties the temporary file that exportTo created.
    int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    readstat_writer_t* w = readstat_writer_init();
    // Frees the writer and closes the descriptor on every exit from write(), normal or thrown.
    struct Cleanup {
      int fd;
      readstat_writer_t* w;
      ~Cleanup() {
        readstat_writer_free(w);
        ::close(fd);
      }
    } cleanup{fd, w};
    check(readstat_set_data_writer(w, &writeToFd));
    // A file label holds 64 bytes.
    check(readstat_writer_set_file_label(w, oneLine(o.title).toUtf8().left(64).constData()));
    std::vector<readstat_variable_t*> vars;
    for (const ExportColumn& c : source.columns()) {
      // UTF-8 takes up to three bytes for a character of the code page.
      readstat_variable_t* v = readstat_add_variable(w, c.field.toUtf8().constData(), READSTAT_TYPE_STRING,
                                                     static_cast<size_t>(c.width) * 3);
      readstat_variable_set_label(v, c.title.toUtf8().constData());
      // vars keeps the columns' order, so values[i] goes to vars[i] below.
      vars.push_back(v);
    }
    // The row count the source reports is declared before any row is written; cleanup.fd is the
    // context handed to writeToFd.
    check(readstat_begin_writing_sav(w, &cleanup.fd, static_cast<long>(source.rowCount())));
    std::vector<QString> values;
    for (qint64 n = 1; source.next(values); ++n) {
      check(readstat_begin_row(w));
      for (std::size_t i = 0; i < vars.size(); ++i) {
        // Values are cut to the variable's declared byte width of three bytes per character: a
        // 40-character column holds at most 120 bytes.
        const QByteArray v =
            oneLine(values[i]).toUtf8().left(static_cast<qsizetype>(source.columns()[i].width) * 3);
        check(readstat_insert_string_value(w, vars[i], v.constData()));
      }
      check(readstat_end_row(w));
      tick(o, n);
    }
    check(readstat_end_writing(w));
    // fsync pushes the data to disk before the rename. EINVAL, returned for a descriptor that does
    // not support syncing, is not treated as an error.
    if (::fsync(fd) != 0 && errno != EINVAL) throw std::runtime_error(std::strerror(errno));
  }
};

}  // namespace

// Factories used by coreWriter; the writer classes stay private to this file.
std::unique_ptr<Writer> makeDbaseWriter() { return std::make_unique<DbaseWriter>(); }
std::unique_ptr<Writer> makeXlsxWriter() { return std::make_unique<XlsxWriter>(); }
std::unique_ptr<Writer> makeSpssWriter() { return std::make_unique<SpssWriter>(); }

}  // namespace velm::exchange
