/*
 * Parses, edits and writes INI settings as a list of lines that keep their raw bytes. Each line is
 * tagged as a section header, a key line holding the position of its first "=", or other text.
 * Lookups walk the lines in order, tracking whether the current section matches, and compare names
 * through cp1252::upper. Writes change a key's line in place or insert a new one and set
 * modified_. save replaces the file through a temporary file and a rename, and update wraps load,
 * change and save in a lock on a sidecar file.
 */
#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/cp1252.h"
#include "platform/lockfile.h"

namespace velm::platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only blanks and tabs are trimmed; parse has already removed the CR.
QByteArrayView trimmed(QByteArrayView v) {
  qsizetype b = 0, e = v.size();
  while (b < e && isBlank(v[b])) ++b;
  while (e > b && isBlank(v[e - 1])) --e;
  return v.sliced(b, e - b);
}

// Compares the two texts byte by byte after cp1252::upper, so "nolang " matches "NoLang " but not
// "NoLang".
bool sameText(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (cp1252::upper(static_cast<unsigned char>(a[i])) != cp1252::upper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool hasLineBreak(QByteArrayView v) { return v.contains('\r') || v.contains('\n'); }

// Reads errno, so it must be called right after the call that failed.
QString sysError(const char* what, const QString& path) {
  return QStringLiteral("%1 %2: %3")
      .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Loops because write may take fewer bytes than asked. A call interrupted by a signal is retried,
// and any other error fails.
bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

IniFile IniFile::parse(QByteArrayView bytes) {
  IniFile ini;
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    // Splits at LF and drops a CR just before it, so "a\r\n" and "a\n" both give "a". A last line
    // without a break is kept too.
    qsizetype end = bytes.indexOf('\n', pos);
    const qsizetype next = end < 0 ? bytes.size() : end + 1;
    if (end < 0) end = bytes.size();
    qsizetype stop = end;
    if (stop > pos && bytes[stop - 1] == '\r') --stop;
    Line line;
    line.raw = bytes.sliced(pos, stop - pos).toByteArray();
    const QByteArrayView t = trimmed(line.raw);
    // Section names are trimmed inside the brackets, so "[ S ]" names "S".
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      line.kind = Kind::Section;
      line.name = trimmed(t.sliced(1, t.size() - 2)).toByteArray();
    } else if (!t.isEmpty() && t.front() != ';') {
      // "=" is searched in the raw line, so blanks belong to the key: " A01 =1" has the key " A01
      // ". A line without "=" stays Other.
      const qsizetype eq = line.raw.indexOf('=');
      if (eq >= 0) {
        line.kind = Kind::Key;
        line.split = eq;
      }
    }
    ini.lines_.push_back(std::move(line));
    pos = next;
  }
  return ini;
}

IniFile IniFile::load(const QString& path, LoadStatus* status) {
  const auto say = [&](LoadStatus st) {
    if (status) *status = st;
  };
  // Opened straight away and read to its end: a missing file is the open's
  // answer, and nothing else is asked of the folder (on a share each call
  // is a round trip).
  int fd;
  // The open is retried while a signal interrupts it.
  do {
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // ENOTDIR also counts as missing; it covers a path whose folder part is a file.
    say(errno == ENOENT || errno == ENOTDIR ? LoadStatus::Missing : LoadStatus::Unreadable);
    return {};
  }
  // A read shorter than asked ended at the end of the file: a settings file
  // costs one read, not a second to learn there is no more.
  QByteArray bytes;
  constexpr qsizetype kChunk = 65536;
  bool failed = false;
  for (;;) {
    const qsizetype had = bytes.size();
    // Grows the buffer by one chunk, reads straight into it, then cuts it back to what was read.
    bytes.resize(had + kChunk);
    const ssize_t n = ::read(fd, bytes.data() + had, kChunk);
    if (n < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    bytes.resize(had + std::max<ssize_t>(n, 0));
    if (n < 0) failed = true;
    // A short read, an error or end of file ends the loop. A file of exactly 65536 bytes takes a
    // second read that returns 0.
    if (n < kChunk) break;
  }
  ::close(fd);
  if (failed) {
    say(LoadStatus::Unreadable);
    return {};
  }
  say(LoadStatus::Loaded);
  return parse(bytes);
}

// Every line, the last included, ends with CR LF. A file read with LF breaks, or without a final
// break, comes back in CR LF.
QByteArray IniFile::serialize() const {
  QByteArray out;
  for (const Line& l : lines_) {
    out += l.raw;
    out += "\r\n";
  }
  return out;
}

// Keys before the first section are never found, because inside starts false. When a section name
// repeats, every section of that name is searched, and the first match in file order wins.
std::optional<std::size_t> IniFile::findKey(QByteArrayView section, QByteArrayView key) const {
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Kind::Section) {
      inside = sameText(l.name, section);
    } else if (inside && l.kind == Kind::Key && sameText(QByteArrayView(l.raw).first(l.split), key)) {
      return i;
    }
  }
  return std::nullopt;
}

