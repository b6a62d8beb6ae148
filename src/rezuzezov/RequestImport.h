#pragma once
// From request mails to rows of table Import: the file request.txt in the
// data folder (written whole through a temporary file, or not at all), its
// import line by line, and request.rejected.txt for the lines that are no
// request.
//
// A line leaves request.txt once imported: the position reached is kept in
// request.txt.pos after every line, so an import that stops (a locked table,
// a crash) goes on from there and writes no row twice. The file is deleted
// once every line is through.
#include <QSaveFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "rezuzezov/RequestLine.h"

namespace velm::xbase {
class Table;
}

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
  void append(const RequestLine& line);

 private:
  std::unique_ptr<xbase::Table> table_;
  std::array<int, kRequestFieldCount> fields_{};
  int originalsField_ = -1;
};

// Field text as it is stored: one clean line (platform::cleanLine), to Windows-1252
// (unmappable characters become "?"), cut to `width` bytes (0: no cut).
QByteArray storedText(const QString& text, int width);

// request.txt being written: lines are streamed to a temporary file, which
// only replaces request.txt when committed.
class RequestFileWriter {
 public:
  explicit RequestFileWriter(const QString& dataFolder);
  bool open(QString* error);
  bool writeLines(const QStringList& lines, QString* error);
  // Flushed to the disk and renamed to request.txt.
  bool commit(QString* error);
  void cancel();

 private:
  QSaveFile file_;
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
// was lost, before its row is written. Deletes the file when done. A missing file
// imports nothing. Throws (xbase::Error, std::runtime_error) when the table
// or a file cannot be written; what was imported stays imported.
ImportCount importRequestFile(const QString& dataFolder);

// True when Import holds a row not deleted. Throws like the import.
bool importHoldsRows(const QString& dataFolder);

}  // namespace velm::rezuzezov
