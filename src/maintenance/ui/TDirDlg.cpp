#include "maintenance/ui/TDirDlg.h"

#include <QFileDialog>
#include <QFileInfo>

namespace velm::maintenance {

TDirDlg::Picker& TDirDlg::picker() {
  static Picker p = [](QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
  };
  return p;
}

bool TDirDlg::Execute(QWidget* parent) {
  // A folder typed that does not exist opens on the nearest one above it.
  QString start = Directory;
  while (!start.isEmpty() && !QFileInfo(start).isDir()) {
    const QString up = QFileInfo(start.endsWith('/') ? start.chopped(1) : start).path();
    if (up == start) break;
    start = up;
  }
  const QString chosen = picker()(parent, Caption, start);
  if (chosen.isEmpty()) return false;
  Directory = chosen;
  return true;
}

}  // namespace velm::maintenance