bool IniFile::hasSection(QByteArrayView section) const {
  for (const Line& l : lines_)
    if (l.kind == Kind::Section && sameText(l.name, section)) return true;
  return false;
}

bool IniFile::hasKey(QByteArrayView section, QByteArrayView key) const {
  return findKey(section, key).has_value();
}

std::optional<QByteArray> IniFile::value(QByteArrayView section, QByteArrayView key) const {
  const auto i = findKey(section, key);
  if (!i) return std::nullopt;
  const Line& l = lines_[*i];
  // The value is everything after the first "=", with no trimming.
  return l.raw.mid(l.split + 1);
}

// Keys are collected from every section of that name, each in its raw spelling with its blanks.
QList<QByteArray> IniFile::keys(QByteArrayView section) const {
  QList<QByteArray> out;
  bool inside = false;
  for (const Line& l : lines_) {
    if (l.kind == Kind::Section)
      inside = sameText(l.name, section);
    else if (inside && l.kind == Kind::Key)
      out.push_back(l.raw.first(l.split));
  }
  return out;
}

QByteArray IniFile::readString(QByteArrayView section, QByteArrayView key, QByteArrayView def) const {
  if (auto v = value(section, key)) return *v;
  return def.toByteArray();
}

// Accumulates in long long and gives up once past INT_MAX + 1, so "99999999999" returns the
// default without overflowing. INT_MAX + 1 is let through only so that "-2147483648" fits after
// negation.
int IniFile::readInteger(QByteArrayView section, QByteArrayView key, int def) const {
  const auto v = value(section, key);
  if (!v) return def;
  QByteArrayView t = trimmed(*v);
  bool negative = false;
  if (!t.isEmpty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t = t.sliced(1);
  }
  if (t.isEmpty()) return def;
  long long n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return def;
    n = n * 10 + (c - '0');
    if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return def;
  }
  if (negative) n = -n;
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return def;
  return static_cast<int>(n);
}

bool IniFile::readBool(QByteArrayView section, QByteArrayView key, bool def) const {
  // The default goes in as 0 or 1, so a value that is not a number, such as "yes", reads as def.
  return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
  // The key is checked both raw and trimmed, so a key made only of blanks is refused.
  if (section.isEmpty() || key.isEmpty() || trimmed(key).isEmpty()) return false;
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  // A section name with blanks around it is refused because parse trims names, so it would not
  // read back the same.
  if (section.contains(']') || section != trimmed(section) || key.contains('=')) return false;
  // A key that reads back as a comment or a section line would be lost.
  const QByteArrayView tk = trimmed(key);
  if (tk.front() == ';' || tk.front() == '[') return false;

  QByteArray raw = key.toByteArray();
  raw += '=';
  raw += value;

  // Lookup ignores case. An unchanged value leaves modified_ false, which lets update skip the
  // write.
  if (const auto i = findKey(section, key)) {
    Line& l = lines_[*i];
    if (l.raw.mid(l.split + 1) != value) {
      // The key keeps the spelling the file already has.
      l.raw = l.raw.first(l.split + 1) + value.toByteArray();
      modified_ = true;
    }
    return true;
  }

  Line line;
  line.raw = raw;
  line.kind = Kind::Key;
  // split is the key's length, which is the position of the "=" just appended.
  line.split = key.size();

  // Into the first section of that name, after its last key (or right after
  // its header), so blank lines and comments that close it stay last.
  std::optional<std::size_t> at;
  // Only the first section of that name receives the key; later sections of the same name stay as
  // they are.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::Section || !sameText(lines_[i].name, section)) continue;
    at = i + 1;
    // In [SchUpdate] with " A01 =…" then "; keep me", at lands after the A01 line, before the
    // comment.
    for (std::size_t j = i + 1; j < lines_.size() && lines_[j].kind != Kind::Section; ++j)
      if (lines_[j].kind == Kind::Key) at = j + 1;
    break;
  }
  if (at) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*at), std::move(line));
  } else {
    // A blank line separates the new section from text that does not already end with a blank
    // line; an empty file gets none.
    if (!lines_.empty() && !trimmed(lines_.back().raw).isEmpty()) lines_.push_back(Line{});
    Line header;
    header.raw = "[" + section.toByteArray() + "]";
    header.kind = Kind::Section;
    header.name = section.toByteArray();
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(line));
  }
  modified_ = true;
  return true;
}

