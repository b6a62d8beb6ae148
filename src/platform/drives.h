#pragma once
// The drive table: the ordered root folders that stand in for the drive
// letters of the machine. The data folder is searched from the last root to
// the first and the local installation from the first to the last, so an
// installation lists its local root first and the shared data root last.
//
// The table comes from section Drives of the installation settings
// (installation.h). Without it, the default is every mounted local file
// system, then every network file system, each group in mount order, read
// from /proc/self/mounts; pseudo file systems (proc, sysfs, tmpfs, cgroup...)
// and mounts that are not folders are left out.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>

namespace velm::platform {

class DriveTable {
 public:
  DriveTable() = default;
  // Every root gets a trailing "/" unless it ends with a separator.
  explicit DriveTable(const QStringList& roots);

  const QStringList& roots() const { return roots_; }

  // The default table from the text of a mount table (the format of
  // /proc/self/mounts); `isFolder` decides which mount points are kept.
  static DriveTable fromMounts(QByteArrayView mounts, const std::function<bool(const QString&)>& isFolder);

  // The table of this process: the installation's roots, else the default
  // from /proc/self/mounts. Tests replace it with setCurrent.
  static const DriveTable& current();
  static void setCurrent(DriveTable table);
  static void resetCurrent();

 private:
  QStringList roots_;
};

}  // namespace velm::platform
