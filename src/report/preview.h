#pragma once
// The report preview window: pages of a prepared report with zoom, page
// navigation, find (in the rendered text; the hit is shown framed), print,
// page setup when the caller offers it, and close.
//
// Keys: Ctrl+F find, Enter or F3 next hit, Ctrl+P print, Ctrl++ / Ctrl+- zoom,
// Page Up / Page Down, Ctrl+Home / Ctrl+End first and last page, Escape close.
#include <QDialog>
#include <QPageLayout>
#include <QPrinter>
#include <vector>

#include "report/engine.h"
#include "report/page.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace velm::report {

class PageView;

class ReportPreview : public QDialog {
  Q_OBJECT

 public:
  explicit ReportPreview(QWidget* parent = nullptr);
  ~ReportPreview() override;

  void setPages(std::vector<Page> pages, const QPageLayout& layout);
  void setPageSetupVisible(bool visible);
  // A preview placed inside a window offers no Close.
  void setCloseVisible(bool visible);

  int pageCount() const { return int(pages_.size()); }
  const std::vector<Page>& pages() const { return pages_; }
  QPageLayout pageLayout() const { return printer_.pageLayout(); }
  // For a caller that adds its own commands.
  QToolBar* toolBar() const { return bar_; }
  int currentPage() const { return current_; }  // 0-based
  void setCurrentPage(int index);

  double zoom() const { return zoom_; }  // 1.0 is actual size
  void setZoom(double factor);
  void fitWidth();
  void fitPage();

  // Finds the next occurrence (case-insensitive) after the current hit,
  // moving to its page; false when there is none (the status says so).
  bool findNext(const QString& text);
  // The framed hit on the current page in millimetres; empty when none.
  QRectF hitRect() const;
  QString statusText() const;

  // Prints on a printer already set up, without a dialog.
  bool printTo(QPrinter* printer);
  QPrinter* printer() { return &printer_; }

 public slots:
  void print();
  void pageSetup();

 private:
  void updateView();
  void applyZoomChoice(int index);
  void showStatus(const QString& text);

  std::vector<Page> pages_;
  int current_ = 0;
  double zoom_ = 1.0;
  int hitPage_ = -1;
  int hitItem_ = -1;
  QString lastFind_;
  QPrinter printer_{QPrinter::HighResolution};

  PageView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QLineEdit* findEdit_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QLabel* status_ = nullptr;
  QAction* setupAction_ = nullptr;
  QToolBar* bar_ = nullptr;
  QAction* closeAction_ = nullptr;
};

// Prepares the report and shows it in a modal preview. A report that cannot
// be prepared (no template, a missing source) shows its message instead.
void previewReport(Report& report, QWidget* parent, const MessageFn& error, bool pageSetup = false);

// Prepares the report and prints it after the print dialog.
void printReport(Report& report, QWidget* parent, const MessageFn& error);

}  // namespace velm::report
