#include "rezuzezov/RequestImport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringDecoder>
#include <stdexcept>

#include "platform/cleantext.h"
#include "platform/cp1252.h"
#include "platform/richtext.h"
#include "platform/vlmfonctions.h"
#include "platform/writtenas.h"
#include "schema/datafolder.h"
#include "schema/receipt.h"
#include "xbase/share_env.h"
#include "xbase/table.h"

namespace velm::rezuzezov {

namespace {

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

// A file of the data folder written through the engine's Env, so that what
// it says is on the disk when sync() returns.
class DurableFile {
 public:
  DurableFile(xbase::Env& env, const QString& path)
      : file_(env.exists(path) ? env.open(path, xbase::OpenMode::ReadWrite) : env.create(path)) {}
  QByteArray readAll() {
    QByteArray b(static_cast<qsizetype>(file_->size()), '\0');
    b.resize(static_cast<qsizetype>(file_->readAt(0, b.data(), static_cast<std::size_t>(b.size()))));
    return b;
  }
  void put(std::uint64_t off, const QByteArray& bytes) {
    file_->writeAt(off, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file_->sync();
  }
  void append(const QByteArray& bytes) { put(file_->size(), bytes); }

 private:
  std::unique_ptr<xbase::File> file_;
};

qint64 positionIn(const QByteArray& text) {
  bool ok = false;
  const qint64 pos = text.trimmed().toLongLong(&ok);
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
  receiptField_ = table_->fieldIndex(schema::kImportReceiptField);
}

QSet<QByteArray> ImportWriter::receipts() const {
  QSet<QByteArray> out;
  if (receiptField_ < 0) return out;
  // A deleted row was taken (transferred, or deleted by a director): its
  // line must not come back.
  for (xbase::Scanner s(*table_); s.next();) {
    const xbase::RowView r = s.view();
    const QByteArray receipt = platform::withoutTrailingBlanks(r.bytes(receiptField_));
    if (!receipt.isEmpty()) out.insert(receipt);
  }
  return out;
}

QByteArray mailKey(const QByteArray& uid, const QByteArray& messageId, const QByteArray& bodyHash) {
  // Without a unique id, the Message-ID alone could be another mail's (form
  // scripts reuse theirs): with its body, it names one mail.
  QByteArray key = !uid.isEmpty()         ? "uid:" + uid
                   : !messageId.isEmpty() ? "mid:" + messageId + " body:" + bodyHash
                                          : "body:" + bodyHash;
  // One line, whatever the server or the sender put in it.
  for (char& c : key)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return key;
}

ImportWriter::~ImportWriter() {
  // What was not committed never reached the disk: the lines are read again.
  try {
    table_->abandonBatch();
  } catch (const std::exception&) {
  }
}

void ImportWriter::beginBatch() { table_->beginBatch(); }
bool ImportWriter::batchDue() { return table_->batchDue(); }
void ImportWriter::commit() { table_->commitBatch(); }

QByteArray fileKey(QByteArrayView fileBytes) {
  return "file:" + QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex();
}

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

void ImportWriter::append(const RequestLine& line, const QByteArray& receipt) {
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
  if (receiptField_ >= 0 && !receipt.isEmpty()) row.setBytes(receiptField_, receipt.toStdString());
  table_->append(row);
}

RequestFileWriter::RequestFileWriter(const QString& dataFolder)
    : path_(requestFilePath(dataFolder)), temporary_(path_ + QStringLiteral(".new")) {}

RequestFileWriter::~RequestFileWriter() = default;

bool RequestFileWriter::failed(const std::exception& e, QString* error) {
  *error = QStringLiteral("%1: %2").arg(path_, QString::fromUtf8(e.what()));
  return false;
}

bool RequestFileWriter::open(QString* error) {
  try {
    file_ = xbase::standardEnv()->create(temporary_);
    size_ = 0;
    return true;
  } catch (const std::exception& e) {
    return failed(e, error);
  }
}

bool RequestFileWriter::writeLines(const QByteArray& mailKey, const QStringList& lines, QString* error) {
  QByteArray text = kMailMarker + mailKey + "\r\n";
  for (const QString& line : lines) {
    // A sender's line never reads as a marker: it could give the lines after
    // it another mail's receipts.
    if (line.startsWith(QLatin1String(kMailMarker))) text += ' ';
    text += line.toUtf8() + "\r\n";
  }
  try {
    file_->writeAt(size_, text.constData(), static_cast<std::size_t>(text.size()));
    size_ += static_cast<std::uint64_t>(text.size());
    return true;
  } catch (const std::exception& e) {
    return failed(e, error);
  }
}

bool RequestFileWriter::commit(QString* error) {
  try {
    xbase::Env& env = *xbase::standardEnv();
    file_->sync();
    file_.reset();
    env.rename(temporary_, path_);
    env.syncDir(path_);
    return true;
  } catch (const std::exception& e) {
    return failed(e, error);
  }
}

void RequestFileWriter::cancel() {
  if (!file_) return;
  file_.reset();
  try {
    xbase::standardEnv()->remove(temporary_);
  } catch (const std::exception&) {
  }
}

ImportCount importRequestFile(const QString& dataFolder, const std::function<void()>& whenImported) {
  ImportCount count;
  xbase::Env& env = *xbase::standardEnv();
  const QString sourcePath = requestFilePath(dataFolder);
  if (!env.exists(sourcePath)) return count;
  const QByteArray bytes = DurableFile(env, sourcePath).readAll();
  const bool utf8 = [&] {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = d.decode(bytes);
    return !d.hasError();
  }();

  const QString posPath = positionPath(dataFolder);
  const bool posThere = env.exists(posPath);
  DurableFile posFile(env, posPath);
  // Its name on the disk too: a position lost with it would import the
  // lines before it again.
  if (!posThere) env.syncDir(posPath);
  const qint64 pos0 = std::min<qint64>(positionIn(posFile.readAll()), bytes.size());
  std::unique_ptr<DurableFile> rejected;
  std::unique_ptr<ImportWriter> writer;
  QSet<QString> codes;
  bool codesRead = false;
  QSet<QByteArray> stored;  // the receipts Import holds, read with the table
  // What the batch in hand sets aside, on the disk before its rows.
  QByteArray notes;
  qint64 reached = pos0;  // the position after the batch in hand
  auto setAside = [&](const QString& reason, const QString& line) {
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    // What a mail brought may hold line breaks and controls of its own:
    // neither writes a line here that the import did not.
    notes += QStringLiteral("# %1 %2\r\n").arg(stamp, platform::cleanLine(reason)).toUtf8() +
             platform::cleanLine(line).toUtf8() + "\r\n";
  };
  // The notes, then the rows, then the position past them: a cut before the
  // position reads the batch's lines again, and their receipts keep them out.
  auto commit = [&] {
    if (!notes.isEmpty()) {
      if (!rejected) rejected = std::make_unique<DurableFile>(env, rejectedFilePath(dataFolder));
      rejected->append(notes);
      notes.clear();
    }
    if (writer) writer->commit();
    posFile.put(0, QByteArray::number(reached).rightJustified(kPositionDigits, ' '));
  };

  // The lines before the kept position are read too, for the mail and the
  // line number each line after it belongs to.
  QByteArray mail = fileKey(bytes);
  int lineOfMail = 0;
  for (qint64 pos = 0; pos < bytes.size();) {
    qsizetype nl = bytes.indexOf('\n', pos);
    const qint64 next = nl < 0 ? bytes.size() : nl + 1;
    qsizetype end = nl < 0 ? bytes.size() : nl;
    if (end > pos && bytes[end - 1] == '\r') --end;
    const QByteArrayView raw = QByteArrayView(bytes).sliced(pos, end - pos);
    const bool imported = pos < pos0;
    pos = next;
    if (raw.startsWith(kMailMarker)) {
      mail = raw.sliced(qsizetype(sizeof kMailMarker) - 1).toByteArray();
      lineOfMail = 0;
      continue;
    }
    ++lineOfMail;
    if (imported) continue;
    const QString line = utf8 ? QString::fromUtf8(raw) : decodeFile(raw);
    // A blank line moves no position: read again, it does nothing.
    if (isBlankLine(line)) continue;
    if (!codesRead) {
      codes = readServiceCodes(dataFolder);
      codesRead = true;
    }
    const auto read = readRequestLine(line, codes);
    if (const auto* good = std::get_if<RequestLine>(&read)) {
      if (!writer) {
        writer = std::make_unique<ImportWriter>(dataFolder);
        stored = writer->receipts();
        writer->beginBatch();
      }
      const QByteArray receipt = schema::lineReceipt(mail, lineOfMail);
      if (!stored.contains(receipt)) {
        // The line as received is kept before its row is written: the
        // mail it came in is deleted after this import.
        if (const QStringList lost = writer->losses(*good); !lost.isEmpty()) {
          setAside(QStringLiteral("imported, but not whole: ") + lost.join(QStringLiteral("; ")), line);
          ++count.keptWhole;
        }
        writer->append(*good, receipt);
        stored.insert(receipt);
        ++count.imported;
      }
      reached = next;
      if (writer->batchDue()) {
        commit();
        writer->beginBatch();
      }
    } else {
      setAside(std::get<RejectedLine>(read).reason, line);
      ++count.rejected;
      reached = next;
    }
  }
  if (reached > pos0) commit();
  writer.reset();
  if (whenImported) whenImported();
  env.remove(sourcePath);
  env.remove(posPath);
  // Gone from the disk before any mail goes from the server.
  env.syncDir(sourcePath);
  return count;
}

bool importHoldsRows(const QString& dataFolder) {
  auto t = xbase::Table::open(schema::fileIn(dataFolder, "Import.dbf"));
  for (xbase::Scanner s(*t); s.next();)
    if (!s.view().deleted()) return true;
  return false;
}

}  // namespace velm::rezuzezov
