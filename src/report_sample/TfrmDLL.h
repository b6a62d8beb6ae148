#pragma once
// The sample dialog: one button that prepares the report over the sample
// table and shows it in the preview (zoom, load, save, print, find, help,
// exit).
#include <QDialog>
#include <memory>

#include "report/engine.h"

class QPushButton;

namespace velm::report {
class TableDataSource;
}

namespace velm::report_sample {

class TfrmDLL : public QDialog {
  Q_OBJECT
 public:
  // Opens the sample table of `aliasFolder`; throws (xbase::Error) when it
  // cannot, and nothing of the dialog stays.
  explicit TfrmDLL(const QString& aliasFolder, QWidget* parent = nullptr);
  ~TfrmDLL() override;

  QPushButton* btnBioLifePrintPreview;

 public slots:
  void btnBioLifePrintPreviewClick();
  void FormActivate();
  void FormClose();

 protected:
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QString tablePath_;
  std::unique_ptr<report::TableDataSource> Table1;
  report::Report Report1;
};

// The preview of the sample: the report preview with load, save and help.
void showSamplePreview(std::vector<report::Page> pages, const QPageLayout& layout, QWidget* parent);

}  // namespace velm::report_sample
