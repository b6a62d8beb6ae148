/*
 * Supplies the rows an export writes and the path every export takes to disk. exportTo rewinds an
 * ExportSource, hands a writer a temporary file created beside the target, and renames it over the
 * target only after write() returns; any exception removes the temporary file and becomes a Fault.
 * Writers pull rows through next(), report progress through detail::tick, clean text with
 * detail::oneLine and may buffer output through OutFile. TableSource reads its table's records in
 * sorted blocks while returning them in the order it was given. exportColumns, formats, coreWriter
 * and exportPlan describe what the export window offers for each kind.
 */
#include "exchange/Export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

#include "directory/Places.h"
#include "schema/schema.h"
#include "xbase/block_scan.h"

namespace velm::exchange {

// Copies the next held row, then pads it with empty strings or cuts it to the column count: a row
// {"a"} under two columns comes back as {"a", ""}.
bool MemorySource::next(std::vector<QString>& values) {
  if (at_ >= rows_.size()) return false;
  values = rows_[at_++];
  values.resize(columns_.size());
  return true;
}

// State kept behind a pointer, so the header needs no table types. fields holds each column's
// field index, resolved once in the constructor.
struct TableSource::Open {
  std::unique_ptr<xbase::Table> table;
  std::vector<int> fields;
  // The rows from `first` on, read ahead in blocks: their record numbers in
  // ascending order and the records in that order.
  std::size_t first = 0, count = 0;
  // sorted holds the distinct record numbers of the window in ascending order. records holds one
  // record of recordLength() bytes per entry of sorted, in the same order.
  std::vector<std::uint32_t> sorted;
  std::vector<char> records;
};

// Opens the table and resolves every column's field name to an index up front, so next() does no
// name lookups.
TableSource::TableSource(const QString& folder, const char* table, std::vector<ExportColumn> columns,
                         std::vector<std::uint32_t> recnos)
    : open_(std::make_unique<Open>()), columns_(std::move(columns)), recnos_(std::move(recnos)) {
  open_->table = directory::openShared(folder, table);
  for (const ExportColumn& c : columns_)
    open_->fields.push_back(open_->table->requireField(c.field.toStdString()));
}

TableSource::~TableSource() = default;

bool TableSource::next(std::vector<QString>& values) {
  if (at_ >= recnos_.size()) return false;
  Open& o = *open_;
  const auto len = static_cast<std::size_t>(o.table->recordLength());
  // A new window starts at the current row whenever at_ falls outside the loaded one, for example
  // after rewind() when the window no longer starts at 0.
  if (at_ < o.first || at_ >= o.first + o.count) {
    // The rows' records a megabyte at a time, near ones in one read.
    o.first = at_;
    // The window holds as many rows as fit in a block, and never more than remain. It holds at
    // least one row even when a record is longer than a block. With a 100000-byte block and
    // 250-byte records it covers 400 rows.
    o.count = std::min(recnos_.size() - at_, std::max<std::size_t>(1, xbase::BlockScan::kBlockBytes / len));
    o.sorted.assign(recnos_.begin() + static_cast<std::ptrdiff_t>(at_),
                    recnos_.begin() + static_cast<std::ptrdiff_t>(at_ + o.count));
    // Reading in ascending record order lets readRecords serve nearby records in one read; a
    // record ticked twice in the window is read only once.
    std::sort(o.sorted.begin(), o.sorted.end());
    o.sorted.erase(std::unique(o.sorted.begin(), o.sorted.end()), o.sorted.end());
    // The buffer only grows, so later windows reuse its memory.
    if (o.records.size() < o.sorted.size() * len) o.records.resize(o.sorted.size() * len);
    xbase::readRecords(*o.table, o.sorted, o.records.data());
  }
  const std::uint32_t recno = recnos_[at_++];
  // Every record number of the window is in sorted, so lower_bound finds its slot: for recnos {3,
  // 1}, sorted is {1, 3} and record 3 is read at offset len.
  const auto at = static_cast<std::size_t>(std::lower_bound(o.sorted.begin(), o.sorted.end(), recno) - o.sorted.begin());
  const xbase::RowView row(o.table.get(), o.records.data() + at * len, recno);
  values.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) values[i] = row.text(o.fields[i]);
  return true;
}

