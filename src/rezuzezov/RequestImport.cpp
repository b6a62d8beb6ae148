#include "rezuzezov/RequestImport.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <stdexcept>

#include "platform/cleantext.h"
#include "platform/cp1252.h"
#include "platform/richtext.h"
#include "platform/writtenas.h"
#include "schema/datafolder.h"
#include "xbase/table.h"

namespace velm::rezuzezov {

namespace {

std::runtime_error fileError(const QFileDevice& f) {
  return std::runtime_error(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()).toStdString());
}

QString positionPath(const QString& dataFolder) {
  return requestFilePath(dataFolder) + QStringLiteral(".pos");
}

// Our own file is UTF-8; one left by an older program is Windows-1252.
QString decodeFile(QByteArrayView bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  return utf8.hasError() ? cp1252::toUnicode(bytes) : text;
}

constexpr int kPositionDigits = 20;

qint64 readPosition(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  bool ok = false;
  const qint64 pos = f.readAll().trimmed().toLongLong(&ok);
  return ok && pos > 0 ? pos : 0;
}

}  // namespace

QString requestFilePath(const QString& dataFolder) { return schema::fileIn(dataFolder, "request.txt"); }

QString rejectedFilePath(const QString& dataFolder) {
  return schema::fileIn(dataFolder, "request.rejected.txt");
}

QString deletedFilePath(const QString& dataFolder) {
  return schema::fileIn(dataFolder, "request.deleted.txt");
}

QSet<QString> readServiceCodes(const QString& dataFolder) {
  xbase::OpenOptions o;
  o.readOnly = true;
  o.structuralIndex = false;
  auto t = xbase::Table::open(schema::fileIn(dataFolder, "services.dbf"), o);
  const int code = t->requireField("CODE_SER");
  QStringList codes;
  xbase::Row row(*t);
  for (std::uint32_t r = 1, n = t->recordCount(); r <= n; ++r) {
    t->readRecord(r, row);
    if (!row.deleted()) codes << row.text(code);
  }
  return normalisedServiceCodes(codes);
}

QByteArray storedText(const QString& text, int width) {
  QByteArray bytes = cp1252::fromUnicode(platform::cleanLine(text));
  if (width > 0 && bytes.size() > width) bytes.truncate(width);
  return bytes;
}

ImportWriter::ImportWriter(const QString& dataFolder) {
  table_ = xbase::Table::open(schema::fileIn(dataFolder, "Import.dbf"));
  for (int i = 0; i < kRequestFieldCount; ++i)
    fields_[static_cast<std::size_t>(i)] =
        table_->requireField(kImportFieldOfColumn[static_cast<std::size_t>(i)]);
  originalsField_ = table_->requireField(platform::kImportOriginalsField);
}

ImportWriter::~ImportWriter() = default;

QStringList ImportWriter::losses(const RequestLine& line) const {
  QStringList out;
  for (int i = 0; i < kRequestFieldCount; ++i) {
    const int f = fields_[static_cast<std::size_t>(i)];
    if (table_->field(f).type == 'M') continue;  // whole, as RTF when it must
    const char* name = kImportFieldOfColumn[static_cast<std::size_t>(i)];
    bool whole = true;
    const QByteArray bytes =
        cp1252::fromUnicode(platform::cleanLine(line.fields[static_cast<std::size_t>(i)]), &whole);
    if (!whole)
      out << QStringLiteral("field %1 (%2) holds characters Windows-1252 lacks, stored as \"?\"")
                 .arg(i + 1)
                 .arg(QLatin1String(name));
    if (bytes.size() > table_->field(f).width)
      out << QStringLiteral("field %1 (%2) cut to %3 characters")
                 .arg(i + 1)
                 .arg(QLatin1String(name))
                 .arg(table_->field(f).width);
  }
  return out;
}

void ImportWriter::append(const RequestLine& line) {
  xbase::Row row(*table_);
  for (int i = 0; i < kRequestFieldCount; ++i) {
    const int f = fields_[static_cast<std::size_t>(i)];
    const QString& value = line.fields[static_cast<std::size_t>(i)];
    if (table_->field(f).type == 'M')
      row.setMemo(f, platform::outsideTextMemo(platform::cleanLine(value)));
    else
      row.setBytes(f, storedText(value, table_->field(f).width).toStdString());
  }
  // What the row cannot hold as sent travels whole beside it (a field
  // nothing else fills): a telephone longer than its field, for the
  // transfer to split whole; names Windows-1252 cannot hold, for the
  // transfer to keep with the person and to know him again by. A telephone
  // too long to travel leaves its field's name alone, so that the transfer
  // refuses what it would store cut.
  const int room = table_->field(originalsField_).width;
  QList<QPair<QByteArray, QString>> originals;
  const auto fits = [&](const QPair<QByteArray, QString>& more) {
    return platform::packOriginals(QList(originals) << more).size() <= room;
  };
  for (int i = 0; i < kRequestFieldCount; ++i) {
    const QByteArray name = kImportFieldOfColumn[static_cast<std::size_t>(i)];
    if (name != "PHONE_OFFI" && name != "PHONE_EXT") continue;
    const QString value = platform::cleanLine(line.fields[static_cast<std::size_t>(i)]);
    if (storedText(value, 0) == storedText(value, table_->field(fields_[static_cast<std::size_t>(i)]).width))
      continue;
    if (fits({name, value}))
      originals.append({name, value});
    else if (fits({name, {}}))
      originals.append({name, {}});
  }
  for (int i = 0; i < kRequestFieldCount; ++i) {
    const QByteArray name = kImportFieldOfColumn[static_cast<std::size_t>(i)];
    if (name != "L_NAME" && name != "F_NAME") continue;
    const QString value = platform::cleanLine(line.fields[static_cast<std::size_t>(i)]).trimmed();
    bool whole = true;
    cp1252::fromUnicode(value, &whole);
    if (!whole && fits({name, value})) originals.append({name, value});
  }
  if (!originals.isEmpty()) row.setBytes(originalsField_, platform::packOriginals(originals).toStdString());
  table_->append(row);
}

