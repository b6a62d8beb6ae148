#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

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

// The entry of `folder` that `name` designates, ignoring case.
QString matchEntry(const QString& folder, const QString& name) {
  const QString exact = join(folder, name);
  if (QFileInfo::exists(exact)) return exact;
  const QStringList entries = QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return join(folder, e);
  return {};
}

}  // namespace

std::optional<QString> resolvePath(const QString& root, QStringView relative) {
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
  return path;
}

std::optional<QString> childPath(const QString& folder, QStringView name) {
  if (!isSafeName(name)) return std::nullopt;
  return resolvePath(folder, name);
}

bool fileExistsUnder(const QString& root, QStringView relative) {
  const auto path = resolvePath(root, relative);
  if (!path) return false;
  const QFileInfo info(*path);
  return info.exists() && !info.isDir();
}

}  // namespace velm::platform