// Builds the export columns of a kind from its fixed list, keeping the list's order and titles.
// The width is raised to the schema field's width when the table's definition names that field, so
// no value is cut. For example, SUPPL_NAME has 30 in the list and comes back as 40, the field's
// width.
std::vector<ExportColumn> exportColumns(Kind kind) {
  struct C {
    const char* field;
    int width;
    const char* title;
  };
  static const std::vector<C> clients{{"L_NAME", 13, "Name"},
                                      {"F_NAME", 13, "First name"},
                                      {"NUMB", 11, "Number"},
                                      {"FUNCTION", 20, "Title"},
                                      {"ADRESS", 25, "Address"},
                                      {"OFFICE_NUM", 8, "Office"},
                                      {"CITY", 15, "City"},
                                      {"ETAT", 15, "State"},
                                      {"COUNTRY", 15, "Country"},
                                      {"CP", 10, "Zip code"},
                                      {"PHONE_HOME", 11, "Tel. home"},
                                      {"EMAIL", 25, "Email"},
                                      {"COMPAGNY", 25, "Company"},
                                      {"COMP_NUMB", 11, "No. comp."},
                                      {"DEPARTEMEN", 25, "Workgroup"},
                                      {"DEPART_NUM", 10, "No. Workgroup"},
                                      {"PHONE_OFFI", 11, "Tel. office"},
                                      {"PHONE_EXT", 8, "Ext."},
                                      {"PHONE_FAX", 11, "Fax"},
                                      {"PHONE_CEL", 11, "Cellular"},
                                      {"PHONE_PAGE", 11, "Pager :"}};
  static const std::vector<C> companies{{"CUST_NAME", 25, "Company"},
                                        {"CUST_NUM", 11, "No. comp."},
                                        {"ADRESS", 25, "Address"},
                                        {"OFFICE_NUM", 12, "Office"},
                                        {"CITY", 25, "City"},
                                        {"ETAT", 15, "State"},
                                        {"COUNTRY", 15, "Country"},
                                        {"CP", 10, "Zip code"},
                                        {"PHONE_OFF", 11, "Telephone"},
                                        {"PHONE_EXT", 8, "Ext."},
                                        {"PHONE_FAX", 11, "Fax"},
                                        {"EMAIL", 25, "Email"},
                                        {"L_NAME", 15, "Name"},
                                        {"F_NAME", 15, "First name"},
                                        {"FONCTION", 15, "Title"},
                                        {"DEPARTEMEN", 15, "Workgroup"},
                                        {"PHONE_HOME", 11, "Tel. home"},
                                        {"PHONE_CEL", 11, "Cellular"},
                                        {"PHONE_PAG", 11, "Pager :"}};
  static const std::vector<C> suppliers{{"SUPPL_NAME", 30, "Supplier"},
                                        {"SUP_NUMB", 11, "No. supp."},
                                        {"ADRESS", 30, "Address"},
                                        {"OFFICE", 11, "Office"},
                                        {"CITY", 15, "City"},
                                        {"ETAT", 15, "State"},
                                        {"COUNTRY", 15, "Country"},
                                        {"CP", 10, "Zip code"},
                                        {"PHONE_OFFI", 15, "Tel. office"},
                                        {"PHONE_EXT", 10, "Ext."},
                                        {"PHONE_FAX", 15, "Fax"},
                                        {"L_NAME", 15, "Last name (Contact)"},
                                        {"F_NAME", 15, "First name (Contact)"},
                                        {"FUNCTION", 15, "Title"},
                                        {"PHONE_PAG", 15, "Pager :"},
                                        {"PHONE_CEL", 15, "Cellular"},
                                        {"PHONE_HOME", 15, "Tel. home"},
                                        {"EMAIL", 30, "Email"}};
  // Any kind other than Clients and Companies gets the supplier list.
  const auto& list = kind == Kind::Clients ? clients : kind == Kind::Companies ? companies : suppliers;
  const schema::TableDef* def = schema::findTable(kindTable(kind));
  std::vector<ExportColumn> out;
  for (const C& c : list) {
    int width = c.width;
    // Without a schema definition, the list's widths stand as they are.
    if (def)
      for (const auto& f : def->fields)
        if (f.name == c.field) width = std::max(width, f.width);
    out.push_back({QString::fromLatin1(c.field), QString::fromLatin1(c.title), width});
  }
  return out;
}