RequestFileWriter::RequestFileWriter(const QString& dataFolder) : file_(requestFilePath(dataFolder)) {}

bool RequestFileWriter::open(QString* error) {
  if (file_.open(QIODevice::WriteOnly)) return true;
  *error = QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString());
  return false;
}

bool RequestFileWriter::writeLines(const QStringList& lines, QString* error) {
  for (const QString& line : lines) {
    if (file_.write(line.toUtf8() + "\r\n") < 0) {
      *error = QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString());
      return false;
    }
  }
  return true;
}

bool RequestFileWriter::commit(QString* error) {
  if (file_.commit()) return true;
  *error = QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString());
  return false;
}

void RequestFileWriter::cancel() { file_.cancelWriting(); }

ImportCount importRequestFile(const QString& dataFolder) {
  ImportCount count;
  QFile source(requestFilePath(dataFolder));
  if (!source.exists()) return count;
  if (!source.open(QIODevice::ReadOnly)) throw fileError(source);
  const QByteArray bytes = source.readAll();
  source.close();
  const bool utf8 = [&] {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = d.decode(bytes);
    return !d.hasError();
  }();

  const QString posPath = positionPath(dataFolder);
  qint64 pos = std::min<qint64>(readPosition(posPath), bytes.size());
  QFile posFile(posPath);
  if (!posFile.open(QIODevice::ReadWrite)) throw fileError(posFile);
  QFile rejected(rejectedFilePath(dataFolder));
  std::unique_ptr<ImportWriter> writer;
  QSet<QString> codes;
  bool codesRead = false;
  auto setAside = [&](const QString& reason, const QString& line) {
    if (!rejected.isOpen() && !rejected.open(QIODevice::Append)) throw fileError(rejected);
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    // What a mail brought may hold line breaks and controls of its own:
    // neither writes a line here that the import did not.
    const QByteArray entry = QStringLiteral("# %1 %2\r\n").arg(stamp, platform::cleanLine(reason)).toUtf8() +
                             platform::cleanLine(line).toUtf8() + "\r\n";
    if (rejected.write(entry) < 0 || !rejected.flush()) throw fileError(rejected);
  };
  auto keep = [&](qint64 next) {
    posFile.seek(0);
    if (posFile.write(QByteArray::number(next).rightJustified(kPositionDigits, ' ')) < 0)
      throw fileError(posFile);
    posFile.flush();
  };

  while (pos < bytes.size()) {
    qsizetype nl = bytes.indexOf('\n', pos);
    const qint64 next = nl < 0 ? bytes.size() : nl + 1;
    qsizetype end = nl < 0 ? bytes.size() : nl;
    if (end > pos && bytes[end - 1] == '\r') --end;
    const QByteArrayView raw = QByteArrayView(bytes).sliced(pos, end - pos);
    const QString line = utf8 ? QString::fromUtf8(raw) : decodeFile(raw);
    if (!isBlankLine(line)) {
      if (!codesRead) {
        codes = readServiceCodes(dataFolder);
        codesRead = true;
      }
      const auto read = readRequestLine(line, codes);
      if (const auto* good = std::get_if<RequestLine>(&read)) {
        if (!writer) writer = std::make_unique<ImportWriter>(dataFolder);
        // The line as received is kept before its row is written: the mail
        // it came in is deleted after this import.
        if (const QStringList lost = writer->losses(*good); !lost.isEmpty()) {
          setAside(QStringLiteral("imported, but not whole: ") + lost.join(QStringLiteral("; ")), line);
          ++count.keptWhole;
        }
        writer->append(*good);
        ++count.imported;
      } else {
        setAside(std::get<RejectedLine>(read).reason, line);
        ++count.rejected;
      }
    }
    keep(next);
    pos = next;
  }
  writer.reset();
  posFile.close();
  if (!QFile::remove(requestFilePath(dataFolder))) throw fileError(source);
  QFile::remove(posPath);
  return count;
}

bool importHoldsRows(const QString& dataFolder) {
  auto t = xbase::Table::open(schema::fileIn(dataFolder, "Import.dbf"));
  for (xbase::Scanner s(*t); s.next();)
    if (!s.view().deleted()) return true;
  return false;
}

}  // namespace velm::rezuzezov
