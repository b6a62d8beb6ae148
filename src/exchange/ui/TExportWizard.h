#pragma once
// Our export wizard: the format (text proposed first), the file proposed by
// the export window, the options of the format, then the export with the
// hourglass, a message at the end, and the file opened for viewing.
#include <QDialog>
#include <functional>

#include "exchange/Export.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace velm::exchange {

// How an exported file is opened for viewing; tests put their own.
using FileOpener = std::function<void(const QString& path)>;
void setFileOpener(FileOpener opener);
void openExportedFile(const QString& path);

inline constexpr char kExportDoneMessage[] = "The export is finished.\r\n%1 row(s) written to\r\n%2";
inline constexpr char kClipboardDoneMessage[] =
    "The export is finished.\r\n%1 row(s) copied to the clipboard.";

class TExportWizard : public QDialog {
  Q_OBJECT
 public:
  // `plan`: file, title, header, footer and columns of the kind; `folder`
  // and `recnos`: the ticked rows of the plan's table.
  TExportWizard(const ExportPlan& plan, const QString& folder, std::vector<std::uint32_t> recnos,
                QWidget* parent = nullptr);

  QListWidget* ListFormats;
  QLineEdit* EditFile;
  QPushButton *B_Browse, *B_Export, *B_Cancel;
  QCheckBox *CheckDelimited, *CheckOpen;
  QComboBox* ComboDelimiter;
  QProgressBar* Progress;

  Format format() const;
  void selectFormat(Format format);

 public slots:
  void B_ExportClick();
  void B_BrowseClick();

 private:
  void formatChanged();

  ExportPlan plan_;
  QString folder_;
  std::vector<std::uint32_t> recnos_;
  bool running_ = false;
};

}  // namespace velm::exchange
