/*
 * Shows prepared report pages in a modal dialog and prints them. ReportPreview holds the pages,
 * the current page, the zoom and the last find hit. Each change ends in updateView, which hands
 * the current page, its scale and the framed hit to PageView, which paints one page. previewReport
 * prepares the report and keeps the opening windows blocked through OpenerBlocked while the dialog
 * runs. It shows the dialog before setPages, so the page-width zoom measures a viewport that has
 * been laid out.
 */
#include "report/preview.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velm::report {

namespace {
// Also the offset PageView::toPixels adds, so hit frames line up with the painted paper.
constexpr double kGap = 12;  // pixels around the page
// In the zoom box's order after its two fitting entries: box index 2 is 50%.
const double kZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};

// While a preview is up, the window that opened it stays as it is: its
// controls are disabled (assistive technology can press a button of a window
// that modality blocks) and a request to close it is refused, so that it
// cannot close and bring the menu back under the preview.
class OpenerBlocked : public QObject {
 public:
  // Only enabled direct children are disabled and remembered, so a control the opener had already
  // disabled stays disabled afterwards. Child windows, such as a chooser or the preview itself,
  // are left alone.
  explicit OpenerBlocked(QWidget* opener) : opener_(opener) {
    if (!opener_) return;
    opener_->installEventFilter(this);
    for (QWidget* w : opener_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!w->isWindow() && w->isEnabled()) {
        disabled_ << w;
        w->setEnabled(false);
      }
  }
  // An entry becomes null if its widget is deleted in the meantime, and such entries are skipped.
  ~OpenerBlocked() override {
    for (QWidget* w : disabled_)
      if (w) w->setEnabled(true);
  }

 protected:
  // Returning true swallows the opener's close events; every other event goes on.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == opener_ && e->type() == QEvent::Close) {
      e->ignore();
      return true;
    }
    return false;
  }

 private:
  QPointer<QWidget> opener_;
  QList<QPointer<QWidget>> disabled_;
};

// The window a preview belongs to: a chooser that stays open above its list
// while it makes report after report, or else the caller's own window. The
// preview is its child, so that it stacks above it and takes the input.
QWidget* openerOf(QWidget* parent) {
  // A modal dialog that is already up, such as a chooser, takes precedence over the caller's
  // window, so the preview stacks above the topmost modal window.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent ? parent->window() : nullptr;
}

}  // namespace

class PageView : public QWidget {
 public:
  explicit PageView(QWidget* parent) : QWidget(parent) { setBackgroundRole(QPalette::Dark); }

  // The widget is sized to the page at this scale plus kGap on each side, so the scroll bars
  // follow the zoom. A4 at 4 px/mm is 840 + 24 pixels wide. With no page it is a 100x100
  // placeholder.
  void set(const Page* page, double pixelsPerMm, const QRectF& hit) {
    page_ = page;
    pxPerMm_ = pixelsPerMm;
    hit_ = hit;
    const QSizeF s = page ? page->size * pixelsPerMm : QSizeF(100, 100);
    setFixedSize(int(s.width() + 2 * kGap), int(s.height() + 2 * kGap));
    update();
  }
  double pixelsPerMm() const { return pxPerMm_; }
  QRect toPixels(const QRectF& mm) const {
    return QRectF(kGap + mm.x() * pxPerMm_, kGap + mm.y() * pxPerMm_, mm.width() * pxPerMm_,
                  mm.height() * pxPerMm_)
        .toAlignedRect();
  }

 protected:
  // Paint order: grey ground, a shadow offset by 3 pixels, white paper, then the items with their
  // origin at the paper's corner. The transform is reset before the hit frame because toPixels
  // already adds the gap.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    if (!page_) return;
    const QRectF paper(kGap, kGap, page_->size.width() * pxPerMm_, page_->size.height() * pxPerMm_);
    p.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    p.fillRect(paper, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(kGap, kGap);
    page_->paint(p, pxPerMm_);
    p.resetTransform();
    if (!hit_.isEmpty()) {
      // The frame is widened by 2 pixels across and 1 down, so it surrounds the text instead of
      // covering its edges.
      const QRect r = toPixels(hit_).adjusted(-2, -1, 2, 1);
      p.fillRect(r, QColor(255, 220, 0, 90));
      p.setPen(QPen(QColor(230, 120, 0), 2));
      p.drawRect(r);
    }
  }