const std::vector<FormatInfo>& formats() {
  // Text first: the format proposed.
  static const std::vector<FormatInfo> all{{Format::Text, "Text", "txt"},
                                           {Format::Excel, "Excel 2007 (.xlsx)", "xlsx"},
                                           {Format::Xls, "Excel 97 (.xls)", "xls"},
                                           {Format::Dbase, "dBase III", "dbf"},
                                           {Format::Html, "HTML", "html"},
                                           {Format::Word, "Word (RTF)", "rtf"},
                                           {Format::Sylk, "SYLK", "slk"},
                                           {Format::Dif, "DIF", "dif"},
                                           {Format::Sql, "SQL", "sql"},
                                           {Format::Xml, "XML", "xml"},
                                           {Format::Spss, "SPSS (.sav)", "sav"},
                                           {Format::Pdf, "PDF", "pdf"},
                                           {Format::Clipboard, "Clipboard", ""}};
  return all;
}

// Linear search over the 13 formats; a format not found falls back to the first entry, Text.
const FormatInfo& formatInfo(Format format) {
  for (const FormatInfo& f : formats())
    if (f.format == format) return f;
  return formats().front();
}

namespace detail {

// Only multiples of 500 reach the callback: rows 500 and 1000 call it, row 499 does not. Without a
// callback nothing happens. A false return throws ExportCancelled, which unwinds the writer back
// into exportTo.
void tick(const ExportOptions& options, qint64 rows) {
  if (options.progress && rows % 500 == 0 && !options.progress(rows)) throw ExportCancelled{};
}

QString oneLine(const QString& value) {
  // Drops every character of category Other_Control except tab, which includes carriage return and
  // line feed: "a\r\nb" becomes "ab".
  const auto control = [](QChar c) { return c != u'\t' && c.category() == QChar::Other_Control; };
  // Most values hold no control character: shared, not copied.
  if (std::none_of(value.begin(), value.end(),
                   [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); }))
    return value;
  // The quick test above sends any code unit below 0x20, or from 0x7F to 0x9F, down this path, tab
  // included, so a value whose only control characters are tabs is rebuilt unchanged.
  QString out;
  out.reserve(value.size());
  for (QChar c : value)
    if (!control(c)) out += c;
  return out;
}

// buffer gathers put() data; flush() writes it whole, throws the file's error text on a short
// write, and empties the buffer only after a complete write.
struct OutFile::Impl {
  QFile file;
  QByteArray buffer;
  void flush() {
    if (!buffer.isEmpty() && file.write(buffer) != buffer.size())
      throw std::runtime_error(file.errorString().toStdString());
    buffer.clear();
  }
};

// Opens the file for writing and truncates whatever the path held; a failure to open throws with
// Qt's error text.
OutFile::OutFile(const QString& path) : d_(std::make_unique<Impl>()) {
  d_->file.setFileName(path);
  if (!d_->file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error(d_->file.errorString().toStdString());
}

// The destructor does not flush: data still buffered reaches the file only through close().
OutFile::~OutFile() = default;

void OutFile::put(const QByteArray& bytes) {
  d_->buffer += bytes;
  // Writes go to the file in chunks of at least 65536 bytes rather than once per put().
  if (d_->buffer.size() >= (1 << 16)) d_->flush();
}

// Writes the remaining buffer, then asks QFile to pass its own buffered bytes to the system, and
// throws if that fails before closing.
void OutFile::close() {
  d_->flush();
  if (!d_->file.flush()) throw std::runtime_error(d_->file.errorString().toStdString());
  d_->file.close();
}

}  // namespace detail

