#pragma once
// Settings files in the INI text format, kept byte for byte.
//
// Keys are compared without regard to case but otherwise exactly: the blanks
// around a key name are part of it ("ServerName " and "ServerName" are two
// keys), and a value is everything after the first "=" up to the end of the
// line. Lines this layer does not understand (comments, text before the first
// section, lines without "=") and the order of everything stay as they were;
// only the lines of keys that were written change. Text is Windows-1252 and
// lines end with CR LF when written.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace velm::platform {

class IniFile {
 public:
  enum class LoadStatus { Loaded, Missing, Unreadable };

  IniFile() = default;
  static IniFile parse(QByteArrayView bytes);
  // A missing file gives an empty object; *status tells which case it was.
  static IniFile load(const QString& path, LoadStatus* status = nullptr);
  QByteArray serialize() const;

  bool hasSection(QByteArrayView section) const;
  bool hasKey(QByteArrayView section, QByteArrayView key) const;
  std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
  // Keys of a section in file order, as written in the file.
  QList<QByteArray> keys(QByteArrayView section) const;

  QByteArray readString(QByteArrayView section, QByteArrayView key, QByteArrayView def) const;
  // Decimal text with optional sign and surrounding blanks; anything else,
  // or a number out of range, gives the default.
  int readInteger(QByteArrayView section, QByteArrayView key, int def) const;
  // True when the integer value is not zero.
  bool readBool(QByteArrayView section, QByteArrayView key, bool def) const;

  // False (and nothing changes) when the text cannot be stored as one line:
  // a line break in the section, key or value, "=" or "]" where they would
  // end the key or the section name, or an empty section or key.
  bool writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
  bool writeInteger(QByteArrayView section, QByteArrayView key, int value);
  bool writeBool(QByteArrayView section, QByteArrayView key, bool value);

  bool modified() const { return modified_; }

  // Writes the whole file through a temporary file and a rename, so readers
  // see either the old or the new file. Creates no folder: a missing folder
  // makes the save fail and leaves the disk untouched.
  bool save(const QString& path, QString* error = nullptr) const;

  // Read-modify-write under a short advisory lock on a sidecar lock file
  // (path + ".lck"): the file is read again inside the lock, `change` is
  // applied, and the file is saved when something changed. Two programs or
  // workstations writing different keys keep both. Fails without writing
  // when the lock is not had within a few seconds or the file exists but
  // cannot be read. A change that changes nothing in the file as first read
  // takes no lock and writes nothing; `change` may then run twice, so it
  // must set what it reports on every run.
  static bool update(const QString& path, const std::function<void(IniFile&)>& change,
                     QString* error = nullptr);

 private:
  enum class Kind { Other, Section, Key };
  struct Line {
    QByteArray raw;
    Kind kind = Kind::Other;
    qsizetype split = 0;  // Key: position of "="; Section: unused
    QByteArray name;      // Section: the name inside the brackets
  };

  std::optional<std::size_t> findKey(QByteArrayView section, QByteArrayView key) const;

  std::vector<Line> lines_;
  bool modified_ = false;
};

}  // namespace velm::platform
