/*
 * Builds the ordered list of root folders the program treats as drives, from the roots the
 * installation gives or else from the Linux mount table. One table per process is kept in a static
 * slot that is filled on first use. fromMounts drops pseudo file systems, repeated mount points
 * and mount points that are not folders, and puts local mounts before network ones. setCurrent and
 * resetCurrent replace or clear the slot, and the next current() after a reset builds it again.
 */
#include "platform/drives.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>

#include "platform/installation.h"

namespace velm::platform {

DriveTable::DriveTable(const QStringList& roots) {
  // Empty entries are skipped, and "/data" becomes "/data/".
  for (QString r : roots) {
    if (r.isEmpty()) continue;
    // A root spelt with a backslash ("C:\") is kept as written.
    if (!r.endsWith(u'/') && !r.endsWith(u'\\')) r += u'/';
    roots_.push_back(r);
  }
}

namespace {

const QSet<QByteArray>& pseudoTypes() {
  static const QSet<QByteArray> types = {
      "proc",    "sysfs",      "devtmpfs",  "devpts", "tmpfs",           "ramfs",       "cgroup",
      "cgroup2", "securityfs", "pstore",    "bpf",    "debugfs",         "tracefs",     "configfs",
      "fusectl", "mqueue",     "hugetlbfs", "autofs", "binfmt_misc",     "efivarfs",    "rpc_pipefs",
      "nsfs",    "selinuxfs",  "nfsd",      "devfs",  "fuse.gvfsd-fuse", "fuse.portal", "squashfs",
  };
  return types;
}

bool isNetworkType(const QByteArray& type) {
  static const QSet<QByteArray> types = {
      "nfs",  "nfs4", "cifs",  "smb3",       "smbfs",          "ncpfs",       "afs",
      "ceph", "9p",   "davfs", "fuse.sshfs", "fuse.glusterfs", "fuse.davfs2", "fuse.rclone"};
  return types.contains(type);
}

// Mount points escape blanks, tabs, newlines and backslashes as \ooo.
QString unescapeMountPoint(const QByteArray& field) {
  QByteArray out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    // The escape needs three bytes after the backslash: "\040" in "a\040b" gives a blank. A
    // backslash without three octal digits after it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int v = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += static_cast<char>(v);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  // The unescaped bytes go back through the local file name encoding.
  return QFile::decodeName(out);
}

std::optional<DriveTable>& slot() {
  static std::optional<DriveTable> current;
  return current;
}

}  // namespace

DriveTable DriveTable::fromMounts(QByteArrayView mounts,
                                  const std::function<bool(const QString&)>& isFolder) {
  QStringList local, network;
  QSet<QString> seen;
  for (const QByteArray& line : mounts.toByteArray().split('\n')) {
    // The fields are device, mount point and type, and simplified() collapses the blanks between
    // them. A line with fewer than three fields, such as the empty one after the last newline, is
    // skipped.
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() < 3) continue;
    const QByteArray& type = f[2];
    if (pseudoTypes().contains(type)) continue;
    const QString point = unescapeMountPoint(f[1]);
    // The first line for a mount point wins, so a later mount over the same folder adds nothing.
    if (seen.contains(point) || !isFolder(point)) continue;
    seen.insert(point);
    (isNetworkType(type) ? network : local).push_back(point);
  }
  // Local roots come first and network roots after them, each group in mount order.
  return DriveTable(local + network);
}

const DriveTable& DriveTable::current() {
  if (!slot()) {
    if (auto roots = Installation::current().driveRoots()) {
      slot() = DriveTable(*roots);
    } else {
      QFile f(QStringLiteral("/proc/self/mounts"));
      // An unreadable mount table gives empty text and so an empty table.
      const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      slot() = fromMounts(text, [](const QString& p) { return QFileInfo(p).isDir(); });
    }
  }
  return *slot();
}

void DriveTable::setCurrent(DriveTable table) { slot() = std::move(table); }
void DriveTable::resetCurrent() { slot().reset(); }

}  // namespace velm::platform