// Validates the folder, reserves a temporary name, lets the writer fill it and renames it over
// path. Every error returns a Fault that names the file's base name, e.g. "The file "list.xlsx"
// was not written:" followed by the reason. A cancel returns kCancelledMessage instead, and
// success returns an empty Outcome.
schema::Outcome exportTo(Writer& writer, ExportSource& source, const ExportOptions& options,
                         const QString& path) {
  const QFileInfo target(path);
  auto fail = [&](const QString& why) {
    return schema::Fault{
        std::nullopt, path,
        QStringLiteral("The file \"%1\" was not written:\r\n%2").arg(target.fileName(), why)};
  };
  // Checked first, so a missing folder gets a plain message instead of the temporary file's error.
  if (!target.absoluteDir().exists())
    return fail(QStringLiteral("the folder %1 does not exist.").arg(target.absolutePath()));
  // A name of our own beside the target: the rename stays on one file system.
  QString temp;
  {
    // The name is a dot, the target's own name, a dot and six X that QTemporaryFile replaces with
    // random characters. Opening the file reserves the name, and auto-remove is turned off so the
    // file outlives this block for the writer to reopen.
    QTemporaryFile t(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!t.open()) return fail(t.errorString());
    temp = t.fileName();
    t.setAutoRemove(false);
  }
  try {
    // Rewound first, so a source that was already read starts again at its first row.
    source.rewind();
    writer.write(source, options, temp);
  } catch (const ExportCancelled&) {
    QFile::remove(temp);
    return schema::Fault{std::nullopt, path, QString::fromLatin1(kCancelledMessage)};
  } catch (const std::exception& e) {
    QFile::remove(temp);
    return fail(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    QFile::remove(temp);
    return fail(QStringLiteral("unknown error."));
  }
  // The temporary file is made private; the export is as readable as any file.
  QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  // std::rename replaces a file already at path. It fails when path names a directory, and the
  // temporary file is then removed.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(temp);
    return fail(why);
  }
  return {};
}

}  // namespace velm::exchange

#include "exchange/Writers.h"

namespace velm::exchange {

// Maps each format to its writer. Pdf, Clipboard and any value the switch does not name give
// nullptr.
std::unique_ptr<Writer> coreWriter(Format format) {
  switch (format) {
    case Format::Text:
      return makeTextWriter();
    case Format::Html:
      return makeHtmlWriter();
    case Format::Xml:
      return makeXmlWriter();
    case Format::Sql:
      return makeSqlWriter();
    case Format::Sylk:
      return makeSylkWriter();
    case Format::Dif:
      return makeDifWriter();
    case Format::Dbase:
      return makeDbaseWriter();
    case Format::Word:
      return makeRtfWriter();
    case Format::Excel:
      return makeXlsxWriter();
    case Format::Xls:
      return makeXlsWriter();
    case Format::Spss:
      return makeSpssWriter();
    case Format::Pdf:
    case Format::Clipboard:
      break;
  }
  return nullptr;
}

}  // namespace velm::exchange

namespace velm::exchange {

// Two-digit month, two-digit day, a comma and the four-digit year, separated by spaces.
QString exportDate(const QDate& today) { return today.toString(QStringLiteral("MM dd, yyyy")); }

// Builds the plan from a row of kinds indexed by the numeric value of kind, so the rows must stay
// in the enum's order. The file name is the export folder joined with the row's piece and the
// date, with no extension; the piece ends in a space, so the date follows after one space.
ExportPlan exportPlan(Kind kind, const QString& exportFolder, const QDate& today) {
  const QString date = exportDate(today);
  struct K {
    const char *piece, *title, *header, *table, *order;
  };
  static const K kinds[3] = {{"ExportClient ", "Export Clients of Velmorant", "Velmorant = Clients list at ",
                              "clients", "LFCNU_NAME"},
                             {"ExportCompCli ", "Exporting the Customer companies of Velmorant",
                              "Velmorant = Customer companies list at ", "comp_cli", "NAMECOMP"},
                             {"ExportFourn ", "Exporting the Suppliers of Velmorant",
                              "Velmorant = Suppliers list : ", "supplier", "SUPPL_NAME"}};
  const K& k = kinds[static_cast<int>(kind)];
  ExportPlan p;
  p.fileName = QDir(exportFolder).filePath(QString::fromLatin1(k.piece) + date);
  p.title = QString::fromLatin1(k.title);
  p.header = QString::fromLatin1(k.header) + date;
  // The footer is the date alone; the header is its row's text followed by the date.
  p.footer = date;
  p.columns = exportColumns(kind);
  p.table = k.table;
  p.order = k.order;
  return p;
}

}  // namespace velm::exchange