 private:
  const Page* page_ = nullptr;
  double pxPerMm_ = 1;
  QRectF hit_;
};

ReportPreview::ReportPreview(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Preview");
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(900, 760);

  auto* bar = bar_ = new QToolBar(this);
  // Returns the tool bar's action for the button, which setupAction_ and closeAction_ keep to show
  // or hide it.
  auto button = [&](const QString& text, const QString& tip, auto slot) {
    auto* b = new QToolButton(bar);
    b->setText(text);
    b->setToolTip(tip);
    // A sign ("<", ">|") is named by its tip; a word is named as it reads,
    // its tip telling more.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
      b->setAccessibleDescription(tip);
    else
      b->setAccessibleName(tip);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, slot);
    // A widget on a tool bar shows and hides through its action.
    return bar->addWidget(b);
  };
  zoomBox_ = new QComboBox(bar);
  zoomBox_->addItems({"Page width", "Whole page", "50%", "75%", "100%", "150%", "200%"});
  // Index 0 is the page width, which matches the fitWidth that setPages applies.
  zoomBox_->setCurrentIndex(0);
  zoomBox_->setToolTip("Zoom");
  zoomBox_->setAccessibleName("Zoom");
  // activated fires on each pick by the user, even of the same entry, and not when the index is
  // set from code.
  connect(zoomBox_, &QComboBox::activated, this, &ReportPreview::applyZoomChoice);
  bar->addWidget(zoomBox_);
  bar->addSeparator();
  button("|<", "First page (Ctrl+Home)", [this] { setCurrentPage(0); });
  // setCurrentPage clamps, so "<" on the first page stays there.
  button("<", "Previous page (Page Up)", [this] { setCurrentPage(current_ - 1); });
  pageLabel_ = new QLabel(bar);
  pageLabel_->setMinimumWidth(90);
  pageLabel_->setAlignment(Qt::AlignCenter);
  bar->addWidget(pageLabel_);
  button(">", "Next page (Page Down)", [this] { setCurrentPage(current_ + 1); });
  button(">|", "Last page (Ctrl+End)", [this] { setCurrentPage(pageCount() - 1); });
  bar->addSeparator();
  findEdit_ = new QLineEdit(bar);
  findEdit_->setPlaceholderText("Find");
  findEdit_->setAccessibleName("Find");
  findEdit_->setClearButtonEnabled(true);
  // setClearButtonEnabled adds the clear button as a child tool button, and this gives it a spoken
  // name.
  for (QToolButton* clear : findEdit_->findChildren<QToolButton*>()) clear->setAccessibleName("Clear");
  findEdit_->setMaximumWidth(200);
  connect(findEdit_, &QLineEdit::returnPressed, this, [this] { findNext(findEdit_->text()); });
  bar->addWidget(findEdit_);
  button("Find next", "Find the next occurrence (F3)", [this] { findNext(findEdit_->text()); });
  bar->addSeparator();
  button("Print...", "Print the report (Ctrl+P)", &ReportPreview::print);
  setupAction_ = button("Page setup...", "Paper and orientation", &ReportPreview::pageSetup);
  // Hidden until the caller asks for it through setPageSetupVisible.
  setupAction_->setVisible(false);
  bar->addSeparator();
  closeAction_ = button("Close", "Close the preview (Escape)", &QDialog::reject);

  view_ = new PageView(this);
  view_->setAccessibleName("Page");
  scroll_ = new QScrollArea(this);
  scroll_->setAccessibleName("Pages");
  scroll_->setWidget(view_);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  status_ = new QLabel(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->addWidget(bar);
  layout->addWidget(scroll_, 1);
  layout->addWidget(status_);

  // Each shortcut is owned by the dialog and works while the dialog's window is active.
  auto shortcut = [this](const QKeySequence& keys, auto fn) {
    auto* s = new QShortcut(keys, this);
    connect(s, &QShortcut::activated, this, fn);
  };
  shortcut(QKeySequence::Find, [this] {
    findEdit_->setFocus();
    findEdit_->selectAll();
  });
  shortcut(QKeySequence::FindNext, [this] { findNext(findEdit_->text()); });
  shortcut(QKeySequence(Qt::Key_F3), [this] { findNext(findEdit_->text()); });
  shortcut(QKeySequence::Print, [this] { print(); });
  // Each step multiplies by 1.25 (1.0, 1.25, 1.5625), and setZoom clamps the result to 0.1 to 8.0.
  // Ctrl+= is bound too, the key that carries + on common layouts, so zooming in needs no Shift.
  shortcut(QKeySequence::ZoomIn, [this] { setZoom(zoom_ * 1.25); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { setZoom(zoom_ * 1.25); });
  shortcut(QKeySequence::ZoomOut, [this] { setZoom(zoom_ / 1.25); });
  shortcut(QKeySequence(Qt::Key_PageDown), [this] { setCurrentPage(current_ + 1); });
  shortcut(QKeySequence(Qt::Key_PageUp), [this] { setCurrentPage(current_ - 1); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { setCurrentPage(0); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { setCurrentPage(pageCount() - 1); });
  // With no pages yet the label is empty and the view is the placeholder.
  updateView();
}

ReportPreview::~ReportPreview() = default;

// Resets the page and the hit, because the old hit's indexes refer to the old pages. The
// page-width zoom reads the viewport width, so the dialog should already be shown. A full-page
// printer measures from the paper's corner, as the items' millimetres do.
void ReportPreview::setPages(std::vector<Page> pages, const QPageLayout& layout) {
  pages_ = std::move(pages);
  printer_.setPageLayout(layout);
  printer_.setFullPage(true);
  current_ = 0;
  hitPage_ = hitItem_ = -1;
  fitWidth();
  scroll_->setFocus();
}

void ReportPreview::setPageSetupVisible(bool visible) { setupAction_->setVisible(visible); }
void ReportPreview::setCloseVisible(bool visible) { closeAction_->setVisible(visible); }

void ReportPreview::setCurrentPage(int index) {
  if (pages_.empty()) return;
  // Out-of-range indexes land on the first or last page (-1 gives 0), and the new page shows from
  // its top.
  current_ = std::clamp(index, 0, pageCount() - 1);
  updateView();
  scroll_->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double factor) {
  zoom_ = std::clamp(factor, 0.1, 8.0);
  updateView();
}

void ReportPreview::fitWidth() {
  if (pages_.empty()) return;
  // Pixels free across the viewport, less both gaps and 4 pixels more, divided by the page width
  // at actual size. At 96 dpi, A4 is 210 * 96 / 25.4 ≈ 794 px; an 880 px viewport leaves 852, a
  // zoom of about 1.07.
  const double available = scroll_->viewport()->width() - 2 * kGap - 4;
  setZoom(available / (pages_[current_].size.width() * logicalDpiX() / 25.4));
}

void ReportPreview::fitPage() {
  if (pages_.empty()) return;
  const QSizeF page = pages_[current_].size * (logicalDpiX() / 25.4);
  // The smaller of the two ratios, so the whole page fits both ways.
  const QSize room = scroll_->viewport()->size() - QSize(int(2 * kGap) + 4, int(2 * kGap) + 4);
  setZoom(std::min(room.width() / page.width(), room.height() / page.height()));
}

void ReportPreview::applyZoomChoice(int index) {
  if (index == 0)
    fitWidth();
  else if (index == 1)
    fitPage();
  else
    setZoom(kZooms[index - 2]);
}

QRectF ReportPreview::hitRect() const {
  // A hit is framed only while its own page is shown.
  if (hitPage_ != current_ || hitItem_ < 0 || hitPage_ >= pageCount()) return {};
  return pages_[hitPage_].items[hitItem_].rect;
}

QString ReportPreview::statusText() const { return status_->text(); }

void ReportPreview::showStatus(const QString& text) { status_->setText(text); }

bool ReportPreview::findNext(const QString& text) {
  if (text.isEmpty() || pages_.empty()) return false;
  // A new search starts on the page shown; the next one continues after the hit.
  int page = current_, item = 0;
  // The same text, in any case, with a hit still held goes on from the item after that hit. Any
  // other text starts at the first item of the shown page, so earlier pages are not searched.
  if (text.compare(lastFind_, Qt::CaseInsensitive) == 0 && hitPage_ >= 0) {
    page = hitPage_;
    item = hitItem_ + 1;
  }
  lastFind_ = text;
  for (; page < pageCount(); ++page, item = 0) {
    const auto& items = pages_[page].items;
    for (; item < int(items.size()); ++item) {
      if (items[item].kind == PageItem::Kind::Text && items[item].text.contains(text, Qt::CaseInsensitive)) {
        hitPage_ = page;
        hitItem_ = item;
        current_ = page;
        updateView();
        const QRect r = view_->toPixels(items[item].rect);
        // The margins of half the hit's size plus 20 and 40 pixels bring the whole hit into view
        // with some room around it.
        scroll_->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 20, r.height() / 2 + 40);
        showStatus({});
        return true;
      }
    }
  }
  // Clearing the hit makes the next search for the same text start again from the page shown.
  hitPage_ = hitItem_ = -1;
  updateView();
  showStatus(QString("\"%1\" was not found.").arg(text));
  return false;
}

void ReportPreview::updateView() {
  const Page* page = pages_.empty() ? nullptr : &pages_[current_];
  // Pixels per mm: at 96 logical dpi and zoom 1 that is 96 / 25.4 ≈ 3.78.
  view_->set(page, zoom_ * logicalDpiX() / 25.4, hitRect());
  // What the page says, for screen readers.
  view_->setAccessibleDescription(page ? page->text() : QString());
  pageLabel_->setText(pages_.empty() ? QString()
                                     : QString("Page %1 of %2").arg(current_ + 1).arg(pageCount()));
}

bool ReportPreview::printTo(QPrinter* printer) {
  // Full page, so each page's millimetres are counted from the paper's corner on the printer as
  // well.
  printer->setFullPage(true);
  PagePainter painter(printer);
  if (!painter.begin()) return false;
  for (const Page& p : pages_) painter.paint(p);
  return painter.end();
}

namespace {

// Qt's print dialog has a "..." button that browses for the output file:
// a screen reader says what it does, not its dots.
void nameBrowseButton(QPrintDialog& dialog) {
  // Only "..." buttons that have no accessible name yet are renamed.
  for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
    if (b->text() == QLatin1String("...") && b->accessibleName().isEmpty())
      b->setAccessibleName(QStringLiteral("Choose the output file..."));
}

}  // namespace

void ReportPreview::print() {
  QPrintDialog dialog(&printer_, this);
  nameBrowseButton(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  // Reached only after the dialog is accepted; a cancel prints nothing and says nothing.
  if (!printTo(&printer_)) showStatus("The printer cannot be opened.");
}

void ReportPreview::pageSetup() {
  QPageSetupDialog dialog(&printer_, this);
  dialog.exec();
}

// An empty page list is the failure signal; the error callback is optional and gets prepare's
// message.
void previewReport(Report& report, QWidget* parent, const MessageFn& error, bool pageSetup) {
  QString err;
  std::vector<Page> pages = report.prepare(&err);
  if (pages.empty()) {
    if (error) error(err);
    return;
  }
  const TemplateSpec* spec = report.spec();
  QWidget* opener = openerOf(parent);
  // Destruction runs in reverse order, so preview goes first and the guards after it: the opener's
  // controls come back, and it accepts a close again, only once the preview has gone.
  const OpenerBlocked blocked(opener);
  // The caller's window under a chooser stays too.
  const OpenerBlocked caller(parent && parent->window() != opener ? parent->window() : nullptr);
  ReportPreview preview(opener);
  preview.setPageSetupVisible(pageSetup);
  // Modal from its first showing: shown before exec() (to lay its pages out),
  // it would otherwise stay a plain window beside its opener.
  preview.setModal(true);
  preview.show();
  // Zero margins, matching the full-page printer, since the pages carry their own margins.
  preview.setPages(std::move(pages), QPageLayout(spec->pageSize, spec->orientation, QMarginsF()));
  preview.exec();
}

void printReport(Report& report, QWidget* parent, const MessageFn& error) {
  // Only a loaded template is checked here; any later failure comes back through report.print's
  // message.
  if (!report.isLoaded()) {
    if (error) error("No report template is loaded.");
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(QPageLayout(report.spec()->pageSize, report.spec()->orientation, QMarginsF()));
  QPrintDialog dialog(&printer, parent);
  nameBrowseButton(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  QString err;
  if (!report.print(&printer, &err) && error) error(err);
}

}  // namespace velm::report
