/*
 * Text and folder helpers share one constant 256-entry table, built at compile time: it drives
 * both NettoieChaine overloads and the word splitting of MotsTrouves. CrypteChaine and
 * DecrypteChaine add or subtract a repeating key byte by byte. ListeFichiers and ParcourtDossiers
 * walk folders through a search that filters entries by attribute bits and wildcard masks.
 * TrouveDisque scans a table of drive roots for the first one under which a given file exists.
 */
#include "platform/vlmfonctions.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <stdexcept>

#include "platform/paths.h"

namespace velm::platform {

namespace {

// Every byte listed here maps to 1 in kClean: NettoieChaine drops it and MotsTrouves treats it as
// a word break.
constexpr unsigned char kDelimiters[] = {44, 59, 46, 10, 13, 123, 125, 47, 92,  124, 43,
                                         45, 61, 60, 62, 39, 91,  93,  94, 36,  32,  58,
                                         40, 41, 63, 33, 96, 126, 184, 38, 173, 42};

// 0 keeps the byte, 1 drops it, anything else replaces it.
constexpr std::array<unsigned char, 256> makeCleanTable() {
  // Bytes not set below stay 0 and are kept unchanged.
  std::array<unsigned char, 256> t{};
  for (unsigned char d : kDelimiters) t[d] = 1;
  // These bytes map to a plain upper-case letter, so NettoieChaine replaces them instead of
  // dropping them.
  for (unsigned char b : {233, 201, 232, 200, 234, 202, 235, 203}) t[b] = 'E';
  for (unsigned char b : {224, 192, 228, 196, 226, 194}) t[b] = 'A';
  for (unsigned char b : {249, 217, 252, 220}) t[b] = 'U';
  for (unsigned char b : {231, 199}) t[b] = 'C';
  return t;
}
constexpr std::array<unsigned char, 256> kClean = makeCleanTable();

// Byte i is shifted by key byte i % key.size(), wrapping modulo 256: with a text byte 0x61 and a
// key byte 0x54, sign 1 gives 0xB5 and sign -1 turns 0xB5 back into 0x61; an empty key throws, and
// output can be shorter than the input.
QByteArray scramble(const QByteArray& text, const QByteArray& key, int sign) {
  if (key.isEmpty()) throw std::invalid_argument("scrambling key is empty");
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) +
                                              sign * static_cast<unsigned char>(key[i % key.size()]));
    if (b == 0) break;  // stored passwords were cut at the first zero byte
    out += static_cast<char>(b);
  }
  return out;
}

struct Entry {
  QString name;
  int attributes = 0;
  bool link = false;
};

// Only one separator is removed, so "x/" and "x" both give "x/name" once the callers append '/'
// and a name.
QString stripOneSeparator(const QString& folder) {
  if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder.chopped(1);
  return folder;
}

bool matchesMask(QStringView name, QStringView mask) {
  // "*.*" accepts names without a dot too; otherwise '?' matches any one character and letters
  // compare case-insensitively, so "a?c" matches "ABC".
  if (mask == u"*.*" || mask == u"*") return true;
  // Iterative wildcard match with backtracking to the last "*".
  qsizetype n = 0, m = 0, star = -1, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      star = m++;
      mark = n;
    } else if (m < mask.size() &&
               (mask[m] == u'?' || mask.sliced(m, 1).compare(name.sliced(n, 1), Qt::CaseInsensitive) == 0)) {
      ++m;
      ++n;
    } else if (star >= 0) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

// The entries a directory search returns: those whose hidden, system and
// folder bits are all admitted by the attribute set, in name order.
QList<Entry> search(const QString& folder, const QString& mask, int attributes) {
  QList<Entry> out;
  // An empty folder is searched as the root "/".
  const QFileInfoList infos =
      QDir(folder.isEmpty() ? QStringLiteral("/") : folder)
          .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& info : infos) {
    Entry e;
    e.name = info.fileName();
    e.link = info.isSymLink();
    if (info.isDir()) {
      e.attributes |= faDirectory;
    } else if (info.isFile()) {
      e.attributes |= faArchive;
    } else {
      continue;  // sockets, pipes, devices, dangling links: nothing to list or copy
    }
    // A leading dot counts as hidden; a read-only entry is flagged but never filtered out.
    if (e.name.startsWith(u'.')) e.attributes |= faHidden;
    if (!info.isWritable()) e.attributes |= faReadOnly;
    // Only the hidden, system, volume and folder bits restrict: an entry carrying one that
    // `attributes` lacks is skipped, so attributes 0 lists plain files only.
    const int restricted = e.attributes & (faHidden | faSysFile | faVolumeID | faDirectory);
    if ((restricted & ~attributes) != 0) continue;
    if (!matchesMask(e.name, mask)) continue;
    out.push_back(e);
  }
  return out;
}

}  // namespace

