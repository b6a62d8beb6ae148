#pragma once
// The maintenance program's folder picker: caption, drive and folder in,
// the folder chosen out. It opens on the folder it is given.
#include <QString>
#include <functional>

class QWidget;

namespace velm::maintenance {

class TDirDlg {
 public:
  QString Caption = QStringLiteral("Select Directory ...");
  QString Directory = QStringLiteral("/");

  QChar Drive() const { return drive_; }
  void setDrive(QChar d) { drive_ = d.toUpper(); }

  // True when the user chose a folder (OK); Directory then holds it.
  bool Execute(QWidget* parent);

  // The dialog itself: caption and starting folder in, the folder chosen
  // (empty for Cancel) out. Tests put their own here.
  using Picker = std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;
  static Picker& picker();

 private:
  QChar drive_ = QLatin1Char('C');
};

}  // namespace velm::maintenance