bool IniFile::writeInteger(QByteArrayView section, QByteArrayView key, int value) {
  return writeString(section, key, QByteArray::number(value));
}

bool IniFile::writeBool(QByteArrayView section, QByteArrayView key, bool value) {
  return writeString(section, key, value ? "1" : "0");
}

bool IniFile::save(const QString& path, QString* error) const {
  const QFileInfo target(path);
  const QString folder = target.absolutePath();
  // The folder is checked before anything is created, so a missing folder leaves the disk
  // untouched.
  if (!QFileInfo(folder).isDir()) {
    if (error) *error = QStringLiteral("folder not found: %1").arg(folder);
    return false;
  }
  static std::atomic<unsigned> counter{0};
  // The name holds the process id and a per-process counter, so saves of one file from several
  // threads or processes never share a temporary. O_EXCL below refuses a name that already exists.
  const QString tmp = QStringLiteral("%1/.%2.%3.%4.tmp")
                          .arg(folder, target.fileName())
                          .arg(::getpid())
                          .arg(counter.fetch_add(1));
  const QByteArray tmpName = QFile::encodeName(tmp);
  const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
  const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = sysError("cannot create", tmp);
    return false;
  }
  struct stat st {};
  // A new file keeps the mode open gives it (0666 less the umask); a file that exists passes its
  // permission bits to the replacement.
  if (::stat(finalName.constData(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  const QByteArray bytes = serialize();
  // fsync comes before the rename so that the renamed file already has its data on disk.
  bool ok = writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) && ::fsync(fd) == 0;
  if (!ok && error) *error = sysError("cannot write", tmp);
  // close can report a write error that was held back. Only the first error message is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    if (error) *error = sysError("cannot write", tmp);
  }
  if (ok && ::rename(tmpName.constData(), finalName.constData()) != 0) {
    ok = false;
    if (error) *error = sysError("cannot replace", path);
  }
  // On any failure the temporary file is removed and the target keeps its old content.
  if (!ok) {
    ::unlink(tmpName.constData());
    return false;
  }
  // Syncing the folder makes the rename itself last. A failure here does not fail the save.
  const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool IniFile::update(const QString& path, const std::function<void(IniFile&)>& change, QString* error) {
  // Most updates store what the file already holds (a setting written back
  // at every login or close): tried first on the file as read, without the
  // lock, they cost that one read. A change is made again on the file read
  // inside the lock.
  {
    LoadStatus status;
    // A missing or unreadable file skips this quick try and goes on to the locked path.
    IniFile seen = load(path, &status);
    if (status == LoadStatus::Loaded) {
      change(seen);
      if (!seen.modified()) return true;
    }
  }
  const QFileInfo target(path);
  // The folder is checked before the lock file is opened, so a missing folder gets no lock file
  // either.
  if (!QFileInfo(target.absolutePath()).isDir()) {
    if (error) *error = QStringLiteral("folder not found: %1").arg(target.absolutePath());
    return false;
  }
  // The settings file itself is replaced by rename, so a lock on it would be
  // lost with the old inode: the lock lives on a file of its own.
  LockFile lock(path + QStringLiteral(".lck"));
  if (!lock.opened()) {
    if (error) *error = sysError("cannot open lock file for", path);
    return false;
  }
  // Waits at most five seconds for the lock held by another writer.
  if (!lock.acquire(std::chrono::seconds(5))) {
    if (error) *error = QStringLiteral("settings file is locked: %1").arg(path);
    return false;
  }
  LoadStatus status;
  IniFile ini = load(path, &status);
  // A missing file is accepted: change runs on an empty object, and save creates the file only if
  // change wrote something.
  if (status == LoadStatus::Unreadable) {
    if (error) *error = QStringLiteral("cannot read %1").arg(path);
    return false;
  }
  change(ini);
  if (!ini.modified()) return true;
  return ini.save(path, error);
}

}  // namespace velm::platform