// Each byte is looked up in kClean: 0 keeps it, 1 drops it, any other value replaces it with that
// letter.
QByteArray NettoieChaine(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char r = kClean[static_cast<unsigned char>(c)];
    if (r == 0)
      out += c;
    else if (r != 1)
      out += static_cast<char>(r);
  }
  return out;
}

QString NettoieChaine(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    // Code points 0-127 and 160-255 are the same in Unicode and the code
    // page; every delimiter and accent of the table lies there.
    const char16_t u = c.unicode();
    const unsigned char r = (u < 128 || (u >= 160 && u < 256)) ? kClean[u] : 0;
    if (r == 0)
      out += c;
    else if (r != 1)
      out += QChar(r);
  }
  return out;
}

// Only spaces are removed, not tabs or other white space.
QString withoutTrailingBlanks(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text[n - 1] == u' ') --n;
  return text.left(n);
}

QByteArray withoutTrailingBlanks(const QByteArray& bytes) {
  const std::string_view kept = withoutTrailingBlanks(std::string_view(bytes.constData(), bytes.size()));
  return bytes.left(static_cast<qsizetype>(kept.size()));
}

std::string_view withoutTrailingBlanks(std::string_view bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return bytes.substr(0, n);
}

// True when each of up to eight keywords occurs in the subject, ignoring ASCII case; a keyword
// whose preceding byte is not '*' must start a subject word, so "REF" matches "ref" but not
// "PREFIX". No keywords, or keywords made only of delimiters, give false.
bool MotsTrouves(QByteArrayView keywords, QByteArrayView subject) {
  const auto isDelimiter = [](char c) { return kClean[static_cast<unsigned char>(c)] == 1; };
  const auto asciiUpper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // Each word of the subject marked by a leading quote, so that a keyword
  // marked the same way can only match at the start of a word.
  QByteArray marked;
  marked.reserve(subject.size() + 1);
  marked += '"';
  for (char c : subject) marked += isDelimiter(c) ? '"' : asciiUpper(c);

  constexpr int kMaxWords = 8;
  int words = 0;
  // Keywords after the eighth are never checked.
  for (qsizetype i = 0; i < keywords.size() && words < kMaxWords;) {
    if (isDelimiter(keywords[i])) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < keywords.size() && !isDelimiter(keywords[end])) ++end;
    QByteArray word;
    if (i == 0 || keywords[i - 1] != '*') word += '"';
    for (qsizetype k = i; k < end; ++k) word += asciiUpper(keywords[k]);
    if (!marked.contains(word)) return false;
    ++words;
    i = end;
  }
  return words > 0;
}

QByteArray CrypteChaine(const QByteArray& text, const QByteArray& key) { return scramble(text, key, 1); }
QByteArray DecrypteChaine(const QByteArray& text, const QByteArray& key) { return scramble(text, key, -1); }

// Folders are skipped even when `attributes` admits them, and an empty callback is allowed.
void ListeFichiers(const QString& folder, const QString& mask, int attributes, const WalkCallback& onFile) {
  const QString base = stripOneSeparator(folder);
  for (const Entry& e : search(base, mask, attributes)) {
    if (e.attributes & faDirectory) continue;
    if (onFile) onFile(base + u'/' + e.name);
  }
}

// The matching files of a folder come first; then each subfolder, hidden or system ones included
// and the mask ignored, is reported before it is entered.
void ParcourtDossiers(const QString& folder, const QString& mask, int attributes, bool recurse,
                      const WalkCallback& onFile, const WalkCallback& onFolder) {
  const QString base = stripOneSeparator(folder);
  ListeFichiers(base, mask, attributes, onFile);
  for (const Entry& e : search(base, QStringLiteral("*.*"), faDirectory | faHidden | faSysFile)) {
    if (!(e.attributes & faDirectory)) continue;
    const QString path = base + u'/' + e.name;
    if (onFolder) onFolder(path);
    // Links to folders are reported but never entered, so a link cannot take the walk back into a
    // folder it is already in.
    if (recurse && !e.link) ParcourtDossiers(path, mask, attributes, recurse, onFile, onFolder);
  }
}

QString TrouveDisque(QStringView relativePath, int direction, const DriveTable& drives) {
  const QStringList& roots = drives.roots();
  const qsizetype n = roots.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QString& root = roots[direction == 2 ? n - 1 - i : i];
    if (root == u"A:\\" || root == u"B:\\" || root == u"a:\\" || root == u"b:\\") continue;
    // The folders on the way are the installation's, which keep their
    // names: found once per process (the file itself is looked at each time).
    if (knownFileExistsUnder(root, relativePath)) return root;
  }
  return {};
}

// Uses the drive table of the current process.
QString TrouveDisque(QStringView relativePath, int direction) {
  return TrouveDisque(relativePath, direction, DriveTable::current());
}

}  // namespace velm::platform
