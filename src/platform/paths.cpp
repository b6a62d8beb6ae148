#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <mutex>

namespace velm::platform {

bool isSafeName(QStringView name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  for (QChar c : name)
    if (c == u'/' || c == u'\\' || c.unicode() == 0) return false;
  return true;
}

std::optional<QStringList> splitRelative(QStringView relative) {
  QStringList parts;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != u'\\' && relative[i] != u'/') continue;
    const QStringView part = relative.sliced(start, i - start);
    start = i + 1;
    if (part.isEmpty()) continue;
    if (!isSafeName(part)) return std::nullopt;
    parts.push_back(part.toString());
  }
  return parts;
}

namespace {

QString join(const QString& folder, const QString& name) {
  if (folder.endsWith(u'/')) return folder + name;
  return folder + u'/' + name;
}

// The entry of `folder` that `name` designates ignoring case, from the
// folder's listing: for a name its exact spelling did not find.
QString listedEntry(const QString& folder, const QString& name) {
  const QStringList entries = QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return join(folder, e);
  return {};
}

// The entry of `folder` that `name` designates, ignoring case.
QString matchEntry(const QString& folder, const QString& name) {
  const QString exact = join(folder, name);
  if (QFileInfo::exists(exact)) return exact;
  return listedEntry(folder, name);
}

// The entries findEntry found under the exact spelling asked, and the
// folders it found them in. On a share every look is a round trip (a
// folder's listing several), and the tables of a data folder do not change
// names under a running program: such a name is looked for once per
// process. A name not found, or found under another case (which the exact
// spelling would win over, should it appear), is looked for again each time.
struct Known {
  std::mutex mutex;
  QHash<QString, QString> entries;
  QSet<QString> folders;
};

Known& known() {
  static Known k;
  return k;
}

// A folder named with or without its final slash is one folder.
QString folderKey(const QString& folder) {
  return folder.size() > 1 && folder.endsWith(u'/') ? folder.chopped(1) : folder;
}

QString keyOf(const QString& folder, const QString& name) { return folderKey(folder) + QChar(u'\n') + name; }

QString knownEntry(const QString& folder, const QString& name) {
  Known& k = known();
  const QString key = keyOf(folder, name);
  {
    std::lock_guard lock(k.mutex);
    if (const auto it = k.entries.constFind(key); it != k.entries.constEnd()) return *it;
  }
  // One look tells that the name is there and whether it is a folder, which
  // a path through it asks next.
  const QString exact = join(folder, name);
  // (Asked as a folder first: that look fills in the rest, where asking
  // whether it exists first would look twice.)
  const QFileInfo info(exact);
  const bool isFolder = info.isDir();
  if (isFolder || info.exists()) {
    std::lock_guard lock(k.mutex);
    k.entries.insert(key, exact);
    if (isFolder) k.folders.insert(folderKey(exact));
    return exact;
  }
  return listedEntry(folder, name);
}

bool isKnownFolder(const QString& path) {
  Known& k = known();
  const QString key = folderKey(path);
  {
    std::lock_guard lock(k.mutex);
    if (k.folders.contains(key)) return true;
  }
  if (!QFileInfo(path).isDir()) return false;
  std::lock_guard lock(k.mutex);
  k.folders.insert(key);
  return true;
}

}  // namespace

void forgetFoundNames() {
  Known& k = known();
  std::lock_guard lock(k.mutex);
  k.entries.clear();
  k.folders.clear();
}

std::optional<QString> findEntry(const QString& folder, const QString& name) {
  if (!isSafeName(name) || !isKnownFolder(folder)) return std::nullopt;
  QString found = knownEntry(folder, name);
  if (found.isEmpty()) return std::nullopt;
  return found;
}

std::optional<QString> findFolder(const QString& folder, const QString& name) {
  if (!isSafeName(name) || !isKnownFolder(folder)) return std::nullopt;
  Known& k = known();
  const QString key = keyOf(folder, name);
  {
    std::lock_guard lock(k.mutex);
    if (const auto it = k.entries.constFind(key); it != k.entries.constEnd() && k.folders.contains(folderKey(*it)))
      return *it;
  }
  // One look at the exact spelling says both that it is there and that it
  // is a folder.
  const QString exact = join(folder, name);
  if (QFileInfo(exact).isDir()) {
    std::lock_guard lock(k.mutex);
    k.entries.insert(key, exact);
    k.folders.insert(folderKey(exact));
    return exact;
  }
  const QString found = listedEntry(folder, name);
  if (found.isEmpty() || !isKnownFolder(found)) return std::nullopt;
  return found;
}

namespace {

// resolvePath, and whether every part of the path was found on disk.
std::optional<QString> resolve(const QString& root, QStringView relative, bool& whole) {
  const auto parts = splitRelative(relative);
  if (!parts) return std::nullopt;
  QString path = root;
  bool onDisk = QFileInfo(root).isDir();
  for (const QString& part : *parts) {
    if (onDisk) {
      const QString found = matchEntry(path, part);
      if (!found.isEmpty()) {
        path = found;
        continue;
      }
      onDisk = false;
    }
    path = join(path, part);
  }
  whole = onDisk;
  return path;
}

}  // namespace

std::optional<QString> resolvePath(const QString& root, QStringView relative) {
  bool whole = false;
  return resolve(root, relative, whole);
}

namespace {

std::optional<QString> resolveKnown(const QString& root, QStringView relative, bool& whole) {
  const auto parts = splitRelative(relative);
  if (!parts) return std::nullopt;
  QString path = root;
  bool onDisk = true;
  for (const QString& part : *parts) {
    if (onDisk) {
      if (const auto found = findEntry(path, part)) {
        path = *found;
        continue;
      }
      onDisk = false;
    }
    path = join(path, part);
  }
  whole = onDisk;
  return path;
}

}  // namespace

std::optional<QString> resolveKnownPath(const QString& root, QStringView relative) {
  bool whole = false;
  return resolveKnown(root, relative, whole);
}

bool knownFileExistsUnder(const QString& root, QStringView relative) {
  bool whole = false;
  const auto path = resolveKnown(root, relative, whole);
  return path && whole && QFileInfo(*path).isFile();
}

std::optional<QString> childPath(const QString& folder, QStringView name) {
  if (!isSafeName(name)) return std::nullopt;
  return resolvePath(folder, name);
}

bool fileExistsUnder(const QString& root, QStringView relative) {
  // A part missing on the way leaves nothing to look at.
  bool whole = false;
  const auto path = resolve(root, relative, whole);
  return path && whole && QFileInfo(*path).isFile();
}

}  // namespace velm::platform
