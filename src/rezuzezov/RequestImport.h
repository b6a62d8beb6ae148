#pragma once
// From request mails to rows of table Import: the file request.txt in the
// data folder (written whole through a temporary file, or not at all), its
// import line by line, and request.rejected.txt for the lines that are no
// request.
//
// The lines are imported in batches (Table::Batch): a batch's rows reach
// the disk together, then the position reached is kept in request.txt.pos,
// so an import that stops (a locked table, a crash, a power cut) goes on
// from there, at the cost of a few syncs a batch rather than a few a line.
// Each mail's lines follow a line "#mail <key>" naming the mail (its unique
// id, else its Message-ID and body hash): a line's receipt, made of that key
// and its line number, goes with its Import row, and a line whose receipt
// Import already holds is not imported again; lines before any such marker
// (a file an older program wrote, or another program left) are known by
// the file's own content. The file is deleted once every line is through,
// and the deletion is on the disk before the import returns.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "rezuzezov/RequestLine.h"

namespace velm::xbase {
class File;
class Table;
}  // namespace velm::xbase

namespace velm::rezuzezov {

// The files of the data folder.
QString requestFilePath(const QString& dataFolder);   // request.txt
QString rejectedFilePath(const QString& dataFolder);  // request.rejected.txt
QString deletedFilePath(const QString& dataFolder);   // request.deleted.txt: mails deleted unread

// The CODE_SER values of table services, normalised.
QSet<QString> readServiceCodes(const QString& dataFolder);

// Appends request lines to Import, opened shared: fields to Windows-1252,
// each one clean line, cut to its field's width; DESCRIPT whole,
// as plain text when Windows-1252 holds it, else as RTF.
class ImportWriter {
 public:
  explicit ImportWriter(const QString& dataFolder);
  ~ImportWriter();
  // What the row will not hold as sent, one text a field (empty: all of it).
  QStringList losses(const RequestLine& line) const;
  // `receipt`: the line's receipt (empty for a line that came without one).
  void append(const RequestLine& line, const QByteArray& receipt = {});
  // The receipts of the rows, deleted ones included (taken already).
  QSet<QByteArray> receipts() const;
  // The rows appended from here to commit() reach the disk together.
  void beginBatch();
  // True once the batch has held the table long enough for others.
  bool batchDue();
  void commit();

 private:
  std::unique_ptr<xbase::Table> table_;
  std::array<int, kRequestFieldCount> fields_{};
  int originalsField_ = -1;
  int receiptField_ = -1;
};

// The line before a mail's lines in request.txt, naming the mail.
inline constexpr char kMailMarker[] = "#mail ";
// The key of the lines of `fileBytes` before any marker: the file's own content.
QByteArray fileKey(QByteArrayView fileBytes);
// The key a mail is known by in its marker: its unique id, else its
// Message-ID and the hash of its body, else that hash, each with its kind.
QByteArray mailKey(const QByteArray& uid, const QByteArray& messageId, const QByteArray& bodyHash);

// Field text as it is stored: one clean line (platform::cleanLine), to Windows-1252
// (unmappable characters become "?"), cut to `width` bytes (0: no cut).
QByteArray storedText(const QString& text, int width);

// request.txt being written: lines are streamed to a temporary file, which
// only replaces request.txt when committed (through the engine's Env).
class RequestFileWriter {
 public:
  explicit RequestFileWriter(const QString& dataFolder);
  ~RequestFileWriter();
  bool open(QString* error);
  // The lines of the mail known by `mailKey` (see mailKey), after its marker.
  bool writeLines(const QByteArray& mailKey, const QStringList& lines, QString* error);
  // Flushed to the disk and renamed to request.txt.
  bool commit(QString* error);
  void cancel();

 private:
  bool failed(const std::exception& e, QString* error);
  QString path_, temporary_;
  std::unique_ptr<xbase::File> file_;
  std::uint64_t size_ = 0;
};

struct ImportCount {
  int imported = 0;
  int rejected = 0;
  int keptWhole = 0;  // imported, and kept whole in request.rejected.txt too
};

// Imports request.txt when it is there: every line from the kept position
// on; good lines to Import, bad ones to request.rejected.txt with the
// reason, blank lines skipped. A good line that Import cannot hold whole (a
// short field with characters Windows-1252 lacks, or longer than its field)
// is imported and also kept, as received, in request.rejected.txt with what
// was lost, before its row is written. Once every line is through, calls
// `whenImported` (the mails noted as seen), then deletes the file and its
// position and syncs the folder. A missing file imports nothing. Throws
// (xbase::Error, std::runtime_error) when the table or a file cannot be
// written; what was imported stays imported. Its files go through the
// standard Env of the table engine.
ImportCount importRequestFile(const QString& dataFolder, const std::function<void()>& whenImported = {});

// True when Import holds a row not deleted. Throws like the import.
bool importHoldsRows(const QString& dataFolder);

}  // namespace velm::rezuzezov
