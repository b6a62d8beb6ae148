#include "xbase/swap.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>

#include "xbase/table.h"

namespace velm::xbase {

namespace {

const QString kNew = QStringLiteral("__NEW");
const QString kEnd = QStringLiteral("end");

std::string fileName(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

QString folderOf(const QString& path) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  return slash >= 0 ? path.left(slash + 1) : QString();
}

// What the files of a swap are, by the extensions the marker may name.
bool knownExtension(const QString& ext) {
  for (const char* e : {".dbf", ".fpt", ".cdx"})
    if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The old memo file a marker names, in the table's own folder: only a
// name the table's memo file can have (an older marker's full path gives
// its last part), never a path that leads elsewhere.
QString memoFromMarker(const QString& tablePath, const QString& line) {
  QString name = line.trimmed();
  name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
  const QString base = QFileInfo(tablePath).completeBaseName();
  if (name.compare(base + QStringLiteral(".fpt"), Qt::CaseInsensitive) != 0) return {};
  return folderOf(tablePath) + name;
}

QByteArray readAll(Env& env, const QString& path) {
  auto f = env.open(path, OpenMode::ReadOnly);
  QByteArray bytes(static_cast<qsizetype>(f->size()), '\0');
  f->readExact(0, bytes.data(), static_cast<std::size_t>(bytes.size()));
  return bytes;
}

// The moves and renames, as far as not done yet: the old files move only
// while every new file still waits under its __NEW name (the renames come
// after all of them), and the new table takes its name last, so that while
// the table has a file of its name, that file and its memo and index files
// belong together.
void completeSwap(Env& env, const QString& path, const QString& oldMemo, const QStringList& fresh) {
  const bool movedAside = std::any_of(fresh.begin(), fresh.end(), [&](const QString& ext) {
    return !env.exists(swapSibling(path, kNew + ext));
  });
  if (!movedAside) {
    // Old files become the backups the database tools have always left.
    std::vector<std::pair<QString, QString>> moves = {{path, swapSibling(path, QStringLiteral(".BAK"))}};
    if (!oldMemo.isEmpty()) moves.push_back({oldMemo, swapSibling(path, QStringLiteral(".TBK"))});
    for (const auto& [from, to] : moves) {
      if (!env.exists(from)) continue;
      try {
        env.rename(from, to);
      } catch (const Error&) {
        throw Error(ErrorCode::Io, "cannot move " + fileName(from) + " aside; the table is unchanged");
      }
    }
    env.remove(swapSibling(path, QStringLiteral(".cdx")));
  }
  QStringList order = fresh;
  std::stable_partition(order.begin(), order.end(), [](const QString& ext) {
    return ext.compare(QLatin1String(".dbf"), Qt::CaseInsensitive) != 0;
  });
  for (const QString& ext : order) {
    const QString from = swapSibling(path, kNew + ext);
    if (!env.exists(from)) continue;
    try {
      env.rename(from, swapSibling(path, ext));
    } catch (const Error&) {
      throw Error(
          ErrorCode::Io,
          "cannot rename " + fileName(from) + ": the old table is in " + fileName(swapSibling(path, ".BAK")) +
              (oldMemo.isEmpty() ? "" : " and its memo file in " + fileName(swapSibling(path, ".TBK"))));
    }
  }
  // The new index's journal keeps the name it was made under: the table's
  // own journal serves the table under its name.
  env.remove(swapSibling(path, kNew + QStringLiteral(".cdx-journal")));
  env.syncDir(path);
  env.remove(swapMarkerFor(path));
  env.syncDir(path);
}

}  // namespace

QString swapSibling(const QString& tablePath, const QString& ext) {
  QString base = tablePath;
  base.chop(4);  // ".dbf" in any case
  return base + ext;
}

QString swapMarkerFor(const QString& tablePath) {
  return swapSibling(tablePath, kNew + QStringLiteral(".swap"));
}

void swapFilesIn(Env& env, const QString& path, const QString& oldMemo, const QStringList& fresh) {
  // The new files and their names on the disk before the marker makes them
  // the table, the marker before anything moves.
  for (const QString& ext : fresh) env.open(swapSibling(path, kNew + ext), OpenMode::ReadWrite)->sync();
  env.syncDir(path);
  const QString marker = swapMarkerFor(path);
  try {
    const QByteArray list = (QStringList{QFileInfo(oldMemo).fileName()} + fresh + QStringList{kEnd})
                                .join(QLatin1Char('\n'))
                                .toUtf8();
    auto f = env.create(marker);
    f->writeAt(0, list.constData(), static_cast<std::size_t>(list.size()));
    f->sync();
    env.syncDir(path);
  } catch (const Error&) {
    env.remove(marker);
    throw Error(ErrorCode::Io, "cannot write " + fileName(marker) + "; the table is unchanged");
  }
  // The new table held from here on, as the old one is by the caller: an
  // open that finds it under the table's name waits for the swap's end
  // instead of finishing it alongside.
  std::unique_ptr<File> held;
  if (fresh.contains(QStringLiteral(".dbf"))) {
    held = env.open(swapSibling(path, kNew + QStringLiteral(".dbf")), OpenMode::ReadWrite);
    held->tryLock(kOpenModeLockOffset, 1, LockKind::Exclusive);
  }
  completeSwap(env, path, oldMemo, fresh);
}

void finishSwap(Env& env, const QString& path, const LockSettings& locks) {
  const QString marker = swapMarkerFor(path);
  if (!env.exists(marker)) return;
  // The table to oneself: under its name, the old one or the new one; while
  // neither has it, the old one as the backup.
  const QString backup = swapSibling(path, QStringLiteral(".BAK"));
  const QString heldPath = env.exists(path) ? path : env.exists(backup) ? backup : QString();
  std::unique_ptr<File> held;
  if (!heldPath.isEmpty()) {
    held = env.open(heldPath, OpenMode::ReadWrite);
    for (int a = 1; !held->tryLock(kOpenModeLockOffset, 1, LockKind::Exclusive); ++a) {
      if (locks.attempts >= 0 && a >= locks.attempts)
        throw Error(ErrorCode::Locked, "table " + fileName(path) + " is being rebuilt by another user");
      env.sleepMs(std::max(1, locks.delay * 10));
    }
  }
  if (!env.exists(marker)) return;  // finished by another meanwhile
  const QStringList lines = QString::fromUtf8(readAll(env, marker)).split(QLatin1Char('\n'));
  QStringList fresh = lines.mid(1, lines.size() - 2);
  const bool whole =
      lines.size() >= 2 && lines.back() == kEnd && std::all_of(fresh.begin(), fresh.end(), knownExtension);
  if (!whole) {
    // Cut short at its making: nothing had moved, and the new files were
    // never the table.
    env.remove(marker);
    env.syncDir(path);
    removeSwapLeftovers(env, path);
    return;
  }
  completeSwap(env, path, memoFromMarker(path, lines.front()), fresh);
}

void removeSwapLeftovers(Env& env, const QString& path) {
  if (!env.exists(path)) return;
  for (const char* ext : {".dbf", ".fpt", ".cdx", ".cdx-journal"}) env.remove(swapSibling(path, kNew + ext));
}

}  // namespace velm::xbase
